// The oversampling converter: filter design per rate, block lengths, impulse
// positions and latency, the up-down chain's accuracy, the two convolution
// paths, the rational path, silence bypass, reset and the error messages.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLBlockConvolver.h"
#include "dsp/TWLSRC.h"
#include "tests/support/AllocationCounter.h"

namespace
{

using SRC = TWLSRC<double>;

// The text must match exactly, and only std::runtime_error is caught. std::invalid_argument
// derives from std::logic_error, so it would escape from here; tests that expect it use
// EXPECT_THROW instead.
void expectError(const std::function<void()>& call, const std::string& message)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Gives the source block length and leaves the destination length to setup(), with quality 0.
// ASSERT_EQ returns from this helper alone, so after a failed setup the calling test still runs
// on.
template <typename T>
void setUpWithSource(TWLSRC<T>& src, unsigned length, unsigned channels, double from, double to,
                     typename TWLSRC<T>::PhaseMode phase = TWLSRC<T>::LinearPhase)
{
    ASSERT_EQ(src.setup(&length, nullptr, channels, 0, phase, from, to), 0);
}

// Feeds `input` (mono, copied to every channel) block by block; returns the
// first channel of everything produced.
template <typename T>
std::vector<float> run(TWLSRC<T>& src, const std::vector<float>& input, unsigned block)
{
    TWLAudioBuffer<float> in(src.mNumChannels, block);
    // Sized by mDestCapacity, not mDestLength, because with a fractional ratio the number of
    // samples produced can differ from block to block.
    TWLAudioBuffer<float> out(src.mNumChannels, src.mDestCapacity);
    std::vector<float> result;
    // Whole blocks only: a remainder shorter than block is dropped, and an input shorter than one
    // block gives an empty result. Callers pick input lengths that are multiples of the block so
    // that output sizes can be compared exactly.
    for (size_t pos = 0; pos + block <= input.size(); pos += block)
    {
        for (unsigned c = 0; c < src.mNumChannels; ++c)
            std::copy(input.begin() + long(pos), input.begin() + long(pos + block), in.channels[c]);
        unsigned produced = 0;
        src.processSrc(in, block, out, &produced);
        result.insert(result.end(), out.channels[0], out.channels[0] + produced);
    }
    return result;
}

// The phase is computed afresh from the index in double and rounded to float at the end, so no
// error builds up over long signals.
std::vector<float> sine(double frequency, double rate, size_t n, double amplitude = 0.5)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return x;
}

// What quality 0 with linear phase must yield for one host rate and oversampling factor. The taps
// and cutoff are shared by the up and the down converter of the pair.
struct DesignCase
{
    double rate;
    unsigned factor;
    unsigned taps;
    double cutoff;
    unsigned fftSize;
    // A value of -1 means the crossover is not compared for this rate.
    int crossover;
    int chainLatency; // host samples
};

// Each cutoff has the form (p + 1.02) / (2 x factor): 0.22928125 is (0.81425 + 1.02) / 8 and
// 0.4425 is (0.75 + 1.02) / 4. The chain latency is (taps - 1) / factor, for example 336 / 4 = 84.
const DesignCase designCases[] = {
    {48000.0, 4, 337, 0.22928125, 1024, 556, 84},
    {44100.0, 4, 521, (0.8862585034013606 + 1.02) / 8.0, 2048, 743, 130},
    {96000.0, 2, 133, 0.4425, 512, -1, 66},
    {32000.0, 4, 585, (0.9 + 1.02) / 8.0, 2048, -1, 146},
    {8000.0, 4, 585, (0.9 + 1.02) / 8.0, 2048, -1, 146},
};

