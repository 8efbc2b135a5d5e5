// Filter blocks: installing designs at once or through a crossfade, one
// crossfade at a time, and the multichannel block.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLBiquad.h"
#include "tests/support/AllocationCounter.h"

namespace
{

// Checks filter blocks sample by sample against the same result computed another way: a plain
// scalar cascade where a tolerance is allowed, or twin blocks fed the same input where the bits
// must agree. Designs are added to a block and taken up by a later process call, which filters in
// place. ReferenceCascade copies pendingCoefficients, so it must be built after its design is
// added and before the next one replaces it. Blocks and references both carry state, so each must
// see its samples once and in order.
constexpr double rate = 48000.0;

// Transposed direct form II over normalised sections {b0, b1, b2, a1, a2}.
struct ReferenceCascade
{
    // Copies five values per section, so the cascade keeps its design when the filter's pending
    // coefficients change later.
    explicit ReferenceCascade(const double* coefficients, unsigned sections)
        : c(coefficients, coefficients + 5 * sections), state(2 * sections, 0.0)
    {
    }
    // Each section's output is the next one's input. The delays persist between calls, so one
    // object follows one signal, one call per sample.
    double operator()(double x)
    {
        for (std::size_t s = 0; s < c.size() / 5; ++s)
        {
            const double* k = &c[5 * s];
            const double y = k[0] * x + state[2 * s];
            // The first delay takes the old value of the second, so it has to be updated before
            // the second is overwritten below.
            state[2 * s] = k[1] * x + state[2 * s + 1] - k[3] * y;
            state[2 * s + 1] = k[2] * x - k[4] * y;
            x = y;
        }
        return x;
    }
    std::vector<double> c;
    std::vector<double> state;
};

std::vector<float> noise(unsigned n, unsigned seed)
{
    std::vector<float> x(n);
    uint32_t s = seed;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits, centred on zero, give values from -1 up to but not including 1, each
        // exact in a float: s = 0 gives -1, s = 2^31 gives 0.
        v = float(int32_t(s >> 8) - (1 << 23)) / float(1 << 23);
    }
    return x;
}

TEST(BiquadBlock, InstantChangeFiltersFromRest)
{
    const unsigned block = 64;
    TWLBiquad<double> filter(TWLAudioConfig{block, rate, nullptr, 1}, 4, false);
    std::vector<double> x(block);
    for (unsigned i = 0; i < block; ++i)
        x[i] = std::sin(0.1 * i) + 0.3;
    std::vector<double> io = x;
    {
        NoAllocationScope scope("biquad process");
        filter.process(io.data(), block);
    }
    EXPECT_EQ(io, x) << "no design: the identity";

    // The second round starts on a filter whose delays still hold the first design's signal, while
    // its reference starts from zero; they agree only if a change clears the delays.
    for (double frequency : {500.0, 2000.0})
    {
        filter.clearSections();
        filter.addSections(ButterworthLowPass, false, rate, frequency, 0, 0, 3);
        filter.addSections(Peak, false, rate, 3000, 6, 1, 0);
        ASSERT_EQ(filter.numSections, 3u);
        ReferenceCascade reference(filter.pendingCoefficients.data(), 3);
        for (int b = 0; b < 3; ++b)
        {
            io = x;
            {
                NoAllocationScope scope("biquad process");
                filter.process(io.data(), block);
            }
            for (unsigned i = 0; i < block; ++i)
                ASSERT_NEAR(io[i], reference(x[i]), 1e-12) << frequency << " block " << b << " i " << i;
        }
    }
}

