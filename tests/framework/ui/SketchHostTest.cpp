// The sketch host's parameter mirror, transition and mouse dispatch, without
// a GL context.

#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/sketch/QelSketchAbstract.h"
#include "product/TWLParamConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Drives a sketch host by direct calls, with no window and no rendering. The parameter tests store
// value pairs in cells, call pollParameters and read the host's arrays of targets, smoothed values
// and change flags; the first poll copies everything, so most tests make one before the change
// they study. A transition moves on through advanceTransition between polls, and its end is
// announced by the poll that follows. The mouse tests add child sketches and call dispatchMouse,
// which reports whether the event was handled and fills the caller's lists of changes and
// gestures.
struct Host : QelSketchAbstract
{
    Host() : QelSketchAbstract(Config{}) {}
};

// A cell packs a parameter's value and the previous one into a single store, so a reader gets a
// matching pair. Both halves start at 0.5, which means no movement.
struct Cells
{
    Cells()
    {
        for (auto& c : cells)
            c.store(packFloatPair(0.5f, 0.5f));
    }
    void set(int i, float value, float previous) { cells[i].store(packFloatPair(value, previous)); }
    ParameterCell cells[numParams];
};

// A sketch at the sidebar's place that takes the left or right half of it
// and records what reaches it.
struct HalfSketch : TWLSketch
{
    HalfSketch(bool leftHalfIn, std::vector<std::pair<int, int>>* logIn, int idIn)
        : TWLSketch(1), leftHalf(leftHalfIn), log(logIn), id(idIn)
    {
    }
    bool hitTest(float x, float y) override
    {
        // Coordinates are relative to the sketch, 0 to 54. The split at 27 gives that point to the
        // right half alone, so the halves neither overlap nor leave a gap.
        return TWLSketch::hitTest(x, y) && (leftHalf ? x < 27 : x >= 27);
    }
    bool mouseEvent(int type, const juce::MouseEvent&, std::vector<ParameterChange>* changes) override
    {
        log->push_back({id, type});
        // The id doubles as the index of the parameter to change, so ids used in these tests must
        // be parameter indices as well.
        if (type == mouseDrag || type == mouseDown)
            changes->push_back({uint32_t(id), 0.25f, 0, true});
        // Returned for every event type, not just for a press.
        return handlesDown;
    }
    bool leftHalf;
    std::vector<std::pair<int, int>>* log;
    int id;
    bool handlesDown = true;
};

// The position is in the host's coordinates. The event carries no component, so the dispatch has
// to work from position and click count.
juce::MouseEvent eventAt(float x, float y, int clicks = 1)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource(0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, {x, y}, {}, 0, 0, 0, 0, 0, nullptr, nullptr, now, {x, y}, now, clicks, false);
}
} // namespace

TEST(SketchHost, TransitionConstants)
{
    Host host;
    EXPECT_FLOAT_EQ(host.transitionStep.load(), 0.16666667f);
    // The coefficient is e to the power -5/6 and the target e to the power -5. Six steps of 1/6
    // therefore leave 0.4345982^6, about 0.0067 of the distance.
    EXPECT_NEAR(host.transitionCoefficient.load(), 0.4345982f, 1e-6f);
    EXPECT_NEAR(host.transitionTarget.load(), 0.006737948f, 1e-8f);
}

TEST(SketchHost, FirstPollCopiesEveryValueWithoutTransition)
{
    Host host;
    Cells c;
    c.set(Depth, 0.8f, 0.2f);
    // Passing false does not hold the first poll back. Every parameter is flagged as changed so
    // that everything is drawn once, yet no direction is set, even for Depth whose pair says 0.2
    // to 0.8.
    host.pollParameters(false, c.cells);
    for (int i = 0; i < numParams; ++i)
    {
        EXPECT_TRUE(host.targetChanged[i]) << i;
        EXPECT_TRUE(host.smoothedChanged[i]) << i;
        EXPECT_FALSE(host.increased[i]) << i;
    }
    EXPECT_FLOAT_EQ(host.smoothedNormalised[Depth], 0.8f);
    EXPECT_FLOAT_EQ(host.targetReal[Depth], convertFrom0to1(Depth, 0.8f));
    EXPECT_FALSE(host.transitionActive.load());
    EXPECT_FALSE(host.firstPoll);
}

TEST(SketchHost, ParameterThatMovedUpAndBackSetsBothDirections)
{
    Host host;
    Cells c;
    host.pollParameters(false, c.cells);
    // Between two frames Wave went from 0.5 up to 0.9 and back to 0.5.
    c.set(Wave, 0.5f, 0.9f);
    host.pollParameters(true, c.cells);
    EXPECT_TRUE(host.increased[Wave]);
    EXPECT_TRUE(host.decreased[Wave]);
    EXPECT_TRUE(host.smoothedIncreased[Wave]);
    EXPECT_TRUE(host.targetChanged[Wave]);
    EXPECT_FLOAT_EQ(host.targetNormalised[Wave], 0.5f);
    // Without settling, the next poll would find the same 0.9 again and report the movement twice.
    EXPECT_EQ(unpackFloatPair(c.cells[Wave].load()).second, 0.5f) << "the cell is settled to {value, value}";
    EXPECT_FALSE(host.targetChanged[Depth]);
}

