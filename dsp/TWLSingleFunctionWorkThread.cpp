#include "dsp/TWLSingleFunctionWorkThread.h"

#include <utility>

TWLSingleFunctionWorkThread::TWLSingleFunctionWorkThread() : job([] {})
{
    // Started last: every member the loop touches exists by now.
    thread = std::thread([this] { run(); });
}

TWLSingleFunctionWorkThread::~TWLSingleFunctionWorkThread()
{
    {
        // Set under the mutex: the worker tests the flags under it right before
        // it waits, so a flag set outside could slip between test and wait.
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    condition.notify_all();
    thread.join();
}

void TWLSingleFunctionWorkThread::run()
{
    while (!quit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return hasWork.load() || quit.load(); });
        if (!quit)
        {
            try
            {
                job();
            }
            catch (...)
            {
                // Letting it escape would end the host process.
                failure = std::current_exception();
            }
        }
        hasWork = false;
        lock.unlock();
        // All waiters: a submitter and an owner waiting for idleness may sleep on
        // the same condition, and the wake-up must not go to the wrong one.
        condition.notify_all();
    }
}

void TWLSingleFunctionWorkThread::submit(std::function<void()> newJob)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return !hasWork.load(); });
        job = std::move(newJob);
        hasWork = true;
    }
    condition.notify_all();
}

void TWLSingleFunctionWorkThread::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return !hasWork.load(); });
}

std::exception_ptr TWLSingleFunctionWorkThread::takeJobFailure()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(failure, nullptr);
}
