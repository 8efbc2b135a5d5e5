#pragma once

#include <cstdint>
#include <vector>

#include "vector/TWLArray.h"

// Multichannel sample buffer, T = float or double. A buffer with storage owns
// numChannels x channelStride samples and points channel c at
// storage + c x channelStride; channelStride is a whole number of alignment
// units, so every channel starts aligned for the kernels. A view has no
// storage: it carries pointers that its owner sets (or that another buffer's
// channels supply), and the samples must outlive it.
template <typename T>
class TWLAudioBuffer
{
public:
    // A view of numChannels null pointers.
    explicit TWLAudioBuffer(unsigned numChannels);
    // numChannels channels of numSamples zeros.
    TWLAudioBuffer(unsigned numChannels, unsigned numSamples);
    // A view of channels firstChannel .. endChannel - 1 of source.
    TWLAudioBuffer(const TWLAudioBuffer& source, unsigned firstChannel, unsigned endChannel);
    TWLAudioBuffer(const TWLAudioBuffer& other);
    TWLAudioBuffer& operator=(const TWLAudioBuffer& other);
    ~TWLAudioBuffer() = default;

    // New zeroed storage of numSamples per channel; the old samples are lost.
    // Throws std::out_of_range "TWLArray::at() : index is out of range" when a
    // channel start falls outside the storage (numSamples 0 with channels);
    // the buffer is then left as it was.
    void setSize(unsigned numSamples);

    // Copies n samples per channel: channel to channel when the counts are
    // equal, a single source channel into every channel, otherwise the
    // channels both have, leaving the others untouched. No allocation.
    void copyFrom(const TWLAudioBuffer& source, unsigned n);

    uint32_t numSamples = 0;
    uint32_t channelStride = 0; // elements between two channel starts
    uint32_t numChannels = 0;
    std::vector<T*> channels;
    TWLArray<T> storage; // empty for a view

private:
    void pointChannelsAtStorage();
};

extern template class TWLAudioBuffer<float>;
extern template class TWLAudioBuffer<double>;
