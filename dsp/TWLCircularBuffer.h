#pragma once

#include <cstdint>
#include <vector>

#include "vector/TWLArray.h"

// Multichannel circular buffer of capacity C with mirrored storage: each
// channel holds 2 x C elements and position p < C is kept at elements p and
// p + C, so any run of up to C samples starting below C is contiguous and a
// reader never splits a read at the wrap.
//
// In overwrite mode the buffer is a fixed-length history: it starts full of
// zeros and every write first discards as many of the oldest samples as it
// adds. Otherwise it is a FIFO whose reader calls consume() after reading.
// Readers read the fields: the count held samples from readPos on, oldest
// first; the latest write began at lastWritePos.
template <typename T>
class TWLCircularBuffer
{
public:
    TWLCircularBuffer(unsigned numChannels, unsigned capacity, bool overwrite);

    // Back to the constructed state (an overwrite history becomes zeros again).
    void clear();
    // Drops up to n of the oldest samples.
    void consume(unsigned n);
    // Appends samples offset .. offset + n - 1 of source[c] to channel c.
    // False, with nothing written, when n samples do not fit; in overwrite
    // mode the room made for them stays made.
    bool write(const T* const* source, unsigned offset, unsigned n);
    // Appends n copies of value to every channel, under the rule of write().
    bool writeValue(unsigned n, T value);

    uint32_t numChannels;
    uint32_t capacity;
    bool overwrite;
    uint32_t readPos = 0;
    uint32_t lastWritePos = 0;
    uint32_t writePos = 0;
    uint32_t count = 0;
    std::vector<TWLArray<T>> channels;

private:
    uint32_t wrap(uint64_t position) const { return capacity == 0 ? 0 : uint32_t(position % capacity); }
    template <typename Put>
    bool append(unsigned n, Put put);
};

extern template class TWLCircularBuffer<float>;
extern template class TWLCircularBuffer<double>;
