/*
 * Pushes tasks from a thread or the test itself, then runs the message loop by hand to see when
 * they are carried out. Nothing can run until the test dispatches, which makes the pending state
 * easy to arrange.
 */
#include "framework/processor/LockFreeAsyncUpdateQueue.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{


struct CountingQueue : LockFreeAsyncUpdateQueue
{
    void handleAsyncUpdate() override
    {
        updates += 1;
        LockFreeAsyncUpdateQueue::handleAsyncUpdate();
    }
    int updates = 0;
};

TEST(LockFreeAsyncUpdateQueue, TasksPushedTogetherRunInOneUpdateOnTheMessageThread)
{
    CountingQueue queue;
    std::atomic<int> ran{0};
    std::atomic<bool> onMessageThread{true};
    std::thread audio([&] {
        for (int i = 0; i < 5; ++i)
            queue.push([&](LockFreeAsyncUpdateQueue*) {
                onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                ran += 1;
            });
    });
    // All five pushes are finished before the first dispatch, so a single update has to serve them
    // all.
    audio.join();
    EXPECT_TRUE(dispatchMessagesUntil([&] { return ran.load() == 5; }));
    // Time for a surplus second update to arrive and be counted.
    dispatchMessagesFor(20);
    EXPECT_EQ(queue.updates, 1);
    EXPECT_TRUE(onMessageThread.load());
}

TEST(LockFreeAsyncUpdateQueue, DestroyedWithAPendingUpdateRunsNothing)
{
    std::atomic<int> ran{0};
    auto queue = std::make_unique<LockFreeAsyncUpdateQueue>();
    queue->push([&](LockFreeAsyncUpdateQueue*) { ran += 1; });
    queue.reset();
    dispatchMessagesFor(50);
    EXPECT_EQ(ran.load(), 0);
}

TEST(LockFreeAsyncUpdateQueue, AFullRingStillWakesTheMessageThread)
{
    // Three slots hold two tasks, so three of the five pushes are dropped. The later push adds 10
    // to those 2, giving 12.
    LockFreeAsyncUpdateQueue queue(3);
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i)
        queue.push([&](LockFreeAsyncUpdateQueue*) { ran += 1; });
    EXPECT_TRUE(dispatchMessagesUntil([&] { return ran.load() == 2; }));
    queue.push([&](LockFreeAsyncUpdateQueue*) { ran += 10; });
    EXPECT_TRUE(dispatchMessagesUntil([&] { return ran.load() == 12; }));
}

} // namespace
