#include "framework/processor/LockFreeFunctionFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

struct Log
{
    std::vector<int> seen;
};

using Fifo = LockFreeFunctionFifo<Log>;

Fifo::Task record(int n)
{
    return [n](Log* log) { log->seen.push_back(n); };
}

TEST(LockFreeFunctionFifo, HoldsOneTaskLessThanItsSlotsAndWrapsInOrder)
{
    Fifo fifo(false);
    Log log;
    int accepted = 0;
    for (int i = 0; i < 100; ++i)
        accepted += fifo.push(record(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 99);
    EXPECT_FALSE(fifo.push(record(100)));
    fifo.drain(&log);
    ASSERT_EQ(log.seen.size(), 99u);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(log.seen[size_t(i)], i);

    // The indices now stand at 99: the next 99 tasks wrap through slot 0.
    log.seen.clear();
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE(fifo.push(record(1000 + i)));
    EXPECT_FALSE(fifo.push(record(-1)));
    fifo.drain(&log);
    ASSERT_EQ(log.seen.size(), 99u);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(log.seen[size_t(i)], 1000 + i);
}

TEST(LockFreeFunctionFifo, ConsumerGateDiscardAndEmptySlots)
{
    Fifo fifo(true, 4);
    EXPECT_FALSE(fifo.mayReceive());
    fifo.markConsumerAlive();
    EXPECT_TRUE(fifo.mayReceive());

    Log log;
    fifo.push(record(1));
    fifo.push(Fifo::Task{}); // an empty slot is skipped
    fifo.discard();
    fifo.drain(&log);
    EXPECT_TRUE(log.seen.empty());
    fifo.push(Fifo::Task{});
    fifo.push(record(2));
    fifo.drain(&log);
    EXPECT_EQ(log.seen, std::vector<int>{2});

    fifo.setConsumerAlive(false);
    EXPECT_FALSE(fifo.mayReceive());
}

// Two producers (the audio thread, which must not wait, and a host thread,
// which may) push at the same time while the consumer drains: nothing is
// corrupted, every accepted task runs once, in each producer's order.
TEST(LockFreeFunctionFifo, TwoProducersNeverCorruptOrLoseAcceptedTasks)
{
    struct Seen
    {
        std::vector<int> byProducer[2];
    };
    LockFreeFunctionFifo<Seen> fifo(false);
    constexpr int perProducer = 20000;
    std::atomic<int> accepted[2]{{0}, {0}};
    std::atomic<int> finished{0};

    auto produce = [&](int producer) {
        for (int i = 0; i < perProducer; ++i)
        {
            auto task = [producer, i](Seen* seen) { seen->byProducer[producer].push_back(i); };
            if (producer == 0)
            {
                if (fifo.push(task))
                    accepted[0].fetch_add(1);
                continue;
            }
            // The host thread may block: it retries until the ring has room,
            // so every one of its tasks must arrive.
            while (!fifo.pushWaiting(task))
                std::this_thread::yield();
            accepted[1].fetch_add(1);
        }
        finished.fetch_add(1);
    };
    Seen seen;
    std::thread audio(produce, 0);
    std::thread host(produce, 1);
    while (finished.load() < 2)
        fifo.drain(&seen);
    audio.join();
    host.join();
    fifo.drain(&seen);

    for (int p = 0; p < 2; ++p)
    {
        const auto& got = seen.byProducer[p];
        EXPECT_EQ(int(got.size()), accepted[p].load()) << "producer " << p;
        for (size_t k = 1; k < got.size(); ++k)
            ASSERT_LT(got[k - 1], got[k]) << "producer " << p;
    }
    EXPECT_EQ(accepted[1].load(), perProducer);
}

} // namespace
