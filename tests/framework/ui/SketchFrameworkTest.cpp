// Sketches and their layers, drawn into raster canvases; colour interpolation.

#include "framework/ui/sketch/TWLSketch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks how a sketch draws its layers, using plain memory as the canvas so that no GPU is needed.
// The layer tests define layers with a counting white fill, call drawLayers and then compare the
// number of calls, the layer's state and the alpha of a pixel. A layer is at state 2 once defined
// and at 0 once drawn, and the tests rely on that order. The remaining tests cover free functions:
// rectangle hits, pixel geometry at a display scale, colour interpolation through HSL and integer
// powers.
constexpr int sidebarId = 1; // a meter element of 54 x 54

// A raster canvas of the sidebar's size and its pixels (RGBA, premultiplied).
struct RasterTarget
{
    // Tests that expect alpha 0 where nothing was composed rely on this buffer starting out as
    // zeros.
    RasterTarget(int w = 54, int h = 54) : width(w), pixels(unsigned(w * h * 4), true)
    {
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                              pixels.data(), size_t(w) * 4);
    }
    SkCanvas* canvas() { return surface->getCanvas(); }
    // Alpha is the fourth byte of a pixel: at (10, 10) and width 54 that is (540 + 10) * 4 + 3 =
    // 2203. The cast is needed because a signed char would turn 255 into -1.
    uint8_t alphaAt(int x, int y) const { return uint8_t(pixels[unsigned((y * width + x) * 4 + 3)]); }

    int width;
    TWLArray<char> pixels;
    // Skia draws straight into the pixels without owning them. Declared last, the surface is
    // destroyed first, while its memory still exists.
    sk_sp<SkSurface> surface;
};

// The counter is captured by pointer and must outlive every call of the returned function. It
// counts before looking at the canvas, so a run without one is counted too.
std::function<void(SkCanvas*)> fillWhite(int* calls)
{
    return [calls](SkCanvas* c) {
        ++*calls;
        if (c != nullptr)
            c->drawColor(SkColor4f{1, 1, 1, 1}, SkBlendMode::kSrc);
    };
}
} // namespace

TEST(SketchFramework, HitTestIncludesEdges)
{
    TWLSketch sketch(sidebarId);
    const struct
    {
        float x, y;
        // The right and bottom edges count as inside, so 54 hits although the last pixel column is
        // 53.
        bool hits;
    } cases[] = {{0, 0, true}, {54, 54, true}, {0, 54, true}, {27, 27, true},
                 {-0.01f, 10, false}, {54.01f, 10, false}, {10, -0.01f, false}, {10, 54.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(sketch.hitTest(c.x, c.y), c.hits) << c.x << ", " << c.y;
}

// With inclusive edges the point (0, 0) would lie inside a rectangle of width 0, so empty
// rectangles need a rejection of their own.
TEST(SketchFramework, ZeroSizeRectangleNeverHits)
{
    for (const ProductRect r : {ProductRect{0, 0, 0, 10}, ProductRect{0, 0, 10, 0}, ProductRect{0, 0, -1, 5}})
        EXPECT_FALSE(hitsRectangle(r, 0, 0));
}

TEST(SketchFramework, UnknownLayoutIdThrows)
{
    EXPECT_THROW(TWLSketch(12345), std::out_of_range);
}

TEST(SketchFramework, DefiningLayerThreeMakesFourAndSkipsTheEmptyOnes)
{
    TWLSketch sketch(sidebarId);
    int calls = 0;
    // Defining index 3 on a sketch without layers also creates 0 to 2, which keep an empty draw
    // function and must be passed over when drawing.
    sketch.defineSkiaDrawLayer(3, fillWhite(&calls));
    ASSERT_EQ(sketch.layers.size(), 4u);
    EXPECT_EQ(sketch.layers[3].state, 2);
    EXPECT_TRUE(sketch.layers[3].meterLayer);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sketch.layers[size_t(i)].draw);

    RasterTarget target;
    sketch.drawLayers(target.canvas(), false);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sketch.layers[0].surface) << "an undefined layer gets no surface";
    EXPECT_EQ(sketch.layers[3].state, 0);
    EXPECT_EQ(target.alphaAt(10, 10), 255);

    // The valid indices are 0 to 3, so 4 is one past the end. The call must neither add a layer
    // nor touch the last one.
    sketch.defineSkiaDrawLayerAnimatesContinuously(4); // beyond the count: nothing
    EXPECT_EQ(sketch.layers.size(), 4u);
    EXPECT_FALSE(sketch.layers[3].animatesContinuously);
}