// Runs a crossfading float block beside two reference cascades and checks
// every sample of the mix.
TEST(BiquadBlock, CrossfadeMixesOldAndNewResponsesOneAtATime)
{
    const unsigned block = 256;
    TWLBiquad<float> filter(TWLAudioConfig{block, rate, nullptr, 1}, 2, true);
    const std::vector<float> x = noise(block * 64, 1);
    unsigned at = 0;
    // Takes the next block of input and filters it in place. The copy comes before the scope
    // because assign may allocate; a caller that needs the input afterwards notes the position
    // beforehand.
    const auto run = [&](std::vector<float>& out) {
        out.assign(x.begin() + at, x.begin() + at + block);
        at += block;
        NoAllocationScope scope("biquad process");
        filter.process(out.data(), block);
    };
    std::vector<float> out;

    // The first design is installed at once (the block starts armed to snap).
    filter.addSections(ButterworthLowPass, false, rate, 1000, 0, 0, 2);
    run(out);
    EXPECT_FALSE(filter.crossfade->isRamping());
    // Fed the first block in the loop below, this reference ends with the same delays as the
    // filter, which the checks during the fade depend on.
    ReferenceCascade oldResponse(filter.pendingCoefficients.data(), 1);
    for (unsigned i = 0; i < block; ++i)
        ASSERT_NEAR(out[i], oldResponse(x[i]), 1e-4);

    filter.clearSections();
    filter.addSections(ButterworthHighPass, false, rate, 3000, 0, 0, 2);
    // Built before the queued changes overwrite the pending coefficients. It starts from rest, as
    // the incoming cascade does when the fade begins.
    ReferenceCascade newResponse(filter.pendingCoefficients.data(), 1);
    // A second change while the first fades must wait for its end.
    bool queued = false;
    int blocks = 0;
    do
    {
        const unsigned first = at;
        run(out);
        ++blocks;
        const auto& fade = *filter.crossfade;
        for (unsigned i = 0; i < block; ++i)
        {
            // While ramping, the buffer holds one weight per sample; in the block that finds the
            // fade over, the single value applies throughout. f weighs the new response: 0.25
            // gives a quarter new and three quarters old.
            const double f = fade.isRamping() ? fade.buffer[i] : fade.value;
            // Both references advance on every sample whatever the weight, since their delays have
            // to stay in step with the two running cascades.
            const double expected = f * newResponse(x[first + i]) + (1 - f) * oldResponse(x[first + i]);
            ASSERT_NEAR(out[i], expected, 1e-4) << "block " << blocks << " i " << i;
        }
        // Two changes are made while the fade runs. The low-pass is replaced before any block
        // could take it up, so only the gain may follow.
        if (!queued)
        {
            filter.clearSections();
            filter.addSections(ButterworthLowPass, false, rate, 200, 0, 0, 2);
            filter.clearSections();
            filter.addSections(Gain, false, rate, 0, -6, 0, 0);
            queued = true;
        }
    } while (filter.crossfade->isRamping());
    // 150 ms is 7200 samples: 29 blocks of 256 reach the end, one more ends it.
    EXPECT_EQ(blocks, 30);
    EXPECT_TRUE(filter.changed) << "the queued change waits";

    // The next block starts the fade to the latest sections only.
    run(out);
    EXPECT_TRUE(filter.crossfade->isRamping());
    EXPECT_EQ(filter.numSections, 1u);
    EXPECT_NEAR(filter.pendingCoefficients[0], std::pow(10.0, -6.0 / 20), 1e-12);
    EXPECT_FALSE(filter.changed);
}

TEST(BiquadBlock, ResetMakesTheNextChangeCompleteInOneBlock)
{
    const unsigned block = 32;
    auto registry = std::make_shared<TWLResetter>();
    TWLBiquad<float> filter(TWLAudioConfig{block, rate, registry, 1}, 1, true);
    std::vector<float> io(block, 1.0f);
    // Two blocks with no design come first, so the filter is no longer fresh and the instant
    // change below can be put down to reset.
    filter.process(io.data(), block);
    filter.process(io.data(), block);

    // -6.0206 dB is a factor of 0.5. The change is made before the reset, which must keep the
    // pending design.
    filter.addSections(Gain, false, rate, 0, -6.0206, 0, 0);
    for (TWLResettable* b : *registry)
        b->reset();
    std::fill(io.begin(), io.end(), 1.0f);
    filter.process(io.data(), block);
    EXPECT_NEAR(io[0], 0.5f, 1e-4f);
    EXPECT_FALSE(filter.crossfade->isRamping());
    EXPECT_EQ(filter.active.getDelayLength(), 2u) << "the new cascade took over";
}

