#pragma once

#include "SkRect.h"
#include "SkRefCnt.h"

// Filters a whole layer when it is restored onto the canvas below.
class SkImageFilter : public SkRefCnt
{
public:
    // The drop shadow: the layer's alpha, blurred, moved and tinted, drawn under the layer.
    float dx = 0, dy = 0, sigmaX = 0, sigmaY = 0;
    SkColor color = 0;
};

class SkImageFilters
{
public:
    struct CropRect
    {
        CropRect() = default;
        CropRect(std::nullptr_t) {}
    };
    // Offsets in local units; sigmas in local units too, scaled by the canvas when drawn.
    // The input filter is not supported: a non-null input gives null.
    static sk_sp<SkImageFilter> DropShadow(float dx, float dy, float sigmaX, float sigmaY, SkColor color,
                                           sk_sp<SkImageFilter> input, const CropRect& cropRect = {});
};
