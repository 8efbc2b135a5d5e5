/*
 * Makes repeatable input signals and inspects rendered output for bad sample values and jumps. A
 * test feeds makeSignal's samples to the code under test, then passes the result to scan and
 * largestStep.
 */
#pragma once

// Test signals and output checks shared by the validation tests.

#include "../support/Soak.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace validation
{

enum class Signal
{
    silence,
    noise,
    dc,
    impulses,
    tiny // 1e-30: denormal territory once a filter scales it
};

inline const char* signalName(Signal s)
{
    switch (s)
    {
    case Signal::silence: return "silence";
    case Signal::noise: return "noise";
    case Signal::dc: return "DC";
    case Signal::impulses: return "impulses";
    case Signal::tiny: return "1e-30";
    }
    return "?";
}

// The same seed gives the same samples, and only noise and tiny draw from the generator. Impulses
// fall on multiples of 1000, so 2001 frames hold three and a 512-frame signal just the first.
inline std::vector<float> makeSignal(Signal s, size_t frames, uint32_t seed)
{
    std::vector<float> x(frames, 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (size_t k = 0; k < frames; ++k)
        switch (s)
        {
        case Signal::silence: break;
        case Signal::noise: x[k] = 0.5f * uniform(random); break;
        case Signal::dc: x[k] = 0.5f; break;
        case Signal::impulses: x[k] = k % 1000 == 0 ? 1.0f : 0.0f; break;
        case Signal::tiny: x[k] = 1e-30f * (uniform(random) < 0.0f ? -1.0f : 1.0f); break;
        }
    return x;
}

struct OutputFaults
{
    size_t nonFinite = 0;
    size_t denormal = 0;
    bool clean() const { return nonFinite == 0 && denormal == 0; }
};

// Adds to the given counts, so one OutputFaults can gather several blocks. Zero is not a denormal,
// and 1e-30 is still a normal float; scaled by 1e-9 it becomes 1e-39, below FLT_MIN, and counts.
inline void scan(const float* x, size_t n, OutputFaults& faults)
{
    for (size_t k = 0; k < n; ++k)
    {
        if (!std::isfinite(x[k]))
            ++faults.nonFinite;
        else if (x[k] != 0.0f && std::fabs(x[k]) < FLT_MIN)
            ++faults.denormal;
    }
}

// Includes the step into the first sample: from 512 starts with x[512] - x[511], so a click at a
// block boundary shows. NaN differences are ignored by std::max, which leaves them to scan.
inline double largestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t k = std::max<size_t>(from, 1); k < to && k < x.size(); ++k)
        step = std::max(step, double(std::fabs(x[k] - x[k - 1])));
    return step;
}

} // namespace validation