TEST(SketchHost, OutOfRangeAndNaNCellsAreHeldToTheRange)
{
    Host host;
    Cells c;
    c.set(Depth, std::nanf(""), std::nanf(""));
    c.set(Wave, 7.0f, 7.0f);
    host.pollParameters(false, c.cells);
    // At the first poll there is no earlier value to fall back on, so NaN becomes 0. Later in this
    // test NaN keeps the 0.4 already mirrored, while numbers outside the range go to the nearest
    // end.
    EXPECT_FLOAT_EQ(host.targetNormalised[Depth], 0.0f);
    EXPECT_FLOAT_EQ(host.targetNormalised[Wave], 1.0f);
    c.set(Depth, 0.4f, 0.4f);
    host.pollParameters(true, c.cells);
    c.set(Depth, std::nanf(""), 0.4f);
    c.set(Wave, -3.0f, 1.0f);
    host.pollParameters(true, c.cells);
    EXPECT_FLOAT_EQ(host.targetNormalised[Depth], 0.4f) << "NaN leaves the mirror where it was";
    EXPECT_FLOAT_EQ(host.targetNormalised[Wave], 0.0f);
    // Arithmetic on a NaN gives NaN again, so one that slipped into the smoothing would not go
    // away by itself.
    for (int i = 0; i < numParams; ++i)
        EXPECT_TRUE(std::isfinite(host.smoothedReal[size_t(i)])) << i;
}

TEST(SketchHost, SnapNextJumpsThenTransitionEasesOverSixFramesPlusOne)
{
    Host host;
    Cells c;
    int finished = 0;
    struct Counter : QelSignals::Trackable
    {
        int* n;
        void hit() { ++*n; }
    } counter;
    counter.n = &finished;
    host.transitionFinished.connect(&Counter::hit, &counter);

    host.pollParameters(false, c.cells);
    // Set after the first poll, which copies values without a transition anyway, so that the jump
    // tested here comes from this flag.
    host.snapNext = true;
    c.set(Depth, 0.9f, 0.5f);
    host.pollParameters(true, c.cells); // a snapping poll jumps
    EXPECT_FLOAT_EQ(host.smoothedNormalised[Depth], 0.9f);
    host.advanceTransition();           // progress was 1: ends at once
    EXPECT_FALSE(host.transitionActive.load());
    // Advancing only ends the transition; this further poll is what calls the listeners.
    host.pollParameters(false, c.cells);
    EXPECT_EQ(finished, 1);

    c.set(Depth, 0.1f, 0.9f);
    int frames = 0;
    host.pollParameters(true, c.cells);
    EXPECT_GT(host.smoothedNormalised[Depth], 0.1f) << "eased, not jumped";
    EXPECT_TRUE(host.smoothedChanged[Depth]);
    float previous = host.smoothedNormalised[Depth];
    while (host.transitionActive.load())
    {
        host.advanceTransition();
        ++frames;
        host.pollParameters(false, c.cells);
        // The value may rest between frames but must not turn back or overshoot on its way from
        // 0.9 down to 0.1.
        EXPECT_LE(host.smoothedNormalised[Depth], previous);
        previous = host.smoothedNormalised[Depth];
        // Stops the loop if the transition never ends.
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 7) << "six frames of progress and the one in which it ends";
    EXPECT_EQ(finished, 2) << "announced at the poll after the end";
    // The tolerance of 0.009 leaves room for a rest of 0.0067 * 0.8, about 0.0054.
    EXPECT_NEAR(host.smoothedNormalised[Depth], 0.1f, 0.9f * 0.01f);
}

TEST(SketchHost, SmoothedRealUsesThePlainMappingUntilItArrives)
{
    Host host;
    Cells c;
    host.pollParameters(false, c.cells);
    // Makes sure the next poll eases; a jump would put the value at 0.8 and leave nothing in
    // between to check.
    host.snapNext = false;
    c.set(Tempo, 0.8f, 0.5f);
    host.pollParameters(true, c.cells);
    const float v = host.smoothedNormalised[Tempo];
    ASSERT_NE(v, 0.8f);
    // On the way the real value comes from formulaFrom0to1, whereas a settled target goes through
    // convertFrom0to1.
    EXPECT_FLOAT_EQ(host.smoothedReal[Tempo], formulaFrom0to1(Tempo, v));
}

