// QelControl bound to a real processor's parameters: states, stepping,
// input and gestures, typed entry.

#include "ControlTestSupport.h"

#include "framework/widgets/controls/QelTapTempo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace
{

// The fixture adds nothing of its own: it gives these tests their own suite name and inherits the
// processor and the param, real and setReal helpers from BoundControlFixture. GoogleTest builds a
// new fixture for each test, so a parameter changed in one test does not carry over. The tests
// drive a control by direct calls with made-up keys, events and clock values, then read the
// parameter, the staged painter state and what HostListener recorded.
struct ControlFixture : BoundControlFixture
{
};

} // namespace

// ---------------------------------------------------------------------------
// States

TEST_F(ControlFixture, StateTable)
{
    // The rows spell out three rules. A control is enabled when it is available, its link is
    // active and the host does not drive it. It is inactive when availability or the link is
    // missing, whatever the host does. It is editable unless the host drives it, so an unavailable
    // control can still be editable.
    struct Case
    {
        const char* what;
        bool available, linkActive, driven;
        bool enabled, inactive, editable;
    };
    const Case cases[] = {
        {"plain", true, true, false, true, false, true},
        {"host-driven", true, true, true, false, false, false},
        {"link inactive", true, false, false, false, true, true},
        {"unavailable", false, true, false, false, true, true},
        {"unavailable and driven", false, true, true, false, true, false},
        {"unavailable, link inactive", false, false, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        // A new processor for each row keeps the flags of one row out of the next. The flags are
        // set before the control is built, so the expected state covers what the control picks up
        // at construction.
        QelAudioProcessor p;
        QelAudioParameter& tempo = p.getParameterAt(Tempo);
        tempo.enabled = c.available;
        tempo.linkActive = c.linkActive;
        TestControl control(p, Tempo);
        control.setHostDriven(c.driven, true);
        EXPECT_EQ(control.isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(control.inactive.load(), c.inactive) << c.what;
        EXPECT_EQ(control.painter->mover.staged.editable, c.editable) << c.what;
        EXPECT_EQ(control.linkEnabled.load(), c.available && c.linkActive) << c.what;
    }
}

TEST_F(ControlFixture, HostDrivenTwiceDoesNothingTheSecondTime)
{
    TestControl control(processor, Tempo);
    control.setHostDriven(true, false);
    // The count is taken after the first call, so the comparison isolates the repeat and ignores
    // however many publications the real change caused.
    const int published = control.painter->publications.load();
    control.setHostDriven(true, false);
    EXPECT_EQ(control.painter->publications.load(), published);
    control.setHostDriven(false, false);
    EXPECT_TRUE(control.isEnabled());
}

TEST_F(ControlFixture, DisplayValueEqualPublishesNothingAndNaNIsAChange)
{
    TestControl control(processor, Depth);
    // One forced update runs before the baseline count, so work still pending from construction
    // cannot be mistaken for an effect of setDisplayValue.
    control.updateAnimation(true);
    auto& valueAnimation = control.painter->animations[0];
    // Cleared by hand, so that a true value read later can only come from a setDisplayValue call
    // that saw a change.
    valueAnimation.running = false;
    const int published = control.painter->publications.load();
    EXPECT_FALSE(control.setDisplayValue(control.displayValue.load()));
    EXPECT_EQ(control.painter->publications.load(), published);
    EXPECT_FALSE(valueAnimation.running.load()) << "no value animation";
    EXPECT_TRUE(control.setDisplayValue(0.25f));
    EXPECT_EQ(control.painter->publications.load(), published + 1);
    EXPECT_TRUE(valueAnimation.running.load());
    EXPECT_EQ(control.painter->mover.staged.value, 0.25f);
    // NaN compares unequal even to itself, so both NaN calls count as changes. The call after them
    // shows that a normal number is accepted again once NaN has been stored.
    EXPECT_TRUE(control.setDisplayValue(std::nanf("")));
    EXPECT_TRUE(control.setDisplayValue(std::nanf(""))) << "not a number never equals itself";
    EXPECT_TRUE(control.setDisplayValue(0.5f));
}

TEST_F(ControlFixture, LockIsIgnoredForMasterOnOffAndReadBackElsewhere)
{
    // MasterOnOff drops the lock request altogether: the control never shows a lock, even though
    // setLocked(true) was called.
    TestControl master(processor, MasterOnOff);
    master.setLocked(true);
    EXPECT_FALSE(master.isLockShown());
    TestControl depth(processor, Depth);
    depth.setLocked(true);
    EXPECT_TRUE(depth.isLockShown());
    EXPECT_TRUE(depth.needsUpdate.load());
    // Counted after the first lock, so an unchanged count proves that the second identical call
    // returned without publishing.
    const int published = depth.painter->publications.load();
    depth.setLocked(true);
    EXPECT_EQ(depth.painter->publications.load(), published) << "the flag it already shows does nothing";
}

TEST_F(ControlFixture, UpdateAnimationOnAHiddenControlKeepsNeedsUpdate)
{
    TestControl control(processor, Depth);
    // A precondition, not the subject of the test: the component is not on a desktop window, so
    // JUCE reports it as not showing. If it were showing, the next steps would prove nothing.
    ASSERT_FALSE(control.isShowing());
    control.needsUpdate = true;
    // With false, a control that is not showing skips the update and keeps its flag, so the work
    // is still due when it appears. With true, the update runs in spite of that and clears the
    // flag.
    EXPECT_FALSE(control.updateAnimation(false));
    EXPECT_TRUE(control.needsUpdate.load());
    EXPECT_TRUE(control.updateAnimation(true));
    EXPECT_FALSE(control.needsUpdate.load());
}

TEST_F(ControlFixture, TapWindowIs2point4SecondsForTempoAnd5ForRate)
{
    TestControl tempo(processor, Tempo);
    TestControl rate(processor, Rate);
    TestControl depth(processor, Depth);
    // These are assertions, not expectations, because the lines below dereference both records.
    // Depth has no tap factor and therefore no record at all, so callers must check for null.
    ASSERT_NE(tempo.tapRecord, nullptr);
    ASSERT_NE(rate.tapRecord, nullptr);
    EXPECT_EQ(depth.tapRecord, nullptr);
    // The limit is in seconds while the test clock counts milliseconds. For Tempo a gap of 2400 ms
    // is the longest that still joins two taps; the 3000 ms gap in the tap test below starts a new
    // series.
    EXPECT_DOUBLE_EQ(tempo.tapRecord->maxInterval, 2.4);
    EXPECT_DOUBLE_EQ(rate.tapRecord->maxInterval, 5.0);
    EXPECT_TRUE(tempo.options.tapOnClick) << "the Tempo number box taps on a click";
    EXPECT_FALSE(rate.options.tapOnClick) << "the Rate slider does not";
    EXPECT_TRUE(tempo.ignoreRepeats);
}

TEST_F(ControlFixture, HiddenParameterStaysInvisibleAndIndexAbove22Throws)
{
    // The flag is set before construction. The control refuses to become visible but remembers the
    // request in wantVisible, so what the caller asked for is not lost.
    param(Swing).hidden = true;
    TestControl control(processor, Swing);
    control.setVisible(true);
    EXPECT_FALSE(control.isVisible());
    EXPECT_TRUE(control.wantVisible);
    // The pointer passed is a valid parameter, so the exception can only come from the index 23.
    // The static quantizeValue makes the same range check without any control.
    EXPECT_THROW(QelControl(&param(0), 23, {}), std::out_of_range);
    EXPECT_THROW(QelControl::quantizeValue(23, QelControl::standard, 0.5f), std::out_of_range);
}

TEST_F(ControlFixture, FocusRingTakesTheIndexAndTheAccentColour)
{
    TestControl control(processor, Tempo);
    control.updateStyle({0, 1}, true);
    // updateStyle runs first and the forced updateAnimation after it; the ring is read once both
    // have run, since the control is not showing and an unforced update would be skipped.
    control.updateAnimation(true);
    const auto ring = control.focusRing->load();
    EXPECT_EQ(ring->index, unsigned(Tempo));
    // Ring colours are stored as fractions from 0 to 1. The bytes 69 and 222 are 0x45 and 0xDE,
    // the same accent that controlTextColour returns as 0xFF45DEDE in the last test.
    EXPECT_FLOAT_EQ(ring->colour[0], 69.0f / 255.0f);
    EXPECT_FLOAT_EQ(ring->colour[1], 222.0f / 255.0f);
    EXPECT_FLOAT_EQ(ring->colour[3], 1.0f);
}

TEST_F(ControlFixture, LookAndFeelGivesTheControlColour)
{
    TestControl control(processor, Depth);
    EXPECT_EQ(control.getControlColour(), control.scaffold->lookAndFeel->lookAndFeel.getControlColour(Depth));
}

// ---------------------------------------------------------------------------
// Stepping through the arrow keys

TEST_F(ControlFixture, SteppingTable)
{
    // Values are in real units, such as BPM or percent, not in the normalised 0 to 1 form that the
    // parameter stores.
    struct Case
    {
        ParamIndex index;
        float from;
        juce::ModifierKeys mods;
        int key;
        float expected;
        const char* what;
    };
    // With no modifier the standard step applies, Ctrl makes it fine and Shift coarse: Tempo moves
    // by 1, 0.1 or 10, Rate by 0.1, 0.01 or 1. The fine step of Depth depends on the value: 5 goes
    // to 5.1, but 50 goes to 51. At the upper end Depth stays at 100 and Tempo at 300, while
    // TremType wraps from 8 to 0.
    const Case cases[] = {
        {Tempo, 120, noMods, juce::KeyPress::upKey, 121, "Tempo up"},
        {Tempo, 120, ctrl, juce::KeyPress::upKey, 120.1f, "Tempo Ctrl-up"},
        {Tempo, 120, shift, juce::KeyPress::upKey, 130, "Tempo Shift-up"},
        {Tempo, 120, noMods, juce::KeyPress::leftKey, 119, "left steps down"},
        {Rate, 4, ctrl, juce::KeyPress::upKey, 4.01f, "Rate fine"},
        {Rate, 4, noMods, juce::KeyPress::rightKey, 4.1f, "Rate standard"},
        {Rate, 4, shift, juce::KeyPress::upKey, 5, "Rate coarse"},
        {Depth, 5, ctrl, juce::KeyPress::upKey, 5.1f, "Depth fine below ten"},
        {Depth, 50, ctrl, juce::KeyPress::upKey, 51, "Depth fine above ten"},
        {Depth, 100, noMods, juce::KeyPress::upKey, 100, "at the maximum without wrap"},
        {TremType, 8, noMods, juce::KeyPress::upKey, 0, "an indexed control wraps"},
        {Tempo, 300, shift, juce::KeyPress::upKey, 300, "Tempo at its maximum"},
    };
    for (const Case& c : cases)
    {
        QelAudioProcessor p;
        // setValue takes the normalised value, so the starting value is converted first;
        // getRealValue converts it back for the comparison.
        p.getParameterAt(c.index).setValue(convertTo0to1(c.index, c.from));
        TestControl control(p, c.index);
        control.syncFromParameter();
        control.press(c.key, c.mods);
        EXPECT_FLOAT_EQ(p.getParameterAt(c.index).getRealValue(), c.expected) << c.what;
    }
}

TEST_F(ControlFixture, ArrowsStepFromTheParameterBeforeTheDisplayCatchesUp)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    control.syncFromParameter();
    // A drag moved the parameter; the editor's tick has not shown it yet.
    setReal(Depth, 90);
    // The display still holds 50 here, so stepping from it would give 49 and undo the drag.
    // Reading the parameter gives 90 - 1 = 89.
    control.press(juce::KeyPress::downKey);
    EXPECT_EQ(real(Depth), 89.0f);
    // A second key within the same tick steps on from there.
    control.press(juce::KeyPress::downKey);
    EXPECT_EQ(real(Depth), 88.0f);
}

TEST_F(ControlFixture, GranularityPreferenceSwapsStandardAndCoarse)
{
    setReal(Tempo, 120);
    TestControl control(processor, Tempo);
    // With this preference set to 1, a plain arrow takes the coarse Tempo step of 10, so 120
    // becomes 130 instead of 121.
    control.granularityPref = 1;
    control.press(juce::KeyPress::upKey);
    EXPECT_EQ(real(Tempo), 130.0f);
}

TEST_F(ControlFixture, StandardQuantizeOfTempo120point46Gives120)
{
    // quantizeValue takes and returns normalised values, so the result is converted back before
    // the check. The standard Tempo step is 1, and 120.46 lies nearer to 120 than to 121.
    const float q = QelControl::quantizeValue(Tempo, QelControl::standard, convertTo0to1(Tempo, 120.46f));
    EXPECT_FLOAT_EQ(formulaFrom0to1(Tempo, q), 120.0f);
}

// ---------------------------------------------------------------------------
// Keys: gestures and repeats

TEST_F(ControlFixture, HeldArrowOpensOneKeyboardGestureAndItsReleaseClosesIt)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    HostListener host(param(Depth));
    // Filled before the first press, so the key counts as held through the repeats; the gesture
    // must outlast the single key events.
    control.heldCodes = {juce::KeyPress::upKey};
    ASSERT_TRUE(control.press(juce::KeyPress::upKey));
    control.syncFromParameter();
    control.press(juce::KeyPress::upKey);
    control.syncFromParameter();
    control.press(juce::KeyPress::upKey);
    // Index 1 is the keyboard source. Three presses give 51, 52 and 53, yet one gesture is open,
    // because the repeats write inside the gesture that the first press opened.
    EXPECT_EQ(param(Depth).getGestureCount(1), 1) << "repeats open no gesture of their own";
    EXPECT_EQ(real(Depth), 53.0f);
    EXPECT_TRUE(control.release(juce::KeyPress::upKey));
    EXPECT_EQ(param(Depth).getGestureCount(1), 0);
    // The host saw one begin followed by one end. A gesture for each repeat would show here as
    // further true and false pairs.
    EXPECT_EQ(host.gestures, (std::vector<bool>{true, false}));
    // Each entry holds the open gestures per source at the moment of a write: index 0 for the
    // mouse, index 1 for the keyboard. {0, 1, 0} means the write fell inside exactly one keyboard
    // gesture.
    for (const auto& s : host.sourcesAtWrite)
        EXPECT_EQ(s, (std::array<int, 3>{0, 1, 0}));
}