TEST(SRCDesign, TapsWindowAndLatenciesPerHostRate)
{
    for (const DesignCase& c : designCases)
    {
        SCOPED_TRACE(c.rate);
        SRC up;
        SRC down;
        setUpWithSource(up, 512, 2, c.rate, c.rate * c.factor);
        // The down converter's block is the up converter's output, 512 x factor samples, so its
        // own output is back at 512 per block.
        setUpWithSource(down, 512 * c.factor, 2, c.rate * c.factor, c.rate);
        EXPECT_EQ(up.mType, SRC::Up);
        EXPECT_EQ(down.mType, SRC::Down);
        EXPECT_EQ(up.mRatio, double(c.factor));
        EXPECT_FALSE(up.mFractional);
        EXPECT_EQ(up.mFilterLength, c.taps);
        EXPECT_EQ(down.mFilterLength, c.taps);
        EXPECT_NEAR(up.mCutoff, c.cutoff, 1e-12);
        EXPECT_EQ(up.mAttenuation, 132.0);
        // Kaiser window formula for high attenuation: (132 - 8.7) x 0.1102 = 13.58766.
        EXPECT_NEAR(up.mBeta, 13.58766, 1e-12);
        EXPECT_EQ(up.mConvolver->fftSize, c.fftSize);
        if (c.crossover > 0)
        {
            EXPECT_EQ(up.mConvolver->crossover, c.crossover);
        }
        // A symmetric filter delays by half its length, counted at the fast rate: 337 taps give
        // 168 samples. Latency is reported in output samples, so up states 168 while down divides
        // by the factor and states 42.
        EXPECT_EQ(up.getLatency(), (c.taps - 1) / 2.0);
        EXPECT_EQ(down.getLatency(), (c.taps - 1) / 2.0 / c.factor);
        // The up latency is in fast samples and must be divided by the factor before the two can
        // be added: 168 / 4 + 42 = 84 host samples.
        EXPECT_EQ(int(up.getLatency() / c.factor + down.getLatency()), c.chainLatency);
        EXPECT_EQ(up.mDestLength, 512u * c.factor);
        EXPECT_EQ(down.mDestLength, 512u);
        // The prime length counts source samples, so up needs the taps divided by the factor and
        // rounded up: (337 + 3) / 4 = 85. Down reads its source at the fast rate and needs all
        // 337.
        EXPECT_EQ(up.mPrimeLength, (c.taps + c.factor - 1) / c.factor);
        EXPECT_EQ(down.mPrimeLength, c.taps);
    }
}

TEST(SRCDesign, PresetsAndPhaseModeSetAttenuationAndLength)
{
    struct Case
    {
        int quality;
        SRC::PhaseMode phase;
        double attenuation;
        double cutoff; // at 48 kHz up by 2
    };
    // Quality 9 must give the same design as quality 2. In the first row 38000 / 48000 x 0.9771 is
    // about 0.7735, above the floor of 0.75, so the first argument of max applies. Minimum phase
    // at quality 0 has 144 dB where linear phase has 132.
    const Case cases[] = {
        {1, SRC::LinearPhase, 120.0, (std::max(38000.0 / 48000.0 * 0.9771, 0.75) + 1.02) / 4.0},
        {2, SRC::LinearPhase, 162.0, (0.93 + 1.02) / 4.0},
        {5, SRC::LinearPhase, 192.0, (0.93 + 0.997) / 4.0},
        {9, SRC::LinearPhase, 162.0, (0.93 + 1.02) / 4.0},
        {0, SRC::MinimumPhase, 144.0, (0.81425 + 1.02) / 4.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quality);
        SRC src;
        unsigned length = 64;
        ASSERT_EQ(src.setup(&length, nullptr, 1, c.quality, c.phase, 48000.0, 96000.0), 0);
        EXPECT_EQ(src.mAttenuation, c.attenuation);
        EXPECT_NEAR(src.mCutoff, c.cutoff, 1e-12);
        // Compared for exact equality, so the order of operations here matters: a rearranged
        // formula could differ in the last bit.
        EXPECT_EQ(src.mBeta, (c.attenuation - 8.7) * 0.1102);
        // A length of 4k + 1 puts the centre tap at 2k, an even number of fast samples. At this
        // factor of 2 the delay is then exactly k host samples.
        EXPECT_EQ(src.mFilterLength % 4, 1u);
        EXPECT_EQ(src.getLatency(), c.phase == SRC::MinimumPhase ? 0.0 : (src.mFilterLength - 1) / 2.0);
    }
}

