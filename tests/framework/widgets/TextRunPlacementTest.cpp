/*
 * Exercises the two steps of placing text: textRunListBounds, which turns a list's joint bounds,
 * its alignment and a box into a rectangle, and drawTextRunList, which paints the list into a box.
 * The placement cases use hand-set bounds, so their numbers need no font metrics; the drawing
 * cases shape real text and judge it by the alpha of the pixels left in memory.
 */
#include "WidgetTestSupport.h"

#include "framework/ui/QelFontId.h"
#include "framework/widgets/QelTextRunPlacement.h"

#include <gtest/gtest.h>

namespace
{

// A list of two runs whose joint bounds are known: the runs' own bounds are
// set by hand after shaping.
std::unique_ptr<TextRunList> listWithBounds(int alignment, SkRect a, SkRect b)
{
    auto made = std::make_unique<TextRunList>();
    auto& list = *made;
    list.append("A", QelTextStyle(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 14));
    list.append("B", QelTextStyle(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 14));
    list.runs[0].bounds = a;
    list.runs[1].bounds = b;
    list.alignment = alignment;
    return made;
}

TEST(TextRunPlacement, JointBoundsAreCentredVerticallyAndPlacedByAlignment)
{
    // Joint bounds (2, -10) .. (42, 0): 40 wide, 10 high.
    const SkRect a = SkRect::MakeLTRB(2, -10, 20, 0), b = SkRect::MakeLTRB(20, -8, 42, 0);
    struct Case
    {
        int alignment;
        // Expected left edge. The joint bounds' own left of 2 is not added: alignment 1 gives 10,
        // not 12.
        float x;
    };
    // Box (10, 20, 100, 30): the runs' middle at y 35.
    for (const Case c : {Case{1, 10}, Case{2, 110 - 40}, Case{0, 10 + 50 - 20}, Case{7, 10 + 50 - 20}})
    {
        const auto list = listWithBounds(c.alignment, a, b);
        const SkRect r = textRunListBounds(*list, 10, 20, 100, 30);
        EXPECT_FLOAT_EQ(r.fLeft, c.x) << c.alignment;
        EXPECT_FLOAT_EQ(r.width(), 40) << c.alignment;
        // The box's middle is 20 + 30 / 2 = 35, less half the joint height of 10, whatever the
        // alignment.
        EXPECT_FLOAT_EQ(r.fTop, 30) << c.alignment;
        EXPECT_FLOAT_EQ(r.height(), 10) << c.alignment;
    }
    // With no runs the result still has a place: a zero-width rectangle at the box's centre, (10 +
    // 50, 20 + 15).
    TextRunList empty; // joint bounds all zero
    empty.alignment = 0;
    const SkRect r = textRunListBounds(empty, 10, 20, 100, 30);
    EXPECT_FLOAT_EQ(r.width(), 0);
    EXPECT_FLOAT_EQ(r.centerX(), 60);
    EXPECT_FLOAT_EQ(r.centerY(), 35);
}

TEST(TextRunPlacement, DrawsOnlyReadyListsAtTheirScaleAndOpacity)
{
    TextRunList list;
    list.append("Save", QelTextStyle(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 14));
    list.alignment = 0;
    TestImage image(80, 24, kRGBA_8888_SkColorType);
    drawTextRunList(list, image.canvas(), 0, 0, 80, 24, 1);
    EXPECT_TRUE(pixelBounds(image, [](auto p) { return p[3] > 0; }).isEmpty()) << "not ready: nothing drawn";

    list.ready = true;
    // The same image can be used again because the call before left every pixel at zero alpha.
    drawTextRunList(list, image.canvas(), 0, 0, 80, 24, 1);
    const auto drawn = pixelBounds(image, [](auto p) { return p[3] > 0; });
    ASSERT_FALSE(drawn.isEmpty());
    // Centred: the ink sits about the box's centre.
    EXPECT_NEAR((drawn.fLeft + drawn.fRight) / 2.0, 40.0, 2.0);
    int opaque = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            opaque = std::max(opaque, image.rgba(x, y)[3]);
    EXPECT_EQ(opaque, 255);

    // A fresh image, since the opaque text already in the first would hide the lower alpha. Half
    // of the 255 peak is 127.5, hence 128 within 2.
    TestImage faded(80, 24, kRGBA_8888_SkColorType);
    list.opacity = 0.5f;
    drawTextRunList(list, faded.canvas(), 0, 0, 80, 24, 1);
    int strongest = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            strongest = std::max(strongest, faded.rgba(x, y)[3]);
    EXPECT_NEAR(strongest, 128, 2);
    EXPECT_EQ(faded.canvas()->getSaveCount(), image.canvas()->getSaveCount()) << "the canvas is restored";
}

} // namespace
