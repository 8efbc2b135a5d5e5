#pragma once

// Multichannel sample block held by a meter item. Stands in for the DSP layer's
// audio buffer inside the meter channel; it follows the same channel rule for
// copies, so swapping one for the other changes no behaviour.

#include <algorithm>
#include <vector>

namespace SharedMeterTypes
{

template <typename T>
class MeterBlockBuffer
{
public:
    MeterBlockBuffer() = default;
    MeterBlockBuffer(unsigned numChannelsIn, unsigned numSamplesIn)
        : numSamples(numSamplesIn), numChannels(numChannelsIn),
          storage(static_cast<std::size_t>(numChannelsIn) * numSamplesIn, T(0))
    {
        pointChannels();
    }
    MeterBlockBuffer(const MeterBlockBuffer& other)
        : numSamples(other.numSamples), numChannels(other.numChannels), storage(other.storage)
    {
        pointChannels();
    }
    MeterBlockBuffer& operator=(const MeterBlockBuffer& other)
    {
        if (this != &other)
        {
            numSamples = other.numSamples;
            numChannels = other.numChannels;
            storage = other.storage;
            pointChannels();
        }
        return *this;
    }

    // Copies min(n, numSamples) samples of each channel: equal channel counts
    // copy channel by channel, a single source channel goes to every channel,
    // otherwise the smaller count is copied one to one and the rest is left as
    // it was. Returns the number of samples copied. Never allocates.
    unsigned copyFrom(const T* const* source, unsigned sourceChannels, unsigned n)
    {
        n = std::min(n, numSamples);
        if (source == nullptr || sourceChannels == 0)
            return 0;
        const unsigned count = sourceChannels == 1 ? numChannels : std::min(numChannels, sourceChannels);
        for (unsigned c = 0; c < count; ++c)
        {
            const T* const from = source[sourceChannels == 1 ? 0 : c];
            std::copy(from, from + n, channels[c]);
        }
        return n;
    }

    unsigned getNumSamples() const { return numSamples; }
    unsigned getNumChannels() const { return numChannels; }
    const T* getChannel(unsigned c) const { return channels[c]; }
    T* getChannel(unsigned c) { return channels[c]; }

private:
    void pointChannels()
    {
        channels.assign(numChannels, nullptr);
        for (unsigned c = 0; c < numChannels; ++c)
            channels[c] = storage.data() + static_cast<std::size_t>(c) * numSamples;
    }

    unsigned numSamples = 0;
    unsigned numChannels = 0;
    std::vector<T*> channels;
    std::vector<T> storage;
};

} // namespace SharedMeterTypes
