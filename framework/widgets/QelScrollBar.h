#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A Skia-painted scroll bar without arrow buttons: JUCE's scroll-bar
// arithmetic, notified synchronously, with a single step the owner sets.
class QelScrollBar : public QelComponent
{
public:
    enum Style : int
    {
        horizontalBar = 0,
        verticalBar = 1,
    };

    // Where the thumb lies along the bar, in pixels; handed to the painter as
    // one 16-byte unit so that it never sees a thumb start of one layout with
    // the size of another.
    struct alignas(16) Thumb
    {
        int32_t areaSize = 0;
        int32_t start = 0;
        int32_t size = 0;
        int32_t minimumSize = 0;
    };

    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        Painter(Scaffold* node, bool vertical);
        void paint(SkCanvas* canvas) override;

        std::atomic<Thumb> thumb{Thumb{}};
        const bool vertical;
        std::atomic<bool> hovered{false};
    };

    explicit QelScrollBar(bool vertical);
    // Any non-zero style is a vertical bar.
    explicit QelScrollBar(int style) : QelScrollBar(style != horizontalBar) {}
    ~QelScrollBar() override;

    // This bar and the new start of the visible range.
    QelSignals::Signal<void(QelScrollBar*, double)> scrolled;

    // The total range becomes 0 .. limit; the visible range keeps its length.
    void setRangeLimit(double limit);
    // The range is constrained to the total range; a change is notified at once.
    void setCurrentRange(double start, double length);
    void setSingleStepSize(double step) { singleStep = step; }
    void updateThumbPosition();

    double getCurrentRangeStart() const { return visibleStart; }
    double getCurrentRangeSize() const { return visibleEnd - visibleStart; }
    double getMaximumRangeLimit() const { return totalEnd; }
    double getSingleStepSize() const { return singleStep; }
    bool isVertical() const { return vertical; }
    int getThumbStart() const { return thumbStart; }
    int getThumbSize() const { return thumbSize; }
    int getThumbAreaSize() const { return thumbAreaSize; }
    bool wantsToBeVisible() const { return wantsVisible; }

    void mouseMove(const juce::MouseEvent&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void setVisible(bool shouldBeVisible) override;
    void resized() override;

    const std::shared_ptr<Painter> painter;

private:
    // The wanted range moved, keeping its length, into the total range.
    void constrainedRange(double& start, double& end) const;
    bool setVisibleRange(double start, double end);
    void publishThumb();
    void applyVisibility();
    int thickness() const { return std::min(getWidth(), getHeight()); }
    int alongBar(const juce::MouseEvent& e) const { return vertical ? e.y : e.x; }

    double totalStart = 0, totalEnd = 1;
    double visibleStart = 0, visibleEnd = 1;
    double singleStep = 0.1;
    double dragStartRangeStart = 0;
    int32_t dragStartMouse = 0, lastMouse = 0;
    int32_t thumbAreaStart = 0, thumbAreaSize = 0, thumbStart = 0, thumbSize = 0;
    const bool vertical;
    bool draggingThumb = false;
    bool wantsVisible = true;
};
