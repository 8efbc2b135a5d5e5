/*
 * Strokes a blurred rectangle along the edge of the component's own area, through a painter that
 * the constructor installs and the destructor takes off again before dropping its reference.
 */
#include "framework/editor/QelMidiLearnOverlay.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkPaint.h"

QelMidiLearnOverlay::QelMidiLearnOverlay()
    : painter(std::make_shared<Painter>(scaffold.get()))
{
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setPainter(painter);
}

QelMidiLearnOverlay::~QelMidiLearnOverlay()
{
    setPainter(nullptr);
    painter.reset();
}

void QelMidiLearnOverlay::Painter::paint(SkCanvas* canvas)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(4);
    // The same colour as frameColour: 20 is 0x14 and 147 is 0x93.
    paint.setColor4f({1.0f, 20.0f / 255.0f, 147.0f / 255.0f, 1.0f});
    paint.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(10), true));
    const auto& bounds = node->nodeData.boundsInParent;
    // The stroke is centred on the outline, so before the blur 2 of its 4 pixels lie inside the
    // bounds.
    canvas->drawRect(SkRect::MakeWH(float(bounds.getWidth()), float(bounds.getHeight())), paint);
}
