// The diagnostics report, its Info page and the Diagnostics menu item, on a
// processor whose presets and preferences live in temporary folders; the
// copied text is read back by a second X client.

#include "PresetFixture.h"
#include "WindowInput.h"

#include "framework/editor/diagnostics/QelDiagnostic.h"
#include "framework/processor/QelPrefsStore.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelPopupMenu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace
{
// Drops the values so a whole report compares with one expected set. Equality catches a key too
// many as well as a missing one.
std::set<std::string> keysOf(const QelDiagnosticsReport& report)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : report)
        keys.insert(key);
    return keys;
}

// Keeps the internal figures at four times the host's, so a report that picked the wrong pair
// shows: at 44100 the host rate reads 44.1 while the internal one, 176400, would read 176.4.
QelAudioProcessor::AudioParamsForUI dspInfo(double rate, int latency)
{
    QelAudioProcessor::AudioParamsForUI info;
    info.hostSampleRate = rate;
    info.internalSampleRate = rate * 4;
    info.hostBlockSize = 512;
    info.internalBlockSize = 2048;
    info.latencySamples = latency;
    info.inputLayoutIndex = 0;  // mono
    info.outputLayoutIndex = 1; // stereo
    return info;
}

// Member order matters: sources is initialised from *processor, so processor has to be declared,
// and therefore built, first. Both exist before SetUp points the preferences at the temporary
// folder.
struct Diagnostics : PresetFixture
{
    void SetUp() override { setPrefsFolder(temporary.folder.getChildFile("config").getFullPathName().toStdString()); }
    // The folder is set through a free function and outlives the fixture object, so it is cleared
    // here to keep one test's temporary path out of the next test.
    void TearDown() override { setPrefsFolder({}); }

    std::unique_ptr<QelAudioProcessor> processor = makeProcessor();
    QelDiagnosticsSources sources{*processor};
};

// What a brief report holds while sources.dspInfo is unset.
const std::set<std::string> briefWithoutDsp{"architecture", "version", "format", "scale",
                                            "numFactoryPresets", "numUserPresets", "prefsTest"};
// Added to either form once sources.dspInfo is set.
const std::set<std::string> dspKeys{"sampleRate", "bufferSize", "channels", "latency"};
// Left out of a brief report. With the two sets above, a full report comes to 7 + 4 + 7 = 18 keys.
const std::set<std::string> fullOnly{"daw", "setting", "model", "os", "processor", "cores", "preferences"};

// Takes its first set by value and grows that copy, so the shared constants stay as they are and
// calls can be nested.
std::set<std::string> unite(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}
} // namespace

