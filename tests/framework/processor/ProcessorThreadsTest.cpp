// The processor under concurrent host calls, meant for ThreadSanitizer: the
// host writes parameters from the message thread, and a background thread
// saves and restores the state, while the audio thread processes.

#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

// Runs three threads on one processor for 1.5 seconds. The assertions only see non-finite output
// and a stalled audio thread; a data race shows up when the test is built with ThreadSanitizer.
TEST(ProcessorThreads, ParameterWritesAndStateRestoresRaceNoBlock)
{
    QelAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);

    // A state to restore, taken from other values than the running ones.
    for (int i = 0; i < numParams; ++i)
        if (i != HQMode)
            processor.getParameterAt(size_t(i)).setValue(0.3f);
    // Filled before the threads start and only read afterwards, so the test itself adds no race on
    // it.
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        // The audio thread has a generator of its own, since std::mt19937 may not be shared
        // unlocked. The fixed seeds repeat the same draws, though not the same interleaving.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        while (!stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 256; ++k)
                    buffer.setSample(c, k, noise(random));
            processor.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 256; ++k)
                    if (!std::isfinite(buffer.getSample(c, k)))
                        finite = false;
            ++blocks;
        }
    });
    std::thread restorer([&] {
        while (!stop.load())
        {
            processor.setStateInformation(state.getData(), int(state.getSize()));
            // Saving right after restoring makes this thread read the parameters as well as write
            // them.
            juce::MemoryBlock saved;
            processor.getStateInformation(saved);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    std::mt19937 random(2);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    // Both ends are included, so the last index is numParams - 1. HQMode can be drawn too, which
    // makes engine changes part of the load.
    std::uniform_int_distribution<int> pick(0, numParams - 1);
    long writes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
    {
        auto& parameter = processor.getParameterAt(size_t(pick(random)));
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost(value(random));
        parameter.endChangeGesture();
        ++writes;
        if (writes % 64 == 0)
            std::this_thread::yield();
    }
    // Both loops end only on this flag, so it has to be set before the joins.
    stop = true;
    audio.join();
    restorer.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 10);
    std::printf("[figures] threads: %ld parameter writes against %ld blocks and a restore every 2 ms\n", writes,
                blocks.load());
}
