#pragma once

// One oscillator curve as a stroked polyline with a trail of fading circles
// that marks the oscillator's position on it.

#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkSurface.h"

#include <array>
#include <vector>

// A stroke kept as pixels of the canvas's device, stroked again only when the
// path, the paint or the canvas's transform or size change, and composited
// from there otherwise. A stroke stroked onto transparent pixels and
// composited over the canvas sets the pixels stroking onto it would set, but
// for the one level by which Cairo's blend of an opaque colour rounds apart
// from the composite. Paints with a shader, an effect, a filter or another
// blend mode are stroked each time.
class TWLKeptStroke
{
public:
    void draw(SkCanvas& canvas, const SkPath& path, const SkPaint& paint);

    // Whether the last draw stroked the path (false: it composited the kept pixels).
    bool stroked = false;

private:
    bool keeps(const SkCanvas& canvas, const SkPath& path, const SkPaint& paint) const;

    SkPath keptPath;
    SkPaint keptPaint;
    SkMatrix keptMatrix;
    SkImageInfo keptInfo;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

class TWLCurvePhasor
{
public:
    explicit TWLCurvePhasor(int pointCount);

    // position 0..1 along the trail range. With kept, the curve's stroke
    // comes from there while it stays the same.
    void draw(SkCanvas* canvas, const float* xs, const float* ys, float position,
              TWLKeptStroke* kept = nullptr) const;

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
