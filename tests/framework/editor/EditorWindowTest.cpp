// The editor's window: sizes and scales, the advanced pane's state, MIDI
// learn, dropped files, the parameter-index query and popup clicks.

#include "EditorWindowFixture.h"

#include "framework/widgets/controls/QelHUDControl.h"
#include "framework/widgets/controls/QelIndexedControl.h"
#include "framework/widgets/controls/QelNumberControl.h"
#include "framework/widgets/controls/QelSlider.h"
#include "framework/widgets/controls/QelToggle.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <cmath>

namespace
{
// Builds a single, undragged click at (5, 5) for handing straight to a mouse handler. No hit test
// runs, and the modifiers travel in the event alone: juce::ModifierKeys::currentModifiers stays as
// it was.
juce::MouseEvent clickOn(juce::Component& component, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 1.0f, 0, 0, 0, 0,
                            &component, &component, now, {5.0f, 5.0f}, now, 1, false);
}

// A host window that keeps its editor at one size whatever it asks.
struct RefusingHost : juce::Component
{
    // Setting the child's size from here calls this method again. The comparison ends that
    // recursion: on the second call the child is already 600 by 300 and nothing more is set.
    void childBoundsChanged(juce::Component* child) override
    {
        if (child->getWidth() != 600 || child->getHeight() != 300)
            child->setSize(600, 300);
    }
};
} // namespace

using EditorWindow = EditorFixture;

TEST_F(EditorWindow, SizesFollowTheScaleAndNoScaleReachesADivisionUnrepaired)
{
    auto& e = open();
    struct Case
    {
        bool open;
        float scale;
        int width, height;
    };
    // At scale 1 the content is 534 wide with the pane closed and 822 with it open, 404 high in
    // both cases. Widths are held between 100 and 2000 and the height follows, rounded down: 404 *
    // 100 / 534 = 75.7 gives 75, and 404 * 2000 / 822 = 982.97 gives 982. Zero, negative and NaN
    // scales end at the smallest width. The 1e30 case gives a width far beyond int, so the limit
    // has to act before the conversion.
    const Case cases[] = {
        {false, 1.0f, 534, 404}, {true, 1.0f, 822, 404},     {true, 2.0f, 1644, 808},
        {false, 0.0f, 100, 75},  {false, -3.0f, 100, 75},    {false, std::nanf(""), 100, 75},
        {true, INFINITY, 2000, 982}, {false, 1e30f, 2000, 1513},
    };
    // The cases share one editor, so each starts from the pane and size the previous one left, and
    // the results must not depend on that.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(e.windowSizeForScale(c.open, c.scale)) << c.scale;
        EXPECT_EQ(e.getWidth(), c.width) << c.scale;
        EXPECT_EQ(e.getHeight(), c.height) << c.scale;
        const float ui = e.uiScale.load();
        EXPECT_TRUE(std::isfinite(ui) && ui > 0) << c.scale;
        // The stored scale is worked out from the width actually reached, not the one requested: a
        // request for 0 gives 100 / 534, about 0.187, and the look and feel then holds 19 percent.
        EXPECT_FLOAT_EQ(ui, float(c.width) / float(c.open ? 822 : 534));
        EXPECT_EQ(e.lookAndFeel->lookAndFeel.uiScalePercent.load(), int(std::lround(ui * 100)));
    }
}

TEST_F(EditorWindow, ARefusedSizeKeepsThePaneAndScalesTheContentToTheGrantedWidth)
{
    auto& e = open();
    ASSERT_FALSE(e.advancedPaneOpen);
    RefusingHost host;
    host.setSize(1000, 1000);
    host.addAndMakeVisible(e);
    // Opening the pane asks for a wider window, and the host puts 600 by 300 back during the
    // resize. The editor has to compare what it got with what it asked for before it commits the
    // pane's state.
    e.setAdvancedPaneOpen(true, true);
    EXPECT_FALSE(e.advancedPaneOpen);
    EXPECT_EQ(e.paneTaskButtonState, 0) << "the task button shows the pane as it stayed";
    EXPECT_EQ(e.getWidth(), 600);
    // Only the width counts: 600 / 534 is about 1.12, while the granted height of 300 would have
    // given about 0.74. The divisor is the closed width because the pane stayed closed.
    EXPECT_FLOAT_EQ(e.uiScale.load(), 600.0f / 534.0f);
    EXPECT_FALSE(e.advancedPanel->isVisible());
    EXPECT_EQ(processor->pluginState.getElement().getStringAttribute("AdvancedPaneOpen"), "0");
    // The host is a local and is destroyed before the fixture's editor, so the editor is detached
    // first.
    host.removeChildComponent(&e);
}

