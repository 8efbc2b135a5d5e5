#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkCanvas;

// A component whose pixels come from Skia on the OpenGL render thread: its
// painter draws into the raster surface of its render node (the Scaffold),
// which the render tree uploads and composites. JUCE's paint pass draws
// nothing of it. Its functions are defined in QelSkiaScaffold.cpp, with its
// scaffold's.
class QelSkiaComponent : public juce::Component
{
public:
    class Scaffold;    // QelSkiaScaffold.h
    class PainterBase; // QelPainterBase.h

    QelSkiaComponent();
    ~QelSkiaComponent() override;

    // Message thread. The render thread may keep drawing with the previous
    // painter for the frame in progress; it is freed by whoever drops it last.
    void setPainter(std::shared_ptr<PainterBase> painter);

    void visibilityChanged() override;
    void alphaChanged() override;
    void paint(juce::Graphics&) override {}
    virtual void paintSkia(SkCanvas*) {}

    const std::shared_ptr<Scaffold> scaffold;
};
