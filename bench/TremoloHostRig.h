#pragma once

// The tremolo engine behind its engine host as the benchmarks drive it: 48 kHz
// stereo, default settings, prepared for blocks of the given length, with one
// block of a steady test signal to feed it.

#include <cmath>
#include <memory>

#include "dsp/TWLPublicDSP.h"
#include "product/TWL0004DSP.h"

struct TremoloHostRig
{
    static constexpr double sampleRate = 48000.0;

    // The test signal, the same in every benchmark.
    static float testSample(unsigned channel, long k) { return float(0.5 * std::sin(0.01 * double(k) + channel)); }

    TremoloHostRig(unsigned blockSize, bool hq) : in(2, blockSize), out(2, blockSize)
    {
        TWLAbstractDSP::HostConfig config;
        config.blockSize = int32_t(blockSize);
        config.sampleRate = sampleRate;
        config.numInputChannels = 2;
        config.numOutputChannels = 2;
        host = std::make_unique<TWLPublicDSP>(config, hq, [](const TWLAbstractDSP::HostConfig& c, unsigned factor) {
            return std::make_shared<TWL0004DSP>(c, factor);
        });
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned k = 0; k < blockSize; ++k)
                in.channels[c][k] = testSample(c, long(k));
    }

    std::unique_ptr<TWLPublicDSP> host;
    TWLAudioBuffer<float> in, out;
};