TEST_F(EditorWindow, TheStateDecidesThePaneBeforeThePreference)
{
    struct Case
    {
        const char* open;   // "AdvancedPaneOpen", null: absent
        const char* isOpen; // "AdvancedPaneIsOpen", null: absent
        bool preference;
        bool expected;
    };
    // "AdvancedPaneOpen" decides alone when it is present, and a text it does not recognise, such
    // as "yes" or "maybe", means closed. Without it, "AdvancedPaneIsOpen" can only open the pane:
    // "1" wins over a false preference, but "0" still leaves a true preference in charge.
    const Case cases[] = {
        {nullptr, nullptr, false, false}, {nullptr, nullptr, true, true},  {nullptr, "1", false, true},
        {nullptr, "0", true, true},       {nullptr, "0", false, false},    {"0", "1", true, false},
        {"1", "0", false, true},          {"yes", nullptr, true, false},   {"maybe", "1", true, false},
        {nullptr, "tomato", false, false}, {"true", nullptr, false, true},
    };
    for (const Case& c : cases)
    {
        // A fresh state for each case, so that a null really means an absent attribute and not one
        // left from the case before.
        QelPluginState state;
        if (c.open != nullptr)
            state.setAttribute("AdvancedPaneOpen", c.open);
        if (c.isOpen != nullptr)
            state.setAttribute("AdvancedPaneIsOpen", c.isOpen);
        EXPECT_EQ(state.readAdvancedPaneOpen(c.preference), c.expected)
            << (c.open ? c.open : "-") << " " << (c.isOpen ? c.isOpen : "-") << " " << c.preference;
    }

    // The editor opens as the state says, and writes both names when it does.
    processor->pluginState.setAttribute("AdvancedPaneOpen", "1");
    auto& e = open();
    EXPECT_TRUE(e.advancedPaneOpen);
    EXPECT_EQ(e.getWidth(), 822);
    e.setAdvancedPaneOpen(false, false);
    EXPECT_EQ(e.getWidth(), 534);
    EXPECT_EQ(processor->pluginState.getElement().getStringAttribute("AdvancedPaneOpen"), "0");
    EXPECT_EQ(processor->pluginState.getElement().getStringAttribute("AdvancedPaneIsOpen"), "0");
}

TEST_F(EditorWindow, MidiLearnTwiceLeavesNoOverlayAndRestoresFocusOnClick)
{
    auto& e = open();
    ASSERT_FALSE(e.controls.empty());
    e.toggleMidiLearn();
    ASSERT_NE(e.midiLearnOverlay, nullptr);
    EXPECT_TRUE(processor->midiLearnArmed.load());
    // JUCE draws the last child in front, so this index puts the overlay above the controls. It
    // must therefore let clicks through, or no control could be picked for learning.
    EXPECT_EQ(e.contentComponent->getIndexOfChildComponent(e.midiLearnOverlay.get()),
              e.contentComponent->getNumChildComponents() - 1);
    EXPECT_EQ(e.midiLearnOverlay->getWidth(), e.contentComponent->getWidth());
    EXPECT_FALSE(takesClicks(*e.midiLearnOverlay));
    if (QelControl* hq = e.controlFor(HQMode))
    {
        EXPECT_FALSE(hq->getMouseClickGrabsKeyboardFocus());
    }

    ASSERT_NE(e.bannerToolbar, nullptr);
    // The reference is used again after learning ends, which relies on the toolbar keeping the
    // same button through both toggles.
    auto& pulse = e.bannerToolbar->buttons.at(midiLearnMenu)->flashAnimation();
    EXPECT_TRUE(pulse.running.load());

    e.toggleMidiLearn();
    // Ending MIDI learn requests the pulse's finish through a flag; whether it has already stopped
    // running is not checked.
    EXPECT_TRUE(pulse.finishNow.load());
    EXPECT_EQ(e.midiLearnOverlay, nullptr);
    EXPECT_FALSE(processor->midiLearnArmed.load());
    for (auto& c : e.controls)
        EXPECT_TRUE(c->getMouseClickGrabsKeyboardFocus()) << c->index;
}

