#pragma once

// The sidebar box of the product display: the tremolo's gain curves of both
// channels over two cycles, a moving position marker on each, a baseline and,
// in BPM mode, the beat lines.

#include "framework/ui/sketch/TWLCurvePhasor.h"
#include "framework/ui/sketch/TWLSketch.h"

#include <memory>

class TWL0004Sidebar : public TWLSketch
{
public:
    static constexpr int layoutId = 1;

    TWL0004Sidebar();
    ~TWL0004Sidebar() override;

    // Odd, with (N - 1) / 2 even: 109 for a box 54 wide.
    static int pointCountFor(float width);

    // Left and right y from curve values 0..1.
    void setCurves(const float* left, const float* right);

    float width() const { return layout->bounds.width; }
    float height() const { return layout->bounds.height; }
    float yOfZero() const { return height() - 3.75f; }
    float yOfOne() const { return 3.75f; }

    const int pointCount;
    std::shared_ptr<TWLCurvePhasor> phasor;
    sk_sp<SkPathEffect> dash;
    SkColor4f leftCurve, leftTrail, rightCurve, rightTrail;
    float lfoPhase = 0.0f;
    float alignmentOffset = 0.0f;
    TWLArray<float> xs, leftYs, rightYs;
    bool bpm = true;

    // Layout pixels the marker must move before the curves are drawn again:
    // a smaller step changes no pixel a musician could tell.
    static constexpr float minimumVisibleMove = 0.25f;
    // Whether the marker moved that far since the curves were last drawn.
    bool markerMoved() const;

private:
    void drawBaseline(SkCanvas* canvas);
    void drawCurves(SkCanvas* canvas);
    void drawBeatLines(SkCanvas* canvas);
    // 0..1 along the trail: the phase with the beat alignment.
    float markerPosition() const;

    float drawnPosition = -1.0f; // where the curves were last drawn, -1 before
    // The curves' strokes, which stay while the markers move.
    TWLKeptStroke leftStroke, rightStroke;
};
