/*
 * Turns stepwise control changes into cubic ramps and maps the smoothed value through a chain of
 * transforms. The target setters let takeAtOnce decide whether a ramp is needed and otherwise hand
 * over to startRampTo, which fits the curve. render evaluates one block into buffer, clamps it and
 * passes it to applyTransforms, which works on the whole buffer during a ramp and on one value at
 * rest. current and target stay untransformed, so a decibel control ramps in decibels; value and
 * buffer hold the result.
 */
#include "dsp/TWLEasingFloat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace PV = TWLPlatformVector;

namespace
{
// The transform constants of each form: the values nearest ln 10 / 20, ln 2
// and 1/3 in the form's precision.
template <typename T>
struct EasingConstants;

template <>
struct EasingConstants<float>
{
    static constexpr float dbToExponent = 0.115129255f;
    static constexpr float ln2 = 0.6931472f;
    static constexpr float third = 0.33333334f;
};

template <>
struct EasingConstants<double>
{
    static constexpr double dbToExponent = 0.11512925464970228;
    static constexpr double ln2 = 0.6931471805599453;
    static constexpr double third = 0.3333333333333333;
};

constexpr float halfPi = 1.5707964f;

// A length in samples from a real count: not-a-number counts as 0 and
// anything beyond the 32-bit range saturates.
template <typename T>
uint32_t toSampleCount(T x)
{
    // A negated test, because comparisons with not-a-number are false: it lands here together with
    // zero and the negatives.
    if (!(x > T(0)))
        return 0;
    // In float the limit rounds up to 4294967296, so the largest value that reaches the cast is
    // 4294967040, which fits; converting an out-of-range value would be undefined behaviour.
    if (x >= T(4294967295.0))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(x);
}

} // namespace

template <typename T>
TWLEasingFloat<T>::TWLEasingFloat(const TWLAudioConfig& config)
    : TWLAudioBase(config),
      // At least one element: the steady value is always written to element 0.
      buffer(std::max<uint32_t>(config.blockSize, 1), true),
      maxStepPerSample(static_cast<T>(10.0 / config.sampleRate))
{
    applyTransforms(1);
    hasRampLowerBound = false;
    hasRampUpperBound = false;
}

// The flag lasts only until the next process call, which clears it even if no target came, so a
// target meant to be taken at once must be set before that block.
template <typename T>
void TWLEasingFloat<T>::reset()
{
    restingFor = 0;
    snapNext = true;
    TWLAudioBase::reset();
}

// Returns true when no ramp is needed. It must run before startRampTo overwrites target, since the
// ramp limits are derived from the old one.
template <typename T>
bool TWLEasingFloat<T>::takeAtOnce(T newTarget)
{
    if (snapNext || maxStepPerSample == std::numeric_limits<T>::infinity())
    {
        current = target = value = newTarget;
        ramping = false;
        applyTransforms(1);
        hasRampLowerBound = hasRampUpperBound = false;
        return true;
    }
    hasRampLowerBound = hasRampUpperBound = false;
    if (ramping)
    {
        // A ramp replaced midway may not overshoot the range its old and new
        // targets span.
        if (current > target)
        {
            // Falling from 1 to 0.2 and caught at 0.6 by a new target of 0.5, the curve may dip
            // below 0.5 on its inherited slope, but not below min(0.2, 0.5) = 0.2.
            rampLowerBound = std::min(target, newTarget);
            hasRampLowerBound = true;
        }
        else if (target > current)
        {
            rampUpperBound = std::max(target, newTarget);
            hasRampUpperBound = true;
        }
    }
    if (current == newTarget)
    {
        ramping = false;
        target = newTarget;
        return true;
    }
    return false;
}

template <typename T>
void TWLEasingFloat<T>::setTarget(T newTarget, T timeFactor)
{
    // process tests restingFor before it looks at ramping, so a stale count would hide the new
    // ramp.
    restingFor = 0;
    if (takeAtOnce(newTarget))
        return;
    // At 48 kHz the constructor's step is 10 / 48000, so stepScale 1 and timeFactor 0.25 ask for
    // about 1200 samples, or 25 ms.
    const T minSamples = std::ceil(stepScale / maxStepPerSample * timeFactor);
    startRampTo(newTarget, toSampleCount(minSamples));
}

template <typename T>
void TWLEasingFloat<T>::setTargetOverSamples(T newTarget, unsigned minSamples)
{
    restingFor = 0;
    if (takeAtOnce(newTarget))
        return;
    startRampTo(newTarget, minSamples);
}