TEST_F(EditorWindow, ClearedMidiSourcesLeaveTheEditorsMapAndTheState)
{
    using Type = QelMidiMessageType;
    // The map goes into the state before the editor exists, because the editor takes its own copy
    // on opening. Clearing controller 3 must then remove it from both maps and leave note 60 in
    // both.
    processor->pluginState.setMidiMap({{{Type::controller, 3}, int32_t(Depth)}, {{Type::note, 60}, int32_t(Wave)}});
    auto& e = open();
    ASSERT_EQ(e.midiMap.size(), 2u);
    e.midiClearMap({{Type::controller, 3}});
    const QelMidiMap expected{{{Type::note, 60}, int32_t(Wave)}};
    EXPECT_EQ(e.midiMap, expected);
    EXPECT_EQ(processor->pluginState.getMidiMap(), expected);
}

TEST_F(EditorWindow, DropsNeedOneFileAndADisplay)
{
    auto& e = open();
    EXPECT_FALSE(e.isInterestedInFileDrag({"/tmp/a.wav", "/tmp/b.wav"}));
    // No frame has run, so no display exists yet.
    EXPECT_FALSE(e.isInterestedInFileDrag({"/tmp/a.wav"}));
    // An empty list has no first file to take. Nothing is expected afterwards: the call only has
    // to return.
    e.filesDropped({}, 1, 1);
}

TEST_F(EditorWindow, AltAloneHidesTheParameterIndexAndShiftPopupClicksOpenNoMenu)
{
    auto& e = open();
    QelControl* depth = e.controlFor(Depth);
    ASSERT_NE(depth, nullptr);
    // The current modifiers are global to the process and would leak into later tests. The checks
    // before they are restored are EXPECTs, which do not leave the function on failure.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    EXPECT_EQ(e.getControlParameterIndex(*depth), -1);
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(e.getControlParameterIndex(*depth), int(Depth));
    juce::ModifierKeys::currentModifiers = saved;
    // The content component is not a parameter's control, so it has no index whatever keys are
    // held.
    EXPECT_EQ(e.getControlParameterIndex(*e.contentComponent), -1);

    using M = juce::ModifierKeys;
    e.mouseDown(clickOn(e, M(M::rightButtonModifier | M::shiftModifier)));
    // On macOS ctrl with the left button counts as a popup click, elsewhere it is an ordinary left
    // click. With alt held, neither may request the menu.
    e.mouseDown(clickOn(e, M(M::ctrlModifier | M::altModifier | M::leftButtonModifier)));
    EXPECT_EQ(e.pluginMenuRequests.load(), 0);
    e.mouseDown(clickOn(e, M(M::rightButtonModifier)));
    // The counter is never reset, so exactly 1 also confirms that the two earlier clicks added
    // nothing.
    EXPECT_EQ(e.pluginMenuRequests.load(), 1);
}

TEST_F(EditorWindow, HostScalesThatCannotScaleAreIgnored)
{
    auto& e = open();
    // NaN needs its own case: it compares false with everything, so a test for "zero or less"
    // alone would let it through.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY})
    {
        e.setScaleFactor(bad);
        EXPECT_EQ(e.hostScale.load(), 1.0f) << bad;
    }
    e.setScaleFactor(1.5f);
    // The same factor twice must leave 1.5, not 2.25: the host's scale replaces the old one and is
    // not multiplied into it.
    e.setScaleFactor(1.5f);
    EXPECT_EQ(e.hostScale.load(), 1.5f);
}

TEST_F(EditorWindow, OneControlPerParameterInItsPanel)
{
    auto& e = open();
    ASSERT_EQ(e.controls.size(), size_t(numParams));
    int sliders = 0, indexed = 0, toggles = 0, numbers = 0;
    for (size_t i = 0; i < e.controls.size(); ++i)
    {
        QelControl* c = e.controls[i].get();
        // The position in the vector is the parameter's index, and lookup by index must return
        // that same object. Each control also points at the processor's own parameter, not at a
        // copy.
        EXPECT_EQ(c->index, unsigned(i));
        EXPECT_EQ(e.controlFor(unsigned(i)), c);
        EXPECT_EQ(c->parameter, &processor->getParameterAt(i));
        // A successful cast adds one. The casts are independent, so a control whose class derived
        // from two of these kinds would be counted under both.
        sliders += dynamic_cast<QelSlider*>(c) != nullptr;
        indexed += dynamic_cast<QelIndexedControl*>(c) != nullptr;
        toggles += dynamic_cast<QelToggle*>(c) != nullptr;
        numbers += dynamic_cast<QelNumberControl*>(c) != nullptr;
    }
    EXPECT_EQ(sliders, 10);
    EXPECT_EQ(indexed, 4);
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(numbers, 6);
    // The choice controls and the button toggles by name: equal counts alone
    // would let the two kinds swap.
    for (unsigned i : {MasterOnOff, TempoSync, TremType, HQMode})
        EXPECT_NE(dynamic_cast<QelIndexedControl*>(e.controlFor(i)), nullptr) << i;
    for (unsigned i : {RateMode, Note, VolumeComp})
        EXPECT_NE(dynamic_cast<QelToggle*>(e.controlFor(i)), nullptr) << i;

    EXPECT_EQ(e.controlFor(MasterOnOff)->getParentComponent(), e.stripPanel.get());
    // Positions are relative to the parent panel, not to the editor, so they hold whether or not
    // the pane is open.
    EXPECT_EQ(e.controlFor(MasterOnOff)->getPosition(), juce::Point<int>(5, 219));
    EXPECT_EQ(e.controlFor(HQMode)->getParentComponent(), e.advancedPanel.get());
    EXPECT_EQ(e.controlFor(HQMode)->getPosition(), juce::Point<int>(4, 382));
    ASSERT_NE(e.hudControl, nullptr);
    EXPECT_EQ(e.hudControl->getParentComponent(), e.stripPanel.get());
}

