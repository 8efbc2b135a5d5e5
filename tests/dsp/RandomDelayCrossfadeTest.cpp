// Noise source, delay line, crossfaded switch and the bypass crossfader.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLBypassCrossfader.h"
#include "dsp/TWLCrossfaded.h"
#include "dsp/TWLDelay.h"
#include "dsp/TWLRandom.h"
#include "tests/support/AllocationCounter.h"

namespace
{

TEST(Random, WordsEqualTheStandardGeneratorForEverySeed)
{
    // 5489 is the default seed of std::mt19937; zero and the largest 32-bit value cover both ends
    // of the seed range.
    for (uint32_t seed : {5489u, 33333u, 0u, 1u, 0xffffffffu})
    {
        TWLRandom ours(seed);
        std::mt19937 standard(seed);
        NoAllocationScope scope("random draws");
        // The generator renews its state every 624 words, so 1877 draws pass three complete
        // renewals and run a little into the next stretch.
        for (int i = 0; i < 3 * 624 + 5; ++i)
            ASSERT_EQ(ours.next(), standard()) << "seed " << seed << " word " << i;
    }
    TWLRandom fresh(5489);
    EXPECT_EQ(fresh.next(), 3499211612u);

    // Reseeding starts the sequence over.
    fresh.seed(33333);
    std::mt19937 standard(33333);
    EXPECT_EQ(fresh.next(), standard());
}

// Two 32-bit words form one 64-bit fraction of the range. With a first word of 0 and a second of
// 0x80000000 the fraction is 0.5, which lands on 10.25 in the range 10 to 10.5.
TEST(Random, UniformCombinesTwoWordsSecondHigh)
{
    struct Row
    {
        double lo, hi;
    };
    for (const Row& row : {Row{0, 1}, Row{-1, 1}, Row{10, 10.5}})
    {
        TWLRandom ours(5489);
        std::mt19937 standard(5489);
        std::vector<double> out(100);
        ours.fillUniform(out.data(), 100, row.lo, row.hi);
        for (double x : out)
        {
            // The low word has to be drawn first. Swapping these two lines would pair the words
            // the wrong way round and break the exact comparison.
            const uint32_t u1 = standard();
            const uint32_t u2 = standard();
            const double expected = row.lo + (double(u2) * 4294967296.0 + double(u1)) * std::ldexp(1.0, -64) *
                                                 (row.hi - row.lo);
            ASSERT_EQ(x, expected);
            ASSERT_GE(x, row.lo);
            ASSERT_LT(x, row.hi);
        }
    }
    TWLRandom ours(5489);
    // With a count of zero the null pointer is acceptable, and the next word must still be the
    // first of the sequence.
    ours.fillUniform(nullptr, 0, 0, 1);
    EXPECT_EQ(ours.next(), 3499211612u) << "n = 0 draws nothing";
}

// A delay line against a plain history of everything written.
TEST(Delay, ReadsTheLastBlockDelayedSampleForSample)
{
    const unsigned channels = 2, maxBlock = 64, maxDelay = 100;
    TWLDelay<float> delay;
    delay.prepare(channels, maxBlock, maxDelay);
    std::vector<std::vector<float>> history(channels);
    TWLAudioBuffer<float> in(channels, maxBlock), out(channels, maxBlock);
    std::mt19937 rng(3);
    // Counting starts at 1 so that 0 can only mean a position before the first written sample. At
    // most 3840 samples are written, which float represents exactly.
    float next = 1.0f;
    for (int block = 0; block < 60; ++block)
    {
        // Twenty full blocks come first, then random lengths from 1 to 64, so that writes start at
        // irregular positions.
        const unsigned n = block < 20 ? maxBlock : 1 + rng() % maxBlock;
        for (unsigned i = 0; i < n; ++i, next += 1.0f)
            for (unsigned c = 0; c < channels; ++c)
            {
                // The second channel carries the negated signal, so mixed-up channels cannot go
                // unnoticed.
                in.channels[c][i] = c == 0 ? next : -next;
                history[c].push_back(in.channels[c][i]);
            }
        // The last entry is the deepest read for this block length: block and delay together span
        // 164 samples, so n = 64 allows a delay of 100 and n = 1 allows 163. Zero must stay first,
        // because that pass also writes the block the other delays read.
        for (unsigned d : {0u, 1u, 37u, maxDelay, maxBlock + maxDelay - n})
        {
            {
                NoAllocationScope scope("delay write/read");
                if (d == 0)
                {
                    ASSERT_TRUE(delay.write(in, n));
                }
                delay.read(d, out, n);
            }
            for (unsigned c = 0; c < channels; ++c)
                for (unsigned i = 0; i < n; ++i)
                {
                    // Index in the history of the sample that output i should repeat. In the first
                    // block of 64 with a delay of 37, i = 0 gives -37, which is silence, and i =
                    // 40 gives 3.
                    const long at = long(history[c].size()) - n + i - d;
                    const float expected = at < 0 ? 0.0f : history[c][at];
                    ASSERT_EQ(out.channels[c][i], expected) << "block " << block << " delay " << d;
                }
        }
        // Per-channel delays.
        delay.read(std::vector<unsigned>{3, 50}, out, n);
        EXPECT_EQ(out.channels[0][n - 1], history[0][history[0].size() - 1 - 3]);
        EXPECT_EQ(out.channels[1][n - 1], history[1][history[1].size() - 1 - 50]);
    }

    delay.clear();
    ASSERT_TRUE(delay.write(in, maxBlock));
    // A delay of 100 lies wholly behind the 64 samples just written, so the output shows only what
    // clearing left there.
    delay.read(100, out, maxBlock);
    for (unsigned i = 0; i < maxBlock; ++i)
        ASSERT_EQ(out.channels[1][i], 0.0f);

    delay.fill(0.5f);
    float mono[8];
    delay.read(7, mono, 8);
    EXPECT_EQ(mono[0], 0.5f);
}

TEST(Delay, FullCapacityWriteReadsBackWithinTheStorage)
{
    // No room beyond the block: the block covers the whole history.
    TWLDelay<float> delay;
    delay.prepare(1, 8, 0);
    TWLArray<float> block(8, true);
    // Three samples go in first, so the full block that follows has to displace them. A leftover
    // 1, 2 or 3 in the output would mean it did not.
    for (unsigned i = 0; i < 3; ++i)
        block[i] = float(i + 1);
    ASSERT_TRUE(delay.write(block, 3));
    for (unsigned i = 0; i < 8; ++i)
        block[i] = float(10 + i);
    ASSERT_TRUE(delay.write(block, 8));
    TWLArray<float> out(8, true);
    delay.read(0, out, 8);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], float(10 + i));
    // One sample more than the prepared block length is refused through the return value.
    EXPECT_FALSE(delay.write(block, 9));
}

