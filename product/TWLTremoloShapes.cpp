/*
 * Turns tremolo settings into rates, phases and wave samples. A percentage, table index or host
 * position is first reduced to a few factors, and the array functions then work through one block
 * with them. A phase in [0, 2) passes through applySwing to [0, 1) and can then be bent by
 * warpSymmetry, with s from symmetryFor. combineWaves mixes the shaped waves with the weights from
 * waveWeights. Nothing is kept between calls.
 */
#include "product/TWLTremoloShapes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vector/TWLEngineLoops.h"
#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace TWLTremoloShapes
{
namespace
{
// Triplets hold the float-rounded lengths.
constexpr std::array<double, 16> noteLengths{
    1.0,    0.75,   0.6666666865348816, 0.5,      0.375,     0.3333333432674408, 0.25,     0.1875,
    0.1666666716337204, 0.125, 0.09375, 0.0833333358168602, 0.0625, 0.046875, 0.0416666641831398, 0.03125};
constexpr std::array<float, 8> hzMultipliers{0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};
constexpr std::array<double, 8> bpmMultipliers{0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};

constexpr float twoPi = 6.2831855f;
} // namespace

double noteLength(int32_t noteIndex)
{
    return noteIndex >= 0 && noteIndex < int32_t(noteLengths.size()) ? noteLengths[noteIndex] : 0.0;
}

float hzRateMultiplier(int32_t index)
{
    return index >= 0 && index < int32_t(hzMultipliers.size()) ? hzMultipliers[index] : 0.0f;
}

double bpmRateMultiplier(int32_t index)
{
    return index >= 0 && index < int32_t(bpmMultipliers.size()) ? bpmMultipliers[index] : 0.0;
}

float bpmRate(double tempo, double length, double multiplier)
{
    // Written as a negation so that a NaN length also gives 0.
    if (!(length > 0.0))
        return 0.0f;
    // 240 is 60 seconds times the 4 quarter notes of a whole note: tempo 120, length 0.25 and
    // multiplier 1 give 2 Hz.
    return static_cast<float>(tempo / (length * 240.0) * multiplier);
}

double syncedStartPhase(double multiplier, double ppq, double length)
{
    if (!(length > 0.0))
        return 0.0;
    // Counts pairs of cycles, hence the 0.5: ppq 3, length 0.25 and multiplier 1 give 1.5 pairs,
    // so the start is 1.0, the second cycle.
    const double cycles = 0.5 * multiplier * ppq / (4.0 * length);
    const double start = 2.0 * (cycles - std::trunc(cycles));
    // A position before the song start (negative ppq) still starts in [0, 2).
    return start < 0.0 ? start + 2.0 : start;
}

float biasExponent(float biasPercent)
{
    const double a = 2.0 - 0.02 * double(biasPercent);
    // The branches meet at a = 1 (Bias 50), but the exponent moves twice as fast below 50: Bias 25
    // gives 10, Bias 75 about 0.316.
    const double k = a >= 1.0 ? std::pow(10.0, 2.0 * a - 2.0) : 1.0 / std::pow(10.0, 1.0 - a);
    return static_cast<float>(k);
}

Swing swingFor(float swingPercent)
{
    // Stopping short of 1 keeps both divisors at about 0.001 or more. Swing 50 gives split 1.5 and
    // slopes 0.667 and 2.
    const float s = std::clamp(swingPercent * 0.01f, -0.999f, 0.999f);
    return Swing{1.0f + s, 1.0f / (1.0f + s), 1.0f / (1.0f - s)};
}

void applySwing(const Swing& swing, float* phase, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Both sides computed, one selected: the loop vectorises.
        const float p = phase[i];
        const float first = p * swing.firstSlope;
        const float second = (p - swing.split) * swing.secondSlope;
        phase[i] = p < swing.split ? first : second;
    }
}

float symmetryFor(float symmetryPercent, double sampleRate)
{
    // The clamp needs lo <= 1 - lo, so sampleRate must be at least 2.
    const double lo = 1.0 / sampleRate;
    return static_cast<float>(std::clamp(double(symmetryPercent * 0.01f), lo, 1.0 - lo));
}

namespace
{
inline float warp(float p, float s)
{
    const float below = 1.0f / (2.0f * s);
    const float above = 1.0f / (2.0f - 2.0f * s);
    // Makes the two lines meet at p = s: for s = 0.25 the offset is 0.333, and both give 0.5
    // there.
    const float offset = 0.5f - s / (2.0f - 2.0f * s);
    // Both sides computed, one selected: the loops vectorise.
    const float first = p * below;
    const float second = p * above + offset;
    return p <= s ? first : second;
}
} // namespace

void warpSymmetry(float* phase, unsigned n, float s)
{
    for (unsigned i = 0; i < n; ++i)
        phase[i] = warp(phase[i], s);
}

void warpSymmetry(float* phase, unsigned n, const float* s)
{
    for (unsigned i = 0; i < n; ++i)
        phase[i] = warp(phase[i], s[i]);
}

void waveWeights(const float* w, float* triangle, float* cosine, float* square, unsigned n)
{
    // w is read again by the later calls, so no output may overlap it. The weights sum to 1: w =
    // 0.75 gives 0, 0.5 and 0.5.
    vTWL_simd->vsMulsAdd(w, -2.0f, 1.0f, triangle, n);
    vTWL_simd->vClip(triangle, 0.0f, 1.0f, triangle, n);
    vTWL_simd->vTriNorm(w, cosine, n);
    vTWL_simd->vsMulsAdd(w, 2.0f, -1.0f, square, n);
    vTWL_simd->vClip(square, 0.0f, 1.0f, square, n);
}

void cosine(const float* in, float* out, unsigned n)
{
    // Run by the kernel variant, at its full width in double.
    TWLCosine(in, out, n);
}

void raisedCosine(const float* phase, float* out, unsigned n)
{
    raisedCosine(&phase, &out, 1, n);
}

void raisedCosine(const float* const* phases, float* const* out, unsigned sets, unsigned n)
{
    TWLRaisedCosine(phases, twoPi, out, sets, n);
}

void combineWaves(float* out, const float* c, const float* triangle, const float* cosine, const float* square,
                  unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Read first, since out[i] is both the triangle input and the result.
        const float t = out[i];
        float sum = t * triangle[i];
        sum += c[i] * cosine[i];
        sum += std::nearbyint(t) * square[i];
        out[i] = sum;
    }
}

} // namespace TWLTremoloShapes
