/*
 * Fits a line of shaped runs into a box, to draw it or to tell where it lands. Both public
 * functions reduce the runs to their joint bounds and get the offset from the same helper.
 * Measuring therefore agrees with drawing at scale 1.
 */
#include "framework/widgets/QelTextRunPlacement.h"

#include "framework/ui/graphics/SkPaint.h"

#include <cmath>

namespace
{
SkRect jointBounds(const TextRunList& list)
{
    if (list.runs.empty())
        return SkRect::MakeEmpty();
    SkRect joint = list.runs.front().bounds;
    for (const auto& run : list.runs)
    {
        joint.fLeft = std::min(joint.fLeft, run.bounds.fLeft);
        joint.fTop = std::min(joint.fTop, run.bounds.fTop);
        joint.fRight = std::max(joint.fRight, run.bounds.fRight);
        joint.fBottom = std::max(joint.fBottom, run.bounds.fBottom);
    }
    return joint;
}

// Solves offset + scale * bounds for the wanted edge or centre. With bounds 2 to 12, scale 2 and a
// box 0 to 100, centring gives 50 - 7 * 2 = 36, and the line covers 40 to 60.
SkPoint placement(const TextRunList& list, const SkRect& J, float x, float y, float w, float h, float s)
{
    float tx;
    if (list.alignment == 1)
        tx = x - J.fLeft * s;
    else if (list.alignment == 2)
        tx = x + w - J.fRight * s;
    else
        tx = x + w / 2 - (J.fLeft + J.width() / 2) * s;
    const float ty = y + h / 2 - (J.fTop + J.height() / 2) * s;
    return {tx, ty};
}
} // namespace

void drawTextRunList(TextRunList& list, SkCanvas* canvas, float x, float y, float w, float h, float scale)
{
    if (canvas == nullptr || !list.ready.load())
        return;
    const SkRect J = jointBounds(list);
    const SkPoint t = placement(list, J, x, y, w, h, scale);
    const int saved = canvas->save();
    canvas->translate(t.fX, t.fY);
    canvas->scale(scale, scale);
    if (list.opacity != 1.0f)
    {
        SkPaint layer;
        layer.setAntiAlias(true);
        // A non-finite opacity becomes 0, because rounding it to an integer would give an
        // unspecified alpha.
        const float opacity = std::isfinite(list.opacity) ? std::clamp(list.opacity, 0.0f, 1.0f) : 0.0f;
        layer.setAlpha(unsigned(std::lround(opacity * 255.0f)));
        canvas->saveLayer(nullptr, &layer);
    }
    for (const auto& run : list.runs)
        run.draw(canvas, {0, 0}, SkRect::MakeEmpty());
    // Undoes the transform and, when one was opened, the opacity layer too.
    canvas->restoreToCount(saved);
}

SkRect textRunListBounds(const TextRunList& list, float x, float y, float w, float h)
{
    const SkRect J = jointBounds(list);
    const SkPoint t = placement(list, J, x, y, w, h, 1.0f);
    return SkRect::MakeXYWH(J.fLeft + t.fX, J.fTop + t.fY, J.width(), J.height());
}
