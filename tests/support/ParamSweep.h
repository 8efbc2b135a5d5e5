#pragma once

// Real values of a parameter for comparing two conversions of it: a dense even
// sweep of its range and as far again on either side (the conversions are
// not limited to the range), then the values where a formula goes astray:
// the signed zeros, the ends and their neighbours, the infinities and NaN.

#include "product/TWLParamSpec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

inline std::vector<float> realValueSweep(const ParamSpec& spec, int points = 200000)
{
    const float lo = spec.minValue;
    const float hi = spec.maxValue;
    const float span = hi - lo;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values;
    values.reserve(size_t(points) + 12);
    for (int k = 0; k <= points; ++k)
        values.push_back(lo - span + 3.0f * span * float(k) / float(points));
    values.insert(values.end(), {0.0f, -0.0f, lo, hi, std::nextafter(lo, -inf), std::nextafter(lo, inf),
                                 std::nextafter(hi, -inf), std::nextafter(hi, inf), inf, -inf,
                                 std::numeric_limits<float>::quiet_NaN()});
    return values;
}

// The same float to the bit; any NaN matches any NaN.
inline bool sameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}
