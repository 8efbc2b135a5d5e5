// QelNumberControl bound to a real processor's parameters: drags over the
// range, Command drags in fine steps, tap on click, the level-fill painter.

#include "ControlTestSupport.h"
#include "GoldenImage.h"

#include "framework/processor/QelParameterValues.h"
#include "framework/widgets/controls/QelControlGrid.h"
#include "framework/widgets/controls/QelNumberControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Opens the text width, the box and its centre to the tests, and takes its size from the
// parameter's descriptor, so pixel positions match the real layout.
class TestNumberControl : public MouseDriven<QelNumberControl>
{
public:
    TestNumberControl(QelAudioProcessor& processor, unsigned index)
        : MouseDriven(&processor.getParameterAt(index), index)
    {
        const ProductRect& b = descriptor.bounds;
        setSize(int(b.width), int(b.height));
    }

    // Copies the parameter's 0 to 1 value into the display value. The texts and the painter work
    // from the display value, so a test that sets the parameter directly calls this before it
    // measures.
    void sync() { setDisplayValue(parameter->getValue()); }
    float valueTextWidth() { return buildValueText().width; }
    float boxWidth() const { return box.w; }
    juce::Point<float> centre() const { return {box.x + box.w / 2, box.y + box.h / 2}; }
};

struct NumberFixture : BoundControlFixture
{
};

// Size of the fine step, in real units, at the given real value. Both parts of the ratio are cast
// before the division, so 1/10 gives 0.1.
float fineStepAt(unsigned index, float real)
{
    const StepRatio r = QelControl::nextStep(index, true, real).ratio;
    return float(r.numerator) / float(r.denominator);
}

} // namespace

TEST_F(NumberFixture, DragOverDragSpanCoversTheRangeOnTheGrid)
{
    struct Case
    {
        juce::ModifierKeys keys;
        QelControl::GranularityMode grid;
    };
    // The same drag runs twice: without modifiers on the standard grid, and with Shift on the
    // coarse one.
    for (const Case c : {Case{{}, QelControl::standard}, Case{shift, QelControl::coarse}})
    {
        // A processor of its own for each case, so the second starts from the bottom of the range
        // with no gesture or value left from the first.
        QelAudioProcessor p;
        p.getParameterAt(Tempo).setValue(0.0f);
        TestNumberControl tempo(p, Tempo);
        // The loop below relies on this: 124 moves of one pixel, each worth 1/124 of the range,
        // lead from 0 to exactly 1.
        ASSERT_EQ(tempo.dragSpan, 124.0f);
        // Attached before the press, so it sees the writes of the whole drag.
        HostListener host(p.getParameterAt(Tempo));
        const auto start = tempo.centre();
        tempo.down(start, 0, c.keys);
        for (int dx = 1; dx <= 124; ++dx)
        {
            tempo.drag(start + juce::Point<float>(float(dx), 0), dx, c.keys);
            const float r = p.getParameterAt(Tempo).getRealValue();
            // Snapping a value that is already on the grid returns it unchanged, so the comparison
            // can be exact.
            ASSERT_EQ(r, QelControl::snapToStep(Tempo, c.grid, r)) << "on the grid at " << dx << " px";
        }
        EXPECT_EQ(p.getParameterAt(Tempo).getRealValue(), 300.0f);
        tempo.up(start + juce::Point<float>(124, 0), 200, true);
        EXPECT_EQ(p.getParameterAt(Tempo).getGestureCount(0), 0);
        // sources[0] is the count of open gestures for source 0 at the moment of each write; 1
        // means that the press gesture was open and had not been opened twice.
        for (const auto& sources : host.sourcesAtWrite)
            EXPECT_EQ(sources[0], 1) << "every write inside the press gesture";
    }
}

TEST_F(NumberFixture, GainBoxesGrowUpwards)
{
    for (unsigned index : {unsigned(PreprocessInputGain), unsigned(PostprocessOutputGain)})
    {
        setReal(index, 0);
        TestNumberControl gain(processor, index);
        const float before = real(index);
        gain.down(gain.centre(), 0);
        // Screen y grows downwards, so subtracting 20 moves the mouse up and must raise the gain;
        // the next drag ends 20 pixels below the press and must take it under the starting value.
        gain.drag(gain.centre() - juce::Point<float>(0, 20), 10);
        EXPECT_GT(real(index), before) << index;
        gain.drag(gain.centre() + juce::Point<float>(0, 20), 20);
        EXPECT_LT(real(index), before) << index;
        gain.up(gain.centre(), 30, true);
    }
}

