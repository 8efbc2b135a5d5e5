#pragma once

// Shows a control's tooltip only while the mouse rests over the control's
// active area and the Tooltips preference is on. Driven by the
// owning component's mouse callbacks; message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class QelTooltipClient : public juce::SettableTooltipClient
{
public:
    // Mouse enter: the mouse is inside the component.
    void tooltipMouseEnter() { mouseInside = true; }
    // Mouse move: shows the text while inside the active area with tooltips
    // on; hides it otherwise.
    void tooltipMouseMove(bool insideActiveArea, bool tooltipsEnabled)
    {
        if (insideActiveArea && tooltipsEnabled)
        {
            if (mouseInside && !shown)
            {
                setTooltip(text);
                shown = true;
            }
        }
        else if (shown)
            hideTooltip();
    }
    // Mouse exit.
    void tooltipMouseExit()
    {
        if (shown)
            hideTooltip();
        mouseInside = false;
    }
    // Mouse down: a pressed button hides the tooltip.
    void tooltipMouseDown()
    {
        mouseInside = false;
        if (shown)
            hideTooltip();
    }
    // The text to show; a shown tooltip takes a new text at once.
    void setTooltipText(const juce::String& newText)
    {
        if (newText == text)
            return;
        text = newText;
        if (mouseInside && shown)
            setTooltip(text);
    }

    bool isTooltipShown() const { return shown; }
    bool isMouseInside() const { return mouseInside; }
    const juce::String& getTooltipText() const { return text; }

private:
    void hideTooltip()
    {
        setTooltip({});
        shown = false;
    }

    bool mouseInside = false;
    bool shown = false;
    juce::String text;
};
