#pragma once

// The glowing deep-pink frame the editor lays over its whole content while
// MIDI learn is on, so that the user sees that the next MIDI event will be
// learned. It is transparent to the mouse: clicks reach the controls below.

#include "framework/ui/QelPainterBase.h"
#include "framework/ui/QelSkiaComponent.h"

#include <memory>

class QelMidiLearnOverlay : public QelSkiaComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(QelSkiaComponent::Scaffold* node) : PainterBase(0, node) {}
        // Render thread: a 4-pixel line on the overlay's edge, blurred so that
        // it glows inwards and outwards; the inside stays transparent.
        void paint(SkCanvas* canvas) override;
    };

    static constexpr uint32_t frameColour = 0xFFFF1493u;

    QelMidiLearnOverlay();
    ~QelMidiLearnOverlay() override;

    std::shared_ptr<Painter> painter;
};