// Collects three reports from one sources object: brief without DSP figures, brief with them, then
// full. Fields set for one step stay set for the following ones.
TEST_F(Diagnostics, BriefAndFullReportsHoldTheirKeysAndTexts)
{
    auto brief = collectDiagnostics(sources, true);
    // Compared before the lookups below, because brief[...] on a map adds a key that is missing
    // and would hide its absence.
    EXPECT_EQ(keysOf(brief), briefWithoutDsp);
    EXPECT_EQ(brief["architecture"], "x86_64");
    EXPECT_EQ(brief["version"], "3.15.0");
    EXPECT_EQ(brief["scale"], "1.00"); // before the host sets a scale
    EXPECT_EQ(brief["prefsTest"], "Passed");

    sources.dspInfo = dspInfo(44100, 0);
    sources.scaleFactor = 1.25f;
    brief = collectDiagnostics(sources, true);
    EXPECT_EQ(keysOf(brief), unite(briefWithoutDsp, dspKeys));
    EXPECT_EQ(brief["sampleRate"], "44.1"); // the host rate, not the internal one
    EXPECT_EQ(brief["bufferSize"], "512");
    EXPECT_EQ(brief["channels"], "Mono -> Stereo");
    EXPECT_EQ(brief["latency"], "0");
    EXPECT_EQ(brief["scale"], "1.25");

    sources.dspInfo = dspInfo(48000, 64);
    const auto full = collectDiagnostics(sources, false);
    EXPECT_EQ(keysOf(full), unite(unite(briefWithoutDsp, dspKeys), fullOnly));
    // A whole number of kilohertz carries no decimals: 48000 gives "48", where 44100 above gave
    // "44.1".
    EXPECT_EQ(full.at("sampleRate"), "48");
    EXPECT_EQ(full.at("latency"), "64");
    // Holds because no parameter changes between collecting the report and building this URL.
    EXPECT_EQ(full.at("setting"), makeSettingsUrl(*processor));
    EXPECT_EQ(full.at("cores"), juce::String(juce::SystemStats::getNumPhysicalCpus()));
    // No host that JUCE knows runs the tests, and no package folder lies above.
    EXPECT_EQ(full.at("daw"), "Unknown");
    EXPECT_EQ(full.at("preferences"), ""); // no registry given
    // These texts come from the system the tests run on, so their content is not fixed, but each
    // has to fit on one row of the page. A line break inside one would split its row.
    for (const char* key : {"daw", "model", "os", "processor"})
        EXPECT_FALSE(full.at(key).containsAnyOf("\r\n\t")) << key;
}

TEST_F(Diagnostics, ChannelNamesAndPresetCounts)
{
    EXPECT_EQ(channelLayoutDisplayName(1), "Stereo");
    EXPECT_EQ(channelLayoutDisplayName(4), "Quad");
    EXPECT_EQ(channelLayoutDisplayName(6), "5.1");

    auto& presets = processor->presetController->presets;
    // 43 entries with user flags at 0, 10 and 20 leave 43 - 3 = 40 factory presets. The user
    // presets are scattered, so a count that relied on them standing together would fail.
    presets.assign(43, {});
    for (size_t i = 0; i < 3; ++i)
        presets[i * 10].isUser = 1;
    const auto report = collectDiagnostics(sources, true);
    EXPECT_EQ(report.at("numFactoryPresets"), "40");
    EXPECT_EQ(report.at("numUserPresets"), "3");
}

TEST_F(Diagnostics, PreferenceLinesComeInNameOrderWhateverTheRegistryOrder)
{
    QelUserPrefs prefs;
    prefs.uiScale.value = 110;
    // A registry holding the preferences in its own order, one missing.
    std::map<QelUserPrefs::Prefs, QelUserPrefs::PrefBase*> registry = prefs.registry;
    // The map is a copy, but its pointers still lead into prefs, which must outlive it. sources
    // keeps the address of the copy, so the erase further down reaches the next report without
    // setting it again.
    sources.prefs = &registry;
    std::string expected;
    // The outer loop fixes the order by name and the inner one only looks up the entry, so the
    // expected text does not depend on the map's key order.
    for (const char* name : {"Advanced Pane", "Control Granularity", "Dark Mode", "Enable Hover Markers",
                             "Enable Metering", "Enable Scroll Input", "Enable Tooltips", "GPU Acceleration",
                             "Keyboard Focus", "Language", "Window Size"})
        for (const auto& [id, pref] : registry)
            if (pref->getName() == name)
                expected += std::string(name) + ": " + pref->getCurrentValueText() + "\n";
    EXPECT_EQ(collectDiagnostics(sources, false).at("preferences").toStdString(), expected);
    // The expected text comes from the preferences' own value texts, so one line is also checked
    // against a literal: 110 % reads as 1.1x.
    EXPECT_NE(expected.find("Window Size: Custom (1.1x)\n"), std::string::npos) << expected;

    registry.erase(QelUserPrefs::Prefs::DarkMode);
    const juce::String lines = collectDiagnostics(sources, false).at("preferences");
    EXPECT_FALSE(lines.contains("Dark Mode"));
    EXPECT_TRUE(lines.startsWith("Advanced Pane: ") && lines.endsWith("\n")) << lines;
    // Eleven preferences less the erased one. The final line break is trimmed first so that it
    // cannot count as an extra, empty line.
    EXPECT_EQ(juce::StringArray::fromLines(lines.trimEnd()).size(), 10);
}

