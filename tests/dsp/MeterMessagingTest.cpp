/*
 * Checks the channel that carries meter values from an audio thread to a consumer. A push copies a
 * value or a block into the store attached to its key, and processMessages later hands the stored
 * items to the listeners on the calling thread. The tests open a channel in a fixed order: detach
 * if needed, attach stores with their listeners, then setDetached(false). They cover overflow,
 * delivery order, refused keys, store ownership and block copying, and end with a writer thread
 * that keeps pushing while stores are replaced.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/MeterMessaging.h"

namespace
{

using SharedMeterTypes::DataPoint;
using SharedMeterTypes::TWLAudioBufferMeter;

const MeterKey phaseKey{1, 0};
const MeterKey blockKey{0, 0};

// The cast to a reference throws std::bad_cast if the item has another type, so a mixed-up store
// fails the test instead of yielding a meaningless number.
float valueOf(const MeterData& data)
{
    return dynamic_cast<const DataPoint<float>&>(data).value;
}

// A channel with a data-point ring on phaseKey whose deliveries land in received.
struct AttachedChannel
{
    AttachedChannel()
    {
        // The gate is closed first and opened last, so nothing can be pushed before the store and
        // its listener are both in place.
        channel.detach();
        // The release hands the store over to the channel, which deletes it later. The listener
        // keeps a pointer to this object, so the object must stay where it was constructed.
        EXPECT_TRUE(channel.attachStore(phaseKey, channel.makeStore(DataPoint<float>{}).release(),
                                        [this](const MeterData& d) { received.push_back(valueOf(d)); }));
        channel.setDetached(false);
    }

    MeterMessaging channel{2};
    std::vector<float> received;
};

TEST(MeterMessaging, FullRingDropsTheNewItemAndTheNextDrainDeliversOnlyTheNewest)
{
    AttachedChannel a;
    // A capacity of 46 holds 45 items. The push of 45 still fits, and the push of 46 is the first
    // one refused.
    ASSERT_EQ(a.channel.getFifoCapacity(), 46u);
    for (int i = 1; i <= 45; ++i)
        a.channel.push(phaseKey, float(i));
    EXPECT_FALSE(a.channel.hasOverflow());
    a.channel.push(phaseKey, 46.0f);
    EXPECT_TRUE(a.channel.hasOverflow());

    a.channel.processMessages();
    // After an overflow the drain skips the backlog and delivers the newest item that got in. That
    // is 45, because 46 was dropped on arrival.
    EXPECT_EQ(a.received, (std::vector<float>{45.0f}));
    EXPECT_FALSE(a.channel.hasOverflow());

    a.received.clear();
    a.channel.push(phaseKey, 47.0f);
    a.channel.processMessages();
    EXPECT_EQ(a.received, (std::vector<float>{47.0f}));
}

TEST(MeterMessaging, DrainDeliversEveryItemInPushOrderToEveryListener)
{
    AttachedChannel a;
    std::vector<float> second;
    // Attaching again on the same key replaces the store but keeps the earlier listener, so both
    // vectors receive the three values.
    a.channel.attachStore(phaseKey, a.channel.makeStore(DataPoint<float>{}).release(),
                          [&](const MeterData& d) { second.push_back(valueOf(d)); });
    a.received.clear();
    for (float v : {1.0f, 2.0f, 3.0f})
        a.channel.push(phaseKey, v);
    a.channel.processMessages();
    EXPECT_EQ(a.received, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(second, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // A second drain finds the ring empty: delivered items are gone and do not arrive twice.
    a.channel.processMessages();
    EXPECT_EQ(a.received.size(), 3u);
}

TEST(MeterMessaging, NothingIsPushedUnlessListeningAttachedAndEnabled)
{
    struct Case
    {
        const char* name;
        void (*prepare)(MeterMessaging&);
    };
    const Case cases[] = {
        {"detached", [](MeterMessaging& c) { c.setDetached(true); }},
        {"detach() called", [](MeterMessaging& c) { c.detach(); }},
        {"key never enabled", [](MeterMessaging& c) { c.push(MeterKey{1, 1}, 9.0f); }},
        {"key out of range", [](MeterMessaging& c) { c.push(MeterKey{2, 0}, 9.0f); c.push(MeterKey{0, 20}, 9.0f); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AttachedChannel a;
        test.prepare(a.channel);
        a.channel.push(phaseKey, 1.0f);
        // Re-open the gates to look into the ring: whatever got in is delivered now.
        std::vector<float> seen;
        a.channel.attachStore(MeterKey{1, 1}, nullptr, [&](const MeterData& d) { seen.push_back(valueOf(d)); });
        a.channel.attachStore(phaseKey, nullptr, [&](const MeterData&) {});
        a.channel.processMessages();
        EXPECT_TRUE(seen.empty());
        EXPECT_TRUE(a.received.empty());
    }
}

TEST(MeterMessaging, KeysOutsideTheChannelAreRefused)
{
    // The channel is built for 2 meters, so meter index 2 is the first one outside; slot 20 is
    // refused as well. A refused attach must not leave the channel listening.
    MeterMessaging channel(2);
    EXPECT_FALSE(channel.attachStore(MeterKey{2, 0}, channel.makeStore(DataPoint<float>{}).release(),
                                     [](const MeterData&) {}));
    EXPECT_FALSE(channel.attachStore(MeterKey{0, 20}, channel.makeStore(DataPoint<float>{}).release(),
                                     [](const MeterData&) {}));
    EXPECT_FALSE(channel.isListening());
}

TEST(MeterMessaging, KeyHashIsMeterXorSlotSignExtended)
{
    MeterKeyHash hash;
    // Mirrored keys share a hash value, so a container using it has to tell them apart by
    // comparing the keys.
    EXPECT_EQ(hash(MeterKey{1, 0}), hash(MeterKey{0, 1}));
    EXPECT_EQ(hash(MeterKey{5, 3}), 6u);
    // The 32-bit result is widened as a signed number: with its top bit set, the upper half of the
    // 64-bit hash fills with ones.
    EXPECT_EQ(hash(MeterKey{0x80000000u, 0}), std::size_t(0xFFFFFFFF80000000ull));
}

// A store that reports itself empty and counts its destructions in an outside variable, which has
// to outlive the channel that owns the store.
class CountedStore final : public DataStore
{
public:
    explicit CountedStore(int& destroyedIn) : destroyed(destroyedIn) {}
    ~CountedStore() override { ++destroyed; }
    bool isEmpty() const override { return true; }
    const MeterData& front() const override { return item; }
    void pop() override {}
    uint32_t getNumAvailable() const override { return 0; }

private:
    int& destroyed;
    DataPoint<float> item;
};

TEST(MeterMessaging, DetachKeepsStoresAndAttachDeletesTheReplacedOne)
{
    int destroyed = 0;
    {
        MeterMessaging channel(2);
        channel.attachStore(phaseKey, new CountedStore(destroyed), [](const MeterData&) {});
        // Detaching stops the listening but leaves the store alive. It is the next attach on the
        // same key that deletes it.
        channel.detach();
        EXPECT_EQ(destroyed, 0);
        EXPECT_FALSE(channel.isListening());
        EXPECT_TRUE(channel.isDetached());
        channel.attachStore(phaseKey, new CountedStore(destroyed), [](const MeterData&) {});
        EXPECT_EQ(destroyed, 1);
    }
    // The inner scope has ended, so the channel is gone and has deleted the second store with it.
    EXPECT_EQ(destroyed, 2);
}

TEST(MeterMessaging, BlockItemsFollowTheChannelRuleAndNeverGrow)
{
    struct Case
    {
        const char* name;
        unsigned sourceChannels;
        unsigned pushed;
        std::vector<float> expectedFirstSamples; // sample 0 of each of the 3 item channels
        unsigned expectedCount;
    };
    // A mono source fills the three item channels. Two source channels fill the first two, and the
    // third keeps the prototype's -1. A push of 100 samples is cut to the 8 an item can hold.
    const Case cases[] = {
        {"equal counts", 3, 4, {10, 20, 30}, 4},
        {"mono to all", 1, 4, {10, 10, 10}, 4},
        {"two into three", 2, 4, {10, 20, -1}, 4},
        {"longer than the item", 3, 100, {10, 20, 30}, 8},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        MeterMessaging channel(1);
        // This object fixes the size of the items. The -1 written below shows up again in a
        // delivered item wherever a push leaves a channel untouched.
        TWLAudioBufferMeter<float> prototype(3, 8);
        for (unsigned c = 0; c < 3; ++c)
            prototype.buffer.getChannel(c)[0] = -1.0f;
        std::vector<float> firstSamples;
        unsigned count = 0;
        channel.attachStore(blockKey, channel.makeStore(prototype).release(), [&](const MeterData& d) {
            const auto& block = dynamic_cast<const TWLAudioBufferMeter<float>&>(d);
            count = block.numSamples;
            for (unsigned c = 0; c < 3; ++c)
                firstSamples.push_back(block.buffer.getChannel(c)[0]);
        });
        channel.setDetached(false);

        std::vector<std::vector<float>> source(test.sourceChannels);
        std::vector<const float*> pointers;
        for (unsigned c = 0; c < test.sourceChannels; ++c)
        {
            // Channel c is filled with 10, 20 or 30, so the first sample tells which source
            // channel it was copied from.
            source[c].assign(test.pushed, float(10 * (c + 1)));
            pointers.push_back(source[c].data());
        }
        channel.push(blockKey, pointers.data(), test.sourceChannels, test.pushed);
        channel.processMessages();
        EXPECT_EQ(firstSamples, test.expectedFirstSamples);
        EXPECT_EQ(count, test.expectedCount);
    }
}

// The consumer keeps replacing stores and detaching while the audio thread
// pushes blocks and values; the sanitizers watch the writer's memory.
TEST(MeterMessaging, AttachAndDetachWithALiveWriterIsSafe)
{
    constexpr unsigned channels = 2, blockSize = 64;
    MeterMessaging channel(2);
    std::atomic<bool> stop{false};
    // The writer does not look at the channel's state, so its pushes can meet a detach or an
    // attach at whatever point they happen to be.
    std::thread writer([&] {
        std::vector<float> left(blockSize, 0.5f), right(blockSize, -0.5f);
        const float* block[] = {left.data(), right.data()};
        float phase = 0.0f;
        while (!stop.load(std::memory_order_relaxed))
        {
            channel.push(blockKey, block, channels, blockSize);
            channel.push(phaseKey, phase);
            phase += 1.0f;
        }
    });

    // A plain counter is enough, since the listeners run inside processMessages on this thread and
    // the writer does not touch it.
    unsigned delivered = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // On a slow machine the half second may pass after a few rounds; at least 20 are made in that
    // case.
    for (int round = 0; std::chrono::steady_clock::now() < end || round < 20; ++round)
    {
        // The gate is closed before the attaches below, because they delete the stores the writer
        // has been filling.
        channel.detach();
        channel.attachStore(phaseKey, channel.makeStore(DataPoint<float>{}).release(),
                            [&](const MeterData& d) { delivered += valueOf(d) >= 0.0f; });
        channel.attachStore(blockKey, channel.makeStore(TWLAudioBufferMeter<float>(channels, blockSize)).release(),
                            [&](const MeterData& d) {
                                const auto& b = dynamic_cast<const TWLAudioBufferMeter<float>&>(d);
                                // The last sample of the second channel is looked at, so a block
                                // counts only if the copy got to its end.
                                delivered += b.buffer.getChannel(1)[blockSize - 1] == -0.5f;
                            });
        channel.setDetached(false);
        for (int drain = 0; drain < 3; ++drain)
        {
            channel.processMessages();
            std::this_thread::yield();
        }
    }
    // The writer has to finish before the channel and the flag it refers to go out of scope.
    stop = true;
    writer.join();
    EXPECT_GT(delivered, 0u);
}

} // namespace
