// The smoother: ramp lengths and shapes, retargeting, bounds, transforms and
// the two mixing helpers.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLEasingFloat.h"
#include "tests/support/AllocationCounter.h"

namespace
{

TWLAudioConfig context(unsigned blockSize, double rate)
{
    return TWLAudioConfig{blockSize, rate, nullptr, 1};
}

// Renders blocks of `block` samples until `total` samples have passed and
// returns them.
template <typename T>
std::vector<T> render(TWLEasingFloat<T>& e, unsigned total, unsigned block)
{
    std::vector<T> out;
    // The last block is cut to what is still missing, so exactly total samples come out. With
    // total 4800 and block 512, nine full blocks are followed by one of 192.
    while (out.size() < total)
    {
        const unsigned n = std::min<unsigned>(block, total - unsigned(out.size()));
        {
            // The scope ends before the insert below, because growing the result vector allocates
            // and must not be charged to process.
            NoAllocationScope scope("easing process");
            e.process(n);
        }
        out.insert(out.end(), e.buffer.data(), e.buffer.data() + n);
    }
    return out;
}

// The fixture holds nothing. It gives the typed tests a name to be instantiated under, once for
// float and once for double.
template <typename T>
class EasingRamp : public ::testing::Test
{
};
using Forms = ::testing::Types<float, double>;
TYPED_TEST_SUITE(EasingRamp, Forms);

TYPED_TEST(EasingRamp, RampLengthCoversFullScaleChangeAndMinimumTime)
{
    using T = TypeParam;
    struct Row
    {
        double rate;
        T target;
        uint32_t length;
    };
    // The lengths fit one rule, counted from a start at 0: the change times a tenth of a second,
    // but at least 0.25 of that tenth. At 48000 Hz a change of 0.5 takes 2400 samples, while 0.001
    // would take about 5 and is raised to 1200. At 44100 Hz the minimum is 1102.5, listed as 1103.
    const Row rows[] = {{48000, T(1), 4800}, {48000, T(0.001), 1200}, {44100, T(0.001), 1103},
                        {48000, T(-0.5), 2400}, {96000, T(2), 19200}};
    for (const Row& row : rows)
    {
        TWLEasingFloat<T> e(context(512, row.rate));
        e.setTarget(row.target, T(0.25));
        EXPECT_EQ(e.rampLength, row.length) << row.rate << " " << row.target;

        // Rendering exactly rampLength samples puts the target in the last one. The 4800 ramp does
        // not divide by 512, so this also covers a ramp that ends in a shortened block.
        const std::vector<T> out = render(e, row.length, 512);
        EXPECT_EQ(out.back(), row.target);
        EXPECT_TRUE(e.isRamping()) << "the end is seen one block later";
        // One more block is needed before the easing counts as at rest. Until then isRamping still
        // answers true, although the target has been reached.
        e.process(64);
        EXPECT_FALSE(e.isRamping());
        EXPECT_EQ(e.value, row.target);
        EXPECT_EQ(e.buffer[63], row.target);
    }
}

TYPED_TEST(EasingRamp, CurveIsTheEaseCubicFromRest)
{
    using T = TypeParam;
    TWLEasingFloat<T> e(context(100, 48000));
    e.setTarget(T(1), T(0.25));
    const std::vector<T> out = render(e, 4800, 100);
    // Around 1 a float resolves about 1e-7, so 2e-6 allows several rounding steps. The expected
    // curve is computed in double for both types.
    const T tolerance = std::is_same<T, float>::value ? T(2e-6) : T(1e-12);
    // 97 shares no factor with the block length of 100, so the checked samples fall at changing
    // places within the blocks.
    for (unsigned i = 0; i < out.size(); i += 97)
    {
        // Sample 0 is already one step into the ramp, hence i + 1. The last sample, 4799, gives t
        // = 1 and the full target.
        const double t = double(i + 1) / 4800.0;
        EXPECT_NEAR(out[i], 3 * t * t - 2 * t * t * t, tolerance) << i;
    }
    // A smooth cubic: no step beyond 1.5 x the average step of the ramp.
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_LE(out[i] - out[i - 1], T(1.5 / 4800 * 1.001));
}

TYPED_TEST(EasingRamp, RetargetingMidRampKeepsTheSlopeAndStaysWithinBothTargets)
{
    using T = TypeParam;
    TWLEasingFloat<T> e(context(2400, 48000));
    e.setTarget(T(1), T(0.25));
    e.process(2400); // halfway through 4800 samples
    // The cubic is steepest at its middle, where it has reached about 0.5 and moves about 1.5 /
    // 4800 per sample, so a lost slope would show clearly here.
    const T last = e.buffer[2399];
    const T slope = e.buffer[2399] - e.buffer[2398];
    // The remaining change of about 0.3 makes the new ramp about 1440 samples long, so the carried
    // step grows by roughly 4800 / 1440, or 3.3 times.
    e.setTarget(T(0.2), T(0.25));
    // The carried slope lifts the curve above its starting point before it turns down to 0.2. The
    // old target serves as the ceiling for that rise.
    EXPECT_TRUE(e.hasRampUpperBound);
    EXPECT_EQ(e.rampUpperBound, T(1));

    // The slope carries over per unit of normalised ramp time: per sample it
    // scales with the ratio of the two ramp lengths.
    const T expectedStep = slope * T(4800) / T(e.rampLength);
    const std::vector<T> out = render(e, e.rampLength, 2400);
    EXPECT_GT(out[0], last) << "the new ramp starts rising";
    // Two percent leaves room for the bend of the cubic within its first sample, since the slope
    // is matched at the start of the ramp and not over a whole step.
    EXPECT_NEAR(out[0] - last, expectedStep, expectedStep * T(0.02));
    for (T x : out)
        ASSERT_LE(x, T(1));
    EXPECT_EQ(out.back(), T(0.2));
}

TYPED_TEST(EasingRamp, SnapsAfterResetOrWithInfiniteStepAndStopsAtCurrentValue)
{
    using T = TypeParam;
    TWLEasingFloat<T> e(context(64, 48000));
    // After a reset the next target is taken at once: value holds 0.7 before process has run at
    // all.
    e.reset();
    e.setTarget(T(0.7), T(0.25));
    EXPECT_EQ(e.value, T(0.7));
    EXPECT_FALSE(e.isRamping());
    e.process(64);
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(e.buffer[i], T(0.7));

    // The flag is consumed by process: the next target ramps.
    e.setTarget(T(0.2), T(0.25));
    EXPECT_TRUE(e.isRamping());
    e.process(64);
    // The value is read back instead of computed, because the ramp stops here on a target equal to
    // the current value. A rounded copy could start a new ramp instead.
    const T reached = e.current;
    e.setTarget(reached, T(0.25));
    EXPECT_FALSE(e.isRamping());
    e.process(64);
    EXPECT_EQ(e.buffer[0], reached) << "a stopped ramp stays where it is";

    // With an unlimited step the change needs no time, and the minimum of 0.25 passed below does
    // not bring a ramp back.
    e.maxStepPerSample = std::numeric_limits<T>::infinity();
    e.setTarget(T(-3), T(0.25));
    EXPECT_EQ(e.value, T(-3));
    EXPECT_FALSE(e.isRamping());
}

TEST(EasingFloat, OwnerBoundsClampTheRampButNotSnaps)
{
    TWLEasingFloat<float> e(context(1000, 48000));
    // The target of 1 lies outside these bounds. The curve rises until it meets 0.5 and then stays
    // there, and current ends at the limit too, not at the requested target.
    e.setBounds(0.0f, 0.5f);
    e.setTarget(1.0f, 0.25f);
    const std::vector<float> out = render(e, 4800, 1000);
    for (float x : out)
        ASSERT_LE(x, 0.5f);
    EXPECT_EQ(out.back(), 0.5f);
    EXPECT_EQ(e.current, 0.5f);

    // A snap goes past the bounds set above: 2 comes out although the upper limit is still 0.5.
    e.snapTo(2.0f);
    e.process(10);
    EXPECT_EQ(e.value, 2.0f);
}

TEST(EasingFloat, MinimumLengthInSamplesAndEngineSpelling)
{
    TWLEasingFloat<float> a(context(64, 48000)), b(context(64, 48000));
    // A change of 1 needs 4800 samples by the maximum step, so the requested 6000 is the longer
    // one and wins. The two calls take their arguments in opposite order.
    a.setTargetOverSamples(1.0f, 6000);
    b.startRamp(6000, 1.0f);
    EXPECT_EQ(a.rampLength, 6000u);
    EXPECT_EQ(b.rampLength, 6000u);
    EXPECT_EQ(a.process(64), b.process(64));
    // Too short a minimum is lengthened by the maximum step.
    a.setTargetOverSamples(-1.0f, 10);
    // The 64 samples processed above left a slightly above 0, so the way to -1 is a little more
    // than 1 long and 10 samples cannot hold.
    EXPECT_GE(a.rampLength, 4800u);
}

TEST(EasingFloat, TransformChainAppliesInOrderToRampAndSteadyValue)
{
    struct Row
    {
        std::vector<int> codes;
        float x;
        float expected;
    };
    // Rows with two codes show that order matters: 4 then 8 turns 3 into 9 and then 1 - 9 = -8,
    // while 8 then 4 gives 1 - 3 = -2 and then 4. Code 42 leaves the value unchanged, so the last
    // row is just the root of 9.
    const Row rows[] = {
        {{0}, -6.0206f, 0.5f},        {{1}, 1.0f, 2.7182817f},   {{2}, 3.0f, 8.0f},
        {{3}, -2.0f, 2.0f},           {{4}, -3.0f, 9.0f},        {{5}, 16.0f, 4.0f},
        {{6}, 27.0f, 3.0f},           {{7}, 16.0f, 2.0f},        {{8}, 0.25f, 0.75f},
        {{9}, 1.0f, 0.0f},            {{4, 8}, 3.0f, -8.0f},     {{8, 4}, 3.0f, 4.0f},
        {{42, 5}, 9.0f, 3.0f},
    };
    for (const Row& row : rows)
    {
        TWLEasingFloat<float> e(context(256, 48000));
        TWLEasingFloat<float> plain(context(256, 48000));
        for (int code : row.codes)
            e.addTransform(code);
        e.reset();
        e.setTarget(row.x, 0.25f);
        // The tolerance is absolute for results up to 1 and relative above, so that 9 and 0.5 are
        // held to a comparable precision.
        EXPECT_NEAR(e.value, row.expected, 1e-4f * std::max(1.0f, std::fabs(row.expected)));
        e.process(1); // consumes the snap

        // While ramping every element is the transform of the smoothed value.
        plain.snapTo(row.x);
        e.setTarget(row.x * 0.5f, 0.25f);
        // The second easing runs the same ramp without transforms, so its buffer holds the input
        // of the chain sample by sample. Even the smallest change takes 1200 samples, so both are
        // still moving throughout this block.
        plain.setTarget(row.x * 0.5f, 0.25f);
        e.process(256);
        plain.process(256);
        // Steps of 51 hit the first and the last element of the block, 0 and 255.
        for (unsigned i = 0; i < 256; i += 51)
        {
            float y = plain.buffer[i];
            // A fresh easing snapped to y runs the chain on one resting value. Comparing with it
            // ties the ramping path to the steady path without repeating the formulas here.
            TWLEasingFloat<float> single(context(1, 48000));
            for (int code : row.codes)
                single.addTransform(code);
            single.reset();
            single.setTarget(y, 0.25f);
            EXPECT_NEAR(e.buffer[i], single.value, 2e-5f * std::max(1.0f, std::fabs(single.value)));
        }
        EXPECT_EQ(e.value, e.buffer[255]);
    }
}

TEST(EasingFloat, LinkedTransformFollowsTheOtherEasing)
{
    TWLEasingFloat<float> gain(context(32, 48000)), scale(context(32, 48000));
    gain.addLinkedTransform(TWLEasingFloat<float>::Multiply, &scale);
    gain.reset();
    scale.reset();
    gain.setTarget(2.0f, 0.25f);
    scale.setTarget(3.0f, 0.25f);
    // The linked easing goes first, so that its buffer already holds the block by which gain is
    // multiplied.
    scale.process(32);
    gain.process(32);
    EXPECT_EQ(gain.value, 6.0f);

    // The own value of gain rests at 2 from here on; the movement comes from the link alone.
    scale.setTarget(4.0f, 0.25f);
    EXPECT_TRUE(gain.isRamping()) << "a moving link makes the chain ramp";
    scale.process(32);
    gain.process(32);
    for (unsigned i = 0; i < 32; ++i)
        ASSERT_EQ(gain.buffer[i], 2.0f * scale.buffer[i]);
}

TEST(EasingFloat, SteadyBlocksReuseTheFilledBuffer)
{
    TWLEasingFloat<float> e(context(64, 48000));
    e.snapTo(0.25f);
    e.process(32);
    e.buffer[10] = 99.0f; // a marker: a refill would overwrite it
    e.process(32);
    EXPECT_EQ(e.buffer[10], 99.0f);
    e.process(16);
    EXPECT_EQ(e.buffer[10], 99.0f);
    // 64 samples are more than the 32 filled so far, so the buffer is written again from the start
    // and the marker disappears. The shorter block of 16 before it had no need of that.
    e.process(64);
    EXPECT_EQ(e.buffer[10], 0.25f);
    EXPECT_EQ(e.buffer[63], 0.25f);
}

// Blocks at rest are answered from the last one; every change made after them
// is heard in the next block.
TEST(EasingFloat, EveryChangeAfterRestingBlocksIsHeardInTheNextBlock)
{
    struct Case
    {
        const char* name;
        void (*change)(TWLEasingFloat<float>&);
        float first;
        float last;
    };
    // Each change starts from a resting 0.25, so the square is 0.0625. A first value of NaN marks
    // a case where the first sample is merely required to have risen.
    const Case cases[] = {
        {"snap", [](TWLEasingFloat<float>& e) { e.snapTo(0.5f); }, 0.5f, 0.5f},
        {"transform", [](TWLEasingFloat<float>& e) { e.addTransform(TWLEasingFloat<float>::Square); }, 0.0625f,
         0.0625f},
        {"reset, then a target taken at once",
         [](TWLEasingFloat<float>& e) {
             e.reset();
             e.setTarget(0.9f, 0.25f);
         },
         0.9f, 0.9f},
        {"a target over 4 samples", [](TWLEasingFloat<float>& e) { e.setTargetOverSamples(0.75f, 4); },
         std::numeric_limits<float>::quiet_NaN(), 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TWLEasingFloat<float> e(context(64, 48000));
        // With a step of 1 the later change of 0.5 fits into the 4 samples asked for. At the
        // default step it would take 2400 samples, and the block of 16 would end far from 0.75.
        e.maxStepPerSample = 1.0f;
        e.snapTo(0.25f);
        for (int block = 0; block < 3; ++block)
            EXPECT_EQ(e.process(16), 0.25f);
        c.change(e);
        const float last = e.process(16);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(e.buffer[15], c.last);
        if (!std::isnan(c.first))
            EXPECT_EQ(e.buffer[0], c.first);
        else
            EXPECT_GT(e.buffer[0], 0.25f);
    }
    // A target ramped at the default step reaches no further than its first
    // samples in the next block, and moves.
    TWLEasingFloat<float> e(context(64, 48000));
    e.snapTo(0.25f);
    e.process(16);
    e.process(16);
    e.setTarget(0.75f, 0.25f);
    EXPECT_GT(e.process(16), 0.25f);
    EXPECT_TRUE(e.isRamping());
}

TEST(EasingFloat, ApplyAsExponentSteadyAndRamping)
{
    struct Row
    {
        float exponent;
        float in;
        float out;
    };
    // An exponent of 0 or -1 gives 1, even for the negative input. With exponent 1 a negative
    // input gives 0, where a plain power would return -2.
    const Row rows[] = {{0.0f, 5.0f, 1.0f}, {-1.0f, -2.0f, 1.0f}, {1.0f, -2.0f, 0.0f},
                        {1.0f, 0.3f, 0.3f}, {2.0f, 3.0f, 9.0f},   {0.5f, 16.0f, 4.0f}};
    for (const Row& row : rows)
    {
        TWLEasingFloat<float> e(context(8, 48000));
        e.snapTo(row.exponent);
        e.process(8);
        float x[8];
        std::fill_n(x, 8, row.in);
        NoAllocationScope scope("applyAsExponent");
        e.applyAsExponent(x, 8);
        EXPECT_NEAR(x[7], row.out, 1e-5f) << row.exponent << " " << row.in;
    }

    TWLEasingFloat<float> e(context(8, 48000));
    e.snapTo(1.0f);
    // While ramping, each sample is raised to its own exponent from the buffer. The negative
    // sample placed at index 0 checks that the rule for negative inputs holds on this path as
    // well.
    e.setTarget(3.0f, 0.25f);
    e.process(8);
    float x[8];
    std::fill_n(x, 8, 2.0f);
    x[0] = -1.0f;
    e.applyAsExponent(x, 8);
    EXPECT_EQ(x[0], 0.0f);
    for (unsigned i = 1; i < 8; ++i)
        EXPECT_FLOAT_EQ(x[i], std::pow(2.0f, e.buffer[i]));
}

TEST(EasingFloat, EqualPowerCrossfadeInEveryAliasing)
{
    const unsigned n = 16;
    for (bool ramping : {false, true})
    {
        for (int alias = 0; alias < 3; ++alias) // 0: separate output, 1: out is a, 2: out is b
        {
            TWLEasingFloat<float> e(context(n, 48000));
            e.snapTo(0.5f);
            if (ramping)
            {
                e.setTarget(1.0f, 0.25f);
            }
            e.process(n);
            std::vector<float> a(n), b(n), out(n), scratch(n);
            for (unsigned i = 0; i < n; ++i)
            {
                a[i] = 1.0f + i;
                b[i] = -2.0f + 0.5f * i;
            }
            // The output may overwrite a or b, so the expected mix has to be computed from copies
            // taken before the call.
            const std::vector<float> a0 = a, b0 = b;
            float* target = alias == 1 ? a.data() : alias == 2 ? b.data() : out.data();
            {
                NoAllocationScope scope("crossfadeEqualPower");
                e.crossfadeEqualPower(scratch.data(), a.data(), b.data(), target, n);
            }
            for (unsigned i = 0; i < n; ++i)
            {
                // The position becomes an angle: at 0 the sine is 0 and b is heard alone, at 1 the
                // cosine is practically 0 and a is heard alone.
                const float f = e.buffer[i] * 1.5707964f;
                EXPECT_NEAR(target[i], a0[i] * std::sin(f) + b0[i] * std::cos(f), 1e-5f)
                    << "ramping " << ramping << " alias " << alias << " i " << i;
            }
        }
    }
    TWLEasingFloat<float> half(context(4, 48000));
    half.snapTo(0.5f);
    half.process(4);
    float a[4] = {1, 1, 1, 1}, b[4] = {1, 1, 1, 1}, out[4], scratch[4];
    half.crossfadeEqualPower(scratch, a, b, out, 4);
    // Halfway both weights are 0.7071. Their squares add up to 1, which keeps the power constant,
    // while two equal inputs add up to 1.414.
    EXPECT_NEAR(out[0], 2 * 0.70710678f, 1e-6f);
}

} // namespace
