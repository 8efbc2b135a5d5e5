#pragma once

// One oscillator curve as a stroked polyline with a trail of fading circles
// that marks the oscillator's position on it.

#include "framework/ui/graphics/SkCanvas.h"

#include <array>

class TWLCurvePhasor
{
public:
    explicit TWLCurvePhasor(int pointCount);

    // position 0..1 along the trail range.
    void draw(SkCanvas* canvas, const float* xs, const float* ys, float position) const;

    // Where the newest trail circle goes: index j and fraction f of the point
    // between xs[j] and xs[j + 1], for a position 0..1 (exposed for tests).
    float trailStart(float position) const;

    int pointCount;
    SkColor4f curveColour{1, 1, 1, 1};
    float layoutWidth = 0;
    float layoutHeight = 0;
    float strokeWidth = 1;
    SkColor4f trailColour{0, 0, 0, 0};
    int trailFirst = 0;
    int trailEnd;
    float trailSpacing = 0.5f;
    std::array<float, 60> fade{};
    std::array<float, 60> radius{};
};