TEST(SRCImpulse, UpAndDownPeakWhereTheLatencySays)
{
    for (const DesignCase& c : designCases)
    {
        // 64 host samples stay on the direct path, 256 take the FFT path
        // (where rounding leaves the leading zeros at about 1e-17).
        for (const unsigned n : {64u, 256u})
        {
            SCOPED_TRACE(std::to_string(c.rate) + " Hz, block " + std::to_string(n));
            SRC up;
            setUpWithSource(up, n, 1, c.rate, c.rate * c.factor);
            // Half the chain latency, in host samples: 336 / 8 = 42 for 337 taps. The division
            // leaves no remainder for any row of the table.
            const unsigned q = (c.taps - 1) / (2 * c.factor);
            // The crossover counts convolver outputs, hence n x factor: at 48 kHz, 64 x 4 = 256 is
            // below 556 and 256 x 4 = 1024 is not. A negative crossover turns into a huge unsigned
            // value, which correctly reads as direct.
            const bool direct = n * c.factor < unsigned(up.mConvolver->crossover);

            // Long enough for the peak to arrive in a later block.
            std::vector<float> impulse(1024, 0.0f);
            impulse[0] = 1.0f;
            std::vector<float> upOut = run(up, impulse, n);
            ASSERT_EQ(upOut.size(), impulse.size() * c.factor) << "every block, the first too, yields n x R";
            // The first host sample's worth of output comes before any response to the impulse.
            // The direct path must give exact zeros here, while the FFT path may leave rounding
            // noise.
            for (unsigned i = 0; i < c.factor; ++i)
            {
                if (direct)
                    EXPECT_EQ(upOut[i], 0.0f);
                else
                    EXPECT_LT(std::abs(upOut[i]), 1e-12f);
            }
            const auto upPeak = std::max_element(upOut.begin(), upOut.end(),
                                                 [](float a, float b) { return std::abs(a) < std::abs(b); });
            // The peak comes one host sample later than getLatency() states: with q = 42 and
            // factor 4 it is at 43 x 4 = 172, not 168. The down converter makes up for this sample
            // below.
            EXPECT_EQ(upPeak - upOut.begin(), long((q + 1) * c.factor));

            SRC down;
            setUpWithSource(down, n * c.factor, 1, c.rate * c.factor, c.rate);
            std::vector<float> fine(1024 * c.factor, 0.0f);
            fine[0] = 1.0f;
            std::vector<float> downOut = run(down, fine, n * c.factor);
            ASSERT_EQ(downOut.size(), size_t(1024));
            const auto downPeak = std::max_element(downOut.begin(), downOut.end(),
                                                   [](float a, float b) { return std::abs(a) < std::abs(b); });
            // One output sample earlier than the stated latency, 41 instead of 42. Together with
            // the up converter's extra sample this gives (q + 1) + (q - 1) = 2q, so the chain as a
            // whole has exactly the latency it reports. Changing either offset alone would
            // misalign the chain.
            EXPECT_EQ(downPeak - downOut.begin(), long(q - 1));
            EXPECT_EQ(long(2 * q), long(c.chainLatency));
        }
    }
}