TEST_F(ControlFixture, FocusLossReleasesHeldKeysAndClosesTheKeyboardGesture)
{
    TestControl control(processor, Depth);
    control.heldCodes = {juce::KeyPress::upKey, juce::KeyPress::downKey};
    control.press(juce::KeyPress::upKey);
    control.press(juce::KeyPress::downKey);
    EXPECT_EQ(control.heldKeyCount(), 2u);
    EXPECT_GE(param(Depth).getGestureCount(1), 1);
    // Once focus is gone, the key releases may go to another component. Dropping the held keys
    // here keeps the keyboard gesture from staying open in the host.
    control.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(control.heldKeyCount(), 0u);
    EXPECT_EQ(param(Depth).getGestureCount(1), 0);
}

TEST_F(ControlFixture, KeysWithoutFocusOrFromAChildAreNotHandled)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    control.focusOverride = false;
    EXPECT_FALSE(control.press(juce::KeyPress::upKey));
    EXPECT_EQ(real(Depth), 50.0f);
    // Focus is given back so that the next refusal can only be due to the originating component
    // being a child.
    control.focusOverride = true;
    // Declared after the control and so destroyed first; the juce::Component destructor takes it
    // out of its parent, leaving no dangling child.
    juce::Component child;
    control.addChildComponent(child);
    EXPECT_FALSE(control.keyPressed(juce::KeyPress(juce::KeyPress::upKey), &child));
    control.keyHandlingSuspended = true;
    EXPECT_FALSE(control.press(juce::KeyPress::upKey));
    EXPECT_EQ(real(Depth), 50.0f);
}