TEST(Delay, IndexedReadTruncatesFractionalDelays)
{
    TWLDelay<float> delay;
    delay.prepare(1, 16, 16);
    float source[16], delays[16], out[16];
    for (unsigned i = 0; i < 16; ++i)
    {
        source[i] = float(100 + i);
        delays[i] = 0.9f;
    }
    // The position i minus the delay is what gets truncated, not the delay itself. For i = 2 that
    // is 1.1, so source[1] is read; for i = 0 it is -0.9, which truncates to 0 and stays inside
    // the array.
    delay.readIndexed(source, delays, out, 0.0f, 16);
    EXPECT_EQ(out[0], source[0]);
    for (unsigned i = 1; i < 16; ++i)
        EXPECT_EQ(out[i], source[i - 1]) << i;
    for (unsigned i = 0; i < 16; ++i)
        delays[i] = 2.0f;
    // The offset is added to the position: 4 + 3.5 - 2 = 5.5 reads source[5]. Ten outputs keep the
    // highest position at 10.5, within the 16 source samples.
    delay.readIndexed(source, delays, out, 3.5f, 10);
    EXPECT_EQ(out[4], source[5]);
}

// Runs the switch for blocks of n and records the fade value at each block end.
struct SwitchRun
{
    TWLCrossfaded<float, bool>& sw;
    unsigned n;
    // Advances block by block until the switch rests on the given side and returns the samples
    // that took, a multiple of n, or 0 if it was already there. After more than 480000 samples it
    // gives up, so a switch that never settles fails the caller's check or returns a huge count
    // instead of hanging.
    unsigned samplesUntilSide(bool side)
    {
        unsigned samples = 0;
        while (sw.currentState != side || sw.fading)
        {
            NoAllocationScope scope("switch advance");
            sw.advance(n);
            samples += n;
            if (samples > 10 * 48000)
                break;
        }
        return samples;
    }
};

