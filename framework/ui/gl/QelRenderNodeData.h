#pragma once

#include <juce_graphics/juce_graphics.h>

// What the render thread needs of one Skia component for a frame.
struct QelRenderNodeData
{
    float opacity = 1.0f;
    bool visible = false;
    int focusState = 0; // 1 the component has the keyboard focus, 2 a descendant has it
    juce::Rectangle<int> boundsInParent; // its size is the node's size in logical pixels
    // Origin in the nearest enclosing editor's coordinates, through every
    // ancestor's transform (so with the window-size scaling).
    juce::Point<float> positionInEditor;
    juce::Rectangle<float> clip; // visible part, in the component's coordinates
};
