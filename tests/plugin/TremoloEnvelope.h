#pragma once

// The tremolo as a listener hears it: a steady 1 kHz sine rendered through
// the plug-in, its envelope read one tone period at a time, and the
// envelope's rate and depth measured, not assumed.

#include <algorithm>
#include <cmath>
#include <vector>

namespace twltest
{

constexpr double sampleRate = 48000.0;
constexpr double toneHz = 1000.0; // 48 samples a period: one envelope point a period
constexpr int tonePeriod = 48;
// Parameters set at the first block glide for up to 250 ms, and the bypass
// crossfade opens at start: the envelope is read after this.
constexpr double settleSeconds = 0.6;

// Peak amplitude of the tone, one value per tone period, from the RMS of
// the period (a whole period of a sine has RMS peak / sqrt 2).
inline std::vector<double> envelope(const std::vector<float>& channel)
{
    std::vector<double> points;
    for (size_t start = 0; start + tonePeriod <= channel.size(); start += tonePeriod)
    {
        double sum = 0.0;
        for (int k = 0; k < tonePeriod; ++k)
            sum += double(channel[start + k]) * channel[start + k];
        points.push_back(std::sqrt(2.0 * sum / tonePeriod));
    }
    return points;
}

struct Modulation
{
    double rateHz = 0.0;
    double depth = 0.0; // 1 - smallest / largest envelope value
};

// The envelope's strongest frequency, searched on a fine grid, and its
// relative swing, both after the settling time.
inline Modulation measure(const std::vector<float>& channel)
{
    const double pointRate = sampleRate / tonePeriod;
    const auto all = envelope(channel);
    const std::vector<double> env(all.begin() + static_cast<long>(settleSeconds * pointRate), all.end());
    Modulation m;
    if (env.empty())
        return m;
    const auto [low, high] = std::minmax_element(env.begin(), env.end());
    m.depth = *high > 0.0 ? 1.0 - *low / *high : 0.0;

    double mean = 0.0;
    for (double v : env)
        mean += v;
    mean /= static_cast<double>(env.size());
    const auto power = [&](double f) {
        double re = 0.0, im = 0.0;
        for (size_t k = 0; k < env.size(); ++k)
        {
            const double phase = 2.0 * M_PI * f * static_cast<double>(k) / pointRate;
            re += (env[k] - mean) * std::cos(phase);
            im += (env[k] - mean) * std::sin(phase);
        }
        return re * re + im * im;
    };
    const auto strongest = [&](double from, double to, double step) {
        double best = from, bestPower = -1.0;
        for (double f = from; f <= to; f += step)
            if (const double p = power(f); p > bestPower)
            {
                bestPower = p;
                best = f;
            }
        return best;
    };
    const double coarse = strongest(0.25, 25.0, 0.05);
    m.rateHz = strongest(coarse - 0.05, coarse + 0.05, 0.002);
    return m;
}

} // namespace twltest
