// What the toolbar buttons, the task buttons and a control's A/B request do,
// on a real processor and editor: clicks reach the editor as the builder
// connects them (plain, Alt and Ctrl), web pages go to a fake xdg-open.

#include "EditorTestSupport.h"
#include "EditorWindowFixture.h"
#include "FakeBrowser.h"
#include "GLTestWindow.h"
#include "WindowInput.h"
#include "XWindowSize.h"

#include "framework/processor/QelParameterManager.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/processor/QelUndoManager.h"
#include "product/TWLParamConversion.h"
#include "product/TWLProductIdentity.h"

#include <cmath>

namespace
{
using MK = juce::ModifierKeys;

// Three factory presets that set Depth to 20, 40 and 60 %.
struct ActionsFixture : EditorFixture
{
    void SetUp() override
    {
        writeText(factoryFile, file(nlohmann::json::array({section("Factory", nlohmann::json::array({
                                                                preset("First", "u-first", {{Depth, 20.0}}),
                                                                preset("Second", "u-second", {{Depth, 40.0}}),
                                                                preset("Third", "u-third", {{Depth, 60.0}}),
                                                            }))}))
                                       .dump());
        EditorFixture::SetUp();
    }

    QelTextButton& button(QeTaskButtonId id)
    {
        auto& buttons = id <= slotB ? editor->mainToolbar->buttons : editor->bannerToolbar->buttons;
        return *buttons.at(id);
    }
    void click(QeTaskButtonId id, int modifiers = 0) { EditorTest::click(button(id), modifiers); }

    float depth() const { return convertFrom0to1(Depth, processor->getParameterAt(Depth).getValue()); }
    QelPresetController& presets() const { return *processor->presetController; }

    // Waits until the fake browser was given exactly this address, then
    // forgets it for the next launch.
    bool launched(FakeBrowser& browser, const juce::String& address)
    {
        const bool seen = dispatchUntil([&] { return browser.arguments() == juce::StringArray{address}; });
        browser.log.deleteFile();
        return seen;
    }
};

using EditorActions = ActionsFixture;
} // namespace

TEST_F(EditorActions, PreviousAndNextWrapAroundAndNeedACurrentPreset)
{
    open();
    ASSERT_EQ(presets().presets.size(), 3u);
    presets().hasCurrent = false;
    ASSERT_TRUE(presets().applyPreset(0, 0, true));
    EXPECT_FLOAT_EQ(depth(), 20.0f);
    click(previousPreset);
    EXPECT_EQ(presets().currentIndex, 2u) << "previous from the first goes to the last";
    EXPECT_FLOAT_EQ(depth(), 60.0f);
    click(nextPreset);
    EXPECT_EQ(presets().currentIndex, 0u) << "next from the last goes to the first";
    EXPECT_FLOAT_EQ(depth(), 20.0f);
    click(nextPreset);
    EXPECT_EQ(presets().currentIndex, 1u);
    EXPECT_EQ(processor->pluginState.getLastPresetRecorded(), "u-second");

    // Undo and redo walk the steps the preset changes recorded.
    click(undoButton);
    EXPECT_FLOAT_EQ(depth(), 20.0f);
    click(redoButton);
    EXPECT_FLOAT_EQ(depth(), 40.0f);

    presets().hasCurrent = false;
    click(nextPreset);
    click(previousPreset);
    EXPECT_EQ(presets().currentIndex, 1u);
    EXPECT_FLOAT_EQ(depth(), 40.0f);
}

TEST_F(EditorActions, AltClickOnPresetsReappliesTheRecordedPresetAndIgnoresAStaleOne)
{
    open();
    ASSERT_TRUE(presets().applyPreset(1, 1, true));
    setReal(Depth, 90.0f);
    // The editor's timer marks the preset modified (an unmodified one is
    // current already).
    ASSERT_TRUE(dispatchUntil([&] { return presets().modified; }));
    click(presetsButton, MK::altModifier);
    EXPECT_FLOAT_EQ(depth(), 40.0f);
    EXPECT_EQ(button(presetsButton).getState(), 0u) << "the Alt-click does not open the browser";

    // The recorded preset was deleted or rewritten by another instance.
    setReal(Depth, 90.0f);
    processor->pluginState.setLastPresetRecorded("u-gone");
    click(presetsButton, MK::altModifier);
    EXPECT_FLOAT_EQ(depth(), 90.0f);
    EXPECT_EQ(presets().currentIndex, 1u);
}