// Fits the cubic p with p(0) = current, p(1) = newTarget, p'(0) = m and p'(1) = 0. From 0 to 1
// with m = 0 this gives a = -2, b = 3 and c = d = 0, which passes 0.5 at the midpoint. newTarget
// must differ from current, as takeAtOnce has ensured, or delta / s would be 0 / 0.
template <typename T>
void TWLEasingFloat<T>::startRampTo(T newTarget, unsigned minSamples)
{
    target = newTarget;
    const bool inProgress = ramping && rampLength > 0 && rampPosition < rampLength;
    const T f = inProgress ? T(rampPosition) / T(rampLength) : T(1);

    const T delta = newTarget - current;
    // The clamp keeps the sign of delta, so the quotient is a positive count: a change of -1 at a
    // step of 0.25 gives -1 / -0.25 = 4 samples, and one smaller than the step gives 1.
    const T s = std::clamp(delta, -maxStepPerSample, maxStepPerSample);
    const uint32_t k = toSampleCount(std::ceil(delta / s));

    // The new cubic leaves with the old one's slope per unit of normalised
    // time, so the curve has no corner where the ramps meet.
    double m = 0.0;
    if (ramping && f != T(1))
    {
        const double fd = f;
        m = 3.0 * double(a) * fd * fd + 2.0 * double(b) * fd + double(c);
    }
    rampLength = std::max(minSamples, k);
    rampPosition = 0;

    const double from = current;
    const double to = newTarget;
    d = static_cast<T>(from);
    c = static_cast<T>(m);
    b = static_cast<T>(3.0 * (to - from) - 2.0 * m);
    a = static_cast<T>(2.0 * (from - to) + m);
    ramping = true;
}

template <typename T>
void TWLEasingFloat<T>::snapTo(T v)
{
    restingFor = 0;
    current = target = value = v;
    ramping = false;
    hasRampLowerBound = hasRampUpperBound = false;
    applyTransforms(1);
}

// The limits act only on the samples of a ramp in render, before the transforms; a value stored by
// snapTo or takeAtOnce is kept as given.
template <typename T>
void TWLEasingFloat<T>::setBounds(T lower, T upper)
{
    restingFor = 0;
    lowerBound = lower;
    upperBound = upper;
    hasLowerBound = hasUpperBound = true;
}

template <typename T>
T TWLEasingFloat<T>::render(unsigned n)
{
    restingFor = 0;
    // A ramp that ended in the previous block stayed marked as ramping, because that block's
    // buffer still held a curve to be read sample by sample. The mark is dropped here.
    if (ramping && rampPosition >= rampLength)
        ramping = false;
    if (ramping)
    {
        cacheValid = false;
        T* out = buffer.data();
        // Positions start one step in, so the last sample lands on t = 1. A ramp of 4 rendered in
        // blocks of 3 gives 0.25, 0.5, 0.75, then 1 followed by two filled ones.
        const T start = T(rampPosition + 1) / T(rampLength);
        const T increment = T(1) / T(rampLength);
        if (rampPosition + n < rampLength)
        {
            PV::ramp(start, increment, out, n);
            rampPosition += n;
        }
        else
        {
            const uint32_t r = rampLength - rampPosition;
            PV::ramp(start, increment, out, r);
            vTWL_simd->vFill(out + r, T(1), n - r);
            rampPosition = rampLength;
        }
        const T cubic[4] = {a, b, c, d}; // highest power first
        vTWL_simd->vPoly(out, cubic, 4, out, n);

        const bool hasLower = hasLowerBound || hasRampLowerBound;
        const bool hasUpper = hasUpperBound || hasRampUpperBound;
        const T lower = hasLowerBound ? lowerBound : rampLowerBound;
        const T upper = hasUpperBound ? upperBound : rampUpperBound;
        if (hasLowerBound && hasUpperBound)
        {
            PV::clip(out, lower, upper, out, n);
        }
        else
        {
            if (hasLower)
                PV::atLeast(out, lower, out, n);
            if (hasUpper)
                PV::atMost(out, upper, out, n);
        }

        if (rampPosition == rampLength)
        {
            // The ramp ends on the target itself, limited like the curve, and not on the
            // polynomial's result, so rounding cannot leave current beside it.
            T end = target;
            if (hasLower && end < lower)
                end = lower;
            if (hasUpper && end > upper)
                end = upper;
            current = end;
            out[n - 1] = current;
        }
        else
        {
            current = out[n - 1];
        }
    }
    value = current;
    applyTransforms(n);
    snapNext = false;
    return value;
}

