// vTWL_biquad cascades: sample and block processing agree bit for bit, the
// stage-count and delay rules, copies, and a designed low-pass's response.

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_biquad.h"

namespace
{

using vTWL_biquad::Biquad;
using vTWL_biquad::Vectorized;

// Five doubles a stage {b0, b1, b2, a1, a2}: a 2nd-order low-pass (bilinear
// transform, prewarped at fc) with quality q.
std::vector<double> lowPass(double fc, double fs, double q)
{
    const double w = 2 * M_PI * fc / fs, alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 - cw) / 2 / a0, (1 - cw) / a0, (1 - cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

std::vector<double> cascadeOf(std::initializer_list<std::vector<double>> stages)
{
    std::vector<double> c;
    for (const auto& s : stages)
        c.insert(c.end(), s.begin(), s.end());
    return c;
}

template <typename T>
std::vector<T> noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> u(T(-1), T(1));
    std::vector<T> v(n);
    for (auto& x : v)
        x = u(rng);
    return v;
}

template <typename T>
std::vector<T> delaysOf(const Biquad<T>& b)
{
    std::vector<T> d(b.getMaxDelayLength());
    b.getDelays(d.data());
    if (b.getDelayLength() > 0)
        d.resize(b.getDelayLength());
    return d;
}

template <typename T>
void sampleEqualsBlock(bool fused)
{
    auto c = cascadeOf({lowPass(500, 48000, 0.9), lowPass(3000, 48000, 2.5), {0.3, -0.2, 0.1, -0.5, 0.25}});
    Vectorized<T> block(4), sample(4);
    block.setCoefficients(3, c.data());
    sample.setCoefficients(3, c.data());
    const std::vector<T> in = noise<T>(600, 2);
    std::vector<T> a = in, b = in;
    // Blocks of several sizes on one cascade, samples one at a time on the other;
    // then the roles swap half-way, so mixing the two keeps the state consistent.
    block.process(a.data(), 37);
    block.process(a.data() + 37, 263);
    for (size_t i = 0; i < 300; ++i)
        sample.processSample(&b[i]);
    for (size_t i = 300; i < 450; ++i)
        block.processSample(&a[i]);
    sample.process(b.data() + 300, 150);
    block.process(a.data() + 450, 150);
    sample.process(b.data() + 450, 150);
    if (fused)
    {
        // A fused block may differ from the plain sample in the last bits.
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-4) << i;
        return;
    }
    EXPECT_TRUE(arraysMatch(a.data(), b.data(), unsigned(a.size())));
    EXPECT_EQ(delaysOf(block), delaysOf(sample));
}

TEST(BiquadCascade, ProcessSampleEqualsProcessBitForBit)
{
    for (const VariantUnderTest& v : variantsUnderTest())
    {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(vTWL_vSSETestInit(v.level, v.fma));
        sampleEqualsBlock<float>(v.fma);
        sampleEqualsBlock<double>(v.fma);
    }
    vTWL_wrapperReset();
}

TEST(BiquadCascade, NewCascadePassesSignalAndHasZeroDelays)
{
    Vectorized<float> b(4);
    std::vector<float> buf = noise<float>(64, 1), in = buf;
    b.process(buf.data(), 64);
    EXPECT_TRUE(arraysMatch(in.data(), buf.data(), 64));
    std::vector<float> d(8, 5.0f);
    b.getDelays(d.data());
    EXPECT_EQ(d, std::vector<float>(8, 0.0f));
}

TEST(BiquadCascade, StageCountChangesRestOnlyTheStagesBeyondIt)
{
    const auto c = cascadeOf({lowPass(100, 48000, 0.7), lowPass(200, 48000, 0.7), lowPass(300, 48000, 0.7)});
    const auto other = cascadeOf({lowPass(900, 48000, 1.0), lowPass(700, 48000, 1.0), lowPass(400, 48000, 1.0)});
    Biquad<double> b(4);
    std::vector<double> buf(32, 1.0), d(8);
    const auto run = [&] {
        b.process(buf.data(), 32);
        b.getDelays(d.data());
    };

    b.setCoefficients(3, const_cast<double*>(c.data()));
    run();
    const std::vector<double> three(d.begin(), d.begin() + 6);
    b.setCoefficients(3, const_cast<double*>(other.data()));
    b.getDelays(d.data());
    EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 6), three) << "same count keeps every delay";

    b.setCoefficients(2, const_cast<double*>(c.data()));
    b.setCoefficients(3, const_cast<double*>(c.data()));
    b.getDelays(d.data());
    EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 4), std::vector<double>(three.begin(), three.begin() + 4));
    EXPECT_EQ(d[4], 0.0) << "stage 2 starts from rest after 3 -> 2 -> 3";
    EXPECT_EQ(d[5], 0.0);
    EXPECT_EQ(b.getDelayLength(), 6u);
}

