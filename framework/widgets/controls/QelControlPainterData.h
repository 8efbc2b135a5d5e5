#pragma once

// The record a parameter control hands its painter, and the
// value-text lists it carries. JUCE-free, so that the record's
// crossing between threads is tested under ThreadSanitizer without JUCE.

#include "framework/ui/text/TextRun.h"

#include <cstdint>
#include <memory>

// The primary and secondary value texts. A fresh record is built for every
// change and handed over whole; a published record is never changed, but for
// the lists' opacity, which the painter sets and reads on the render thread.
struct QelControlTextData
{
    TextRunList primary;
    TextRunList secondary;
};

struct QelControlPainterData
{
    int32_t language = 12;    // QelLanguage::Language; 12 until updateStyle runs
    int32_t colourScheme = 2; // 1 dark, else light; 2 until updateStyle runs
    bool hoverMarkers = true;
    float value = 0;          // normalised display value
    float inactiveAmount = 0; // 0..1
    bool locked = false;
    bool hovered = false;
    bool dimmed = false;
    bool editable = false;
    std::shared_ptr<const QelControlTextData> textData;
};