TEST(BiquadBlock, MultichannelCopiesTheDesignToEveryChannel)
{
    const unsigned block = 48;
    TWLBiquadM<float> bank(TWLAudioConfig{block, rate, nullptr, 3}, 2, false);
    ASSERT_EQ(bank.channels.size(), 3u);
    // Each channel's block joins the bank's own registry, through which a reset can reach them
    // all.
    EXPECT_EQ(bank.childResetter->size(), 3u);
    bank.channels[0]->clearSections();
    bank.channels[0]->addSections(LinkwitzRileyHighPass, false, rate, 10, 0, 0, 2);
    bank.copySectionsToAllChannels();

    TWLAudioBuffer<float> buffer(3, block);
    const std::vector<float> x = noise(block, 9);
    for (unsigned c = 0; c < 3; ++c)
        std::copy(x.begin(), x.end(), buffer.channels[c]);
    {
        NoAllocationScope scope("biquad bank process");
        bank.process(buffer, block);
    }
    ReferenceCascade reference(bank.channels[0]->pendingCoefficients.data(), 1);
    for (unsigned i = 0; i < block; ++i)
    {
        // Computed once per sample, outside the channel loop, because each call advances the
        // reference's delays.
        const double expected = reference(x[i]);
        for (unsigned c = 0; c < 3; ++c)
            ASSERT_NEAR(buffer.channels[c][i], expected, 1e-5) << "channel " << c;
    }
}

// Two blocks run in one pass give what running them one after the other
// gives, bit for bit, including the state carried into the next block.
TEST(BiquadBlock, ChainedBlocksMatchTheBlocksRunInTurn)
{
    const unsigned block = 100;
    const TWLAudioConfig config{block, rate, nullptr, 1};
    // Two pairs with equal designs: one runs in a single pass, the other as two calls. The section
    // counts differ, one in the first block and two in the second.
    TWLBiquad<double> first(config, 2, false), second(config, 2, false);
    TWLBiquad<double> firstAlone(config, 2, false), secondAlone(config, 2, false);
    for (TWLBiquad<double>* f : {&first, &firstAlone})
        f->addSections(LowShelf, false, rate, 175, -12, 0.5, 0);
    for (TWLBiquad<double>* f : {&second, &secondAlone})
    {
        f->addSections(HighShelf, false, rate, 4000, -15, 0.5, 0);
        f->addSections(ButterworthLowPass, false, rate, 9000, 0, 0, 2);
    }
    std::vector<double> chained(block), inTurn(block);
    for (int b = 0; b < 3; ++b)
    {
        for (unsigned i = 0; i < block; ++i)
            chained[i] = inTurn[i] = std::sin(0.37 * (i + b * block)) + 0.1 * b;
        {
            NoAllocationScope scope("chained biquad process");
            first.processChained(second, chained.data(), block);
        }
        firstAlone.process(inTurn.data(), block);
        secondAlone.process(inTurn.data(), block);
        for (unsigned i = 0; i < block; ++i)
            ASSERT_EQ(chained[i], inTurn[i]) << "block " << b << " sample " << i;
    }
}

// A bank's channels run side by side give what each channel's block gives on
// its own, bit for bit, for one- and two-section designs, with a channel that
// crossfades to a new design among them.
TEST(BiquadBlock, BankChannelsSideBySideMatchEachChannelAlone)
{
    const unsigned block = 96, numChannels = 6;
    const TWLAudioConfig config{block, rate, nullptr, numChannels};
    TWLBiquadM<float> bank(config, 2, true);
    std::vector<std::unique_ptr<TWLBiquad<float>>> alone;
    for (unsigned c = 0; c < numChannels; ++c)
        alone.push_back(std::make_unique<TWLBiquad<float>>(TWLAudioConfig{block, rate, nullptr, 1}, 2, true));
    // Corner frequencies differ per channel, so swapped channels show. Channels 0 to 3 get one
    // section, 4 and 5 get two: channel 5 at 300 is an order 4 low-pass at 1800 Hz.
    const auto design = [](TWLBiquad<float>& f, unsigned c, double frequency) {
        f.clearSections();
        f.addSections(ButterworthLowPass, false, rate, frequency * (c + 1), 0, 0, c < 4 ? 2 : 4);
    };
    for (unsigned c = 0; c < numChannels; ++c)
    {
        design(*bank.channels[c], c, 300);
        design(*alone[c], c, 300);
    }
    TWLAudioBuffer<float> buffer(numChannels, block);
    std::vector<float> expected(block);
    for (int b = 0; b < 6; ++b)
    {
        // The four blocks left hold 384 samples of a 7200-sample fade, so channel 1 is still
        // fading when the test ends.
        if (b == 2) // channel 1 crossfades over the next blocks
        {
            design(*bank.channels[1], 1, 900);
            design(*alone[1], 1, 900);
        }
        for (unsigned c = 0; c < numChannels; ++c)
        {
            const std::vector<float> x = noise(block, 20 + b * numChannels + c);
            std::copy(x.begin(), x.end(), buffer.channels[c]);
        }
        TWLAudioBuffer<float> input(buffer);
        {
            NoAllocationScope scope("biquad bank process");
            bank.process(buffer, block);
        }
        for (unsigned c = 0; c < numChannels; ++c)
        {
            std::copy(input.channels[c], input.channels[c] + block, expected.begin());
            alone[c]->process(expected.data(), block);
            for (unsigned i = 0; i < block; ++i)
                ASSERT_EQ(buffer.channels[c][i], expected[i]) << "block " << b << " channel " << c << " sample " << i;
        }
    }
}

