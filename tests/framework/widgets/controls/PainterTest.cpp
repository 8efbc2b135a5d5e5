// QelControl::Painter rendered to images.

#include "ControlTestSupport.h"
#include "GoldenImage.h"

#include "framework/widgets/controls/QelNumberControl.h"
#include "framework/widgets/controls/QelSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

// Holds the processor whose parameters the controls are bound to; the controls are locals of each
// test, so they are destroyed before it.
struct PainterFixture : ::testing::Test
{
    QelAudioProcessor processor;

    // Paints the control's painter into an image of the control's size.
    static TestImage render(QelControl& control)
    {
        TestImage image(control.getWidth(), control.getHeight(), kRGBA_8888_SkColorType);
        // Cleared to transparent, so the alpha of a pixel tells how much the painter covered it.
        image.canvas()->clear(0);
        control.painter->paint(image.canvas());
        return image;
    }
};

} // namespace

TEST_F(PainterFixture, InactiveControlAtRestIsDrawnAtOpacityPoint4)
{
    TestControl control(processor, Depth);
    control.updateStyle({0, 0}, true);
    // Marks the control as disabled by Rate; updateInactiveState turns the marks into the inactive
    // flag, and updateAnimation(true) brings the staged record to its end state without a fade.
    control.disabledBy[Rate] = true;
    control.updateInactiveState();
    ASSERT_TRUE(control.inactive.load());
    control.updateAnimation(true);
    EXPECT_EQ(control.painter->mover.staged.inactiveAmount, 1.0f) << "an instant record";
    const TestImage image = render(control);
    // 0.4 * 255 = 102.
    EXPECT_EQ(control.painter->lastLayerAlpha.load(), 102);
    // The white track through the layer: alpha 0.4 (premultiplied white).
    const auto px = image.rgba(35, 100);
    EXPECT_NEAR(px[3], 102, 2);
    EXPECT_NEAR(px[0], 102, 2);

    control.disabledBy[Rate] = false;
    control.updateInactiveState();
    control.updateAnimation(true);
    const TestImage active = render(control);
    // -1 stands for a paint that opened no layer, so the pixel checked next has its full alpha of
    // 255 again.
    EXPECT_EQ(control.painter->lastLayerAlpha.load(), -1) << "no layer at full opacity";
    EXPECT_EQ(active.rgba(35, 100)[3], 255);
}

TEST_F(PainterFixture, Style3OpensNoLayer)
{
    // A copy, so that the change of style stays out of the shared table.
    ParamDescriptor row = paramDescriptors.at(Depth);
    row.controlStyle = 3;
    TestControl control(processor, Depth, QelControl::entryNumber, row);
    control.disabledBy[Rate] = true;
    control.updateInactiveState();
    control.updateAnimation(true);
    const TestImage image = render(control);
    // The control is inactive just as in the test above, yet with style 3 the same track pixel
    // stays at full alpha.
    EXPECT_EQ(control.painter->lastLayerAlpha.load(), -1);
    EXPECT_EQ(image.rgba(35, 100)[3], 255);
}