TEST_F(Diagnostics, PrefsTestFailsOnAStoreThatCannotBeSaved)
{
    // Twice in the same second writes the same value; both pass.
    EXPECT_EQ(runPrefsTest(), "Passed");
    EXPECT_EQ(runPrefsTest(), "Passed");

    // A read-only folder; its domain file's name is taken by a folder too,
    // which stops a process that ignores permissions (root) as well.
    const juce::File readOnly = temporary.folder.getChildFile("read-only");
    // The order of the next steps matters: the inner folder has to be created while its parent is
    // still writable, and only then is the write permission taken away.
    ASSERT_TRUE(readOnly.createDirectory());
    const std::filesystem::path folder = readOnly.getFullPathName().toStdString();
    ASSERT_TRUE(std::filesystem::create_directory(folder / prefsFileFor(makePrefsAppId("")).filename()));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    setPrefsFolder(folder);
    // The unsaved value still reads back from memory: only the failed save tells.
    EXPECT_EQ(collectDiagnostics(sources, true).at("prefsTest"), "Failed");
    // Gives the write permission back so the temporary folder can be removed. The check above is
    // an EXPECT, so this line runs even when it fails.
    chmod(folder.c_str(), 0755);
}

TEST(DiagnosticsHost, TheClimbKeepsTheDescriptionUpToTheRoot)
{
    TemporaryFolder temporary;
    const juce::File executable = temporary.folder.getChildFile("Host.app/Contents/MacOS/Host");
    // Creates the parent folders too, so the whole package path exists on disk for the climb.
    ASSERT_TRUE(executable.create());
    auto packages = [](const juce::File& f) { return f.getFileExtension() == ".app"; };
    int visited = 0;
    // Answers no for the first 1000 calls and yes after that, so a climb that failed to stop at
    // the root would end with a wrong count instead of hanging the test.
    auto none = [&](const juce::File&) { return ++visited > 1000; };

    EXPECT_EQ(hostNameFromExecutable("Unknown", executable, none), "Unknown");
    // Every folder up to the root was looked at, and the climb stopped there.
    EXPECT_EQ(visited, juce::StringArray::fromTokens(executable.getFullPathName(), "/", "").size());
    // With no executable, or one that does not exist, the description passed in comes back
    // unchanged, even though the predicate would accept a package.
    EXPECT_EQ(hostNameFromExecutable("Unknown", juce::File(), packages), "Unknown");
    EXPECT_EQ(hostNameFromExecutable("Reaper", temporary.folder.getChildFile("gone/Host"), packages), "Reaper");
    // Linux folders carry no version: empty parentheses.
    EXPECT_EQ(hostNameFromExecutable("Unknown", executable, packages), "Host ()");
}

