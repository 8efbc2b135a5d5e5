// The product display: oscillator curves against the oscillator's own
// formula, the tube meter mapping, the beat lines, and the sidebar's picture.

#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "resources/BinaryData.h"
#include "framework/ui/sketch/TWL0004QelSketch.h"
#include "product/TWLParamConversion.h"
#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A sketch without a processor behind it, fed from parameter cells that the test owns. Tests write
// real values with setReal() and then call frame(); until then the sketch still shows the earlier
// values.
struct Display
{
    Display() : sketch(QelSketchAbstract::Config{}, QelAudioProcessor::AudioParamsForUI{}, nullptr)
    {
        // Gives each cell a defined value before the first poll; the four set below then replace
        // theirs.
        for (int i = 0; i < numParams; ++i)
            cells[i].store(packFloatPair(0.0f, 0.0f));
        setReal(Depth, 100);
        setReal(Wave, 50);
        setReal(Symmetry, 50);
        setReal(Bias, 50);
    }
    void setReal(int index, float real)
    {
        // Cells hold normalised values, and both halves of the pair get the same one. Tests that
        // need halves that differ or lie out of range store into the cell directly.
        const float v = convertTo0to1(uint32_t(index), real);
        cells[index].store(packFloatPair(v, v));
    }
    // One frame with the values in the cells, jumping to them.
    void frame()
    {
        // Set again on each call, so successive frames in a test do not ease from one setting to
        // the next. The poll comes first because the update works from the polled values.
        sketch.snapNext = true;
        sketch.pollParameters(true, cells);
        sketch.updateSketch(1.0f / 60.0f);
    }
    TWL0004QelSketch sketch;
    ParameterCell cells[numParams];
};

// The oscillator of the engine without its smoothing, in double: phase grid,
// symmetry warp, wave morph with the bias exponent.
double oscillator(double p, double k, double s, double v)
{
    // The warp stretches 0..s onto the first half of the period and s..1 onto the second. With s =
    // 0.25, a phase of 0.25 becomes 0.5 and 0.625 becomes 0.75. s must lie strictly between 0 and
    // 1, as both s and 1 - s are divisors.
    p = p <= s ? p * 0.5 / s : p * 0.5 / (1.0 - s) + (0.5 - s * 0.5 / (1.0 - s));
    // Zero at whole numbers and one at halves; it serves as the triangle wave and also as the
    // weight of the middle shape below.
    const auto tri = [](double x) { return std::fabs(2.0 * (x - std::round(x))); };
    const double t = std::pow(tri(p), k);
    const double c = std::pow(0.5 - 0.5 * std::cos(2.0 * M_PI * p), k);
    // v fades through three shapes: 0 is the triangle alone, 0.5 the cosine alone, 1 the triangle
    // rounded to a square. At 0.25 the triangle and the cosine each count half.
    return t * std::clamp(1.0 - 2.0 * v, 0.0, 1.0) + c * tri(v) + std::nearbyint(t) * std::clamp(2.0 * v - 1.0, 0.0, 1.0);
}
} // namespace

// The points reach past both sides of the 54-wide picture and are centred on x = 27. 109 points
// have 108 gaps over a width of 109, so neighbours are slightly more than one unit apart.
TEST(ProductDisplay, PointCountAndPositions)
{
    Display d;
    EXPECT_EQ(d.sketch.pointCount, 109);
    EXPECT_EQ(TWL0004Sidebar::pointCountFor(53), 109);
    EXPECT_FLOAT_EQ(d.sketch.sidebar->xs[0], -27.5f);
    EXPECT_FLOAT_EQ(d.sketch.sidebar->xs[108], 81.5f);
}

