/*
 * Scrolls a shared content component inside a clipping holder, with a bar for each axis. Scroll
 * bars, wheel and setViewPosition all just move the content, through contentPositionFor, which
 * keeps it within its limits. The component listener answers each actual move with updateLayout,
 * which chooses the bars, sizes the holder, loads the bars' ranges and records lastVisibleArea.
 * That area is the starting point for the next wheel or bar movement. The rounds end because a
 * content already in place is not moved again.
 */
#include "framework/widgets/QelViewport.h"

#include "framework/ui/QelSkiaScaffold.h"

#include <cmath>

namespace
{
// Wheel travel in pixels: 14 single steps per unit of delta, at least one
// pixel for any movement at all.
int wheelPixels(float delta)
{
    // Zero means no movement to the caller, so a non-finite delta is treated as none.
    if (delta == 0.0f || !std::isfinite(delta))
        return 0;
    float distance = delta * 14.0f * float(QelViewport::singleStep);
    distance = distance < 0 ? std::min(distance, -1.0f) : std::max(distance, 1.0f);
    // The clamp keeps the value within int before it is rounded.
    return juce::roundToInt(std::clamp(distance, -1.0e9f, 1.0e9f));
}

int roundStart(double start)
{
    return std::isfinite(start) ? int(std::llround(std::clamp(start, -1.0e9, 1.0e9))) : 0;
}
} // namespace

QelViewport::QelViewport()
{
    holder.setVisible(true);
    addChildComponent(holder, 0);
    holder.setInterceptsMouseClicks(false, true);
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    verticalBar = std::make_unique<QelScrollBar>(true);
    horizontalBar = std::make_unique<QelScrollBar>(false);
    addChildComponent(*verticalBar);
    addChildComponent(*horizontalBar);
    verticalBar->scrolled.connect(&QelViewport::scrollBarMoved, this);
    horizontalBar->scrolled.connect(&QelViewport::scrollBarMoved, this);
    showHorizontal = showVertical = true;
    // The layout uses both bars without a null check, so they have to exist before this call.
    resized();
}

QelViewport::~QelViewport()
{
    if (content != nullptr)
    {
        // The content is shared and may outlive the viewport; a listener left on it would then be
        // a dangling pointer.
        if (listening)
            content->removeComponentListener(this);
        holder.removeChildComponent(content.get());
        content.reset();
    }
    verticalBar.reset();
    horizontalBar.reset();
}

void QelViewport::setViewedComponent(std::shared_ptr<juce::Component> newContent)
{
    if (newContent == content)
        return;
    if (content != nullptr)
    {
        if (listening)
            content->removeComponentListener(this);
        listening = false;
        holder.removeChildComponent(content.get());
        content.reset();
    }
    content = std::move(newContent);
    if (content != nullptr)
    {
        content->setVisible(true);
        holder.addChildComponent(*content);
        // Placed before the listener is attached, so this move starts no layout of its own; the
        // call at the end does it once.
        content->setTopLeftPosition(contentPositionFor(0, 0));
        if (!listening)
        {
            content->addComponentListener(this);
            listening = true;
        }
    }
    updateLayout();
}

void QelViewport::setScrollBarsAllowed(bool vertical, bool horizontal)
{
    if (vertical == showVertical && horizontal == showHorizontal)
        return;
    showVertical = vertical;
    showHorizontal = horizontal;
    updateLayout();
}

// Turns a view position into the content's top-left, limited so that no gap opens at either end.
// Content 500 wide in a holder of 200 may lie between -300 and 0: view position 400 gives -300,
// and -20 gives 0. Content smaller than the holder stays at 0.
juce::Point<int> QelViewport::contentPositionFor(int x, int y) const
{
    if (content == nullptr)
        return {};
    const auto bounds = holder.getLocalArea(content.get(), content->getLocalBounds());
    const int cw = bounds.getWidth(), ch = bounds.getHeight();
    const int hw = holder.getWidth(), hh = holder.getHeight();
    // Written in 64 bits: a view position near the int limits must not wrap.
    const auto axis = [](int c, int h, int v) {
        return c < h ? 0.0 : double(std::max<int64_t>(int64_t(h) - c, std::min<int64_t>(0, -int64_t(v))));
    };
    float px = float(axis(cw, hw, x)), py = float(axis(ch, hh, y));
    // The limits were worked out in the holder's space, but the content's position applies before
    // its transform, so the point goes back through the inverse. A transform that cannot be
    // inverted leaves the point as it is.
    if (content->isTransformed())
    {
        const auto t = content->getTransform();
        const float det = t.mat00 * t.mat11 - t.mat01 * t.mat10;
        if (std::isfinite(det) && std::abs(det) > 1.0e-9f)
            t.inverted().transformPoint(px, py);
    }
    return {int(px), int(py)};
}

void QelViewport::moveContentTo(juce::Point<int> topLeft)
{
    if (content != nullptr && content->getPosition() != topLeft)
        content->setTopLeftPosition(topLeft);
}

// Returns the content's limited top-left, not the view position: scrolling to x = 50 yields -50
// when there is room.
juce::Point<int> QelViewport::setViewPosition(int x, int y)
{
    if (content == nullptr)
        return {};
    const auto topLeft = contentPositionFor(x, y);
    moveContentTo(topLeft);
    return topLeft;
}

void QelViewport::resized()
{
    updateLayout();
}

