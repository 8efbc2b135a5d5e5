#include "framework/ui/gl/QelChangedAreas.h"

#include <limits>

namespace
{
float areaOf(const juce::Rectangle<float>& r)
{
    return r.getWidth() * r.getHeight();
}

// What drawing `a` and `b` as one costs over drawing them apart: the pixels
// their bounds add. Negative when they overlap or nearly touch: drawing them
// apart would draw the overlap twice (each area is scissored a pixel wider
// all round).
float mergeCost(const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    constexpr float nearby = 4.0f;
    if (a.expanded(nearby).intersects(b))
        return -1.0f;
    return areaOf(a.getUnion(b)) - areaOf(a) - areaOf(b);
}

// Each area drawn is a pass over every quad of the frame: fewer pixels than
// this gained are not worth one.
constexpr float passWorth = 64.0f * 64.0f;
} // namespace

void QelChangedAreas::add(juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;
    // A merged area may reach others: it is added again until it stands apart.
    for (;;)
    {
        int cheapest = -1;
        float cost = std::numeric_limits<float>::max();
        for (int i = 0; i < count; ++i)
            if (const float c = mergeCost(areas[size_t(i)], area); c < cost)
            {
                cheapest = i;
                cost = c;
            }
        if (cheapest < 0 || (cost > passWorth && count < capacity))
            break;
        area = area.getUnion(areas[size_t(cheapest)]);
        areas[size_t(cheapest)] = areas[size_t(--count)];
    }
    areas[size_t(count++)] = area;
}

juce::Rectangle<float> QelChangedAreas::bounds() const
{
    juce::Rectangle<float> all;
    for (const auto& area : *this)
        all = all.getUnion(area);
    return all;
}
