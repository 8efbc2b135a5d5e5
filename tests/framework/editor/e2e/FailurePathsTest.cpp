// The hosted editor with its installed files missing or damaged: the text
// font gone from the data folders and from the bundle, the translations file
// missing or not a translations file. The installed paths and typefaces are
// resolved once per process, so each case runs in a process of its own: CTest
// starts the program with TWL_E2E_INSTALLED naming the case, and the case
// lays out its own data folder before anything resolves them.

#include "PresetBrowserE2E.h"

#include "framework/processor/QelInstalledFiles.h"
#include "framework/processor/QelLanguage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

enum class Translations
{
    installed,
    missing,
    damaged,
};

struct InstalledCase
{
    std::string name;
    bool font;
    Translations translations;
    QelLanguage::Language language; // chosen in the preferences
    std::string reference;          // what the window shows
};

// A language without its translations falls back to English; a text font
// that is nowhere falls back to the system's.
const std::vector<InstalledCase> installedCases = {
    {"complete", true, Translations::installed, QelLanguage::English, "installed_panel_english"},
    {"complete-french", true, Translations::installed, QelLanguage::French, "installed_panel_french"},
    {"translations-missing", true, Translations::missing, QelLanguage::French, "installed_panel_english"},
    {"translations-damaged", true, Translations::damaged, QelLanguage::French, "installed_panel_english"},
    {"font-missing", false, Translations::installed, QelLanguage::English, "installed_panel_font_fallback"},
};

const InstalledCase* caseOfThisProcess()
{
    const char* wanted = std::getenv("TWL_E2E_INSTALLED");
    for (const auto& c : installedCases)
        if (wanted != nullptr && c.name == wanted)
            return &c;
    return nullptr;
}

struct FailurePaths : HostedEditorFixture
{
    void SetUp() override
    {
        installed = caseOfThisProcess();
        if (installed != nullptr)
            layOutDataFolder(*installed);
        HostedEditorFixture::SetUp();
    }

    // The installed files the case has, copied from the build's data folder
    // into a data folder of its own; no system data folders.
    void layOutDataFolder(const InstalledCase& c)
    {
        const fs::path from = fs::path(TWL_TEST_XDG_DATA_HOME) / "Tarnwell";
        data = fs::path(temporary.folder.getFullPathName().toStdString()) / "data";
        const fs::path to = data / "Tarnwell";
        fs::create_directories(to / ".assets");
        fs::create_directories(to / "v3.15.0");
        if (c.font)
            for (const char* font : {".assets/.textv.1", ".assets/.text2v.1"})
                fs::copy_file(from / font, to / font);
        const fs::path translations = to / "v3.15.0" / "0004_i18n.gz";
        if (c.translations == Translations::installed)
            fs::copy_file(from / "v3.15.0" / "0004_i18n.gz", translations);
        else if (c.translations == Translations::damaged)
            std::ofstream(translations, std::ios::binary) << "\x1f\x8b not the rest of a gzip stream";
        environment.set("XDG_DATA_HOME", data.string());
        environment.set("XDG_DATA_DIRS", (data / "none").string());
    }

    // Whether the resolved path lies in the case's data folder.
    bool fromDataFolder(const std::string& path) const { return path.rfind(data.string(), 0) == 0; }

    const InstalledCase* installed = nullptr;
    fs::path data;
    ScopedEnvironment environment;
};

TEST_F(FailurePaths, TheEditorRunsWithItsInstalledFilesMissingOrDamaged)
{
    if (installed == nullptr)
        GTEST_SKIP() << "runs as CTest entries of its own, TWL_E2E_INSTALLED naming the case";
    const InstalledCase& c = *installed;
    const auto& paths = installedFilePaths();
    ASSERT_EQ(fromDataFolder(paths.textFont), c.font) << "resolved before the case laid out its files: "
                                                      << paths.textFont;
    if (!c.font)
    {
        std::error_code error;
        ASSERT_FALSE(fs::exists(paths.textFont, error)) << "the bundle holds the font: " << paths.textFont;
    }
    {
        QelUserPrefs prefs;
        prefs.language.set(c.language);
    }
    setUIScale(100);

    // Opened, closed and opened again: the fallbacks hold each time.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        close();
        ASSERT_TRUE(showAndWait());
        // Automation still reaches the control.
        const float depth = opening == 0 ? 75.0f : 50.0f;
        auto& p = processor->getParameterAt(Depth);
        p.beginChangeGesture();
        setReal(Depth, depth);
        p.endChangeGesture();
        ASSERT_TRUE(dispatchUntil([&] {
            return convertFrom0to1(Depth, editor->controlFor(Depth)->displayValue.load()) == depth;
        }));
    }
    // The panel and toolbars at rest, with the pointer away; the sidebar's
    // live display, which moves with the audio, is left out.
    movePointerTo(host->getScreenBounds().getBottomRight() + juce::Point<int>(40, 40));
    const auto panel = host->getScreenBounds().withWidth(470);
    const auto result = compareWithReference(settledGrab(*editor, panel), c.reference, 8, 0.002);
    EXPECT_TRUE(result.ok) << c.name << ": " << result.message;

    // The preset browser's text too, through the Presets button.
    ASSERT_TRUE(PresetBrowserE2E::openBrowser(*editor));
    ASSERT_TRUE(PresetBrowserE2E::closeLayers(*editor));
}
} // namespace
