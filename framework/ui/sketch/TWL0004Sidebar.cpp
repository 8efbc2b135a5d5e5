/*
 * Keeps both gain curves as polylines in layout pixels and draws them in three layers: baseline,
 * curves with their markers, and beat lines. setCurves only converts values to y positions.
 * drawCurves configures the one shared phasor anew for each channel and records the marker
 * position it drew. markerMoved compares the current position with that record, which decides
 * whether the curve layer has to animate.
 */
#include "framework/ui/sketch/TWL0004Sidebar.h"

#include <algorithm>
#include <cmath>

namespace
{
// The fully saturated colour of the base colour's hue.
SkColor4f saturatedHue(const std::array<float, 3>& base)
{
    const float h = rgbToHSL(base[0], base[1], base[2]).h;
    // The middle channel rises and falls within each pair of 60-degree sectors: a hue of 30 gives
    // x = 0.5 and so {1, 0.5, 0}.
    const float x = 1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f);
    if (h < 60.0f)
        return {1, x, 0, 1};
    if (h < 120.0f)
        return {x, 1, 0, 1};
    if (h < 180.0f)
        return {0, 1, x, 1};
    if (h < 240.0f)
        return {0, x, 1, 1};
    if (h < 300.0f)
        return {x, 0, 1, 1};
    return {1, 0, x, 1};
}

float frac(float v) { return v - std::floor(v); }

// The baseline's and the beat lines' stroke: 2 wide, white at an alpha.
SkPaint linePaint(float alpha, sk_sp<SkPathEffect> effect)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(2.0f);
    paint.setColor4f({1, 1, 1, alpha});
    paint.setPathEffect(std::move(effect));
    return paint;
}
} // namespace

int TWL0004Sidebar::pointCountFor(float w)
{
    const int whole = std::max(0, int(std::floor(w)));
    // An odd whole width adds 2 so that (N - 1) / 2 stays even: 54 gives 109, and 55 gives 113,
    // whose half is 56.
    return 2 * whole + 2 * (whole % 2) + 1;
}

TWL0004Sidebar::TWL0004Sidebar()
    : TWLSketch(layoutId)
    , pointCount(pointCountFor(layout->bounds.width))
    , phasor(std::make_shared<TWLCurvePhasor>(pointCount))
    , xs(unsigned(pointCount), true)
    , leftYs(unsigned(pointCount), true)
    , rightYs(unsigned(pointCount), true)
{
    order = 0;
    const float dashes[2] = {3.0f, 2.0f};
    dash = SkDashPathEffect::Make(dashes, 2, 0.0f);
    const SkColor4f p = saturatedHue(layout->lightColour);
    leftCurve = {0.75f + 0.25f * p.fR, 0.75f + 0.25f * p.fG, 0.75f + 0.25f * p.fB, 1.0f};
    leftTrail = {1, 1, 1, 0.75f};
    rightCurve = {0.5f * p.fR, 0.5f * p.fG, 0.5f * p.fB, 1.0f};
    rightTrail = {p.fR, p.fG, p.fB, 0.5f};

    const float w = width();
    const float n = float(pointCount);
    // The points span n pixels centred on the box, not the box's width. For w = 54 and n = 109
    // they run from -27.5 to 81.5, so about one of the two cycles falls inside the box.
    for (int i = 0; i < pointCount; ++i)
        xs[unsigned(i)] = (w - n) / 2.0f + float(i) * n / (n - 1.0f);
    // Both curves lie flat on the zero line until setCurves is first called.
    std::fill(leftYs.begin(), leftYs.end(), yOfZero());
    std::fill(rightYs.begin(), rightYs.end(), yOfZero());
    phasor->layoutWidth = w;
    phasor->layoutHeight = height();

    defineSkiaDrawLayer(0, [this](SkCanvas* c) { drawBaseline(c); });
    defineSkiaDrawLayer(1, [this](SkCanvas* c) { drawCurves(c); });
    defineSkiaDrawLayer(2, [this](SkCanvas* c) { drawBeatLines(c); });
    defineSkiaDrawLayerAnimatesContinuously(1, [this] { return markerMoved(); });
}

TWL0004Sidebar::~TWL0004Sidebar() = default;

void TWL0004Sidebar::setCurves(const float* left, const float* right)
{
    // y grows downwards, so a value of 1 lies near the top.
    const float y0 = yOfZero(), y1 = yOfOne();
    for (int i = 0; i < pointCount; ++i)
    {
        leftYs[unsigned(i)] = y0 + left[i] * (y1 - y0);
        rightYs[unsigned(i)] = y0 + right[i] * (y1 - y0);
    }
}

void TWL0004Sidebar::drawBaseline(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    canvas->drawLine(0, yOfZero(), width(), yOfZero(), linePaint(0.5f, dash));
}

void TWL0004Sidebar::drawCurves(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto& p = *phasor;
    // The middle half of the points is the part inside the box: for 109 points the trail runs from
    // index 27 to 81, or x from -0.25 to 54.25.
    p.trailFirst = int(std::floor(float(pointCount) * 0.25f));
    p.trailEnd = int(std::floor(float(pointCount) * 0.75f)) + 1;
    p.strokeWidth = 4.0f;
    const float position = markerPosition();
    drawnPosition = position;
    // The right curve goes first so that the left one lies on top. Each has its own kept stroke,
    // since a shared one would see a different path at every draw and never be reused.
    p.curveColour = rightCurve;
    p.trailColour = rightTrail;
    p.draw(canvas, xs.data(), rightYs.data(), position, &rightStroke);
    p.curveColour = leftCurve;
    p.trailColour = leftTrail;
    p.draw(canvas, xs.data(), leftYs.data(), position, &leftStroke);
}

float TWL0004Sidebar::markerPosition() const
{
    const float position = frac(lfoPhase + alignmentOffset);
    // A NaN or infinite phase puts the marker at the start instead of spreading into the
    // coordinates.
    return std::isfinite(position) ? position : 0.0f;
}

bool TWL0004Sidebar::markerMoved() const
{
    // Nothing has been drawn yet. Past this point drawCurves has run, so the trail range used
    // below is set.
    if (drawnPosition < 0.0f)
        return true;
    float d = std::fabs(markerPosition() - drawnPosition);
    // From 0.98 to 0.01 the plain difference is 0.97, but the marker moved only 0.03.
    d = std::min(d, 1.0f - d); // the position wraps
    // The marker runs the trail, about one layout pixel per point, once per cycle.
    const int points = std::max(1, phasor->trailEnd - 1 - phasor->trailFirst);
    // With 54 points to run, a redraw needs a move of about 0.0046 of a cycle.
    return d * float(points) >= minimumVisibleMove;
}

void TWL0004Sidebar::drawBeatLines(SkCanvas* canvas)
{
    if (canvas == nullptr || !bpm)
        return;
    const float x = alignmentOffset * width();
    canvas->drawLine(x, 0, x, height(), linePaint(0.5f, nullptr));
    // The second line lies half a cycle on and wraps into the box: an offset of 0.7 puts it at
    // 0.2.
    const float x2 = frac(alignmentOffset + 0.5f) * width();
    canvas->drawLine(x2, 0, x2, height(), linePaint(0.3f, dash));
}
