#include "product/TWLParamGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// 10^9 keeps numerator × factor inside 64 bits for any 32-bit numerator; a
// value large enough to reach it (10^11 and more) lies far outside every range.
constexpr double maxDecadeExponent = 9.0;

// Power-of-two steps stay inside the 32-bit range of the rational.
constexpr double maxOctaveExponent = 30.0;

// Halves away from zero, the grid's rounding rule.
double roundHalfAway(double x) { return std::round(x); }
} // namespace

StepRatio paramGridStep(const ParamSpec& spec, int32_t granularity, float value) noexcept
{
    const int pair = granularity == granularityFine ? 0 : granularity == granularityCoarse ? 1 : 2;
    int64_t n = spec.steps[2 * pair];
    int64_t d = spec.steps[2 * pair + 1];
    const double fineRatio = double(spec.steps[0]) / double(spec.steps[1]);
    const double magnitude = std::fabs(double(value));
    // Not-a-number compares false everywhere below, so it takes the plain step.
    auto tenfoldFinerUnlessBelowFine = [&] {
        if (!(double(n) / double(10 * d) < fineRatio))
            d *= 10;
    };

    if (spec.decadeSteps || spec.fixedFineStep)
    {
        if (granularity == granularityCoarse && double(n) / double(d) > magnitude)
        {
            tenfoldFinerUnlessBelowFine();
        }
        else if (granularity == granularityFine && spec.fixedFineStep)
        {
        }
        else
        {
            // The exponent is not a number or -inf for v <= 0: factor 1.
            const double exponent = std::floor(std::log10(double(value))) - 2.0;
            if (exponent > 0.0)
                n *= int64_t(roundHalfAway(std::pow(10.0, std::min(exponent, maxDecadeExponent))));
        }
        if (spec.fineBelowTen && spec.fixedFineStep && magnitude < 10.0)
            d *= 10;
    }
    else if (spec.fineBelowTen)
    {
        if (magnitude < 10.0)
            d *= 10;
    }
    else if (spec.fineBelowOneA || spec.fineBelowOneB)
    {
        if (granularity != granularityFine && magnitude < 1.0)
            tenfoldFinerUnlessBelowFine();
    }
    else if (spec.octaveSteps)
    {
        const double octave = std::log2(double(value));
        // log2 of zero, a negative value or not a number has no octave: the
        // step stays as stored rather than converting an infinity to int.
        if (granularity != granularityFine && n == d && std::isfinite(octave))
        {
            const double r = std::clamp(roundHalfAway(octave), -maxOctaveExponent, maxOctaveExponent);
            const int64_t power = int64_t(1) << int(std::fabs(r));
            n = r < 0.0 ? 1 : power;
            d = r < 0.0 ? power : 1;
        }
    }
    return {n, d};
}

float snapToParamGrid(const ParamSpec& spec, int32_t granularity, float value) noexcept
{
    float lo = spec.minValue;
    float hi = spec.maxValue;
    if (spec.rangeDivisor > 0.0f)
    {
        lo = std::max(spec.minValue, spec.minValue / spec.rangeDivisor);
        hi = std::min(spec.maxValue, spec.maxValue / spec.rangeDivisor);
    }
    if (hi < lo)
        std::swap(lo, hi);
    if (std::isnan(value))
        return lo;

    const StepRatio step = paramGridStep(spec, granularity, value);
    const float n = float(step.numerator);
    const float d = float(step.denominator);
    const float q = value * d / n;

    float snapped = value;
    // A grid count outside the 32-bit range belongs to a value far beyond the
    // range: only the clamp decides, and no out-of-range conversion happens.
    if (std::fabs(q) < 2147483648.0f)
    {
        const auto count = int32_t(std::round(q));
        // Exact for every product that fits 32 bits, as the integer product is.
        snapped = float(double(step.numerator) * double(count)) / d;
    }
    if (snapped <= lo)
        return lo;
    if (snapped >= hi)
        return hi;
    return snapped;
}

float snapToParamGrid(uint32_t index, int32_t granularity, float value)
{
    return snapToParamGrid(paramSpecs.at(index), granularity, value);
}
