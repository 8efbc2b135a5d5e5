#pragma once

// The control of a parameter that an animated display (its sketch host) draws
// and edits itself. It keeps what every parameter control has (keyboard
// focus, typed entry, arrow keys, wheel, tooltip, value text, keyboard
// gestures) but hands every mouse event to the host, takes clicks only inside
// the hit shape the display gives it, and draws only its value text, where,
// at the angle and inside the clip the display gives it. Until the display
// places it, it draws nothing and takes no clicks.
//
// Threads: the display may write the geometry from the render thread; the
// rectangles are exchanged as whole 16-byte units and the other fields are
// atomic, so the hit test on the message thread never sees a torn rectangle.

#include "framework/widgets/controls/QelControl.h"

#include <atomic>
#include <functional>
#include <memory>

class QelSketchControl : public QelControl
{
public:
    // A rectangle exchanged with the painter as one 16-byte unit.
    struct Rect
    {
        float x = 0, y = 0, w = 0, h = 0;
    };

    class ControlPainter;

    // Index above 22: std::out_of_range "array::at". The host (not owned)
    // receives the mouse events; it may be null, and then they go nowhere.
    QelSketchControl(QelAudioParameter* parameter, unsigned index, juce::Component* sketchHost);
    // A descriptor of the caller's, which must outlive the control's painter.
    QelSketchControl(QelAudioParameter* parameter, unsigned index, juce::Component* sketchHost,
                     const ParamDescriptor& descriptor);

    static Options makeOptions(const ParamDescriptor& descriptor);

    // ---- Component ------------------------------------------------------
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void focusGained(FocusChangeType cause) override;

    // ---- QelControl -----------------------------------------------------
    void updatePainterData() override;

    ControlPainter& sketchPainter() const;

    juce::Component* const sketchHost;
    bool tooltipShowsValue = false; // the tooltip carries the value text with its unit
    bool hiddenBlocksHits = true;   // a hidden control takes no clicks

private:
    template <typename Forward>
    void forwardToHost(const juce::MouseEvent& event, Forward forward);
};

// Draws the value text as the display placed it. Every field starts empty, so
// an unplaced control draws nothing.
class QelSketchControl::ControlPainter : public QelControl::Painter
{
public:
    using DrawHook = std::function<void(SkCanvas*, ControlPainter*)>;

    ControlPainter(QelSketchControl* control, const ParamDescriptor* descriptor);
    void paintControl(SkCanvas* canvas, const Data& data) override;

    // Any thread: the display's own drawing, called first while not hidden.
    void setDrawHook(DrawHook hook);

    std::atomic<Rect> drawRect{Rect{}}; // where the value text goes
    std::atomic<Rect> hitRect{Rect{}};  // where the control takes clicks
    std::atomic<bool> hidden{false};
    std::atomic<float> cornerRadius{0}; // of the clip and of the hit shape
    std::atomic<float> angle{0};        // radians, about the centre of drawRect

private:
    std::shared_ptr<const DrawHook> drawHook; // atomic shared-pointer access only
};