TEST_F(EditorActions, ABButtonsAndAControlsRequestSwitchAndCopyTheSlots)
{
    auto& e = open();
    auto& manager = *processor->parameterManager;
    setReal(Depth, 30.0f);
    click(slotB);
    EXPECT_EQ(manager.abSlot, 1);
    EXPECT_EQ(button(slotB).getState(), 1u);
    EXPECT_EQ(button(slotA).getState(), 0u);
    setReal(Depth, 70.0f);
    click(slotA);
    EXPECT_EQ(manager.abSlot, 0);
    EXPECT_FLOAT_EQ(depth(), 30.0f) << "A's values come back";
    EXPECT_EQ(button(slotA).getState(), 1u);

    // A control asks for the switch (0) and for the copy (1).
    QelControl* control = e.controlFor(Depth);
    ASSERT_NE(control, nullptr);
    control->abAction.emit(QelControl::ABAction::switchAB);
    EXPECT_EQ(manager.abSlot, 1);
    EXPECT_FLOAT_EQ(depth(), 70.0f) << "B's values come back";
    EXPECT_EQ(button(copyAB).getTooltipText(), "Copy B to A");
    control->abAction.emit(QelControl::ABAction::second);
    EXPECT_EQ(manager.abSlot, 0);
    setReal(Depth, 10.0f);
    click(copyAB);
    EXPECT_EQ(manager.abSlot, 1);
    EXPECT_EQ(button(slotB).getState(), 1u);
    setReal(Depth, 50.0f);
    click(slotA);
    EXPECT_FLOAT_EQ(depth(), 10.0f) << "the copy went to both slots";
    e.abActionRequested(QelControl::ABAction(7));
    EXPECT_EQ(manager.abSlot, 0);
}

TEST_F(EditorActions, ZoomStepsAndTheirAltAndCtrlClicksStoreTheGrantedPercentage)
{
    struct Case
    {
        int uiScale;
        bool paneOpen;
        QeTaskButtonId id;
        int modifiers;
        int expected; // percent
    };
    const Case cases[] = {
        {100, false, zoomIn, 0, 120},
        {100, false, zoomOut, 0, 80},
        {100, true, zoomIn, 0, 120},
        {110, false, zoomIn, 0, 120}, // 100 and 120 equally near: 100 wins
        {110, false, zoomOut, 0, 80},
        {200, false, zoomIn, 0, 200}, // the largest step again
        {80, false, zoomOut, 0, 80},
        {140, false, zoomIn, MK::altModifier, 100},
        {80, true, zoomOut, MK::altModifier, 100},
        {100, false, zoomOut, MK::ctrlModifier, 80},
        {100, true, zoomIn, MK::ctrlModifier, 200},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.uiScale) + (c.paneOpen ? " open, " : " closed, ") +
                                 std::to_string(int(c.id)) + " with " + std::to_string(c.modifiers);
        setUIScale(c.uiScale);
        processor->pluginState.setAdvancedPaneOpen(c.paneOpen);
        auto& e = open();
        ASSERT_EQ(e.advancedPaneOpen, c.paneOpen) << what;
        // A plain click as the editor connects it; the button's own dimming
        // is the window test's.
        if (c.modifiers == 0)
            button(c.id).stateChanged.emit(1u, unsigned(c.id));
        else
            click(c.id, c.modifiers);
        const int width = int(std::floor(0.01f * float(c.expected) * float(c.paneOpen ? 822 : 534)));
        EXPECT_EQ(e.getWidth(), width) << what;
        EXPECT_EQ(e.prefs.uiScale.value, c.expected) << what;
        EXPECT_EQ(QelUserPrefs().uiScale.value, c.expected) << what << ": stored";
        EXPECT_EQ(e.lookAndFeel->lookAndFeel.uiScalePercent.load(), c.expected) << what;
        editor.reset();
    }
}

