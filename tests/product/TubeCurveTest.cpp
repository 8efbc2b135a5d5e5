// The tube stage's static curve: its fixed rows, value and slope at 0, single
// minimum and monotonic rise, and the lookup at the table's ends.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "product/TWLTubeCurve.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

// The engine's table: the curve with S(0) taken off.
std::vector<double> tubeTable()
{
    const double* s = tubeStaticCurve();
    std::vector<double> t(s, s + tubeCurveSize);
    for (double& v : t)
        v -= s[tubeCurveZeroIndex];
    return t;
}

TEST(TubeCurve, PassesThroughEveryFixedRowWithZeroAtTheCentre)
{
    EXPECT_EQ(tubeStaticCurve()[tubeCurveZeroIndex], tubeCurveAtZero);
    const std::vector<double> t = tubeTable();
    EXPECT_EQ(t[tubeCurveZeroIndex], 0.0);
    for (const TubeCurveRow& row : tubeCurveRows)
        EXPECT_NEAR(t[row.index], row.value, 1e-12) << "entry " << row.index;
}

TEST(TubeCurve, FallsToOneMinimumThenRisesAndHasTheStatedSlopeAtZero)
{
    const std::vector<double> t = tubeTable();
    for (unsigned i = 1; i <= 502; ++i)
        ASSERT_LT(t[i], t[i - 1]) << "entry " << i;
    for (unsigned i = 503; i < tubeCurveSize; ++i)
        ASSERT_GT(t[i], t[i - 1]) << "entry " << i;
    const double slope = (t[tubeCurveZeroIndex + 1] - t[tubeCurveZeroIndex - 1]) * tubeCurveScale / 2.0;
    EXPECT_NEAR(slope, tubeCurveSlopeAtZero, 1e-3);
    // Smooth: no corner between neighbouring steps anywhere.
    for (unsigned i = 1; i + 1 < tubeCurveSize; ++i)
    {
        const double left = t[i] - t[i - 1], right = t[i + 1] - t[i];
        ASSERT_LT(std::fabs(right - left), 2e-5) << "entry " << i;
    }
}

TEST(TubeCurve, LookupClampsBeyondTheTableAndIsExactAtTheRows)
{
    const std::vector<double> t = tubeTable();
    struct Case
    {
        double x, expected;
    };
    const Case cases[] = {
        {0.0, 0.0}, {-4.0, t[0]}, {-9.0, t[0]}, {1.0, t[4751]}, {0.6408, t[4751]}, {(4200.0 - 4095.0) / 1023.75, t[4200]},
    };
    for (const Case& c : cases)
    {
        double out = 0.0;
        vTWL_simd->vTabi(&c.x, tubeCurveScale, tubeCurveOffset, t.data(), tubeCurveSize, &out, 1);
        EXPECT_NEAR(out, c.expected, 1e-12) << "x " << c.x;
    }
    EXPECT_NEAR(t[4751], 0.315498, 1e-12);
}

} // namespace
