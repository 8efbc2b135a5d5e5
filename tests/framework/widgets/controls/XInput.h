#pragma once

// XTest input for the window tests, kept apart from the product headers
// (Xlib's names clash with the parameter enumerators).

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// A key pressed and released with modifier keys held around it (key syms,
// e.g. XK_Control_L), once the server has focused the window.
void xPressKeyWith(juce::Component& window, std::initializer_list<unsigned long> modifiers, unsigned long keySym);
// Moves the pointer to a point of the window and waits until JUCE saw it.
void xMovePointer(juce::Component& window, juce::Point<int> local);