TEST(BiquadCascade, SimpleStagesAndFloatRounding)
{
    struct Row
    {
        std::vector<double> c;
        float gain;
    } rows[] = {{{1, 0, 0, 0, 0}, 1.0f}, {{0.5, 0, 0, 0, 0}, 0.5f}};
    for (const Row& r : rows)
    {
        Vectorized<float> b(2);
        b.setCoefficients(1, const_cast<double*>(r.c.data()));
        std::vector<float> buf = noise<float>(20, 3), in = buf;
        b.process(buf.data(), 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(buf[i], in[i] * r.gain);
    }
    // The float cascade stores coefficients rounded to float: b0 = 0.1 scales
    // an impulse by the float nearest to 0.1.
    Vectorized<float> b(1);
    std::vector<double> c = {0.1, 0, 0, 0, 0};
    b.setCoefficients(1, c.data());
    float x = 1.0f;
    b.processSample(&x);
    EXPECT_EQ(x, 0.1f);
}

TEST(BiquadCascade, MoreStagesThanTheMaximumAreCutToIt)
{
    // The coefficients of 6 stages, given to a cascade of 2: only 2 run, and
    // nothing is written past its arrays (checked by the sanitizer build).
    std::vector<double> c;
    for (int s = 0; s < 6; ++s)
    {
        const auto lp = lowPass(300.0 * (s + 1), 48000, 0.8);
        c.insert(c.end(), lp.begin(), lp.end());
    }
    Vectorized<float> over(2), exact(2);
    over.setCoefficients(6, c.data());
    exact.setCoefficients(2, c.data());
    EXPECT_EQ(over.getDelayLength(), 4u);
    std::vector<float> a = noise<float>(100, 9), b = a;
    over.process(a.data(), 100);
    exact.process(b.data(), 100);
    EXPECT_TRUE(arraysMatch(b.data(), a.data(), 100));
}

TEST(BiquadCascade, CopiesAndAssignmentTakeCoefficientsAndActiveDelays)
{
    const auto c = cascadeOf({lowPass(1000, 48000, 0.7), lowPass(2000, 48000, 0.7)});
    Vectorized<double> small(2);
    small.setCoefficients(2, const_cast<double*>(c.data()));
    std::vector<double> buf = noise<double>(50, 4);
    small.process(buf.data(), 50);

    Vectorized<double> big(4);
    big = small;
    EXPECT_EQ(big.getMaxDelayLength(), 4u);
    EXPECT_EQ(delaysOf(big), delaysOf(small));
    Vectorized<double> copy(small);
    EXPECT_EQ(delaysOf(copy), delaysOf(small));

    // The copies filter on exactly as the original does.
    std::vector<double> more = noise<double>(40, 5), a = more, b = more, d = more;
    small.process(a.data(), 40);
    big.process(b.data(), 40);
    copy.process(d.data(), 40);
    EXPECT_TRUE(arraysMatch(a.data(), b.data(), 40));
    EXPECT_TRUE(arraysMatch(a.data(), d.data(), 40));

    // copyDelays from a cascade with no active stage zeroes every delay.
    Vectorized<double> idle(2);
    copy.copyDelays(idle);
    std::vector<double> z(4, 1.0);
    copy.getDelays(z.data());
    EXPECT_EQ(z, std::vector<double>(4, 0.0));
}

TEST(BiquadCascade, CopyDelaysFromALargerCascadeStaysInsideItsArray)
{
    const auto c = cascadeOf({lowPass(1000, 48000, 0.7), lowPass(2000, 48000, 0.7), lowPass(3000, 48000, 0.7)});
    Biquad<float> big(8), small(2);
    big.setCoefficients(3, const_cast<double*>(c.data()));
    small.setCoefficients(2, const_cast<double*>(c.data()));
    std::vector<float> buf = noise<float>(30, 6);
    big.process(buf.data(), 30);
    small.copyDelays(big);
    std::vector<float> fromBig(6), fromSmall(4);
    big.getDelays(fromBig.data());
    small.getDelays(fromSmall.data());
    EXPECT_EQ(fromSmall, std::vector<float>(fromBig.begin(), fromBig.begin() + 4));

    Biquad<float> idleBig(8);
    small.copyDelays(idleBig); // would write 16 zeros into an array of 4
    small.getDelays(fromSmall.data());
    EXPECT_EQ(fromSmall, std::vector<float>(4, 0.0f));
}

TEST(BiquadCascade, FreeFunctionWithNoStageTouchesNothing)
{
    std::vector<float> buf = {1, 2, 3}, delays = {4, 5};
    vTWL_vBiquadProcess(buf.data(), 3, nullptr, delays.data(), 0);
    EXPECT_EQ(buf, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(delays, (std::vector<float>{4, 5}));
}

// Cascades run side by side (in the lanes of one vector, or one after another
// within each sample) give each cascade's own block result and delays bit for
// bit, on every variant: channel counts that fill a vector, leave lanes over
// or need several groups, every remainder length, stage counts that do and do
// not run side by side, and a channel carrying NaN, infinity and denormals
// that must not leak into its neighbours; the same for cascades held in a
// lane set.
template <typename T>
void sideBySideMatchesEachAlone()
{
    const auto designs = cascadeOf({lowPass(300, 48000, 0.7), lowPass(2000, 48000, 1.3), lowPass(9000, 48000, 0.5)});
    for (const VariantUnderTest& v : variantsUnderTest())
    {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(vTWL_vSSETestInit(v.level, v.fma));
        for (unsigned stages : {1u, 2u, 3u})
            for (unsigned count : {1u, 2u, 3u, 4u, 5u, 6u, 9u})
                for (unsigned n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 13u, 67u})
                {
                    SCOPED_TRACE(testing::Message() << stages << " stages, " << count << " channels, n " << n);
                    std::vector<Vectorized<T>> together, alone, laned;
                    std::vector<std::vector<T>> buffers, expected, lanedBuffers;
                    for (unsigned c = 0; c < count; ++c)
                    {
                        // Each channel its own stage order, so lanes never share coefficients.
                        std::vector<double> k(designs.begin() + 5 * (c % 3), designs.end());
                        k.insert(k.end(), designs.begin(), designs.begin() + 5 * (c % 3));
                        together.emplace_back(4);
                        together.back().setCoefficients(stages, k.data());
                        std::vector<T> warmUp = noise<T>(11, 50 + c);
                        together.back().process(warmUp.data(), 11);
                        alone.push_back(together.back());
                        laned.push_back(together.back());
                        buffers.push_back(noise<T>(n, 100 + c));
                        if (c == 1 && n >= 4)
                        {
                            buffers[c][0] = std::numeric_limits<T>::quiet_NaN();
                            buffers[c][1] = std::numeric_limits<T>::infinity();
                            buffers[c][3] = std::numeric_limits<T>::denorm_min();
                        }
                        expected.push_back(buffers.back());
                        lanedBuffers.push_back(buffers.back());
                        alone.back().process(expected.back().data(), n);
                    }
                    std::vector<Biquad<T>*> cascades;
                    std::vector<T*> pointers;
                    for (unsigned c = 0; c < count; ++c)
                    {
                        cascades.push_back(&together[c]);
                        pointers.push_back(buffers[c].data());
                    }
                    vTWL_biquad::processChannels(cascades.data(), pointers.data(), count, n);
                    for (unsigned c = 0; c < count; ++c)
                    {
                        SCOPED_TRACE(testing::Message() << "channel " << c);
                        EXPECT_TRUE(arraysMatch(expected[c].data(), buffers[c].data(), n));
                        const std::vector<T> d = delaysOf(together[c]), e = delaysOf(alone[c]);
                        EXPECT_TRUE(arraysMatch(e.data(), d.data(), unsigned(e.size())));
                    }

                    // The same channels held in a lane set, where they fit one.
                    std::vector<Biquad<T>*> lanedCascades;
                    std::vector<T*> lanedPointers;
                    for (unsigned c = 0; c < count; ++c)
                    {
                        lanedCascades.push_back(&laned[c]);
                        lanedPointers.push_back(lanedBuffers[c].data());
                    }
                    vTWL_biquad::LaneSet<T> lanes;
                    const bool fits = count >= 2 && count <= lanes.lanes && stages <= 2;
                    ASSERT_EQ(lanes.gather(lanedCascades.data(), count), fits);
                    if (!fits)
                        continue;
                    ASSERT_TRUE(lanes.process(lanedPointers.data(), n));
                    lanes.scatter(lanedCascades.data());
                    for (unsigned c = 0; c < count; ++c)
                    {
                        SCOPED_TRACE(testing::Message() << "lanes, channel " << c);
                        EXPECT_TRUE(arraysMatch(expected[c].data(), lanedBuffers[c].data(), n));
                        const std::vector<T> d = delaysOf(laned[c]), e = delaysOf(alone[c]);
                        EXPECT_TRUE(arraysMatch(e.data(), d.data(), unsigned(e.size())));
                    }
                }
    }
    vTWL_wrapperReset();
}

TEST(BiquadCascade, ChannelsSideBySideMatchEachCascadeAloneOnEveryVariant)
{
    sideBySideMatchesEachAlone<float>();
    sideBySideMatchesEachAlone<double>();
}

// A 2nd-order low-pass with Q = 1/sqrt(2) designed at fc is 3.01 dB down at fc:
// measured with a sine through the cascade, and from the coefficients' response.
TEST(BiquadCascade, LowPassMeasuresMinus3dBAtItsCutoff)
{
    const double fs = 48000, fc = 1000;
    auto c = lowPass(fc, fs, 1 / std::sqrt(2.0));
    const double expectedDb = 20 * std::log10(1 / std::sqrt(2.0)); // -3.0103

    const double w = 2 * M_PI * fc / fs;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const double analyticDb =
        20 * std::log10(std::abs((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2)));
    EXPECT_NEAR(analyticDb, expectedDb, 1e-9);

    Vectorized<double> b(1);
    b.setCoefficients(1, c.data());
    const int period = 48, settle = 200 * period, measure = 100 * period;
    std::vector<double> x(settle + measure);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(w * double(i));
    b.process(x.data(), unsigned(x.size()));
    double sumSq = 0;
    for (int i = settle; i < settle + measure; ++i)
        sumSq += x[i] * x[i];
    const double rmsDb = 10 * std::log10(sumSq / measure / 0.5);
    EXPECT_NEAR(rmsDb, expectedDb, 1e-3);
}

} // namespace