TEST_F(NumberFixture, CommandDragMovesOneFineStepAtATimeFromTheLastAppliedStep)
{
    setReal(Tempo, 120);
    TestNumberControl tempo(processor, Tempo);
    HostListener host(param(Tempo));
    const auto start = tempo.centre();
    tempo.down(start, 0, command);
    float previous = real(Tempo);
    // Moves the mouse to dx pixels from the press and checks that the value changed by one fine
    // step at most.
    auto dragTo = [&](int dx, int64_t t) {
        tempo.drag(start + juce::Point<float>(float(dx), 0), t, command);
        const float now = real(Tempo);
        // The step size depends on the value, so the limit is taken at the lower of the two
        // values; the factor 1.0001 leaves room for float rounding.
        EXPECT_LE(std::abs(now - previous), fineStepAt(Tempo, std::min(now, previous)) * 1.0001f)
            << "no jump at " << dx << " px";
        previous = now;
    };
    int64_t t = 1;
    // Starts at 0, so the first event has no movement, and then goes one pixel at a time; a larger
    // stride could hide which event made a step.
    for (int dx = 0; dx <= 60; ++dx)
        dragTo(dx, t++);
    const float top = real(Tempo);
    EXPECT_GT(top, 120.0f);
    // The origin is where the last step was applied: a pixel back moves nothing.
    dragTo(59, t++);
    EXPECT_EQ(real(Tempo), top);
    // Begins with 59 again, where the mouse already is, and then walks back to the press point.
    for (int dx = 59; dx >= 0; --dx)
        dragTo(dx, t++);
    EXPECT_LT(real(Tempo), top);
    tempo.up(start, t, true);
    EXPECT_EQ(param(Tempo).getGestureCount(0), 0);
}

TEST_F(NumberFixture, CommandDragPastTheEndStopsAtTheBound)
{
    // One unit below the upper bound of 300, so the bound is reached early and most of the 200
    // pixels are travelled past it.
    setReal(Tempo, 299);
    TestNumberControl tempo(processor, Tempo);
    const auto start = tempo.centre();
    tempo.down(start, 0, command);
    for (int dx = 0; dx <= 200; dx += 2)
        tempo.drag(start + juce::Point<float>(float(dx), 0), dx + 1, command);
    EXPECT_EQ(real(Tempo), 300.0f);
    ASSERT_TRUE(tempo.dragStartValue.isValid());
    // The origin is a 0 to 1 value. If it ran on past 1 during the overshoot, the way back would
    // first have to undo that excess before the value moved.
    EXPECT_LE(tempo.dragStartValue.get(), 1.0f) << "the origin stays in range";
    tempo.drag(start, 300, command);
    EXPECT_LT(real(Tempo), 300.0f) << "back where the bound was reached, it steps down";
    tempo.up(start, 400, true);
}

TEST_F(NumberFixture, ModifierChangeRestartsFromTheBoxCentreWithoutAJump)
{
    setReal(Tempo, 100);
    TestNumberControl tempo(processor, Tempo);
    const auto start = tempo.centre();
    tempo.down(start, 0);
    tempo.drag(start + juce::Point<float>(20, 0), 10);
    // Brings the display value up to the dragged parameter before the modifiers change, as it
    // would be in a running editor.
    tempo.sync();
    const float afterDrag = real(Tempo);
    EXPECT_GT(afterDrag, 100.0f);
    // Shift arrives together with one more pixel of movement; the event only restarts the drag, so
    // that pixel is not applied.
    tempo.drag(start + juce::Point<float>(21, 0), 20, shift);
    EXPECT_EQ(real(Tempo), afterDrag) << "the event that changes the modifiers moves nothing";
    ASSERT_TRUE(tempo.dragOrigin.isValid());
    // The new origin is the centre of the box and not the mouse, which is 21 pixels to its right;
    // the new start value is the current one, so the restart itself changes nothing.
    EXPECT_EQ(tempo.dragOrigin.get(), int(start.x));
    EXPECT_EQ(tempo.dragStartValue.get(), convertTo0to1(Tempo, afterDrag));
    tempo.up(start, 30, true);
}

