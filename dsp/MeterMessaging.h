#pragma once

// Meter channel from a DSP engine on the audio thread to a display on its render
// thread. The engine pushes into one pre-built ring per key, and only while a
// consumer listens; the consumer drains the rings under a mutex and hands each
// item to the key's listeners. The audio thread never locks, allocates or frees.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dsp/AtomicFIFODataStore.h"
#include "dsp/MeterData.h"

class MeterMessaging
{
public:
    using Listener = std::function<void(const MeterData&)>;

    static constexpr unsigned slotsPerMeter = 20;

    explicit MeterMessaging(unsigned numMeters);
    MeterMessaging(const MeterMessaging&) = delete;
    MeterMessaging& operator=(const MeterMessaging&) = delete;
    ~MeterMessaging();

    // ---- producer (audio thread) ----

    // Pushes one SharedMeterTypes::DataPoint<float>.
    void push(MeterKey key, float value)
    {
        pushWith<SharedMeterTypes::DataPoint<float>>(
            key, [value](SharedMeterTypes::DataPoint<float>& item) { item.value = value; });
    }

    // Pushes one block as SharedMeterTypes::TWLAudioBufferMeter<float>. The copy
    // is cut to the item's buffer length, so a block longer than the consumer
    // sized its items for cannot write past them.
    void push(MeterKey key, const float* const* channels, unsigned numChannels, unsigned numSamples)
    {
        pushWith<SharedMeterTypes::TWLAudioBufferMeter<float>>(
            key, [=](SharedMeterTypes::TWLAudioBufferMeter<float>& item) {
                item.numSamples = item.buffer.copyFrom(channels, numChannels, numSamples);
            });
    }

    // Overwrites the next free item of the key's ring in place with fill(Payload&).
    // Does nothing unless a consumer listens, the channel is not detached and the
    // key is enabled; a full ring (or a store of another payload type) drops the
    // item, a full ring also raises the overflow flag.
    template <typename Payload, typename Fill>
    void pushWith(MeterKey key, Fill&& fill)
    {
        // Every block pushes whether or not a display listens: the common case
        // is answered inline.
        if (!listening.load())
            return;
        pushToStore<Payload>(key, fill);
    }

    // ---- consumer (one thread, outside any drain) ----

    // Takes ownership of store, adds listener under key, makes store the key's
    // store, then enables the key and sets listening. A store already there is
    // deleted once no push that may have seen it is still running. A key outside
    // the channel's meters and slots has no entry: store is deleted, nothing
    // changes and the result is false.
    bool attachStore(MeterKey key, DataStore* store, Listener listener);

    // A ring of the channel's FIFO capacity (at least 2) with every item a copy of
    // prototype, ready for attachStore.
    template <typename T>
    std::unique_ptr<AtomicFIFODataStore<T>> makeStore(const T& prototype) const
    {
        return std::make_unique<AtomicFIFODataStore<T>>(fifoCapacity, prototype);
    }

    // Disables every key and removes every listener; stores stay.
    void detach();

    // The consumer clears this after attaching all its keys.
    void setDetached(bool isDetached) { detached.store(isDetached); }

    // Delivers what the rings hold to the listeners, under the channel's mutex.
    // After an overflow only the newest item of each ring is delivered.
    void processMessages();

    bool isListening() const { return listening.load(); }
    // Any thread: whether an item reached a ring since the last drain began,
    // so that a consumer that draws only on news knows when to drain.
    bool hasNewItems() const { return pushed.load(std::memory_order_relaxed); }
    bool isDetached() const { return detached.load(); }
    bool hasOverflow() const { return overflow.load(); }
    unsigned getNumMeters() const { return numMeters; }
    uint32_t getFifoCapacity() const { return fifoCapacity; }

private:
    struct StoreEntry
    {
        StoreEntry() = default;
        StoreEntry(const StoreEntry&) = delete;
        StoreEntry& operator=(const StoreEntry&) = delete;
        ~StoreEntry() { delete store.load(); }

        std::atomic<DataStore*> store{nullptr};
    };

    // Registers a push with the current store epoch, so that a consumer that
    // replaces a store can wait for exactly the pushes that may still see it.
    class PushScope
    {
    public:
        explicit PushScope(MeterMessaging& channelIn) : channel(channelIn)
        {
            for (;;)
            {
                epoch = channel.storeEpoch.load();
                channel.pushesInFlight[epoch & 1].fetch_add(1);
                // A consumer that moved on meanwhile may already have stopped
                // waiting for this counter: register again under the new epoch.
                if (channel.storeEpoch.load() == epoch)
                    break;
                channel.pushesInFlight[epoch & 1].fetch_sub(1);
            }
        }
        PushScope(const PushScope&) = delete;
        PushScope& operator=(const PushScope&) = delete;
        ~PushScope() { channel.pushesInFlight[epoch & 1].fetch_sub(1); }

    private:
        MeterMessaging& channel;
        uint32_t epoch = 0;
    };

    // pushWith past its inline check that a consumer listens.
    template <typename Payload, typename Fill>
    void pushToStore(MeterKey key, Fill& fill)
    {
        if (key.first >= numMeters || key.second >= slotsPerMeter)
            return;
        if (detached.load() || !keyEnabled[key.first][key.second].load())
            return;
        const auto entry = stores.find(key);
        if (entry == stores.end())
            return;
        const PushScope scope(*this);
        auto* const fifo = dynamic_cast<AtomicFIFODataStore<Payload>*>(entry->second.store.load());
        if (fifo == nullptr)
            return;
        if (!fifo->tryPush(fill))
            overflow.store(true);
        pushed.store(true, std::memory_order_relaxed);
    }

    void waitForPushesInFlight();

    std::unordered_map<MeterKey, StoreEntry, MeterKeyHash> stores;
    std::unordered_multimap<MeterKey, Listener, MeterKeyHash> listeners;
    std::unique_ptr<std::array<std::atomic<bool>, slotsPerMeter>[]> keyEnabled;
    const uint32_t fifoCapacity = 46;
    const unsigned numMeters;
    std::atomic<bool> overflow{false};
    std::atomic<bool> listening{false};
    std::atomic<bool> pushed{false};
    std::atomic<bool> detached{true};
    std::mutex mutex;
    std::atomic<uint32_t> storeEpoch{0};
    std::array<std::atomic<uint32_t>, 2> pushesInFlight{};
};
