#pragma once

#include "dsp/TWLAbstractDSP.h"
#include "product/TWLParamSpec.h"

// An engine with the product's parameters that writes nothing: for tests of
// the processor's state, presets and MIDI, where the audio is not looked at.
struct SilentEngine : TWLAbstractDSP
{
    SilentEngine(const HostConfig& config, unsigned factor)
        : TWLAbstractDSP(config, factor, paramSpecs.data(), ::numParams, 0, 2, {}, {})
    {
    }
    void process(const TWLAudioBuffer<float>&, TWLAudioBuffer<float>&, const TWLAudioBuffer<float>&, unsigned,
                 bool) override
    {
    }
};
