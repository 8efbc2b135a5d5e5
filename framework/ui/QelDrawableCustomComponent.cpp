/*
 * Measures and paints a popup-menu item whose content is a pair of ready-made drawing layers.
 * Measuring looks at the normal layer alone, so highlighting does not change the size. Painting
 * has the look-and-feel draw its own item first and lays the layer over it. The 16 units added to
 * the width are the inset by which painting shifts the layer, so the two must change together.
 */
#include "framework/ui/QelDrawableCustomComponent.h"

#include "framework/ui/QelLookAndFeel.h"

#include <cmath>

QelDrawableCustomComponent::QelDrawableCustomComponent(const juce::PopupMenu::Item& item_, QeDrawingLayer normal,
                                                       QeDrawingLayer highlighted)
    : item(item_), layers{std::move(normal), std::move(highlighted)}
{
}

void QelDrawableCustomComponent::getIdealSize(int& width, int& height)
{
    bool any = false;
    float right = 0, bottom = 0, left = 0, top = 0;
    for (const QeDrawingElement& e : layers[0].elements)
    {
        if (!(e.bounds.width > 0 && e.bounds.height > 0)) continue;
        const float l = e.bounds.x, t = e.bounds.y, r = l + e.bounds.width, b = t + e.bounds.height;
        left = any ? std::min(left, l) : l;
        top = any ? std::min(top, t) : t;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    // A box at x 5 of width 40 has its right edge at 45 and gives a width of 61.
    width = any ? int(std::ceil(right)) + 16 : 16;
    height = any ? int(std::ceil(bottom)) : 0;
}

void QelDrawableCustomComponent::paint(juce::Graphics& g)
{
    auto* lookAndFeel = dynamic_cast<QelLookAndFeel*>(&getLookAndFeel());
    if (lookAndFeel == nullptr) return;
    const bool highlighted = isItemHighlighted();
    drawSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            lookAndFeel->drawMenuItem(canvas, {0, 0, getWidth(), getHeight()}, highlighted, item, false);
            canvas->save();
            canvas->translate(16, 0);
            layers[highlighted ? 1 : 0].draw(canvas);
            canvas->restore();
        },
        {0, 0}, {float(getWidth()), float(getHeight())});
}