// ---------------------------------------------------------------------------
// Tap tempo, wheel, alt-clicks

TEST_F(ControlFixture, TapsSetTempoInsideKeyboardGestures)
{
    setReal(Tempo, 90);
    TestControl control(processor, Tempo);
    HostListener host(param(Tempo));
    // Times are in milliseconds. Two taps 500 ms apart give 60 / 0.5 = 120 BPM. The last row also
    // has bpm 0, but the loop does not check it: its result is tested after the loop.
    const struct
    {
        double at;
        float bpm; // 0: unchanged
    } taps[] = {{0, 0}, {500, 120}, {1000, 120}, {1600, 0}};
    float last = real(Tempo);
    for (const auto& t : taps)
    {
        control.now = t.at;
        EXPECT_TRUE(control.typeCharacter('t'));
        if (t.bpm != 0)
        {
            EXPECT_FLOAT_EQ(real(Tempo), t.bpm) << t.at;
        }
        else if (t.at == 0)
        {
            EXPECT_EQ(real(Tempo), last) << "the first tap sets nothing";
        }
        last = real(Tempo);
    }
    // The intervals 500, 500 and 600 ms have a mean of about 533 ms, or 112.5 BPM. The last
    // interval alone would give 100 BPM, so the result must take the earlier taps into account.
    EXPECT_NEAR(real(Tempo), 113.0f, 0.5f);
    EXPECT_NE(real(Tempo), 120.0f);
    const float before = real(Tempo);
    // The last tap was at 1600, so this one comes 3000 ms later, beyond the 2.4 s limit. It counts
    // as a first tap and writes nothing; the next one, 500 ms on, gives 120 again.
    control.now = 4600;
    control.typeCharacter('T');
    EXPECT_EQ(real(Tempo), before) << "a 3 s gap restarts";
    control.now = 5100;
    control.typeCharacter('t');
    EXPECT_FLOAT_EQ(real(Tempo), 120.0f);
    for (const auto& s : host.sourcesAtWrite)
        EXPECT_EQ(s, (std::array<int, 3>{0, 1, 0})) << "every tap write is a gesture of source 1";
    EXPECT_EQ(param(Tempo).getOpenGestureCount(), 0);
}