TEST_F(PainterFixture, HoverBracketsSitAtTheCornersAndVanishWithHoverMarkersOff)
{
    TestControl control(processor, Tempo);
    auto* p = &control.testPainter();
    // Without the track fill, the pixels sampled along the edges are covered by the brackets
    // alone.
    p->fillTrack = false;
    control.updateStyle({0, 0}, true);
    control.updateAnimation(true);
    control.mouseEnter(mouseEventAt(control, {40, 20}, {}, 1000));
    EXPECT_TRUE(control.painter->mover.staged.hovered);
    // The fade advances when the painter paints, so it takes repeated renders to finish it; the
    // check after the loop confirms that 40 are enough.
    for (int frame = 0; frame < 40; ++frame)
        render(control); // the 500 ms hover fade, one frame a paint
    EXPECT_FLOAT_EQ(control.painter->hoverFade, 1.0f);
    const TestImage image = render(control);
    const ProductRect r = paramDescriptors.at(Tempo).hoverMarkerRect; // 1.5, 2, 90.5, 54
    // The corners of the hover area: (1.5, 2) lies on pixel 1's right half
    // column and pixel row 2's edge; the stroke covers (1, 1.5..2.5).
    auto covered = [&](float x, float y) { return image.rgba(int(x), int(y))[3] > 40; };
    // The threshold of 40 also accepts a half-covered pixel: 0.65 * 255 / 2 is about 83. The two
    // top-left samples are the pixels (1, 5) and (4, 2).
    EXPECT_TRUE(covered(r.x, r.y + 3)) << "top-left vertical arm";
    EXPECT_TRUE(covered(r.x + 3, r.y)) << "top-left horizontal arm";
    // The right edge is at 1.5 + 90.5 = 92, so one pixel less samples column 91, the last one
    // inside the area.
    EXPECT_TRUE(covered(r.x + r.width - 1, r.y + 3)) << "top-right";
    EXPECT_TRUE(covered(r.x, r.y + r.height - 3)) << "bottom-left";
    EXPECT_TRUE(covered(r.x + r.width - 1, r.y + r.height - 3)) << "bottom-right";
    EXPECT_FALSE(covered(r.x + r.width / 2, r.y)) << "no line between the brackets";
    EXPECT_FALSE(covered(r.x, r.y + r.height / 2));
    // The bracket colour: the accent at alpha 0.65.
    const auto px = image.rgba(int(r.x + 3), int(r.y));
    EXPECT_GT(px[1], px[0]) << "the teal accent";

    // The mouse is still over the control here; turning the markers off is enough to clear the
    // staged hover, and leaving afterwards must not bring it back.
    control.updateStyle({0, 0}, false);
    EXPECT_FALSE(control.painter->mover.staged.hovered);
    const TestImage off = render(control);
    EXPECT_FALSE(off.rgba(int(r.x + 3), int(r.y))[3] > 40);
    control.mouseExit(mouseEventAt(control, {200, 200}, {}, 1100));
    EXPECT_FALSE(control.painter->mover.staged.hovered);
}

TEST_F(PainterFixture, HQModeLockPatternIs3PixelsDeep)
{
    TestControl control(processor, HQMode);
    // The track is left unfilled, so that the hatch stands out in the comparison of the two
    // pictures.
    control.testPainter().fillTrack = false;
    control.updateStyle({0, 0}, true);
    control.updateAnimation(true);
    // Taken before locking as the reference: a pixel that differs from it later was drawn by the
    // lock pattern.
    const TestImage unlocked = render(control);
    control.setLocked(true);
    control.updateAnimation(true);
    ASSERT_TRUE(control.painter->mover.staged.editable);
    ASSERT_TRUE(control.isLockShown());
    const TestImage image = render(control);
    EXPECT_TRUE(control.painter->lockPatternBuilt);
    EXPECT_EQ(control.painter->lockDepth, 3.0f);
    // HQ Mode: 30 x 22, track 2 px from top and bottom. The hatch's ticks
    // reach 3 px in from the edges; nothing of it lies deeper.
    auto differs = [&](int x, int y) { return image.rgba(x, y) != unlocked.rgba(x, y); };
    int topTicks = 0, bottomTicks = 0, deeper = 0;
    for (int x = 0; x < 30; ++x)
    {
        topTicks += differs(x, 1);
        bottomTicks += differs(x, 20);
        // Columns 4 to 25 leave out four pixels on either side, where the ticks of the left and
        // right edges may lie; in the rows between, no pixel may change.
        for (int y = 4; y <= 17; ++y)
            deeper += (x >= 4 && x <= 25) && differs(x, y);
    }
    EXPECT_GT(topTicks, 5);
    EXPECT_GT(bottomTicks, 5);
    EXPECT_EQ(deeper, 0) << "nothing deeper than 3 px";

    // No updateAnimation follows, so unlocking by itself has to reach the painter before the next
    // paint.
    control.setLocked(false);
    const TestImage again = render(control);
    int any = 0;
    // Row 1 showed more than five ticks while locked, so it is enough to look there for leftovers.
    for (int x = 0; x < 30; ++x)
        any += again.rgba(x, 1) != unlocked.rgba(x, 1);
    EXPECT_EQ(any, 0);
}

TEST_F(PainterFixture, LanguageChangeRebuildsTheStyleLayersOnce)
{
    TestControl control(processor, Depth);
    control.updateStyle({0, 0}, true);
    control.updateAnimation(true);
    render(control);
    // The count after the first paint is the base for the checks below, which compare differences
    // and do not depend on how many builds the first paint needs.
    const int builds = control.painter->styleBuilds.load();
    EXPECT_GE(builds, 1);
    render(control);
    EXPECT_EQ(control.painter->styleBuilds.load(), builds) << "the same style again";
    // Publishes an equal style, so the painter has to compare contents; rebuilding on every new
    // record would raise the count.
    control.updateStyle({0, 0}, true);
    render(control);
    EXPECT_EQ(control.painter->styleBuilds.load(), builds) << "an unchanged style published again";
    // Only the first part of the style changes, from 0 to 4. The layers are rebuilt at the next
    // paint, once, and the paint after that reuses them.
    control.updateStyle({4, 0}, true);
    render(control);
    EXPECT_EQ(control.painter->styleBuilds.load(), builds + 1);
    render(control);
    EXPECT_EQ(control.painter->styleBuilds.load(), builds + 1);
}

