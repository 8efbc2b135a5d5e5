#pragma once

// Work from the audio thread for JUCE's message thread. The audio thread only
// fills a lock-free ring and exchanges a flag; the wake-up of the message
// thread (which may allocate and lock inside JUCE) is handed to a work thread.

#include "dsp/TWLSingleFunctionWorkThread.h"
#include "framework/processor/LockFreeFunctionFifo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class LockFreeAsyncUpdateQueue : public juce::AsyncUpdater
{
public:
    using Task = LockFreeFunctionFifo<LockFreeAsyncUpdateQueue>::Task;

    explicit LockFreeAsyncUpdateQueue(int32_t capacity = 100);
    // Runs none of the queued tasks: a pending wake-up is cancelled.
    ~LockFreeAsyncUpdateQueue() override;

    // Audio thread (one producer). A full ring drops the task; the wake-up is
    // requested all the same so that older tasks never wait asleep. Waits
    // only while the work thread is still handing over the previous wake-up.
    void push(const Task& task);

    // Message thread.
    void handleAsyncUpdate() override;

private:
    LockFreeFunctionFifo<LockFreeAsyncUpdateQueue> ring;
    TWLSingleFunctionWorkThread workThread;
    std::atomic<bool> pending{false};
};
