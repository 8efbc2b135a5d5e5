#include "framework/processor/LockFreeAsyncUpdateQueue.h"

LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue(int32_t capacity)
    : ring(false, capacity)
{
}

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    // The work thread may be about to trigger: let it finish first, so that
    // the cancellation below is the last word.
    workThread.waitUntilIdle();
    cancelPendingUpdate();
}

void LockFreeAsyncUpdateQueue::push(const Task& task)
{
    ring.push(task);
    if (pending.exchange(true))
        return;
    workThread.submit([this] { triggerAsyncUpdate(); });
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    pending.store(false);
    ring.drain(this);
}
