/*
 * Strokes a curve and lays a trail of shrinking, fading circles backwards along it from the
 * marker's position. The trail is walked by distance along the polyline, so the circles stay
 * evenly spaced on steep and flat parts alike. The stroke can come from a TWLKeptStroke owned by
 * the caller, which holds it as device pixels and strokes again only when keeps finds a
 * difference; the circles are drawn anew each time.
 */
#include "framework/ui/sketch/TWLCurvePhasor.h"

#include <algorithm>
#include <cmath>

// Compares what shapes the kept pixels. Shaders, effects, filters and blend modes are absent
// because draw has already sent such paints elsewhere; another paint property that comes into use
// must be added here.
bool TWLKeptStroke::keeps(const SkCanvas& canvas, const SkPath& path, const SkPaint& paint) const
{
    const SkImageInfo info = canvas.imageInfo();
    return surface != nullptr && info.width() == keptInfo.width() && info.height() == keptInfo.height()
        && info.colorType() == keptInfo.colorType() && canvas.getTotalMatrix() == keptMatrix && path == keptPath
        && paint.getColor4f() == keptPaint.getColor4f() && paint.getStrokeWidth() == keptPaint.getStrokeWidth()
        && paint.getStrokeJoin() == keptPaint.getStrokeJoin() && paint.getStrokeCap() == keptPaint.getStrokeCap()
        && paint.getStrokeMiter() == keptPaint.getStrokeMiter() && paint.isAntiAlias() == keptPaint.isAntiAlias();
}

void TWLKeptStroke::draw(SkCanvas& canvas, const SkPath& path, const SkPaint& paint)
{
    stroked = true;
    if (paint.getStyle() != SkPaint::kStroke_Style || paint.getShader() != nullptr || paint.getPathEffect() != nullptr
        || paint.getMaskFilter() != nullptr || paint.getImageFilter() != nullptr
        || paint.getBlendMode() != SkBlendMode::kSrcOver)
    {
        canvas.drawPath(path, paint);
        return;
    }
    if (!keeps(canvas, path, paint))
    {
        const SkImageInfo info = canvas.imageInfo();
        if (info.isEmpty())
            return;
        surface.reset(); // it draws into the pixels about to be replaced
        pixels.assign(size_t(info.width()) * size_t(info.height()), 0u);
        surface = SkSurface::MakeRasterDirect(info, pixels.data(), info.minRowBytes());
        // With no surface, keeps stays false, so the next draw tries again.
        if (surface == nullptr)
        {
            canvas.drawPath(path, paint);
            return;
        }
        keptInfo = info;
        keptMatrix = canvas.getTotalMatrix();
        keptPath = path;
        keptPaint = paint;
        // Stroking under the canvas's own matrix puts the kept pixels in device coordinates.
        surface->getCanvas()->setMatrix(keptMatrix);
        surface->getCanvas()->drawPath(path, paint);
    }
    else
        stroked = false;
    canvas.save();
    // The pixels are already transformed; leaving the matrix in place would apply it twice.
    canvas.resetMatrix();
    surface->draw(&canvas, 0, 0);
    canvas.restore();
}

TWLCurvePhasor::TWLCurvePhasor(int n) : pointCount(n), trailEnd(n)
{
    fade[0] = 1.0f;
    // The newest circle is opaque and the sixtieth has an alpha of about 0.005, while the radius
    // shrinks from 4 to 2.
    for (size_t k = 1; k < fade.size(); ++k)
        fade[k] = fade[k - 1] * 0.9154813f;
    for (size_t k = 0; k < radius.size(); ++k)
        radius[k] = (1.0f - float(k) / 59.0f) * 2.0f + 2.0f;
}

float TWLCurvePhasor::trailStart(float position) const
{
    // trailEnd is exclusive, so the last point is trailEnd - 1: a range of 27 to 82 puts position
    // 0.5 at index 54.
    return position * float(trailEnd - 1 - trailFirst) + float(trailFirst);
}

void TWLCurvePhasor::draw(SkCanvas* canvas, const float* xs, const float* ys, float position,
                          TWLKeptStroke* kept) const
{
    if (canvas == nullptr || pointCount <= 0)
        return;
    SkPath path;
    path.moveTo(xs[0], ys[0]);
    for (int i = 1; i < pointCount; ++i)
        path.lineTo(xs[i], ys[i]);
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(strokeWidth);
    stroke.setStrokeJoin(SkPaint::kRound_Join);
    stroke.setColor4f(curveColour);
    if (kept != nullptr)
        kept->draw(*canvas, path, stroke);
    else
        canvas->drawPath(path, stroke);

    // The trail needs at least one segment inside its range.
    const int first = std::max(trailFirst, 0);
    const int end = std::min(trailEnd, pointCount);
    if (end - first < 2 || !std::isfinite(position))
        return;
    const auto segmentLength = [&](int j) { return std::hypot(xs[j + 1] - xs[j], ys[j + 1] - ys[j]); };

    SkPaint dot;
    dot.setAntiAlias(true);
    float d = trailStart(position);
    for (size_t c = 0; c < fade.size(); ++c)
    {
        // Stopping at end - 2 keeps j + 1 inside the range.
        const int j = std::clamp(int(std::floor(d)), first, end - 2);
        const float f = d - std::trunc(d);
        SkColor4f colour = trailColour;
        colour.fA = fade[c];
        dot.setColor4f(colour);
        canvas->drawCircle(xs[j] + f * (xs[j + 1] - xs[j]), ys[j] + f * (ys[j + 1] - ys[j]), radius[c], dot);

        // Back along the polyline by the spacing, round from the first
        // segment to the last one of the range.
        const float t = segmentLength(j);
        const float u = f * t;
        // The next circle lies on the same segment: with j = 30, t = 2 and f = 0.75, u is 1.5, and
        // a spacing of 0.5 gives d = 30.5. A segment of length zero cannot get here while the
        // spacing is positive, so t is safe to divide by.
        if (trailSpacing <= u)
        {
            d = float(j) + (u - trailSpacing) / t;
            continue;
        }
        float remaining = trailSpacing - u;
        int k = j;
        // The step limit ends the walk when the whole range is shorter than the spacing, as when
        // all points coincide; d then stays where it was.
        for (int steps = 0; steps < end - first; ++steps)
        {
            k = k - 1 < first ? end - 2 : k - 1;
            const float length = segmentLength(k);
            if (remaining <= length)
            {
                // remaining is measured from the segment's far end: 0.2 left on a segment 0.8 long
                // gives a fraction of 0.75.
                d = float(k) + (length - remaining) / length;
                break;
            }
            remaining -= length;
        }
    }
}