TEST(ProductDisplay, CurveMatchesTheOscillatorBeforeNormalisation)
{
    Display d;
    auto& s = d.sketch;
    const struct
    {
        // All three in percent. The cases take each pure shape, the mixtures between them, and
        // symmetry and bias close to their ends, where the warp and the exponent are steepest.
        float wave, symmetry, bias;
    } cases[] = {{0, 50, 50},  {50, 50, 50}, {100, 50, 50}, {25, 30, 50}, {75, 70, 20},
                 {60, 10, 90}, {10, 90, 70}, {40, 50, 5},   {90, 95, 95}, {50, 1.9f, 3.7f}};
    const int n = s.pointCount;
    std::vector<float> curve(static_cast<size_t>(n));
    for (const auto& c : cases)
    {
        // The exponent and the symmetry come from the sketch's own functions and go into both
        // sides of the comparison, so this test checks the curve's shape and not those two
        // conversions.
        const float k = TWL0004QelSketch::biasExponentFor(c.bias, n);
        const float sym = TWL0004QelSketch::symmetryFor(c.symmetry, n);
        const float w = 1.5f - 0.25f; // Phase Offset 90 degrees
        s.shapeCurve(w, k, sym, c.wave, curve.data());
        // The phase grid has one step per gap between points, here 1/108. The start is rounded to
        // that grid: 1.25 is 135 steps exactly, and the added turn makes it 2.25.
        const double o = 1.0 / double(n - 1);
        const double start = std::round(w / o) * o + 1.0;
        for (int i = 0; i < n; ++i)
        {
            // Each point advances two grid steps, so the 109 points span two full periods.
            double p = start + double(i) * 2.0 * o;
            p -= std::trunc(p);
            // Puts the phase back on the grid after the subtraction, so that rounding errors
            // cannot move it across a threshold such as the symmetry point.
            p = std::nearbyint(p / o) * o;
            // The first grid step counts as zero. From this start the points land on odd steps
            // only and would otherwise miss the zero of the wave: 1/108 is taken as 0.
            if (p <= o + 1e-12)
                p = 0.0;
            EXPECT_NEAR(curve[size_t(i)], oscillator(p, k, sym, c.wave / 100.0), 1e-5)
                << "wave " << c.wave << " symmetry " << c.symmetry << " bias " << c.bias << " point " << i;
        }
    }
}

TEST(ProductDisplay, StereoPhaseZeroAndFullTurnGiveIdenticalCurves)
{
    Display d;
    d.setReal(Wave, 20);
    d.setReal(StereoPhase, 0);
    d.frame();
    // Copied, because the next frame writes the sketch's curves again.
    const std::vector<float> left0(d.sketch.leftCurve.begin(), d.sketch.leftCurve.end());
    EXPECT_TRUE(std::equal(left0.begin(), left0.end(), d.sketch.rightCurve.begin()));
    d.setReal(StereoPhase, 360);
    d.frame();
    EXPECT_TRUE(std::equal(left0.begin(), left0.end(), d.sketch.rightCurve.begin()));
    EXPECT_TRUE(std::equal(left0.begin(), left0.end(), d.sketch.leftCurve.begin()));
    // The counter-check: half a turn must change the right curve, or the equalities above would
    // also hold for a sketch that ignores the parameter.
    d.setReal(StereoPhase, 180);
    d.frame();
    EXPECT_FALSE(std::equal(left0.begin(), left0.end(), d.sketch.rightCurve.begin()));
}

// Taken as they are, symmetries of 0 and 100 percent would make a divisor of the warp zero. All
// twelve combinations with the ends of bias and the three wave shapes must still give finite
// curves within 0..1.
TEST(ProductDisplay, ExtremeSymmetryAndBiasStayFinite)
{
    Display d;
    for (const float symmetry : {0.0f, 100.0f})
        for (const float bias : {0.0f, 100.0f})
            for (const float wave : {0.0f, 50.0f, 100.0f})
            {
                d.setReal(Symmetry, symmetry);
                d.setReal(Bias, bias);
                d.setReal(Wave, wave);
                d.frame();
                for (unsigned i = 0; i < unsigned(d.sketch.pointCount); ++i)
                {
                    ASSERT_TRUE(std::isfinite(d.sketch.leftCurve[i]));
                    ASSERT_GE(d.sketch.leftCurve[i], 0.0f);
                    // The small excess allows for float rounding at the peak.
                    ASSERT_LE(d.sketch.leftCurve[i], 1.0f + 1e-6f);
                    ASSERT_TRUE(std::isfinite(d.sketch.sidebar->leftYs[i]));
                }
                EXPECT_TRUE(std::isfinite(d.sketch.sidebar->alignmentOffset));
            }
}

