#include "framework/ui/QelSeriesExp.h"

#include <cmath>

float seriesExp(float x)
{
    constexpr float epsilon = 1.0f / 8388608.0f; // 2^-23
    constexpr float e = 2.7182817f;

    if (std::isnan(x))
        return x;
    // e^-104 is below the smallest float; also keeps -inf out of the loop.
    if (x < -104.0f)
        return 0.0f;
    // A loop, not recursion: each unit below zero is one division by e, in
    // the same order as the recursive definition, so the rounding is the same.
    int divisions = 0;
    for (; x < 0.0f; x += 1.0f)
        ++divisions;

    float sum = 1.0f + x;
    if (std::fabs(1.0f - sum) <= epsilon)
        sum = 1.0f;
    else
    {
        float numerator = x;
        float factorial = 1.0f;
        for (int n = 2;; ++n)
        {
            factorial *= float(n);
            numerator *= x;
            const float next = numerator / factorial + sum;
            if (std::fabs(sum - next) <= epsilon || !std::isfinite(next))
                break;
            sum = next;
        }
    }
    for (int i = 0; i < divisions; ++i)
        sum /= e;
    return sum;
}
