#include "dsp/TWLCircularBuffer.h"

#include <algorithm>
#include <cstring>

#include "vector/TWLSIMDSelect.h"

template <typename T>
TWLCircularBuffer<T>::TWLCircularBuffer(unsigned channelCount, unsigned cap, bool overwriteMode)
    : numChannels(channelCount), capacity(cap), overwrite(overwriteMode)
{
    channels.reserve(channelCount);
    for (unsigned c = 0; c < channelCount; ++c)
        channels.emplace_back(2 * cap, true);
    if (overwrite)
        count = capacity;
}

template <typename T>
void TWLCircularBuffer<T>::clear()
{
    readPos = lastWritePos = writePos = count = 0;
    if (overwrite)
    {
        for (TWLArray<T>& channel : channels)
            vTWL_simd->vClr(channel.data(), channel.size());
        count = capacity;
    }
}

template <typename T>
void TWLCircularBuffer<T>::consume(unsigned n)
{
    const uint32_t d = std::min(count, n);
    readPos = wrap(uint64_t(readPos) + d);
    count -= d;
}

template <typename T>
template <typename Put>
bool TWLCircularBuffer<T>::append(unsigned n, Put put)
{
    if (overwrite)
        consume(std::min(count, n));
    if (capacity - count < n)
        return false;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        T* base = channels[c].data();
        if (writePos + n < capacity)
        {
            put(c, 0, base + writePos, n);
            put(c, 0, base + writePos + capacity, n);
        }
        else
        {
            // The contiguous run spills into the second half, which mirrors
            // the start of the first.
            const uint32_t firstPart = capacity - writePos;
            put(c, 0, base + writePos, n);
            put(c, 0, base + writePos + capacity, firstPart);
            if (n > firstPart)
                put(c, firstPart, base, n - firstPart);
        }
    }
    lastWritePos = writePos;
    writePos = wrap(uint64_t(writePos) + n);
    count += n;
    return true;
}

template <typename T>
bool TWLCircularBuffer<T>::write(const T* const* source, unsigned offset, unsigned n)
{
    // A full history read from where it is written, taking a run of at least
    // one sample (an empty run may come with no source at all) that ends
    // before the end of the first half (every small block but the one that
    // reaches it): the oldest n samples make room, the run goes in and into
    // the mirror, the count stays full. The positions are held in locals: the
    // copies could alias the fields.
    const uint32_t start = writePos;
    const uint32_t size = capacity;
    if (overwrite && count == size && readPos == start && n > 0 && start + n < size)
    {
        for (uint32_t c = 0, channelCount = numChannels; c < channelCount; ++c)
        {
            T* to = channels[c].data() + start;
            const T* from = source[c] + offset;
            std::memcpy(to, from, sizeof(T) * n);
            std::memcpy(to + size, from, sizeof(T) * n);
        }
        readPos = start + n;
        lastWritePos = start;
        writePos = start + n;
        return true;
    }
    return append(n, [source, offset](uint32_t c, uint32_t from, T* to, uint32_t k) {
        if (k > 0)
            std::memcpy(to, source[c] + offset + from, sizeof(T) * k);
    });
}

template <typename T>
bool TWLCircularBuffer<T>::writeValue(unsigned n, T value)
{
    return append(n, [value](uint32_t, uint32_t, T* to, uint32_t k) { vTWL_simd->vFill(to, value, k); });
}

template class TWLCircularBuffer<float>;
template class TWLCircularBuffer<double>;
