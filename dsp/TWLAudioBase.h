#pragma once

#include <cstdint>

#include "dsp/TWLAudioConfig.h"
#include "dsp/TWLResettable.h"

// Base of single-channel blocks: joins the context's registry and keeps the
// context's block size and rate.
class TWLAudioBase : public TWLResettable
{
public:
    explicit TWLAudioBase(const TWLAudioConfig& config);

    uint32_t blockSize;
    double sampleRate; // Hz
};

// Base of multichannel blocks.
class TWLAudioBaseM : public TWLAudioBase
{
public:
    explicit TWLAudioBaseM(const TWLAudioConfig& config);

    uint32_t numChannels;
};