void QelViewport::updateLayout()
{
    const int W = getWidth(), H = getHeight(), t = barThickness;
    // A viewport no larger than a bar's thickness in either direction shows no bars at all.
    const bool canShow = W > t && H > t;
    const bool canH = showHorizontal && canShow;
    const bool canV = showVertical && canShow;

    bool hBar = false, vBar = false;
    int aw = W, ah = H;
    if (content != nullptr)
    {
        const auto b = content->getBounds();
        const auto outside = [&](int w, int h) { return b.getX() < 0 || b.getY() < 0 || b.getRight() > w || b.getBottom() > h; };
        // A negative position counts as outside too, so content that is scrolled away keeps its
        // bar.
        if (outside(W, H))
        {
            hBar = canH && (b.getRight() > W || b.getX() < 0);
            vBar = canV && (b.getY() < 0 || b.getBottom() > H);
            if (vBar)
                aw -= t;
            if (hBar)
                ah -= t;
            // A bar takes room from the other axis, which may then need its own. In a 100 by 100
            // viewport with thickness 10, content of 95 by 150 first gets the vertical bar; the
            // remaining width of 90 is less than 95, so the horizontal one follows.
            if (outside(aw, ah))
            {
                if (!hBar && canH && (b.getX() < 0 || b.getRight() > aw))
                {
                    hBar = true;
                    ah -= t;
                }
                if (!vBar && canV && (b.getY() < 0 || b.getBottom() > ah))
                {
                    vBar = true;
                    aw -= t;
                }
            }
        }
    }
    holder.setBounds(0, 0, aw, ah);

    juce::Rectangle<int> c;
    if (content != nullptr)
        c = holder.getLocalArea(content.get(), content->getLocalBounds());

    horizontalBar->setBounds(0, ah, aw, t);
    horizontalBar->setRangeLimit(std::max(c.getWidth(), 0));
    // The content's negative offset is the bar's start: content at x = -30 is scrolled by 30.
    horizontalBar->setCurrentRange(-double(c.getX()), double(aw));
    horizontalBar->setSingleStepSize(singleStep);
    verticalBar->setBounds(aw, 0, t, ah);
    verticalBar->setRangeLimit(std::max(c.getHeight(), 0));
    verticalBar->setCurrentRange(-double(c.getY()), double(ah));
    verticalBar->setSingleStepSize(singleStep);

    juce::Point<int> origin(-c.getX(), -c.getY());
    // An axis that may have a bar but needs none returns to the start. An axis whose bar is not
    // allowed keeps its offset, so setViewPosition can still scroll it.
    if (canH && !hBar)
        origin.x = 0;
    if (canV && !vBar)
        origin.y = 0;

    horizontalBar->setVisible(hBar);
    verticalBar->setVisible(vBar);

    if (content == nullptr)
        return;
    // Limited against the holder's new size: when the holder grows from 200 to 300, content 500
    // wide at -300 is pulled back to -200.
    const auto wanted = contentPositionFor(origin.x, origin.y);
    if (content->getPosition() != wanted)
    {
        // The move comes back here through the component listener.
        content->setTopLeftPosition(wanted);
        return;
    }

    const juce::Rectangle<int> visible(origin.x, origin.y, std::min(c.getWidth() - origin.x, aw),
                                       std::min(c.getHeight() - origin.y, ah));
    if (visible != lastVisibleArea)
        lastVisibleArea = visible;

    // The content follows the start each bar really holds, should it differ from the one it was
    // given. The first move may run a whole nested layout, which is why the second takes x from
    // lastVisibleArea and not from the local origin.
    moveContentTo(contentPositionFor(roundStart(horizontalBar->getCurrentRangeStart()), origin.y));
    moveContentTo(contentPositionFor(lastVisibleArea.getX(), roundStart(verticalBar->getCurrentRangeStart())));
}

void QelViewport::scrollBarMoved(QelScrollBar* bar, double newStart)
{
    if (content == nullptr)
        return;
    const int s = roundStart(newStart);
    // The other axis keeps its last recorded position; the bars and the visible area are brought
    // up to date by the layout that the move sets off.
    if (bar == horizontalBar.get())
        moveContentTo(contentPositionFor(s, lastVisibleArea.getY()));
    else if (bar == verticalBar.get())
        moveContentTo(contentPositionFor(lastVisibleArea.getX(), s));
}

void QelViewport::componentMovedOrResized(juce::Component&, bool, bool)
{
    updateLayout();
}

void QelViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto mods = e.mods;
    const bool hVisible = horizontalBar->isVisible(), vVisible = verticalBar->isVisible();
    // With a modifier other than Shift, or with nothing to scroll, the event goes to the base
    // class's handling.
    if (content == nullptr || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || !(hVisible || vVisible))
    {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const int dx = wheelPixels(wheel.deltaX), dy = wheelPixels(wheel.deltaY);
    auto position = lastVisibleArea.getPosition();
    if (dx != 0 && dy != 0 && hVisible && vVisible)
    {
        position.x -= dx;
        position.y -= dy;
    }
    else if (hVisible && (dx != 0 || mods.isShiftDown() || !vVisible))
    {
        if (dx == 0 && dy == 0)
        {
            juce::Component::mouseWheelMove(e, wheel);
            return;
        }
        position.x -= dx != 0 ? dx : dy;
    }
    else if (vVisible && dy != 0)
        position.y -= dy;
    else
    {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    // The position may lie beyond the ends here, as the limits are applied in the call. At an end
    // the content stays put, yet the event still counts as handled and is not passed on.
    moveContentTo(contentPositionFor(position.x, position.y));
}
