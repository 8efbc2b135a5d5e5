// The editor's menus in a real window under the test display: right-clicks
// and item choices through the X server (XTest), menus found as the windows
// JUCE makes for them, the clipboard read by a second X client and web pages
// given to a fake xdg-open.

#include "EditorWindowFixture.h"
#include "FakeBrowser.h"
#include "GLTestWindow.h"
#include "MenuWindows.h"
#include "MessageLoop.h"
#include "WindowInput.h"
#include "XWindowSize.h"

#include "framework/processor/QelUndoManager.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace
{

using MenuWindows::choose;
using MenuWindows::openSubMenu;

// Reads the desktop afresh on each call. The pointers are good until messages are dispatched
// again, as a menu can close and be deleted then.
std::vector<juce::Component*> menuWindows()
{
    return MenuWindows::showing();
}

// Audio blocks at about real-time pace on a thread of their own, as a host
// plays.
class AudioThread
{
public:
    // Prepares the processor on the calling thread before the new thread starts, so no block can
    // arrive unprepared. The processor is held by reference and has to outlive this object.
    explicit AudioThread(QelAudioProcessor& p) : processor(p)
    {
        processor.prepareToPlay(48000, 256);
        thread = std::thread([this] {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            while (!stop)
            {
                // Cleared on every pass, because processBlock writes its output into the same
                // buffer and would otherwise get it back as input.
                buffer.clear();
                processor.processBlock(buffer, midi);
                // A block lasts 256 / 48000 s, about 5.3 ms; the 5 ms sleep plus the processing
                // time comes close to that.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~AudioThread()
    {
        // The flag ends the loop after the current block. The join has to follow: destroying a
        // std::thread that is still joinable terminates the program, and the loop uses members of
        // this object.
        stop = true;
        thread.join();
    }

private:
    QelAudioProcessor& processor;
    std::atomic<bool> stop{false};
    std::thread thread;
};
} // namespace

// Each test drives the real window and then compares the menu on screen with the item list the
// editor builds for the same point. The list supplies the positions to click, which works because
// a menu window has one child per item, separators included, in the same order.
struct MenusWindow : EditorFixture
{
    void TearDown() override
    {
        // Menus are desktop windows of their own and would outlive a failed test. They are
        // dismissed while the editor still exists, and messages are dispatched until they are gone
        // or 5 s have passed, before the base class cleans up.
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchUntil([] { return menuWindows().empty(); }, 5000);
        EditorFixture::TearDown();
    }

    QelAudioProcessorEditor& show()
    {
        auto& e = open();
        // No style flags, so the window gets no title bar or frame from JUCE. The position of (40,
        // 40) leaves a strip beside it: tests park the pointer 20 pixels up and left of the
        // corner, at (20, 20), clear of the window.
        e.addToDesktop(0);
        e.setTopLeftPosition(40, 40);
        e.setVisible(true);
        EXPECT_TRUE(waitUntilViewable(e));
        // Menus stay open only while this process is the active one.
        e.toFront(true);
        e.grabKeyboardFocus();
        EXPECT_TRUE(dispatchUntil([] { return juce::Process::isForegroundProcess(); }));
        // Waits for two finished frames, so that a test does not grab or click a window that has
        // not been drawn yet.
        EXPECT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 2; }));
        return e;
    }

    juce::Point<int> screenPoint(juce::Point<int> content)
    {
        return editor->contentComponent->localPointToGlobal(content);
    }

    // Gives the control's centre in content coordinates, the form that itemsAt and rightClick both
    // take, so the expected list and the real click refer to the same point.
    juce::Point<int> centreOf(unsigned index)
    {
        QelControl* control = editor->controlFor(index);
        return editor->contentComponent->getLocalArea(control, control->getLocalBounds()).getCentre();
    }

    // A right-click at a content point until the plug-in menu shows.
    juce::Component* rightClick(juce::Point<int> content)
    {
        return MenuWindows::openAt(screenPoint(content), 3);
    }

    // A right-click on the background, then the plug-in menu's submenu of
    // that title; null when either did not show.
    juce::Component* openFromBackground(const std::string& title)
    {
        juce::Component* menu = rightClick(background);
        // The position in the item list serves as the child index in the window. An unknown title
        // gives -1, for which JUCE returns no child, so openSubMenu ends with null instead of
        // clicking elsewhere.
        return menu != nullptr ? openSubMenu(*menu, indexOf(itemsAt(background), title)) : nullptr;
    }

    // Searches the editor's item data, not the window's accessible texts as MenuWindows::indexOf
    // does. Separators count as positions, as they do among the window's children.
    static int indexOf(const std::vector<QelMenuItem>& items, const std::string& text)
    {
        const auto found = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.text == text; });
        return found != items.end() ? int(found - items.begin()) : -1;
    }

    std::vector<QelMenuItem> itemsAt(juce::Point<int> content)
    {
        return editor->pluginMenuItems(editor->findMenuTarget(content, editor->contentComponent.get()));
    }

    // The window as the server shows it, a few frames after now.
    TestImage grabAfterFrames(juce::Rectangle<int> contentArea)
    {
        // Frames already under way may show the old state, so the grab waits until the count
        // passes the present one by more than 4: from 10, it is taken at 15 or later.
        const int frames = editor->framesCompleted.load();
        dispatchUntil([&] { return editor->framesCompleted.load() > frames + 4; });
        return grabScreen(editor->contentComponent->localAreaToGlobal(contentArea));
    }
};

