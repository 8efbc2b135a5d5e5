#pragma once

// A pair of parameters that form a range (a low and a high value) on one
// horizontal track: two slider thumbs, the low one in the upper half and the
// high one in the lower half, a shaded bar between them and a connector
// from the bar to each thumb. Dragging a thumb moves its parameter alone;
// dragging on the bar (the dead band between the halves) moves both by the
// same distance; the arrow keys step both.
//
// Threads: message thread, except the painter, which draws on the render
// thread from the record handed over through its data mover and from the
// low slider's painter layers.

#include "framework/widgets/controls/QelFocusRing.h"
#include "framework/widgets/controls/QelKeyHandler.h"
#include "framework/widgets/controls/QelSlider.h"

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/TWLDataMover.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QelRangeControl : public QelComponent,
                        public QelFocusRing,
                        public QelSignals::Trackable,
                        public QelKeyHandler
{
public:
    class Painter;
    class QelKeyboardFocusTraverser;

    // Indices above 22: std::out_of_range "array::at" before anything is
    // shown. The product's rows: paramDescriptors.at(index).
    QelRangeControl(QelAudioParameter* low, unsigned lowIndex, QelAudioParameter* high, unsigned highIndex);
    // Rows of the caller's, which must outlive the sliders' painters.
    QelRangeControl(QelAudioParameter* low, unsigned lowIndex, QelAudioParameter* high, unsigned highIndex,
                    const ParamDescriptor& lowRow, const ParamDescriptor& highRow);
    ~QelRangeControl() override;

    // ---- Component ------------------------------------------------------
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    // Both key callbacks: JUCE's component one and the key listener's.
    using QelComponent::keyPressed;
    using QelComponent::keyStateChanged;
    using QelKeyHandler::keyPressed;
    using QelKeyHandler::keyStateChanged;

    // ---- Keys -------------------------------------------------------------
    bool handleKeyDown(const KeyRecord& record) override;
    bool handleKeyUp(const KeyRecord& record) override;
    bool isKeyHandlerFor(juce::Component* origin) override { return origin == this; }

    // ---- Slots ------------------------------------------------------------
    void markDirty() { dirty = true; }
    // No clicks for the control or its sliders while either slider (or an
    // ancestor) is disabled.
    void updateMouseInterception();

    const std::shared_ptr<QelSlider> low;  // role rangeLow, the upper half
    const std::shared_ptr<QelSlider> high; // role rangeHigh, the lower half
    std::shared_ptr<Painter> painter;
    std::atomic<bool> pressed{false}; // a press on the control's own area
    std::atomic<bool> dirty{false};   // the painter's record must be rebuilt
};

class QelRangeControl::Painter : public QelSkiaComponent::PainterBase
{
public:
    struct Data
    {
        float lowCentre[2] = {0, 0};        // x, y of the low thumb's centre
        float highCentre[2] = {0, 0};       // x, y of the high thumb's centre
        float bar[4] = {0, 0, 0, 0};        // left, top, right, bottom, over the dead band
        uint32_t colour = 0;                // ARGB: the low slider's accent, opaque
    };

    Painter(Scaffold* node, std::shared_ptr<QelControl::Painter> lowPainter);
    void paint(SkCanvas* canvas) override;

    TWLDataMover<Data> mover;
    const std::shared_ptr<QelControl::Painter> lowPainter;
};

// While the range control holds the keyboard focus: it starts at the low
// slider, goes on to the high one and back to the low one.
class QelRangeControl::QelKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    QelKeyboardFocusTraverser(QelSlider& low, QelSlider& high) : low(low), high(high) {}
    juce::Component* getDefaultComponent(juce::Component*) override { return focusable(low); }
    juce::Component* getNextComponent(juce::Component*) override { return focusable(high); }
    juce::Component* getPreviousComponent(juce::Component*) override { return focusable(low); }

private:
    static juce::Component* focusable(QelSlider& s)
    {
        return s.getWantsKeyboardFocus() && s.isEnabled() ? &s : nullptr;
    }
    QelSlider& low;
    QelSlider& high;
};