template <typename T>
bool TWLEasingFloat<T>::anyLinkRamping() const
{
    for (const auto& link : linkedTransforms)
        if (link.second->isRamping())
            return true;
    return false;
}

template <typename T>
void TWLEasingFloat<T>::addTransform(int code)
{
    restingFor = 0;
    unaryTransforms.push_back(code);
    transformChain.emplace_back(false, uint32_t(unaryTransforms.size() - 1));
    transformCacheValid = false;
}

template <typename T>
void TWLEasingFloat<T>::addLinkedTransform(int code, TWLEasingFloat* other)
{
    restingFor = 0;
    linkedTransforms.emplace_back(code, other);
    transformChain.emplace_back(true, uint32_t(linkedTransforms.size() - 1));
    transformCacheValid = false;
}

template <typename T>
void TWLEasingFloat<T>::applyTransforms(unsigned n)
{
    const bool r = isRamping();
    T* out = buffer.data();
    if (r && !ramping)
    {
        // Only a linked easing is moving, so render wrote no curve; the steady value is spread out
        // for the chain to work on sample by sample.
        vTWL_simd->vFill(out, value, n);
        cacheValid = false;
    }
    const T input = value;
    const bool unaryAtRest = !r && linkedTransforms.empty() && !transformChain.empty();
    if (unaryAtRest && transformCacheValid && std::memcmp(&transformInput, &input, sizeof(T)) == 0)
        value = transformOutput;
    else
        applyTransformChain(r, n);
    if (unaryAtRest)
    {
        transformInput = input;
        transformOutput = value;
        transformCacheValid = true;
    }
    if (r)
    {
        value = out[n - 1];
        return;
    }
    // Steady blocks of a known length keep the buffer they already hold.
    if (!(cacheValid && cachedFillValue == value && cachedFillCount >= n))
    {
        vTWL_simd->vFill(out, value, n);
        cacheValid = true;
        cachedFillValue = value;
        cachedFillCount = n;
    }
}

template <typename T>
void TWLEasingFloat<T>::applyTransformChain(bool onBuffer, unsigned n)
{
    for (const auto& step : transformChain)
    {
        if (step.first)
        {
            const auto& link = linkedTransforms[step.second];
            if (onBuffer)
                applyLinkedToBuffer(link.first, *link.second, n);
            else
                value = applyLinked(link.first, value, link.second->value);
        }
        else
        {
            const int code = unaryTransforms[step.second];
            if (onBuffer)
                applyUnaryToBuffer(code, n);
            else
                value = applyUnary(code, value);
        }
    }
}

// The block form of applyUnary. Both must agree on each code, or the output would jump when a ramp
// ends; unknown codes leave the samples unchanged.
template <typename T>
void TWLEasingFloat<T>::applyUnaryToBuffer(int code, unsigned n)
{
    using K = EasingConstants<T>;
    T* x = buffer.data();
    switch (code)
    {
    case DecibelsToGain:
        vTWL_simd->vsMul(x, K::dbToExponent, x, n);
        PV::exp(x, x, n);
        break;
    case Exp:
        PV::exp(x, x, n);
        break;
    case Exp2:
        vTWL_simd->vsMul(x, K::ln2, x, n);
        PV::exp(x, x, n);
        break;
    case Abs:
        vTWL_simd->vAbs(x, x, n);
        break;
    case Square:
        vTWL_simd->vSq(x, n);
        break;
    case SquareRoot:
        PV::sqrt(x, x, n);
        break;
    case CubeRoot:
        // The root goes through the logarithm: for 8, ln 8 = 2.079, a third of that is 0.693, and
        // its exponential is 2.
        PV::log(x, x, n);
        vTWL_simd->vsMul(x, K::third, x, n);
        PV::exp(x, x, n);
        break;
    case FourthRoot:
        PV::log(x, x, n);
        vTWL_simd->vsMul(x, T(0.25), x, n);
        PV::exp(x, x, n);
        break;
    case OneMinus:
        vTWL_simd->vsMulsAdd(x, T(-1), T(1), x, n);
        break;
    case Log:
        PV::log(x, x, n);
        break;
    default:
        break;
    }
}

template <typename T>
T TWLEasingFloat<T>::applyUnary(int code, T x) const
{
    using K = EasingConstants<T>;
    switch (code)
    {
    case DecibelsToGain:
        return std::exp(x * K::dbToExponent);
    case Exp:
        return std::exp(x);
    case Exp2:
        return std::exp2(x);
    case Abs:
        return std::fabs(x);
    case Square:
        return x * x;
    case SquareRoot:
        return std::sqrt(x);
    case CubeRoot:
        return std::pow(x, K::third);
    case FourthRoot:
        return std::pow(x, T(0.25));
    case OneMinus:
        return T(1) - x;
    case Log:
        return std::log(x);
    default:
        return x;
    }
}

