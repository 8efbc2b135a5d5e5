/*
 * Keeps a copy of the unprocessed input, delayed when a delay line exists, and blends it with the
 * processed signal while the bypass switches. The input is stored before processing and mixed
 * afterwards, with the switcher advanced in between, because the mix reads the fade values
 * prepared for the same block.
 */
#include "dsp/TWLBypassCrossfader.h"

#include <algorithm>
#include <cstring>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

TWLBypassCrossfader::TWLBypassCrossfader(unsigned channelCount, unsigned blockSize, double sampleRate,
                                         unsigned maxDelaySamples)
    : numChannels(channelCount),
      maxDelay(maxDelaySamples),
      dry(channelCount, blockSize),
      switcher(blockSize, sampleRate, 0)
{
    switcher.setFadeTimeMs(50.0f);
    switcher.setStateImmediately(true);
    if (maxDelay > 0)
    {
        dryDelay = std::make_unique<TWLDelay<float>>();
        dryDelay->prepare(numChannels, blockSize, maxDelay);
    }
}

void TWLBypassCrossfader::storeDry(const TWLAudioBuffer<float>& input, unsigned n)
{
    // The delay line reads one source pointer for each of its own channels, so an input with
    // another channel count goes through dry, which has the matching number.
    if (dryDelay && input.numChannels == numChannels)
    {
        dryDelay->write(input, n);
        return;
    }
    dry.copyFrom(input, n);
    if (dryDelay)
        dryDelay->write(dry, n);
}

void TWLBypassCrossfader::mixWithDry(TWLAudioBuffer<float>& wet, unsigned n, unsigned dryDelaySamples)
{
    const uint32_t channelCount = std::min(wet.numChannels, numChannels);
    // Reached with the effect off and at rest: the output is purely dry, so it goes straight into
    // wet.
    if (!switcher.fading)
    {
        if (dryDelay)
            dryDelay->read(dryDelaySamples, wet, n);
        else
            wet.copyFrom(dry, n);
        return;
    }

    // dry can be reused for the delayed signal, as storeDry has already put this block into the
    // delay line.
    if (dryDelay)
        dryDelay->read(dryDelaySamples, dry, n);
    TWLEasingFloat<float>& fade = switcher.fade;
    // 0 is the currentState side, 1 the side the fade leads to.
    const bool towardsDry = switcher.currentState;
    for (uint32_t c = 0; c < channelCount; ++c)
    {
        float* w = wet.channels[c];
        const float* d = dry.channels[c];
        const float* to = towardsDry ? d : w;
        const float* from = towardsDry ? w : d;
        if (switcher.mode == 1)
        {
            fade.crossfadeEqualPower(switcher.scratch.data(), to, from, w, n);
        }
        else if (fade.isRamping())
        {
            vTWL_simd->vCrossfade(to, from, fade.buffer.data(), w, n);
        }
        else
        {
            const float f = fade.value;
            // An exact end value needs no arithmetic: with f = 1 towards dry, d is copied over w;
            // with f = 0 w already holds the result. A null pick means a value in between.
            const float* pick = f == 0.0f ? from : (f == 1.0f ? to : nullptr);
            if (pick == nullptr)
                TWLPlatformVector::interpolate(from, to, f, w, n);
            else if (pick != w)
                std::memcpy(w, pick, sizeof(float) * n);
        }
    }
}

void TWLBypassCrossfader::reset()
{
    // Leaves the switcher's states and any pending request as they are.
    switcher.fade.snapNext = true;
    if (dryDelay)
        dryDelay->clear();
}