TEST_F(MenusWindow, ABackgroundClickShowsTheSectionsAndOneOnDepthItsOwn)
{
    // The clipboard decides whether the paste item is enabled, so it is given a fixed text that
    // keeps the item grey and the reference picture repeatable.
    juce::SystemClipboard::copyTextToClipboard("no settings here");
    auto& e = show();
    // Parks the pointer outside the window, so that no hover effect of the editor is active when
    // the right-click comes.
    movePointerTo(e.getScreenPosition() - juce::Point<int>(20, 20));
    juce::Component* menu = rightClick(background);
    ASSERT_NE(menu, nullptr) << "no menu";
    EXPECT_TRUE(e.menuOpen);
    EXPECT_FALSE(e.hitTest(10, 10)) << "the window takes clicks while its menu is open";
    const auto general = itemsAt(background);
    EXPECT_EQ(menu->getNumChildComponents(), int(general.size()));
    TestImage grab(1, 1);
    ASSERT_TRUE(waitUntilShown(*menu, grab));
    const auto result = compareWithReference(grab, "editor_plugin_menu", 2);
    EXPECT_TRUE(result.ok) << result.message;

    juce::PopupMenu::dismissAllActiveMenus();
    // Waits for the editor's own flag as well as for the windows: the editor refuses hits while
    // menuOpen is set, and the next right-click would not reach it.
    ASSERT_TRUE(dispatchUntil([&] { return !e.menuOpen && menuWindows().empty(); }));

    // Depth: its section first, its lock item draws the hatch on it.
    const auto depthArea = e.contentComponent->getLocalArea(e.controlFor(Depth), e.controlFor(Depth)->getLocalBounds());
    // Taken before the lock is set, over the same rectangle as the later grabs, so the two
    // pictures can be compared pixel by pixel.
    const TestImage unlocked = grabAfterFrames(depthArea);
    menu = rightClick(centreOf(Depth));
    ASSERT_NE(menu, nullptr);
    const auto depth = itemsAt(centreOf(Depth));
    EXPECT_EQ(menu->getNumChildComponents(), int(depth.size()));
    EXPECT_EQ(depth.front().text, "Depth");
    const int lock = indexOf(depth, "Lock When Switching Presets");
    ASSERT_GE(lock, 0);
    ASSERT_TRUE(choose(*menu, lock, [&] { return e.controlFor(Depth)->isLockShown(); }));
    // Moves the pointer off the control before the comparison, so that a hover highlight is not
    // counted as part of the hatch.
    movePointerTo(e.getScreenPosition() - juce::Point<int>(20, 20));
    EXPECT_TRUE(processor->pluginState.getParameterLockStates()[Depth]);
    int changed = 0;
    EXPECT_TRUE(dispatchUntil([&] {
        const TestImage locked = grabAfterFrames(depthArea);
        // Starts again at 0 for each grab; otherwise small differences would add up over the polls
        // and pass 200 without a hatch. The last count is also the one shown on failure.
        changed = 0;
        for (int y = 0; y < locked.height; ++y)
            for (int x = 0; x < locked.width; ++x)
                changed += locked.rgba(x, y) != unlocked.rgba(x, y);
        return changed > 200;
    })) << changed << " pixels changed";
}

