/*
 * Holds sorted ids and their atomic colours in two parallel arrays, so a position found in one
 * indexes the other. Reads and writes of a single colour go through find, and only the colours
 * change after construction.
 */
#include "framework/ui/QelColorPalette.h"

#include <algorithm>

QelColorPalette::QelColorPalette(const std::vector<Entry>& pairs)
    : colours(std::make_unique<std::atomic<uint32_t>[]>(pairs.size()))
{
    ids.reserve(pairs.size());
    for (const auto& [id, argb] : pairs)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < pairs.size(); ++i)
        colours[i].store(0, std::memory_order_relaxed);
    // Needs the ids sorted already, as find is a binary search. With ids 2, 5, 5, both pairs for 5
    // land on index 1, so the later colour wins and index 2 keeps 0.
    for (const auto& [id, argb] : pairs)
        const_cast<std::atomic<uint32_t>*>(find(id))->store(argb, std::memory_order_relaxed);
}

const std::atomic<uint32_t>* QelColorPalette::find(int id) const
{
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id)
        return nullptr;
    return &colours[size_t(it - ids.begin())];
}

uint32_t QelColorPalette::get(int id) const
{
    // A failed lookup leaves argb untouched, which makes this 0 the answer.
    uint32_t argb = 0;
    lookup(id, argb);
    return argb;
}

bool QelColorPalette::lookup(int id, uint32_t& argb) const
{
    const auto* colour = find(id);
    if (colour == nullptr)
        return false;
    // Relaxed order is enough because no other data is published along with a colour.
    argb = colour->load(std::memory_order_relaxed);
    return true;
}

bool QelColorPalette::set(int id, uint32_t argb)
{
    auto* colour = const_cast<std::atomic<uint32_t>*>(find(id));
    if (colour == nullptr)
        return false;
    if (colour->load(std::memory_order_relaxed) != argb)
        colour->store(argb, std::memory_order_relaxed);
    return true;
}

std::vector<QelColorPalette::Entry> QelColorPalette::entries() const
{
    std::vector<Entry> out;
    out.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        out.emplace_back(ids[i], colours[i].load(std::memory_order_relaxed));
    return out;
}