// DSP load shows one decimal, so 2.34 reads 2.3%. GPU load is cut to a whole number, so 37.9 reads
// 37%, and anything below one, such as 0.99, reads "< 1%". A load of -1 means that no measurement
// has arrived yet.
TEST(DiagnosticsPage, LoadFiguresAndLatencyNotes)
{
    struct Case
    {
        float dsp, gpu;
        const char *dspText, *gpuText;
    };
    for (const Case& c : {Case{0.0f, 0.99f, "0.0%", "< 1%"}, Case{-1.0f, 1.0f, "Loading...", "1%"},
                          Case{2.34f, 37.9f, "2.3%", "37%"}})
    {
        QelDiagnostic::CPUUsage dsp, gpu;
        dsp.percent = c.dsp;
        gpu.percent = c.gpu;
        const juce::String text = QelDiagnostic::joinedText(QelDiagnostic::buildInfoLines({}, &dsp, &gpu, true));
        EXPECT_TRUE(text.contains(juce::String("DSP Usage: ") + c.dspText + "\n")) << text;
        EXPECT_TRUE(text.contains(juce::String("GPU Usage: ") + c.gpuText + "\n")) << text;
    }
    // Null records read the same as records without a measurement.
    const juce::String expired = QelDiagnostic::joinedText(QelDiagnostic::buildInfoLines({}, nullptr, nullptr, true));
    EXPECT_TRUE(expired.contains("DSP Usage: Loading...\nGPU Usage: Loading...\n")) << expired;

    struct Latency
    {
        const char *samples, *rate, *note;
    };
    // Milliseconds are samples divided by kilohertz, shown here to one significant digit: 64 / 48
    // = 1.33 gives 1, 10 / 48 = 0.208 gives 0.2 and 1 / 48 = 0.0208 gives 0.02. A rate of 0 gives
    // 0 rather than a division by zero.
    for (const Latency& l : {Latency{"0", "48", "0"}, Latency{"64", "48", "1"}, Latency{"10", "48", "0.2"},
                             Latency{"1", "48", "0.02"}, Latency{"64", "0", "0"}})
    {
        const auto lines = QelDiagnostic::buildInfoLines({{"latency", l.samples}, {"sampleRate", l.rate}}, nullptr,
                                                         nullptr, true);
        const auto at = std::find_if(lines.begin(), lines.end(), [](const auto& r) { return r.text == "Latency: "; });
        // Requires some text before the latency row, since a match on the very first element would
        // make the distance equal to the size.
        ASSERT_LT(std::distance(at, lines.end()), std::ptrdiff_t(lines.size())) << l.samples;
        // Covers a failed search, where the distance is 0, and makes at[1] to at[3] valid to read.
        ASSERT_GE(std::distance(at, lines.end()), 4);
        EXPECT_EQ(at[1].text, l.samples);
        EXPECT_EQ(at[1].style.fontId, 2);
        EXPECT_EQ(at[2].text, juce::String(" (") + l.note + " ms)");
        EXPECT_EQ(at[2].style.fontId, 1);
        EXPECT_EQ(at[3].text, "\n");
    }
}

// Builds both forms from one brief report without DSP figures. A row whose key is missing stays
// and shows "?", while the rows listed as absent are not part of the menu form at all.
TEST(DiagnosticsPage, MenuAndClipboardFormsHoldTheirRows)
{
    QelDiagnosticsReport brief{{"architecture", "x86_64"}, {"version", "3.15.0"}, {"format", "VST3"},
                               {"scale", "1.00"}, {"numFactoryPresets", "40"}, {"numUserPresets", "3"},
                               {"prefsTest", "Passed"}};
    const auto menu = QelDiagnostic::buildInfoLines(brief, nullptr, nullptr, true);
    const juce::String menuText = QelDiagnostic::joinedText(menu);
    EXPECT_TRUE(menuText.startsWith("Ondalis Info\nArchitecture: x86_64\nBuild: ")) << menuText;
    EXPECT_TRUE(menuText.contains("Channels: ?\n") && menuText.contains("Max Buffer Size: ?\n")) << menuText;
    EXPECT_TRUE(menuText.contains("HiDPI: 1.00x\n") && menuText.endsWith("Version: 3.15.0\nClick to Copy to Clipboard"));
    for (const char* absent : {"Latency: ", "DAW: ", "Presets: ", "Sample Rate: ", "Settings: ", "### "})
        EXPECT_FALSE(menuText.contains(absent)) << absent;
    EXPECT_EQ(menu.front().style.alignment, 1);
    EXPECT_EQ(menu.back().style.alignment, 1);
    EXPECT_EQ(menu.back().style.fontId, 1);

    const juce::String clip = QelDiagnostic::joinedText(QelDiagnostic::buildInfoLines(brief, nullptr, nullptr, false));
    EXPECT_TRUE(clip.startsWith("# Ondalis Info\n")) << clip;
    EXPECT_TRUE(clip.contains("DAW: ?\n") && clip.contains("Presets: 40 (Factory), 3 (User)\n")) << clip;
    EXPECT_TRUE(clip.contains("Sample Rate: ? kHz\nSettings: ?\n\n### System Info\nModel: ?\n")) << clip;
    // The preferences text ends its own last line, so no blank line separates it from the Tests
    // heading, unlike the sections before it.
    EXPECT_TRUE(clip.contains("Processor Cores: ?\n\n### Preferences\n?\n### Tests\nPrefs Test: Passed\n")) << clip;
    EXPECT_TRUE(clip.endsWith("Prefs Test: Passed\n"));
    EXPECT_FALSE(clip.contains("Click to Copy"));
}

