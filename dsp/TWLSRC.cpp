/*
 * Converts audio between two sample rates with a windowed-sinc FIR filter. setup picks one of four
 * paths (equal, integer up, integer down, fractional), designs the filter and sizes the buffers;
 * it must succeed before processSrc accepts audio. Each processSrc call that needs filtering
 * copies the input to staging and appends it to a circular buffer primed with zeros; the chosen
 * path then writes as many outputs as the held input allows, releases the samples no later output
 * needs, and the result is copied out. The circular buffer carries the filter history from call to
 * call, and reset primes it again.
 */
#include "dsp/TWLSRC.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "dsp/TWLMinimumPhase.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLSIMDSelect.h"

namespace
{
constexpr double minRate = 8000.0;

struct Preset
{
    double attenuation; // dB
    double pass;        // edges as fractions of the Nyquist frequency of the lower rate
    double stop;
};

// minSr is the lower of the two rates, whose Nyquist frequency limits the usable band. Qualities
// without a case of their own, 2 among them, take the default.
Preset presetFor(int32_t quality, double minSr)
{
    // Keeps a rate-dependent pass edge usable at extreme rates: quality 0 gives 40000 / 44100 x
    // 0.9771 = 0.886 at 44100 Hz, but 0.443 at 88200 Hz, which is raised to 0.75.
    const auto clampPass = [](double x) { return std::min(std::max(x, 0.75), 0.9); };
    switch (quality)
    {
    case 0: return {132.0, clampPass(40000.0 / minSr * 0.9771), 1.02};
    case 1: return {120.0, clampPass(38000.0 / minSr * 0.9771), 1.02};
    case 3: return {168.0, 0.93, 1.01};
    case 4: return {186.0, 0.93, 1.01};
    case 5: return {192.0, 0.93, 0.997};
    case 6: return {120.0, 0.9070294784580499, 1.09297052154195};
    case 7: return {100.0, 0.4985, 1.02};
    // The pass edge is a fixed 10000 Hz, so it passes the stop edge at low rates: 16000 Hz gives
    // 1.25 against 1.02, and designFilter throws.
    case 8: return {100.0, 10000.0 / (0.5 * minSr), 1.02};
    default: return {162.0, 0.93, 1.02};
    }
}

// Modified Bessel function of the first kind, order 0: 33 terms of its power
// series in extended precision, ample for the Kaiser betas used here.
double besselI0(double z)
{
    long double sum = 0.0L;
    long double term = 1.0L; // (z/2)^k / k!
    const long double half = static_cast<long double>(z) / 2.0L;
    for (int k = 0; k <= 32; ++k)
    {
        // Term 0 stays 1, so I0(0) is exactly 1. Each later term comes from the one before, which
        // avoids separate powers and factorials.
        if (k > 0)
            term *= half / static_cast<long double>(k);
        sum += term * term;
    }
    return static_cast<double>(sum);
}

// Quotient rounded up for either sign: 7 / 3 gives 3 and -7 / 3 gives -2. The output count in
// processFractional has a negative numerator while too little input is held.
int64_t ceilDiv(int64_t a, int64_t b)
{
    // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The channel rule of every copy here: equal counts channel to channel, one
// source channel into every destination channel, else the channels both have.
template <typename From, typename To>
void copyChannels(const TWLAudioBuffer<From>& from, TWLAudioBuffer<To>& to, unsigned n)
{
    const auto copyOne = [n](const From* src, To* dst) {
        if constexpr (std::is_same_v<From, To>)
        {
            // Two buffers may be views of the same channel, and std::copy must not start writing
            // inside its source range.
            if (src != dst)
                std::copy(src, src + n, dst);
        }
        else
        {
            TWLConvert(src, dst, n); // float <-> double at the variant's width
        }
    };
    if (from.numChannels == 1)
    {
        for (uint32_t c = 0; c < to.numChannels; ++c)
            copyOne(from.channels[0], to.channels[c]);
        return;
    }
    const uint32_t channels = std::min(from.numChannels, to.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        copyOne(from.channels[c], to.channels[c]);
}
} // namespace

template <typename T>
uint16_t TWLSRC<T>::setup(unsigned* sourceLength, unsigned* destLength, unsigned numChannels, Quality quality,
                          PhaseMode phaseMode, double sourceSr, double destSr)
{
    mNumChannels = numChannels;
    mSourceCount = mDestCount = 0;
    if (mSetupSuccess)
        throw std::runtime_error("TWLSRC: can't call setup twice");
    // The negated comparison also rejects NaN, which fails every ordered comparison.
    if (!(sourceSr >= minRate))
        throw std::runtime_error("TWLSRC: source Sr is out of bounds");
    mSourceSr = std::floor(sourceSr);
    if (!(destSr >= minRate))
        throw std::runtime_error("TWLSRC: dest Sr is out of bounds");
    mDestSr = std::floor(destSr);
    // One length has to be derived from the other. With both given nothing is set up, and
    // processSrc keeps throwing.
    if (sourceLength != nullptr && destLength != nullptr)
        return 1;
    if (sourceLength == nullptr && destLength == nullptr)
        throw std::invalid_argument("TWLSRC: setup needs a source or a dest length");

    const double ratio = mDestSr / mSourceSr;
    if (ratio == 1.0)
    {
        mType = Equal;
        mFractional = false;
        mRatio = 1.0;
        mSourceLength = mDestLength = mDestCapacity = sourceLength != nullptr ? *sourceLength : *destLength;
        mSetupSuccess = true;
        return 0;
    }
    mType = ratio > 1.0 ? Up : Down;
    // Stored as at least 1 in both directions; mType alone tells which way the conversion goes.
    mRatio = ratio > 1.0 ? ratio : 1.0 / ratio;
    mFractional = mRatio != std::floor(mRatio);
    if (mFractional)
    {
        // Reduces the rates to the smallest up and down factors: 44100 to 48000 Hz has a divisor
        // of 300, so mUp = 160 and mDown = 147.
        const double g = double(std::gcd(int64_t(mSourceSr), int64_t(mDestSr)));
        mUp = uint32_t(std::round(mDestSr / g));
        mDown = uint32_t(std::round(mSourceSr / g));
    }
    mPhaseMode = phaseMode;
    designFilter(quality);

    // A fractional converter's output count varies from block to block, so its derived length gets
    // a margin of whole samples.
    const double extra = mFractional ? std::ceil(mRatio) : 0.0;
    const bool sourceGiven = sourceLength != nullptr;
    const unsigned given = sourceGiven ? *sourceLength : *destLength;
    // The side with more samples per second is the product, the other the quotient.
    const bool givenIsSlowSide = (mType == Up) == sourceGiven;
    // Going from 48000 to 96000 Hz, 512 source samples give 1024. From 44100 to 48000 Hz they give
    // 557 + 2 = 559, and a given dest length of 480 asks for ceil(482 / 1.088) = 443 source
    // samples.
    const uint32_t other = givenIsSlowSide ? uint32_t(std::trunc(given * mRatio) + extra)
                                           : uint32_t(std::ceil((given + extra) / mRatio));
    mSourceLength = sourceGiven ? given : other;
    mDestLength = sourceGiven ? other : given;
    mDestCapacity = uint32_t(std::ceil(mRatio)) + mDestLength;

    // The prime length is the history, in input samples, that a filter window spans. A length of
    // 481 at ratio 2 needs 241 samples going up, where every second slot is a stuffed zero, and
    // all 481 going down.
    const uint32_t N = mFilterLength;
    if (mFractional)
        mPrimeLength = N / mUp;
    else if (mType == Up)
        mPrimeLength = uint32_t(std::ceil(N / mRatio));
    else
        mPrimeLength = N;

    mInputStaging = std::make_unique<TWLAudioBuffer<T>>(mNumChannels, mSourceLength);
    mOutputStaging = std::make_unique<TWLAudioBuffer<T>>(mNumChannels, mDestCapacity);
    // The slots beyond history and block hold input carried over by an integer down-converter, at
    // most ratio - 1 samples.
    mSourceCirc = std::make_unique<TWLCircularBuffer<T>>(
        mNumChannels, mPrimeLength + mSourceLength + uint32_t(std::ceil(mRatio)), false);
    // Zeros stand in for the missing past, so an integer up-converter delivers its full output
    // from the first block on.
    mSourceCirc->writeValue(mPrimeLength, T(0));
    mScratch = TWLArray<T>(N, true);
    if (mType == Up && !mFractional)
    {
        mConvolver = std::make_unique<TWLBlockConvolver<T>>(N);
        mConvolver->setTaps(mCoefficients.data());
        // Producing c outputs reads c + N - 1 stuffed samples, hence the length. It must start
        // zeroed, because processUp writes only every R-th slot.
        mUpsampleBuffer = TWLArray<T>(mDestCapacity + N - 1, true);
    }
    if constexpr (std::is_same_v<T, float>)
    {
        mSilentCount = mPrimeLength;
        mSilent = false;
        mDetectSilence = true;
    }
    // Set last, so that a throw in the design or an allocation leaves processSrc refusing to run.
    mSetupSuccess = true;
    return 0;
}

template <typename T>
void TWLSRC<T>::designFilter(Quality quality)
{
    Preset preset = presetFor(quality, std::min(mSourceSr, mDestSr));
    if (mPhaseMode == MinimumPhase)
        preset.attenuation += 12.0;
    const double A = preset.attenuation;
    mAttenuation = A;

    // The filter works at the higher rate, or for fractional ratios at the common rate mUp x
    // source = mDown x dest. Dividing by R turns edges relative to the lower Nyquist frequency
    // into edges relative to the filter's own.
    const double R = mFractional ? double(std::max(mUp, mDown)) : mRatio;
    // The cutoff sits midway between the edges and df is half the transition width. Edges 0.93 and
    // 1.02 at ratio 2 give 0.4875 and 0.0225; with 162 dB the estimate of 476.9 taps is rounded up
    // to 480 + 1 = 481.
    mCutoff = (preset.pass + preset.stop) * (1.0 / R) * 0.5;
    const double df = preset.stop * (1.0 / R) - mCutoff;
    // A pass edge at or above the stop edge would ask for an unbounded filter.
    if (!(df > 0.0))
        throw std::invalid_argument("TWLSRC: filter preset has no transition band at these rates");
    const double n2 = 2.0 * (mFractional ? double(mDown) : double(int64_t(mRatio)));
    // Kaiser's length estimate (14.357078426905355 = 2.285 x 2 pi), rounded up
    // to one more than a multiple of 2n so that every phase has whole taps.
    mFilterLength = uint32_t(n2 * std::ceil((1.0 / df) * ((A - 7.95) / 14.357078426905355) / n2) + 1.0);
    mBeta = (A - 8.7) * 0.1102;

    const uint32_t N = mFilterLength;
    const double fc = mCutoff;
    std::vector<double> x(N);
    std::vector<double> h(N);
    for (uint32_t i = 0; i < N; ++i)
        x[i] = (double(i) - double(N - 1) / 2.0) * fc * M_PI;
    for (uint32_t i = 0; i < N; ++i)
    {
        h[i] = std::sin(x[i]);
        // N is odd, so the middle tap lies exactly at zero, where sin(x) / x would be 0 / 0; its
        // limit is 1.
        if (x[i] == 0.0)
            h[i] = x[i] = 1.0;
        h[i] = h[i] / x[i] * fc;
    }
    const double i0Beta = besselI0(mBeta);
    for (uint32_t t = 0; t < N; ++t)
    {
        // r runs from -1 at the first tap to 1 at the last, so the root's argument does not go
        // negative and the window peaks at 1 in the middle.
        const double r = 2.0 * double(t) / double(N - 1) - 1.0;
        h[t] *= besselI0(mBeta * std::sqrt(1.0 - r * r)) / i0Beta;
    }
    if (mPhaseMode == MinimumPhase)
        TWLMinimumPhase(N).convert(h.data());

    // The dot products run forward through the held samples, so the taps are stored in reverse
    // time order. A symmetric linear-phase filter is unaffected; a minimum-phase one is not.
    std::reverse(h.begin(), h.end());
    double sum = 0.0;
    for (double v : h)
        sum += v;
    // Normalises the taps to unity gain at DC before the make-up gain is applied.
    double scale = 1.0 / sum;
    // The zero-stuffed input carries 1/L of the signal's energy per sample.
    const double gain = mFractional ? double(mUp) : (mType == Up ? mRatio : 1.0);
    scale *= std::is_same_v<T, float> ? double(float(gain)) : gain;
    if (scale != 1.0)
        for (double& v : h)
            v *= scale;
    mCoefficients = TWLArray<T>(N, false);
    for (uint32_t i = 0; i < N; ++i)
        mCoefficients[i] = T(h[i]);
}

template <typename T>
int TWLSRC<T>::processSrc(const TWLAudioBuffer<float>& source, unsigned sourceLength, TWLAudioBuffer<float>& dest,
                          unsigned* destLength)
{
    if (!mSetupSuccess)
        throw std::runtime_error("TWLSRC: mSetupSuccess != true");
    if (sourceLength > mSourceLength)
        throw std::runtime_error("TWLSRC: sourceLength is too big");
    if (mType == Equal)
    {
        *destLength = sourceLength;
        if (&source != &dest)
            copyChannels(source, dest, sourceLength);
        return 0;
    }
    const bool integerDown = mType == Down && !mFractional;
    // Checked before anything is written, so this failure leaves the held history untouched.
    if (integerDown && mSourceCirc->capacity - mSourceCirc->count < sourceLength)
        throw std::runtime_error("TWLSRC: processSrc(), mSourceCirc not enough free space");

    // The input is fully copied before dest is written, so source and dest may be the same buffer.
    copyChannels(source, *mInputStaging, sourceLength);
    mSourceCirc->write(mInputStaging->channels.data(), 0, sourceLength);
    if constexpr (std::is_same_v<T, float>)
        if (mDetectSilence && !mFractional)
            detectSilence(sourceLength);

    if (mFractional)
        processFractional(destLength);
    else if (mType == Up)
        processUp(destLength);
    else
        processDown(destLength);

    if (*destLength > 0)
        copyChannels(*mOutputStaging, dest, *destLength);
    return 0;
}

template <typename T>
void TWLSRC<T>::detectSilence(unsigned sourceLength)
{
    for (uint32_t c = 0; c < mNumChannels; ++c)
    {
        const T* x = mInputStaging->channels[c];
        // One nonzero sample in any channel ends the silence for all of them, since they share one
        // flag. NaN counts as nonzero.
        if (std::any_of(x, x + sourceLength, [](T v) { return v != T(0); }))
        {
            mSilentCount = 0;
            mSilent = false;
            return;
        }
    }
    mSilentCount += sourceLength;
    // The count already includes this block, so reaching it means every held sample is zero and
    // the output must be zero too. Zeros shorter than the history are not enough: older signal
    // still rings in the filter.
    if (mSilentCount >= mSourceCirc->count)
    {
        // Capping stops the counter from wrapping during long silence, and the cap still covers
        // whatever the buffer can hold.
        mSilentCount = std::min(mSilentCount, mSourceCirc->capacity);
        mSilent = true;
    }
}

template <typename T>
void TWLSRC<T>::processUp(unsigned* destLength)
{
    const uint32_t R = uint32_t(mRatio);
    const uint32_t N = mFilterLength;
    // Whatever exceeds the primed history becomes output. With 241 primed samples and 512 new ones
    // at ratio 2, c = (753 - 241) x 2 = 1024, and consuming 512 brings the count back to 241.
    const int64_t c = (int64_t(mSourceCirc->count) - int64_t(mPrimeLength)) * R;
    if (c <= 0)
    {
        *destLength = 0;
        return;
    }
    if (c > int64_t(mDestCapacity))
        throw std::runtime_error("TWLSRC: processSrc(), destLength too big");
    *destLength = uint32_t(c);

    // Covers every multiple of R below c + N - 1, the span the convolver reads, so no stale sample
    // from an earlier call is left in it.
    const uint32_t held = uint32_t((c + N - 1) / R);
    T* up = mUpsampleBuffer.data();
    for (uint32_t ch = 0; ch < mNumChannels; ++ch)
    {
        T* out = mOutputStaging->channels[ch];
        if (mSilent)
        {
            vTWL_simd->vClr(out, uint32_t(c));
            continue;
        }
        // Only the multiples of R are written: the zeros between stay from setup.
        const T* x = mSourceCirc->channels[ch].data() + mSourceCirc->readPos;
        for (uint32_t k = 0; k < held; ++k)
            up[size_t(k) * R] = x[k];
        mConvolver->process(up, out, uint32_t(c));
    }
    mSourceCirc->consume(uint32_t(c) / R);
}

template <typename T>
void TWLSRC<T>::processDown(unsigned* destLength)
{
    const uint32_t R = uint32_t(mRatio);
    const uint32_t N = mFilterLength;
    // Division drops the remainder, which stays buffered for the next call. With N = 481 and R =
    // 2, 511 new samples give 255 outputs, consume 510 and carry 1 over.
    const int64_t d = (int64_t(mSourceCirc->count) - int64_t(N)) / R;
    if (d <= 0)
    {
        *destLength = 0;
        return;
    }
    *destLength = uint32_t(d);

    // The window of output k starts R + 1 samples after the read position. Its
    // last tap may reach one slot past the newest sample; the mirrored storage
    // is readable there, so the kernels need no edge case.
    const uint32_t start = mSourceCirc->readPos + R + 1;
    uint32_t ch = 0;
    // Channels go through the kernel in pairs, and an odd last channel is handled after the loop.
    for (; ch + 1 < mNumChannels; ch += 2)
    {
        T* out1 = mOutputStaging->channels[ch];
        T* out2 = mOutputStaging->channels[ch + 1];
        if (mSilent)
        {
            vTWL_simd->vClr(out1, uint32_t(d));
            vTWL_simd->vClr(out2, uint32_t(d));
            continue;
        }
        vTWL_simd->vDownsample2(mSourceCirc->channels[ch].data() + start, mSourceCirc->channels[ch + 1].data() + start,
                                int(R), mCoefficients.data(), N, out1, out2, uint32_t(d));
    }
    if (ch < mNumChannels)
    {
        T* out = mOutputStaging->channels[ch];
        if (mSilent)
            vTWL_simd->vClr(out, uint32_t(d));
        else
            vTWL_simd->vDownsample(mSourceCirc->channels[ch].data() + start, int(R), mCoefficients.data(), N, out,
                                   uint32_t(d));
    }
    mSourceCirc->consume(R * uint32_t(d));
}

template <typename T>
void TWLSRC<T>::processFractional(unsigned* destLength)
{
    // A and B are the input samples released and the outputs produced so far, so sample and output
    // numbers below are absolute and the filter phase continues across blocks.
    const int64_t L = mUp;
    const int64_t M = mDown;
    const int64_t A = mSourceCount;
    const int64_t B = mDestCount;
    const int64_t N = mFilterLength;
    const int64_t count = mSourceCirc->count;
    // Counts the outputs m from B on with M m + N < L (A + count). For L = 160, M = 147, N = 38221
    // and a first block of 512 on 238 primed zeros, (160 x 750 - 38221) / 147 rounds up to 557.
    const int64_t d = ceilDiv(L * (A + count) - N - M * B, M);
    if (d <= 0)
    {
        *destLength = 0;
        return;
    }
    if (d > int64_t(mDestCapacity))
        throw std::runtime_error("TWLSRC: processSrc(), destLength too big");
    *destLength = uint32_t(d);
    // The next output, B + d, first touches input ceil(M (B + d) / L); everything before it can
    // go. In the same example that is ceil(147 x 557 / 160) = 512.
    const int64_t release = ceilDiv(M * (B + d), L) - A;

    // Output m is the full convolution of the zero-stuffed input with the
    // filter at index M m + N - 1; only the taps that meet input samples are
    // summed. All outputs of one phase share one sub-filter.
    T* scratch = mScratch.data();
    for (int64_t i = 0; i < L && i < d; ++i)
    {
        const int64_t m0 = B + i;
        // k0 is the first input at or after the window start and ph the tap it meets. For m0 = 1,
        // k0 = 1 and ph = 160 - 147 = 13, so taps 13, 173, 333 and so on are gathered contiguously
        // for the dot product.
        const int64_t k0 = ceilDiv(M * m0, L);
        const int64_t ph = L * k0 - M * m0;
        const uint32_t taps = uint32_t((N - ph) / L);
        for (uint32_t j = 0; j < taps; ++j)
            scratch[j] = mCoefficients[size_t(ph + L * j)];
        for (uint32_t ch = 0; ch < mNumChannels; ++ch)
        {
            const T* held = mSourceCirc->channels[ch].data() + mSourceCirc->readPos;
            T* out = mOutputStaging->channels[ch];
            // Stepping m by L moves the window by exactly M inputs, which leaves ph unchanged and
            // lets the gathered taps be reused.
            for (int64_t m = m0; m < B + d; m += L)
            {
                const int64_t k = ceilDiv(M * m, L);
                vTWL_simd->dotProduct(held + (k - A), scratch, out + (m - B), taps);
            }
        }
    }

    // The next window may start beyond the held input. Then only what exists is released, and the
    // shortfall remains visible in A for the next call.
    const uint32_t released = uint32_t(std::min<int64_t>(count, release));
    mSourceCirc->consume(released);
    mSourceCount += released;
    mDestCount += uint32_t(d);
    // One second of output is exactly one second of input: wrap both counters.
    if (mDestCount > uint32_t(mDestSr))
    {
        mSourceCount %= uint32_t(mSourceSr);
        mDestCount %= uint32_t(mDestSr);
    }
}

template <typename T>
double TWLSRC<T>::getLatency() const
{
    // Minimum-phase filters report zero because their delay varies with frequency and is not a
    // fixed half length.
    if (!mSetupSuccess || mType == Equal || mPhaseMode == MinimumPhase)
        return 0.0;
    // The result is in destination samples. A length of 481 at ratio 2 delays by 240 going up and
    // by 120 going down.
    const double halfLength = (double(mFilterLength) - 1.0) / 2.0;
    if (mFractional)
        return halfLength / double(mDown);
    return mType == Up ? halfLength : halfLength / mRatio;
}

template <typename T>
void TWLSRC<T>::reset()
{
    if (!mSetupSuccess || mType == Equal)
        return;
    mSourceCirc->clear();
    // Also the stale slots a down-converter's last tap may read: after a reset
    // the converter behaves exactly as after setup.
    for (TWLArray<T>& channel : mSourceCirc->channels)
        channel.fill(T(0));
    mSourceCirc->writeValue(mPrimeLength, T(0));
    mSourceCount = mDestCount = 0;
    if constexpr (std::is_same_v<T, float>)
    {
        mSilentCount = mPrimeLength;
        mSilent = false;
        mDetectSilence = true;
    }
}

// The member templates are defined in this source file, so other translation units can link only
// against these two instantiations.
template class TWLSRC<float>;
template class TWLSRC<double>;
