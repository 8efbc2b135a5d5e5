// HQ conversion alone: up by the HQ factor and back down, stereo, host blocks
// of 512 samples, as the engine host runs it (no engine in between). The
// "xRealTime" counter is seconds of audio converted per second of CPU time.

#include <cmath>

#include <benchmark/benchmark.h>

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLSRC.h"

namespace
{

void HQConversionUpAndDown(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const unsigned factor = unsigned(state.range(1));
    const unsigned block = 512;
    const unsigned channels = 2;

    TWLSRC<double> up, down;
    unsigned length = block;
    up.setup(&length, nullptr, channels, 0, TWLSRC<double>::LinearPhase, rate, factor * rate);
    unsigned hqLength = block * factor;
    down.setup(&hqLength, nullptr, channels, 0, TWLSRC<double>::LinearPhase, factor * rate, rate);

    TWLAudioBuffer<float> in(channels, block), hq(channels, up.mDestCapacity), out(channels, down.mDestCapacity);
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < block; ++i)
            in.channels[c][i] = 0.5f * std::sin(0.01f * float(i * (c + 1)));

    for (auto _ : state)
    {
        unsigned produced = 0, back = 0;
        up.processSrc(in, block, hq, &produced);
        down.processSrc(hq, produced, out, &back);
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    state.counters["xRealTime"] =
        benchmark::Counter(double(block) / rate * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(HQConversionUpAndDown)->Args({48000, 4})->Args({44100, 4})->Args({96000, 2})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
