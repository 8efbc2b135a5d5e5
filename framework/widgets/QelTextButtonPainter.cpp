/*
 * Draws a text button on the canvas from what the button published: one snapshot of the settings
 * record and one shared content object. paint() works out the press animation's bounce and the
 * off-to-on fade, lets paintShape() draw the background or checkbox, then has paintContent() draw
 * the text, drawing or paragraph on top. The animations advance last, so each frame shows the
 * progress they had when it began. The fade carries over from frame to frame in smoothedOn, which
 * makes paint() the one place that may write it.
 */
#include "framework/widgets/QelTextButton.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkImageFilter.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkMatrix.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "framework/widgets/QelTextRunPlacement.h"

#include <cmath>

namespace
{
constexpr int textEditorOutlineColourId = 0x01000205;        // juce::TextEditor::outlineColourId
constexpr int textEditorFocusedOutlineColourId = 0x01000206; // juce::TextEditor::focusedOutlineColourId
constexpr int toggleButtonTickColourId = 0x01006502;         // juce::ToggleButton::tickColourId

SkColor toSk(juce::Colour c)
{
    return c.getARGB();
}

// Union of the elements' rectangles: declared bounds when they have an area,
// else the outline's bounds; empty rectangles are skipped.
SkRect drawingBounds(const QeDrawingLayer& layer)
{
    bool any = false;
    SkRect joint = SkRect::MakeEmpty();
    for (const auto& element : layer.elements)
    {
        SkRect r = element.bounds.width > 0 && element.bounds.height > 0
                       ? SkRect::MakeXYWH(element.bounds.x, element.bounds.y, element.bounds.width, element.bounds.height)
                       : element.path.getBounds();
        if (r.isEmpty())
            continue;
        // The first rectangle with an area replaces the empty start value, so the origin is not
        // joined into the result by accident.
        if (!any)
            joint = r;
        else
            joint.join(r);
        any = true;
    }
    return joint;
}
} // namespace

SkPath toSkPath(const juce::Path& path)
{
    // Segments gather in current, which is appended to result when the next move arrives. Curves
    // keep their JUCE order of points: control points first, end point last.
    SkPath result, current;
    for (juce::Path::Iterator it(path); it.next();)
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
            if (!current.isEmpty())
                result.addPath(current);
            current.reset();
            current.moveTo(it.x1, it.y1);
            break;
        case juce::Path::Iterator::lineTo:
            current.lineTo(it.x1, it.y1);
            break;
        case juce::Path::Iterator::quadraticTo:
            current.quadTo(it.x1, it.y1, it.x2, it.y2);
            break;
        case juce::Path::Iterator::cubicTo:
            current.cubicTo(it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            break;
        case juce::Path::Iterator::closePath:
            current.close();
            break;
        }
    }
    // The last sub-path has no later move to append it, so it is added here.
    if (!current.isEmpty())
        result.addPath(current);
    result.setFillType(path.isUsingNonZeroWinding() ? SkPathFillType::kWinding : SkPathFillType::kEvenOdd);
    return result;
}

// The size of these coordinates does not affect the drawn tick, because paintShape() measures the
// bounds and stretches them to its own rectangle. Only the proportions and the winding matter
// there.
juce::Path QelTextButton::Painter::tickPath()
{
    juce::Path tick;
    tick.startNewSubPath(6.33815f, 4.6474f);
    tick.lineTo(7.74855f, 3.9422f);
    tick.lineTo(9.71965f, 7.88439f);
    tick.lineTo(8.30925f, 7.88439f);
    tick.lineTo(12.2514f, 0.0f);
    tick.lineTo(13.6618f, 0.705201f);
    tick.lineTo(9.01445f, 10.0f);
    tick.closeSubPath();
    tick.setUsingNonZeroWinding(true);
    return tick;
}

// The 2 reserves the animation slots that the button reaches as animations[0], the press, and
// animations[1], the flash. A lower count would leave those indexes out of range.
QelTextButton::Painter::Painter(Scaffold* node) : PainterBase(2, node) {}