TEST_F(EditorWindow, TaskButtonZeroOpensAndClosesThePaneAndFlashesForHiddenChanges)
{
    auto& e = open();
    ASSERT_NE(e.taskButtons, nullptr);
    QelTextButton& pane = *e.taskButtons->buttons.at(advancedControls);
    EXPECT_EQ(pane.getState(), 0u);
    // Emitting the signal by hand stands in for a click: the first value is the button's new
    // state, the second its index in the column.
    pane.stateChanged.emit(1u, unsigned(advancedControls));
    EXPECT_TRUE(e.advancedPaneOpen);
    EXPECT_EQ(e.getWidth(), 822);
    pane.stateChanged.emit(0u, unsigned(advancedControls));
    EXPECT_FALSE(e.advancedPaneOpen);
    EXPECT_EQ(e.getWidth(), 534);

    // The column lies over the strip but its gaps reach what is below.
    e.setVisible(true);
    QelControl* master = e.controlFor(MasterOnOff);
    const auto centre = e.getLocalArea(master, master->getLocalBounds()).getCentre();
    // getComponentAt finds nothing in an invisible component, hence the setVisible call on an
    // editor that has no window. The point is first converted from the control's coordinates to
    // the editor's.
    EXPECT_EQ(e.getComponentAt(centre), master);

    e.flashPaneTaskButton();
    EXPECT_TRUE(pane.flashAnimation().running.load());
}

TEST_F(EditorWindow, OpeningReselectsTheLastRecordedPresetOrShowsNoneAndKeepsTheFlag)
{
    // The fixture's processor was made before this file existed, so a new one is made to load it.
    // No editor is open yet that could still refer to the old processor.
    writeText(factoryFile, file({section("Factory", {preset("Half", "half", {{Depth, 50.0}})})}).dump());
    processor = makeProcessor();
    QelPresetController& controller = *processor->presetController;
    ASSERT_EQ(controller.presets.size(), 1u);

    // A preset that no longer exists: its name reads "None" and the flag
    // is not recomputed.
    processor->pluginState.setLastPresetRecorded("deleted-since");
    controller.modified = true;
    open();
    EXPECT_EQ(editor->mainToolbar->presetName.get(), "None");
    EXPECT_TRUE(editor->mainToolbar->modified.get());
    EXPECT_TRUE(controller.modified);
    editor.reset();

    // One that exists becomes current again with the values left alone; the
    // flag follows whether they still match it.
    processor->pluginState.setLastPresetRecorded("half");
    // Depth 50 matches the preset, so the flag must become false although the part above left it
    // true. Depth 20 differs, so it must become true again.
    for (const float depth : {50.0f, 20.0f})
    {
        setReal(Depth, depth);
        // Each pass ends by resetting the editor because open() creates the new one before it
        // releases the old, and two would briefly share the processor.
        open();
        const bool differs = depth != 50.0f;
        EXPECT_EQ(editor->mainToolbar->presetName.get(), "Half") << depth;
        EXPECT_EQ(controller.modified, differs) << depth;
        EXPECT_EQ(editor->mainToolbar->modified.get(), differs) << depth;
        // At 20 this shows that reselecting does not load the preset's 50 over the current value.
        EXPECT_FLOAT_EQ(convertFrom0to1(Depth, processor->getParameterAt(Depth).getValue()), depth);
        editor.reset();
    }
}