// Up then down again: a sine in the pass band comes back as the input delayed
// by the chain latency, with an error below -110 dB of full scale.
TEST(SRCChain, SineSurvivesUpThenDownWithinMinus110dB)
{
    for (const DesignCase& c : designCases)
    {
        for (const double frequency : {100.0, 997.0, 0.3 * c.rate})
        {
            SCOPED_TRACE(std::to_string(c.rate) + " Hz host, sine " + std::to_string(frequency));
            const unsigned block = 480;
            SRC up;
            SRC down;
            setUpWithSource(up, block, 2, c.rate, c.rate * c.factor);
            setUpWithSource(down, block * c.factor, 2, c.rate * c.factor, c.rate);
            // Forty whole blocks, so run() drops nothing and the result can have the same length
            // as the input.
            const std::vector<float> x = sine(frequency, c.rate, 40 * block);
            const std::vector<float> y = run(down, run(up, x, block), block * c.factor);
            ASSERT_EQ(y.size(), x.size());

            const size_t latency = size_t(c.chainLatency);
            // The comparison starts past the transient, at 4 x 84 + 2 x 337 = 1010 for 48 kHz,
            // which also keeps i - latency from going below zero.
            double worst = 0.0;
            // Skip the filter's start-up transient.
            for (size_t i = 4 * latency + 2 * c.taps; i < y.size(); ++i)
                worst = std::max(worst, std::abs(double(y[i]) - double(x[i - latency])));
            // The limit is an absolute error of about 3.2e-6 against full scale 1.0, not against
            // the sine's amplitude of 0.5.
            EXPECT_LT(20.0 * std::log10(worst), -110.0);
        }
    }
}

TEST(BlockConvolver, FFTPathEqualsDirectPath)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const unsigned taps : {1u, 5u, 64u, 337u, 521u})
    {
        TWLBlockConvolver<double> convolver(taps);
        std::vector<double> h(taps);
        for (double& v : h)
            v = uniform(random);
        convolver.setTaps(h.data());
        const unsigned H = convolver.hop;
        // Lengths on both sides of a hop and of several hops, so that full, partly filled and
        // single-sample last blocks are all covered.
        for (const unsigned n : {1u, 2u, H - 1, H, H + 1, 2 * H, 3 * H + 5, 4 * H + 1})
        {
            SCOPED_TRACE(std::to_string(taps) + " taps, " + std::to_string(n) + " outputs");
            // Each output needs as many consecutive inputs as there are taps, so n outputs read n
            // + taps - 1 inputs: one output of a 337-tap filter reads 337.
            std::vector<double> in(n + taps - 1);
            for (double& v : in)
                v = uniform(random);
            // The fill value 123 makes any output that processFFT() fails to write stand out as a
            // large error.
            std::vector<double> direct(n), fft(n, 123.0);
            convolver.processDirect(in.data(), direct.data(), n);
            convolver.processFFT(in.data(), fft.data(), n);
            double scale = 0.0, error = 0.0;
            for (unsigned i = 0; i < n; ++i)
            {
                scale = std::max(scale, std::abs(direct[i]));
                error = std::max(error, std::abs(direct[i] - fft[i]));
            }
            // The tolerance is relative to the largest direct output, as the sums grow with the
            // number of taps.
            EXPECT_LE(error, 1e-12 * scale);
        }
    }
}

TEST(BlockConvolver, CrossoverChoosesThePath)
{
    struct Case
    {
        unsigned taps;
        int crossover;
    };
    for (const Case& c : {Case{337, 556}, Case{521, 743}})
    {
        TWLBlockConvolver<double> convolver(c.taps);
        std::vector<double> h(c.taps, 0.25);
        h[c.taps / 3] = -1.0;
        convolver.setTaps(h.data());
        // Fatal on a mismatch, because the block lengths below are taken from this value.
        ASSERT_EQ(convolver.crossover, c.crossover);
        for (const unsigned n : {unsigned(c.crossover) - 1, unsigned(c.crossover)})
        {
            std::vector<double> in(n + c.taps - 1);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = std::sin(0.37 * double(i));
            std::vector<double> chosen(n), direct(n), fft(n);
            convolver.process(in.data(), chosen.data(), n);
            convolver.processDirect(in.data(), direct.data(), n);
            convolver.processFFT(in.data(), fft.data(), n);
            // Compared bit for bit, since the two paths agree so closely that a tolerance would
            // hide a wrong choice. With 337 taps, 555 outputs must take the direct path and 556
            // the FFT path.
            EXPECT_EQ(chosen, n < unsigned(c.crossover) ? direct : fft) << n;
        }
    }
    // Small filters give a negative crossover: always direct.
    TWLBlockConvolver<double> small(5);
    const double taps[5] = {1, 2, 3, 4, 5};
    small.setTaps(taps);
    EXPECT_LT(small.crossover, 0);
}

