#pragma once

// Drives a tremolo engine the way the engine host does: reset after
// construction, then per block the parameter and transport setters,
// beginBlock, process, postProcess and endBlock, under the denormal guard.
// HostRig drives one behind the engine host itself, as a plug-in format does.

#include <algorithm>
#include <cmath>
#include <random>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/TWLPublicDSP.h"
#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"
#include "vector/vTWL_dazftzSentry.h"

struct EngineRig
{
    using Signal = std::vector<std::vector<float>>; // channels of samples

    // Two channels of a sine (110 and 160 Hz) with uniform noise from the seed:
    // a signal every stage of the engine changes.
    static Signal toneWithNoise(size_t length, double sampleRate, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
        Signal s(2, std::vector<float>(length));
        for (unsigned c = 0; c < 2; ++c)
            for (size_t k = 0; k < length; ++k)
                s[c][k] =
                    float(0.6 * std::sin(2.0 * M_PI * (110.0 + 50.0 * c) * double(k) / sampleRate)) + uniform(random);
        return s;
    }

    EngineRig(double sampleRate, int blockSize, int inputs, int outputs, unsigned factor = 0)
    {
        TWLAbstractDSP::HostConfig config;
        config.blockSize = blockSize;
        config.sampleRate = sampleRate;
        config.numInputChannels = inputs;
        config.numOutputChannels = outputs;
        engine = std::make_unique<TWL0004DSP>(config, factor);
        engine->reset();
        const unsigned internalBlock = unsigned(engine->internalBlockSize);
        in = std::make_unique<TWLAudioBuffer<float>>(unsigned(inputs), internalBlock);
        out = std::make_unique<TWLAudioBuffer<float>>(unsigned(outputs), internalBlock);
        sidechain = std::make_unique<TWLAudioBuffer<float>>(1u, internalBlock);
    }

    void set(ParamIndex index, float value) { engine->setParameter(unsigned(index), false, value); }

    // One block of input samples from position `at` of the input signal into
    // the same position of the output signal.
    void block(const Signal& input, Signal& output, size_t at, unsigned n)
    {
        for (unsigned c = 0; c < in->numChannels; ++c)
            std::memcpy(in->channels[c], input[c].data() + at, sizeof(float) * n);
        {
            vTWL_dazftzSentry guard;
            engine->beginBlock();
            engine->process(*in, *out, *sidechain, n, false);
            engine->postProcess(*out, n);
            engine->endBlock();
        }
        for (unsigned c = 0; c < out->numChannels; ++c)
            std::memcpy(output[c].data() + at, out->channels[c], sizeof(float) * n);
    }

    // The whole input in blocks of at most blockSize samples.
    Signal render(const Signal& input, unsigned blockSize)
    {
        const size_t length = input[0].size();
        Signal output(out->numChannels, std::vector<float>(length));
        for (size_t at = 0; at < length; at += blockSize)
            block(input, output, at, unsigned(std::min<size_t>(blockSize, length - at)));
        return output;
    }

    std::unique_ptr<TWL0004DSP> engine;
    std::unique_ptr<TWLAudioBuffer<float>> in, out, sidechain;
};

// A stereo tremolo engine behind its engine host, built with HQ mode on or
// off, taking host blocks of up to maxBlock samples.
struct HostRig
{
    using Signal = EngineRig::Signal;
    static constexpr int maxBlock = 4096;

    static TWLAbstractDSP::HostConfig stereo(double sampleRate)
    {
        TWLAbstractDSP::HostConfig config;
        config.blockSize = maxBlock;
        config.sampleRate = sampleRate;
        config.numInputChannels = 2;
        config.numOutputChannels = 2;
        return config;
    }

    HostRig(double sampleRate, bool hq)
        : host(stereo(sampleRate), hq, [](const TWLAbstractDSP::HostConfig& c, unsigned factor) {
              return std::make_shared<TWL0004DSP>(c, factor);
          })
    {
    }

    void set(ParamIndex index, float value) { host.setParameter(unsigned(index), false, value); }

    // The whole input in host blocks carrying `split` samples each.
    Signal render(const Signal& input, unsigned split)
    {
        const size_t length = input[0].size();
        Signal output(2, std::vector<float>(length));
        for (size_t at = 0; at < length; at += split)
        {
            const unsigned n = unsigned(std::min<size_t>(split, length - at));
            for (unsigned c = 0; c < 2; ++c)
                std::copy(input[c].begin() + at, input[c].begin() + at + n, in.channels[c]);
            host.process(in, out, n, false);
            for (unsigned c = 0; c < 2; ++c)
                std::copy(out.channels[c], out.channels[c] + n, output[c].begin() + at);
        }
        return output;
    }

    TWLPublicDSP host;
    TWLAudioBuffer<float> in{2, maxBlock}, out{2, maxBlock};
};
