#pragma once

// The control of a continuous parameter: a thumb carrying the value text
// moves along a straight track, horizontal (the thumb leans at 44 degrees)
// or vertical. A press on the thumb drags it; a press on a click zone (a
// scale mark) sets that mark's value; a press elsewhere makes the thumb jump
// to the mouse. With Command held, drags move in whole fine steps and the
// click zones are off. A range control builds two sliders (roles 1 and 2)
// that share one track.

#include "framework/widgets/controls/QelControl.h"

#include <atomic>
#include <memory>

class QelSlider : public QelControl
{
public:
    enum RangeRole : int32_t
    {
        standalone = 0,
        rangeLow = 1,  // lives in the upper half of the range control
        rangeHigh = 2, // lives in the lower half
    };

    // A rectangle exchanged with the painter as one 16-byte unit.
    struct Rect
    {
        float x = 0, y = 0, w = 0, h = 0;
    };

    // Fixed after construction; the painter reads it without locking.
    struct Geometry
    {
        const ParamDescriptor* descriptor = nullptr;
        int32_t rangeRole = 0;
        float defaultThumbWidth = 0;
        float defaultThumbHeight = 20;
        Rect track;
        float deadBand = 0;
    };

    class ControlPainter;

    // Index above 22: std::out_of_range "array::at".
    QelSlider(QelAudioParameter* parameter, unsigned index, int32_t rangeRole, unsigned thumbWidth);
    // A descriptor of the caller's, which must outlive the slider's painter.
    QelSlider(QelAudioParameter* parameter, unsigned index, int32_t rangeRole, unsigned thumbWidth,
              const ParamDescriptor& descriptor);
    ~QelSlider() override;

    static Options makeOptions(const ParamDescriptor& descriptor);

    // The thumb's placement: thumb rectangle coordinates to the slider's.
    static juce::AffineTransform thumbPlacement(const Geometry& geometry, bool withLean, float thumbX,
                                                float thumbWidth, float thumbHeight, float componentHeight);
    // The centre of the placed thumb (without the lean) in the parent.
    juce::Point<float> getThumbCentre() const;

    // ---- Component ------------------------------------------------------
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void focusLost(FocusChangeType cause) override;

    // ---- QelControl -----------------------------------------------------
    void updatePainterData() override;
    void handleArrowKey(const KeyRecord& record) override;
    void setAuxText(juce::String text) override;
    bool hitTestActiveArea(juce::Point<float> position) override;

    QelSignals::Signal<void()> thumbMoved;

    const std::shared_ptr<const Geometry> geometry;
    Rect thumb;              // message thread: the animated thumb, in its own frame
    float textWidth = 0;     // the laid-out value text
    float textHeight = 0;
    bool auxTextShown = false;
    bool popupPressed = false;

    ControlPainter& sliderPainter() const;

private:
    GranularityMode dragGranularity(const juce::ModifierKeys& modifiers) const;
    void openPopup();
    void closePopup();
    // The thumb centre along the track axis, in the slider's coordinates.
    float thumbCentreOnAxis() const;
    void fineDrag(juce::Point<float> position);
    juce::Point<float> dragAnchor;
};

class QelSlider::ControlPainter : public QelControl::Painter
{
public:
    ControlPainter(QelSlider* slider, const ParamDescriptor* descriptor, std::shared_ptr<const Geometry> geometry);
    void paintControl(SkCanvas* canvas, const Data& data) override;

    std::atomic<Rect> thumb{Rect{}};
    std::atomic<bool> valueTextShown{false};
    std::atomic<float> componentHeight{0}; // where a low range thumb sits
    const std::shared_ptr<const Geometry> geometry;
};
