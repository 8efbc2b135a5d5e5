/*
 * Checks the canvas drawing layer at pixel level. A shared table of small scenes is drawn twice
 * over: once against stored reference images, and once to compare BGRA with RGBA memory. Further
 * tests cover surface creation, the save and restore stack, and shortcuts for small curves and
 * runs of circles. Those shortcuts are judged by drawing the same shapes the plain way and
 * demanding identical bytes, so they need no reference image.
 */
#include "GoldenImage.h"

#include "SkCanvas.h"
#include "SkPathEffect.h"
#include "internal/CairoBridge.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace
{
SkPaint fillPaint(SkColor c)
{
    SkPaint p;
    p.setAntiAlias(true);
    p.setColor(c);
    return p;
}

// Builds on fillPaint, so strokes share its antialiasing and colour setup. A width of 0 asks for a
// hairline.
SkPaint strokePaint(SkColor c, float width, SkPaint::Join join = SkPaint::kMiter_Join)
{
    SkPaint p = fillPaint(c);
    p.setStyle(SkPaint::kStroke_Style);
    p.setStrokeWidth(width);
    p.setStrokeJoin(join);
    return p;
}

// One picture on a 128 x 128 canvas. The name is also the reference image's file name and the
// test's suffix, so it must be unique and hold only letters, digits and underscores; renaming a
// scene makes it look for another reference.
struct Scene
{
    const char* name;
    // When false, the scene starts on transparent pixels, so the alpha it leaves behind is part of
    // the comparison.
    bool opaqueBackground;
    std::function<void(SkCanvas*)> draw;
};

// Built once and used by both the reference test and the RGBA test, so a scene added here is
// covered by both and needs a reference image.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> list = {
        {"rects_rrects", true, [](SkCanvas* c) {
             c->drawRect(SkRect::MakeXYWH(8, 8, 50, 30), fillPaint(0xFF2060C0));
             c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(68, 8, 52, 52), 12, 12), fillPaint(0xFFE04020));
             // The half-pixel offset puts the straight edges of the 3-wide stroke on whole pixels:
             // the left side runs from 10.5 - 1.5 = 9 to 12.
             c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(10.5f, 50.5f, 48, 30), 8, 4), strokePaint(0xFF108040, 3));
             c->drawCircle(90, 96, 24, fillPaint(0x8000A0A0));
             c->drawOval(SkRect::MakeXYWH(8, 92, 60, 28), strokePaint(0xFF404040, 1));
         }},
        {"arcs", true, [](SkCanvas* c) {
             c->drawArc(SkRect::MakeXYWH(8, 8, 52, 52), 0, 135, true, fillPaint(0xFF3070D0));
             c->drawArc(SkRect::MakeXYWH(68, 8, 52, 52), 135, 270, false, strokePaint(0xFFD04010, 4));
             // A negative sweep runs counter-clockwise from the top. Without the centre, the fill
             // is the segment cut off by the chord rather than a pie slice.
             c->drawArc(SkRect::MakeXYWH(8, 68, 52, 52), -90, -120, false, fillPaint(0xFF20A040));
             SkPaint round = strokePaint(0xFF202020, 6);
             round.setStrokeCap(SkPaint::kRound_Cap);
             c->drawArc(SkRect::MakeXYWH(70, 70, 48, 48), 45, 90, false, round);
         }},
        {"stroke_widths_joins", true, [](SkCanvas* c) {
             const SkPaint::Join joins[] = {SkPaint::kMiter_Join, SkPaint::kRound_Join, SkPaint::kBevel_Join};
             const float widths[] = {1, 4, 9};
             for (int j = 0; j < 3; ++j)
                 for (int w = 0; w < 3; ++w)
                 {
                     SkPath p;
                     // Columns vary the join and rows the width; the origins are x = 10, 50, 90
                     // and y = 14, 50, 86.
                     const float x = 10 + 40 * j, y = 14 + 36 * w;
                     p.moveTo(x, y + 20).lineTo(x + 12, y).lineTo(x + 26, y + 20);
                     c->drawPath(p, strokePaint(0xFF203060, widths[w], joins[j]));
                 }
             // Hairlines stay one pixel wide under a scale.
             c->save();
             c->scale(4, 4);
             // In device space this runs from (8, 120) to (120, 120), below the grid of joins.
             c->drawLine(2, 30, 30, 30, strokePaint(0xFFC02020, 0));
             c->restore();
         }},
        {"clip_intersect_difference", true, [](SkCanvas* c) {
             c->save();
             c->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 10, 108, 108), 24, 24), SkClipOp::kIntersect, true);
             // The difference cuts a hole from 44 to 84 in the rounded square, so the drawPaint
             // below colours only the ring between the two clips.
             c->clipRect(SkRect::MakeXYWH(44, 44, 40, 40), SkClipOp::kDifference, true);
             c->drawPaint(fillPaint(0xFF2080C0));
             // Both clips must go before the circle is drawn: it spans 54 to 74, wholly inside the
             // hole, and would otherwise vanish.
             c->restore();
             c->drawCircle(64, 64, 10, fillPaint(0xFFE0A000));
         }},
        {"save_layer_alpha", true, [](SkCanvas* c) {
             // The alpha applies to the finished layer, not to each circle. Where they overlap,
             // from x = 46 to 82, the opaque blue hides the red first and the result is halved;
             // two half-transparent circles would show red through the blue.
             c->saveLayerAlpha(nullptr, 128);
             c->drawCircle(48, 64, 34, fillPaint(0xFFD02020));
             c->drawCircle(80, 64, 34, fillPaint(0xFF2020D0));
             c->restore();
         }},
        {"linear_gradients", true, [](SkCanvas* c) {
             // The gradient spans 8 to 120 but the rectangle 0 to 128, so the outer 8 pixels on
             // either side show the clamped end colours. One end is transparent, which makes the
             // result depend on how colour and alpha are interpolated together.
             const SkPoint pts[2] = {{8, 0}, {120, 0}};
             const SkColor fade[2] = {0xFFFF0000, 0x000000FF};
             SkPaint p = fillPaint(SK_ColorBLACK);   // the shader takes the paint's alpha only
             p.setShader(SkGradientShader::MakeLinear(pts, fade, nullptr, 2, SkTileMode::kClamp));
             c->drawRect(SkRect::MakeXYWH(0, 8, 128, 50), p);
             const SkPoint down[2] = {{0, 70}, {0, 120}};
             const SkColor two[2] = {0xFF20C040, 0xFF202060};
             p.setShader(SkGradientShader::MakeLinear(down, two, nullptr, 2, SkTileMode::kClamp));
             c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(16, 66, 96, 56), 10, 10), p);
         }},
        {"dashes", true, [](SkCanvas* c) {
             const float on_off[] = {10, 5};
             SkPaint p = strokePaint(0xFF202020, 3);
             // The pattern repeats every 15 units. The line is 112 long, so seven periods cover
             // 105 and the last dash is cut to 7.
             p.setPathEffect(SkDashPathEffect::Make(on_off, 2, 0));
             c->drawLine(8, 16, 120, 16, p);
             const float dots[] = {2, 6, 12, 6};
             // The pattern is 26 long, and phase 4 starts 2 units into the first gap: 4 units of
             // gap remain before the 12-unit dash.
             p.setPathEffect(SkDashPathEffect::Make(dots, 4, 4));
             c->drawCircle(64, 76, 40, p);
         }},
        {"discrete_path", true, [](SkCanvas* c) {
             SkPaint p = strokePaint(0xFF304080, 2);
             // Breaks the outline into pieces about 6 long and shifts their ends by up to 3. The
             // displacement is pseudo-random but seeded, so it has to repeat on every run for the
             // reference to match.
             p.setPathEffect(SkDiscretePathEffect::Make(6, 3, 0));
             c->drawRect(SkRect::MakeXYWH(16, 16, 96, 96), p);
             SkPaint f = fillPaint(0xFFE06020);
             f.setPathEffect(SkDiscretePathEffect::Make(4, 2, 0));
             c->drawCircle(64, 64, 24, f);
         }},
        {"blur_mask", true, [](SkCanvas* c) {
             SkPaint p = fillPaint(0xBF000000);
             p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(5), true));
             c->drawRect(SkRect::MakeXYWH(20, 16, 88, 30), p);
             SkPaint s = strokePaint(0xFFFF1493, 4);
             s.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(3), true));
             c->drawRect(SkRect::MakeXYWH(24, 64, 80, 48), s);
         }},
        {"drop_shadow", true, [](SkCanvas* c) {
             SkPaint layer;
             // The filter runs on the whole layer at restore. The shape spans 24 to 96 across and
             // 24 to 80 down, so its shadow lies at 28 to 100 and 30 to 86 before blurring.
             layer.setImageFilter(SkImageFilters::DropShadow(4, 6, SkBlurMask::ConvertRadiusToSigma(3),
                                                             SkBlurMask::ConvertRadiusToSigma(3), 0x80000000, nullptr));
             c->saveLayer(nullptr, &layer);
             c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(24, 24, 72, 56), 10, 10), fillPaint(0xFF40A0E0));
             c->restore();
         }},
        {"blend_clear_src", false, [](SkCanvas* c) {
             c->drawRect(SkRect::MakeXYWH(8, 8, 112, 112), fillPaint(0xFF3060C0));
             SkPaint clear = fillPaint(0xFFFFFFFF);
             // Clear ignores the paint's colour and erases to transparent inside the circle, with
             // the antialiased edge only partly erased.
             clear.setBlendMode(SkBlendMode::kClear);
             c->drawCircle(44, 44, 24, clear);
             SkPaint src = fillPaint(0x80E02020);
             // Src replaces the destination, alpha included, so the square becomes half
             // transparent instead of tinting the blue beneath it.
             src.setBlendMode(SkBlendMode::kSrc);
             c->drawRect(SkRect::MakeXYWH(64, 64, 48, 48), src);
             // Covers the cleared hole as well, which ends with alpha 0x40 rather than 0.
             c->drawColor(0x40FFFF00, SkBlendMode::kSrcOver);
         }},
        {"rotated_scaled", true, [](SkCanvas* c) {
             c->save();
             c->translate(64, 64);
             c->rotate(30);
             c->drawRect(SkRect::MakeXYWH(-40, -12, 80, 24), fillPaint(0xFF20A060));
             // The scale acts in the already rotated frame. The 40 x 40 square becomes 20 x 80,
             // and its stroke of 2 becomes 1 on the long sides and 4 on the short ones.
             c->scale(0.5f, 2.0f);
             c->drawRect(SkRect::MakeXYWH(-20, -20, 40, 40), strokePaint(0xFF802080, 2));
             c->restore();
             c->save();
             // The pivot is the centre of the rounded rectangle below (84 + 16, 92 + 8), so it
             // turns in place.
             c->rotate(-20, 100, 100);
             c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(84, 92, 32, 16), 4, 4), fillPaint(0xFFE08000));
             c->restore();
         }},
    };
    return list;
}