// The cells are written past setReal(), with NaN, infinity and numbers outside 0..1. Only
// finiteness is asked for; which values the sketch puts in their place is left open here.
TEST(ProductDisplay, BadCellsKeepTheCurvesFinite)
{
    Display d;
    d.cells[Symmetry].store(packFloatPair(std::nanf(""), 5.0f));
    d.cells[Bias].store(packFloatPair(-4.0f, 9.0f));
    d.cells[Depth].store(packFloatPair(INFINITY, 0.5f));
    d.frame();
    for (unsigned i = 0; i < unsigned(d.sketch.pointCount); ++i)
        ASSERT_TRUE(std::isfinite(d.sketch.leftCurve[i]) && std::isfinite(d.sketch.rightCurve[i]));
}

TEST(ProductDisplay, DepthZeroGivesFlatCurvesAtTheTop)
{
    Display d;
    d.setReal(Depth, 0);
    // A phase between the channels would separate the two curves at any real depth, so their
    // equality here comes from the depth alone.
    d.setReal(StereoPhase, 90);
    d.frame();
    for (unsigned i = 0; i < unsigned(d.sketch.pointCount); ++i)
    {
        EXPECT_FLOAT_EQ(d.sketch.leftCurve[i], 1.0f);
        EXPECT_FLOAT_EQ(d.sketch.rightCurve[i], 1.0f);
        EXPECT_FLOAT_EQ(d.sketch.sidebar->leftYs[i], 3.75f);
    }
}

TEST(ProductDisplay, TubeColourZeroMapsEveryAudibleLevelToOneValue)
{
    Display d;
    d.setReal(TubeColor, 0);
    d.frame();
    // 0.115129255 is ln(10) / 20, so the exponential turns -72 dB into an amplitude of about
    // 0.000251. Divided by 0.135 and square-rooted, that gives 0.0431.
    const float expected = std::sqrt(std::exp(-72.0f * 0.115129255f) / 0.13499999f);
    EXPECT_NEAR(expected, 0.043f, 0.001f);
    for (const float dB : {-71.9f, -40.0f, 0.0f, 24.0f})
        EXPECT_NEAR(d.sketch.tubeMeterValue(dB), expected, 1e-6f) << dB;
    // The threshold belongs to silence: -72 itself gives zero, while -71.9 above already gives the
    // full constant.
    for (const float dB : {-72.0f, -96.0f, -INFINITY})
        EXPECT_EQ(d.sketch.tubeMeterValue(dB), 0.0f) << dB;

    // With colour turned up the value follows the level again, and it must not pass 1 even at the
    // meter's maximum.
    d.setReal(TubeColor, 100);
    d.frame();
    EXPECT_GT(d.sketch.tubeMeterValue(0.0f), d.sketch.tubeMeterValue(-30.0f));
    EXPECT_LE(d.sketch.tubeMeterValue(24.0f), 1.0f);
}

