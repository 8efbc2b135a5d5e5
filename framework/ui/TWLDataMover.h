#pragma once

// Lock-free triple buffer: one writer hands the latest version of a record to
// one reader; neither waits, and the reader never sees a half-written record.
//
// The middle slot's index and its "fresh" mark travel in one atomic word. With
// a separate flag the reader could take a buffer that the writer had already
// given back to it unpublished (the reader's own previous front) and so go
// back in time; with the mark inside the exchanged word a slot is taken only
// when it is the one the writer published last.

#include <array>
#include <atomic>
#include <cstdint>

template <typename T>
class TWLDataMover
{
public:
    TWLDataMover() = default;
    explicit TWLDataMover(const T& initial)
        : staged(initial)
        , buffers{initial, initial, initial}
    {
    }
    TWLDataMover(const TWLDataMover&) = delete;
    TWLDataMover& operator=(const TWLDataMover&) = delete;

    // The writer's working copy; writer thread only.
    T staged{};

    // Writer side: copies `staged` into the back slot and exchanges it with
    // the middle one, marked fresh.
    void publish()
    {
        buffers[back] = staged;
        back = uint8_t(middle.exchange(uint8_t(back | freshMark), std::memory_order_acq_rel) & indexMask);
    }

    // Reader side: the newest published record, or the one read last when
    // nothing was published since.
    const T& read()
    {
        if ((middle.load(std::memory_order_acquire) & freshMark) != 0)
        {
            front = uint8_t(middle.exchange(front, std::memory_order_acq_rel) & indexMask);
            current.store(&buffers[front], std::memory_order_release);
        }
        return buffers[front];
    }

    // True when the reader has taken every published record.
    bool isConsumed() const { return (middle.load(std::memory_order_acquire) & freshMark) == 0; }

    // The record the reader used last.
    const T* getCurrent() const { return current.load(std::memory_order_acquire); }

private:
    static constexpr uint8_t freshMark = 4;
    static constexpr uint8_t indexMask = 3;

    std::array<T, 3> buffers{};
    uint8_t front = 0; // reader's
    uint8_t back = 1;  // writer's
    std::atomic<uint8_t> middle{2};
    std::atomic<const T*> current{&buffers[0]};
};
