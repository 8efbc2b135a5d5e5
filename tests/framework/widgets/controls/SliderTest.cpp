// QelSlider bound to a real processor's parameters: click zones, the jump to
// the mouse, fine drags, the thumb's placement and active area, keyboard
// gestures across a focus loss.

#include "ControlTestSupport.h"
#include "GoldenImage.h"

#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelParameterValues.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/widgets/controls/QelSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A slider that runs without a window or a real keyboard. The constructor feeds key state from
// heldCodes, ownsKeyboardFocus() claims the focus, and sync() stands in for the editor's timer, so
// a test must call sync() after a value change before it reads the thumb.
class TestSlider : public MouseDriven<QelSlider>
{
public:
    TestSlider(QelAudioProcessor& processor, unsigned index)
        : MouseDriven(&processor.getParameterAt(index), index, standalone,
                    unsigned(paramDescriptors.at(index).sliderSize))
    {
        // Key queries search heldCodes each time, so a test changes what is held by editing the
        // vector. The lambda captures this, so the object must stay where it was built.
        keyIsDown = [this](int code) { return std::find(heldCodes.begin(), heldCodes.end(), code) != heldCodes.end(); };
        const ProductRect& b = descriptor.bounds;
        // The size has to be set before sync() and the geometry helpers, which read getHeight() to
        // place the thumb.
        setSize(int(b.width), int(b.height));
        sync();
    }
    // A component outside any window cannot get the real focus, yet the key tests need a slider
    // that acts as focused.
    bool ownsKeyboardFocus() override { return true; }

    // As the editor's timer does: the value comes back, and the thumb
    // follows (here at once: its animation is at its end).
    void sync()
    {
        setDisplayValue(parameter->getValue());
        // Progress goes to 1 before updateAnimation(), so the thumb is laid out at its final place
        // and no test has to wait for frames.
        painter->animations[0].progress = 1.0f;
        updateAnimation(true);
    }
    // The thumb rectangle is stored unrotated; only after thumbPlacement() is applied does it lie
    // in the slider's own coordinates, the ones mouse points use.
    juce::Point<float> thumbCentre() const
    {
        const auto placement = thumbPlacement(*geometry, true, thumb.x, thumb.w, thumb.h, float(getHeight()));
        return juce::Rectangle<float>(thumb.x, thumb.y, thumb.w, thumb.h).transformedBy(placement).getCentre();
    }

    // The thumb's outline where the painter draws it.
    juce::Path thumbOutline() const
    {
        juce::Path outline;
        outline.addRoundedRectangle(thumb.x, thumb.y, thumb.w, thumb.h, descriptor.cornerRadius);
        outline.applyTransform(thumbPlacement(*geometry, true, thumb.x, thumb.w, thumb.h, float(getHeight())));
        return outline;
    }
    float valueTextWidth() { return buildValueText().width; }

    // JUCE key codes that count as held down; empty means no key is down.
    std::vector<int> heldCodes;
};

// Adds nothing to BoundControlFixture; it gives these tests a suite name of their own.
struct SliderFixture : BoundControlFixture
{
};

} // namespace

// The same press at y 113 is made twice, each time on a new slider at 0: without keys the zone
// sets exactly 50, with Command the thumb jumps there and the value lands on a fine step.
TEST_F(SliderFixture, DepthClickZoneSetsExactlyItsValueAndCommandJumpsFinelyInstead)
{
    struct Case
    {
        juce::ModifierKeys keys;
        bool exact;
    };
    for (const Case c : {Case{{}, true}, Case{command, false}})
    {
        setReal(Depth, 0);
        TestSlider depth(processor, Depth);
        // If the thumb already lay near the press, the result could come from grabbing it and not
        // from the zone or the jump.
        ASSERT_FALSE(depth.hitTestActiveArea({35.5f, 117})) << "the thumb is at the bottom";
        depth.down({35.5f, 113}, 0, c.keys);
        const float r = real(Depth);
        if (c.exact)
            EXPECT_EQ(r, 50.0f);
        else
        {
            EXPECT_NE(r, 50.0f) << "the zones are off with Command";
            // No sync() has run since the press, so thumbCentre() still gives the place for value
            // 0 and the difference is the distance jumped. The range of 100 spans 199 pixels,
            // about 0.5 a pixel, so the tolerance of 1 is about two pixels.
            EXPECT_NEAR(r, 100.0f * (depth.thumbCentre().y - 113) / 199, 1.0f) << "the thumb jumps to the mouse";
            // Snapping a value that is already on a fine step must leave it unchanged.
            EXPECT_EQ(r, QelControl::snapToStep(Depth, QelControl::fine, r));
        }
        depth.up({35.5f, 113}, 10, true);
        EXPECT_EQ(param(Depth).getGestureCount(0), 0);
    }
}