TEST_F(MenusWindow, TheToolbarAndTaskButtonsOpenTheirMenus)
{
    auto& e = show();
    // The menu buttons: each its menu at the button, the button back to 0
    // once the menu closed.
    const std::pair<QeTaskButtonId, size_t> buttons[] = {
        {preferencesMenu, e.preferencesMenuItems().size()},
        {diagnosticsMenu, 1},
        {languageMenu, supportedLanguages.size()},
        {midiLearnMenu, e.buildMidiLearnMenu().size()},
    };
    // The expected counts come from the lists that build the menus, apart from the single
    // diagnostics entry, so new preferences or languages need no change here.
    for (const auto& [id, entries] : buttons)
    {
        auto& button = *e.bannerToolbar->buttons.at(id);
        const auto centre = button.getScreenBounds().getCentre();
        // Clicks again only while no menu is showing, since another click with a menu open would
        // dismiss it. Each try waits up to 6 s before the next.
        for (int attempt = 0; attempt < 10 && menuWindows().empty(); ++attempt)
        {
            clickAt(centre);
            dispatchUntil([] { return !menuWindows().empty(); }, 6000);
        }
        ASSERT_EQ(menuWindows().size(), 1u) << int(id);
        EXPECT_EQ(menuWindows().front()->getNumChildComponents(), int(entries)) << int(id);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(dispatchUntil([&] { return !e.menuOpen && menuWindows().empty(); })) << int(id);
        EXPECT_EQ(button.getState(), 0u) << int(id);
    }

    // "Show Plugin Options": the menu without a parameter section.
    auto& options = *e.taskButtons->buttons.at(pluginOptions);
    for (int attempt = 0; attempt < 10 && menuWindows().empty(); ++attempt)
    {
        clickAt(options.getScreenBounds().getCentre());
        dispatchUntil([] { return !menuWindows().empty(); }, 6000);
    }
    ASSERT_EQ(menuWindows().size(), 1u);
    // The button's menu has to be as long as the one for a background click, which has no
    // parameter section either. It is left open here for TearDown to dismiss.
    EXPECT_EQ(menuWindows().front()->getNumChildComponents(), int(itemsAt(background).size()));
}

TEST_F(MenusWindow, WindowSizeLargeResizesTheXWindow)
{
    auto& e = show();
    // The expected height of 484 holds for the closed pane, so its state is confirmed first.
    ASSERT_FALSE(e.advancedPaneOpen);
    juce::Component* preferences = openFromBackground("Preferences");
    ASSERT_NE(preferences, nullptr);
    juce::Component* sizes = openSubMenu(*preferences, indexOf(e.preferencesMenuItems(), "Window Size"));
    ASSERT_NE(sizes, nullptr);
    // Index 2 is the third size, which stores 120. The width of 640 is the one the data tests
    // expect for that scale.
    ASSERT_TRUE(choose(*sizes, 2, [&] { return e.prefs.uiScale.value == 120; }));
    // The preference changes at once but the X server resizes the window later, so the server's
    // own figure is polled.
    EXPECT_TRUE(dispatchUntil([&] { return serverWindowSize(e) == juce::Rectangle<int>(640, 484); }))
        << serverWindowSize(e).toString();
    EXPECT_TRUE(dispatchUntil([&] { return !e.menuOpen; }));
}