TEST(ProductDisplay, RateModeHzHidesBeatLinesAndBpmShowsThemAtOnce)
{
    Display d;
    d.setReal(RateMode, 1);
    d.frame();
    auto& sidebar = *d.sketch.sidebar;
    EXPECT_FALSE(sidebar.bpm);
    // Only the layer of the beat lines is drawn, onto an empty picture, so any alpha in the row
    // would come from a line.
    TestImage image(54, 54, kRGBA_8888_SkColorType);
    sidebar.layers[2].draw(image.canvas());
    for (int x = 0; x < 54; ++x)
        ASSERT_EQ(image.rgba(x, 20)[3], 0) << x;

    // Eased values would still be on their way; the mode follows its target.
    d.sketch.snapNext = false;
    // frame() is not used here because it would set snapNext again and hide whether the mode waits
    // for the easing.
    d.setReal(RateMode, 0);
    d.sketch.pollParameters(true, d.cells);
    d.sketch.updateSketch(1.0f / 60.0f);
    EXPECT_TRUE(sidebar.bpm);
    // The layer must also be marked for drawing, or the lines would exist without appearing.
    EXPECT_NE(sidebar.layers[2].state, 0);
    TestImage shown(54, 54, kRGBA_8888_SkColorType);
    sidebar.layers[2].draw(shown.canvas());
    // A beat line stands at the alignment offset, a fraction of the width, so this column must be
    // covered.
    const int x = int(sidebar.alignmentOffset * 54);
    EXPECT_GT(shown.rgba(x, 20)[3], 0);
}

// The curves are drawn again only when the marker moved a visible step (a
// quarter of a layout pixel along the trail), across the wrap of the phase too.
TEST(ProductDisplay, SidebarAnimatesOnlyWhenTheMarkerMovesVisibly)
{
    Display d;
    d.frame();
    auto& sidebar = *d.sketch.sidebar;
    const auto animates = [&] { return sidebar.layers[1].animatesContinuously(); };
    TestImage image(54, 54, kRGBA_8888_SkColorType);
    // The marker stands at lfoPhase plus the alignment offset. Subtracting the offset lets the
    // cases name the marker's own position.
    const auto draw = [&](float phase) {
        sidebar.lfoPhase = phase - sidebar.alignmentOffset;
        sidebar.layers[1].draw(image.canvas());
    };
    EXPECT_TRUE(animates()) << "never drawn";
    draw(0.5f);
    // The trail's intervals in one turn. Dividing the smallest visible move by them turns a
    // distance on screen into a change of phase.
    const float points = float(sidebar.phasor->trailEnd - 1 - sidebar.phasor->trailFirst);
    const float step = TWL0004Sidebar::minimumVisibleMove / points;
    const struct
    {
        // Half a step must stay still and one and a half must draw, in both directions. The cases
        // at 0.999 go over the end of the period, where a plain subtraction of wrapped phases
        // would see almost a whole turn.
        float drawn, now;
        bool moved;
    } cases[] = {{0.5f, 0.5f, false},         {0.5f, 0.5f + 0.5f * step, false}, {0.5f, 0.5f + 1.5f * step, true},
                 {0.5f, 0.5f - 1.5f * step, true}, {0.999f, 0.999f + 0.5f * step, false},
                 {0.999f, 0.999f + 2.0f * step, true}};
    for (const auto& c : cases)
    {
        // Draws first, so that each case is measured from its own position and not from the one
        // before.
        draw(c.drawn);
        sidebar.lfoPhase = c.now - sidebar.alignmentOffset;
        EXPECT_EQ(animates(), c.moved) << c.drawn << " -> " << c.now;
    }
}

namespace
{
// The largest difference of one channel between two pictures of one size.
int largestDifference(const TestImage& a, const TestImage& b)
{
    // Compares bytes without regard to what channel they are, so both pictures must share size and
    // colour type; the loop's length is taken from the first.
    const auto* p = reinterpret_cast<const uint8_t*>(a.pixels.data());
    const auto* q = reinterpret_cast<const uint8_t*>(b.pixels.data());
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size() * 4; ++i)
        largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    return largest;
}
} // namespace