TEST_F(NumberFixture, ClicksWithoutADragTapTempoAndADoubleClickDoesNotReset)
{
    setReal(Tempo, 90);
    TestNumberControl tempo(processor, Tempo);
    // The presses are 500 ms apart, from 1000 to 1500, and 60000 / 500 gives the 120 expected
    // below.
    tempo.down(tempo.centre(), 1000);
    tempo.up(tempo.centre(), 1050, false);
    EXPECT_EQ(real(Tempo), 90.0f) << "one tap measures nothing";
    // The last argument makes this the second click of a double click, which must count as a tap
    // like the first.
    tempo.down(tempo.centre(), 1500, {}, 2);
    tempo.up(tempo.centre(), 1550, false);
    EXPECT_NEAR(real(Tempo), 120.0f, 1e-3f) << "two clicks 500 ms apart, and no reset to the default";
    // Neither source may keep a gesture open after a tap, or the host would go on treating the
    // parameter as being touched.
    EXPECT_EQ(param(Tempo).getGestureCount(0), 0);
    EXPECT_EQ(param(Tempo).getGestureCount(1), 0);
}

TEST_F(NumberFixture, LevelFillCoversTheBoxUpToTheValue)
{
    setReal(Tempo, 30);
    TestNumberControl tempo(processor, Tempo);
    tempo.updateStyle({0, 0}, false);
    auto renderAt = [&](float value) {
        tempo.setDisplayValue(value);
        // No animation may still be running when the record is built, or the picture would show a
        // frame on the way to the value.
        for (auto& a : tempo.painter->animations)
            a.running = false;
        tempo.updateAnimation(true);
        TestImage image(tempo.getWidth(), tempo.getHeight(), kRGBA_8888_SkColorType);
        // Starts from transparent black, so the pixels hold only what the painter drew.
        image.canvas()->clear(0);
        tempo.painter->paint(image.canvas());
        return image;
    };
    // The picture at 0 has no fill and serves as the bare panel that the half-filled one is
    // compared with.
    const TestImage empty = renderAt(0.0f);
    const TestImage half = renderAt(0.5f);
    const auto& box = tempo.box;
    // Near the top edge of the box, clear of the text: the translucent
    // accent (0, 138, 138) over the panel left of the level, nothing right
    // of it, and the level line in the middle.
    const int y = int(box.y + 2);
    const auto filled = half.rgba(int(box.x + 4), y), under = empty.rgba(int(box.x + 4), y);
    EXPECT_LT(filled[0], under[0] - 20) << "the fill takes red away";
    // The accent has equal green and blue, so the two must stay close wherever it is laid over the
    // panel.
    EXPECT_NEAR(filled[1], filled[2], 3);
    // Four pixels in from the right edge lies beyond a level of 0.5, so the two pictures must
    // agree there exactly.
    EXPECT_EQ(half.rgba(int(box.x + box.w - 4), y), empty.rgba(int(box.x + box.w - 4), y));
    const auto line = half.rgba(int(box.x + box.w / 2), y);
    // The 1-pixel line straddles two pixels, each half covered.
    EXPECT_LT(line[0], under[0] - 60) << "the level line, darker than the fill";
    EXPECT_LT(line[0], filled[0] - 30);
}

// Every value of every number box reads whole inside the box, with a pixel
// and more to spare on each side.
TEST_F(NumberFixture, ValueTextsFitTheirBoxAtEveryValue)
{
    for (const ParamDescriptor& d : paramDescriptors)
    {
        if (d.controlKind != 6)
            continue;
        // Adds the parameter's name to a failure, since the loop runs over many rows in one test.
        SCOPED_TRACE(d.name);
        const unsigned index = unsigned(d.index);
        TestNumberControl control(processor, index);
        // Both ends are included, so 401 values are tried, 0.0025 of the range apart.
        const int steps = 400;
        for (int step = 0; step <= steps; ++step)
        {
            // The parameter is set first and then synced; without the sync the width would belong
            // to the previous value's text.
            param(index).setValue(float(step) / float(steps));
            control.sync();
            const float width = control.valueTextWidth();
            // Four pixels are kept free in total: a box 60 wide takes a text of up to 56.
            ASSERT_LE(width, control.boxWidth() - 4)
                << "\"" << formatValueText(index, real(index)).first << "\" is wider than its box";
        }
    }
}
