/*
 * Checks path geometry by numbers instead of pixels: bounds, measured lengths, paths built from
 * raw arrays, and the dash and discrete effects. Input that cannot be used is expected to show in
 * the result, as an empty path or a null effect. The effect tests send a path through filterPath()
 * and then measure or bound what comes out.
 */
#include "SkPath.h"
#include "SkPathEffect.h"
#include "SkPathMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(PathGeometry, BoundsCoverPointsAndCurveExtrema)
{
    SkPath circle;
    circle.addCircle(50, 40, 10);
    // The control points of the circle's conics lie on the corners of its bounding square, so the
    // box is exact: 50 - 10 = 40 on the left, 40 + 10 = 50 at the bottom.
    EXPECT_EQ(circle.getBounds(), SkRect::MakeLTRB(40, 30, 60, 50));
    EXPECT_NEAR(circle.computeTightBounds().left(), 40, 0.01);

    SkPath curve;
    curve.moveTo(0, 0).quadTo(10, 20, 20, 0);
    EXPECT_EQ(curve.getBounds(), SkRect::MakeLTRB(0, 0, 20, 20));   // control points included
    // At t = 0.5 a quadratic weighs its control point by 2 * 0.5 * 0.5 = 0.5, so the height there
    // is 0.5 * 20 = 10.
    EXPECT_NEAR(curve.computeTightBounds().bottom(), 10, 0.01);     // the curve reaches half way

    SkPath moved = circle.makeTransform(SkMatrix::Translate(5, -5));
    EXPECT_EQ(moved.getBounds(), SkRect::MakeLTRB(45, 25, 65, 45));
    EXPECT_TRUE(SkPath().getBounds().isEmpty());
}

TEST(PathGeometry, MeasuredLengthsOfCircleLineAndRoundedRect)
{
    struct Case
    {
        const char* name;
        SkPath path;
        double length;
    };
    SkPath circle, line, rrect, conicArc;
    circle.addCircle(0, 0, 50);
    // The steps are 30 across and 40 down, which gives a length of 50.
    line.moveTo(1, 2).lineTo(31, 42);
    rrect.addRRect(SkRRect::MakeRectXY(SkRect::MakeWH(100, 60), 10, 10));
    // The weight cos 45° turns this conic into an exact quarter circle of radius 10.
    conicArc.moveTo(10, 0).conicTo(10, 10, 0, 10, std::sqrt(0.5f));
    // The rounded rectangle keeps straight sides of 100 - 20 = 80 and 60 - 20 = 40, and its four
    // corners add up to one circle of radius 10.
    const Case cases[] = {
        {"circle", circle, 2 * M_PI * 50},
        {"line", line, 50},
        {"rounded rect", rrect, 2 * (80 + 40) + 2 * M_PI * 10},
        {"quarter circle conic", conicArc, M_PI * 5},
    };
    for (const Case& c : cases)
    {
        SkPathMeasure m(c.path, false);
        // The tolerance grows with the length, because curves are measured by approximation: about
        // 0.06 for the circle's 314.
        EXPECT_NEAR(m.getLength(), c.length, c.length * 2e-4) << c.name;
    }
}

TEST(PathGeometry, MakeFromArraysRejectsWhatItCannotRead)
{
    const SkPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const uint8_t ok[] = {0, 1, 1, 1, 5};
    // Asks for one more point than the four that are passed.
    const uint8_t tooMany[] = {0, 1, 1, 1, 1, 5};
    const uint8_t conic[] = {0, 3, 5};
    const uint8_t unknown[] = {0, 9};
    const SkPoint nanPts[] = {{0, 0}, {NAN, 0}};
    const uint8_t line[] = {0, 1};
    const float weight = 0.5f;

    struct Case
    {
        const char* name;
        SkPath path;
        bool empty;
    };
    // The two conic rows share their points and verbs and differ only in the weight, so the weight
    // alone decides between them.
    const Case cases[] = {
        {"square", SkPath::Make(pts, 4, ok, 5, nullptr, 0, SkPathFillType::kWinding), false},
        {"too few points", SkPath::Make(pts, 4, tooMany, 6, nullptr, 0, SkPathFillType::kWinding), true},
        {"conic without weights", SkPath::Make(pts, 4, conic, 3, nullptr, 0, SkPathFillType::kWinding), true},
        {"conic with a weight", SkPath::Make(pts, 4, conic, 3, &weight, 1, SkPathFillType::kWinding), false},
        {"unknown verb", SkPath::Make(pts, 4, unknown, 2, nullptr, 0, SkPathFillType::kWinding), true},
        {"NaN coordinate", SkPath::Make(nanPts, 2, line, 2, nullptr, 0, SkPathFillType::kWinding), true},
        {"null arrays", SkPath::Make(nullptr, 4, ok, 5, nullptr, 0, SkPathFillType::kWinding), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path.isEmpty(), c.empty) << c.name;
    // These indexes follow the table's order: 0 is the square, 3 the conic with its weight.
    EXPECT_EQ(cases[0].path.countPoints(), 4);
    EXPECT_EQ(cases[3].path.conicWeights().size(), 1u);
}

TEST(PathEffects, DashRefusesBadIntervalsAndSplitsALine)
{
    const float good[] = {10, 5};
    const float odd[] = {10, 5, 3};
    const float negative[] = {10, -5};
    const float infinite[] = {INFINITY, 5};
    const float zero[] = {0, 0};
    // Refusal is a null effect: for an odd count, a negative or infinite length, intervals that
    // add up to zero, and a NaN phase.
    EXPECT_TRUE(SkDashPathEffect::Make(good, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(odd, 3, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(negative, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(infinite, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(zero, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(good, 2, NAN));

    // 40 long with 10 on, 5 off and a phase of 5: 5 on, 5 off, 10 on, 5 off, 10 on, 5 off.
    SkPath line, dashed;
    line.moveTo(0, 0).lineTo(40, 0);
    ASSERT_TRUE(SkDashPathEffect::Make(good, 2, 5)->filterPath(&dashed, line));
    SkPathMeasure m(dashed, false);
    std::vector<float> lengths;
    // The measure starts on the first contour, so its length is read before moving on.
    do lengths.push_back(m.getLength());
    while (m.nextContour());
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 5, 1e-4);
    EXPECT_NEAR(lengths[1], 10, 1e-4);
    EXPECT_NEAR(lengths[2], 10, 1e-4);
}

TEST(PathEffects, DiscreteOutlineIsStableAndStaysNearThePath)
{
    SkPath square, a, b;
    square.addRect(SkRect::MakeWH(100, 100));
    auto effect = SkDiscretePathEffect::Make(10, 3, 0);
    ASSERT_TRUE(effect->filterPath(&a, square));
    ASSERT_TRUE(effect->filterPath(&b, square));
    // Two runs on the same path must agree, so a shape drawn again keeps its outline.
    EXPECT_EQ(a, b);
    // The square's outline is 400 long; cut into pieces of 10 it has at least 40 points.
    EXPECT_GE(a.countPoints(), 40);
    const SkRect bounds = a.getBounds();
    // Points may move by the deviation of 3; the extra 0.01 is for rounding.
    EXPECT_GE(bounds.left(), -3.01f);
    EXPECT_LE(bounds.right(), 103.01f);
    EXPECT_FALSE(SkDiscretePathEffect::Make(0, 3, 0));
}
} // namespace
