// The plug-in path at host block sizes of 16, 32, 64 and 512 frames: 48 kHz
// stereo, default settings, through the engine host with HQ mode off and on
// and through the processor. "perFrame" is the time per stereo frame: its
// rise at small blocks is the fixed cost each block pays. "xRealTime" is
// seconds of audio per second of processing on one core.

#include <benchmark/benchmark.h>

#include "bench/TremoloHostRig.h"

#ifdef TWL_BENCH_PROCESSOR
#include <juce_events/juce_events.h>

#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"
#endif

namespace
{
constexpr double sampleRate = TremoloHostRig::sampleRate;
constexpr long framesPerIteration = 48000; // a second of audio

// Whole blocks of the benchmark's size per iteration.
long blocksPerIteration(long block)
{
    return framesPerIteration / block;
}

void reportPerFrame(benchmark::State& state, long block)
{
    const double frames = double(blocksPerIteration(block) * block);
    state.counters["perFrame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["xRealTime"] =
        benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// The engine host prepared for the block size, as a host that sends blocks
// of that length prepares the plug-in.
void hostBlocks(benchmark::State& state, bool hq)
{
    const unsigned block = unsigned(state.range(0));
    TremoloHostRig rig(block, hq);
    TWLPublicDSP& host = *rig.host;
    for (auto _ : state)
    {
        for (long b = 0; b < blocksPerIteration(block); ++b)
            host.process(rig.in, rig.out, block, false);
        benchmark::DoNotOptimize(rig.out.channels[0][0]);
    }
    reportPerFrame(state, long(block));
}

void EngineHostHqOff(benchmark::State& state) { hostBlocks(state, false); }
void EngineHostHqOn(benchmark::State& state) { hostBlocks(state, true); }

#ifdef TWL_BENCH_PROCESSOR
// The processor as a plug-in format drives it: parameters read and passed
// per block, MIDI and transport included.
void Processor(benchmark::State& state)
{
    const int block = int(state.range(0));
    QelAudioProcessor processor;
    processor.prepareToPlay(sampleRate, block);
    juce::AudioBuffer<float> input(2, block), buffer(2, block);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < block; ++k)
            input.setSample(c, k, TremoloHostRig::testSample(unsigned(c), k));
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (long b = 0; b < blocksPerIteration(block); ++b)
        {
            // The host's input, written in place.
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, input, c, 0, block);
            processor.processBlock(buffer, midi);
        }
        benchmark::DoNotOptimize(buffer.getSample(0, 0));
    }
    processor.releaseResources();
    reportPerFrame(state, long(block));
}
#endif
} // namespace

BENCHMARK(EngineHostHqOff)->Arg(16)->Arg(32)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineHostHqOn)->Arg(16)->Arg(32)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TWL_BENCH_PROCESSOR
BENCHMARK(Processor)->Arg(16)->Arg(32)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv)
{
#ifdef TWL_BENCH_PROCESSOR
    // Parameters and the processor's queues need JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