TEST_F(ControlFixture, ClickTapsOnTheTempoBox)
{
    setReal(Tempo, 90);
    TestControl control(processor, Tempo);
    HostListener host(param(Tempo));
    // Here the tap times come from the mouse events rather than from control.now: two presses 500
    // ms apart give 120 BPM.
    for (int64_t t : {10000, 10500})
    {
        control.mouseDown(mouseEventAt(control, {40, 20}, noMods, t));
        EXPECT_EQ(param(Tempo).getGestureCount(0), 1) << "the press gesture";
        control.mouseUp(mouseEventAt(control, {40, 20}, noMods, t + 50));
        EXPECT_EQ(param(Tempo).getOpenGestureCount(), 0);
    }
    EXPECT_FLOAT_EQ(real(Tempo), 120.0f);
    ASSERT_FALSE(host.sourcesAtWrite.empty());
    // Just the keyboard entry is checked, since a tap by mouse still writes as source 1 and the
    // press gesture of source 0 may be open around it.
    EXPECT_EQ(host.sourcesAtWrite.back()[1], 1);
}

TEST_F(ControlFixture, RepeatedWheelTimeStampIsIgnored)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    HostListener host(param(Depth));
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1000), wheelDelta(0, 0.2f, false));
    const float once = real(Depth);
    EXPECT_GT(once, 50.0f);
    // Same time stamp as the event before, so it is taken as a repeat of that event and must not
    // move the value a second time.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1000), wheelDelta(0, 0.2f, false));
    EXPECT_EQ(real(Depth), once);
    for (const auto& s : host.sourcesAtWrite)
        EXPECT_EQ(s, (std::array<int, 3>{1, 0, 0})) << "wheel writes are gestures of source 0";
    EXPECT_EQ(param(Depth).getOpenGestureCount(), 0);
}

