#pragma once

// Painting a widget's painter into memory the test owns, and driving JUCE
// components without a window.

#include "framework/ui/QelPainterBase.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "GoldenImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Paints the painter as the render thread would for a node of w x h logical
// pixels at the given scale, on transparent pixels.
inline TestImage paintNode(QelSkiaComponent::PainterBase& painter, QelSkiaComponent::Scaffold& node, int w, int h,
                           float scale = 1.0f, int focusState = 0)
{
    node.nodeData.boundsInParent = {0, 0, w, h};
    node.nodeData.focusState = focusState;
    TestImage image(int(std::ceil(float(w) * scale)), int(std::ceil(float(h) * scale)), kRGBA_8888_SkColorType);
    image.canvas()->scale(scale, scale);
    painter.paint(image.canvas());
    return image;
}

// The bounds of the pixels that pass the test, in image pixels; empty when none do.
inline SkIRect pixelBounds(const TestImage& image, const std::function<bool(std::array<int, 4>)>& test)
{
    SkIRect r{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (test(image.rgba(x, y)))
            {
                r.fLeft = std::min(r.fLeft, x);
                r.fTop = std::min(r.fTop, y);
                r.fRight = std::max(r.fRight, x + 1);
                r.fBottom = std::max(r.fBottom, y + 1);
            }
    if (r.fRight < 0)
        return {};
    return r;
}

inline bool samePixels(const TestImage& a, const TestImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A mouse event at a point of the component, with the modifiers given.
inline juce::MouseEvent mouseEventAt(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                                     int clicks = 1, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, dragged);
}