TEST_F(MenusWindow, FrenchSwitchesThePanelLabelsAndDarkModeRecolours)
{
    auto& e = show();
    juce::Component* languages = openFromBackground("Language");
    ASSERT_NE(languages, nullptr);
    // The language submenu follows the order of supportedLanguages, so the position in that array
    // is also the child index.
    const auto french = std::find(supportedLanguages.begin(), supportedLanguages.end(), QelLanguage::French);
    ASSERT_TRUE(choose(*languages, int(french - supportedLanguages.begin()),
                       [&] { return e.resolveLanguage() == QelLanguage::French; }));
    // The pointer is parked and the menu closed before the grab, as either could otherwise cover
    // or change part of the panel.
    movePointerTo(e.getScreenPosition() - juce::Point<int>(20, 20));
    ASSERT_TRUE(dispatchUntil([&] { return !e.menuOpen; }));
    // The main panel left of Bias and Trem Type: labels and controls, nothing
    // animated.
    const auto result = compareWithReference(grabAfterFrames({0, 0, 328, 352}), "editor_panel_french", 8);
    EXPECT_TRUE(result.ok) << result.message;

    // One background pixel is enough to tell the schemes apart. It is taken in light mode, before
    // the switch.
    const auto light = grabAfterFrames({background.x, background.y, 1, 1}).rgba(0, 0);
    juce::Component* preferences = openFromBackground("Preferences");
    ASSERT_NE(preferences, nullptr);
    ASSERT_TRUE(choose(*preferences, indexOf(e.preferencesMenuItems(), "Enable Dark Mode"),
                       [&] { return e.colourScheme() == 1; }));
    std::array<int, 4> dark{};
    EXPECT_TRUE(dispatchUntil([&] {
        dark = grabAfterFrames({background.x, background.y, 1, 1}).rgba(0, 0);
        // Adds up the change in the three colour channels and leaves out the fourth. A shift of 51
        // in each gives 153 and passes, while 50 in each gives 150 and does not.
        return std::abs(dark[0] - light[0]) + std::abs(dark[1] - light[1]) + std::abs(dark[2] - light[2]) > 150;
    })) << light[0] << "," << light[1] << "," << light[2] << " -> " << dark[0] << "," << dark[1] << "," << dark[2];
}

TEST_F(MenusWindow, TheDiagnosticsItemShowsLoadsAndCopiesTheReport)
{
    // The last part of this test reads the clipboard through xclip, so a machine without it fails
    // here with a plain message.
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    // The CPU figure is published from processBlock's thread, so without running audio it would
    // stay at -1 and the wait for both figures would time out. Declared in the test body, it stops
    // before the fixture releases the processor.
    AudioThread audio(*processor);
    auto& e = show();
    // Emptied first, so that a report found later can only have come from the menu item.
    juce::SystemClipboard::copyTextToClipboard("");
    juce::Component* diagnostics = openFromBackground("Diagnostics");
    ASSERT_NE(diagnostics, nullptr);
    // Building the menu switched the records on, and both figures read
    // "Loading..." until the audio and render threads publish.
    for (const auto& load : {processor->cpuUsage, processor->gpuUsage})
        EXPECT_TRUE(load->enabled.load());
    // The audio and render threads publish their first figures.
    EXPECT_TRUE(dispatchUntil([&] { return processor->cpuUsage->percent.load() >= 0 && processor->gpuUsage->percent.load() >= 0; }));

    // Timed from before the click: a loaded machine can only add to what the
    // menu's stay after the copy measures then, never take from it.
    const uint32_t chosenAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(choose(*diagnostics, 0, [&] {
        return juce::SystemClipboard::getTextFromClipboard().startsWith("# Ondalis Info");
    }));
    ASSERT_TRUE(dispatchUntil([&] { return !e.menuOpen; }));
    // JUCE's timer thread may count up to 100 ms of its wait against a new timer.
    EXPECT_GE(int(juce::Time::getMillisecondCounter() - chosenAt), 850 - 150);
    EXPECT_TRUE(dispatchUntil([] { return menuWindows().empty(); }));
    EXPECT_FALSE(processor->cpuUsage->enabled.load());

    // Reads the text as another X client, which shows that the report was really offered to the
    // server; JUCE's own read might be answered within the process.
    const std::string text = WindowInput::runShell("xclip -o -selection clipboard");
    // rfind from position 0 can match at the very start alone, so this is a prefix test.
    EXPECT_EQ(text.rfind("# Ondalis Info\n", 0), 0u) << text;
    const std::string end = "Prefs Test: Passed\n";
    // Guards the subtraction below: with a text shorter than the ending, the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
}