void QelTextButton::Painter::paint(SkCanvas* canvas)
{
    const Data d = data.read();
    if (canvas == nullptr || node == nullptr)
        return;

    // Running state and progress are loaded once into locals, so the bounce and the fade of one
    // frame work from the same values.
    const auto& press = animations[0];
    const bool pressing = press.running.load();
    const float p = press.progress.load();
    // The inner sine eases the progress out and the outer one turns it into a rise and fall. At p
    // = 0 the result is 0, at p = 1/3 it is sin(pi / 2) = 1, the peak, and at p = 1 it is back at
    // about 0.
    const float b = pressing ? std::sin(std::sin(p * juce::MathConstants<float>::halfPi) * juce::MathConstants<float>::pi) : 0.0f;

    const float target = d.on ? 1.0f : 0.0f;
    // While the press runs, each frame keeps the fraction coefficient of the remaining distance to
    // the target. With a coefficient of 0.8 and a target of 1, smoothedOn goes 0, 0.2, 0.36. With
    // no press running, or at its end, the value jumps to the target, so a state set without a
    // press shows at once.
    const float f = pressing && p < 1.0f ? target + press.coefficient.load() * (smoothedOn - target) : target;
    smoothedOn = f;
    const float t = std::clamp(f, 0.0f, 1.0f);

    const float w = float(node->nodeData.boundsInParent.getWidth());
    const float h = float(node->nodeData.boundsInParent.getHeight());

    paintShape(canvas, d, w, h, t);
    // The local shared pointer keeps this content alive until it is drawn, even if the button
    // stores a new object meanwhile.
    if (const auto c = std::atomic_load(&content))
        paintContent(canvas, d, *c, w, h, b);
    advanceAnimations();
}

void QelTextButton::Painter::paintShape(SkCanvas* canvas, const Data& d, float w, float h, float t)
{
    const bool focused = node->nodeData.focusState == 1;
    SkPaint paint;
    paint.setAntiAlias(true);
    const SkRect box = SkRect::MakeWH(w, h);

    if (d.shape != circle && d.shape != roundedRectangle && d.shape != rectangle)
    {
        // The checkbox: its own outline and tick colours, not the slots.
        const float D = std::min(15.0f, 0.75f * h) * 1.1f;
        // Centres the square vertically. A height of 24 gives D = 15 * 1.1 = 16.5 and y0 = 3.75; a
        // height of 16 gives D = 13.2 and y0 = 1.4.
        const float y0 = (h - D) / 2;
        if (d.outline)
        {
            paint.setStyle(SkPaint::kStroke_Style);
            paint.setColor(node->getColour(focused ? textEditorFocusedOutlineColourId : textEditorOutlineColourId));
            paint.setStrokeWidth(focused ? 2.0f : 1.0f);
            canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(0.5f, y0, 0.5f + D, y0 + D), 2, 2), paint);
        }
        if (d.on)
        {
            const juce::Path tick = tickPath();
            const auto tb = tick.getBounds();
            // Leaves 4 pixels left and right of the tick inside the square and 5 above and below.
            // With D = 16.5 the tick is 8.5 by 6.5. The floor at 0 keeps a very low button from
            // producing a negative size, which would mirror the tick.
            const SkRect r = SkRect::MakeXYWH(4.5f, y0 + 5, std::max(D - 8, 0.0f), std::max(D - 10, 0.0f));
            // The rightmost matrix applies first: the tick's corner moves to the origin, is scaled
            // there, and then moves to r. Scaling before the first move would also scale the
            // offset of 6.33815.
            const SkMatrix stretch = SkMatrix::Concat(SkMatrix::Translate(r.fLeft, r.fTop),
                                                      SkMatrix::Concat(SkMatrix::Scale(r.width() / tb.getWidth(),
                                                                                       r.height() / tb.getHeight()),
                                                                       SkMatrix::Translate(-tb.getX(), -tb.getY())));
            const int saved = canvas->save();
            SkPaint fill;
            fill.setAntiAlias(true);
            fill.setColor(node->getColour(toggleButtonTickColourId));
            canvas->drawPath(toSkPath(tick).makeTransform(stretch), fill);
            canvas->restoreToCount(saved);
        }
        return;
    }

    juce::Colour fill = juce::Colour(node->getColour(fillOff)).interpolatedWith(juce::Colour(node->getColour(fillOn)), t);
    juce::Colour outline = juce::Colour(node->getColour(outlineOff)).interpolatedWith(juce::Colour(node->getColour(outlineOn)), t);
    if (d.hovered || focused)
    {
        fill = fill.overlaidWith(juce::Colour(node->getColour(fillHoverOverlay)));
        outline = outline.overlaidWith(juce::Colour(node->getColour(outlineHoverOverlay)));
    }

    paint.setColor(toSk(fill));
    if (d.shape == rectangle)
    {
        canvas->drawRect(box, paint);
    }
    else if (d.shape == roundedRectangle)
    {
        canvas->drawRRect(SkRRect::MakeRectXY(box, 2, 2), paint);
        if (d.outline)
        {
            SkPaint stroke;
            stroke.setAntiAlias(true);
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(1.0f);
            stroke.setColor(toSk(outline));
            // Insetting by half the stroke width keeps the whole line inside the box: at a width
            // of 80 it runs along 0.5 and 79.5 and covers 0 to 1 and 79 to 80.
            canvas->drawRRect(SkRRect::MakeRectXY(box.makeInset(0.5f, 0.5f), 2, 2), stroke);
        }
    }
    else
    {
        canvas->drawCircle(w / 2, h / 2, w / 2, paint);
        if (d.outline)
        {
            // The added 0.25 puts the centre back at w / 2, while the radius becomes w / 2 - 0.25.
            // For a width of 24, a is 23.5, the centre 12 and the radius 11.75.
            const float a = std::max(w - 0.5f, 0.0f), c = std::max(h - 0.5f, 0.0f);
            SkPaint stroke;
            stroke.setAntiAlias(true);
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(1.0f);
            stroke.setColor(toSk(outline));
            canvas->drawCircle(a / 2 + 0.25f, c / 2 + 0.25f, a / 2, stroke);
        }
    }
}