// Google Test finds this by argument-dependent lookup and prints the scene's name; without it, it
// would dump the struct's raw bytes.
void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

class CanvasScenes : public ::testing::TestWithParam<Scene>
{
};

TEST_P(CanvasScenes, MatchesReferenceImage)
{
    const Scene& scene = GetParam();
    TestImage image(128, 128);
    ASSERT_TRUE(image.surface);
    if (scene.opaqueBackground) image.canvas()->clear(SK_ColorWHITE);
    scene.draw(image.canvas());
    // Pending drawing must reach the pixel memory before the comparison reads it.
    image.canvas()->flush();
    const GoldenResult r = compareWithReference(image, scene.name);
    EXPECT_TRUE(r.ok) << r.message;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CanvasScenes, ::testing::ValuesIn(scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

// RGBA memory holds the same picture as BGRA with the channels in its own order.
TEST(Surface, RgbaAndBgraDrawTheSamePicture)
{
    for (const Scene& scene : scenes())
    {
        TestImage bgra(128, 128, kBGRA_8888_SkColorType), rgba(128, 128, kRGBA_8888_SkColorType);
        for (TestImage* image : {&bgra, &rgba})
        {
            if (scene.opaqueBackground) image->canvas()->clear(SK_ColorWHITE);
            scene.draw(image->canvas());
            image->canvas()->flush();
        }
        // rgba() puts the channels of both layouts in one order, so this compares colours, not
        // bytes, and with no tolerance.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(bgra.rgba(x, y), rgba.rgba(x, y)) << scene.name << " at " << x << ", " << y;
    }
}

TEST(Surface, RefusesSizesAndMemoryItCannotDrawInto)
{
    std::vector<uint32_t> memory(64);
    struct Case
    {
        int w, h;
        SkColorType type;
        void* pixels;
        size_t rowBytes;
    };
    // A row of 8 pixels at 4 bytes needs 32 bytes, so 31 and 30 are too short. Each case has one
    // bad value, so no other fault can account for the refusal.
    const Case cases[] = {
        {0, 8, kBGRA_8888_SkColorType, memory.data(), 32},
        {8, -1, kBGRA_8888_SkColorType, memory.data(), 32},
        {8, 8, kBGRA_8888_SkColorType, nullptr, 32},
        {8, 8, kBGRA_8888_SkColorType, memory.data(), 31},
        {8, 8, kBGRA_8888_SkColorType, memory.data(), 30},
        {8, 8, kUnknown_SkColorType, memory.data(), 32},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SkSurface::MakeRasterDirect(SkImageInfo::Make(c.w, c.h, c.type, kPremul_SkAlphaType), c.pixels, c.rowBytes))
            << c.w << "x" << c.h << " rowBytes " << c.rowBytes;
    // The same size, memory and row length with a supported colour type is accepted, which shows
    // that the refusals above are not general.
    EXPECT_TRUE(SkSurface::MakeRasterDirect(SkImageInfo::Make(8, 8, kRGBA_8888_SkColorType, kPremul_SkAlphaType), memory.data(), 32));
}

// The state stack: restoreToCount unwinds layers and saves, and never below the base.
TEST(Canvas, SaveCountsAndMatrixFollowTheStack)
{
    TestImage image(16, 16);
    SkCanvas* c = image.canvas();
    EXPECT_EQ(c->getSaveCount(), 1);
    // save() returns the count from before the call, the value to hand to restoreToCount to undo
    // it.
    EXPECT_EQ(c->save(), 1);
    c->translate(3, 4);
    EXPECT_EQ(c->saveLayerAlpha(nullptr, 10), 2);
    c->scale(2, 2);
    // The layer inherits the translation and the scale is applied inside it, so (x, y) maps to (2x
    // + 3, 2y + 4).
    EXPECT_EQ(c->getTotalMatrix(), SkMatrix::MakeAll(2, 0, 3, 0, 2, 4, 0, 0, 1));
    EXPECT_EQ(c->getLocalToDevice().asM33(), c->getTotalMatrix());
    c->restoreToCount(1);
    EXPECT_EQ(c->getSaveCount(), 1);
    EXPECT_TRUE(c->getTotalMatrix().isIdentity());
    // At the base there is nothing to pop: an extra restore and a negative target both leave the
    // count at 1.
    c->restore();
    c->restoreToCount(-5);
    EXPECT_EQ(c->getSaveCount(), 1);

    // A singular matrix draws nothing and leaves the canvas usable after restore.
    c->save();
    c->scale(0, 0);
    c->drawPaint(fillPaint(SK_ColorRED));
    c->restore();
    // The image starts as zeros, so an alpha of 0 proves that nothing was painted.
    EXPECT_EQ(image.rgba(8, 8)[3], 0);
    c->drawPaint(fillPaint(SK_ColorRED));
    EXPECT_EQ(image.rgba(8, 8), (std::array<int, 4>{255, 0, 0, 255}));
}
} // namespace

namespace
{
// One path filled into a fresh 48 x 48 ARGB image under a transform, its
// curves appended for the given use.
std::vector<unsigned char> filledPixels(const SkPath& path, const cairo_matrix_t& transform, twlgfx::PathUse use,
                                        bool* curvesLeft = nullptr)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_matrix(cr, &transform);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    // Cairo transforms points as they are added to the path, so the matrix has to be set before
    // this call.
    twlgfx::appendPath(cr, path, use);
    if (curvesLeft != nullptr)
    {
        // Copied before the fill, because cairo_fill clears the current path.
        cairo_path_t* appended = cairo_copy_path(cr);
        *curvesLeft = false;
        // A header's length counts itself and its points, so adding it reaches the next header: a
        // curve takes 1 + 3 = 4 entries.
        for (int i = 0; i < appended->num_data; i += appended->data[i].header.length)
            *curvesLeft = *curvesLeft || appended->data[i].header.type == CAIRO_PATH_CURVE_TO;
        cairo_path_destroy(appended);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The data belongs to the surface, so it is copied out before the surface is destroyed.
    std::vector<unsigned char> pixels(data, data + size_t(cairo_image_surface_get_stride(surface)) * 48);
    cairo_surface_destroy(surface);
    return pixels;
}
} // namespace

// A fill takes a curve Cairo would flatten to its chord as that chord: small
// dots, ovals and rounded corners come out the very same pixels as when every
// curve is left to Cairo, at any scale, rotation and sub-pixel position.
TEST(CairoBridge, FlatCurvesFillTheSamePixelsAsCurves)
{
    cairo_matrix_t rotated;
    cairo_matrix_init_rotate(&rotated, 0.52);
    cairo_matrix_scale(&rotated, 1.25, 1.25);
    cairo_matrix_t transforms[4];
    cairo_matrix_init_identity(&transforms[0]);
    cairo_matrix_init_scale(&transforms[1], 2, 2);
    cairo_matrix_init_scale(&transforms[2], 1.5, 0.75);
    transforms[3] = rotated;
    // Numbers the comparisons, 4 x 9 x 7 x 4 = 1008 in all, to identify a failure. The paths come
    // in a fixed order, so shape 6 has (6 - 1) % 4 = 1 and is an oval.
    int shapes = 0;
    for (const auto& transform : transforms)
        for (float radius : {0.4f, 1.0f, 2.0f, 2.7f, 3.3f, 4.0f, 5.5f, 8.0f, 11.0f})
            for (int offset = 0; offset < 7; ++offset)
            {
                // The steps are uneven fractions of a pixel, so the seven offsets give different
                // sub-pixel positions on both axes.
                const float cx = 12.0f + 0.137f * float(offset), cy = 11.0f + 0.291f * float(offset);
                SkPath circle, oval, rounded, wave;
                circle.addCircle(cx, cy, radius);
                oval.addOval(SkRect::MakeXYWH(cx - radius, cy - radius * 0.6f, 2.3f * radius, 1.2f * radius));
                rounded.addRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(cx - 6, cy - 5, 13, 9), radius, radius));
                wave.moveTo(cx - 8, cy).cubicTo(cx - 4, cy - radius, cx, cy + radius, cx + 8, cy).quadTo(cx, cy + 6, cx - 8, cy);
                for (const SkPath* path : {&circle, &oval, &rounded, &wave})
                {
                    ++shapes;
                    // PathUse::other leaves every curve to Cairo and serves as the expected
                    // result.
                    const auto curves = filledPixels(*path, transform, twlgfx::PathUse::other);
                    const auto chords = filledPixels(*path, transform, twlgfx::PathUse::fill);
                    ASSERT_EQ(curves, chords) << "radius " << radius << ", offset " << offset << ", shape " << shapes;
                }
            }

    // The chords are taken where they are flat: a dot of a few pixels has no
    // curve left, a large circle keeps its curves.
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    SkPath dot, large;
    dot.addCircle(20.3f, 20.6f, 3.0f);
    large.addCircle(24.0f, 24.0f, 22.0f);
    bool curvesLeft = true;
    filledPixels(dot, identity, twlgfx::PathUse::fill, &curvesLeft);
    EXPECT_FALSE(curvesLeft);
    filledPixels(large, identity, twlgfx::PathUse::fill, &curvesLeft);
    EXPECT_TRUE(curvesLeft);
    // The same dot keeps its curves for another use, so their absence above comes from the fill
    // path and not from the shape.
    filledPixels(dot, identity, twlgfx::PathUse::other, &curvesLeft);
    EXPECT_TRUE(curvesLeft);
}

