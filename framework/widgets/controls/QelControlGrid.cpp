/*
 * Turns modifier keys into a granularity and works out which real value a control lands on: the
 * nearest grid point or list entry, or the next one up or down. When neither a wrap nor a coarse
 * list decides the result, nextValue tries a plain snap and then repeats the fine walk of nextStep
 * until the value snapped at the requested mode changes. No state is kept between calls. Coarse
 * lists must be ascending, because they are binary-searched.
 */
#include "framework/widgets/controls/QelControlGrid.h"

#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <cmath>

namespace QelControlGrid
{
namespace
{
// The walk between grid points is bounded: the finest grid of the product
// has 2701 points, so no honest walk comes near this.
constexpr int maxWalk = 100000;

bool finer(const StepRatio& a, const StepRatio& b)
{
    // a/b compared by cross-multiplying; denominators are positive.
    return double(a.numerator) * double(b.denominator) < double(b.numerator) * double(a.denominator);
}

float advance(float v, const StepRatio& r, bool up)
{
    const float s = float(double(r.numerator) / double(r.denominator));
    return up ? v + s : v - s;
}
} // namespace

int32_t granularityFor(bool command, bool shift, bool alt, int granularityPref)
{
    const bool coarsePref = granularityPref == 1;
    if (command && !shift && !alt)
        return granularityFine;
    // Shift alone picks the opposite of the preference: with granularityPref 1 it gives standard,
    // otherwise coarse. Combinations such as command+shift fall through to the preference itself.
    if (shift && !command && !alt)
        return coarsePref ? granularityStandard : granularityCoarse;
    return coarsePref ? granularityCoarse : granularityStandard;
}

StepRatio stepRatio(uint32_t index, int32_t mode, float value)
{
    return paramGridStep(paramSpecs.at(index), mode, value);
}

float snapToStep(uint32_t index, int32_t mode, float real)
{
    return snapToParamGrid(paramSpecs.at(index), mode, real);
}

float nearestCoarseValue(const std::vector<float>& list, float x)
{
    if (list.empty())
        return x;
    // Written as a negated comparison so that NaN also ends here and yields the first entry.
    if (!(x > list.front()))
        return list.front();
    if (!(x < list.back()))
        return list.back();
    // x now lies strictly between the first and last entries, so upper is neither begin() nor
    // end() and upper - 1 is valid.
    const auto upper = std::lower_bound(list.begin(), list.end(), x);
    if (*upper == x)
        return x;
    const float hi = *upper;
    const float lo = *(upper - 1);
    return (hi - x) < (x - lo) ? hi : lo;
}

float quantizeValue(uint32_t index, int32_t mode, float normalised, const std::vector<float>& coarseValues)
{
    const ParamSpec& spec = paramSpecs.at(index);
    float v = snapToParamGrid(spec, mode, formulaFrom0to1(index, normalised));
    if (mode == granularityCoarse && !coarseValues.empty())
        v = nearestCoarseValue(coarseValues, v);
    if (v == 0.0f)
        v = 0.0f;
    return convertTo0to1(index, v);
}

Step nextStep(uint32_t index, bool up, float v)
{
    const ParamSpec& spec = paramSpecs.at(index);
    auto clampToRange = [&](float x) { return std::clamp(x, spec.minValue, spec.maxValue); };
    StepRatio r = paramGridStep(spec, granularityFine, v);
    float c = clampToRange(advance(v, r, up));
    const StepRatio atC = paramGridStep(spec, granularityFine, c);
    // The step size can change between v and the candidate. If it is finer there, the move is
    // redone from v with the finer step so that no points are skipped: going down from 10 with a
    // step of 1, a step of 1/10 at 9 would give 9.9 instead.
    if (finer(atC, r))
    {
        r = atC;
        c = clampToRange(advance(v, r, up));
    }
    float snapped = snapToParamGrid(spec, granularityFine, c);
    const float bound = up ? spec.maxValue : spec.minValue;
    // A step can snap straight back to v, so c keeps advancing by the same ratio until the snapped
    // value differs, the range end is reached or the count runs out.
    for (int i = 0; i < maxWalk && snapped == v && c != bound && std::isfinite(c); ++i)
    {
        c = clampToRange(advance(c, r, up));
        snapped = snapToParamGrid(spec, granularityFine, c);
    }
    return {r, snapped};
}

float nextValue(uint32_t index, int32_t mode, bool up, float x, bool wrapAround, const std::vector<float>& coarseValues)
{
    const ParamSpec& spec = paramSpecs.at(index);
    const float bound = up ? spec.maxValue : spec.minValue;
    if (wrapAround && x == bound)
        return up ? spec.minValue : spec.maxValue;

    if (mode == granularityCoarse && !coarseValues.empty())
    {
        if (up)
        {
            // lower_bound finds the first entry not below x. With {1, 2, 4}, going up from 3 gives
            // 4 and from 2 also gives 4; at or past the last entry the result is the last.
            auto it = std::lower_bound(coarseValues.begin(), coarseValues.end(), x);
            if (it == coarseValues.end())
                return coarseValues.back();
            if (*it == x)
                return it + 1 == coarseValues.end() ? coarseValues.back() : *(it + 1);
            return *it;
        }
        auto it = std::upper_bound(coarseValues.begin(), coarseValues.end(), x);
        if (it == coarseValues.begin())
            return coarseValues.front();
        --it;
        if (*it == x)
            return it == coarseValues.begin() ? coarseValues.front() : *(it - 1);
        return *it;
    }

    const float s = snapToParamGrid(spec, mode, x);
    // Off the grid, the snap alone may already move the right way: on whole units, 2.6 going up
    // returns 3, while going down needs the walk below.
    if (up ? s > x : s < x)
        return s;
    const float snappedBound = snapToParamGrid(spec, mode, bound);
    if (s == snappedBound || std::isnan(s))
        return s;
    float p = std::isfinite(x) ? x : s;
    for (int i = 0; i < maxWalk; ++i)
    {
        const Step step = nextStep(index, up, p);
        const float moved = snapToParamGrid(spec, granularityFine, advance(p, step.ratio, up));
        const float result = snapToParamGrid(spec, mode, moved);
        // The result is compared with s, not x, so the walk ends only on a different grid point of
        // the mode or at the snapped end of the range.
        if ((up ? result > s : result < s) || result == snappedBound)
            return result;
        if (moved == p)
            return result; // no progress: the range ends here
        p = moved;
    }
    return s;
}

bool acceptsStep(uint32_t index, int32_t valueKind, int32_t controlKind, int32_t mode, float from, float to)
{
    if (mode != granularityCoarse || valueKind != 10 || controlKind != 8)
        return true;
    if (index != Note && index != RateMultiplier)
        return true;
    const float bound = paramMaxValues[index];
    if (from > bound)
        return true;
    if (to > bound)
        return false;
    // Equal remainders modulo 3 mean the same family: 4 to 7 is accepted (both 1), 4 to 5 is
    // refused (1 and 2). A start above the maximum was let through earlier.
    return std::fmod(from, 3.0f) == std::fmod(to, 3.0f);
}
} // namespace QelControlGrid