void QelTextButton::Painter::paintContent(SkCanvas* canvas, const Data& d, const ButtonData& c, float w, float h, float b)
{
    const int saved = canvas->save();
    const float alpha = d.flashAlpha;
    // A layer is opened only when fading or shadowing needs one, and a single layer serves both.
    // Fading the layer as a whole keeps overlapping parts of the content from showing through each
    // other.
    if (alpha != 1.0f || d.shadow)
    {
        SkPaint layer;
        if (d.shadow)
        {
            const float sigma = SkBlurMask::ConvertRadiusToSigma(1.0f);
            layer.setImageFilter(SkImageFilters::DropShadow(0, 0, sigma, sigma, SkColorSetARGB(0x2B, 0, 0, 0), nullptr));
        }
        if (alpha != 1.0f)
            layer.setAlpha(unsigned(std::lround(std::clamp(std::isfinite(alpha) ? alpha : 0.0f, 0.0f, 1.0f) * 255.0f)));
        canvas->saveLayer(nullptr, &layer);
        ++layersOpened;
    }
    canvas->save();
    const float s = 1.0f + b * d.bounceAmount;

    if (c.text != nullptr)
    {
        drawTextRunList(*c.text, canvas, 0, 0, w, h, s);
    }
    else if (c.drawing != nullptr)
    {
        const SkRect B = drawingBounds(*c.drawing);
        // Uses the size of the bounds, not their position, so a drawing that starts at 0, 0 lands
        // centred. With w = 80, a 20 wide drawing moves to 30 at s = 1 and to 29 at s = 1.1,
        // growing about its middle.
        canvas->translate(w / 2 - s * B.width() / 2, h / 2 - s * B.height() / 2);
        canvas->scale(s, s);
        c.drawing->draw(canvas);
    }
    else if (c.paragraph != nullptr && c.paragraph->isLaidOut() && c.paragraph->hasCurrentLayout())
    {
        // A paragraph that was never laid out (or had text added since) would
        // throw on this thread: it shows nothing instead.
        if (s != 1.0f)
        {
            canvas->translate(w / 2, h / 2);
            canvas->scale(s, s);
            canvas->translate(-w / 2, -h / 2);
        }
        c.paragraph->paint(canvas, 1, 1, SkRect::MakeWH(w, h));
    }
    // Undoes the inner save, the layer if one was opened, and the outer save together; closing the
    // layer is what puts it on the canvas.
    canvas->restoreToCount(saved);
}
