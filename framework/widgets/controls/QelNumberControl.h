#pragma once

// The number box: the value as text (number and unit) over a translucent
// level fill, changed by dragging along one axis (a drag over dragSpan pixels
// covers the whole range; with Command held, one fine step at a time), by the
// wheel, the arrow keys and typed entry. A box with a tap factor taps tempo
// when clicked without a drag.

#include "framework/widgets/controls/QelControl.h"

class QelNumberControl : public QelControl
{
public:
    struct Box
    {
        float x = 0, y = 0, w = 0, h = 0;
    };

    class ControlPainter;

    // Index above 22: std::out_of_range "array::at".
    QelNumberControl(QelAudioParameter* parameter, unsigned index);
    // A descriptor of the caller's, which must outlive the control's painter.
    QelNumberControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& descriptor);

    static Options makeOptions(const ParamDescriptor& descriptor);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void updateMouseCursor() override;
    void updatePainterData() override;
    float dragToValue(GranularityMode mode, float from, juce::Point<float> delta) override;

    const Box box;        // the descriptor's track
    const float dragSpan; // pixels of a drag over the whole range

private:
    // One Command drag event: whole fine steps, one per three times the
    // pixels a step spans, counted from the last applied step.
    void fineDrag(int delta, int position);
};

class QelNumberControl::ControlPainter : public QelControl::Painter
{
public:
    ControlPainter(QelNumberControl* control, const ParamDescriptor* descriptor);
    void paintControl(SkCanvas* canvas, const Data& data) override;

    const Box box;
    const int32_t vertical;
    float shownValue; // render thread: the eased normalised value
};
