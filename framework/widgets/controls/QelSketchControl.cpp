/*
 * Puts one parameter's keyboard focus, tooltip and value text on a display that draws and edits
 * the parameter itself. A mouse event first passes the rounded hit shape, then does the control's
 * own focus, hover and tooltip work, and last goes to the host in the host's coordinates. The
 * display steers the painter through its atomic fields, which the hit test and the drawing read
 * back. Value text takes a separate route: an update pass builds it when it is stale, and the next
 * paint draws it turned and clipped.
 */
#include "framework/widgets/controls/QelSketchControl.h"

#include "framework/widgets/QelTextRunPlacement.h"
#include "framework/widgets/controls/QelGuarded.h"

#include "framework/processor/QelParameterValues.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkRRect.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Construction

QelSketchControl::Options QelSketchControl::makeOptions(const ParamDescriptor& d)
{
    Options o;
    if (d.valueKind == 0)
    {
        // A value of kind 0 is entered with one keystroke and wraps at its ends; kind 5 also
        // accepts note names, and the remaining kinds take numbers.
        o.entryMode = entrySingleKeystroke;
        o.wrapAround = true;
    }
    else
        o.entryMode = d.valueKind == 5 ? entryNumberOrNote : entryNumber;
    o.gestureOnPress = true;
    // Every flag of a tap factor, also the tap on a click: this kind is not a
    // slider.
    o.addTapFlags(d);
    return o;
}

QelSketchControl::QelSketchControl(QelAudioParameter* parameter, unsigned index, juce::Component* host)
    : QelSketchControl(parameter, index, host, paramDescriptors.at(index))
{
}

QelSketchControl::QelSketchControl(QelAudioParameter* parameter, unsigned index, juce::Component* host,
                                   const ParamDescriptor& row)
    : QelControl(parameter, index, makeOptions(row), row)
    , sketchHost(host)
{
    // Only hitTest decides where the control is hit; JUCE's own rule would
    // take every point of the bounds.
    setInterceptsMouseClicks(false, false);
    setMouseClickGrabsKeyboardFocus(true);
    focusRing->modify([](QelFocusRing::Data& d) { d.inset = 2; });
    // The painter keeps the address of the row, not a copy. It has to be installed as this type,
    // because sketchPainter() casts without a check.
    installPainter(std::make_shared<ControlPainter>(this, &row));
    finishConstruction();
}

QelSketchControl::ControlPainter& QelSketchControl::sketchPainter() const
{
    return static_cast<ControlPainter&>(*painter);
}

// ---------------------------------------------------------------------------
// Mouse: the host decides what a mouse action does to the parameter.

template <typename Forward>
void QelSketchControl::forwardToHost(const juce::MouseEvent& event, Forward forward)
{
    // The event is re-expressed in the host's coordinates, so a press at (3, 4) on a control
    // placed at (100, 50) directly inside the host arrives as (103, 54).
    if (sketchHost != nullptr)
        forward(*sketchHost, event.getEventRelativeTo(sketchHost));
}

void QelSketchControl::mouseMove(const juce::MouseEvent& event)
{
    // The base is not called here, nor on down, drag and up, so its own value editing does not run
    // beside the host's.
    qelGuarded([&] { forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseMove(e); }); });
}

void QelSketchControl::mouseEnter(const juce::MouseEvent& event)
{
    // The base marks the control hovered; the tooltip shows at once, since
    // the control is entered only inside its hit shape.
    QelControl::mouseEnter(event);
    qelGuarded([&] {
        if (tooltipsEnabled.load() && !isTooltipShown())
            tooltipMouseMove(true, true);
        forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseEnter(e); });
    });
}

void QelSketchControl::mouseExit(const juce::MouseEvent& event)
{
    QelControl::mouseExit(event);
    qelGuarded([&] { forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseExit(e); }); });
}

void QelSketchControl::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        tooltipMouseDown();
        markHovered(false);
        // Exactly two: a third click in a row no longer counts as the second.
        const bool secondClick = event.getNumberOfClicks() == 2;
        // With doubleClickEntry at 0 a single press takes the focus; otherwise it needs the double
        // click. This runs before the host sees the press.
        if (getWantsKeyboardFocus() && isEnabled() && (doubleClickEntry == 0 || secondClick))
            grabKeyboardFocus();
        // Tests this component alone, without its children. A control that already had the focus
        // keeps it on a single click.
        if (!hasKeyboardFocus(false))
            giveFocusToEditor();
        forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseDown(e); });
    });
}

void QelSketchControl::mouseDrag(const juce::MouseEvent& event)
{
    qelGuarded([&] { forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseDrag(e); }); });
}