TEST(Crossfaded, FadeTimeAndOneFadeAtATime)
{
    TWLCrossfaded<float, bool> sw(100, 48000.0, 0);
    // 50 ms at 48000 Hz is 2400 samples, or 24 blocks of 100.
    sw.setFadeTimeMs(50.0f);
    sw.setStateImmediately(false);
    sw.advance(100); // consumes the jump armed at construction
    sw.requestState(true);
    sw.advance(100);
    EXPECT_TRUE(sw.fading);
    EXPECT_EQ(sw.fade.rampLength, 2400u);
    // A request for the starting side waits for the end of this fade.
    sw.requestState(false);
    // Starts at 100 because the advance that began the fade has already covered one block.
    unsigned samples = 100;
    while (sw.fade.current < 1.0f)
    {
        sw.advance(100);
        samples += 100;
    }
    EXPECT_EQ(samples, 2400u);
    EXPECT_TRUE(sw.fading);
    sw.advance(100); // stops ramping: still mixing at 1
    sw.advance(100); // ends the fade
    EXPECT_TRUE(sw.currentState);
    EXPECT_FALSE(sw.fading);
    sw.advance(100); // the waiting request starts a second full fade
    EXPECT_TRUE(sw.fading);
    EXPECT_FALSE(sw.nextState);
    SwitchRun run{sw, 100};
    // The block that started this fade is not counted. If it runs like the first, 2300 samples of
    // ramp and two closing blocks remain, 2500 in total.
    EXPECT_GE(run.samplesUntilSide(false), 2400u);
}

TEST(Crossfaded, RequestsThatReturnToTheCurrentStateStartNoFade)
{
    TWLCrossfaded<float, bool> sw(64, 48000.0, 0);
    sw.setStateImmediately(true);
    sw.advance(64);
    sw.requestState(false);
    // Both requests arrive between two advances, so the switch only finds a request for the side
    // it is already on.
    sw.requestState(true);
    sw.advance(64);
    EXPECT_FALSE(sw.fading);
    EXPECT_TRUE(sw.currentState);
    EXPECT_EQ(sw.fade.value, 0.0f);
}

TEST(Crossfaded, ZeroFadeTimeCompletesWithinOneBlock)
{
    TWLCrossfaded<float, bool> sw(64, 48000.0, 0);
    sw.setStateImmediately(false);
    // Disarms the jump armed at construction. Otherwise the instant change below could come from
    // that jump and would prove nothing about a fade time of zero.
    sw.fade.snapNext = false;
    sw.setFadeTimeMs(0.0f);
    sw.requestState(true);
    sw.advance(64);
    EXPECT_EQ(sw.fade.value, 1.0f);
    EXPECT_FALSE(sw.fade.isRamping());
    sw.advance(64);
    EXPECT_TRUE(sw.currentState);
    EXPECT_FALSE(sw.fading);
}

// Bypass with a latency: input i is i + 1 on channel 0 and -(i + 1) on
// channel 1; wet is 1000 + the input.
struct BypassRig
{
    static constexpr unsigned block = 32;
    // The first block consumes the jump armed at construction.
    explicit BypassRig(unsigned maxDelay) : bypass(2, block, 48000.0, maxDelay) { bypass.switcher.advance(block); }
    // Processes one block and returns the output of channel c.
    std::vector<float> step(unsigned c, unsigned latency)
    {
        TWLAudioBuffer<float> in(2, block), wet(2, block);
        // The counter carries on across calls, so successive blocks form one continuous input and
        // a delay can reach back into earlier ones.
        for (unsigned i = 0; i < block; ++i, ++t)
        {
            in.channels[0][i] = float(t + 1);
            in.channels[1][i] = -float(t + 1);
            wet.channels[0][i] = 1000.0f + in.channels[0][i];
            wet.channels[1][i] = 1000.0f + in.channels[1][i];
        }
        {
            NoAllocationScope scope("bypass block");
            // The order matters: the input is stored before mixing needs it as delayed dry signal,
            // and the switch advances first so that the mix uses this block's fade. The mix writes
            // its result over the wet buffer.
            bypass.storeDry(in, block);
            bypass.switcher.advance(block);
            bypass.mix(wet, block, latency);
        }
        return std::vector<float>(wet.channels[c], wet.channels[c] + block);
    }
    TWLBypassCrossfader bypass;
    unsigned t = 0;
};

