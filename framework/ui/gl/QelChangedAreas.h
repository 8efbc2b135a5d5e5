#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// What a frame draws again, as a few separate rectangles rather than one that
// bounds them all: a control and a display element far apart cost their own
// pixels, not the span between them. Areas that overlap or lie close merge;
// past the capacity a new area joins the one it grows least. A fixed array:
// render thread, no allocation.
class QelChangedAreas
{
public:
    static constexpr int capacity = 6;

    void add(juce::Rectangle<float> area);
    void clear() { count = 0; }

    const juce::Rectangle<float>* begin() const { return areas.data(); }
    const juce::Rectangle<float>* end() const { return areas.data() + count; }
    bool empty() const { return count == 0; }
    juce::Rectangle<float> bounds() const;

private:
    std::array<juce::Rectangle<float>, capacity> areas;
    int count = 0;
};
