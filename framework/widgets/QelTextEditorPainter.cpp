/*
 * Draws the field back to front: background, blurred inner edge and outline, then, clipped to the
 * rounded box, the text, selection, underlines and caret. The geometry arrives ready-made through
 * `data` and the paragraph through an atomic shared pointer, so nothing is measured here. The
 * caret's blink is counted in painted frames and starts afresh when `restartBlink` has been
 * raised.
 */
#include "framework/widgets/QelTextEditor.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"

#include <cmath>

namespace
{
constexpr int backgroundColourId = 0x01000200;     // juce::TextEditor::backgroundColourId
constexpr int textColourId = 0x01000201;           // juce::TextEditor::textColourId
constexpr int highlightColourId = 0x01000202;      // juce::TextEditor::highlightColourId
constexpr int outlineColourId = 0x01000205;        // juce::TextEditor::outlineColourId
constexpr int focusedOutlineColourId = 0x01000206; // juce::TextEditor::focusedOutlineColourId
} // namespace

void QelTextEditor::Painter::paint(SkCanvas* canvas)
{
    const Data& d = data.read();
    if (canvas == nullptr || node == nullptr)
        return;
    const bool focused = node->nodeData.focusState == 1;
    // The inset leaves room for the outline, whose stroke is centred on the edge: at the focused
    // width of 2 it reaches 1 outwards, exactly to the box.
    const SkRRect r = SkRRect::MakeRectXY(d.box.makeInset(1, 1), 2, 2);

    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(node->getColour(backgroundColourId));
    canvas->drawRRect(r, fill);

    // A soft inner edge: a blurred black hairline.
    SkPaint edge;
    edge.setAntiAlias(true);
    edge.setStyle(SkPaint::kStroke_Style);
    edge.setStrokeWidth(0);
    edge.setColor(SkColorSetARGB(0xBF, 0, 0, 0));
    edge.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(2), true));
    canvas->drawRRect(r, edge);

    SkPaint outline;
    outline.setAntiAlias(true);
    outline.setStyle(SkPaint::kStroke_Style);
    outline.setStrokeWidth(focused ? 2.0f : 1.0f);
    outline.setColor(node->getColour(focused ? focusedOutlineColourId : outlineColourId));
    canvas->drawRRect(r, outline);

    canvas->clipRRect(r, true);
    // The loaded pointer keeps this paragraph alive until it is painted, even if another one is
    // stored meanwhile.
    if (const auto p = std::atomic_load(&paragraph); p != nullptr && p->hasCurrentLayout() && p->getParagraph() != nullptr)
        p->getParagraph()->paint(canvas, d.textOffset.fX, d.textOffset.fY);

    // Drawn over the text, so an opaque highlight colour would hide the selected characters.
    if (!d.selectionRect.isEmpty())
    {
        SkPaint highlight;
        highlight.setAntiAlias(true);
        highlight.setColor(node->getColour(highlightColourId));
        canvas->drawRect(d.selectionRect, highlight);
    }
    const uint32_t textColour = node->getColour(textColourId);
    if (!d.underlinePath.isEmpty())
    {
        SkPaint underline;
        underline.setAntiAlias(true);
        underline.setColor(textColour);
        canvas->drawPath(d.underlinePath, underline);
    }
    // While the caret is not drawn the phase stands still, and a restart request stays pending
    // until the next paint that draws it.
    if (focused && d.caretVisible)
    {
        // 66 painted frames a period, shown in the first half.
        if (restartBlink.exchange(false))
            blinkPhase = 0.0f;
        else
            blinkPhase = std::fmod(blinkPhase + 1.0f / 66.0f, 1.0f);
        SkPaint caret;
        caret.setAntiAlias(true);
        caret.setColor(blinkPhase > 0.5f ? SkColorSetA(textColour, 0) : textColour);
        canvas->drawRect(d.caretRect, caret);
    }
}