TEST(BypassCrossfader, BypassedOutputIsTheInputDelayedByTheLatency)
{
    for (unsigned latency : {0u, 1u, 17u, 48u})
    {
        // The largest latency tried equals the delay the rig is built for, so the limit itself is
        // covered.
        BypassRig rig(48);
        rig.bypass.switcher.setStateImmediately(false);
        for (int b = 0; b < 6; ++b)
        {
            const unsigned first = rig.t;
            const std::vector<float> out = rig.step(1, latency);
            for (unsigned i = 0; i < BypassRig::block; ++i)
            {
                // With a latency of 17, sample 20 repeats input 3, which is -4 on this channel,
                // while samples 0 to 16 are still silent.
                const long source = long(first + i) - long(latency);
                ASSERT_EQ(out[i], source < 0 ? 0.0f : -float(source + 1)) << "latency " << latency;
            }
        }
    }
    BypassRig on(48);
    const std::vector<float> out = on.step(0, 10);
    // The side active after construction passes the wet signal: 1000 plus input 6, not shifted by
    // the latency of 10.
    EXPECT_EQ(out[5], 1006.0f) << "effect on leaves wet untouched";

    BypassRig noDelay(0);
    noDelay.bypass.switcher.setStateImmediately(false);
    EXPECT_EQ(noDelay.step(0, 0)[3], 4.0f);
}

TEST(BypassCrossfader, FadeMixesDelayedDryAndWetSampleForSample)
{
    const unsigned latency = 5;
    BypassRig rig(16);
    rig.bypass.switcher.requestState(false);
    bool sawRamp = false;
    // 75 blocks of 32 make up 2400 samples, and four more leave room for the blocks that close the
    // fade.
    for (int b = 0; b < 2400 / 32 + 4; ++b)
    {
        // Must be read before the step, which moves the counter on by a whole block.
        const unsigned first = rig.t;
        const std::vector<float> out = rig.step(0, latency);
        const auto& fade = rig.bypass.switcher.fade;
        if (!rig.bypass.switcher.fading)
            break;
        // Without this flag the test would also pass if the fade ended at once and the loop broke
        // off before comparing anything.
        sawRamp = sawRamp || fade.isRamping();
        for (unsigned i = 0; i < BypassRig::block; ++i)
        {
            const long source = long(first + i) - long(latency);
            const float dry = source < 0 ? 0.0f : float(source + 1);
            const float wet = 1000.0f + float(first + i + 1);
            // The per-sample values apply only while ramping; otherwise one value holds for the
            // whole block. It weighs the dry side, the one being faded to: at sample 14, dry 10
            // and wet 1015 with f = 0.25 give 763.75. The tolerance allows a few rounding steps of
            // a float in the thousands.
            const float f = fade.isRamping() ? fade.buffer[i] : fade.value;
            ASSERT_NEAR(out[i], f * dry + (1 - f) * wet, 2e-3f) << "block " << b << " i " << i;
        }
    }
    EXPECT_TRUE(sawRamp);
}

TEST(BypassCrossfader, AfterResetAChangeJumpsWithinItsFirstBlock)
{
    BypassRig rig(16);
    // The rig's constructor has already used up the initial jump, so an instant change here must
    // come from the reset.
    rig.bypass.reset();
    rig.bypass.switcher.requestState(false);
    const std::vector<float> out = rig.step(0, 0);
    EXPECT_EQ(out[0], 1.0f) << "entirely dry at once";
    // The jump fills the first block with dry signal, but the switch is only required to have
    // settled after this second one.
    rig.step(0, 0);
    EXPECT_FALSE(rig.bypass.switcher.currentState);
    EXPECT_FALSE(rig.bypass.switcher.fading);
}

TEST(BypassCrossfader, EqualPowerHalfwayWeighsBothSides)
{
    TWLCrossfaded<float, bool> sw(8, 48000.0, 1);
    EXPECT_EQ(sw.scratch.size(), 8u);
    sw.fade.snapTo(0.5f);
    sw.fade.process(8);
    float a[8], b[8], out[8];
    std::fill_n(a, 8, 1.0f);
    std::fill_n(b, 8, 1.0f);
    sw.fade.crossfadeEqualPower(sw.scratch.data(), a, b, out, 8);
    // At the midpoint each side is weighted by the square root of one half, so two inputs of 1 sum
    // to about 1.414. A linear crossfade would give 1.
    EXPECT_NEAR(out[3], 2 * 0.70710678f, 1e-6f);
}

} // namespace