TEST_F(SliderFixture, PressOffTheZonesMakesTheThumbJumpToTheMouse)
{
    setReal(Depth, 0);
    TestSlider depth(processor, Depth);
    depth.down({35.5f, 140}, 0);
    // The press changes the parameter; the thumb rectangle follows only here.
    depth.sync();
    EXPECT_NEAR(depth.thumbCentre().y, 140.0f, 1.0f);
    depth.up({35.5f, 140}, 10, true);
}

TEST_F(SliderFixture, HorizontalThumbLeansAbout44DegreesOnTheTrackMiddle)
{
    setReal(Rate, 5);
    TestSlider rate(processor, Rate);
    const QelSlider::Rect t = rate.thumb;
    const auto m = QelSlider::thumbPlacement(*rate.geometry, true, t.x, t.w, t.h, float(rate.getHeight()));
    // Minus 44 degrees in radians: 44 * pi / 180 = 0.76794487.
    const float a = -0.76794487f;
    const float c = t.x + t.w / 2;
    const ProductRect& track = paramDescriptors.at(Rate).activeArea;
    const float mid = track.y + track.height / 2;
    // The top two rows of a rotation that carries the point (c, 0) to (c, mid): for x, c cos a + c
    // - c cos a = c, and for y, c sin a + mid - c sin a = mid. The thumb rectangle must therefore
    // be centred on y 0 for its centre to land on the middle line.
    const float expected[6] = {std::cos(a), -std::sin(a), c - c * std::cos(a),
                               std::sin(a), std::cos(a), mid - c * std::sin(a)};
    const float actual[6] = {m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
    // The thumb's centre lands on the track's middle line.
    EXPECT_NEAR(rate.thumbCentre().y, mid, 1e-4f);

    // The active area follows the rotated outline: along the thumb's long
    // axis it reaches beyond the unrotated box's height, and the unrotated
    // corner lies outside it.
    const juce::Point<float> centre = rate.thumbCentre();
    // Two pixels short of the thumb's end, so the point is inside the outline.
    const float reach = t.w / 2 - 2;
    const juce::Point<float> alongAxis = centre + juce::Point<float>(std::cos(a), std::sin(a)) * reach;
    EXPECT_TRUE(rate.hitTestActiveArea(alongAxis));
    // Shows that the point tells the two shapes apart: its vertical offset, about 0.69 of reach,
    // exceeds half the unrotated height.
    EXPECT_GT(std::abs(alongAxis.y - centre.y), t.h / 2 + 1) << "outside the unrotated thumb";
    // One pixel inside the unrotated box's lower right corner, a point that a hit test ignoring
    // the rotation would accept.
    EXPECT_FALSE(rate.hitTestActiveArea(centre + juce::Point<float>(t.w / 2 - 1, t.h / 2 - 1)));
    // Across the thumb, the edge is where the rotated outline puts it.
    const juce::Point<float> across{-std::sin(a), std::cos(a)};
    // One pixel to either side of the long edge, which pins the edge to within two pixels.
    EXPECT_TRUE(rate.hitTestActiveArea(centre + across * (t.h / 2 - 1)));
    EXPECT_FALSE(rate.hitTestActiveArea(centre + across * (t.h / 2 + 1)));
}

// Starts one unit below the top and drags 200 pixels up in steps of 2, far more than is needed to
// reach 100, then returns to the start point.
TEST_F(SliderFixture, FineDragPastTheEndStopsAtTheBound)
{
    setReal(Depth, 99);
    TestSlider depth(processor, Depth);
    const auto start = depth.thumbCentre();
    depth.down(start, 0, command);
    for (int dy = 0; dy <= 200; dy += 2)
        depth.drag(start - juce::Point<float>(0, float(dy)), dy + 1, command);
    EXPECT_EQ(real(Depth), 100.0f);
    ASSERT_TRUE(depth.dragStartValue.isValid());
    // dragStartValue is on the parameter's 0 to 1 scale, where 1 stands for a Depth of 100.
    EXPECT_LE(depth.dragStartValue.get(), 1.0f) << "the origin stays in range";
    depth.drag(start, 300, command);
    EXPECT_LT(real(Depth), 100.0f) << "back where the bound was reached, it steps down";
    depth.up(start, 400, true);
    EXPECT_EQ(param(Depth).getGestureCount(0), 0);
}

// Two events could each end the gesture: the focus loss while the key is still held, and the later
// key release. The listener is attached before the key press so that it sees the one start and the
// one end.
TEST_F(SliderFixture, FocusLossWithAnArrowHeldEndsTheKeyboardGestureOnce)
{
    setReal(Depth, 50);
    TestSlider depth(processor, Depth);
    HostListener host(param(Depth));
    depth.heldCodes.push_back(juce::KeyPress::upKey);
    depth.keyPressed(juce::KeyPress(juce::KeyPress::upKey), &depth);
    EXPECT_GT(real(Depth), 50.0f);
    EXPECT_EQ(param(Depth).getGestureCount(1), 1);
    // The up key is still in heldCodes here, so it is the focus loss that closes the gesture of
    // source 1.
    depth.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(param(Depth).getGestureCount(1), 0);
    depth.heldCodes.clear();
    // The release arrives after the gesture is closed and must not send a second end to the host.
    depth.keyStateChanged(false, &depth);
    EXPECT_EQ(std::count(host.gestures.begin(), host.gestures.end(), false), 1) << "ended exactly once";
    EXPECT_EQ(std::count(host.gestures.begin(), host.gestures.end(), true), 1);
}

TEST_F(SliderFixture, PainterDrawsTheThumbWhereItIsPlaced)
{
    struct Case
    {
        unsigned index;
        float value;
    };
    for (const Case c : {Case{Depth, 25}, Case{Rate, 5}})
    {
        setReal(c.index, c.value);
        TestSlider slider(processor, c.index);
        slider.updateStyle({0, 0}, false);
        slider.sync();
        TestImage image(slider.getWidth(), slider.getHeight(), kRGBA_8888_SkColorType);
        // Starting from full transparency, an alpha of 255 below can only come from the painter.
        image.canvas()->clear(0);
        slider.painter->paint(image.canvas());
        // Just inside the thumb's (rotated) long edge, beside the text: the
        // opaque accent; where the unrotated thumb's corner would be, the
        // grey panel.
        const QelSlider::Rect t = slider.thumb;
        const auto m = QelSlider::thumbPlacement(*slider.geometry, true, t.x, t.w, t.h, float(slider.getHeight()));
        const juce::Point<float> centre = slider.thumbCentre();
        // The matrix's second column is where the unit y axis goes, so it points across the thumb;
        // for Rate it is about (0.69, 0.72).
        const juce::Point<float> across{m.mat01, m.mat11};
        const juce::Point<float> body = centre + across * (t.h / 2 - 2);
        const auto inside = image.rgba(int(body.x), int(body.y));
        EXPECT_EQ(inside[3], 255) << c.index;
        // The accent has far more green than red, while in the grey panel the two are nearly
        // equal; the gap tells them apart without fixing exact colours.
        EXPECT_GT(inside[1] - inside[0], 100) << "accent at " << body.x << ", " << body.y << " of " << c.index;
        if (c.index == Rate)
        {
            const auto corner = image.rgba(int(centre.x - t.w / 2 + 2), int(centre.y + t.h / 2 - 2));
            EXPECT_LT(std::abs(corner[1] - corner[0]), 30) << "no thumb at the unrotated corner";
        }
    }
}

TEST_F(SliderFixture, RangeThumbsLeaveTheBandAroundTheMiddleLineToNeither)
{
    // A range control's two sliders over one horizontal track whose middle
    // line is at y 25; the high slider sits below it, at y 25.
    const ParamDescriptor& row = paramDescriptors.at(Rate);
    // The y values in the cases below hold only for a middle line at 25.
    ASSERT_EQ(row.activeArea.y + row.activeArea.height / 2, 25.0f);
    QelSlider low(&param(Rate), Rate, QelSlider::rangeLow, 40, row);
    QelSlider high(&param(Rate), Rate, QelSlider::rangeHigh, 40, row);
    low.setBounds(0, 0, 188, 60);
    high.setBounds(0, 25, 188, 35);
    struct Case
    {
        int y; // in the range control
        bool low, high;
    };
    // Rows 20 to 30, five pixels to either side of the line and both ends included, belong to
    // neither slider; 19 and 31 are the first that hit.
    const Case cases[] = {{0, true, false},   {19, true, false},  {20, false, false},
                          {25, false, false}, {30, false, false}, {31, false, true},
                          {59, false, true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(low.hitTest(90, c.y), c.low) << "y " << c.y;
        // The high slider's own origin is at y 25, so row 31 is its local 6 and row 19 its local
        // -6.
        EXPECT_EQ(high.hitTest(90, c.y - high.getY()), c.high) << "y " << c.y;
    }
}

// The value text can be shown for two reasons, a Shift press that sets popupPressed or typed text
// that sets auxTextShown, and each is opened and closed in turn.
TEST_F(SliderFixture, Style10PopUpOpensWithShiftAndClosesOnFocusLoss)
{
    // A copy, so the change of style does not reach the shared table that other tests read.
    ParamDescriptor row = paramDescriptors.at(Rate);
    row.controlStyle = 10;
    QelSlider slider(&param(Rate), Rate, QelSlider::standalone, 20, row);
    slider.setSize(int(row.bounds.width), int(row.bounds.height));
    ASSERT_FALSE(slider.popupPressed);
    const juce::ModifierKeys shiftLeft(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown(mouseEventAt(slider, {5, 5}, shiftLeft, 0));
    EXPECT_TRUE(slider.popupPressed);
    EXPECT_TRUE(slider.sliderPainter().valueTextShown.load());
    slider.mouseUp(mouseEventAt(slider, {5, 5}, shiftLeft, 10, 1, true));
    slider.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_FALSE(slider.popupPressed);
    EXPECT_FALSE(slider.sliderPainter().valueTextShown.load());
    // Typed text holds the value text shown.
    slider.setAuxText("12");
    EXPECT_TRUE(slider.auxTextShown);
    EXPECT_TRUE(slider.sliderPainter().valueTextShown.load());
    slider.setAuxText("");
    EXPECT_FALSE(slider.sliderPainter().valueTextShown.load());
    // The thumb grows around the shown text.
    slider.setAuxText("12");
    slider.updateAnimation(true);
    // Set between two updates, so the size checked is the one at the end of the growth and not a
    // step on the way.
    slider.painter->animations[0].progress = 1.0f;
    slider.updateAnimation(true);
    EXPECT_GT(slider.textWidth, 0.0f);
    // The base width is at least 6: a corner radius of 3 gives 6, a radius of 8 gives 10, and the
    // text width is added.
    EXPECT_FLOAT_EQ(slider.thumb.w, std::max(row.cornerRadius + 2, 6.0f) + slider.textWidth);
    // A text 10 high keeps the minimum of 19, since 10 + 6 is less; one 15 high gives 21.
    EXPECT_FLOAT_EQ(slider.thumb.h, std::max(slider.textHeight + 6, 19.0f));
}

// A slider as a musician reads it: at either end of its range the thumb
// leaves the parameter's name (in every shipped language) uncovered, and at
// every value the value text fits inside the thumb.
TEST_F(SliderFixture, ThumbsLeaveLabelsUncoveredAndHoldTheirValueTextsAtEveryValue)
{
    auto drawing = QeDrawingJSON::getShared();
    ASSERT_TRUE(drawing && drawing->document());
    // Has to come before the labels are looked up, as the loop below reads them in three
    // languages.
    drawing->mergeTranslationsOnce();
    const auto& labels = jsonMember(*drawing->document(), "param-labels");
    for (const ParamDescriptor& d : paramDescriptors)
    {
        if (d.controlKind != 0)
            continue;
        SCOPED_TRACE(d.name);
        const unsigned index = unsigned(d.index);
        TestSlider slider(processor, index);
        // Bounding boxes of the label shapes, which is stricter than the shapes themselves: the
        // gaps within a box must stay uncovered too.
        std::vector<SkRect> inks;
        for (const QelLanguage::Language language : {QelLanguage::English, QelLanguage::French, QelLanguage::Spanish})
            for (const QeDrawingElement& e :
                 QeDrawingLayer::fromJSON(languageMember(jsonMember(labels, std::to_string(index)),
                                                         QelLanguage::languageCode(language)),
                                          "default", {})
                     .elements)
                inks.push_back(e.path.computeTightBounds());
        const int steps = 400;
        float widest = 0;
        std::string widestText;
        for (int step = 0; step <= steps; ++step)
        {
            // 401 evenly spaced values from 0 to 1, both ends included.
            param(index).setValue(float(step) / float(steps));
            slider.sync();
            const float width = slider.valueTextWidth();
            if (width > widest)
            {
                widest = width;
                widestText = formatValueText(index, real(index)).first;
            }
            // Widths are measured at every step, but the costly label scan runs only at the two
            // ends.
            if (step != 0 && step != steps)
                continue;
            const juce::Path outline = slider.thumbOutline();
            for (const SkRect& ink : inks)
                for (float y = ink.fTop; y <= ink.fBottom; y += 0.5f)
                    for (float x = ink.fLeft; x <= ink.fRight; x += 0.5f)
                        ASSERT_FALSE(outline.contains(x, y))
                            << "the thumb at " << (step == 0 ? "its minimum" : "its maximum") << " covers the label at "
                            << x << ", " << y;
        }
        // Keeps 4 pixels free in all: a slider size of 40 allows a text up to 36 wide.
        EXPECT_LE(widest, float(d.sliderSize) - 4) << "\"" << widestText << "\" is wider than the thumb";
    }
}
