#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelSkiaComponent.h"
#include "framework/widgets/QelScrollBar.h"

#include <memory>

// A scrolling container: the visible part of a larger content component,
// between a vertical and a horizontal scroll bar 8 pixels thick. The content
// sits in a holder child and moves inside it; the bars follow its position.
class QelViewport : public QelSkiaComponent, public QelSignals::Trackable, private juce::ComponentListener
{
public:
    static constexpr int barThickness = 8;
    static constexpr int singleStep = 16;

    QelViewport();
    ~QelViewport() override;

    void setViewedComponent(std::shared_ptr<juce::Component> content);
    juce::Component* getViewedComponent() const { return content.get(); }

    // Which bars may show; a bar that may not stays hidden and its axis does
    // not scroll by the wheel.
    void setScrollBarsAllowed(bool vertical, bool horizontal);
    bool isVerticalBarAllowed() const { return showVertical; }
    bool isHorizontalBarAllowed() const { return showHorizontal; }

    virtual void updateLayout();

    // Where the content's top-left goes for a view position: the position
    // clamped so that the view stays inside the content, and a content
    // narrower (or lower) than the holder at 0 on that axis.
    juce::Point<int> contentPositionFor(int x, int y) const;

    // Scrolls the view to (x, y), clamped to the content; returns the
    // content's new top-left in the holder (minus the clamped view position).
    juce::Point<int> setViewPosition(int x, int y);

    // The part of the content in view, in the content's coordinates: its top
    // and height are what a list scrolls a row into view with.
    juce::Rectangle<int> getViewArea() const { return lastVisibleArea; }
    juce::Point<int> getViewPosition() const { return lastVisibleArea.getPosition(); }
    int getViewWidth() const { return holder.getWidth(); }
    int getViewHeight() const { return holder.getHeight(); }

    // Slot of both bars' `scrolled`.
    void scrollBarMoved(QelScrollBar* bar, double newStart);

    void resized() override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    QelScrollBar& getVerticalScrollBar() { return *verticalBar; }
    QelScrollBar& getHorizontalScrollBar() { return *horizontalBar; }

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void moveContentTo(juce::Point<int> topLeft);

    juce::Component holder;
    std::unique_ptr<QelScrollBar> verticalBar, horizontalBar;
    std::shared_ptr<juce::Component> content;
    juce::Rectangle<int> lastVisibleArea;
    bool showHorizontal = true, showVertical = true;
    bool listening = false;
};
