#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// A host's transport: playing at the tempo the test sets, its position
// advanced by the audio thread block by block; while the tempo is 0 the
// host tells nothing of its transport.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        const double tempo = bpm.load();
        if (!(tempo > 0))
            return {};
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(tempo);
        info.setPpqPosition(ppq.load());
        return info;
    }
    std::atomic<double> bpm{0};
    std::atomic<double> ppq{0};
};

// A host's audio thread: 256-sample blocks of a 220 Hz sine at 48 kHz, one
// block every 5.3 ms of wall time, from construction (which prepares the
// processor) to destruction (which releases it), with the MIDI events the
// test sends at the start of the next block and the host's transport.
class RealTimeAudio
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit RealTimeAudio(juce::AudioProcessor& p) : processor(p)
    {
        processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        processor.setPlayHead(&playHead);
        thread = std::thread([this] { run(); });
    }
    ~RealTimeAudio()
    {
        running = false;
        thread.join();
        processor.setPlayHead(nullptr);
        processor.releaseResources();
    }

    // Any one thread: a three-byte message for the next block; false when
    // the queue is full.
    bool send(const juce::MidiMessage& message)
    {
        const auto scope = midiQueue.write(1);
        if (scope.blockSize1 != 1 || message.getRawDataSize() > 3)
            return false;
        std::copy_n(message.getRawData(), message.getRawDataSize(), midiEvents[size_t(scope.startIndex1)].begin());
        midiSizes[size_t(scope.startIndex1)] = message.getRawDataSize();
        return true;
    }
    // Sends the message and waits, running the message loop, until a block
    // has taken it and a later block has begun.
    bool sendAndWait(const juce::MidiMessage& message)
    {
        if (!send(message))
            return false;
        return waitFor([&] { return midiQueue.getNumReady() == 0; }) && [&] {
            const int64_t taken = blocks.load();
            return waitFor([&] { return blocks.load() > taken + 1; });
        }();
    }

    std::atomic<int64_t> blocks{0};
    HostPlayHead playHead;

private:
    // Runs the message loop until the condition holds; false after a minute.
    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return condition();
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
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
            midiQueue.read(midiQueue.getNumReady()).forEach([&](int i) {
                midi.addEvent(midiEvents[size_t(i)].data(), midiSizes[size_t(i)], 0);
            });
            processor.processBlock(buffer, midi);
            midi.clear();
            if (const double tempo = playHead.bpm.load(); tempo > 0)
                playHead.ppq = playHead.ppq.load() + blockSize / sampleRate * tempo / 60.0;
            ++blocks;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    juce::AbstractFifo midiQueue{64};
    std::array<std::array<juce::uint8, 3>, 64> midiEvents{};
    std::array<int, 64> midiSizes{};
    std::thread thread;
};
