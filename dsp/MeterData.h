#pragma once

// Keys and payloads of the meter channel (MeterMessaging).

#include <cstddef>
#include <cstdint>
#include <utility>

#include "dsp/MeterBlockBuffer.h"

// {meter, slot}, compared member by member.
using MeterKey = std::pair<unsigned, unsigned>;

// meter XOR slot, sign-extended from 32 bits; distinct keys may share a hash.
struct MeterKeyHash
{
    std::size_t operator()(const MeterKey& key) const noexcept
    {
        const auto mixed = static_cast<int32_t>(key.first ^ key.second);
        return static_cast<std::size_t>(static_cast<int64_t>(mixed));
    }
};

// Polymorphic base of every payload; listeners cast it to the type they expect.
class MeterData
{
public:
    virtual ~MeterData() = default;
};

namespace SharedMeterTypes
{

template <typename T>
class DataPoint : public MeterData
{
public:
    DataPoint() = default;
    explicit DataPoint(T v) : value(v) {}

    T value{};
};

// One block of audio. The buffer is sized by the consumer before the item goes
// into a ring, so the producer only copies into it.
template <typename T>
class TWLAudioBufferMeter : public MeterData
{
public:
    using Buffer = MeterBlockBuffer<T>;

    TWLAudioBufferMeter() = default;
    TWLAudioBufferMeter(unsigned numChannels, unsigned numSamples) : buffer(numChannels, numSamples) {}

    Buffer buffer;
    unsigned numSamples = 0; // of the last copy
};

} // namespace SharedMeterTypes