// A bank whose channels rest keeps their delays in vector lanes from block to
// block: every way the delays are reached from outside (a channel's reset, a
// channel run alone, the bank's reset, a new design, fewer channels in the
// buffer) must see or replace the state the lanes carried, so the bank stays
// bit for bit on each channel's own filter.
template <typename T>
void checkBankAgainstChannelsAlone(unsigned numChannels, double order, bool crossfading)
{
    const unsigned block = 16;
    TWLBiquadM<T> bank(TWLAudioConfig{block, rate, nullptr, numChannels}, 2, crossfading);
    std::vector<std::unique_ptr<TWLBiquad<T>>> alone;
    for (unsigned c = 0; c < numChannels; ++c)
        alone.push_back(std::make_unique<TWLBiquad<T>>(TWLAudioConfig{block, rate, nullptr, 1}, 2, crossfading));
    const auto design = [&](double frequency) {
        for (unsigned c = 0; c < numChannels; ++c)
            for (TWLBiquad<T>* f : {bank.channels[c].get(), alone[c].get()})
            {
                f->clearSections();
                f->addSections(ButterworthLowPass, false, rate, frequency * (c + 1), 0, 0, order);
            }
    };
    design(300);
    TWLAudioBuffer<T> buffer(numChannels, block);
    std::vector<T> expected(block);
    for (unsigned b = 0; b < 24; ++b)
    {
        // Every third block has 5 samples in place of 16, so state is also carried on from short
        // blocks.
        const unsigned n = b % 3 == 2 ? 5 : block;
        if (b == 4)
        {
            bank.channels[0]->reset();
            alone[0]->reset();
        }
        if (b == 9)
        {
            bank.reset();
            for (auto& f : alone)
                f->reset();
        }
        if (b == 12)
            design(900);
        // In block 16 the last channel is left out. The checking loop stops at view.numChannels,
        // so its twin rests as well, and in block 17 both go on from the state of block 15.
        TWLAudioBuffer<T> view(buffer, 0, b == 16 ? numChannels - 1 : numChannels);
        for (unsigned c = 0; c < numChannels; ++c)
        {
            const std::vector<float> x = noise(n, 40 + b * numChannels + c);
            std::copy(x.begin(), x.end(), buffer.channels[c]);
        }
        const TWLAudioBuffer<T> input(buffer);
        // The bank call below still includes channel 1, so in block 6 it is filtered twice, and
        // its twin runs twice too.
        if (b == 6)
            bank.channels[1]->process(buffer.channels[1], n); // channel 1 alone this block
        {
            NoAllocationScope scope("biquad bank process");
            bank.process(view, n);
        }
        for (unsigned c = 0; c < view.numChannels; ++c)
        {
            std::copy(input.channels[c], input.channels[c] + n, expected.begin());
            if (b == 6 && c == 1)
                alone[c]->process(expected.data(), n);
            alone[c]->process(expected.data(), n);
            // A failed ASSERT leaves only this function; the calling test goes on with its next
            // case.
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(buffer.channels[c][i], expected[i])
                    << numChannels << " channels, order " << order << ", block " << b << ", channel " << c
                    << ", sample " << i;
        }
    }
}

TEST(BiquadBlock, BankLanesKeepEveryChannelOnItsOwnFilter)
{
    struct Case
    {
        unsigned channels;
        double order; // 2: one section, 4: two
        bool crossfading;
    };
    // Order 4 uses both sections the blocks are built for. Double runs for the two-channel cases
    // only, which makes six runs in all.
    for (const Case& k : {Case{2, 2, false}, Case{3, 4, true}, Case{4, 2, true}, Case{2, 4, true}})
    {
        checkBankAgainstChannelsAlone<float>(k.channels, k.order, k.crossfading);
        if (k.channels == 2)
            checkBankAgainstChannelsAlone<double>(k.channels, k.order, k.crossfading);
    }
}

} // namespace
