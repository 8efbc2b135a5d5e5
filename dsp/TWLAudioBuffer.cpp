/*
 * Lays out a buffer's channels in one aligned storage, or merely refers to samples held elsewhere.
 * Whenever storage is replaced or copied, the channel pointers must be rebuilt, because they would
 * otherwise still refer to the earlier storage or to the other buffer's. Empty storage marks a
 * view, and copying a view copies only its pointers.
 */
#include "dsp/TWLAudioBuffer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "vector/TWLSIMDSelect.h"

namespace
{
// Elements in one alignment unit of the selected variant.
template <typename T>
uint32_t elementsPerAlignment()
{
    // With 32-byte alignment a float gives lcm(32, 4) / 4 = 8 elements; a double with 4-byte
    // alignment gives 8 / 8 = 1.
    const uint32_t a = vTWL_simd->getAlignment();
    const uint32_t w = sizeof(T);
    return std::lcm(a, w) / w;
}
} // namespace

template <typename T>
TWLAudioBuffer<T>::TWLAudioBuffer(unsigned channelCount)
    : numChannels(channelCount), channels(channelCount, nullptr)
{
}

template <typename T>
TWLAudioBuffer<T>::TWLAudioBuffer(unsigned channelCount, unsigned sampleCount)
    : TWLAudioBuffer(channelCount)
{
    setSize(sampleCount);
}

// numSamples stays 0 in such a view, so its user has to know the length.
template <typename T>
TWLAudioBuffer<T>::TWLAudioBuffer(const TWLAudioBuffer& source, unsigned firstChannel, unsigned endChannel)
    : channelStride(source.channelStride),
      numChannels(endChannel - firstChannel),
      channels(source.channels.begin() + firstChannel, source.channels.begin() + endChannel)
{
}

template <typename T>
TWLAudioBuffer<T>::TWLAudioBuffer(const TWLAudioBuffer& other)
    : numSamples(other.numSamples),
      channelStride(other.channelStride),
      numChannels(other.numChannels),
      channels(other.channels),
      storage(other.storage)
{
    if (!storage.empty())
        pointChannelsAtStorage();
}

template <typename T>
TWLAudioBuffer<T>& TWLAudioBuffer<T>::operator=(const TWLAudioBuffer& other)
{
    storage = other.storage;
    numSamples = other.numSamples;
    channelStride = other.channelStride;
    numChannels = other.numChannels;
    // Ownership follows the source: assigning a view turns an owning buffer into a view.
    if (!storage.empty())
    {
        channels.resize(numChannels);
        pointChannelsAtStorage();
    }
    else if (this != &other)
    {
        channels = other.channels;
    }
    return *this;
}

template <typename T>
void TWLAudioBuffer<T>::setSize(unsigned sampleCount)
{
    const uint32_t e = elementsPerAlignment<T>();
    // Rounds up to a multiple of e: with e = 8, 100 samples give 107 - 3 = 104, and 96 give 103 -
    // 7 = 96.
    const uint32_t stride = sampleCount + e - 1 - ((sampleCount + e - 1) % e);
    TWLArray<T> fresh(numChannels * stride, true);
    // Checked before anything is committed, so a failing size leaves the
    // buffer whole instead of pointing into released storage.
    for (uint32_t c = 0; c < numChannels; ++c)
        fresh.at(static_cast<unsigned long>(c) * stride);

    storage = fresh;
    channelStride = stride;
    numSamples = sampleCount;
    pointChannelsAtStorage();
}

// Needs channelStride to match the current storage already, and channels to have numChannels
// slots.
template <typename T>
void TWLAudioBuffer<T>::pointChannelsAtStorage()
{
    for (uint32_t c = 0; c < numChannels; ++c)
        channels[c] = &storage.at(static_cast<unsigned long>(c) * channelStride);
}

template <typename T>
void TWLAudioBuffer<T>::copyFrom(const TWLAudioBuffer& source, unsigned n)
{
    // memmove: a view may share its samples with the source.
    const auto copy = [n](const T* from, T* to) {
        if (n > 0 && from != to)
            std::memmove(to, from, sizeof(T) * n);
    };
    if (source.numChannels == 1)
    {
        for (uint32_t c = 0; c < numChannels; ++c)
            copy(source.channels[0], channels[c]);
        return;
    }
    const uint32_t common = std::min(numChannels, source.numChannels);
    for (uint32_t c = 0; c < common; ++c)
        copy(source.channels[c], channels[c]);
}

// The header declares these two extern, so the member definitions here serve only float and
// double.
template class TWLAudioBuffer<float>;
template class TWLAudioBuffer<double>;