TEST_F(MenusWindow, CopyAndPasteTheSettingsUrlInOneUndoStep)
{
    auto& e = show();
    juce::SystemClipboard::copyTextToClipboard("");
    juce::Component* menu = rightClick(background);
    ASSERT_NE(menu, nullptr);
    // Changed while the menu is already open. The paste has to bring back 35 and 65, so the URL
    // must be built when the item is chosen, not when the menu is.
    setReal(Depth, 35.0f);
    setReal(Wave, 65.0f);
    ASSERT_TRUE(choose(*menu, indexOf(itemsAt(background), "Copy as URL to Clipboard"),
                       [] { return juce::SystemClipboard::getTextFromClipboard().contains("ondalis"); }));
    ASSERT_TRUE(dispatchUntil([&] { return !e.menuOpen; }));

    // Moves both parameters away from the copied values, so that the paste has something to change
    // and the undo has known values to return to.
    setReal(Depth, 90.0f);
    setReal(Wave, 10.0f);
    // Counted after the two changes above and before the paste. Two parameters change, yet the
    // count may grow by one alone, and a single undo has to bring back both 90 and 10.
    const size_t steps = processor->undoManager->sets.size();
    menu = rightClick(background);
    ASSERT_NE(menu, nullptr);
    auto real = [&](unsigned index) { return convertFrom0to1(index, processor->getParameterAt(index).getValue()); };
    ASSERT_TRUE(choose(*menu, indexOf(itemsAt(background), "Paste From Clipboard"),
                       [&] { return std::abs(real(Depth) - 35.0f) < 0.01f; }));
    EXPECT_NEAR(real(Wave), 65.0f, 0.01f);
    EXPECT_EQ(processor->undoManager->sets.size(), steps + 1);
    processor->undoManager->undo();
    EXPECT_NEAR(real(Depth), 90.0f, 0.01f);
    EXPECT_NEAR(real(Wave), 10.0f, 0.01f);
}

TEST_F(MenusWindow, TheMidiLearnItemShowsTheOverlay)
{
    auto& e = show();
    juce::Component* learn = openFromBackground("MIDI Learn");
    ASSERT_NE(learn, nullptr);
    const auto items = e.buildMidiLearnMenu();
    ASSERT_EQ(learn->getNumChildComponents(), int(items.size()));
    // The overlay's item is the last of the list, so its index is taken from the size, after the
    // count above has shown that window and list agree.
    ASSERT_TRUE(choose(*learn, int(items.size()) - 1, [&] { return e.midiLearnOverlay != nullptr; }));
    EXPECT_TRUE(processor->midiLearnArmed.load());
}

TEST_F(MenusWindow, ManualItemsOpenTheManualAndTheParametersAnchor)
{
    // Created before the window is used, so that it is in place when the first manual item asks
    // for a page.
    FakeBrowser browser;
    show();
    juce::Component* menu = rightClick(background);
    ASSERT_NE(menu, nullptr);
    const auto general = itemsAt(background);
    ASSERT_TRUE(choose(*menu, indexOf(general, "Read Ondalis Manual"), [&] { return browser.opened(); }));
    EXPECT_EQ(browser.arguments(), juce::StringArray(juce::String(manualUrl)));
    ASSERT_TRUE(dispatchUntil([&] { return !editor->menuOpen; }));

    // Removes the record of the first page; otherwise the wait below could end on it before the
    // second click had any effect.
    browser.log.deleteFile();
    menu = rightClick(centreOf(TremType));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose(*menu, indexOf(itemsAt(centreOf(TremType)), "Show in Plugin Manual"),
                       [&] { return browser.opened(); }));
    // The parameter's item opens the same manual with the parameter's anchor added, again as the
    // one argument.
    EXPECT_EQ(browser.arguments(), juce::StringArray(juce::String(manualUrl + "#TremType")));
}

TEST_F(MenusWindow, AWindowClosedUnderItsMenuSwitchesTheLoadMeasurementsOff)
{
    show();
    ASSERT_NE(rightClick(background), nullptr);
    // Opening the menu is enough to switch the measurement on, with no item chosen. Without this
    // check, the "off" at the end would prove nothing.
    ASSERT_TRUE(processor->cpuUsage->enabled.load());
    // The menu's result is dropped with the window; nothing reaches it.
    editor.reset();
    EXPECT_TRUE(dispatchUntil([] { return menuWindows().empty(); }));
    // Keeps dispatching a little longer, so that a late menu callback would run here and fail this
    // test instead of a later one.
    dispatchMessagesFor(200);
    for (const auto& load : {processor->cpuUsage, processor->gpuUsage})
    {
        EXPECT_FALSE(load->enabled.load());
        EXPECT_EQ(load->percent.load(), -1.0f);
    }
}