// The widest line sets the width: 300 + 20 = 320. The heights add up to 20 + 180 + 20 = 220, and
// spacing brings that to 236. The item is 4 larger each way. An empty page gets no spacing, which
// leaves just those 4.
TEST(DiagnosticsPage, ItemSizeFollowsTheWidestLineAndTheParagraphs)
{
    const auto size = QelDiagnostic::measurePage({{300, 20}, {120, 180}, {80, 20}});
    EXPECT_EQ(size.layoutWidth, 320);
    EXPECT_EQ(size.contentHeight, 236);
    EXPECT_EQ(size.itemWidth(), 324);
    EXPECT_EQ(size.itemHeight(), 240);
    EXPECT_EQ(QelDiagnostic::measurePage({}).itemHeight(), 4);
}

TEST_F(Diagnostics, TheMenuSwitchesTheLoadRecordsOnAndHoldsOneSizedItem)
{
    // A stale reading, so that the -1 expected below proves that opening the menu resets the
    // record.
    processor->cpuUsage->percent = 12;
    int copies = 0;
    QelLookAndFeel lookAndFeel;
    const juce::PopupMenu menu = QelDiagnostic::getPopupMenu(collectDiagnostics(sources, true), processor->cpuUsage,
                                                             processor->gpuUsage, lookAndFeel, [&] { ++copies; });
    for (const auto& usage : {processor->cpuUsage, processor->gpuUsage})
    {
        EXPECT_TRUE(usage->enabled.load());
        EXPECT_EQ(usage->percent.load(), -1.0f);
    }
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    const juce::PopupMenu::Item& item = it.getItem();
    EXPECT_EQ(item.itemID, 351);
    EXPECT_FALSE(it.next());
    auto* custom = dynamic_cast<QelPopupMenu::CustomComponent*>(item.customComponent.get());
    ASSERT_NE(custom, nullptr);
    // The item handles its own click instead of letting the menu close at once, which leaves time
    // for the notice to be seen before the dismissal.
    EXPECT_FALSE(custom->isTriggeredAutomatically());
    EXPECT_EQ(custom->dismissDelayMs, 850);
    ASSERT_NE(custom->content, nullptr);
    int w = 0, h = 0;
    custom->getIdealSize(w, h);
    EXPECT_EQ(w, custom->content->getWidth());
    EXPECT_EQ(h, custom->content->getHeight());
    // Lower bounds only, because the exact size depends on the fonts' metrics.
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 150); // a title, eleven lines and a footer
    // Building and measuring the item must not copy anything; that is left to a click.
    EXPECT_EQ(copies, 0);
}

