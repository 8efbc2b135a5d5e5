// The tremolo engine on 60 s of stereo audio at 48 kHz in 512-sample blocks,
// with default parameters and for each Trem Type, alone and behind its host
// with HQ mode off and on; the "xRealTime" counter is seconds of audio per
// second of processing on one core.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/TremoloHostRig.h"
#include "dsp/TWLPublicDSP.h"
#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"
#include "vector/vTWL_dazftzSentry.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr unsigned blockSize = 512;
constexpr double seconds = 60.0;

// Trem Type -1 keeps every default.
void engineRealTime(benchmark::State& state, unsigned factor)
{
    const int tremType = int(state.range(0));
    TWLAbstractDSP::HostConfig config;
    config.blockSize = int32_t(blockSize);
    config.sampleRate = sampleRate;
    config.numInputChannels = 2;
    config.numOutputChannels = 2;
    TWL0004DSP engine(config, factor);
    engine.reset();
    if (tremType >= 0)
        engine.setParameter(TremType, false, float(tremType));

    const unsigned internalBlock = unsigned(engine.internalBlockSize);
    TWLAudioBuffer<float> in(2, internalBlock), out(2, internalBlock), sidechain(1, internalBlock);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned k = 0; k < internalBlock; ++k)
            in.channels[c][k] = float(0.5 * std::sin(0.01 * double(k) + c));
    const size_t blocks = size_t(seconds * sampleRate / blockSize);

    for (auto _ : state)
    {
        vTWL_dazftzSentry guard;
        for (size_t b = 0; b < blocks; ++b)
        {
            engine.beginBlock();
            engine.process(in, out, sidechain, internalBlock, false);
            engine.endBlock();
        }
        benchmark::DoNotOptimize(out.channels[0][0]);
    }
    state.counters["xRealTime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Through the engine host, as the processor drives it: HQ off runs the
// host-rate engine, HQ on the converters around the engine at 4 x 48 kHz.
void hostRealTime(benchmark::State& state, bool hq)
{
    TremoloHostRig rig(blockSize, hq);
    TWLPublicDSP& host = *rig.host;
    const size_t blocks = size_t(seconds * sampleRate / blockSize);

    for (auto _ : state)
    {
        for (size_t b = 0; b < blocks; ++b)
            host.process(rig.in, rig.out, blockSize, false);
        benchmark::DoNotOptimize(rig.out.channels[0][0]);
    }
    state.counters["xRealTime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void EngineHqOff(benchmark::State& state) { engineRealTime(state, 0); }
// The HQ engine at 4 x 48 kHz, without the converter.
void EngineHqFactor4(benchmark::State& state) { engineRealTime(state, 4); }

void EngineHostHqOff(benchmark::State& state) { hostRealTime(state, false); }
void EngineHostHqOn(benchmark::State& state) { hostRealTime(state, true); }
} // namespace

BENCHMARK(EngineHostHqOff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineHostHqOn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineHqOff)->DenseRange(-1, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineHqFactor4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
