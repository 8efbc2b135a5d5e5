// QelRangeControl on a synthetic pair of rows (the product pairs no
// parameters): Depth as the low value and Wave as the high one on one
// horizontal track. Layout, the bar and its focus ring, arrow keys on both
// parameters, clicks off while a slider is disabled; in a real window the
// drag on the band, presses in either half and the focus moves of Tab,
// Shift+Tab and the backtick.

#include "ControlTestSupport.h"
#include "GLTestWindow.h"
#include "RangeRows.h"
#include "WindowInput.h"

#include "framework/widgets/controls/QelRangeControl.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{

const ParamDescriptor& lowRow()
{
    static const ParamDescriptor row = rangeRow(Depth, Wave, -1);
    return row;
}

const ParamDescriptor& highRow()
{
    static const ParamDescriptor row = rangeRow(Wave, -1, Depth);
    return row;
}

struct RangeFixture : ::testing::Test
{
    QelAudioProcessor processor;
    QelAudioParameter& depth = processor.getParameterAt(Depth);
    QelAudioParameter& wave = processor.getParameterAt(Wave);

    std::unique_ptr<QelRangeControl> make()
    {
        auto range = std::make_unique<QelRangeControl>(&depth, Depth, &wave, Wave, lowRow(), highRow());
        range->setSize(188, 60);
        return range;
    }

    // As the editor's timer does, with the thumbs at their ends at once.
    static void sync(QelRangeControl& range)
    {
        for (QelSlider* s : {range.low.get(), range.high.get()})
        {
            s->setDisplayValue(s->parameter->getValue());
            s->painter->animations[0].progress = 1.0f;
        }
        range.updateAnimation(true);
    }
};

} // namespace

TEST_F(RangeFixture, HalvesMeetOnTheTrackMiddleAndTheBarSpansTheThumbs)
{
    depth.setValue(0.25f);
    wave.setValue(0.75f);
    const auto range = make();
    EXPECT_EQ(range->low->getBounds(), juce::Rectangle<int>(0, 0, 188, 25));
    EXPECT_EQ(range->high->getBounds(), juce::Rectangle<int>(0, 25, 188, 35));
    sync(*range);

    const auto& d = range->painter->mover.staged;
    EXPECT_FLOAT_EQ(d.lowCentre[0], 14 + 160 * 0.25f);
    EXPECT_FLOAT_EQ(d.highCentre[0], 14 + 160 * 0.75f);
    EXPECT_LT(d.lowCentre[1], 19.5f) << "the low thumb above the band";
    EXPECT_GT(d.highCentre[1], 30.5f) << "the high thumb below it";
    EXPECT_FLOAT_EQ(d.bar[0], d.lowCentre[0]);
    EXPECT_FLOAT_EQ(d.bar[1], 19.5f);
    EXPECT_FLOAT_EQ(d.bar[2], d.highCentre[0]);
    EXPECT_FLOAT_EQ(d.bar[3], 30.5f);
    EXPECT_EQ(d.colour >> 24, 0xFFu);
    const QelFocusRing::Data ring = range->focusRing->get();
    EXPECT_TRUE(ring.valid);
    EXPECT_FLOAT_EQ(ring.x, d.lowCentre[0]);
    EXPECT_FLOAT_EQ(ring.w, d.highCentre[0] - d.lowCentre[0]);
    EXPECT_FLOAT_EQ(ring.inset, 2.5f);

    // High at or below low: no ring.
    for (const float high : {0.25f, 0.1f})
    {
        wave.setValue(high);
        sync(*range);
        EXPECT_FALSE(range->focusRing->get().valid) << high;
    }
    wave.setValue(0.3f);
    sync(*range);
    EXPECT_TRUE(range->focusRing->get().valid);
}

TEST_F(RangeFixture, ArrowKeysStepBothAndTheirReleaseClosesBothGestures)
{
    depth.setValue(0.2f);
    wave.setValue(0.6f);
    const auto range = make();
    bool held = true;
    range->keyIsDown = [&held](int) { return held; };
    ASSERT_TRUE(range->keyPressed(juce::KeyPress(juce::KeyPress::rightKey), range.get()));
    EXPECT_GT(depth.getValue(), 0.2f);
    EXPECT_GT(wave.getValue(), 0.6f);
    EXPECT_EQ(depth.getGestureCount(QelAudioParameter::sourceKeyboard), 1);
    EXPECT_EQ(wave.getGestureCount(QelAudioParameter::sourceKeyboard), 1);
    held = false;
    EXPECT_TRUE(range->keyStateChanged(false, range.get()));
    EXPECT_EQ(depth.getGestureCount(QelAudioParameter::sourceKeyboard), 0);
    EXPECT_EQ(wave.getGestureCount(QelAudioParameter::sourceKeyboard), 0) << "the high slider hears the release too";
    EXPECT_FALSE(range->keyPressed(juce::KeyPress('a'), range.get()));
}

