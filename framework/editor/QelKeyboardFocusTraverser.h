#pragma once

// Tab and Shift+Tab over the parameter controls in the product's control
// order, skipping controls that cannot take the focus. The advanced pane's
// controls take part only while the pane was open when the traverser was
// made. A search ends after every position has been tried once, so a window
// in which no control can take the focus gives none instead of looping.

#include "product/TWLParamSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class QelControl;

class QelKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    // The editor's controls by parameter index (null: the parameter has none).
    using ControlsByIndex = std::array<QelControl*, numParams>;

    QelKeyboardFocusTraverser(juce::Component& editor, const ControlsByIndex& controlsByIndex, bool advancedOpen);

    juce::Component* getDefaultComponent(juce::Component* parent) override;
    juce::Component* getNextComponent(juce::Component* current) override;
    juce::Component* getPreviousComponent(juce::Component* current) override;

    // Whether the control at a position of the control order can take the
    // focus now. A position above 22: std::out_of_range.
    bool canFocus(unsigned position) const;

    // The position of a parameter in the control order, and back.
    static unsigned positionOf(unsigned parameterIndex);
    static unsigned parameterAt(unsigned position);

private:
    juce::Component* step(juce::Component* current, unsigned delta, unsigned startWithoutControl);

    juce::Component& editor;
    const ControlsByIndex& controlsRef;
    const bool advancedOpen;
};
