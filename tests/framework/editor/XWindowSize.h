#pragma once

// The X window's size as the server has it, beside the product's names
// (Xlib's own names clash with them).

#include <juce_gui_basics/juce_gui_basics.h>

juce::Rectangle<int> serverWindowSize(juce::Component& window);
