#pragma once

#include "framework/ui/drawing/QeDrawingLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// A popup-menu item that shows drawing elements (the outlined text of a
// choice value, say) 16 units in from its left edge, over the look-and-feel's
// menu item; layer 1 while highlighted, else layer 0.
class QelDrawableCustomComponent : public juce::PopupMenu::CustomComponent
{
public:
    QelDrawableCustomComponent(const juce::PopupMenu::Item& item, QeDrawingLayer normal, QeDrawingLayer highlighted);

    void paint(juce::Graphics& g) override;
    // The union of the normal layer's positive bounds boxes, plus 16 in width.
    void getIdealSize(int& width, int& height) override;

    const juce::PopupMenu::Item item;
    const std::array<QeDrawingLayer, 2> layers;
};
