#pragma once

#include <cstdint>
#include <memory>

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLBlockConvolver.h"
#include "dsp/TWLCircularBuffer.h"
#include "vector/TWLArray.h"

// Block sample-rate converter for oversampling: integer ratios up and down,
// rational ratios L/M through a polyphase path, equal rates as a copy. The
// filter is a Kaiser-windowed linear-phase low-pass (optionally made minimum
// phase), designed in double. T is the internal sample type: the double form
// filters in double and converts the float audio at its edges; the float form
// filters in float and skips filtering while its input is silent.
//
// A default-constructed converter is unconfigured; setup() runs once and
// allocates everything, so processSrc() allocates and locks nothing (it throws
// only on the caller errors listed at processSrc).
template <typename T>
class TWLSRC
{
public:
    enum ConversionType : int32_t
    {
        Equal = 0,
        Up = 1,
        Down = 2
    };
    enum PhaseMode : int32_t
    {
        LinearPhase = 0,
        MinimumPhase = 1
    };
    // Filter presets 0..8; any value above 8 means preset 2.
    using Quality = int32_t;

    TWLSRC() = default;
    TWLSRC(const TWLSRC&) = delete;
    TWLSRC& operator=(const TWLSRC&) = delete;

    // Exactly one of sourceLength and destLength is given: the block length the
    // caller will use on that side. Returns 0, or 1 (still unconfigured) when
    // both are given. Throws std::runtime_error "TWLSRC: can't call setup
    // twice", "TWLSRC: source Sr is out of bounds" or "TWLSRC: dest Sr is out
    // of bounds" (below 8000 Hz or not a number), std::invalid_argument when
    // neither length is given or the preset leaves no transition band, and
    // std::bad_alloc.
    uint16_t setup(unsigned* sourceLength, unsigned* destLength, unsigned numChannels, Quality quality,
                   PhaseMode phaseMode, double sourceSr, double destSr);

    // Consumes sourceLength frames of source and writes the frames that became
    // computable to dest (which holds mDestCapacity frames per channel),
    // storing their count in *destLength. Returns 0. Throws std::runtime_error
    // "TWLSRC: mSetupSuccess != true", "TWLSRC: sourceLength is too big",
    // "TWLSRC: processSrc(), mSourceCirc not enough free space" or "TWLSRC:
    // processSrc(), destLength too big".
    int processSrc(const TWLAudioBuffer<float>& source, unsigned sourceLength, TWLAudioBuffer<float>& dest,
                   unsigned* destLength);

    // The filter's group delay in output samples (0 when not set up, for
    // minimum phase and for equal rates).
    double getLatency() const;

    // Back to the state right after setup (equal-rate and unconfigured
    // converters are left alone).
    void reset();

    uint32_t mNumChannels = 0;
    bool mSetupSuccess = false;
    std::unique_ptr<TWLCircularBuffer<T>> mSourceCirc; // input history, FIFO
    uint32_t mSourceLength = 0;
    uint32_t mDestLength = 0;
    uint32_t mDestCapacity = 0;
    double mSourceSr = 0.0; // whole hertz
    double mDestSr = 0.0;
    ConversionType mType = Equal;
    double mRatio = 0.0; // at least 1
    bool mFractional = false;
    uint32_t mUp = 0;   // L of a fractional ratio
    uint32_t mDown = 0; // M of a fractional ratio
    double mAttenuation = 0.0; // dB
    double mCutoff = 0.0;      // normalised to the Nyquist frequency of the filter's rate
    double mBeta = 0.0;        // Kaiser window parameter
    uint32_t mFilterLength = 0; // odd
    PhaseMode mPhaseMode = LinearPhase;
    TWLArray<T> mCoefficients; // time-reversed filter
    uint32_t mPrimeLength = 0; // zeros held at setup and reset
    // Fractional path: samples released and produced since the last reset.
    uint32_t mSourceCount = 0;
    uint32_t mDestCount = 0;
    std::unique_ptr<TWLAudioBuffer<T>> mInputStaging;
    std::unique_ptr<TWLAudioBuffer<T>> mOutputStaging;
    TWLArray<T> mScratch; // one polyphase sub-filter
    std::unique_ptr<TWLBlockConvolver<T>> mConvolver; // integer up only
    TWLArray<T> mUpsampleBuffer;                      // integer up only: zero-stuffed input
    // Float form only: silence bypass.
    bool mDetectSilence = false;
    bool mSilent = false;
    uint32_t mSilentCount = 0;

private:
    void designFilter(Quality quality);
    void processUp(unsigned* destLength);
    void processDown(unsigned* destLength);
    void processFractional(unsigned* destLength);
    void detectSilence(unsigned sourceLength);
    void prime();
};

extern template class TWLSRC<float>;
extern template class TWLSRC<double>;
