// Reset registry, block contexts, audio buffers and circular buffers.

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLAudioBase.h"
#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLCircularBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

// Tests the parts that blocks are built on: the registry that spreads a reset, the channel buffer
// and the ring buffer. CountingBlock writes its id to a shared log before passing the reset on to
// its base, so the log shows which blocks were reached and in what order, parents before children.
// The log is not owned and must outlive any reset. The buffer and ring tests do without it and
// check strides, positions and stored samples directly.
struct CountingBlock : TWLAudioBase
{
    CountingBlock(const TWLAudioConfig& config, std::vector<int>* log, int id)
        : TWLAudioBase(config), log(log), id(id)
    {
    }
    void reset() override
    {
        log->push_back(id);
        TWLAudioBase::reset();
    }
    std::vector<int>* log;
    int id;
};

TEST(ResetRegistry, BlocksJoinInOrderAndLeaveWithoutDisturbingOthers)
{
    auto registry = std::make_shared<TWLResetter>();
    const TWLAudioConfig config{64, 48000.0, registry, 2};
    std::vector<int> log;
    CountingBlock first(config, &log, 1);
    auto second = std::make_unique<CountingBlock>(config, &log, 2);
    CountingBlock third(config, &log, 3);
    CountingBlock unregistered(TWLAudioConfig{64, 48000.0, nullptr, 2}, &log, 4);

    ASSERT_EQ(registry->size(), 3u);
    // Destroying a block takes its entry out of the registry, which holds plain pointers; one left
    // behind would be called in the loop below.
    second = nullptr;
    EXPECT_EQ(*registry, (TWLResetter{&first, &third}));
    for (TWLResettable* block : *registry)
        block->reset();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_EQ(first.blockSize, 64u);
    EXPECT_EQ(first.sampleRate, 48000.0);
}

TEST(ResetRegistry, ChildRegistryResetsSubBlocksAndOutlivedRegistryIsHarmless)
{
    std::vector<int> log;
    auto block = std::make_unique<CountingBlock>(TWLAudioConfig{}, &log, 0);
    block->childResetter = std::make_shared<TWLResetter>();
    auto childConfig = std::make_unique<TWLAudioConfig>(TWLAudioConfig{16, 44100.0, block->childResetter, 1});
    CountingBlock childA(*childConfig, &log, 10);
    CountingBlock childB(*childConfig, &log, 11);
    childConfig = nullptr; // the context no longer holds the registry
    block->reset();
    EXPECT_EQ(log, (std::vector<int>{0, 10, 11}));

    // The children outlive the registry: their destruction must touch nothing.
    block.reset();
    // Blocks hold their registry weakly. If childA kept it alive, or the config still held it,
    // this would be false.
    EXPECT_TRUE(childA.resetter.expired());
}

TEST(AudioBuffer, ChannelStrideRoundsToWholeAlignmentUnits)
{
    struct Row
    {
        uint32_t alignment;
        bool isDouble;
        unsigned samples;
        uint32_t stride;
    };
    // The stride is the sample count rounded up to whole alignment units. At 64 bytes a unit is 16
    // floats, so 101 becomes 112; at 16 bytes it is 2 doubles, so 101 becomes 102.
    const Row rows[] = {{16, false, 101, 104}, {32, false, 101, 104}, {64, false, 101, 112},
                        {32, true, 101, 104},  {16, true, 101, 102},  {16, false, 8, 8},
                        {16, false, 1, 4},     {64, true, 9, 16}};
    const uint32_t alignment = vTWL_simd->getAlignment();
    // Only rows for the alignment of the running machine apply; the count makes the test fail when
    // none does.
    int checked = 0;
    for (const Row& row : rows)
    {
        if (row.alignment != alignment)
            continue;
        ++checked;
        const auto check = [&](auto buffer, std::size_t width) {
            EXPECT_EQ(buffer.channelStride, row.stride) << row.samples;
            EXPECT_EQ(buffer.numSamples, row.samples);
            ASSERT_EQ(buffer.storage.size(), 3 * row.stride);
            for (uint32_t c = 0; c < 3; ++c)
            {
                // The channels lie one stride apart in a single storage block, so an aligned start
                // and a whole-unit stride align each of them.
                EXPECT_EQ(buffer.channels[c], buffer.storage.data() + c * row.stride);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.channels[c]) % alignment, 0u);
            }
            EXPECT_EQ(row.stride * width % alignment, 0u);
        };
        if (row.isDouble)
            check(TWLAudioBuffer<double>(3, row.samples), sizeof(double));
        else
            check(TWLAudioBuffer<float>(3, row.samples), sizeof(float));
    }
    EXPECT_GT(checked, 0) << "no row for alignment " << alignment;
}