TEST(SRCFractional, From44100To48000KeepsTheFrequencyAcrossTheCounterWrap)
{
    SRC src;
    setUpWithSource(src, 512, 1, 44100.0, 48000.0);
    EXPECT_TRUE(src.mFractional);
    EXPECT_EQ(src.mUp, 160u);
    EXPECT_EQ(src.mDown, 147u);
    // 48000 / 44100 reduces to 160 / 147. A length of 294k + 1 has its centre at 147k, and
    // dividing by 147 gives a latency of exactly k output samples.
    EXPECT_EQ(src.mFilterLength % (2 * 147), 1u);
    EXPECT_EQ(src.getLatency(), (src.mFilterLength - 1) / 2.0 / 147.0);

    const double frequency = 1000.0;
    const std::vector<float> x = sine(frequency, 44100.0, 512 * 200); // 2.3 s: the counters wrap twice
    bool wrapped = false;
    TWLAudioBuffer<float> in(1, 512), out(1, src.mDestCapacity);
    std::vector<float> y;
    for (size_t pos = 0; pos + 512 <= x.size(); pos += 512)
    {
        std::copy(x.begin() + long(pos), x.begin() + long(pos + 512), in.channels[0]);
        // The counter otherwise grows, so a value lower after the call than before it shows that a
        // wrap happened inside this block.
        const uint32_t before = src.mDestCount;
        unsigned produced = 0;
        src.processSrc(in, 512, out, &produced);
        wrapped = wrapped || src.mDestCount < before;
        y.insert(y.end(), out.channels[0], out.channels[0] + produced);
    }
    EXPECT_TRUE(wrapped);
    // 102400 x 160 / 147 is about 111455.8 samples; two samples of slack cover the rounding to
    // whole outputs.
    EXPECT_NEAR(double(y.size()), double(x.size()) * 48000.0 / 44100.0, 2.0);

    // Frequency from the upward zero crossings after the start-up transient,
    // across both wraps; amplitude from the RMS level.
    std::vector<double> crossings;
    double energy = 0.0;
    const size_t settled = size_t(4 * src.getLatency());
    for (size_t i = settled; i + 1 < y.size(); ++i)
    {
        energy += double(y[i]) * double(y[i]);
        // Linear interpolation places the crossing between two samples: -0.01 followed by 0.03
        // gives i + 0.25.
        if (y[i] < 0.0f && y[i + 1] >= 0.0f)
            crossings.push_back(double(i) + double(y[i]) / double(y[i] - y[i + 1]));
    }
    // About 2300 periods are expected. Stopping here also protects front() and back() below from
    // an empty vector.
    ASSERT_GT(crossings.size(), 2000u);
    // N crossings enclose N - 1 periods, and their distance in samples is turned into seconds by
    // the output rate.
    const double measured = double(crossings.size() - 1) / (crossings.back() - crossings.front()) * 48000.0;
    // One sample lost or repeated at a wrap would shift the result by about 1 / 111000, or 9e-6,
    // well beyond this limit.
    EXPECT_NEAR(measured, frequency, frequency * 1e-6);
    EXPECT_NEAR(std::sqrt(energy / double(y.size() - 1 - settled)), 0.5 / std::sqrt(2.0), 1e-4);
}

