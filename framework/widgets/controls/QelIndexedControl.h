#pragma once

// The control of a choice parameter (a few named values: on/off switches,
// Tempo Sync, Trem Type, HQ Mode). It shows the current value as its drawn
// label (or the value name), steps through the values by clicks (the halves
// of the box, or the step zones beside a list's box), Return and the arrow
// keys, and offers every value in a popup menu of drawn items; a typed digit
// picks a value by position. The list order runs downwards: Up and Left go
// to the previous value, Down and Right to the next.
//
// The choice menu is asynchronous: its result comes back on the message
// thread while this control lives, and is dropped after it was destroyed.
// A value that changes while a menu is open opens it again, so that it ticks
// the new value; menuOpenChanged(true) goes out when a menu opens and
// menuOpenChanged(false) once, when the last open one has finished.

#include "framework/widgets/controls/QelControl.h"

#include "framework/ui/graphics/SkPath.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>

class QeDrawingJSON;

class QelIndexedControl : public QelControl
{
public:
    struct Box
    {
        float x = 0, y = 0, w = 0, h = 0;

        // Left and top edges inclusive.
        bool contains(juce::Point<float> p) const { return x <= p.x && y <= p.y && p.x < x + w && p.y < y + h; }
    };

    class ControlPainter;

    // Index above 22: std::out_of_range "array::at".
    QelIndexedControl(QelAudioParameter* parameter, unsigned index);
    // A descriptor of the caller's, which must outlive the control's painter.
    QelIndexedControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& descriptor);
    ~QelIndexedControl() override;

    static Options makeOptions(const ParamDescriptor& descriptor);

    // ---- Component ------------------------------------------------------
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // ---- QelControl -----------------------------------------------------
    bool handleKeyDown(const KeyRecord& record) override;
    bool handleKeyUp(const KeyRecord& record) override;
    void stepUp(const KeyRecord& record) override;
    void stepDown(const KeyRecord& record) override;
    void valueChanged() override;
    void handleArrowKey(const KeyRecord& record) override;

    // Builds the menu of every value (the current one ticked and selected,
    // values the parameter does not allow disabled, excluded ones left out)
    // and shows it at the box. An open menu is dismissed first.
    void openChoiceMenu();
    // The result of a choice menu: an item id (value + 1), 0 when dismissed
    // without a choice, below 0 for nothing. A null control does nothing.
    static void choiceMenuFinished(int result, QelIndexedControl* control);

    // The drawn label of one value of a parameter: the drawing's value
    // translation for the language (the English one when the value has none),
    // in the colour scheme's variant. A missing entry or drawing yields no
    // elements. Any thread; merges the installed translations once for a
    // language other than English.
    static void loadValueDrawing(QeDrawingLayer& out, const std::shared_ptr<QeDrawingJSON>& drawing,
                                 unsigned parameterIndex, int valueIndex, int language, int colourScheme);

    // The tooltip: the value's description while the mouse is over the box,
    // else the parameter's name.
    void updateTooltip(float realValue);

    // Never drawn: its screen bounds place the choice menu (the box grown by
    // 6 pixels above and below).
    juce::Component menuAnchor;
    const float arrowMargin; // 22 for the HUD kind, else 12
    const Box box;           // the descriptor's track
    const Box stepDownZone;  // lists only: a press here selects the previous value
    const Box stepUpZone;    // and here the next
    int32_t openMenuCount = 0; // choice menus shown and not yet finished
    bool boxHovered = false;

    ControlPainter& indexedPainter() const;

protected:
    // Shows the menu; the result goes to choiceMenuFinished while this
    // control lives. Test kinds replace it to look at the menu.
    virtual void showChoiceMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options);

private:
    bool isList() const { return descriptor.controlKind == 3 || descriptor.controlKind == 13; }
    void setHoveredArrow(int arrow);
    // One step of a click, inside the press's mouse gesture.
    void clickStep(bool up, const juce::MouseEvent& event);

    // The press's source-0 gesture is open: ended once, by the release or
    // by the control's end, whatever the mouse did in between.
    bool mouseGestureOpen = false;
};

class QelIndexedControl::ControlPainter : public QelControl::Painter
{
public:
    ControlPainter(QelIndexedControl* control, const ParamDescriptor* descriptor);
    void paintControl(SkCanvas* canvas, const Data& data) override;

    std::atomic<int32_t> hoveredArrow{0}; // 0 none, 1 the step-down arrow, 2 the step-up arrow
    const Box box;
    std::map<int, float> arrowHover{{1, 0.0f}, {2, 0.0f}}; // render thread
    QeDrawingLayer valueLayer;                             // render thread

private:
    void paintArrows(SkCanvas* canvas, uint32_t colour);
    void paintBox(SkCanvas* canvas, uint32_t colour, int valueIndex, float bump);
    std::array<SkPath, 2> arrowGlyphs; // render thread, shaped once
    bool arrowGlyphsShaped = false;
};
