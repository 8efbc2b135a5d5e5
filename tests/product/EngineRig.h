#pragma once

// Drives a tremolo engine the way the engine host does: reset after
// construction, then per block the parameter and transport setters,
// beginBlock, process, postProcess and endBlock, under the denormal guard.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"
#include "vector/vTWL_dazftzSentry.h"

struct EngineRig
{
    using Signal = std::vector<std::vector<float>>; // channels of samples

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
