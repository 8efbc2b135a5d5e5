/*
 * Draws the moving dashed outline around the focused control and carries its record from the
 * message thread to the render thread. follow() swaps the shared record atomically and moves the
 * component, and updateAnimation() then keeps the node dirty. On the render thread takeFrameData()
 * copies the record into the painter if it is still the current one. paint() builds the outline
 * from that copy, stretches the dashes to fit it and advances their phase, so the speed of the
 * ants follows the number of paints.
 */
#include "framework/editor/QelFocusRingParent.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMatrix.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkPath.h"
#include "framework/ui/graphics/SkPathEffect.h"
#include "framework/ui/graphics/SkPathMeasure.h"
#include "framework/ui/graphics/SkRRect.h"

#include <cmath>

namespace
{
// Room on each side of the control for the outset and the stroke. follow() enlarges the bounds by
// it and paint() translates by it, so the two must use the same value.
constexpr int ringMargin = 8;

SkPath ringPath(const QelFocusRing::Data& d)
{
    // Despite its name, i moves the line outward from the rectangle.
    const float x = d.x, y = d.y, w = d.w, h = d.h, r = d.cornerRadius, i = d.inset;
    SkPath path;
    switch (d.shape)
    {
    // A plain diagonal; radius and inset play no part.
    case 1:
        path.moveTo(x, y).lineTo(x + w, y + h);
        break;
    case 2:
        // Open on the left, with round corners on the right. With x = y = 0, w = 40, h = 20, i = 2
        // and r = 4 the line runs from (0, -2) to (38, -2), bends to (42, 2), goes down to (42,
        // 18), bends to (38, 22) and ends at (0, 22).
        path.moveTo(x, y - i)
            .lineTo(x + w + i - r, y - i)
            .conicTo(x + w + i, y - i, x + w + i, y - i + r, 0.5f)
            .lineTo(x + w + i, y + h + i - r)
            .conicTo(x + w + i, y + h + i, x + w + i - r, y + h + i, 0.5f)
            .lineTo(x, y + h + i);
        break;
    case 3:
        // Two separate lines without sides. The lower one runs right to left, so the dashes travel
        // around the control in one direction.
        path.moveTo(x, y - i).lineTo(x + w + i, y - i);
        path.moveTo(x + w + i, y + h + i + 2).lineTo(x, y + h + i + 2);
        break;
    default:
        path.addRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(x, y, w, h), r, r).makeOutset(i, i));
        break;
    }
    return path;
}

float pathLength(const SkPath& path)
{
    // The measure reports one contour at a time, hence the sum: shape 3 has two. The false keeps
    // open outlines from being measured with a closing edge.
    SkPathMeasure measure(path, false);
    float length = 0;
    do
        length += measure.getLength();
    while (measure.nextContour());
    return length;
}
} // namespace

QelFocusRingParent::QelFocusRingParent()
    : painter(std::make_shared<Painter>(scaffold.get()))
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setPainter(painter);
}

QelFocusRingParent::DataPtr QelFocusRingParent::follow(DataPtr data, juce::Component* focused)
{
    // Holding the old record until after the comparison keeps its address from being reused, so
    // different pointers do mean different records.
    const DataPtr old = std::atomic_exchange(&focusData, data);
    if (old != data)
    {
        changed = true;
        if (data != nullptr && focused != nullptr && getParentComponent() != nullptr)
        {
            auto area = getParentComponent()->getLocalArea(focused, focused->getLocalBounds());
            // A negative size becomes -16, which the margins added below bring to exactly 0; a
            // width of 40 becomes 56.
            const int w = area.getWidth() < 0 ? -2 * ringMargin : area.getWidth();
            const int h = area.getHeight() < 0 ? -2 * ringMargin : area.getHeight();
            setBounds(area.getX() - ringMargin, area.getY() - ringMargin, w + 2 * ringMargin, h + 2 * ringMargin);
        }
    }
    return getFocusData();
}

bool QelFocusRingParent::updateAnimation(bool force, bool)
{
    if (getFocusData() == nullptr && !changed && !force)
        return false;
    scaffold->dirty = true;
    changed = false;
    return true;
}

void QelFocusRingParent::takeFrameData(const DataPtr& published)
{
    const DataPtr current = getFocusData();
    const QelFocusRing::Data target =
        current != nullptr && current == published ? *current : QelFocusRing::Data{};
    // Compared by content, so a new record that looks the same causes no repaint.
    if (target == shownData)
        return;
    shownData = target;
    painter->data = target;
    scaffold->dirty = true;
}

void QelFocusRingParent::Painter::paint(SkCanvas* canvas)
{
    const QelFocusRing::Data& d = data;
    if (!d.valid)
        return;
    canvas->save();
    canvas->translate(float(ringMargin), float(ringMargin));
    // One dash period in about 90 frames; from 0 the phase runs down through
    // (-1, 0] and starts again.
    phase = std::fmod(phase - 0.0111111123f, 1.0f);

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(d.strokeWidth);
    paint.setColor4f({d.colour[0], d.colour[1], d.colour[2], d.colour[3] * 0.65f});

    const SkPath path = ringPath(d);
    // Dashes that fit the path exactly. A path shorter than half a period
    // gives no whole dash and non-finite intervals: the dash effect refuses
    // them and the ring is drawn solid.
    const float period = d.dashLength + d.gapLength;
    // For a length of 76 with dash 5 and gap 3, 9.5 periods round to 10 and k is 76 / 80 = 0.95.
    // The intervals become 4.75 and 2.85, and ten of these periods give 76 again.
    const float n = std::round(pathLength(path) / period);
    const float k = pathLength(path) / (n * period);
    const float intervals[2] = {d.dashLength * k, d.gapLength * k};
    // The phase is kept as a fraction of a period, so it carries over when the ring changes size.
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, (intervals[0] + intervals[1]) * phase));

    const auto& t = d.transform;
    // Applied after the path was measured, so the transform scales dashes and stroke along with
    // the outline.
    canvas->concat(SkMatrix::MakeAll(t[0], t[1], t[2], t[3], t[4], t[5], 0, 0, 1));
    canvas->drawPath(path, paint);
    canvas->restore();
}
