#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/graphics/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A component that draws Skia inside JUCE's own paint pass: paintSkia draws
// into a raster surface over a JUCE software image, which is then drawn into
// the graphics context. The image is kept across paints and remade only when
// the size or the pixel scale changes.
class QelSkiaJuceComponent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;
    virtual void paintSkia(SkCanvas*) {}

    // The image the last paint drew into; invalid after a paint at size 0.
    const juce::Image& getImage() const { return image; }

protected:
    // Paints at an explicit physical pixel scale.
    void paintAtScale(juce::Graphics& g, float scale);

private:
    sk_sp<SkSurface> surface;
    float cachedScale = 1.0f;
    juce::Image image;
    struct
    {
        int width = -1, height = -1;
    } cachedSize;
};

// Gives a JUCE-painted component the interface of a QelComponent.
class QelTempJuceSkiaComponent : public QelSkiaJuceComponent
{
public:
    QelSignals::Signal<void()> enablementChangedSignal;

    void mouseDown(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    virtual void resetHoverState() {}
    virtual bool updateAnimation(bool) { return false; }
};