// A kept stroke composited over a picture sets the pixels stroking onto it
// sets, within the one level by which Cairo's blend of an opaque colour and
// pixman's composite round apart, and strokes again when anything it was
// stroked with changes.
TEST(ProductDisplay, KeptStrokeSetsThePixelsStrokingSets)
{
    // The path runs from x = -20 to 82, beyond both sides of the smallest picture, so strokes cut
    // off by the edges are covered as well.
    SkPath wave;
    wave.moveTo(-20, 30);
    for (int i = 1; i <= 60; ++i)
        wave.lineTo(-20 + 1.7f * float(i), 30 + 18 * std::sin(0.21f * float(i)));
    SkPath other = wave;
    other.lineTo(90, 5);
    const auto paintOf = [](SkColor4f colour, float width) {
        SkPaint p;
        p.setAntiAlias(true);
        p.setStyle(SkPaint::kStroke_Style);
        p.setStrokeWidth(width);
        p.setStrokeJoin(SkPaint::kRound_Join);
        p.setColor4f(colour);
        return p;
    };
    // What lies under the stroke: colours, translucency and edges.
    const auto picture = [](SkColorType type, int side, const SkMatrix& m) {
        auto image = std::make_unique<TestImage>(side, side, type);
        SkCanvas* c = image->canvas();
        c->clear(0x00000000);
        // The matrix stays on the canvas that is returned, so the stroke drawn later is
        // transformed like the background.
        c->setMatrix(m);
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor4f({0.2f, 0.5f, 0.9f, 1.0f});
        c->drawRect(SkRect::MakeXYWH(3.5f, 4.25f, 30, 40), fill);
        fill.setColor4f({0.9f, 0.3f, 0.1f, 0.6f});
        c->drawCircle(35, 30, 17.3f, fill);
        return image;
    };
    struct Case
    {
        const char* name;
        SkColorType type;
        int side;
        SkMatrix matrix;
        SkColor4f colour;
        float width;
        const SkPath* path;
        // Whether this row must stroke anew, judged against the row before it.
        bool strokesAgain;
    };
    const SkColor4f opaque{0.95f, 0.9f, 1.0f, 1.0f}, translucent{1.0f, 0.6f, 0.0f, 0.5f};
    // The order matters: each row changes something against its predecessor or repeats it exactly.
    // A row moved or inserted changes what its neighbours must expect.
    const Case cases[] = {
        {"first", kRGBA_8888_SkColorType, 54, SkMatrix(), opaque, 4, &wave, true},
        {"same", kRGBA_8888_SkColorType, 54, SkMatrix(), opaque, 4, &wave, false},
        {"colour", kRGBA_8888_SkColorType, 54, SkMatrix(), translucent, 4, &wave, true},
        {"same translucent", kRGBA_8888_SkColorType, 54, SkMatrix(), translucent, 4, &wave, false},
        {"width", kRGBA_8888_SkColorType, 54, SkMatrix(), translucent, 2.5f, &wave, true},
        {"path", kRGBA_8888_SkColorType, 54, SkMatrix(), translucent, 2.5f, &other, true},
        {"scale", kRGBA_8888_SkColorType, 108, SkMatrix::Scale(2, 2), translucent, 2.5f, &other, true},
        {"same scaled", kRGBA_8888_SkColorType, 108, SkMatrix::Scale(2, 2), translucent, 2.5f, &other, false},
        {"rotated", kRGBA_8888_SkColorType, 108, SkMatrix::RotateDeg(11, {54, 54}), opaque, 4, &wave, true},
        {"size", kRGBA_8888_SkColorType, 100, SkMatrix::RotateDeg(11, {54, 54}), opaque, 4, &wave, true},
        {"channel order", kBGRA_8888_SkColorType, 100, SkMatrix::RotateDeg(11, {54, 54}), opaque, 4, &wave, true},
        {"same order", kBGRA_8888_SkColorType, 100, SkMatrix::RotateDeg(11, {54, 54}), opaque, 4, &wave, false},
    };
    // One object for all rows, since what it keeps from one draw to the next is what is tested.
    TWLKeptStroke kept;
    for (const auto& c : cases)
    {
        const SkPaint paint = paintOf(c.colour, c.width);
        // Two equal backgrounds, one stroked directly and one through the kept stroke, so any
        // difference comes from the stroke.
        auto direct = picture(c.type, c.side, c.matrix);
        direct->canvas()->drawPath(*c.path, paint);
        auto composited = picture(c.type, c.side, c.matrix);
        kept.draw(*composited->canvas(), *c.path, paint);
        EXPECT_EQ(kept.stroked, c.strokesAgain) << c.name;
        EXPECT_LE(largestDifference(*direct, *composited), 1) << c.name;
    }

    // A paint the kept pixels cannot stand for is stroked each time.
    SkPaint dashed = paintOf(opaque, 3);
    const float dashes[2] = {3.0f, 2.0f};
    dashed.setPathEffect(SkDashPathEffect::Make(dashes, 2, 0.0f));
    // The second round repeats the first exactly; a paint that could be kept would report no new
    // stroke there. The pixels must match to the bit, without the one level allowed above.
    for (int i = 0; i < 2; ++i)
    {
        auto direct = picture(kRGBA_8888_SkColorType, 54, SkMatrix());
        direct->canvas()->drawPath(wave, dashed);
        auto drawn = picture(kRGBA_8888_SkColorType, 54, SkMatrix());
        kept.draw(*drawn->canvas(), wave, dashed);
        EXPECT_TRUE(kept.stroked);
        EXPECT_TRUE(direct->pixels == drawn->pixels);
    }
}

