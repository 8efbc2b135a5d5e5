#pragma once

#include "SkMatrix.h"
#include "SkRefCnt.h"

#include <vector>

// A colour source for a paint: only the linear gradient is built.
class SkShader : public SkRefCnt
{
public:
    struct Stop
    {
        float position;
        SkColor4f colour;   // unpremultiplied
    };

    SkPoint start, end;
    std::vector<Stop> stops;
    SkTileMode tileMode = SkTileMode::kClamp;
    SkMatrix localMatrix;
};

class SkGradientShader
{
public:
    // Colours are interpolated unpremultiplied, so a stop of transparent colour
    // fades the other stop's hue out instead of darkening it. Positions, when
    // given, must rise from 0 to 1; null spaces the colours evenly.
    static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor colors[], const float pos[], int count,
                                      SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
};
