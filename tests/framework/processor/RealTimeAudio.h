#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// A host's audio thread: 256-sample blocks of a 220 Hz sine at 48 kHz, one
// block every 5.3 ms of wall time, from construction (which prepares the
// processor) to destruction (which releases it).
class RealTimeAudio
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit RealTimeAudio(juce::AudioProcessor& p) : processor(p)
    {
        processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        thread = std::thread([this] { run(); });
    }
    ~RealTimeAudio()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    std::atomic<int64_t> blocks{0};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double>(blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        double phase = 0;
        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = 0.5f * float(std::sin(phase));
                phase += 2 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            processor.processBlock(buffer, midi);
            ++blocks;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    std::thread thread;
};
