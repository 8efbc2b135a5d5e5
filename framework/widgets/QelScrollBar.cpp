/*
 * Keeps a total and a visible range as doubles and maps them to a thumb in whole pixels. Clicks,
 * drags, the wheel and setCurrentRange go through setVisibleRange, which constrains the range,
 * updates the thumb and emits scrolled if the range changed. updateThumbPosition does the
 * conversion to pixels, and publishThumb hands the result to the painter as one atomic value. The
 * owner's wish to show the bar is stored apart from the need for one, and applyVisibility shows it
 * only when both hold.
 */
#include "framework/widgets/QelScrollBar.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"

#include <cmath>

namespace
{
// A rounding that cannot overflow: the thumb's pixels are bounded by the
// bar's length, but a range of NaN or of 2^60 must not reach roundToInt.
int32_t roundPixels(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The bounds lie within int32_t, so the cast is defined: 2^60 becomes 1000000000.
    return int32_t(std::llround(std::clamp(v, -1.0e9, 1.0e9)));
}

constexpr int scrollBarTrackColourId = 0x01000401; // juce::ScrollBar::trackColourId
constexpr int scrollBarThumbColourId = 0x01000400; // juce::ScrollBar::thumbColourId
} // namespace

QelScrollBar::Painter::Painter(Scaffold* node, bool verticalBar) : PainterBase(0, node), vertical(verticalBar) {}

void QelScrollBar::Painter::paint(SkCanvas* canvas)
{
    const Thumb t = thumb.load();
    // resized sets the area to 0 for a bar that is too short; then not even the track is drawn.
    if (t.areaSize < 1 || node == nullptr)
        return;
    const float width = float(node->nodeData.boundsInParent.getWidth());
    const float height = float(node->nodeData.boundsInParent.getHeight());

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(node->getColour(scrollBarTrackColourId));
    canvas->drawRect(SkRect::MakeLTRB(0, 0, 1, height), paint);

    const float size = t.areaSize <= t.minimumSize ? 0.0f : float(t.size);
    SkRect box = vertical ? SkRect::MakeXYWH(2, float(t.start) + 1, width - 1, size)
                          : SkRect::MakeXYWH(float(t.start) + 1, 1, size, height);
    // Together with the offsets above this insets the thumb by a pixel at each end: a vertical
    // thumb with start 20 and size 50 covers 21 to 69. The max keeps a thumb of size 0 from
    // getting a negative extent.
    box.fRight = box.fLeft + std::max(0.0f, box.width() - 2);
    box.fBottom = box.fTop + std::max(0.0f, box.height() - 2);

    uint32_t colour = node->getColour(scrollBarThumbColourId);
    if (hovered.load())
    {
        // Moves a channel 20% of the way to 255, so 0 becomes 51 and 100 becomes 131; alpha is
        // kept.
        const auto lighten = [](uint32_t channel) { return uint32_t(std::lround(255.0 - 0.8 * (255.0 - double(channel)))); };
        colour = (colour & 0xFF000000u) | (lighten((colour >> 16) & 0xFF) << 16) | (lighten((colour >> 8) & 0xFF) << 8)
                 | lighten(colour & 0xFF);
    }
    paint.setColor(colour);
    canvas->drawRRect(SkRRect::MakeRectXY(box, 4, 4), paint);
}

QelScrollBar::QelScrollBar(bool isVertical)
    : painter(std::make_shared<Painter>(scaffold.get(), isVertical)), vertical(isVertical)
{
    setPainter(painter);
    publishThumb();
}

QelScrollBar::~QelScrollBar() = default;

void QelScrollBar::constrainedRange(double& start, double& end) const
{
    const double length = std::max(0.0, end - start);
    // A range at least as long as the total becomes the total. Returning here also keeps the upper
    // bound of the clamp below from falling under the lower one.
    if (totalEnd - totalStart <= length)
    {
        start = totalStart;
        end = totalEnd;
        return;
    }
    // In a total of 0 to 100, a wanted 90 to 120 becomes 70 to 100.
    start = std::clamp(start, totalStart, totalEnd - length);
    end = start + length;
}

bool QelScrollBar::setVisibleRange(double start, double end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    constrainedRange(start, end);
    // An unchanged range is not notified, so a listener that sets the same range again from
    // scrolled starts no endless round.
    if (start == visibleStart && end == visibleEnd)
        return false;
    visibleStart = start;
    visibleEnd = end;
    updateThumbPosition();
    // Emitted after the range and thumb are updated, so that a listener reads the new values.
    scrolled.emit(this, visibleStart);
    return true;
}

void QelScrollBar::setCurrentRange(double start, double length)
{
    // A negative length counts as 0, for which applyVisibility hides the bar.
    setVisibleRange(start, start + std::max(0.0, length));
}

void QelScrollBar::setRangeLimit(double limit)
{
    if (!std::isfinite(limit))
        return;
    if (totalStart == 0 && totalEnd == limit)
        return;
    totalStart = 0;
    totalEnd = limit;
    const double length = visibleEnd - visibleStart;
    double start = 0, end = limit;
    // If 60 to 90 is visible and the limit drops to 80, the range moves to 50 to 80.
    if (limit > length)
    {
        start = std::clamp(visibleStart, 0.0, limit - length);
        end = start + length;
    }
    if (start != visibleStart || end != visibleEnd)
        setVisibleRange(start, end);
    // Needed even if the visible range stayed as it was, since the thumb's size and place depend
    // on the limit too.
    updateThumbPosition();
}

