// Biquad cascade throughput through the selected kernel variant, in ns per
// sample per section, for 1, 4 and 8 sections.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "vector/vTWL_biquad.h"

namespace
{

template <typename T>
void cascade(benchmark::State& state)
{
    const unsigned sections = static_cast<unsigned>(state.range(0));
    constexpr unsigned kBlock = 512;
    std::vector<double> c;
    for (unsigned s = 0; s < sections; ++s)
    {
        // Stable low-passes: the signal stays normal, no denormal slow-down.
        const double w = 0.05 * (s + 1), alpha = std::sin(w) / 1.4, cw = std::cos(w), a0 = 1 + alpha;
        c.insert(c.end(), {(1 - cw) / 2 / a0, (1 - cw) / a0, (1 - cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0});
    }
    vTWL_biquad::Vectorized<T> b(sections);
    b.setCoefficients(sections, c.data());
    std::vector<T> buf(kBlock);
    for (unsigned i = 0; i < kBlock; ++i)
        buf[i] = T(std::sin(0.01 * i));
    for (auto _ : state)
    {
        b.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    const double sectionSamples = double(state.iterations()) * kBlock * sections;
    state.counters["ns/sample/section"] =
        benchmark::Counter(sectionSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(cascade, float)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK_TEMPLATE(cascade, double)->Arg(1)->Arg(4)->Arg(8);

} // namespace

BENCHMARK_MAIN();