TEST_F(RangeFixture, DisablingEitherSliderTurnsClicksOffForTheWholeControl)
{
    const auto range = make();
    const auto clicks = [&] {
        bool self = false, children = false;
        range->getInterceptsMouseClicks(self, children);
        return std::pair<bool, bool>(self, children);
    };
    EXPECT_EQ(clicks(), std::make_pair(true, true));
    for (QelSlider* s : {range->low.get(), range->high.get()})
    {
        s->setEnabled(false);
        EXPECT_EQ(clicks(), std::make_pair(false, false));
        s->setEnabled(true);
        EXPECT_EQ(clicks(), std::make_pair(true, true));
    }
}

TEST_F(RangeFixture, InAWindowTheBandDragsBothAndTabMovesToTheSliders)
{
    GLTestWindow window{400, 300};
    depth.setValue(0.3f);
    wave.setValue(0.7f);
    const auto range = make();
    range->setTopLeftPosition(50, 50);
    window.addAndMakeVisible(*range);
    ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
    window.toFront(true);
    sync(*range);
    const auto at = [](int x, int y) { return juce::Point<int>(50 + x, 50 + y); };
    // The first input to a new window may be dropped: a click is repeated
    // until it took effect (a repeated click changes nothing more).
    const auto clickUntil = [&](juce::Point<int> p, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            WindowInput::click(window, p, 1);
            if (dispatchUntil(done, 5000))
                return true;
        }
        return false;
    };

    // A click on the band focuses the range control and moves nothing.
    ASSERT_TRUE(clickUntil(at(10, 25), [&] { return range->hasKeyboardFocus(false); }));
    ASSERT_TRUE(dispatchUntil([&] { return depth.getOpenGestureCount() == 0 && wave.getOpenGestureCount() == 0; }));
    EXPECT_EQ(depth.getValue(), 0.3f);
    EXPECT_EQ(wave.getValue(), 0.7f);

    // A drag on the band: both move by the same 30 pixels, each on its own grid.
    WindowInput::drag(window, at(94, 25), at(124, 25));
    ASSERT_TRUE(dispatchUntil([&] { return depth.getOpenGestureCount() == 0 && wave.getOpenGestureCount() == 0; }));
    const float moved = 30.0f / 160.0f;
    EXPECT_NEAR(depth.getValue() - 0.3f, moved, 0.011f);
    EXPECT_NEAR(wave.getValue() - 0.7f, moved, 0.011f);
    EXPECT_NEAR(depth.getValue() - 0.3f, wave.getValue() - 0.7f, 0.011f);

    // Tab from the range control: the high slider; Shift+Tab and the
    // backtick: the low one. Focus asked for directly goes on to the window.
    struct Move
    {
        unsigned long key;
        int modifiers;
        QelSlider* target;
    };
    for (const Move m : {Move{XK_Tab, 0, range->high.get()}, Move{XK_Tab, WindowInput::shift, range->low.get()},
                         Move{XK_grave, 0, range->low.get()}})
    {
        ASSERT_TRUE(clickUntil(at(10, 25), [&] { return range->hasKeyboardFocus(false); }));
        ASSERT_TRUE(WindowInput::keyUntil(window, m.key, m.modifiers, [&] { return m.target->hasKeyboardFocus(false); }))
            << m.key << " " << m.modifiers;
    }
    range->grabKeyboardFocus();
    dispatchUntil([] { return false; }, 50);
    EXPECT_FALSE(range->hasKeyboardFocus(false));

    // A press in the upper half moves only the low value (its thumb jumps to
    // the mouse), in the lower half only the high one.
    sync(*range);
    const float highBefore = wave.getValue();
    ASSERT_TRUE(clickUntil(at(150, 8), [&] { return depth.getOpenGestureCount() == 0 && depth.getValue() > 0.8f; }));
    EXPECT_EQ(wave.getValue(), highBefore);

    sync(*range);
    const float lowBefore = depth.getValue();
    ASSERT_TRUE(clickUntil(at(30, 50), [&] { return wave.getOpenGestureCount() == 0 && wave.getValue() < 0.2f; }));
    EXPECT_EQ(depth.getValue(), lowBefore);
    window.removeChildComponent(range.get());
}
