#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "dsp/TWLAudioBase.h"
#include "vector/TWLArray.h"

// A smoothed control value, T = float or double. A new target starts a cubic
// ramp at least minSamples long and long enough that no sample moves by more
// than maxStepPerSample; a target arriving mid-ramp starts the new cubic with
// the old one's slope. Optional bounds clamp the ramps; a chain of transforms
// (dB to gain, exponentials, roots, ...) maps the smoothed value to what the
// owner needs. The owner calls setTarget when the control changes and
// process(n) once per block, then reads buffer (or the steady value).
//
// Everything is allocated at construction; process and the helpers allocate,
// lock and throw nothing.
template <typename T>
class TWLEasingFloat : public TWLAudioBase
{
public:
    enum TransformType
    {
        DecibelsToGain = 0,
        Exp = 1,
        Exp2 = 2,
        Abs = 3,
        Square = 4,
        SquareRoot = 5,
        CubeRoot = 6,
        FourthRoot = 7,
        OneMinus = 8,
        Log = 9
    };
    enum LinkedTransformType
    {
        Multiply = 0,
        Divide = 1,
        Power = 2,
        ReversedPower = 3
    };

    explicit TWLEasingFloat(const TWLAudioConfig& config);

    // The next new target is taken at once.
    void reset() override;

    // Ramps to newTarget; the shortest ramp is timeFactor x the time a change
    // of stepScale takes at maxStepPerSample (every caller passes 0.25).
    void setTarget(T newTarget, T timeFactor);
    // As setTarget, with the minimum ramp length in samples.
    void setTargetOverSamples(T newTarget, unsigned minSamples);
    // Same as setTargetOverSamples, argument order of the engine's callers.
    void startRamp(unsigned minSamples, T newTarget) { setTargetOverSamples(newTarget, minSamples); }
    // Jumps to v without a ramp; snapNext is left as it is.
    void snapTo(T v);
    void setBounds(T lower, T upper);

    // Renders n samples (1 .. blockSize) into buffer; returns value.
    T process(unsigned n)
    {
        // Known at rest since the last block: one test per smoothed value.
        if (restingFor >= n)
        {
            snapNext = false;
            return value;
        }
        // At rest, a buffer already filled with the (transformed) value for at
        // least n samples is all the full pass would leave: a small host block
        // pays a few instructions per smoothed value, not a call.
        if (!ramping && cacheValid && cachedFillCount >= n)
        {
            if (transformChain.empty() && cachedFillValue == current)
            {
                value = current;
                snapNext = false;
                restingFor = cachedFillCount;
                return value;
            }
            if (restingTransformKnown() && cachedFillValue == transformOutput)
            {
                value = transformOutput;
                snapNext = false;
                restingFor = cachedFillCount;
                return value;
            }
        }
        return render(n);
    }
    // True while this ramp, or that of any linked easing, runs.
    bool isRamping() const { return ramping || (!linkedTransforms.empty() && anyLinkRamping()); }

    void addTransform(int code);
    // Appends a step combining the value with other's (not owned; it must be
    // processed before this one in each block and outlive it).
    void addLinkedTransform(int code, TWLEasingFloat* other);

    // x[i] := max(x[i], 0) raised to the smoothed value (float form only).
    void applyAsExponent(float* x, unsigned n);
    // out[i] := a[i] sin(f pi/2) + b[i] cos(f pi/2), f the smoothed value;
    // scratch holds n values, out may be a or b (float form only).
    void crossfadeEqualPower(float* scratch, const float* a, const float* b, float* out, unsigned n);

    TWLArray<T> buffer;
    T cachedFillValue = 0;
    uint32_t cachedFillCount = 0;
    bool cacheValid = false;
    T current = 0;
    T target = 0;
    bool ramping = false;
    T stepScale = 1;
    T maxStepPerSample;
    uint32_t rampLength = 0;
    uint32_t rampPosition = 0;
    // Ramp curve p(t) = a t^3 + b t^2 + c t + d over t in [0, 1].
    T a = 0, b = 0, c = 0, d = 0;
    bool snapNext = false;
    T lowerBound = 0;
    bool hasLowerBound = false;
    T upperBound = 0;
    bool hasUpperBound = false;
    // Range of the current ramp, set only when a ramp replaced another.
    T rampLowerBound = 0;
    bool hasRampLowerBound = false;
    T rampUpperBound = 0;
    bool hasRampUpperBound = false;
    T value = 0;
    std::vector<int> unaryTransforms;
    std::vector<std::pair<int, TWLEasingFloat*>> linkedTransforms;
    // {linked, index into unaryTransforms or linkedTransforms}, in order.
    std::vector<std::pair<bool, uint32_t>> transformChain;
    // A chain of unary transforms last applied at rest to transformInput gave
    // transformOutput: the same resting value needs no exponential again.
    T transformInput = 0;
    T transformOutput = 0;
    bool transformCacheValid = false;
    // Set by process when it finds value at rest with the buffer filled with
    // it for this many samples and nothing pending (no ramp, no linked
    // transform); every member that changes the state sets it back to 0.
    uint32_t restingFor = 0;

private:
    bool restingTransformKnown() const
    {
        return transformCacheValid && linkedTransforms.empty() &&
               std::memcmp(&transformInput, &current, sizeof(T)) == 0;
    }
    T render(unsigned n);
    bool anyLinkRamping() const;
    bool takeAtOnce(T newTarget);
    void startRampTo(T newTarget, unsigned minSamples);
    void applyTransforms(unsigned n);
    void applyTransformChain(bool onBuffer, unsigned n);
    void applyUnaryToBuffer(int code, unsigned n);
    T applyUnary(int code, T x) const;
    void applyLinkedToBuffer(int code, const TWLEasingFloat& other, unsigned n);
    T applyLinked(int code, T x, T o) const;
};

// The mixing helpers exist in the float form only.
template <>
void TWLEasingFloat<float>::applyAsExponent(float* x, unsigned n);
template <>
void TWLEasingFloat<float>::crossfadeEqualPower(float* scratch, const float* a, const float* b, float* out,
                                                unsigned n);

extern template class TWLEasingFloat<float>;
extern template class TWLEasingFloat<double>;
