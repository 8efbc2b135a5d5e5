#pragma once

#include <cstdint>
#include <memory>

#include "dsp/TWLResettable.h"

// The block context every DSP block is built from. Blocks copy what they need
// at construction; later changes of the context do not reach them.
struct TWLAudioConfig
{
    // The largest number of samples one process call at this rate may carry.
    uint32_t blockSize = 0;
    double sampleRate = 0.0; // Hz
    // The registry blocks built on this context join; may be empty.
    std::shared_ptr<TWLResetter> resetter;
    uint32_t numChannels = 0; // for multichannel blocks
};
