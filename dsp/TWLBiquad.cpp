/*
 * Runs cascades of second-order filter sections singly, chained in pairs or one per channel.
 * Designs only fill pendingCoefficients and set changed; a later process call installs them in
 * active, or fades towards them through incoming. While a bank holds its channels in lanes, the
 * delays in the active cascades are out of date, so code that touches them calls leaveLanes first.
 * processChannels fills the lanes again when every channel can run without a fade.
 */
#include "dsp/TWLBiquad.h"

#include <algorithm>
#include <cstring>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace
{
constexpr double identitySection[5] = {1, 0, 0, 0, 0};
// Index 3 of a design record is a0, the divisor in addSections, so the identity needs a 1 there as
// well as in b0.
constexpr double identityRecord[6] = {1, 0, 0, 1, 0, 0};
} // namespace

template <typename T>
TWLBiquad<T>::TWLBiquad(const TWLAudioConfig& config, unsigned sectionCapacity, bool crossfading)
    : TWLAudioBase(config),
      maxSections(sectionCapacity),
      crossfadeChanges(crossfading),
      pendingCoefficients(5 * sectionCapacity, true),
      scratch(std::max<uint32_t>(config.blockSize, 1), true),
      // Room for one record at least: an inverted design writes record 0 even
      // when it produces no section.
      designBuffer(6 * std::max(sectionCapacity, 1u)),
      active(sectionCapacity),
      incoming(crossfading ? sectionCapacity : 0)
{
    for (std::size_t s = 0; s < designBuffer.size() / 6; ++s)
        std::copy(identityRecord, identityRecord + 6, designBuffer.begin() + 6 * s);
    if (crossfadeChanges)
    {
        // The fade joins this filter's own childResetter, not the registry of the context.
        if (!childResetter)
            childResetter = std::make_shared<TWLResetter>();
        crossfade = std::make_unique<TWLEasingFloat<T>>(
            TWLAudioConfig{config.blockSize, config.sampleRate, childResetter, 1});
        crossfade->stepScale = T(1);
        // Moving from 0 to 1 at this step takes 0.15 s: at 48000 Hz it is about 0.000139 per
        // sample, or 7200 samples.
        crossfade->maxStepPerSample = static_cast<T>(6.666666666666667 / config.sampleRate);
        crossfade->snapNext = true;
    }
    for (uint32_t s = 0; s < maxSections; ++s)
        std::copy(identitySection, identitySection + 5, pendingCoefficients.data() + 5 * s);
    changed = true;
    numSections = 0;
}

template <typename T>
void TWLBiquad<T>::clearSections()
{
    if (laneOwner)
        laneOwner->leaveLanes();
    pendingCoefficients.clear();
    for (uint32_t s = 0; s < maxSections; ++s)
        pendingCoefficients[5 * s] = 1.0;
    numSections = 0;
    changed = true;
}

template <typename T>
void TWLBiquad<T>::addSections(unsigned type, bool invert, double rate, double frequency, double gainDb, double q,
                               double order)
{
    if (laneOwner)
        laneOwner->leaveLanes();
    double* records = designBuffer.data();
    const unsigned k = designBiquadCascade(&records, type, invert, rate, frequency, gainDb, q, order);
    for (unsigned i = 0; i < k; ++i)
    {
        const double* r = records + 6 * i;
        double* out = pendingCoefficients.data() + 5 * (numSections + i);
        // Dividing by a0 removes it from the stored section: {2, 0, 0, 2, 1, 0} becomes {1, 0, 0,
        // 0.5, 0}.
        out[0] = r[0] / r[3];
        out[1] = r[1] / r[3];
        out[2] = r[2] / r[3];
        out[3] = r[4] / r[3];
        out[4] = r[5] / r[3];
    }
    numSections += k;
    changed = true;
}

template <typename T>
bool TWLBiquad<T>::prepareAfterChange()
{
    if (!crossfadeChanges)
    {
        if (changed)
        {
            // The delays were built up under the old coefficients, so they are cleared before the
            // new ones go in.
            reset();
            active.setCoefficients(numSections, pendingCoefficients.data());
            changed = false;
        }
        return true;
    }
    TWLEasingFloat<T>& fade = *crossfade;
    // Leaves the block to process, which continues the running fade or starts one for the change.
    if (fade.isRamping() || changed)
        return false;
    fade.process(1); // at rest: only consumes a pending snap
    return true;
}

template <typename T>
void TWLBiquad<T>::process(T* samples, unsigned n)
{
    if (laneOwner)
        laneOwner->leaveLanes();
    if (preparePlainPass())
    {
        active.process(samples, n);
        return;
    }

    TWLEasingFloat<T>& fade = *crossfade;
    // preparePlainPass returned false, so without a ramp there must be a change to install. A
    // change that arrives during a ramp leaves changed set and gets its own fade in a call after
    // this one has ended.
    if (!fade.isRamping())
    {
        // A change waits for no fade: the new cascade starts from rest.
        incoming.setCoefficients(numSections, pendingCoefficients.data());
        incoming.clear();
        fade.snapTo(T(0));
        fade.setTarget(T(1), T(0.25));
        changed = false;
    }

    // Both cascades need the unfiltered input, and active overwrites samples in place.
    std::memcpy(scratch.data(), samples, sizeof(T) * n);
    active.process(samples, n);
    incoming.process(scratch.data(), n);
    fade.process(n);
    if (fade.isRamping())
    {
        vTWL_simd->vCrossfade(scratch.data(), samples, fade.buffer.data(), samples, n);
    }
    else
    {
        // Without a ramp one gain holds for the whole block, so the end values 0 and 1 need no
        // mixing.
        const T f = fade.value;
        if (f == T(1))
            std::memcpy(samples, scratch.data(), sizeof(T) * n);
        else if (f != T(0))
            TWLPlatformVector::interpolate(samples, scratch.data(), f, samples, n);
    }
    // The new cascade has already been running on the live input, so it carries on from there as
    // active.
    if (!fade.isRamping())
        active = incoming;
}