TEST(SketchHost, CaptureSwitchSendsExitEnterDown)
{
    Host host;
    std::vector<std::pair<int, int>> log;
    host.children.push_back(std::make_shared<HalfSketch>(true, &log, 7));
    host.children.push_back(std::make_shared<HalfSketch>(false, &log, 8));
    std::vector<TWLSketch::ParameterChange> changes;
    std::vector<QelSketchAbstract::GestureRecord> gestures;

    // Sidebar rectangle (476, 64, 54, 54): left half below x 503.
    EXPECT_TRUE(host.dispatchMouse(TWLSketch::mouseMove, eventAt(480, 70), &changes, &gestures));
    // The entries are {id, type}: 0 is enter, 1 exit, 2 down and 4 move. The first move over a
    // sketch therefore sends an enter before the move itself.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{7, 0}, {7, 4}}));
    log.clear();
    // At x 520 the point is 44 within the element, in the right half. The old sketch must hear its
    // exit before the new one gets enter and down.
    EXPECT_TRUE(host.dispatchMouse(TWLSketch::mouseDown, eventAt(520, 70), &changes, &gestures));
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{7, 1}, {8, 0}, {8, 2}}));
    // Capture and focus hold the position in children, here 1, not the sketch's id 8.
    EXPECT_EQ(host.mouseCapture.child, 1);
    EXPECT_EQ(host.focusedChild.load(), 1);
    log.clear();
    // Leaving every sketch: exit to the captured one, capture ends.
    EXPECT_FALSE(host.dispatchMouse(TWLSketch::mouseMove, eventAt(10, 10), &changes, &gestures));
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{8, 1}}));
    EXPECT_FALSE(host.mouseCapture.active);
}

TEST(SketchHost, OneGesturePerParameterPerDragClosedOnMouseUp)
{
    Host host;
    std::vector<std::pair<int, int>> log;
    host.children.push_back(std::make_shared<HalfSketch>(true, &log, 3));
    std::vector<TWLSketch::ParameterChange> changes;
    std::vector<QelSketchAbstract::GestureRecord> gestures;
    host.dispatchMouse(TWLSketch::mouseDown, eventAt(480, 70), &changes, &gestures);
    // The press and the five drags each ask for parameter 3, six changes in all, but the gesture
    // is opened once.
    for (int i = 0; i < 5; ++i)
        host.dispatchMouse(TWLSketch::mouseDrag, eventAt(481 + float(i), 70), &changes, &gestures);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_TRUE(gestures[0].open);
    EXPECT_EQ(gestures[0].parameterIndex, 3u);
    gestures.clear();
    changes.clear();
    // The sketch asks for no change on release, so the closing record comes from the host's own
    // list of open gestures.
    host.dispatchMouse(TWLSketch::mouseUp, eventAt(485, 70), &changes, &gestures);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_FALSE(gestures[0].open);
    EXPECT_TRUE(host.openGestures.empty());
}

TEST(SketchHost, UnhandledDownIsNotHandledButMovesAre)
{
    Host host;
    std::vector<std::pair<int, int>> log;
    auto sketch = std::make_shared<HalfSketch>(true, &log, 3);
    // The sketch now refuses moves as well, yet a move over it still counts as handled. For a
    // press its answer decides, and a refused press gives no focus.
    sketch->handlesDown = false;
    host.children.push_back(sketch);
    std::vector<TWLSketch::ParameterChange> changes;
    std::vector<QelSketchAbstract::GestureRecord> gestures;
    EXPECT_TRUE(host.dispatchMouse(TWLSketch::mouseMove, eventAt(480, 70), &changes, &gestures));
    EXPECT_FALSE(host.dispatchMouse(TWLSketch::mouseDown, eventAt(480, 70), &changes, &gestures));
    EXPECT_EQ(host.focusedChild.load(), -1);
}

TEST(SketchHost, DoubleClickKeyEntryNeedsTwoClicksToFocus)
{
    Host host;
    std::vector<std::pair<int, int>> log;
    host.children.push_back(std::make_shared<HalfSketch>(true, &log, 3));
    host.children.push_back(std::make_shared<HalfSketch>(false, &log, 4));
    host.doubleClickKeyEntry = true;
    std::vector<TWLSketch::ParameterChange> changes;
    std::vector<QelSketchAbstract::GestureRecord> gestures;
    // The first sketch needs two clicks to gain focus and then keeps it on a single one. A single
    // click on the other sketch takes the focus away without passing it on.
    host.dispatchMouse(TWLSketch::mouseDown, eventAt(480, 70, 1), &changes, &gestures);
    EXPECT_EQ(host.focusedChild.load(), -1);
    host.dispatchMouse(TWLSketch::mouseDown, eventAt(480, 70, 2), &changes, &gestures);
    EXPECT_EQ(host.focusedChild.load(), 0);
    host.dispatchMouse(TWLSketch::mouseDown, eventAt(480, 70, 1), &changes, &gestures);
    EXPECT_EQ(host.focusedChild.load(), 0) << "a single click on the focused sketch keeps focus";
    host.dispatchMouse(TWLSketch::mouseDown, eventAt(520, 70, 1), &changes, &gestures);
    EXPECT_EQ(host.focusedChild.load(), -1);
}

TEST(SketchHost, ElementsBoundToAParameterTakeNoMouse)
{
    Host host;
    host.children.push_back(std::make_shared<TWLSketch>(0)); // the tube meter
    std::vector<TWLSketch::ParameterChange> changes;
    std::vector<QelSketchAbstract::GestureRecord> gestures;
    EXPECT_FALSE(host.dispatchMouse(TWLSketch::mouseDown, eventAt(430, 100), &changes, &gestures));
    // A refused press must not start a capture either, or later events would be tied to an element
    // that takes none.
    EXPECT_FALSE(host.mouseCapture.active);
}
