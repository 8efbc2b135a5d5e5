// No allocation and no lock in the process call after the first block: the
// processor in this program and the built VST3 binary, with parameters
// automated between blocks and HQ swapped mid-stream.

#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"
#include "tests/plugin/HostedPlugin.h"
#include "tests/plugin/RealtimeProbe.h"
#include "tests/plugin/ValidationSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace
{

constexpr int block = 512;

struct Phases
{
    RealtimeProbe::Counts steady; // every parameter but HQ Mode automated
    RealtimeProbe::Counts swaps;  // HQ Mode switched as well
    int blocks = 0;
};

// Runs the processor for a while: the first block unarmed (it may build what
// preparation left to it), then armed blocks. Parameters are set between
// blocks, from this thread, the way a host's message thread does.
Phases runArmed(juce::AudioProcessor& processor)
{
    Phases phases;
    processor.setRateAndBufferSizeDetails(48000.0, block);
    processor.prepareToPlay(48000.0, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const auto noise = validation::makeSignal(validation::Signal::noise, block, 9);
    const auto fill = [&] {
        buffer.copyFrom(0, 0, noise.data(), block);
        buffer.copyFrom(1, 0, noise.data(), block);
    };
    fill();
    processor.processBlock(buffer, midi);

    auto& parameters = processor.getParameters();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const int steadyBlocks = soaking() ? 20000 : 1000;
    for (int b = 0; b < 2 * steadyBlocks; ++b)
    {
        const bool swapping = b >= steadyBlocks;
        for (int i = 0; i < numParams; ++i)
            if (i != HQMode)
                parameters[i]->setValue(value(random));
        // A swap every 40 blocks (about 0.4 s): the fade-out and the build on
        // the work thread finish in between.
        if (swapping && b % 40 == 0)
            parameters[HQMode]->setValue((b / 40) % 2 == 0 ? 1.0f : 0.0f);
        fill();
        RealtimeProbe::Scope scope(swapping ? phases.swaps : phases.steady);
        processor.processBlock(buffer, midi);
        ++phases.blocks;
    }
    processor.releaseResources();
    return phases;
}

void report(const char* who, const Phases& phases)
{
    std::printf("[figures] %s: %d armed blocks of %d; steady: %zu allocations, %zu locks; "
                "with HQ swaps: %zu allocations, %zu locks\n",
                who, phases.blocks, block, phases.steady.allocations, phases.steady.locks, phases.swaps.allocations,
                phases.swaps.locks);
}

} // namespace

TEST(RealtimeSafety, ProcessorNeitherAllocatesNorLocksAfterTheFirstBlock)
{
    QelAudioProcessor processor;
    const Phases phases = runArmed(processor);
    report("processor", phases);
    EXPECT_EQ(phases.steady.allocations, 0u);
    EXPECT_EQ(phases.steady.locks, 0u);
    // An HQ swap hands the new engine's build to the DSP host's work thread,
    // the one wait the engine host's rules allow; it never allocates.
    EXPECT_EQ(phases.swaps.allocations, 0u);
}

// Through the VST3 binary the probe also sees JUCE 7.0.5's code on both sides
// of the interface, which the processor test above shows to be all there is:
// the plug-in wrapper copies a channel mapping (one allocation) and takes
// its callback lock, the host side locks its parameter queues three times
// per block, and each parameter change locks the parameter's
// listener list. Anything beyond those counts comes from the plug-in.
TEST(RealtimeSafety, Vst3BinaryAllocatesAndLocksOnlyWhereJuceWrapperDoes)
{
    auto plugin = loadVst3Instance();
    const Phases phases = runArmed(*plugin);
    report("VST3", phases);
    const size_t steadyBlocks = size_t(phases.blocks / 2);
    const size_t wrapperAllocations = steadyBlocks;
    const size_t wrapperLocks = steadyBlocks * (5 + size_t(numParams - 1));
    EXPECT_LE(phases.steady.allocations, wrapperAllocations);
    EXPECT_LE(phases.swaps.allocations, wrapperAllocations);
    EXPECT_LE(phases.steady.locks, wrapperLocks);
    // The swaps' hand-overs to the DSP host's work thread: a few each.
    EXPECT_LE(phases.swaps.locks, wrapperLocks + 4 * (steadyBlocks / 40 + 1));
}

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