namespace
{
// The sidebar at twice its size over the panel's own background of a scheme,
// with a fixed parameter set and oscillator position.
TestImage sidebarPicture(int scheme)
{
    Display d;
    d.setReal(Wave, 30);
    d.setReal(Symmetry, 40);
    d.setReal(Bias, 60);
    d.setReal(Depth, 80);
    d.setReal(StereoPhase, 90);
    d.setReal(RateMode, 0);
    d.frame();
    auto& sidebar = *d.sketch.sidebar;
    // This and the colours are set after frame(), so that the update cannot replace them before
    // the drawing.
    sidebar.lfoPhase = 0.3f;
    sidebar.darkColours = false; // inside the sidebar area: light in both schemes
    const auto drawing = decompressJSON(BinaryData::QeDrawing_json_gz, size_t(BinaryData::QeDrawing_json_gzSize));
    // Scheme 1 takes the dark background and any other number the default one.
    const auto background = QeDrawingLayer::fromJSON(drawing["bg"], scheme == 1 ? "dark" : "default", {});
    TestImage image(108, 108, kRGBA_8888_SkColorType);
    image.canvas()->clear(SK_ColorBLACK);
    image.canvas()->scale(2, 2);
    image.canvas()->save();
    // The background is laid out in the panel's coordinates. The shift brings the sidebar's corner
    // to the origin, and the restore undoes it because the sidebar draws from its own origin.
    image.canvas()->translate(-sidebar.layout->bounds.x, -sidebar.layout->bounds.y);
    background.draw(image.canvas());
    image.canvas()->restore();
    // Asks for all layers, whatever their marks say after the frame above.
    sidebar.redrawAll = true;
    sidebar.drawLayers(image.canvas(), true);
    return image;
}
} // namespace

TEST(ProductDisplay, SidebarPictureLight)
{
    const auto result = compareWithReference(sidebarPicture(0), "sketch-sidebar-light");
    EXPECT_TRUE(result.ok) << result.message;
}

// Only the background differs from the light picture, as the sidebar's own colours are fixed to
// the light set in both.
TEST(ProductDisplay, SidebarPictureDark)
{
    const auto result = compareWithReference(sidebarPicture(1), "sketch-sidebar-dark");
    EXPECT_TRUE(result.ok) << result.message;
}
