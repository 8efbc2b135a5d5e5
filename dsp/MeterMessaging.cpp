#include "dsp/MeterMessaging.h"

#include <thread>
#include <tuple>
#include <utility>

MeterMessaging::MeterMessaging(unsigned numMetersIn)
    : keyEnabled(std::make_unique<std::array<std::atomic<bool>, slotsPerMeter>[]>(numMetersIn)),
      numMeters(numMetersIn)
{
    stores.max_load_factor(1.0f);
    listeners.max_load_factor(1.0f);
    stores.reserve(static_cast<std::size_t>(numMeters) * slotsPerMeter);
    for (unsigned m = 0; m < numMeters; ++m)
        for (auto& flag : keyEnabled[m])
            flag.store(false);
    // Every key exists from the start, so the producer's lookup never inserts.
    for (unsigned m = 0; m < numMeters; ++m)
        for (unsigned s = 0; s < slotsPerMeter; ++s)
            stores.emplace(std::piecewise_construct, std::forward_as_tuple(m, s), std::forward_as_tuple());
    pushesInFlight[0].store(0);
    pushesInFlight[1].store(0);
    listening.store(false);
}

MeterMessaging::~MeterMessaging()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        listening.store(false);
        detached.store(true);
    }
    for (unsigned m = 0; m < numMeters; ++m)
        for (auto& flag : keyEnabled[m])
            flag.store(false);
}

bool MeterMessaging::attachStore(MeterKey key, DataStore* store, Listener listener)
{
    std::unique_ptr<DataStore> owned(store);
    const auto entry = stores.find(key);
    if (key.first >= numMeters || key.second >= slotsPerMeter || entry == stores.end())
        return false;

    listeners.emplace(key, std::move(listener));
    std::unique_ptr<DataStore> previous(entry->second.store.exchange(owned.release()));
    if (previous != nullptr)
        waitForPushesInFlight();
    previous.reset();

    keyEnabled[key.first][key.second].store(true);
    listening.store(true);
    return true;
}

void MeterMessaging::waitForPushesInFlight()
{
    // New pushes register under the next epoch and load the new store; only the
    // ones registered under this epoch can still be writing into the old one,
    // and each of them is one short copy away from leaving.
    const uint32_t epoch = storeEpoch.load();
    storeEpoch.store(epoch + 1);
    while (pushesInFlight[epoch & 1].load() != 0)
        std::this_thread::yield();
}

void MeterMessaging::detach()
{
    for (unsigned m = 0; m < numMeters; ++m)
        for (auto& flag : keyEnabled[m])
            flag.store(false);
    listeners.clear();
    listening.store(false);
    detached.store(true);
}

void MeterMessaging::processMessages()
{
    std::lock_guard<std::mutex> lock(mutex);
    pushed.store(false, std::memory_order_relaxed);
    if (!listening.load())
        return;
    const bool ov = overflow.load();
    for (auto& [key, entry] : stores)
    {
        DataStore* const store = entry.store.load();
        const auto range = listeners.equal_range(key);
        if (store == nullptr || range.first == range.second)
            continue;
        // Items pushed during the drain wait for the next one.
        for (uint32_t n = store->getNumAvailable(); n > 0 && !store->isEmpty(); --n)
        {
            if (!ov || store->getNumAvailable() == 1)
                for (auto it = range.first; it != range.second; ++it)
                    it->second(store->front());
            store->pop();
        }
    }
    if (ov)
        overflow.store(false);
}
