#pragma once

// A ring of task slots that carries work from a producer thread to the one
// thread that consumes it. Tasks take a pointer to the consumer object (the
// editor, the processor or the asynchronous queue). One slot always stays
// free, so a ring of `capacity` slots holds capacity - 1 tasks.
//
// A ring may have more than one producing thread (the audio thread and the
// host's reset both feed the render ring). Producers therefore claim the
// write side with an atomic flag: `push` never waits (a busy write side drops
// the task, as a full ring does), `pushWaiting` waits for it and is for
// threads that may block.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

template <typename Consumer>
class LockFreeFunctionFifo
{
public:
    using Task = std::function<void(Consumer*)>;

    explicit LockFreeFunctionFifo(bool requiresConsumer, int32_t capacity = 100)
        : capacity(capacity)
        , items(std::make_unique<Task[]>(size_t(capacity)))
        , requiresConsumer(requiresConsumer)
    {
    }
    LockFreeFunctionFifo(const LockFreeFunctionFifo&) = delete;
    LockFreeFunctionFifo& operator=(const LockFreeFunctionFifo&) = delete;

    // Producers test this before pushing.
    bool mayReceive() const { return !requiresConsumer || consumerAlive.load(); }

    // Never waits: false when the ring is full or another producer is
    // pushing at this moment; the task is then dropped.
    bool push(const Task& task)
    {
        if (producerBusy.exchange(true, std::memory_order_acquire))
            return false;
        const bool stored = pushClaimed(task);
        producerBusy.store(false, std::memory_order_release);
        return stored;
    }

    // For producers that may block: waits while another producer pushes.
    // False only when the ring is full.
    bool pushWaiting(const Task& task)
    {
        while (producerBusy.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        const bool stored = pushClaimed(task);
        producerBusy.store(false, std::memory_order_release);
        return stored;
    }

    // Consumer side: runs every queued task with the consumer object.
    void drain(Consumer* consumer)
    {
        int32_t read = readIndex.load(std::memory_order_relaxed);
        while (read != writeIndex.load(std::memory_order_acquire))
        {
            if (items[size_t(read)])
                items[size_t(read)](consumer);
            read = next(read);
            readIndex.store(read, std::memory_order_release);
        }
    }

    // Consumer side: true when no task is queued.
    bool isEmpty() const
    {
        return readIndex.load(std::memory_order_relaxed) == writeIndex.load(std::memory_order_acquire);
    }

    // Consumer side: drops every queued task without running it. The tasks
    // stay in their slots until later pushes replace them.
    void discard() { readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release); }

    // Set by the consumer when it drains, cleared when it goes away.
    void setConsumerAlive(bool alive) { consumerAlive.store(alive); }
    void markConsumerAlive()
    {
        if (!consumerAlive.load())
            consumerAlive.exchange(true);
    }
    bool isConsumerAlive() const { return consumerAlive.load(); }

    int32_t getCapacity() const { return capacity; }
    int32_t getNumQueued() const
    {
        const int32_t n = writeIndex.load() - readIndex.load();
        return n < 0 ? n + capacity : n;
    }

private:
    int32_t next(int32_t index) const { return index + 1 == capacity ? 0 : index + 1; }

    bool pushClaimed(const Task& task)
    {
        const int32_t write = writeIndex.load(std::memory_order_relaxed);
        const int32_t following = next(write);
        if (following == readIndex.load(std::memory_order_acquire))
            return false;
        items[size_t(write)] = task; // the slot's previous task is destroyed here
        writeIndex.store(following, std::memory_order_release);
        return true;
    }

    const int32_t capacity;
    std::atomic<int32_t> readIndex{0};
    std::atomic<int32_t> writeIndex{0};
    std::unique_ptr<Task[]> items;
    const bool requiresConsumer;
    std::atomic<bool> consumerAlive{false};
    std::atomic<bool> producerBusy{false};
};