TEST_F(ControlFixture, WheelEventsFarApartClearTheAccumulator)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    // 0.003 x 128 = 0.384 px: below the 0.5 threshold alone, above it twice.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1000), wheelDelta(0, 0.003f, true));
    // The gap of 200 ms clears the accumulator, leaving just this event's 0.384 px, still under
    // the threshold of 0.5.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1200), wheelDelta(0, 0.003f, true));
    EXPECT_EQ(real(Depth), 50.0f) << "200 ms apart: the second starts from zero";
    // After 100 ms the remainder is kept: 0.384 + 0.384 = 0.768 px, which passes 0.5 and moves the
    // value.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1300), wheelDelta(0, 0.003f, true));
    EXPECT_NE(real(Depth), 50.0f) << "100 ms apart: the two add up";
}

TEST_F(ControlFixture, BadWheelEventsChangeNothingOrOneStep)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    // A NaN delta must be dropped before it reaches the accumulator or the parameter, because a
    // sum that has become NaN stays NaN. The huge delta that follows still gives a usable value,
    // which shows that nothing was left behind.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 1000), wheelDelta(0, std::nanf(""), false));
    EXPECT_EQ(real(Depth), 50.0f);
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 2000), wheelDelta(0, 1e30f, false));
    const float huge = real(Depth);
    setReal(Depth, 50);
    // Both deltas start from 50 and must end at the same value, so 1e30 is limited to the effect
    // of 1.0 instead of running to the end of the range.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 3000), wheelDelta(0, 1.0f, false));
    EXPECT_EQ(huge, real(Depth)) << "a huge delta moves as far as one full notch-sized turn";
    EXPECT_LT(huge, 70.0f);
    setReal(Depth, 50);
    // The stamp 2500 is earlier than the previous 3000, so the elapsed time is negative. The event
    // may be used or ignored, but it must not cause a jump.
    control.mouseWheelMove(mouseEventAt(control, {30, 100}, noMods, 2500), wheelDelta(0, 0.2f, false));
    const float backwards = real(Depth);
    EXPECT_LE(std::fabs(backwards - 50.0f), 6.0f) << "a clock that went back: at most one step";
}

