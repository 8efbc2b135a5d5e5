#pragma once

// A background thread that runs one job at a time on behalf of a thread that
// must not do the work itself (building and freeing engines, waking the message
// thread). There is no queue: submit() waits while the previous job is pending
// or running.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TWLSingleFunctionWorkThread
{
public:
    TWLSingleFunctionWorkThread();
    TWLSingleFunctionWorkThread(const TWLSingleFunctionWorkThread&) = delete;
    TWLSingleFunctionWorkThread& operator=(const TWLSingleFunctionWorkThread&) = delete;

    // Stops the worker and joins it: a running job finishes first, a pending one
    // is dropped.
    ~TWLSingleFunctionWorkThread();

    // Blocks while the previous job is pending or running, then hands job over.
    // The previous job object is destroyed here, on the calling thread.
    void submit(std::function<void()> job);

    // Blocks until no job is pending or running.
    void waitUntilIdle();

    // A job that threw (an empty job throws std::bad_function_call) leaves the
    // worker running; the exception waits here for the owner. Returns null when
    // no job failed since the last call.
    std::exception_ptr takeJobFailure();

    // For owners that wait for idleness under their own conditions: wait on
    // getCondition() with getMutex() held while isBusy().
    std::mutex& getMutex() { return mutex; }
    std::condition_variable& getCondition() { return condition; }
    bool isBusy() const { return hasWork.load(); }

private:
    void run();

    std::thread thread;
    std::function<void()> job;
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> quit{false};
    std::atomic<bool> hasWork{false};
    std::exception_ptr failure; // guarded by mutex
};
