#include "product/TWLTubeCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace
{
constexpr size_t numRows = std::size(tubeCurveRows);

double rowX(size_t r) { return (double(tubeCurveRows[r].index) - tubeCurveOffset) / tubeCurveScale; }

// Slopes at the rows of a shape-preserving (monotone) cubic Hermite
// interpolation: the weighted harmonic mean of the neighbouring secants where
// they share a sign, 0 where they do not (so the minimum between a falling and
// a rising secant is a turning point of the curve), the three-point formula
// limited to the same sign at the two ends. Such slopes keep every piece
// monotone between its rows, so the curve has no turning point but the one the
// rows show. The slope at x = 0 is fixed instead; it lies between its two
// secants, which keeps that piece monotone too.
std::array<double, numRows> rowSlopes()
{
    std::array<double, numRows - 1> h{}, secant{};
    for (size_t r = 0; r + 1 < numRows; ++r)
    {
        h[r] = rowX(r + 1) - rowX(r);
        secant[r] = (tubeCurveRows[r + 1].value - tubeCurveRows[r].value) / h[r];
    }
    std::array<double, numRows> d{};
    for (size_t r = 1; r + 1 < numRows; ++r)
    {
        const double s0 = secant[r - 1], s1 = secant[r];
        if (s0 * s1 <= 0.0)
        {
            d[r] = 0.0;
            continue;
        }
        const double w0 = 2.0 * h[r] + h[r - 1], w1 = h[r] + 2.0 * h[r - 1];
        d[r] = (w0 + w1) / (w0 / s0 + w1 / s1);
    }
    const auto endSlope = [](double h0, double h1, double s0, double s1) {
        double e = ((2.0 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
        if (e * s0 <= 0.0)
            e = 0.0;
        else if (s0 * s1 <= 0.0 && std::fabs(e) > 3.0 * std::fabs(s0))
            e = 3.0 * s0;
        return e;
    };
    d[0] = endSlope(h[0], h[1], secant[0], secant[1]);
    d[numRows - 1] = endSlope(h[numRows - 2], h[numRows - 3], secant[numRows - 2], secant[numRows - 3]);
    for (size_t r = 0; r < numRows; ++r)
        if (tubeCurveRows[r].index == tubeCurveZeroIndex)
            d[r] = tubeCurveSlopeAtZero;
    return d;
}

std::array<double, tubeCurveSize> buildCurve()
{
    const std::array<double, numRows> d = rowSlopes();
    std::array<double, tubeCurveSize> s{};
    size_t r = 0;
    for (unsigned i = 0; i < tubeCurveSize; ++i)
    {
        while (r + 2 < numRows && i > tubeCurveRows[r + 1].index)
            ++r;
        const double x0 = rowX(r), x1 = rowX(r + 1), h = x1 - x0;
        const double x = (double(i) - tubeCurveOffset) / tubeCurveScale;
        const double t = (x - x0) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double y0 = tubeCurveRows[r].value, y1 = tubeCurveRows[r + 1].value;
        double y = (2.0 * t3 - 3.0 * t2 + 1.0) * y0 + (t3 - 2.0 * t2 + t) * h * d[r] +
                   (-2.0 * t3 + 3.0 * t2) * y1 + (t3 - t2) * h * d[r + 1];
        // Exactly the row's value at a row, whatever the rounding above.
        if (i == tubeCurveRows[r].index)
            y = y0;
        else if (i == tubeCurveRows[r + 1].index)
            y = y1;
        s[i] = y + tubeCurveAtZero;
    }
    return s;
}
} // namespace

const double* tubeStaticCurve()
{
    static const std::array<double, tubeCurveSize> curve = buildCurve();
    return curve.data();
}