template <typename T>
void TWLBiquad<T>::processChained(TWLBiquad& next, T* samples, unsigned n)
{
    for (TWLBiquad* block : {this, &next})
        if (block->laneOwner)
            block->laneOwner->leaveLanes();
    if (crossfadeChanges || next.crossfadeChanges)
    {
        process(samples, n);
        next.process(samples, n);
        return;
    }
    for (TWLBiquad* block : {this, &next})
    {
        // Each filter installs its own change; one without a change keeps its delays.
        if (block->changed)
        {
            block->reset();
            block->active.setCoefficients(block->numSections, block->pendingCoefficients.data());
            block->changed = false;
        }
    }
    vTWL_biquad::processChained(active, next.active, samples, n);
}

// Leaves changed and the pending sections alone, so a waiting design survives; prepareAfterChange
// relies on this when it resets just before installing.
template <typename T>
void TWLBiquad<T>::reset()
{
    if (laneOwner)
        laneOwner->leaveLanes();
    active.clear();
    if (crossfadeChanges)
    {
        incoming.clear();
        crossfade->snapNext = true;
    }
    TWLAudioBase::reset();
}

template <typename T>
TWLBiquadM<T>::TWLBiquadM(const TWLAudioConfig& config, unsigned maxSections, bool crossfadeChanges)
    : TWLAudioBaseM(config)
{
    if (!childResetter)
        childResetter = std::make_shared<TWLResetter>();
    const TWLAudioConfig channelConfig{config.blockSize, config.sampleRate, childResetter, config.numChannels};
    channels.reserve(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        channels.push_back(std::make_unique<TWLBiquad<T>>(channelConfig, maxSections, crossfadeChanges));
        // A raw pointer back, so the bank must keep its address while its channels exist.
        channels.back()->laneOwner = this;
    }
}

template <typename T>
TWLBiquadM<T>::~TWLBiquadM()
{
    // Removes the last built first, an order the vector's own destructor does not promise.
    while (!channels.empty())
        channels.pop_back();
}

template <typename T>
void TWLBiquadM<T>::copySectionsToAllChannels()
{
    if (channels.empty())
        return;
    const TWLBiquad<T>& first = *channels[0];
    for (std::size_t c = 1; c < channels.size(); ++c)
    {
        TWLBiquad<T>& channel = *channels[c];
        // Turns the sections beyond the copied ones into identities, marks the channel changed and
        // takes the delays out of the lanes. With 2 sections the copy below then moves 10 doubles.
        channel.clearSections();
        channel.numSections = first.numSections;
        std::memcpy(channel.pendingCoefficients.data(), first.pendingCoefficients.data(),
                    sizeof(double) * 5 * first.numSections);
    }
}

template <typename T>
void TWLBiquadM<T>::processChannels(TWLAudioBuffer<T>& buffer, unsigned n)
{
    const std::size_t numChannelsHere = std::min<std::size_t>(channels.size(), buffer.numChannels);
    // Must come before the channels are asked: preparePlainPass may reset a cascade, and the
    // cascades collected below need their current delays.
    if (lanesHeld)
        scatterLanes();

    constexpr std::size_t maxSideBySide = 16;
    vTWL_biquad::Biquad<T>* cascades[maxSideBySide];
    T* buffers[maxSideBySide];
    unsigned count = 0;
    for (std::size_t c = 0; c < numChannelsHere; ++c)
    {
        TWLBiquad<T>& channel = *channels[c];
        if (count < maxSideBySide && channel.preparePlainPass())
        {
            cascades[count] = &channel.active;
            buffers[count] = buffer.channels[c];
            ++count;
        }
        else
        {
            // Fading channels run alone here, and so does every channel reached once 16 are
            // collected.
            channel.process(buffer.channels[c], n);
        }
    }
    // Every channel plain: the lanes take them when they fit.
    if (count == numChannelsHere && lanes.gather(cascades, count) && lanes.process(buffers, n))
    {
        // From here the active cascades hold old delays until scatterLanes runs.
        lanesHeld = true;
        return;
    }
    // Channels that ran alone are finished and not among these cascades, so none is filtered
    // twice.
    vTWL_biquad::processChannels(cascades, buffers, count, n);
}

template <typename T>
void TWLBiquadM<T>::scatterLanes()
{
    lanesHeld = false;
    vTWL_biquad::Biquad<T>* cascades[vTWL_biquad::LaneSet<T>::lanes];
    // The lanes were filled from channel 0 upwards with none left out, so lane c belongs to
    // channel c.
    for (unsigned c = 0; c < lanes.count; ++c)
        cascades[c] = &channels[c]->active;
    lanes.scatter(cascades);
}

template class TWLBiquad<float>;
template class TWLBiquad<double>;
template class TWLBiquadM<float>;
template class TWLBiquadM<double>;