TEST(AudioBuffer, ZeroLengthFailsOnlyWithChannelsAndKeepsTheBuffer)
{
    TWLAudioBuffer<float> buffer(2, 32);
    buffer.channels[1][5] = 7.0f;
    float* before = buffer.channels[1];
    try
    {
        buffer.setSize(0);
        FAIL() << "setSize(0) with channels must throw";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "TWLArray::at() : index is out of range");
    }
    EXPECT_EQ(buffer.channels[1], before);
    EXPECT_EQ(buffer.channels[1][5], 7.0f);
    EXPECT_EQ(buffer.numSamples, 32u);

    TWLAudioBuffer<float> none(0u);
    EXPECT_NO_THROW(none.setSize(0));
    EXPECT_TRUE(none.storage.empty());
}

TEST(AudioBuffer, ViewsShareChannelsAndAssignmentFollowsTheSource)
{
    TWLAudioBuffer<float> owner(4, 16);
    // Takes channels 1 up to but not including 3. A view stores pointers into its owner and
    // reports a length of 0, so users pass the sample count themselves and keep the owner alive.
    const TWLAudioBuffer<float> view(owner, 1, 3);
    EXPECT_EQ(view.numChannels, 2u);
    EXPECT_EQ(view.numSamples, 0u);
    EXPECT_EQ(view.channelStride, owner.channelStride);
    EXPECT_TRUE(view.storage.empty());
    EXPECT_EQ(view.channels, (std::vector<float*>{owner.channels[1], owner.channels[2]}));

    // Assigning a view makes a second view of the same samples.
    TWLAudioBuffer<float> other(1, 8);
    other = view;
    EXPECT_TRUE(other.storage.empty());
    EXPECT_EQ(other.channels, view.channels);

    // Assigning an owning buffer copies the samples into storage of its own.
    owner.channels[3][2] = 5.0f;
    TWLAudioBuffer<float> copy(1u);
    copy = owner;
    ASSERT_EQ(copy.channels.size(), 4u);
    EXPECT_NE(copy.channels[3], owner.channels[3]);
    // The pointers must lead into the copy's own storage; pointers merely copied over would still
    // reach the owner's samples.
    EXPECT_EQ(copy.channels[3], copy.storage.data() + 3 * copy.channelStride);
    EXPECT_EQ(copy.channels[3][2], 5.0f);
}

TEST(AudioBuffer, CopyFromFollowsTheChannelRule)
{
    struct Row
    {
        unsigned from, to;
        std::vector<float> expectedFirstSample; // per destination channel
    };
    // Source channel c holds c + 1; the destination starts at -1.
    const Row rows[] = {{2, 3, {1, 2, -1}}, {1, 3, {1, 1, 1}}, {3, 3, {1, 2, 3}}, {3, 2, {1, 2}}};
    // A single source channel goes to every destination channel. Otherwise channels pair up by
    // index: surplus source channels are dropped and surplus destination channels keep their
    // samples, here -1.
    for (const Row& row : rows)
    {
        TWLAudioBuffer<float> source(row.from, 8);
        for (unsigned c = 0; c < row.from; ++c)
            for (unsigned i = 0; i < 8; ++i)
                source.channels[c][i] = float(c + 1);
        TWLAudioBuffer<float> dest(row.to, 8);
        for (unsigned c = 0; c < row.to; ++c)
            std::fill_n(dest.channels[c], 8, -1.0f);
        {
            NoAllocationScope scope("copyFrom");
            dest.copyFrom(source, 5);
        }
        for (unsigned c = 0; c < row.to; ++c)
        {
            EXPECT_EQ(dest.channels[c][4], row.expectedFirstSample[c]) << row.from << "->" << row.to << " ch " << c;
            EXPECT_EQ(dest.channels[c][5], -1.0f) << "sample beyond n was written";
        }
    }
}

