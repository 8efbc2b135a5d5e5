#pragma once

// Single-producer single-consumer ring of pre-built meter payloads. The producer
// (audio thread) overwrites items in place; nothing is allocated after
// construction.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "dsp/MeterData.h"

// The consumer's view of a ring.
class DataStore
{
public:
    virtual ~DataStore() = default;
    virtual bool isEmpty() const = 0;
    virtual const MeterData& front() const = 0;
    // No emptiness test: the caller tests first.
    virtual void pop() = 0;
    virtual uint32_t getNumAvailable() const = 0;
};

template <typename T>
class AtomicFIFODataStore final : public DataStore
{
public:
    // One slot always stays free, so at most capacity - 1 items wait; a
    // capacity below 2 could hold nothing and is raised to 2.
    AtomicFIFODataStore(uint32_t capacityIn, const T& prototype)
        : capacity(std::max<uint32_t>(capacityIn, 2)), items(capacity, prototype)
    {
    }

    bool isEmpty() const override
    {
        return readIndex.load(std::memory_order_relaxed) == writeIndex.load(std::memory_order_acquire);
    }

    const MeterData& front() const override { return items[readIndex.load(std::memory_order_relaxed)]; }

    void pop() override
    {
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        // Release: the producer may overwrite the item only after we are done with it.
        readIndex.store(r + 1 == capacity ? 0 : r + 1, std::memory_order_release);
    }

    uint32_t getNumAvailable() const override
    {
        const uint32_t w = writeIndex.load(std::memory_order_acquire);
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        return w >= r ? w - r : w + capacity - r;
    }

    // Producer side. fill(T&) overwrites the item in place; it is published only
    // afterwards, so the consumer never sees a half-written item. Returns false
    // and leaves the ring unchanged when it is full.
    template <typename Fill>
    bool tryPush(Fill&& fill)
    {
        const uint32_t w = writeIndex.load(std::memory_order_relaxed);
        const uint32_t next = w + 1 == capacity ? 0 : w + 1;
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        fill(items[w]);
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    uint32_t getCapacity() const { return capacity; }

private:
    const uint32_t capacity;
    std::atomic<uint32_t> readIndex{0};
    std::atomic<uint32_t> writeIndex{0};
    std::vector<T> items;
};
