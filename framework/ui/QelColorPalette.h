#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Colours of a set of colour ids. The ids are fixed at construction, so a
// lookup is a binary search that never locks; a colour changes by one atomic
// store, which painters on the render thread see at their next lookup.
class QelColorPalette
{
public:
    using Entry = std::pair<int, uint32_t>; // id, ARGB

    QelColorPalette() = default;
    // Pairs in any order; an id listed twice keeps its first position and the
    // colour of its last pair.
    explicit QelColorPalette(const std::vector<Entry>& pairs);

    QelColorPalette(const QelColorPalette&) = delete;
    QelColorPalette& operator=(const QelColorPalette&) = delete;

    bool contains(int id) const { return find(id) != nullptr; }
    // 0 (transparent black) for an id the palette lacks.
    uint32_t get(int id) const;
    // The colour of `id` into `argb`; false when the palette lacks the id.
    bool lookup(int id, uint32_t& argb) const;
    // Stores the colour when the palette holds the id; false otherwise.
    bool set(int id, uint32_t argb);

    // (id, colour) in id order.
    std::vector<Entry> entries() const;
    size_t size() const { return ids.size(); }

private:
    const std::atomic<uint32_t>* find(int id) const;

    std::vector<int> ids;
    std::unique_ptr<std::atomic<uint32_t>[]> colours;
};