// The canvas keeps one path's storage from circle to circle: each circle, in
// a run of them, fills as a path of its own does, after fills, strokes and
// paths that are not circles.
TEST(Canvas, CirclesInARunFillAsCirclesOfTheirOwn)
{
    TestImage run(64, 64), separate(64, 64);
    SkPaint stroke = fillPaint(0xFF208040);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(1.5f);
    for (TestImage* image : {&run, &separate})
    {
        SkCanvas* c = image->canvas();
        c->clear(0xFF101010);
        for (int i = 0; i < 40; ++i)
        {
            const float cx = 6.0f + 1.37f * float(i), cy = 32.0f + 20.0f * std::sin(0.3f * float(i));
            // Shrinks from 4 to 4 - 0.07 * 39 = 1.27 and stays positive, so every circle in the
            // run has a size of its own.
            const float radius = 4.0f - 0.07f * float(i);
            // Circles 3, 10, 17 and so on are stroked. The conditional yields a temporary, which
            // the const reference keeps alive for the iteration. The fill alpha falls from 250 to
            // 55, within a byte.
            const SkPaint& paint = i % 7 == 3 ? stroke : fillPaint(SkColorSetARGB(unsigned(250 - 5 * i), 240, 200, 90));
            if (image == &run)
                c->drawCircle(cx, cy, radius, paint);
            else
            {
                SkPath circle;
                circle.addCircle(cx, cy, radius);
                c->drawPath(circle, paint);
            }
            // Puts a path that is not a circle between circles, after 0, 9, 18, 27 and 36, in both
            // images.
            if (i % 9 == 0)
                c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(cx - 3, 4, 7, 5), 2, 2), fillPaint(0x80A0C0E0));
        }
    }
    EXPECT_TRUE(run.pixels == separate.pixels);
}