TEST(SRCEqualRates, CopiesAndSpreadsAMonoSource)
{
    SRC src;
    unsigned length = 16;
    // 48000.9 must count as equal to 48000, so rates are compared without their fractions. The
    // length is given on the destination side this time.
    ASSERT_EQ(src.setup(nullptr, &length, 2, 0, SRC::LinearPhase, 48000.0, 48000.9), 0);
    EXPECT_EQ(src.mType, SRC::Equal);
    EXPECT_EQ(src.getLatency(), 0.0);
    TWLAudioBuffer<float> mono(1, 16), stereo(2, 16);
    // The half offset keeps every value nonzero, so copied samples can't be mistaken for the zeros
    // expected after the tenth.
    for (unsigned i = 0; i < 16; ++i)
        mono.channels[0][i] = float(i) - 3.5f;
    unsigned produced = 0;
    src.processSrc(mono, 10, stereo, &produced);
    EXPECT_EQ(produced, 10u);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(stereo.channels[c][i], i < 10 ? mono.channels[0][i] : 0.0f);
    // Source and destination are the same buffer here, which the equal-rate path must accept.
    src.processSrc(stereo, 16, stereo, &produced);
    EXPECT_EQ(produced, 16u);
}

// Silence: exact zeros without filtering, and the same output as a converter
// that always filters.
TEST(SRCSilence, FloatFormBypassesSilenceWithoutChangingTheOutput)
{
    for (const bool up : {true, false})
    {
        SCOPED_TRACE(up ? "up" : "down");
        const unsigned block = up ? 64 : 256;
        TWLSRC<float> bypassing, filtering;
        setUpWithSource(bypassing, block, 2, up ? 48000.0 : 192000.0, up ? 192000.0 : 48000.0);
        setUpWithSource(filtering, block, 2, up ? 48000.0 : 192000.0, up ? 192000.0 : 48000.0);
        // This converter filters every block and serves as the reference for the bypassing one.
        filtering.mDetectSilence = false;

        TWLAudioBuffer<float> in(2, block), a(2, bypassing.mDestCapacity), b(2, filtering.mDestCapacity);
        bool sawSilent = false;
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
        {
            // Blocks 3 to 29 are silent, long enough for the filter history to empty and the
            // bypass to begin; block 30 then has to end it.
            const bool loud = blockIndex < 3 || blockIndex == 30;
            // The one nonzero sample sits last in channel 0 and next to last in channel 1, so
            // detection that stops early or ignores what the block's end holds would miss it.
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < block; ++i)
                    in.channels[c][i] = loud && i == block - 1 - c ? 0.5f : 0.0f;
            unsigned na = 0, nb = 0;
            bypassing.processSrc(in, block, a, &na);
            filtering.processSrc(in, block, b, &nb);
            ASSERT_EQ(na, nb);
            if (loud)
            {
                EXPECT_FALSE(bypassing.mSilent) << "a nonzero sample ends the bypass in its own block";
            }
            sawSilent = sawSilent || bypassing.mSilent;
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < na; ++i)
                {
                    ASSERT_EQ(a.channels[c][i], b.channels[c][i]) << "block " << blockIndex << " sample " << i;
                    if (bypassing.mSilent)
                    {
                        ASSERT_EQ(a.channels[c][i], 0.0f);
                    }
                }
        }
        // Without this the test would pass even if the bypass never started.
        EXPECT_TRUE(sawSilent);
    }
}