// Reads n samples of the other easing's buffer even when that one rests, so it must already have
// been processed for at least n samples in this block.
template <typename T>
void TWLEasingFloat<T>::applyLinkedToBuffer(int code, const TWLEasingFloat& other, unsigned n)
{
    T* x = buffer.data();
    const T* o = other.buffer.data();
    switch (code)
    {
    case Multiply:
        vTWL_simd->vMul(o, x, n);
        break;
    case Divide:
        vTWL_simd->vDiv(x, o, x, n);
        break;
    case Power:
        PV::power(x, o, x, n);
        break;
    case ReversedPower:
        PV::power(o, x, x, n);
        break;
    default:
        break;
    }
}

template <typename T>
T TWLEasingFloat<T>::applyLinked(int code, T x, T o) const
{
    switch (code)
    {
    case Multiply:
        return x * o;
    case Divide:
        return x / o;
    case Power:
        return std::pow(x, o);
    case ReversedPower:
        return std::pow(o, x);
    default:
        return x;
    }
}

// Needs process(n) first: during a ramp each sample takes its exponent from buffer, while at rest
// element 0 serves them all.
template <>
void TWLEasingFloat<float>::applyAsExponent(float* x, unsigned n)
{
    if (isRamping())
    {
        PV::atLeast(x, 0.0f, x, n);
        if (hasLowerBound && lowerBound >= 0.0f)
        {
            PV::power(x, buffer.data(), x, n);
        }
        else
        {
            for (unsigned i = 0; i < n; ++i)
                x[i] = std::pow(x[i], std::max(buffer[i], 0.0f));
        }
        return;
    }
    const float e = buffer[0];
    if (e <= 0.0f)
    {
        vTWL_simd->vFill(x, 1.0f, n);
        return;
    }
    PV::atLeast(x, 0.0f, x, n);
    if (e == 1.0f)
        return;
    PV::log(x, x, n);
    vTWL_simd->vsMul(x, e, x, n);
    PV::exp(x, x, n);
}

// At f = 1 the result is a, at f = 0 it is b; at 0.5 both are weighted by 0.7071, whose squares
// add up to 1.
template <>
void TWLEasingFloat<float>::crossfadeEqualPower(float* scratch, const float* a, const float* b, float* out,
                                                unsigned n)
{
    if (isRamping())
    {
        const float* f = buffer.data();
        if (out == a)
        {
            // out already holds a, so it is scaled in place before b is added. scratch has room
            // for one curve, so the angles are computed again for the cosine.
            vTWL_simd->vsMul(f, halfPi, scratch, n);
            PV::sine(scratch, scratch, n);
            vTWL_simd->vMul(scratch, out, n);
            vTWL_simd->vsMul(f, halfPi, scratch, n);
            PV::cosine(scratch, scratch, n);
            vTWL_simd->vMulAdd(b, scratch, out, out, n);
        }
        else if (out == b)
        {
            vTWL_simd->vsMul(f, halfPi, scratch, n);
            PV::cosine(scratch, scratch, n);
            vTWL_simd->vMul(scratch, out, n);
            vTWL_simd->vsMul(f, halfPi, scratch, n);
            PV::sine(scratch, scratch, n);
            vTWL_simd->vMulAdd(a, scratch, out, out, n);
        }
        else
        {
            vTWL_simd->vsMul(f, halfPi, scratch, n);
            // Being separate from both inputs, out can hold the cosine until the final pass
            // overwrites it with the mix.
            PV::sineCosine(scratch, scratch, out, n);
            vTWL_simd->vMulMulAdd(scratch, a, out, b, out, n);
        }
        return;
    }
    const float f = buffer[0];
    if (out != b && f == 0.0f)
    {
        std::memmove(out, b, sizeof(float) * n);
    }
    else if (out != a && f == 1.0f)
    {
        // The copy is also exact: the float halfPi lies slightly above pi/2, so its cosine is
        // about -4.4e-8 and would leave a trace of b.
        std::memmove(out, a, sizeof(float) * n);
    }
    else
    {
        const float angle = f * halfPi;
        vTWL_simd->vsMulsMulAdd(a, std::sin(angle), b, std::cos(angle), out, n);
    }
}

template class TWLEasingFloat<float>;
// The two mixing helpers have no general definition, so this instantiation contains neither, and
// calling them on the double form would fail to link.
template class TWLEasingFloat<double>;
