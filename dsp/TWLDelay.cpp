#include "dsp/TWLDelay.h"

#include <cstring>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

template <typename T>
void TWLDelay<T>::prepare(unsigned numChannels, unsigned maxBlock, unsigned maxDelay)
{
    scratch = TWLArray<T>(maxBlock, true);
    ring = std::make_unique<TWLCircularBuffer<T>>(numChannels, maxBlock + maxDelay, true);
}

template <typename T>
void TWLDelay<T>::clear()
{
    if (ring)
        ring->clear();
}

template <typename T>
void TWLDelay<T>::fill(T v)
{
    if (ring)
        ring->writeValue(ring->capacity, v);
}

template <typename T>
bool TWLDelay<T>::write(const TWLAudioBuffer<T>& in, unsigned n)
{
    return ring && ring->write(in.channels.data(), 0, n);
}

template <typename T>
bool TWLDelay<T>::write(const TWLArray<T>& in, unsigned n)
{
    const T* channel = in.data();
    return ring && ring->write(&channel, 0, n);
}

template <typename T>
void TWLDelay<T>::readFromChannel(unsigned channel, unsigned delay, T* out, unsigned n)
{
    const TWLCircularBuffer<T>& r = *ring;
    const uint32_t C = r.capacity;
    if (C == 0)
        return;
    // The delayed block starts at position (lastWritePos - delay) mod C, and
    // the mirrored storage holds any run of up to C samples from a position
    // below C contiguously. Measuring the distance from readPos instead
    // (taken as C when the two coincide) would run past the storage when the
    // last write filled the whole line.
    const uint32_t start = uint32_t((uint64_t(r.lastWritePos) + C - delay % C) % C);
    readChannel(r.channels[channel].data() + start, delay, delay, out, n);
}

template <typename T>
void TWLDelay<T>::read(unsigned delay, TWLAudioBuffer<T>& out, unsigned n)
{
    if (!ring)
        return;
    for (uint32_t c = 0; c < out.numChannels; ++c)
        readFromChannel(c, delay, out.channels[c], n);
}

template <typename T>
void TWLDelay<T>::read(const std::vector<unsigned>& delays, TWLAudioBuffer<T>& out, unsigned n)
{
    if (!ring)
        return;
    for (uint32_t c = 0; c < out.numChannels; ++c)
        readFromChannel(c, delays[c], out.channels[c], n);
}

template <typename T>
void TWLDelay<T>::read(unsigned delay, TWLArray<T>& out, unsigned n)
{
    read(delay, out.data(), n);
}

template <typename T>
void TWLDelay<T>::read(unsigned delay, T* out, unsigned n)
{
    if (ring)
        readFromChannel(0, delay, out, n);
}

template <typename T>
void TWLDelay<T>::readIndexed(const T* source, const T* delays, T* out, T offset, unsigned n)
{
    T* index = scratch.data();
    TWLPlatformVector::ramp(T(0), T(1), index, n);
    vTWL_simd->vSub(index, delays, index, n);
    vTWL_simd->vsAdd(index, offset, index, n);
    TWLPlatformVector::gatherTruncated(source, index, out, n);
}

template <typename T>
void TWLDelay<T>::readChannel(const T* base, unsigned distance, unsigned delay, T* out, unsigned n)
{
    if (n > 0)
        std::memmove(out, base + distance - delay, sizeof(T) * n);
}

template class TWLDelay<float>;