TEST_F(ControlFixture, AltClicksNegateOrReset)
{
    setReal(Swing, 30);
    TestControl swing(processor, Swing);
    swing.syncFromParameter();
    HostListener host(param(Swing));
    EXPECT_TRUE(swing.canNegate);
    // Returning false tells the caller that the click was not handled. Swing can be negated, so
    // Shift with alt flips 30 to -30, while Ctrl with alt leaves it alone.
    EXPECT_FALSE(swing.handleAltClick(juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(real(Swing), 30.0f) << "alt+Ctrl on Swing does nothing";
    EXPECT_TRUE(swing.handleAltClick(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(real(Swing), -30.0f);
    // gestureOnPress: no gesture of its own (the press gesture is open).
    EXPECT_EQ(host.sourcesAtWrite.back(), (std::array<int, 3>{0, 0, 0}));

    setReal(Depth, 40);
    TestControl depth(processor, Depth);
    EXPECT_FALSE(depth.canNegate);
    // The cast gives the braced list a single element type: a lone flag has the enum type, while
    // two flags joined with | are already int.
    for (int mods : {int(juce::ModifierKeys::altModifier),
                     juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier,
                     juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier})
    {
        // Set back to 40 on each pass; otherwise the second and third combination would find 100
        // already there and prove nothing. Depth cannot be negated, so all three reset it to 100.
        setReal(Depth, 40);
        EXPECT_TRUE(depth.handleAltClick(mods));
        EXPECT_EQ(real(Depth), 100.0f);
    }
    // Without the alt flag the handler declines, leaving the click to normal press handling.
    EXPECT_FALSE(depth.handleAltClick(0));
}

TEST_F(ControlFixture, AltClickWithoutPressGestureOpensSourceZero)
{
    setReal(Depth, 40);
    QelControl::Options o;
    // A plain QelControl with default options, not a TestControl: no press gesture is promised
    // here, so handleAltClick has to open and close a mouse gesture of its own around the write.
    QelControl control(&param(Depth), Depth, o);
    HostListener host(param(Depth));
    EXPECT_TRUE(control.handleAltClick(juce::ModifierKeys::altModifier));
    ASSERT_EQ(host.sourcesAtWrite.size(), 1u);
    EXPECT_EQ(host.sourcesAtWrite[0], (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(param(Depth).getOpenGestureCount(), 0);
}

TEST_F(ControlFixture, DoubleClickResetsInsideAMouseGesture)
{
    setReal(Depth, 40);
    TestControl control(processor, Depth);
    HostListener host(param(Depth));
    // The last argument is the click count of 2. The reset to 100 happens on the press itself, and
    // its mouse gesture is already closed when the call returns.
    EXPECT_TRUE(control.handleMouseDown(mouseEventAt(control, {30, 100}, noMods, 1000, 2)));
    EXPECT_EQ(real(Depth), 100.0f);
    EXPECT_EQ(host.sourcesAtWrite.back(), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(param(Depth).getOpenGestureCount(), 0);
}

TEST_F(ControlFixture, DragModifiersNeverReadMissingState)
{
    TestControl control(processor, Depth);
    EXPECT_TRUE(control.dragModifiersChanged(0, true, {0, 0})) << "not dragging";
    control.dragging = true; // as if a drag began without the press handler
    // A true result means that the modifiers differ from the last known ones or that none are
    // known yet. The first call during the drag has nothing to compare with, so it must report a
    // change instead of reading a missing state.
    EXPECT_NO_THROW(EXPECT_TRUE(control.dragModifiersChanged(juce::ModifierKeys::ctrlModifier, true, {3, 7})));
    EXPECT_FALSE(control.dragModifiersChanged(juce::ModifierKeys::ctrlModifier, true, {3, 8}));
    EXPECT_TRUE(control.dragModifiersChanged(juce::ModifierKeys::shiftModifier, true, {3, 9}));
    // The change to Shift moves the drag origin to the current position {3, 9}, and the value then
    // follows movement from there. The repeated Ctrl call before it was no change and returned
    // false.
    EXPECT_EQ(control.dragOrigin.get(), 9) << "a vertical control keeps y";
}

TEST_F(ControlFixture, DragToValueQuantisesAndNotifiesTheHeldValue)
{
    setReal(Depth, 50);
    TestControl control(processor, Depth);
    HostListener host(param(Depth));
    // Upward movement has a negative y and raises the value. The drag starts at 0.5, which is 50,
    // and the raw result is rounded to the standard step, giving exactly 60.
    const float q = control.dragToValue(QelControl::standard, 0.5f, {0, -19.9f});
    EXPECT_FLOAT_EQ(formulaFrom0to1(Depth, q), 60.0f);
    EXPECT_EQ(real(Depth), 60.0f);
    ASSERT_EQ(host.values.size(), 1u);
    // The host must be told the value the parameter holds after rounding; otherwise its automation
    // would differ from the control.
    EXPECT_EQ(host.values[0], param(Depth).getValue());
}

// ---------------------------------------------------------------------------
// Typed entry

TEST_F(ControlFixture, TypedEntryTable)
{
    struct Case
    {
        ParamIndex index;
        int mode;
        double tempo; // 0: no host tempo
        const char* text;
        float start;
        float expected; // NaN: nothing committed
        float tolerance;
        const char* what;
    };
    // NaN marks rows where nothing may be committed. It has to be tested with isnan, since a
    // comparison with == would be false even for these rows.
    const float none = std::nanf("");
    // At 120 BPM a quarter lasts 0.5 s, giving 2 Hz; an eighth gives 4 Hz, its triplet 4 x 1.5 = 6
    // and its dotted form 4 / 1.5 = 2.67. Note names count from A4 = 440 Hz, and five octaves
    // lower A-1 is 13.75. Values beyond the range are limited, but forty digits exceed the largest
    // float and are refused. List entries are typed from one and stored from zero.
    const Case cases[] = {
        {Rate, 1, 120, "1/4", 10, 2.0f, 0.005f, "a quarter at 120 BPM"},
        {Rate, 1, 120, "1/8T", 10, 6.0f, 0.005f, "triplet eighth"},
        {Rate, 1, 120, "1/8d", 10, 2.67f, 0.005f, "dotted eighth"},
        {Rate, 1, 0, "1/4", 10, 0.25f, 0.005f, "without a tempo the ratio"},
        {Rate, 1, 120, "2.5k", 10, 20.0f, 0, "2.5k is 2500, limited to the range"},
        {Depth, 1, 0, "2.5k", 10, 100.0f, 0, "2.5k is 2500"},
        {Rate, 1, 120, "k", 10, none, 0, "a lone k"},
        {Rate, 1, 0, "1/0", 10, none, 0, "one over zero"},
        {Rate, 1, 0, "0/0", 10, none, 0, "zero over zero"},
        {Rate, 1, 0, "-1/0", 10, none, 0, "minus one over zero"},
        {Depth, 1, 0, "1234567890123456789012345678901234567890", 10, none, 0, "forty digits"},
        {Tempo, 1, 0, "90", 120, 90.0f, 0, "Tempo 90"},
        {RateMultiplier, 1, 0, "3", 0, 3.0f, 0, "3 selects the index of 2"},
        {RateMultiplier, 1, 0, "40", 0, 7.0f, 0, "40 selects the last"},
        {Rate, 3, 0, "A-1", 10, 13.75f, 0.01f, "mode 3: A-1"},
        {Rate, 3, 0, "bb", 10, 20.0f, 0, "mode 3: bb is B (494 Hz), limited"},
        {TremType, 2, 0, "3", 0, 2.0f, 0, "Trem Type: 3 selects the third item"},
    };
    for (const Case& c : cases)
    {
        QelAudioProcessor p;
        QelAudioParameter& parameter = p.getParameterAt(c.index);
        parameter.setValue(convertTo0to1(c.index, c.start));
        TestControl control(p, c.index, c.mode);
        if (c.tempo != 0)
            control.hostTempo.set(c.tempo);
        // Attached after the starting value has been set, so values holds just what the typed
        // entry causes and can be expected empty for refused text.
        HostListener host(parameter);
        control.type(c.text);
        // Mode 2 commits by itself once the keystroke is unambiguous; the other modes in the table
        // wait for Return.
        if (c.mode != 2)
            control.press(juce::KeyPress::returnKey);
        EXPECT_TRUE(control.getTypedText().isEmpty()) << c.what << ": the text is cleared";
        if (std::isnan(c.expected))
        {
            EXPECT_EQ(parameter.getRealValue(), c.start) << c.what;
            EXPECT_TRUE(host.values.empty()) << c.what;
        }
        else
        {
            EXPECT_NEAR(parameter.getRealValue(), c.expected, c.tolerance) << c.what;
            // An assertion, because calling back() on an empty vector is undefined. A failure here
            // ends the whole test, so later rows do not run.
            ASSERT_FALSE(host.values.empty()) << c.what;
            EXPECT_EQ(host.values.back(), parameter.getValue()) << c.what << ": the host hears the held value";
            EXPECT_EQ(host.sourcesAtWrite.back(), (std::array<int, 3>{0, 1, 0})) << c.what << ": source 1";
        }
        EXPECT_EQ(parameter.getOpenGestureCount(), 0) << c.what;
    }
}

TEST_F(ControlFixture, TypedRateOf2500NotifiesTheHostOfTheMaximumNot125)
{
    TestControl control(processor, Rate);
    HostListener host(param(Rate));
    control.type("2500");
    control.press(juce::KeyPress::returnKey);
    ASSERT_EQ(host.values.size(), 1u);
    // The typed 2500 is limited to 20 Hz, which is 1.0 in normalised form. Without the limit 2500
    // / 20 would reach the host as 125, far outside the 0 to 1 range it expects.
    EXPECT_EQ(host.values[0], 1.0f);
}

TEST_F(ControlFixture, SingleKeystrokeWaits250MillisecondsWhereTwoDigitsExist)
{
    setReal(Note, 6);
    TestControl control(processor, Note, QelControl::entrySingleKeystroke);
    control.now = 1000;
    control.type("1");
    EXPECT_EQ(real(Note), 6.0f) << "waits for a second digit";
    EXPECT_EQ(control.getTypedText(), "1");
    // 200 ms after the digit the wait is still running; at 1251 it is over, and that update
    // commits it. The commit therefore depends on updateAnimation being called, not on a timer of
    // its own.
    control.now = 1200;
    control.updateAnimation(true);
    EXPECT_EQ(real(Note), 6.0f);
    control.now = 1251;
    control.updateAnimation(true);
    // Typed numbers count from one and stored ones from zero, so "1" becomes 0 and, further down,
    // "12" becomes 11.
    EXPECT_EQ(real(Note), 0.0f);
    EXPECT_TRUE(control.getTypedText().isEmpty());
    EXPECT_EQ(param(Note).getOpenGestureCount(), 0);
    // Two digits in time make one number.
    control.now = 2000;
    control.type("1");
    control.now = 2100;
    control.type("2");
    control.now = 2400;
    control.updateAnimation(true);
    EXPECT_EQ(real(Note), 11.0f);
}

TEST_F(ControlFixture, RefusedCharactersChangeNothingAndBackspaceAndEscapeWork)
{
    setReal(Tempo, 120);
    TestControl control(processor, Tempo);
    // With no entry begun, false lets the key travel on to other handlers. Once "9" has been
    // typed, the same character is swallowed, so a slip during entry cannot trigger something
    // elsewhere.
    EXPECT_FALSE(control.typeCharacter('x')) << "nothing typed yet: not consumed";
    EXPECT_FALSE(control.typeCharacter(' '));
    control.type("9");
    EXPECT_TRUE(control.typeCharacter('x')) << "refused during entry, still consumed";
    EXPECT_EQ(control.getTypedText(), "9");
    control.press(juce::KeyPress::backspaceKey);
    EXPECT_TRUE(control.getTypedText().isEmpty());
    control.type("95");
    // Escape drops "95" without a commit, which is why Tempo still reads 120 afterwards.
    control.press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(control.getTypedText().isEmpty());
    EXPECT_EQ(real(Tempo), 120.0f);
    EXPECT_FALSE(control.auxTexts.empty()) << "every change reaches setAuxText";
}

TEST_F(ControlFixture, TenThousandTypedCharactersStayCappedAndQuick)
{
    TestControl control(processor, Tempo);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i)
        control.typeCharacter('1');
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Further characters are ignored once the text holds 64, so the work for one keystroke stays
    // bounded however long a key is held.
    EXPECT_EQ(control.getTypedText().length(), 64);
    EXPECT_LT(seconds, 5.0);
    control.press(juce::KeyPress::returnKey);
    // Sixty-four ones are about 1.1e63, while a float ends near 3.4e38. The entry is dropped as a
    // whole rather than limited to the maximum, and Tempo keeps its initial 120.
    EXPECT_EQ(real(Tempo), 120.0f) << "a 64-digit number is past the float range: nothing committed";
    EXPECT_TRUE(control.getTypedText().isEmpty());
}

TEST_F(ControlFixture, CaretShowsIn33Of66Rebuilds)
{
    TestControl control(processor, Tempo);
    control.type("9");
    // A fixed starting phase makes the count repeatable. Each buildValueText call moves the blink
    // on, so 66 rebuilds show the caret for half of them.
    control.caretPhase = 0.0f;
    int shown = 0;
    for (int i = 0; i < 66; ++i)
    {
        control.buildValueText();
        const auto text = control.painter->mover.staged.textData;
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->primary.runs.empty());
        const TextRun& caret = text->primary.runs.back();
        EXPECT_EQ(caret.text, "|");
        // The caret run is present in both blink states; the top byte of the colour is its alpha,
        // and zero hides it. Looking for the run alone would count all 66.
        if ((caret.style.colour >> 24) != 0)
            ++shown;
    }
    EXPECT_EQ(shown, 33);
}

TEST_F(ControlFixture, ValueTextOfTempoReadsTheNumber)
{
    setReal(Tempo, 90);
    TestControl control(processor, Tempo);
    // The value text is built from the displayed value, so the control first takes over the 90
    // that was written to the parameter.
    control.syncFromParameter();
    control.buildValueText();
    const auto text = control.painter->mover.staged.textData;
    ASSERT_NE(text, nullptr);
    ASSERT_FALSE(text->primary.runs.empty());
    EXPECT_EQ(text->primary.runs[0].text, "90.0");
}

// ---------------------------------------------------------------------------
// Tooltip

TEST_F(ControlFixture, TooltipShowsOnlyOverTheActiveAreaWithTooltipsOn)
{
    TestControl control(processor, Tempo); // active area 12, 10, 70 x 26
    EXPECT_EQ(control.getTooltipText(), "Tempo");
    control.mouseEnter(mouseEventAt(control, {40, 20}, noMods, 1000));
    // The point 2, 2 is inside the control but outside the active area, which spans x from 12 to
    // 82 and y from 10 to 36. Entering the component is therefore not enough to show the tooltip.
    control.mouseMove(mouseEventAt(control, {2, 2}, noMods, 1010));
    EXPECT_FALSE(control.isTooltipShown()) << "outside the active area";
    control.mouseMove(mouseEventAt(control, {40, 20}, noMods, 1020));
    EXPECT_TRUE(control.isTooltipShown());
    EXPECT_EQ(control.getTooltip(), "Tempo");
    control.tooltipsEnabled = false;
    // Clearing the flag hides nothing by itself; the next mouse move reads it. The pointer stays
    // inside the active area, so the flag is the one thing that can hide the tooltip here.
    control.mouseMove(mouseEventAt(control, {41, 20}, noMods, 1030));
    EXPECT_FALSE(control.isTooltipShown()) << "turned off while shown: hidden at the next move";
    EXPECT_TRUE(control.getTooltip().isEmpty());
    control.mouseMove(mouseEventAt(control, {42, 20}, noMods, 1040));
    EXPECT_FALSE(control.isTooltipShown());
    control.tooltipsEnabled = true;
    control.mouseMove(mouseEventAt(control, {43, 20}, noMods, 1050));
    EXPECT_TRUE(control.isTooltipShown());
    control.mouseDown(mouseEventAt(control, {43, 20}, noMods, 1060));
    EXPECT_FALSE(control.isTooltipShown()) << "a press hides it";
    control.mouseUp(mouseEventAt(control, {43, 20}, noMods, 1070));
    EXPECT_FALSE(control.isMouseInside());
}

TEST_F(ControlFixture, DimmingAndTheBlankControl)
{
    TestControl control(processor, Depth);
    control.setDimmed(true);
    EXPECT_TRUE(control.painter->mover.staged.dimmed);
    EXPECT_TRUE(control.painter->animations[3].running.load());
    // Colours are packed with alpha in the top byte, so shifting by 24 leaves the alpha: zero
    // makes the text invisible, whatever the other bytes hold.
    EXPECT_EQ(QelControl::controlTextColour(paramDescriptors.at(Tempo), 0, true) >> 24, 0u);
    EXPECT_EQ(QelControl::controlTextColour(paramDescriptors.at(Depth), 0, false), 0xFFFFFFFFu);
    EXPECT_EQ(QelControl::controlTextColour(paramDescriptors.at(Tempo), 1, false), 0xFF45DEDEu);

    // The blank control sets its own options: it refuses typed digits but still opens a gesture on
    // a press, and it allows tapping because its parameter is Rate.
    QelBlankControl blank(&param(Rate), Rate);
    EXPECT_EQ(blank.options.entryMode, QelControl::entryNone);
    EXPECT_TRUE(blank.options.gestureOnPress);
    EXPECT_TRUE(blank.options.tapTempo) << "Rate has a tap factor";
    EXPECT_FALSE(blank.typeCharacter('5'));
}
