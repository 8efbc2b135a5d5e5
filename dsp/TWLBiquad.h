#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/TWLAudioBase.h"
#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLBiquadDesign.h"
#include "dsp/TWLEasingFloat.h"
#include "vector/TWLArray.h"
#include "vector/vTWL_biquad.h"

// A single-channel filter block: collects designed sections, normalises them
// by a0 (in double) and installs them in its cascade at the next process call,
// either at once (clearing the filter state) or, with crossfadeChanges, by
// running the new cascade from rest beside the old one and crossfading to it
// (150 ms at the default speed). One crossfade runs at a time; a change that
// arrives meanwhile waits, and only the latest sections are installed.
template <typename T>
class TWLBiquadM;

template <typename T>
class TWLBiquad : public TWLAudioBase
{
public:
    TWLBiquad(const TWLAudioConfig& config, unsigned maxSections, bool crossfadeChanges);

    // Every section back to the identity, none pending.
    void clearSections();
    // Appends the sections of a design; the caller keeps numSections within
    // maxSections.
    void addSections(unsigned type, bool invert, double sampleRate, double frequency, double gainDb, double q,
                     double order);
    // Filters n (<= blockSize) samples in place.
    void process(T* samples, unsigned n);
    // process(samples, n) then next.process(samples, n), with the same results;
    // when neither crossfades, both cascades run in one pass so that their
    // recursions overlap.
    void processChained(TWLBiquad& next, T* samples, unsigned n);
    // Does everything process would do except the filtering itself and
    // returns true when what is left is active.process(samples, n): no
    // crossfade runs or starts. Returns false, changing nothing, otherwise.
    // A block at rest with nothing pending is decided inline: side by side
    // banks ask every channel every block.
    bool preparePlainPass()
    {
        if (!changed && (!crossfadeChanges || crossfadeAtRest()))
            return true;
        return prepareAfterChange();
    }
    // Clears the filter state; the pending sections stay.
    void reset() override;

    uint32_t maxSections;
    bool crossfadeChanges;
    uint32_t numSections = 0;
    // Per section {b0, b1, b2, a1, a2} / a0.
    TWLArray<double> pendingCoefficients;
    TWLArray<T> scratch;
    // Six doubles per section record, written by designBiquadCascade.
    std::vector<double> designBuffer;
    vTWL_biquad::Vectorized<T> active;
    vTWL_biquad::Vectorized<T> incoming;
    // Fade position: 0 the old cascade, 1 the new one.
    std::unique_ptr<TWLEasingFloat<T>> crossfade;
    bool changed = true;
    // The bank whose lanes may hold this filter's delays (none alone): every
    // call here that reads or changes the delays, or that ends its rest (a
    // design), takes them back first.
    TWLBiquadM<T>* laneOwner = nullptr;

private:
    // The fade neither runs nor has a snap to consume: its process(1) would
    // change nothing.
    bool crossfadeAtRest() const
    {
        return !crossfade->ramping && !crossfade->snapNext && crossfade->linkedTransforms.empty();
    }
    bool prepareAfterChange();
};

// One TWLBiquad per channel. Designs go to channel 0 and are copied to the
// others with copySectionsToAllChannels().
template <typename T>
class TWLBiquadM : public TWLAudioBaseM
{
public:
    TWLBiquadM(const TWLAudioConfig& config, unsigned maxSections, bool crossfadeChanges);
    ~TWLBiquadM() override;

    void copySectionsToAllChannels();
    // Channel c of the block through channel c's filter; the channels that
    // are not crossfading run side by side, with the same results. A few
    // channels at rest with the same one or two sections keep their
    // coefficients and delays in vector lanes from block to block.
    void process(TWLAudioBuffer<T>& buffer, unsigned n)
    {
        // The lanes still hold every channel at rest: whatever would change
        // that (a design, a reset, a channel run alone) took the delays back
        // first. Inline: a small block's filtering costs little more than the
        // call that would set up the general path.
        if (lanesHeld && std::min<std::size_t>(channels.size(), buffer.numChannels) == lanes.count &&
            lanes.process(buffer.channels.data(), n))
            return;
        processChannels(buffer, n);
    }
    // The lanes while they hold every channel at rest, for a kernel that runs
    // them within a longer chain in place of process(); else nullptr.
    vTWL_biquad::LaneSet<T>* heldLanes() { return lanesHeld && channels.size() == lanes.count ? &lanes : nullptr; }
    // The channels' delays back from the lanes, if the lanes hold them.
    void leaveLanes()
    {
        if (lanesHeld)
            scatterLanes();
    }

    std::vector<std::unique_ptr<TWLBiquad<T>>> channels;

private:
    void processChannels(TWLAudioBuffer<T>& buffer, unsigned n);
    void scatterLanes();

    vTWL_biquad::LaneSet<T> lanes;
    bool lanesHeld = false;
};

extern template class TWLBiquad<float>;
extern template class TWLBiquad<double>;
extern template class TWLBiquadM<float>;
extern template class TWLBiquadM<double>;