// A percentage the width bounds clamp stores the size the window took, not
// the one asked for; halves round away from zero.
TEST_F(EditorActions, SetWindowScaleStoresTheGrantedRoundedPercentage)
{
    const std::pair<float, int> cases[] = {{99.5f, 100}, {100.4f, 100}, {119.5f, 120}, {400.0f, 375}, {5.0f, 19}};
    auto& e = open();
    for (const auto& [asked, stored] : cases)
    {
        e.setWindowScale(asked);
        EXPECT_EQ(e.prefs.uiScale.value, stored) << asked;
        EXPECT_EQ(e.lookAndFeel->lookAndFeel.uiScalePercent.load(), stored) << asked;
    }
}

TEST_F(EditorActions, WebPagesOpenFromProductAddressesAndCtrlClickCopiesTheUrl)
{
    FakeBrowser browser;
    auto& e = open();
    setReal(Depth, 30.0f);
    const juce::String url = makeSettingsUrl(*processor);
    ASSERT_TRUE(url.contains("?")) << url;

    click(manualButton);
    EXPECT_TRUE(launched(browser, juce::String(manualUrl)));
    click(settingsUrl);
    EXPECT_TRUE(launched(browser, url));
    e.taskButtons->buttons.at(currentSettings)->stateChanged.emit(0u, unsigned(currentSettings));
    EXPECT_TRUE(launched(browser, url));
    e.taskButtonClicked(prereleaseVersion, 0);
    EXPECT_TRUE(launched(browser, juce::String(productPageUrl + "/prerelease/3Q")));

    // Ctrl on the URL button copies and launches nothing: the manual, asked
    // for afterwards, is the only launch the fake sees.
    juce::SystemClipboard::copyTextToClipboard("before");
    click(settingsUrl, MK::ctrlModifier);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), url);
    click(manualButton);
    EXPECT_TRUE(launched(browser, juce::String(manualUrl)));

    // Alt on the web buttons, and either modifier on the others, does nothing.
    for (const QeTaskButtonId id : {manualButton, settingsUrl, undoButton, nextPreset})
        for (const int modifiers : {int(MK::altModifier), int(MK::ctrlModifier)})
            if (!(id == settingsUrl && modifiers == MK::ctrlModifier))
                click(id, modifiers);
    click(manualButton);
    EXPECT_TRUE(launched(browser, juce::String(manualUrl)));
}

// ---- the same buttons in a real window, clicked through the X server ----

namespace
{
struct ActionsWindowFixture : ActionsFixture
{
    QelTextButton& anyButton(QeTaskButtonId id)
    {
        const auto task = editor->taskButtons->buttons.find(id);
        return task != editor->taskButtons->buttons.end() ? *task->second : button(id);
    }

    // A left click on the button's centre with the modifiers held.
    void press(QeTaskButtonId id, int modifiers = 0)
    {
        QelTextButton& b = anyButton(id);
        const auto centre = editor->getLocalPoint(&b, b.getLocalBounds().getCentre());
        if (modifiers == 0)
            WindowInput::click(*editor, centre, 1);
        else
            WindowInput::drag(*editor, {centre}, modifiers);
    }

    // The first input to a new window may be dropped: the manual button,
    // whose launch is harmless to repeat, until the fake browser saw it.
    bool warmUp(FakeBrowser& browser)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            press(manualButton);
            if (dispatchUntil([&] { return browser.opened(); }, 6000))
                return launched(browser, juce::String(manualUrl));
        }
        return false;
    }
};

using EditorActionsWindow = ActionsWindowFixture;
} // namespace

