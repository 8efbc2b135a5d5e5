#pragma once

// The component that draws the dashed ring (marching ants) around the control
// that has the keyboard focus. It lies over the panels and takes no clicks;
// the editor's timer moves it over the focused control and hands it that
// control's ring record, and the render thread draws the record.

#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/widgets/controls/QelFocusRing.h"

#include <memory>

class QelFocusRingParent : public QelComponent
{
public:
    using DataPtr = std::shared_ptr<const QelFocusRing::Data>;

    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(QelSkiaComponent::Scaffold* node) : PainterBase(0, node) {}
        // Render thread.
        void paint(SkCanvas* canvas) override;

        float phase = 0;
        QelFocusRing::Data data;
    };

    QelFocusRingParent();

    // Message thread: the focused component's ring record, or null. When the
    // pointer changed, the ring is moved over `focused` (8 pixels larger on
    // every side). Returns the pointer as stored.
    DataPtr follow(DataPtr data, juce::Component* focused);
    // Any thread.
    DataPtr getFocusData() const { return std::atomic_load(&focusData); }

    // Repaints every tick while a ring is shown, and once after it went.
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    // Render thread: shows `published` when it is still the focused record,
    // else nothing; the node is repainted only when what it shows changed.
    void takeFrameData(const DataPtr& published);

    bool changed = false;
    const std::shared_ptr<Painter> painter;

private:
    DataPtr focusData; // atomic shared-pointer access only
    QelFocusRing::Data shownData; // render thread's
};
