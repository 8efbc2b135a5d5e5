// The editor's menus as a user meets them in a host: right-clicks and the
// toolbar's menu buttons through the X server, items read as assistive
// technology reads them (texts and ticks), results read back as a host sees
// them (parameter values, the X window's size, pixels), the clipboard through
// a second X client (xclip), web pages at the fake xdg-open, preferences in a
// configuration folder of the test's own.

#include "FakeBrowser.h"
#include "HostedEditor.h"
#include "PresetBrowserE2E.h"
#include "ToolbarMenus.h"
#include "XWindowSize.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using MenuWindows::openPath;

const std::string manual = "https://www.tarnwell.audio/ondalis/manual/3.15";
const std::string page = "https://www.tarnwell.audio/ondalis/3.15.0";

// Content coordinates of the HUD's noise switch, where no control lies.
const juce::Point<int> hudSwitch{490, 140};

// The sections of the plug-in menu, by the texts that only each shows.
const std::vector<std::string> parameterSection{"Show in Plugin Manual", "Reset to Factory Default Value"};
const std::vector<std::string> commonSections{"Plugin Settings", "Copy as URL to Clipboard", "Paste From Clipboard",
                                              "Reset All to Defaults", "Presets", "Create New Preset"};
const std::vector<std::string> generalSection{"General", "Language", "Preferences", "Diagnostics", "MIDI Learn",
                                              "Read Ondalis Manual"};