TEST(SRCReset, BehavesAsFreshlySetUp)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(64 * 12);
    for (float& v : noise)
        v = uniform(random);
    struct Case
    {
        double from, to;
        unsigned block;
    };
    // Up, down and fractional conversion each keep their own running state, so reset() is tried on
    // all three. The 768 noise samples make 12 blocks of 64 or 3 of 256.
    for (const Case& c : {Case{48000.0, 192000.0, 64}, Case{192000.0, 48000.0, 256}, Case{44100.0, 48000.0, 64}})
    {
        SCOPED_TRACE(c.from);
        SRC used, fresh;
        setUpWithSource(used, c.block, 1, c.from, c.to);
        setUpWithSource(fresh, c.block, 1, c.from, c.to);
        // Reversed noise fills the history with other data than the comparison run uses, so
        // anything reset() leaves behind changes the output.
        run(used, std::vector<float>(noise.rbegin(), noise.rend()), c.block);
        used.reset();
        EXPECT_EQ(run(used, noise, c.block), run(fresh, noise, c.block));
    }
}

TEST(SRCErrors, ExactMessages)
{
    unsigned length = 64;
    {
        SRC src;
        expectError([&] { src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, 7999.9, 48000.0); },
                    "TWLSRC: source Sr is out of bounds");
        // Every ordered comparison with NaN is false, so a range check written as "too low or too
        // high" would let it through.
        expectError([&] { src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, std::nan(""), 48000.0); },
                    "TWLSRC: source Sr is out of bounds");
        expectError([&] { src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, 48000.0, 7000.0); },
                    "TWLSRC: dest Sr is out of bounds");
        expectError([&] { src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, 48000.0, std::nan("")); },
                    "TWLSRC: dest Sr is out of bounds");
        EXPECT_THROW(src.setup(nullptr, nullptr, 1, 0, SRC::LinearPhase, 48000.0, 96000.0), std::invalid_argument);
        EXPECT_THROW(src.setup(&length, nullptr, 1, 8, SRC::LinearPhase, 16000.0, 32000.0), std::invalid_argument)
            << "preset 8 below 19608 Hz has no transition band";
        TWLAudioBuffer<float> buffer(1, 64);
        unsigned produced = 0;
        // The failed setups above must leave the converter not set up, so processing is still
        // refused.
        expectError([&] { src.processSrc(buffer, 64, buffer, &produced); }, "TWLSRC: mSetupSuccess != true");
    }
    {
        SRC src;
        unsigned other = 64;
        // Giving both lengths is reported by the return value 1, not by an exception, and the
        // object can still be set up afterwards.
        EXPECT_EQ(src.setup(&length, &other, 1, 0, SRC::LinearPhase, 48000.0, 96000.0), 1);
        EXPECT_FALSE(src.mSetupSuccess);
        // The rate is cut to whole hertz, and 8000 is still within bounds.
        EXPECT_EQ(src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, 8000.7, 96000.0), 0);
        EXPECT_EQ(src.mSourceSr, 8000.0);
        expectError([&] { src.setup(&length, nullptr, 1, 0, SRC::LinearPhase, 48000.0, 96000.0); },
                    "TWLSRC: can't call setup twice");

        TWLAudioBuffer<float> in(1, 65), out(1, src.mDestCapacity);
        unsigned produced = 0;
        expectError([&] { src.processSrc(in, 65, out, &produced); }, "TWLSRC: sourceLength is too big");
        // More held than one block can turn into output.
        ASSERT_TRUE(src.mSourceCirc->writeValue(8, 0.0));
        // The 8 samples written beforehand at ratio 12 stand for 96 outputs on top of the 768 that
        // a block of 64 makes.
        expectError([&] { src.processSrc(in, 64, out, &produced); }, "TWLSRC: processSrc(), destLength too big");
    }
    {
        SRC src;
        setUpWithSource(src, 256, 1, 96000.0, 48000.0);
        // Fills the ring until 100 places are free, so the next block of 256 can't fit.
        src.mSourceCirc->writeValue(src.mSourceCirc->capacity - src.mSourceCirc->count - 100, 0.0);
        TWLAudioBuffer<float> in(1, 256), out(1, src.mDestCapacity);
        unsigned produced = 0;
        expectError([&] { src.processSrc(in, 256, out, &produced); },
                    "TWLSRC: processSrc(), mSourceCirc not enough free space");
    }
}

