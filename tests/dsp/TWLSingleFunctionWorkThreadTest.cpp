#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "dsp/TWLSingleFunctionWorkThread.h"

namespace
{

using namespace std::chrono_literals;

TEST(TWLSingleFunctionWorkThread, SecondSubmitWaitsForTheFirstJob)
{
    TWLSingleFunctionWorkThread worker;
    std::atomic<bool> firstDone{false};
    std::atomic<bool> secondSawFirstDone{false};
    worker.submit([&] {
        std::this_thread::sleep_for(50ms);
        firstDone = true;
    });
    worker.submit([&] { secondSawFirstDone = firstDone.load(); });
    EXPECT_TRUE(firstDone.load());
    worker.waitUntilIdle();
    EXPECT_TRUE(secondSawFirstDone.load());
}

TEST(TWLSingleFunctionWorkThread, DestructionWaitsForTheRunningJob)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        TWLSingleFunctionWorkThread idle; // destroyed without ever working
    }
    {
        TWLSingleFunctionWorkThread worker;
        worker.submit([&] {
            started = true;
            std::this_thread::sleep_for(30ms);
            finished = true;
        });
        // A job not yet taken would be dropped: destroy only once it runs.
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(finished.load());
}

// Pending jobs may be dropped at destruction, but destruction never hangs and
// no job runs twice.
TEST(TWLSingleFunctionWorkThread, JobSubmittedJustBeforeDestructionRunsAtMostOnce)
{
    for (int i = 0; i < 50; ++i)
    {
        std::atomic<int> runs{0};
        {
            TWLSingleFunctionWorkThread worker;
            worker.submit([&] { ++runs; });
        }
        EXPECT_LE(runs.load(), 1);
    }
}

TEST(TWLSingleFunctionWorkThread, ThrowingJobIsReportedAndTheWorkerSurvives)
{
    TWLSingleFunctionWorkThread worker;
    worker.submit([] { throw std::runtime_error("engine build failed"); });
    worker.waitUntilIdle();
    std::exception_ptr failure = worker.takeJobFailure();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_FALSE(worker.takeJobFailure()); // taken once

    worker.submit(std::function<void()>{}); // an empty job throws when called
    worker.waitUntilIdle();
    failure = worker.takeJobFailure();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::bad_function_call);

    std::atomic<bool> ran{false};
    worker.submit([&] { ran = true; });
    worker.waitUntilIdle();
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(worker.takeJobFailure());
}

TEST(TWLSingleFunctionWorkThread, OwnerCanWaitForIdlenessOnTheWorkersCondition)
{
    TWLSingleFunctionWorkThread worker;
    std::atomic<bool> done{false};
    worker.submit([&] {
        std::this_thread::sleep_for(20ms);
        done = true;
    });
    {
        std::unique_lock<std::mutex> lock(worker.getMutex());
        worker.getCondition().wait(lock, [&] { return !worker.isBusy(); });
    }
    EXPECT_TRUE(done.load());
}

// Every submit right after a job finished must reach the worker: a lost wake-up
// shows as a hang or a short count.
TEST(TWLSingleFunctionWorkThread, ManySubmitsAreAllRunOnce)
{
    constexpr int jobs = 100000;
    TWLSingleFunctionWorkThread worker;
    int count = 0; // touched only by jobs, which the worker's mutex orders
    for (int i = 0; i < jobs; ++i)
        worker.submit([&count] { ++count; });
    worker.waitUntilIdle();
    std::lock_guard<std::mutex> lock(worker.getMutex());
    EXPECT_EQ(count, jobs);
}

} // namespace