const std::string lockItem = "Lock When Switching Presets";

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PluginMenus : HostedEditorFixture
{
    void SetUp() override
    {
        // A default preset that Reset All applies.
        writeText(factoryFile, file({section("Factory", {preset("Default", "d", {{Depth, 20.0}, {Wave, 30.0}})})}, "d")
                                   .dump());
        HostedEditorFixture::SetUp();
    }
    void TearDown() override
    {
        MenuWindows::closeAll();
        HostedEditorFixture::TearDown();
        if (previousConfigHome.has_value())
            setenv("XDG_CONFIG_HOME", previousConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Preferences in $XDG_CONFIG_HOME, a folder of the test's own, as a host
    // process finds them.
    void useConfigHome()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previousConfigHome = old;
        const auto home = temporary.folder.getChildFile("config");
        home.createDirectory();
        setenv("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
        setPrefsFolder({});
    }

    juce::Point<int> onContent(juce::Point<int> point) const
    {
        return editor->contentComponent->localPointToGlobal(point);
    }
    juce::Point<int> onControl(unsigned index) const
    {
        return editor->controlFor(index)->getScreenBounds().getCentre();
    }

    // The plug-in menu of a right-click at a screen point.
    juce::Component* rightClick(juce::Point<int> screen)
    {
        MenuWindows::closeAll();
        return MenuWindows::openAt(screen, 3);
    }

    // The menu of a banner toolbar button, through its submenus.
    juce::Component* toolbarMenu(QeTaskButtonId id, const std::vector<std::string>& path = {})
    {
        return openPath(ToolbarMenus::open(*editor, id), path);
    }

    // Clicks the item until every menu has closed and the editor has handled
    // the result (posted when the menu closed, so a message posted after
    // that runs after it).
    bool choose(juce::Component* menu, const std::string& text)
    {
        if (menu == nullptr || MenuWindows::indexOf(*menu, text) < 0)
            return false;
        if (!MenuWindows::choose(*menu, MenuWindows::indexOf(*menu, text),
                                 [] { return MenuWindows::showing().empty(); }))
            return false;
        auto handled = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([handled] { *handled = true; });
        return dispatchUntil([&] { return handled->load(); });
    }

    // Opens the menu and chooses the item until its effect shows: a click
    // that a loaded machine delivers beside the menu closes it too.
    bool chooseUntil(const std::function<juce::Component*()>& open, const std::string& text,
                     const std::function<bool()>& effect)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (choose(open(), text) && dispatchUntil(effect, 10000))
                return true;
        return false;
    }

    // The pointer parked outside the window, so that nothing shows a hover.
    void pointerAway() { movePointerTo(host->getScreenBounds().getBottomRight() + juce::Point<int>(40, 40)); }

    // The server's pixels of a screen area once the editor has drawn a few
    // more frames.
    TestImage grabAfterFrames(juce::Rectangle<int> screen)
    {
        const int frames = editor->framesCompleted.load();
        dispatchUntil([&] { return editor->framesCompleted.load() > frames + 8; });
        return grabScreen(screen);
    }

    // The colour of the panel's background as the server shows it.
    std::array<int, 4> backgroundPixel()
    {
        const auto at = onContent(background);
        return grabAfterFrames({at.x, at.y, 1, 1}).rgba(0, 0);
    }

    std::string clipboardOfTheOtherClient() { return WindowInput::runShell("xclip -o -selection clipboard"); }
    void setClipboardFromTheOtherClient(const std::string& text)
    {
        // xclip stays in the background serving the selection.
        WindowInput::runShell("printf '%s' '" + text + "' | xclip -i -selection clipboard");
    }

    std::optional<std::string> previousConfigHome;
};

int channelDistance(const std::array<int, 4>& a, const std::array<int, 4>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

} // namespace

TEST_F(PluginMenus, EachPlaceShowsItsSectionsAndItsManualPage)
{
    FakeBrowser browser;
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    ASSERT_TRUE(showAndWait());

    struct Place
    {
        const char* what;
        int control; // a parameter's control, or -1 for the content point
        juce::Point<int> point;
        std::vector<std::string> present, absent;
        std::string address; // what its manual item launches
    };
    const auto withLock = joined(joined(parameterSection, commonSections), {lockItem});
    const auto withoutLock = joined(parameterSection, commonSections);
    const std::vector<Place> places{
        {"background", -1, background, joined(commonSections, generalSection), joined(parameterSection, {lockItem}),
         manual},
        {"slider", Depth, {}, joined({"Depth"}, withLock), generalSection, manual + "#Depth"},
        {"indexed", TremType, {}, joined({"Trem Type"}, withLock), generalSection, manual + "#TremType"},
        {"indexed power switch", MasterOnOff, {}, joined({"Master On/Off"}, withoutLock),
         joined(generalSection, {lockItem}), manual + "#MasterOnOff"},
        {"toggle", RateMode, {}, joined({"Rate Mode"}, withLock), generalSection, manual + "#RateMode"},
        {"number", InputTrim, {}, joined({"Input Trim"}, withLock), generalSection, manual + "#InputTrim"},
        {"number following the host", Tempo, {}, joined({"Tempo"}, withoutLock), joined(generalSection, {lockItem}),
         manual + "#Tempo"},
        {"HUD", -1, hudSwitch, joined({"Tube Noise Gain"}, withLock), generalSection, manual + "#TubeNoiseGain"},
    };
    // Tempo follows the host while Tempo Sync is on, its default.
    ASSERT_EQ(real(TempoSync), 1.0f);

    for (const Place& place : places)
    {
        if (place.control >= 0)
        {
            ASSERT_TRUE(editor->controlFor(unsigned(place.control))->isShowing()) << place.what;
        }
        const auto at = place.control >= 0 ? onControl(unsigned(place.control)) : onContent(place.point);
        juce::Component* menu = rightClick(at);
        ASSERT_NE(menu, nullptr) << place.what;
        const auto texts = MenuWindows::itemTexts(*menu);
        // A parameter's menu starts with its name.
        EXPECT_EQ(texts.front(), place.present.front()) << place.what;
        for (const std::string& text : place.present)
            EXPECT_GE(MenuWindows::indexOf(*menu, text), 0) << place.what << ": no " << text;
        for (const std::string& text : place.absent)
            EXPECT_LT(MenuWindows::indexOf(*menu, text), 0) << place.what << ": " << text;

        const std::string item = place.control >= 0 || place.point == hudSwitch ? "Show in Plugin Manual"
                                                                                : "Read Ondalis Manual";
        browser.log.deleteFile();
        ASSERT_TRUE(choose(menu, item)) << place.what;
        // The whole address, once the fake has written all it was given.
        const juce::StringArray expected(juce::String(place.address));
        EXPECT_TRUE(dispatchUntil([&] { return browser.arguments() == expected; }, 20000))
            << place.what << ": " << browser.arguments().joinIntoString(" | ");
    }
}

TEST_F(PluginMenus, EveryPreferenceChosenInTheMenuHoldsInTheNextEditor)
{
    useConfigHome();
    ASSERT_TRUE(showAndWait());
    pointerAway();
    const auto light = backgroundPixel();

    // Each preference's item, in the Preferences menu or a submenu of it:
    // a switch is flipped; a choice takes the entry that was not ticked.
    struct Preference
    {
        std::string submenu; // empty for a switch
        std::string item;    // the switch, or the choice to take
        std::string seen;    // the ticked choice in this window after it, "" for a switch
    };
    const std::vector<Preference> preferences{
        {"", "Enable Dark Mode", ""},
        {"", "Enable Hover Markers", ""},
        {"", "Enable Metering", ""},
        {"", "Enable Scroll Input", ""},
        {"", "Enable Tooltips", ""},
        {"Advanced Pane", "Open in New Instances", "Open in New Instances"},
        {"Control Granularity", "Coarse", "Coarse"},
        {"Keyboard Focus", "Double-Click", "Double-Click"},
        // This window keeps the acceleration it opened with.
        {"GPU Acceleration", "Reduced", "Reduced (Reopen to Update)"},
    };
    std::map<std::string, bool> switches;
    const auto pathOf = [](const Preference& p) {
        return p.submenu.empty() ? std::vector<std::string>{} : std::vector<std::string>{p.submenu};
    };
    // What the preference's menu shows: the switch's tick, or the one ticked
    // choice.
    const auto expectShown = [&](const Preference& p, const std::string& tickedChoice) {
        juce::Component* menu = toolbarMenu(preferencesMenu, pathOf(p));
        ASSERT_NE(menu, nullptr) << p.item;
        if (p.submenu.empty())
            EXPECT_EQ(MenuWindows::isTicked(*menu, p.item), switches[p.item]) << p.item;
        else
            EXPECT_EQ(MenuWindows::tickedItems(*menu), std::vector<std::string>{tickedChoice}) << p.item;
        MenuWindows::closeAll();
    };
    for (const Preference& p : preferences)
    {
        juce::Component* menu = toolbarMenu(preferencesMenu, pathOf(p));
        ASSERT_NE(menu, nullptr) << p.item;
        if (p.submenu.empty())
            switches[p.item] = !MenuWindows::isTicked(*menu, p.item);
        else
            ASSERT_FALSE(MenuWindows::isTicked(*menu, p.item)) << p.item;
        ASSERT_TRUE(choose(menu, p.item)) << p.item;
        expectShown(p, p.seen);
    }

    // A new editor on the same processor, after this process forgot what it
    // held: every choice comes back from the configuration folder.
    close();
    setPrefsFolder({});
    ASSERT_TRUE(juce::File(prefsFolder().string()).getNumberOfChildFiles(juce::File::findFiles) > 0);
    ASSERT_TRUE(showAndWait());
    for (const Preference& p : preferences)
        expectShown(p, p.item);
    // The new window opens dark.
    pointerAway();
    ASSERT_TRUE(switches["Enable Dark Mode"]);
    std::array<int, 4> dark{};
    EXPECT_TRUE(dispatchUntil([&] {
        dark = backgroundPixel();
        return channelDistance(light, dark) > 150;
    })) << light[0] << "," << light[1] << "," << light[2] << " -> " << dark[0] << "," << dark[1] << "," << dark[2];
}

TEST_F(PluginMenus, WindowSizesResizeTheXWindowAndFrenchRelabelsThePanel)
{
    useConfigHome();
    ASSERT_TRUE(showAndWait());
    struct Size
    {
        std::string item;
        juce::Rectangle<int> window; // the design's size with the pane closed
    };
    const std::vector<Size> sizes{
        {"XXL (2.0x)", {1068, 808}},         {"Small (0.8x)", {427, 323}}, {"Extra Large (1.4x)", {747, 565}},
        {"Standard (1.0x)", {534, 404}},     {"Large (1.2x)", {640, 484}},
    };
    for (const Size& s : sizes)
    {
        EXPECT_TRUE(chooseUntil([&] { return toolbarMenu(preferencesMenu, {"Window Size"}); }, s.item,
                                [&] { return serverWindowSize(*host) == s.window; }))
            << s.item << ": " << serverWindowSize(*host).toString();
        juce::Component* menu = toolbarMenu(preferencesMenu, {"Window Size"});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(MenuWindows::tickedItems(*menu), std::vector<std::string>{s.item});
    }
    // A new editor opens at the last size chosen.
    close();
    setPrefsFolder({});
    ASSERT_TRUE(showAndWait());
    EXPECT_TRUE(dispatchUntil([&] { return serverWindowSize(*host) == sizes.back().window; }))
        << serverWindowSize(*host).toString();

    // French from the toolbar's Language menu: the panel's labels as the
    // reviewed French picture shows them, at the standard size.
    ASSERT_TRUE(chooseUntil([&] { return toolbarMenu(preferencesMenu, {"Window Size"}); }, "Standard (1.0x)",
                            [&] { return serverWindowSize(*host) == juce::Rectangle<int>(534, 404); }));
    const std::string french = "Fran\xC3\xA7" "ais";
    const auto frenchTicked = [&] {
        juce::Component* languages = toolbarMenu(languageMenu);
        const bool ticked = languages != nullptr && MenuWindows::isTicked(*languages, french);
        MenuWindows::closeAll();
        return ticked;
    };
    ASSERT_TRUE(chooseUntil([&] { return toolbarMenu(languageMenu); }, french, frenchTicked));
    // The reviewed picture shows the defaults.
    setReal(Depth, 100.0f);
    setReal(Wave, 50.0f);
    pointerAway();
    // The main panel left of Bias and Trem Type: labels and controls, once
    // the thumbs' easing and the hover's fade have come to rest.
    const auto panel = editor->contentComponent->localAreaToGlobal(juce::Rectangle<int>(0, 0, 328, 352));
    const auto result = compareWithReference(settledGrab(*editor, panel), "../editor_panel_french", 8);
    EXPECT_TRUE(result.ok) << result.message;
}

namespace
{
// The rows of text of a page on a plain ground: runs of rows in which some
// pixel stands well apart from the ground (the faint rules between its
// paragraphs do not).
std::vector<juce::Range<int>> textRows(const TestImage& image, uint32_t ground)
{
    int groundX = 0, groundY = 0;
    for (int i = 0; i < image.width * image.height; ++i)
        if (image.pixels[size_t(i)] == ground)
        {
            groundX = i % image.width;
            groundY = i / image.width;
            break;
        }
    const auto groundColour = image.rgba(groundX, groundY);
    std::vector<juce::Range<int>> rows;
    for (int y = 0; y < image.height; ++y)
    {
        bool text = false;
        for (int x = 0; x < image.width && !text; ++x)
            text = channelDistance(image.rgba(x, y), groundColour) > 150;
        if (!text)
            continue;
        if (!rows.empty() && rows.back().getEnd() == y)
            rows.back().setEnd(y + 1);
        else
            rows.push_back({y, y + 1});
    }
    return rows;
}

TestImage cropped(const TestImage& image, juce::Rectangle<int> area)
{
    TestImage part(area.getWidth(), area.getHeight(), image.type);
    for (int y = 0; y < area.getHeight(); ++y)
        std::copy_n(image.pixels.begin() + (area.getY() + y) * image.width + area.getX(), area.getWidth(),
                    part.pixels.begin() + y * area.getWidth());
    return part;
}

uint32_t mostCommonPixel(const TestImage& image)
{
    std::map<uint32_t, int> counts;
    for (const uint32_t p : image.pixels)
        ++counts[p];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}
} // namespace

TEST_F(PluginMenus, TheDiagnosticsPageCopiesAndItsNoticeClosesTheMenu)
{
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    ASSERT_TRUE(showAndWait());
    setClipboardFromTheOtherClient("before");
    juce::Component::SafePointer<juce::Component> menu(toolbarMenu(diagnosticsMenu));
    ASSERT_NE(menu, nullptr);
    // The menu opens over the button it was clicked from: the pointer moves
    // off the window and the menu.
    movePointerTo(host->getScreenPosition() - juce::Point<int>(20, 20));

    // The page: a title, the body and the footer. The build's revision and
    // the two load figures change from build to build and second to second:
    // their rows are blanked before the comparison.
    const juce::Component* item = menu->getChildComponent(0);
    ASSERT_NE(item, nullptr);
    // The item spans the window's width, frame included: the page within it.
    const auto itemArea = menu->getLocalArea(item, item->getLocalBounds()).reduced(3, 0);
    // The item loses its highlight on the menu's next check of the pointer.
    const auto plain = menu->findColour(juce::PopupMenu::backgroundColourId);
    TestImage window(1, 1), shown(1, 1);
    uint32_t ground = 0;
    ASSERT_TRUE(dispatchUntil([&] {
        if (!waitUntilShown(*menu, window))
            return false;
        shown = cropped(window, itemArea);
        ground = mostCommonPixel(shown);
        const auto c = shown.rgba(0, 0);
        return shown.pixels[0] == ground
               && channelDistance(c, {plain.getRed(), plain.getGreen(), plain.getBlue(), 255}) <= 6;
    })) << "the page stays highlighted";
    const auto rows = textRows(shown, ground);
    // Title; Architecture, Build, Channels, DSP Usage, GPU Usage, Format,
    // HiDPI, Latency, Max Buffer Size, Version; footer.
    ASSERT_EQ(rows.size(), 12u);
    for (const size_t row : {2u, 4u, 5u})
        for (int y = rows[row].getStart(); y < rows[row].getEnd(); ++y)
            std::fill_n(shown.pixels.begin() + y * shown.width, shown.width, ground);
    const auto pageResult = compareWithReference(shown, "diagnostics_page", 8, 0.002);
    EXPECT_TRUE(pageResult.ok) << pageResult.message;

    // A click copies the full report; the notice replaces the page until
    // every menu closes.
    const auto centre = item->getScreenBounds().getCentre();
    std::optional<TestImage> notice;
    for (int attempt = 0; attempt < 10 && !notice.has_value() && menu != nullptr; ++attempt)
    {
        movePointerTo(centre);
        // JUCE takes no click in the first 250 ms of a menu window.
        dispatchMessagesFor(300);
        clickAt(centre);
        dispatchUntil([&] {
            if (menu == nullptr)
                return true;
            TestImage grab = grabScreen(menu->localAreaToGlobal(itemArea));
            // The notice's line or two in place of the page's twelve.
            if (textRows(grab, mostCommonPixel(grab)).size() > 3)
                return false;
            notice = std::move(grab);
            return true;
        }, 6000);
    }
    ASSERT_TRUE(notice.has_value()) << "no notice before the menu closed";
    const auto noticeResult = compareWithReference(*notice, "diagnostics_copied", 8, 0.002);
    EXPECT_TRUE(noticeResult.ok) << noticeResult.message;
    EXPECT_TRUE(dispatchUntil([] { return MenuWindows::showing().empty(); }, 20000));

    const std::string text = clipboardOfTheOtherClient();
    EXPECT_EQ(text.rfind("# Ondalis Info\n", 0), 0u) << text;
    for (const char* section : {"\n### System Info\n", "\n### Preferences\n", "\n### Tests\n"})
        EXPECT_NE(text.find(section), std::string::npos) << section << " in " << text;
    const std::string end = "Prefs Test: Passed\n";
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
}

TEST_F(PluginMenus, SettingsUrlsTravelThroughTheXClipboard)
{
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    ASSERT_TRUE(showAndWait());
    setReal(Depth, 35.0f);
    setReal(Wave, 65.0f);
    ASSERT_TRUE(choose(rightClick(onContent(background)), "Copy as URL to Clipboard"));
    const std::string copied = clipboardOfTheOtherClient();
    EXPECT_EQ(copied, page + "?dp=35&wv=65");

    struct Paste
    {
        std::string clipboard;
        float depth, wave, tremType; // after the paste
    };
    const std::vector<Paste> pastes{
        {page + "?dp=20&tt=3", 20.0f, 50.0f, 3.0f},
        {copied, 35.0f, 65.0f, 0.0f},
        // Texts that hold the product's name but name no parameter change
        // nothing.
        {"ondalis", 35.0f, 65.0f, 0.0f},
        {"see https://www.tarnwell.audio/ondalis for help", 35.0f, 65.0f, 0.0f},
        {page + "?depth=20&TT=3", 35.0f, 65.0f, 0.0f},
        {page + "?", 35.0f, 65.0f, 0.0f},
        // The address alone is the URL of every default.
        {page, 100.0f, 50.0f, 0.0f},
    };
    for (const Paste& p : pastes)
    {
        setClipboardFromTheOtherClient(p.clipboard);
        ASSERT_TRUE(choose(rightClick(onContent(background)), "Paste From Clipboard")) << p.clipboard;
        EXPECT_EQ(real(Depth), p.depth) << p.clipboard;
        EXPECT_EQ(real(Wave), p.wave) << p.clipboard;
        EXPECT_EQ(real(TremType), p.tremType) << p.clipboard;
    }
}

TEST_F(PluginMenus, ALockedParameterOutlivesResetAllWhichUnlocksIt)
{
    ASSERT_TRUE(showAndWait());
    setReal(Depth, 70.0f);
    setReal(Wave, 90.0f);
    const auto lockTicked = [&](unsigned index) {
        juce::Component* menu = rightClick(onControl(index));
        const bool ticked = menu != nullptr && MenuWindows::isTicked(*menu, lockItem);
        MenuWindows::closeAll();
        return ticked;
    };

    // Depth and Wave locked, Wave unlocked again.
    for (const unsigned index : {Depth, Wave, Wave})
        ASSERT_TRUE(choose(rightClick(onControl(index)), lockItem)) << index;
    EXPECT_TRUE(lockTicked(Depth));
    EXPECT_FALSE(lockTicked(Wave));

    ASSERT_TRUE(choose(rightClick(onContent(background)), "Reset All to Defaults"));
    EXPECT_EQ(real(Depth), 70.0f);
    EXPECT_EQ(real(Wave), 30.0f);
    EXPECT_FALSE(lockTicked(Depth));
    // Unlocked, Depth follows the next reset.
    ASSERT_TRUE(choose(rightClick(onContent(background)), "Reset All to Defaults"));
    EXPECT_EQ(real(Depth), 20.0f);
}

TEST_F(PluginMenus, TheMidiLearnOverlayMatchesItsReviewedPicture)
{
    setUIScale(100);
    ASSERT_TRUE(showAndWait());
    ASSERT_TRUE(ToolbarMenus::switchMidiLearn(*editor, true));
    pointerAway();
    const auto result = compareWithReference(grabAfterFrames(host->getScreenBounds()), "midi_learn_overlay", 8, 0.002);
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(PluginMenus, TheClickThatClosesAMenuReachesNothingBeneathIt)
{
    setUIScale(100);
    ASSERT_TRUE(showAndWait());
    // Each menu, closed by a click on Master On/Off, which lies outside every
    // one of them and would switch the effect off if the click went through.
    struct Case
    {
        const char* what;
        std::function<juce::Component*()> open;
    };
    const std::vector<Case> cases{
        {"Trem Type's list", [&] { return MenuWindows::openAt(onControl(TremType)); }},
        {"the plug-in menu", [&] { return rightClick(onContent(background)); }},
        {"a preset row's menu",
         [&]() -> juce::Component* {
             using namespace PresetBrowserE2E;
             QelPresetElement* row = openBrowser(*editor) ? rowNamed(*editor, "Default") : nullptr;
             return row != nullptr ? MenuWindows::openAt(row->getScreenBounds().getCentre(), 3) : nullptr;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setReal(MasterOnOff, 1.0f);
        const int undo = undoSteps();
        ASSERT_NE(c.open(), nullptr);
        clickAt(onControl(MasterOnOff));
        ASSERT_TRUE(dispatchUntil([&] { return MenuWindows::showing().empty() && !editor->menuOpen; }));
        // The server delivers in order: once a later click has reached the
        // window, so has all of the closing one.
        const int ups = seen.ups.load();
        clickAt(onContent(background));
        ASSERT_TRUE(dispatchUntil([&] { return seen.ups.load() > ups; }));
        EXPECT_EQ(real(MasterOnOff), 1.0f);
        EXPECT_EQ(undoSteps(), undo);
    }
}