TEST_F(EditorActionsWindow, EachButtonActsWhenClicked)
{
    FakeBrowser browser;
    presets().hasCurrent = false;
    ASSERT_TRUE(presets().applyPreset(0, 0, true));
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(warmUp(browser));

    const juce::String url = makeSettingsUrl(*processor);
    press(settingsUrl);
    EXPECT_TRUE(launched(browser, url));
    press(currentSettings);
    EXPECT_TRUE(launched(browser, url));

    press(nextPreset);
    EXPECT_TRUE(dispatchUntil([&] { return presets().currentIndex == 1; }));
    press(previousPreset);
    EXPECT_TRUE(dispatchUntil([&] { return presets().currentIndex == 0; }));
    press(previousPreset);
    EXPECT_TRUE(dispatchUntil([&] { return presets().currentIndex == 2; })) << "previous from the first: the last";
    EXPECT_FLOAT_EQ(depth(), 60.0f);
    press(undoButton);
    EXPECT_TRUE(dispatchUntil([&] { return depth() == 20.0f; }));
    press(redoButton);
    EXPECT_TRUE(dispatchUntil([&] { return depth() == 60.0f; }));

    auto& manager = *processor->parameterManager;
    press(slotB);
    EXPECT_TRUE(dispatchUntil([&] { return manager.abSlot == 1 && button(slotB).getState() == 1; }));
    setReal(Depth, 90.0f);
    press(slotA);
    EXPECT_TRUE(dispatchUntil([&] { return manager.abSlot == 0; }));
    EXPECT_FLOAT_EQ(depth(), 60.0f);
    press(copyAB);
    EXPECT_TRUE(dispatchUntil([&] { return manager.abSlot == 1; }));

    // Alt on Presets re-applies the recorded preset.
    setReal(Depth, 10.0f);
    ASSERT_TRUE(dispatchUntil([&] { return presets().modified; }));
    press(presetsButton, WindowInput::alt);
    EXPECT_TRUE(dispatchUntil([&] { return depth() == 60.0f; }));
    EXPECT_EQ(button(presetsButton).getState(), 0u);

    // Ctrl on the URL button: the URL on the CLIPBOARD, as a second X client
    // reads it, and no browser; the manual asked for afterwards is the only
    // launch the fake sees.
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    setReal(Depth, 35.0f);
    const juce::String changed = makeSettingsUrl(*processor);
    juce::SystemClipboard::copyTextToClipboard("before");
    press(settingsUrl, WindowInput::ctrl);
    EXPECT_TRUE(dispatchUntil([&] { return juce::SystemClipboard::getTextFromClipboard() == changed; }));
    EXPECT_EQ(WindowInput::runShell("xclip -o -selection clipboard"), changed.toStdString());
    press(manualButton);
    EXPECT_TRUE(launched(browser, juce::String(manualUrl)));
}

TEST_F(EditorActionsWindow, ZoomClicksResizeTheXWindow)
{
    FakeBrowser browser;
    setUIScale(100);
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(warmUp(browser));
    struct Step
    {
        QeTaskButtonId id;
        int modifiers;
        int percent;
    };
    const Step steps[] = {
        {zoomIn, 0, 120},
        {zoomOut, 0, 100},
        {zoomOut, 0, 80},
        {zoomIn, WindowInput::ctrl, 200},
        {zoomOut, WindowInput::alt, 100},
        {zoomOut, WindowInput::ctrl, 80},
        {zoomIn, WindowInput::alt, 100},
    };
    for (const Step& s : steps)
    {
        press(s.id, s.modifiers);
        const int width = int(std::floor(0.01f * float(s.percent) * 534.0f));
        const int height = int(std::floor(404.0f * (float(width) / 534.0f)));
        EXPECT_TRUE(dispatchUntil([&] { return serverWindowSize(e) == juce::Rectangle<int>(width, height); }))
            << s.percent << "%: " << serverWindowSize(e).toString();
        EXPECT_EQ(QelUserPrefs().uiScale.value, s.percent);
    }
}
