/*
 * Copies the context's numbers into each block and hands its registry to TWLResettable.
 */
#include "dsp/TWLAudioBase.h"

TWLAudioBase::TWLAudioBase(const TWLAudioConfig& config)
    : TWLResettable(config.resetter), blockSize(config.blockSize), sampleRate(config.sampleRate)
{
}

TWLAudioBaseM::TWLAudioBaseM(const TWLAudioConfig& config)
    : TWLAudioBase(config), numChannels(config.numChannels)
{
}