TEST(SketchFramework, MeteringOffNeitherDrawsNorComposesMeterLayers)
{
    TWLSketch sketch(sidebarId);
    int calls = 0;
    sketch.defineSkiaDrawLayer(0, fillWhite(&calls));
    sketch.meteringEnabled = false;
    RasterTarget target;
    // Even a forced draw leaves the meter layer alone. Its pending state survives, which is why
    // the first draw after metering returns calls the function without any new request.
    sketch.drawLayers(target.canvas(), true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(target.alphaAt(10, 10), 0);

    // Drawn once metering was on, still not composed while it is off.
    sketch.meteringEnabled = true;
    sketch.drawLayers(target.canvas(), false);
    EXPECT_EQ(calls, 1);
    // A fresh target is needed, as the first one already holds the white of the previous draw.
    RasterTarget second;
    sketch.meteringEnabled = false;
    sketch.drawLayers(second.canvas(), false);
    EXPECT_EQ(second.alphaAt(10, 10), 0);

    // A whole redraw draws it anyway.
    sketch.redrawAll = true;
    sketch.drawLayers(second.canvas(), false);
    EXPECT_EQ(calls, 2);
}

TEST(SketchFramework, DimmedSketchComposesAtAlpha102)
{
    TWLSketch sketch(sidebarId);
    int calls = 0;
    sketch.defineSkiaDrawLayer(0, fillWhite(&calls));
    // The second opaque layer tells the two ways of dimming apart. Dimming each layer by itself
    // would give 102 + 102 * 153 / 255, about 163.
    sketch.defineSkiaDrawLayer(1, fillWhite(&calls));
    sketch.setDimmed(true);
    EXPECT_TRUE(sketch.dimmed);
    EXPECT_TRUE(sketch.recomposite);
    RasterTarget target;
    sketch.drawLayers(target.canvas(), false);
    // Two opaque layers through one layer of 102: 102, not 102 over 102.
    EXPECT_NEAR(target.alphaAt(20, 20), 102, 1);
}

TEST(SketchFramework, DimmedByOwnerAndByControlStateCombine)
{
    TWLSketch sketch(sidebarId);
    sketch.setDimmed(true);
    // Cleared by hand because no draw runs in this test, so that the last check sees a flag set by
    // the later calls.
    sketch.recomposite = false;
    // The result says whether the visible dimming changed. The two sources act as an or: adding
    // the second changes nothing, dropping the first leaves the sketch dimmed, and dropping the
    // last one reports a change.
    EXPECT_FALSE(sketch.setDimmedByControlState(true)) << "already dimmed";
    sketch.setDimmed(false);
    EXPECT_TRUE(sketch.dimmed);
    EXPECT_TRUE(sketch.setDimmedByControlState(false));
    EXPECT_FALSE(sketch.dimmed);
    EXPECT_TRUE(sketch.recomposite);
}

TEST(SketchFramework, AnimatedOnlySketchRedrawsStateOneLayersOnlyWhenForced)
{
    TWLSketch sketch(sidebarId, true);
    int calls = 0;
    sketch.defineSkiaDrawLayer(0, fillWhite(&calls));
    RasterTarget target;
    sketch.drawLayers(target.canvas(), false); // state 2 from its definition
    EXPECT_EQ(calls, 1);
    // State 2 is drawn without force even in an animated-only sketch, but state 1 waits. It also
    // stays at 1 after the skipped draw, so the request is not lost.
    sketch.layers[0].state = 1;
    sketch.drawLayers(target.canvas(), false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sketch.layers[0].state, 1);
    sketch.drawLayers(target.canvas(), true);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sketch.layers[0].state, 0);
}

TEST(SketchFramework, NullCanvasRunsDrawFunctionsWithoutSurfaces)
{
    TWLSketch sketch(sidebarId);
    int calls = 0;
    sketch.defineSkiaDrawLayer(0, fillWhite(&calls));
    sketch.drawLayers(nullptr, false);
    EXPECT_EQ(calls, 1);
    // The layer counts as drawn although nothing was painted.
    EXPECT_EQ(sketch.layers[0].state, 0);
    EXPECT_FALSE(sketch.layers[0].surface);
}

TEST(SketchFramework, SetNumLayersGrowsAndShrinksFromTheEnd)
{
    TWLSketch sketch(sidebarId);
    sketch.setNumSkiaDrawLayers(5);
    EXPECT_EQ(sketch.layers.size(), 5u);
    const auto* second = &sketch.layers[1];
    // Layers 2 to 4 go and layer 1 keeps its address, so a pointer to a remaining layer stays
    // valid across the shrink.
    sketch.setNumSkiaDrawLayers(2);
    EXPECT_EQ(sketch.layers.size(), 2u);
    EXPECT_EQ(&sketch.layers[1], second) << "layers never move";
    EXPECT_TRUE(sketch.layers[0].meterLayer);
}