TEST(CircularBuffer, OverwriteHistoryPositionsAcrossTheWrap)
{
    // In overwrite mode the ring starts full of zeros, so there is a whole history to read before
    // the first write.
    TWLCircularBuffer<float> ring(1, 8, true);
    EXPECT_EQ(ring.count, 8u);
    for (float x : ring.channels[0])
        EXPECT_EQ(x, 0.0f);

    const float first[3] = {1, 2, 3};
    const float* src = first;
    ASSERT_TRUE(ring.write(&src, 0, 3));
    EXPECT_EQ(ring.lastWritePos, 0u);
    EXPECT_EQ(ring.writePos, 3u);
    // Being full, the ring drops its three oldest samples to make room, so readPos moves along
    // with writePos.
    EXPECT_EQ(ring.readPos, 3u);
    EXPECT_EQ(ring.count, 8u);

    const float second[6] = {4, 5, 6, 7, 8, 9};
    src = second;
    ASSERT_TRUE(ring.write(&src, 0, 6));
    EXPECT_EQ(ring.lastWritePos, 3u);
    // Six samples from position 3 fill 3 to 7 and then 0, and (3 + 6) mod 8 is 1. The 9 lands at 0
    // and is repeated at index 8, the mirror that keeps a read across the wrap in one run.
    EXPECT_EQ(ring.writePos, 1u);
    EXPECT_EQ(ring.readPos, 1u);
    EXPECT_EQ(ring.channels[0][8], ring.channels[0][0]);
    EXPECT_EQ(ring.channels[0][0], 9.0f);

    // More than C at once: nothing written, the old samples already dropped.
    const std::vector<float> tooMany(9, 1.0f);
    src = tooMany.data();
    EXPECT_FALSE(ring.write(&src, 0, 9));
    EXPECT_EQ(ring.count, 0u);
    EXPECT_EQ(ring.readPos, 1u); // advanced by the former count, 8, mod 8
}

TEST(CircularBuffer, MirroredHistoryHoldsTheLatestSamplesContiguously)
{
    // Random write lengths, checked against a plain history after each write:
    // the C samples from readPos on are the latest C written, in one run.
    const unsigned C = 13;
    TWLCircularBuffer<double> ring(2, C, true);
    std::deque<double> history(C, 0.0);
    std::mt19937 rng(7);
    double next = 1.0;
    for (int step = 0; step < 200; ++step)
    {
        // From 0 to 13 inclusive, so empty writes and writes that replace the whole ring can both
        // occur.
        const unsigned n = rng() % (C + 1);
        std::vector<double> a(n), b(n);
        for (unsigned i = 0; i < n; ++i)
        {
            a[i] = next;
            // The second channel is the negative of the first, so mixed-up channels show.
            b[i] = -next;
            history.push_back(next++);
            history.pop_front();
        }
        const double* channels[2] = {a.data(), b.data()};
        const unsigned offset = 0;
        {
            NoAllocationScope scope("circular write");
            ASSERT_TRUE(ring.write(channels, offset, n));
        }
        for (unsigned p = 0; p < C; ++p)
        {
            // Each sample is stored twice, C apart; readPos + p stays below 2C, so a reader has no
            // index to wrap.
            EXPECT_EQ(ring.channels[0][p], ring.channels[0][p + C]);
            ASSERT_EQ(ring.channels[0][ring.readPos + p], history[p]) << "step " << step;
            ASSERT_EQ(ring.channels[1][ring.readPos + p], -history[p]);
        }
    }
    ring.clear();
    EXPECT_EQ(ring.count, C);
    EXPECT_EQ(ring.channels[1][ring.readPos + 3], 0.0);
}

TEST(CircularBuffer, FifoRefusesWhatDoesNotFitUntilConsumed)
{
    TWLCircularBuffer<float> fifo(1, 8, false);
    EXPECT_EQ(fifo.count, 0u);
    ASSERT_TRUE(fifo.writeValue(6, 2.0f));
    // 6 + 3 is more than 8, so the write is refused whole: count and writePos stay at 6.
    EXPECT_FALSE(fifo.writeValue(3, 3.0f));
    EXPECT_EQ(fifo.count, 6u);
    EXPECT_EQ(fifo.writePos, 6u);
    fifo.consume(2);
    // consume left 4 samples and moved readPos to 2, so three more fit: they go to positions 6, 7
    // and 0.
    ASSERT_TRUE(fifo.writeValue(3, 3.0f));
    EXPECT_EQ(fifo.count, 7u);
    EXPECT_EQ(fifo.readPos, 2u);
    // Oldest first from readPos, contiguous across the wrap.
    const std::vector<float> held(fifo.channels[0].data() + fifo.readPos,
                                  fifo.channels[0].data() + fifo.readPos + fifo.count);
    EXPECT_EQ(held, (std::vector<float>{2, 2, 2, 2, 3, 3, 3}));
    // Asking for more than the 7 held empties the ring; count stops at 0 and does not wrap below
    // it.
    fifo.consume(100);
    EXPECT_EQ(fifo.count, 0u);
}

} // namespace