TEST_F(Diagnostics, CopyingPutsTheClipboardFormOnTheX11Clipboard)
{
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    QelUserPrefs prefs;
    sources.prefs = &prefs.registry;
    sources.dspInfo = dspInfo(48000, 64);
    copyDiagnosticsToClipboard(sources);
    // Reading it back here is a round trip to the server, which also sends
    // the claim on the selection that Xlib may still hold in its buffer (in
    // a window, the next drawing would).
    const juce::String own = juce::SystemClipboard::getTextFromClipboard();
    // JUCE reads the X connection only when its socket has news: a request
    // for the selection that an Xlib call of ours had already taken into its
    // queue waits there until the next one arrives. A reader that gets no
    // answer is replaced by a new one, whose request wakes the queue.
    std::string text;
    // Stops at the first reader that gets an answer. If all six come back empty, the comparison
    // below fails.
    for (int attempt = 0; attempt < 6 && text.empty(); ++attempt)
        text = WindowInput::runShell("xclip -o -selection clipboard", 10000);
    EXPECT_EQ(text, own.toStdString());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("# Ondalis Info\n", 0), 0u) << text;
    const std::string end = "Prefs Test: Passed\n";
    // Guards the subtraction below, which is unsigned and would wrap around on a text shorter than
    // the ending.
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_NE(text.find("Latency: 64 (1 ms)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("### Preferences\nAdvanced Pane: "), std::string::npos) << text;
}

TEST_F(Diagnostics, AClickCopiesAndTheNoticeReplacesThePage)
{
    int copies = 0;
    QelLookAndFeel lookAndFeel;
    const juce::PopupMenu menu = QelDiagnostic::getPopupMenu(collectDiagnostics(sources, true), processor->cpuUsage,
                                                             processor->gpuUsage, lookAndFeel, [&] { ++copies; });
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    auto* item = dynamic_cast<QelPopupMenu::CustomComponent*>(it.getItem().customComponent.get());
    ASSERT_NE(item, nullptr);
    item->setLookAndFeel(&lookAndFeel);
    // No menu window lays the item out here, so it gets its ideal size by hand before the page is
    // painted.
    item->setSize(item->idealWidth, item->idealHeight);
    juce::Component& page = *item->content;

    // Paints into a cleared software image, so the pixels can be read without a window and a spot
    // the page leaves alone keeps alpha 0.
    auto paint = [&] {
        juce::Image image(juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        page.paintEntireComponent(g, false);
        return image;
    };
    // Counts the pixels that are more than half opaque, which leaves out the faint edges of
    // antialiased text.
    auto opaquePixels = [](const juce::Image& image) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0x80;
        return count;
    };
    const juce::Image before = paint();
    // Optional: saves the painted page for viewing when the variable names a file. The checks do
    // not depend on it.
    if (const char* out = getenv("TWL_DIAGNOSTICS_PNG"))
    {
        juce::FileOutputStream stream{juce::File(out)};
        juce::PNGImageFormat().writeImageToStream(before, stream);
    }
    // The page is text on a clear ground.
    EXPECT_EQ(before.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_GT(opaquePixels(before), 500);

    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {10, 10}, {}, 1.0f, 0, 0, 0, 0,
                                 &page, &page, juce::Time::getCurrentTime(), {10, 10}, juce::Time::getCurrentTime(), 1,
                                 false);
    // Handed straight to the page, so neither a window nor the X server takes part. The copy
    // callback has already run when the call returns.
    page.mouseDown(click);
    EXPECT_EQ(copies, 1);
    const juce::Image after = paint();
    // The notice lies on the menu's background at 90 % opacity.
    EXPECT_EQ(after.getPixelAt(0, 0).getAlpha(), 0xE6);
    // Compares just the upper four bits of each colour channel, so 0x2b and 0x2c count as equal.
    // Storing a colour at 90 % opacity and reading it back can change the low bits by rounding.
    EXPECT_EQ(after.getPixelAt(0, 0).withAlpha(juce::uint8(0xff)).getARGB() & 0xf0f0f0,
              lookAndFeel.findColour(juce::PopupMenu::backgroundColourId).getARGB() & 0xf0f0f0);
    // Detaches the local look and feel from the item before it goes out of scope.
    item->setLookAndFeel(nullptr);
}