void QelSketchControl::mouseUp(const juce::MouseEvent& event)
{
    qelGuarded([&] { forwardToHost(event, [](juce::Component& h, const juce::MouseEvent& e) { h.mouseUp(e); }); });
}

bool QelSketchControl::hitTest(int x, int y)
{
    // An unplaced control has a zero rectangle and fails here. The negated test also turns away
    // NaN sizes. Corners are cut: with a 20 by 20 rectangle at (10, 10) and radius 10, the point
    // (11, 11) lies about 12.7 from the centre and misses.
    const ControlPainter& p = sketchPainter();
    if (hiddenBlocksHits && p.hidden.load())
        return false;
    const Rect r = p.hitRect.load();
    if (!(r.w > 0 && r.h > 0))
        return false;
    juce::Path shape;
    shape.addRoundedRectangle(r.x, r.y, r.w, r.h, p.cornerRadius.load());
    return shape.contains(float(x), float(y));
}

void QelSketchControl::focusGained(FocusChangeType cause)
{
    // Raises the control above its siblings; false keeps toFront from asking for the focus again
    // while it is being gained.
    qelGuarded([&] { toFront(false); });
    QelControl::focusGained(cause);
}

// ---------------------------------------------------------------------------
// Value text and tooltip

void QelSketchControl::updatePainterData()
{
    // The exchange comes first so that the flag is cleared even while typed text forces a rebuild
    // on every pass.
    if (textDirty.exchange(false) || getTypedText().isNotEmpty())
        buildValueText();
    juce::String tip = juce::String::fromUTF8(descriptor.name != nullptr ? descriptor.name : "");
    if (tooltipShowsValue)
    {
        try
        {
            // The text is made before anything is appended, so an exception leaves the tip with
            // the bare name.
            const float real = snapToStep(index, fine, getRealValue());
            tip += ": " + juce::String::fromUTF8(getValueTextWithUnit(index, real).c_str());
        }
        catch (const std::exception&)
        {
            // A value past the names: the name alone rather than an
            // exception in the editor's timer.
        }
    }
    setTooltipText(tip);
}

// ---------------------------------------------------------------------------
// Painter

QelSketchControl::ControlPainter::ControlPainter(QelSketchControl* control, const ParamDescriptor* descriptor)
    : Painter(control, 7, descriptor, control->displayValue.load())
{
}

void QelSketchControl::ControlPainter::setDrawHook(DrawHook hook)
{
    // Publishes a new object instead of changing the old one: a paint that has already loaded the
    // previous hook keeps it alive until it finishes. An empty function becomes a null pointer,
    // which the paint skips.
    std::atomic_store(&drawHook, hook ? std::make_shared<const DrawHook>(std::move(hook))
                                      : std::shared_ptr<const DrawHook>());
}

void QelSketchControl::ControlPainter::paintControl(SkCanvas* canvas, const Data& d)
{
    // Read once, so the hook and the text agree within a frame even if the flag changes meanwhile.
    // The hook runs before drawRect is loaded, so a placement it makes counts for this same paint,
    // and it runs even when that rectangle is empty.
    const bool isHidden = hidden.load();
    if (!isHidden)
        if (const auto hook = std::atomic_load(&drawHook))
            (*hook)(canvas, this);
    const Rect r = drawRect.load();
    if (isHidden || !(r.w > 0) || !(r.h > 0))
        return;
    const int saved = canvas->getSaveCount();
    canvas->save();
    // Skia takes degrees, so pi / 2 becomes 90. Rotating before the clip is set makes the clip
    // turn together with the text.
    if (const float a = angle.load(); a != 0.0f)
        canvas->rotate(a * 180.0f / juce::MathConstants<float>::pi, r.x + r.w / 2, r.y + r.h / 2);
    const float radius = cornerRadius.load();
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(r.x, r.y, r.w, r.h), radius, radius), true);
    if (d.textData)
    {
        // The published text is never changed: drawing only reads the runs.
        auto& text = const_cast<QelControlTextData&>(*d.textData);
        // Both lists get the same box, 4 units in from either side and clamped at zero for tiny
        // rectangles; their tops lie 11.5 units apart.
        const float w = std::max(r.w - 8, 0.0f), h = std::max(r.h - 2, 0.0f);
        drawTextRunList(text.primary, canvas, r.x + 4, r.y - 3, w, h, 1.0f);
        drawTextRunList(text.secondary, canvas, r.x + 4, r.y + 8.5f, w, h, 1.0f);
    }
    canvas->restoreToCount(saved);
}
