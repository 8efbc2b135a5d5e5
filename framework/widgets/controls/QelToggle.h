#pragma once

// The control of a parameter with a few discrete values, each shown as its
// own button rectangle: a press selects the value under the mouse, a click on
// the selected button of a two-value parameter flips it, a drag selects each
// button it passes, and an outline (the highlight) slides to the selected
// button. Style 7 draws a switch whose knob slides between two buttons.
// Button i stands for the real value i.

#include "framework/widgets/controls/QelControl.h"

#include "product/TWLProductRect.h"

#include <atomic>
#include <memory>
#include <vector>

class QelToggle : public QelControl
{
public:
    // A rectangle in the toggle's coordinates, exchanged with the painter as
    // one 16-byte unit.
    struct Rect
    {
        float x = 0, y = 0, w = 0, h = 0;
    };

    // Fixed after construction; the painter reads it without locking.
    struct Geometry
    {
        const ParamDescriptor* descriptor = nullptr;
        bool hasValueLabels = false;
        std::vector<Rect> buttons; // toggle coordinates
    };

    class ControlPainter;

    // `buttons` in panel coordinates (the descriptor's value buttons).
    // Index above 22: std::out_of_range "array::at".
    QelToggle(QelAudioParameter* parameter, unsigned index, std::vector<ProductRect> buttons);
    // A descriptor of the caller's, which must outlive the toggle's painter.
    QelToggle(QelAudioParameter* parameter, unsigned index, std::vector<ProductRect> buttons,
              const ParamDescriptor& descriptor);

    static Options makeOptions(const ParamDescriptor& descriptor);

    // ---- Component ------------------------------------------------------
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void resized() override;

    // ---- QelControl -----------------------------------------------------
    bool handleKeyDown(const KeyRecord& record) override;
    bool handleKeyUp(const KeyRecord& record) override;
    void updatePainterData() override;
    void handleArrowKey(const KeyRecord& record) override;

    // The next value on the standard grid, past the maximum back to the
    // minimum. Opens no gesture.
    void advanceValue();
    // Selects the value of the first button holding the point (left and top
    // edges inclusive). Opens no gesture; a point on no button does nothing.
    void selectButtonAt(juce::Point<float> point);
    // The index of the first button holding the point, -1 for none.
    int buttonAt(juce::Point<float> point) const;

    const std::shared_ptr<const Geometry> geometry;
    Rect highlight; // message thread: the animated selection rectangle

    ControlPainter& togglePainter() const;

private:
    // The button of the current value, -1 when the value has none.
    int currentButton() const;
    // The button of a real value; -1 for a value without one.
    int buttonOf(float real) const;
};

class QelToggle::ControlPainter : public QelControl::Painter
{
public:
    ControlPainter(QelToggle* toggle, const ParamDescriptor* descriptor, std::shared_ptr<const Geometry> geometry);

    // Render thread (and once at construction): the drawn value labels in
    // the language and scheme given, none when value 0 has no drawing.
    void buildValueLabels(int language, int colourScheme, bool dimmed);
    void paintControl(SkCanvas* canvas, const Data& data) override;

    std::atomic<Rect> highlight{Rect{}};
    const std::shared_ptr<const Geometry> geometry;
    std::vector<QeDrawingLayer> valueLabels; // render thread after installation
};
