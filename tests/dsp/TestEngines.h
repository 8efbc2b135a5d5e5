#pragma once

// Small engines for the engine interface and the engine host: a gain and a
// pure delay, built on the product's parameter records.

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dsp/TWLAbstractDSP.h"
#include "product/TWLParamSpec.h"

// out = gain x in on every output channel (a mono input feeds every channel),
// plus a delay of `delay` internal samples when asked; reports that delay as
// its own latency. Counts its framework calls.
class TestEngine : public TWLAbstractDSP
{
public:
    TestEngine(const HostConfig& config, unsigned factor, float gainIn = 1.0f, unsigned delayIn = 0)
        : TWLAbstractDSP(config, factor, paramSpecs.data(), unsigned(paramSpecs.size()), 0, 2, {}, {}),
          gain(gainIn),
          delay(delayIn),
          history(size_t(std::max(numOutputChannels, 1)), std::vector<float>(delayIn + size_t(internalBlockSize)))
    {
        ownLatency = int32_t(delayIn);
    }

    void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>&,
                 unsigned numSamples, bool) override
    {
        ++processCalls;
        lastProcessCount = numSamples;
        for (unsigned c = 0; c < out.numChannels; ++c)
        {
            const float* x = in.channels[in.numChannels == 1 ? 0 : c];
            std::vector<float>& h = history[c];
            // h holds `delay` old samples, then this block.
            for (unsigned i = 0; i < numSamples; ++i)
                h[delay + i] = x[i];
            for (unsigned i = 0; i < numSamples; ++i)
                out.channels[c][i] = gain * h[i];
            std::memmove(h.data(), h.data() + numSamples, sizeof(float) * delay);
        }
    }

    void onRestart() override { ++restarts; }

    void reset() override
    {
        for (auto& h : history)
            std::fill(h.begin(), h.end(), 0.0f);
        TWLAbstractDSP::reset();
    }

    float gain;
    unsigned delay;
    std::vector<std::vector<float>> history;
    int processCalls = 0;
    unsigned lastProcessCount = 0;
    int restarts = 0;
};

inline TWLAbstractDSP::HostConfig makeHostConfig(double sampleRate, int blockSize, int inputs = 2, int outputs = 2)
{
    TWLAbstractDSP::HostConfig config;
    config.blockSize = blockSize;
    config.sampleRate = sampleRate;
    config.numInputChannels = inputs;
    config.numOutputChannels = outputs;
    return config;
}
