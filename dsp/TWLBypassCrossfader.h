#pragma once

#include <cstdint>
#include <memory>

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLCrossfaded.h"
#include "dsp/TWLDelay.h"

// The engine host's Master On/Off bypass. Captures each block's dry input,
// delays it by the engine's latency when the host can have latency, and mixes
// it with the processed (wet) output by a crossfaded switch: state true is
// the effect on (wet), false bypassed (dry).
//
// Per block: switcher.requestState (when Master On/Off changed), storeDry
// before any gain touches the input, switcher.advance(n), processing, then
// mix with the current latency.
class TWLBypassCrossfader
{
public:
    TWLBypassCrossfader(unsigned numChannels, unsigned blockSize, double sampleRate, unsigned maxDelay);

    void storeDry(const TWLAudioBuffer<float>& input, unsigned n);
    // wet becomes the block's mix of wet and the dry signal delayed by
    // dryDelaySamples (at most maxDelay). The effect on with no fade running
    // leaves wet as it is, answered inline: the case of nearly every block.
    void mix(TWLAudioBuffer<float>& wet, unsigned n, unsigned dryDelaySamples)
    {
        if (switcher.fading || !switcher.currentState)
            mixWithDry(wet, n, dryDelaySamples);
    }
    // The next state change is taken at once; the dry history is cleared.
    void reset();

    uint32_t numChannels;
    uint32_t maxDelay; // 0: no delay line
    TWLAudioBuffer<float> dry;
    TWLCrossfaded<float, bool> switcher;
    std::unique_ptr<TWLDelay<float>> dryDelay;

private:
    void mixWithDry(TWLAudioBuffer<float>& wet, unsigned n, unsigned dryDelaySamples);
};