TEST(SRCDesign, DestLengthGivenSizesTheSourceSide)
{
    struct Case
    {
        double from, to;
        unsigned dest;
        unsigned expectedSource;
        unsigned expectedCapacity;
    };
    // Whole ratios scale the length exactly and expect a capacity of dest + 4; fractional ones
    // expect dest + 2. In the third row 561 / 1.0884 is about 515.4, rounded up to 516; in the
    // last, 557 + 2 = 559.
    const Case cases[] = {
        {48000.0, 192000.0, 2048, 512, 2052},
        {192000.0, 48000.0, 512, 2048, 516},
        {44100.0, 48000.0, 559, 516, 561},  // ceil((559 + 2) / 1.0884)
        {48000.0, 44100.0, 512, 559, 514}, // trunc(512 x 1.0884) + 2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        SRC src;
        unsigned dest = c.dest;
        ASSERT_EQ(src.setup(nullptr, &dest, 1, 0, SRC::LinearPhase, c.from, c.to), 0);
        EXPECT_EQ(src.mSourceLength, c.expectedSource);
        EXPECT_EQ(src.mDestLength, c.dest);
        EXPECT_EQ(src.mDestCapacity, c.expectedCapacity);
    }
}

TEST(SRCMinimumPhase, KeepsTheMagnitudeAndMovesThePeakForward)
{
    SRC linear, minimum;
    setUpWithSource(linear, 256, 1, 48000.0, 96000.0);
    setUpWithSource(minimum, 256, 1, 48000.0, 96000.0, SRC::MinimumPhase);
    EXPECT_EQ(minimum.getLatency(), 0.0);

    const std::vector<float> x = sine(1000.0, 48000.0, 256 * 20);
    const std::vector<float> y = run(minimum, x, 256);
    float peak = 0.0f;
    // Only the second half is searched, when the start-up transient is over.
    for (size_t i = y.size() / 2; i < y.size(); ++i)
        peak = std::max(peak, std::abs(y[i]));
    EXPECT_NEAR(peak, 0.5f, 0.5f * 1e-4f);

    std::vector<float> impulse(256, 0.0f);
    impulse[0] = 1.0f;
    const auto peakIndex = [&impulse](SRC& src) {
        const std::vector<float> h = run(src, impulse, 256);
        return std::max_element(h.begin(), h.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }) -
               h.begin();
    };
    const long linearPeak = peakIndex(linear);
    // The 2 is the up converter's extra host sample, expressed in output samples at factor 2.
    EXPECT_EQ(linearPeak, long(linear.getLatency()) + 2);
    EXPECT_LT(peakIndex(minimum), linearPeak / 4);
}

TEST(SRCRealTime, ProcessAllocatesNothing)
{
    SRC up, down, fractional;
    TWLSRC<float> floatUp;
    setUpWithSource(up, 512, 2, 48000.0, 192000.0);
    setUpWithSource(down, 2048, 2, 192000.0, 48000.0);
    setUpWithSource(fractional, 512, 2, 44100.0, 48000.0);
    setUpWithSource(floatUp, 512, 2, 48000.0, 192000.0);
    // Room for the largest case: 2048 input samples for down, and 2052 outputs, the capacity for
    // 512 samples at ratio 4.
    TWLAudioBuffer<float> in(2, 2048), out(2, 2052);
    for (unsigned i = 0; i < 2048; ++i)
        in.channels[0][i] = in.channels[1][i] = std::sin(0.01f * float(i));
    unsigned produced = 0;
    // Opened after the setups and buffers, which do allocate, so that the scope covers the
    // processing calls alone.
    NoAllocationScope scope("processSrc");
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        up.processSrc(in, 512, out, &produced);
        down.processSrc(in, 2048, out, &produced);
        fractional.processSrc(in, 512, out, &produced);
        floatUp.processSrc(in, 512, out, &produced);
    }
}

} // namespace
