#pragma once

// The tube stage's static transfer curve S: tubeCurveSize doubles, entry i
// standing for the input x = (i - tubeCurveOffset) / tubeCurveScale, that is
// -4.0 .. 0.640781 with entry 4095 at x = 0. The curve falls to one minimum at
// x = -3.51 (entry 502) and rises monotonically from there to the last entry;
// its slope at x = 0 is 0.985 and S(0) = tubeCurveAtZero. A lookup reads it
// with q = x * tubeCurveScale + tubeCurveOffset, clamped to the two ends.
constexpr unsigned tubeCurveSize = 4752;
constexpr double tubeCurveScale = 1023.75;
constexpr double tubeCurveOffset = 4095.0;
constexpr unsigned tubeCurveZeroIndex = 4095;
constexpr double tubeCurveAtZero = -0.000480893954420913;

// One fixed point of the curve with S(0) taken off: the curve passes exactly
// through every row.
struct TubeCurveRow
{
    unsigned index;
    double value;
};
constexpr TubeCurveRow tubeCurveRows[] = {
    {0, -0.374240},    {502, -0.587245},  {1000, -0.564316}, {2000, -0.503328}, {3000, -0.442198},
    {3500, -0.401313}, {3800, -0.302634}, {4000, -0.098026}, {4095, 0.0},       {4200, 0.092937},
    {4300, 0.166409},  {4500, 0.269332},  {4700, 0.313561},  {4751, 0.315498},
};
constexpr double tubeCurveSlopeAtZero = 0.985;

// The curve, built on first use (not on the audio thread: engines copy it
// when they are built) and constant afterwards. Thread-safe.
const double* tubeStaticCurve();