TEST_F(PainterFixture, APaintWithoutNewDataKeepsTheTextOpacity)
{
    TestControl control(processor, Depth);
    control.disabledBy[Rate] = true;
    control.updateInactiveState();
    control.updateAnimation(true);
    // Stages the value text before the first paint, which then sets the opacity for an inactive
    // control.
    control.buildValueText();
    render(control);
    EXPECT_FLOAT_EQ(control.painter->textOpacity, 0.75f);
    // A marker value put straight into the painter's state: if each paint worked out the opacity
    // again, the next render would bring back 0.75.
    control.painter->textOpacity = 0.5f;
    render(control);
    EXPECT_FLOAT_EQ(control.painter->textOpacity, 0.5f) << "no new record: untouched";
}

TEST_F(PainterFixture, InactiveValueTextIsDrawnAtThreeQuartersInsideTheFade)
{
    // The two controls have different constructors, so each case brings a function that builds its
    // own.
    struct Case
    {
        const char* kind;
        unsigned index;
        std::function<std::unique_ptr<QelControl>(QelAudioParameter*, unsigned)> make;
    };
    const Case cases[] = {
        {"slider", Depth,
         [](QelAudioParameter* p, unsigned i) {
             return std::make_unique<QelSlider>(p, i, QelSlider::standalone,
                                                unsigned(paramDescriptors.at(i).sliderSize));
         }},
        {"number box", Tempo,
         [](QelAudioParameter* p, unsigned i) { return std::make_unique<QelNumberControl>(p, i); }},
    };
    for (const Case& c : cases)
    {
        auto control = c.make(&processor.getParameterAt(c.index), c.index);
        const ProductRect& b = paramDescriptors.at(c.index).bounds;
        control->setSize(int(b.width), int(b.height));
        control->updateStyle({0, 0}, false);
        // The text's share of each pixel: the control drawn with its value
        // text minus the same record drawn without it.
        auto textShare = [&](bool inactive) {
            // Sets the state and finishes its animation first, so the two renders below differ
            // only in the text.
            control->disabledBy[Rate] = inactive;
            control->updateInactiveState();
            control->updateAnimation(true);
            auto& mover = control->painter->mover;
            // Keeps a reference to the text while the staged pointer is null, so that the very
            // same text can be put back.
            const auto text = mover.staged.textData;
            EXPECT_NE(text, nullptr) << c.kind;
            mover.staged.textData = nullptr;
            // The painter reads published records, so each edit of the staged one needs a publish
            // before the render.
            control->painter->publish();
            const TestImage without = render(*control);
            mover.staged.textData = text;
            control->painter->publish();
            const TestImage with = render(*control);
            // One entry per pixel, the change in alpha plus the change in red, so the text counts
            // both where it adds cover and where it only changes the colour.
            std::vector<int> share(size_t(with.width * with.height));
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x)
                    share[size_t(y * with.width + x)] = std::abs(with.rgba(x, y)[3] - without.rgba(x, y)[3])
                                                         + std::abs(with.rgba(x, y)[0] - without.rgba(x, y)[0]);
            return share;
        };
        // Active comes first, so that lastLayerAlpha, read after both calls, belongs to the
        // inactive paint.
        const std::vector<int> active = textShare(false);
        const std::vector<int> inactive = textShare(true);
        const int layerAlpha = control->painter->lastLayerAlpha.load();
        ASSERT_EQ(layerAlpha, 102) << c.kind << ": the 0.4 fade of the whole control";
        // The pixel that the text changes most gives the best ratio, as rounding to whole levels
        // matters least there.
        const auto strongest = std::max_element(active.begin(), active.end());
        ASSERT_GT(*strongest, 100) << c.kind << ": the value text is drawn";
        const size_t at = size_t(strongest - active.begin());
        // The layer and the text opacity multiply: a share of 400 when active becomes 400 * 102 /
        // 255 * 0.75 = 120, give or take 4 for rounding.
        EXPECT_NEAR(inactive[at], *strongest * layerAlpha / 255.0 * 0.75, 4) << c.kind;
    }
}