void QelScrollBar::publishThumb()
{
    painter->thumb.store(Thumb{thumbAreaSize, thumbStart, thumbSize, 2 * thickness()});
}

void QelScrollBar::applyVisibility()
{
    const double tl = totalEnd - totalStart, vl = visibleEnd - visibleStart;
    // Calls the base class directly: the override would take this for the owner's wish and change
    // wantsVisible.
    juce::Component::setVisible(wantsVisible && tl > vl && vl > 0);
}

void QelScrollBar::updateThumbPosition()
{
    const double tl = totalEnd - totalStart, vl = visibleEnd - visibleStart;
    const int32_t minimum = 2 * thickness();
    // An area of 200 pixels showing 250 of 1000 units gives a thumb of 50.
    int32_t size = tl > 0 ? roundPixels(vl * double(thumbAreaSize) / tl) : thumbAreaSize;
    if (size < minimum)
        size = std::min(minimum, thumbAreaSize - 1);
    size = std::clamp(size, 0, std::max(0, thumbAreaSize));
    int32_t start = thumbAreaStart;
    // Spreads the free pixels over the hidden part of the range: with 150 free pixels and 750
    // hidden units, a visible start of 300 puts the thumb at 60.
    if (tl > vl)
        start += roundPixels((visibleStart - totalStart) * double(thumbAreaSize - size) / (tl - vl));
    applyVisibility();
    if (start != thumbStart || size != thumbSize)
    {
        thumbStart = start;
        thumbSize = size;
        publishThumb();
        scaffold->dirty = true;
    }
}

void QelScrollBar::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible == wantsVisible)
        return;
    wantsVisible = shouldBeVisible;
    applyVisibility();
}

void QelScrollBar::resized()
{
    const int length = vertical ? getHeight() : getWidth();
    // A bar 10 thick needs a length of at least 52 to get a thumb.
    if (length < 2 * thickness() + 32)
    {
        thumbAreaStart = length / 2;
        thumbAreaSize = 0;
    }
    else
    {
        thumbAreaStart = 0;
        thumbAreaSize = length;
    }
    // updateThumbPosition publishes only a changed start or size, but the painter also needs the
    // new area and thickness.
    publishThumb();
    scaffold->dirty = true;
    updateThumbPosition();
}

void QelScrollBar::mouseMove(const juce::MouseEvent&)
{
    painter->hovered = isMouseOver();
}

void QelScrollBar::mouseEnter(const juce::MouseEvent&)
{
    painter->hovered = true;
    scaffold->dirty = true;
}

void QelScrollBar::mouseExit(const juce::MouseEvent&)
{
    painter->hovered = false;
    scaffold->dirty = true;
}

void QelScrollBar::mouseDown(const juce::MouseEvent& e)
{
    draggingThumb = false;
    const int32_t p = alongBar(e);
    dragStartMouse = p;
    lastMouse = p;
    dragStartRangeStart = visibleStart;
    const double length = visibleEnd - visibleStart;
    // A press before the thumb pages back by one visible length, one past it pages forward, and
    // one on it begins a drag if the thumb has room to move.
    if (p < thumbStart)
        setVisibleRange(visibleStart - length, visibleEnd - length);
    else if (p < thumbStart + thumbSize)
        draggingThumb = thumbSize < thumbAreaSize && 2 * thickness() < thumbAreaSize;
    else
        setVisibleRange(visibleStart + length, visibleEnd + length);
}

void QelScrollBar::mouseDrag(const juce::MouseEvent& e)
{
    const int32_t p = alongBar(e);
    if (draggingThumb && p != lastMouse && thumbAreaSize > thumbSize)
    {
        const double tl = totalEnd - totalStart, vl = visibleEnd - visibleStart;
        // The inverse of the thumb mapping: with 150 free pixels for 750 hidden units, a drag of
        // 30 pixels scrolls by 150. Measuring from the press rather than the last event keeps
        // rounding from adding up.
        const double start = dragStartRangeStart + double(p - dragStartMouse) * (tl - vl) / double(thumbAreaSize - thumbSize);
        setVisibleRange(start, start + vl);
    }
    lastMouse = p;
}

void QelScrollBar::mouseUp(const juce::MouseEvent&)
{
    draggingThumb = false;
    scaffold->dirty = true;
}

void QelScrollBar::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Ten steps per unit of wheel travel, but at least one for any movement: a delta of 0.25 gives
    // 2.5 steps, 0.05 gives one. A positive delta scrolls towards the start.
    float increment = 10.0f * (vertical ? wheel.deltaY : wheel.deltaX);
    if (increment < 0)
        increment = std::min(increment, -1.0f);
    else if (increment > 0)
        increment = std::max(increment, 1.0f);
    const double delta = -double(increment) * singleStep;
    setVisibleRange(visibleStart + delta, visibleEnd + delta);
}