TEST(SketchFramework, BackingGeometryAtCommonScales)
{
    // The sidebar's rectangle (476, 64, 54, 54).
    const ProductRect r{476, 64, 54, 54};
    const struct
    {
        float scale;
        float originX, originY, fractionX, fractionY;
        int width, height;
    } cases[] = {
        {1.0f, 476, 64, 0, 0, 54, 54},
        {1.25f, 595, 80, 0, 0, 68, 68},       // 67.5 wide from a whole-pixel start
        {1.5f, 714, 96, 0, 0, 81, 81},
        {2.0f, 952, 128, 0, 0, 108, 108},
    };
    for (const auto& c : cases)
    {
        const BackingGeometry g = backingGeometryFor(r, c.scale);
        EXPECT_EQ(g.originX, c.originX) << c.scale;
        EXPECT_EQ(g.originY, c.originY) << c.scale;
        EXPECT_EQ(g.fractionX, c.fractionX) << c.scale;
        EXPECT_EQ(g.fractionY, c.fractionY) << c.scale;
        EXPECT_EQ(g.width, c.width) << c.scale;
        EXPECT_EQ(g.height, c.height) << c.scale;
        // The extent stays unrounded while the width is rounded up: at 1.25 it is 67.5 beside a
        // width of 68.
        EXPECT_FLOAT_EQ(g.extentW, 54 * c.scale + g.fractionX);
    }
    // A rectangle off the pixel grid: the fraction goes into the extent.
    const BackingGeometry odd = backingGeometryFor(ProductRect{401, 36.5f, 71, 250}, 1.25f);
    // The left edge 401 * 1.25 = 501.25 splits into the whole pixel 501 and the rest 0.25.
    // Counting the width from the whole pixel covers the partly filled pixels at both ends.
    EXPECT_EQ(odd.originX, 501.0f);
    EXPECT_FLOAT_EQ(odd.fractionX, 0.25f);
    EXPECT_EQ(odd.originY, 45.0f);
    EXPECT_FLOAT_EQ(odd.fractionY, 0.625f);
    EXPECT_EQ(odd.width, 89);  // ceil(501.25 + 88.75 - 501)
    EXPECT_EQ(odd.height, 314); // ceil(45.625 + 312.5 - 45)

    // NaN fails every ordered comparison, so a check for scale <= 0 alone would let it through,
    // and infinity has no pixel size either.
    for (const float bad : {0.0f, -1.0f, std::nanf(""), INFINITY})
    {
        const BackingGeometry g = backingGeometryFor(r, bad);
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
    }
}

TEST(SketchColour, GreyTakesTheOtherColoursHue)
{
    // A grey has no saturation and so no real hue. Taken as 0, halfway to green's 120 it would
    // give 60, which is yellow. Both directions are tried, as either end may be the grey one.
    const SkColor4f grey{0.5f, 0.5f, 0.5f, 1};
    const SkColor4f green{0, 1, 0, 1};
    for (const float t : {0.25f, 0.5f, 0.75f})
    {
        // Without taking green's hue the grey's hue 0 would drag the mix towards yellow.
        const SkColor4f c = interpolateColourHSL(grey, green, t);
        EXPECT_NEAR(rgbToHSL(c.fR, c.fG, c.fB).h, 120.0f, 1e-2f) << t;
        const SkColor4f back = interpolateColourHSL(green, grey, t);
        EXPECT_NEAR(rgbToHSL(back.fR, back.fG, back.fB).h, 120.0f, 1e-2f) << t;
    }
}

TEST(SketchColour, HueGoesTheShortWayRoundThroughZero)
{
    // From 350 to 10 is 20 degrees through zero, so a quarter of the way is 355 and half is 0.
    // Plain averaging would give 180, the opposite colour.
    const SkColor4f a = hslToRGB({350, 1, 0.5f}, 1);
    const SkColor4f b = hslToRGB({10, 1, 0.5f}, 0);
    const SkColor4f mid = interpolateColourHSL(a, b, 0.5f);
    const TWLHSL h = rgbToHSL(mid.fR, mid.fG, mid.fB);
    // Rounding can leave the hue a hair below 360 instead of at 0, and both mean the same red.
    EXPECT_TRUE(h.h < 1e-3f || h.h > 360 - 1e-3f) << h.h;
    EXPECT_NEAR(mid.fR, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mid.fA, 0.5f);
    const SkColor4f quarter = interpolateColourHSL(a, b, 0.25f);
    EXPECT_NEAR(rgbToHSL(quarter.fR, quarter.fG, quarter.fB).h, 355.0f, 1e-2f);
}

TEST(SketchColour, HslRoundTrip)
{
    // The largest channel differs by case, and it decides the branch of the hue formula: green and
    // blue tie in the first, red leads in the second and green in the third.
    for (const SkColor4f c : {SkColor4f{0, 0.5411765f, 0.5411765f, 1}, SkColor4f{0.6313726f, 0.0941176f, 0.1215686f, 1},
                              SkColor4f{0.2f, 0.9f, 0.1f, 1}})
    {
        const SkColor4f back = hslToRGB(rgbToHSL(c.fR, c.fG, c.fB), 1);
        EXPECT_NEAR(back.fR, c.fR, 1e-5f);
        EXPECT_NEAR(back.fG, c.fG, 1e-5f);
        EXPECT_NEAR(back.fB, c.fB, 1e-5f);
    }
}

TEST(SketchMath, IntPow)
{
    EXPECT_EQ(intPow(7, 0), 1);
    EXPECT_EQ(intPow(-3, 1), -3);
    EXPECT_EQ(intPow(2, 20) << 6, 67108864);
    EXPECT_EQ(intPow(-2, 3), -8);
    EXPECT_EQ(intPow(3, 5), 243);
    // Only the low 32 bits of the power remain, and for 2 to the 32nd they are all zero.
    EXPECT_EQ(intPow(2, 32), 0) << "wraps";
}
