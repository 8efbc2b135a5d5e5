/*
 * Edits one parameter by dragging and draws it as text over a level. mouseDown stores the value
 * and pointer position of the press, and mouseDrag measures from them: dragToValue keeps that
 * start for the whole drag, while fineDrag moves it along after each change it applies.
 * updatePainterData rebuilds the text when it is marked dirty, and ControlPainter eases its own
 * copy of the value and draws from the record handed to it.
 */
#include "framework/widgets/controls/QelNumberControl.h"

#include "framework/widgets/QelTextRunPlacement.h"
#include "framework/widgets/controls/QelControlGrid.h"
#include "framework/widgets/controls/QelGuarded.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>

namespace
{
QelNumberControl::Box boxOf(const ParamDescriptor& d)
{
    const ProductRect& t = d.activeArea;
    return {t.x, t.y, t.width, t.height};
}

float dragSpanOf(const ParamDescriptor& d)
{
    // The longer side of the box, but at least 124 pixels, so small boxes are not too touchy: 60
    // by 20 gives 124, 200 by 20 gives 200.
    return std::max({d.activeArea.width, d.activeArea.height, 124.0f});
}
} // namespace

QelNumberControl::Options QelNumberControl::makeOptions(const ParamDescriptor& d)
{
    Options o;
    o.entryMode = d.valueKind == 5 && d.formatMode == 1 ? entryNumberOrNote : entryNumber;
    o.gestureOnPress = true;
    // Any tap factor other than zero switches three options together: tapping, tapping by click,
    // and swallowing key repeats, so that a held key does not count as a row of taps.
    const bool taps = d.tapFactor != 0.0f;
    o.ignoreKeyRepeat = taps;
    o.tapTempo = taps;
    o.tapOnClick = taps;
    return o;
}

QelNumberControl::QelNumberControl(QelAudioParameter* parameter, unsigned index)
    : QelNumberControl(parameter, index, paramDescriptors.at(index))
{
}

QelNumberControl::QelNumberControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& row)
    : QelControl(parameter, index, makeOptions(row), row)
    , box(boxOf(row))
    , dragSpan(dragSpanOf(row))
{
    installPainter(std::make_shared<ControlPainter>(this, &row));
    const int style = descriptor.controlStyle;
    const float cornerRadius = descriptor.cornerRadius;
    const Box b = box;
    focusRing->modify([&](QelFocusRing::Data& d) {
        if (style == 9)
            d.inset = 2;
        // Style 11 has no box outline to follow: its ring is 2 pixels wider on each side and 2
        // lower at top and bottom, so a box of 60 by 20 at 0, 0 gets 64 by 16 at -2, 2.
        if (style == 11)
            d.setRect(b.x - 2, b.y + 2, b.w + 4, b.h - 4);
        else
            d.setRect(b.x, b.y, b.w, b.h);
        d.cornerRadius = cornerRadius;
        d.valid = true;
    });
    finishConstruction();
}

// ---------------------------------------------------------------------------
// Mouse

void QelNumberControl::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // Read before the base handles the press, so a drag starts from the value shown at the
        // press even if that handling changes it.
        const float atPress = displayValue.load();
        if (handleMouseDown(event))
            return;
        dragStartValue.set(atPress);
        if (handleAltClick(event.mods.getRawFlags()))
            return;
        const juce::Point<int> p = event.getPosition();
        dragOrigin.set(descriptor.horizontal ? p.x : p.y);
    });
}

void QelNumberControl::mouseDrag(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        const juce::Point<float> centre{box.x + box.w / 2, box.y + box.h / 2};
        if (dragModifiersChanged(event.mods.getRawFlags(), event.mouseWasDraggedSinceMouseDown(), centre))
            return;
        // A press the base consumed left no origin: nothing to drag from.
        if (!dragOrigin.isValid() || !dragStartValue.isValid())
            return;
        const juce::Point<int> p = event.getPosition();
        const int position = descriptor.horizontal ? p.x : p.y;
        const int delta = position - dragOrigin.get();
        const juce::ModifierKeys keys = event.mods.withoutMouseButtons();
        // Command must be the sole modifier; with another one held as well, the drag takes the
        // normal path below and granularityFor chooses the rounding.
        if (keys.getRawFlags() == juce::ModifierKeys::commandModifier)
        {
            fineDrag(delta, position);
            return;
        }
        const juce::Point<float> d = descriptor.horizontal ? juce::Point<float>(float(delta), 0)
                                                           : juce::Point<float>(0, float(delta));
        dragToValue(granularityFor(keys), dragStartValue.get(), d);
    });
}

void QelNumberControl::fineDrag(int delta, int position)
{
    if (std::abs(delta) <= 1 || parameter == nullptr)
        return;
    const float origin = dragStartValue.get();
    // Steps are counted in real units from a value on the fine grid, while the stored start is
    // normalised.
    const float t = snapToStep(index, fine, convertFrom0to1(index, origin));
    // Right or up is upwards.
    const bool up = descriptor.horizontal ? delta > 0 : delta < 0;
    const float u = nextStep(index, up, t).value;
    // The pointer travel that one step would take in a normal drag. Fine dragging asks for three
    // times that, and for at least 3 pixels: with a span of 124 and a step of 0.01 it is 1.24, so
    // a step needs 3.72 pixels and a move of 10 rounds to 3 steps.
    const float pixelsPerStep = std::abs(dragSpan * (convertTo0to1(index, u) - origin));
    float steps = std::round(float(delta) / (pixelsPerStep > 1.0f ? 3.0f * pixelsPerStep : 3.0f));
    if (!descriptor.horizontal)
        steps = -steps;
    // The origin stays where it is, so slow movement adds up over several events until it rounds
    // to a step.
    if (steps == 0.0f)
        return;
    // Asked for again, because the sign of the rounded step count decides the direction here. The
    // ratio is kept as numerator and denominator and divided only after multiplying by the steps.
    const StepRatio step = nextStep(index, steps > 0, t).ratio;
    // Whole steps past an end would carry the origin outside the range and
    // pace the following steps wrongly: the value stops at the bound.
    const float w = std::clamp(t + steps * float(step.numerator) / float(step.denominator), descriptor.minValue,
                               descriptor.maxValue);
    if (w == t)
        return;
    setRealValue(false, w);
    // Both anchors move together: the next event counts from the value the parameter now holds and
    // from this pointer position. Moving just one would apply the same travel twice or lose it.
    dragStartValue.set(parameter->getValue());
    dragOrigin.set(position);
}

float QelNumberControl::dragToValue(GranularityMode mode, float from, juce::Point<float> delta)
{
    // Screen y grows downwards, hence the minus for vertical boxes. With a span of 124, 31 pixels
    // to the right or upwards from 0.5 give 0.75.
    float v = descriptor.horizontal ? from + delta.x / dragSpan : from - delta.y / dragSpan;
    // The negated comparisons also catch NaN, which becomes 0; a plain clamp would let it through
    // to the parameter.
    v = !(v > 0.0f) ? 0.0f : !(v < 1.0f) ? 1.0f : v;
    const float q = quantizeValue(index, mode, v);
    if (parameter != nullptr)
    {
        parameter->setValue(q);
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
    }
    return q;
}

void QelNumberControl::updateMouseCursor()
{
    if (midiLearnActive)
        setMouseCursor(getParentComponent() != nullptr ? getParentComponent()->getMouseCursor()
                                                       : juce::MouseCursor::NormalCursor);
    else
        setMouseCursor(descriptor.horizontal ? juce::MouseCursor::LeftRightResizeCursor
                                             : juce::MouseCursor::UpDownResizeCursor);
}

void QelNumberControl::updatePainterData()
{
    auto& animation = painter->animations[0];
    if (animation.durationMs.load() != 150.0f)
        animation.setDuration(150.0f);
    // The flag is cleared before the text is built, so a change that arrives during the build
    // marks it again for the next update.
    if (textDirty.exchange(false))
        buildValueText();
}

// ---------------------------------------------------------------------------
// Painter

QelNumberControl::ControlPainter::ControlPainter(QelNumberControl* control, const ParamDescriptor* descriptor)
    : Painter(control, 7, descriptor, control->displayValue.load())
    , box(boxOf(*descriptor))
    , vertical(descriptor->horizontal ? 0 : 1)
    , shownValue(control->displayValue.load())
{
}

void QelNumberControl::ControlPainter::paintControl(SkCanvas* canvas, const Data& d)
{
    const auto& animation = animations[0];
    // The coefficient is the share of the remaining distance that is kept at this paint: shown
    // 0.2, target 0.6 and coefficient 0.5 give 0.4. The result is the start for the next paint,
    // and without a running animation the target is taken at once.
    shownValue = animation.running.load() ? d.value + animation.coefficient.load() * (shownValue - d.value) : d.value;
    shownValue = std::clamp(shownValue, 0.0f, 1.0f);
    const ParamDescriptor& desc = *descriptor;
    // The alpha byte is cleared so that each paint below can set its own with an OR.
    const uint32_t colour = qelControlColourFromChannels(d.colourScheme == 1 ? desc.darkColour : desc.lightColour)
                            & 0x00FFFFFFu;
    // The published text is never changed: drawing only reads the runs.
    TextRunList* text = d.textData ? const_cast<TextRunList*>(&d.textData->primary) : nullptr;
    const float s = shownValue;

    if (desc.controlStyle == 11)
    {
        // A bar below the middle and the text above it, not clipped to the box. This branch
        // returns before the canvas is saved, so it has nothing to restore.
        SkPaint bar;
        bar.setAntiAlias(true);
        bar.setColor(colour | 0xD9000000u);
        canvas->drawRect(SkRect::MakeXYWH(box.x, box.y + box.h / 2 + 4, s * box.w, 6), bar);
        if (text != nullptr)
            drawTextRunList(*text, canvas, box.x, box.y + box.h / 2 - 16, box.w, 12, 1.0f);
        return;
    }

    const SkRect boxRect = SkRect::MakeXYWH(box.x, box.y, box.w, box.h);
    const int saved = canvas->getSaveCount();
    canvas->save();
    canvas->clipRRect(SkRRect::MakeRectXY(boxRect, desc.cornerRadius, desc.cornerRadius), true);
    if (desc.controlStyle == 9)
    {
        // Style 9 shows the text alone, with 2 pixels kept free at either side and no fill or
        // marker.
        if (text != nullptr)
            drawTextRunList(*text, canvas, box.x + 2, box.y, box.w - 4, box.h, 1.0f);
        canvas->restoreToCount(saved);
        return;
    }

    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(colour | 0x26000000u);
    float level;
    if (vertical == 0)
    {
        level = box.x + box.w * s;
        canvas->drawRect(SkRect::MakeXYWH(box.x, box.y, box.w * s, box.h), fill);
    }
    else
    {
        // The level is measured from the bottom: at y 10, height 40 and value 0.25 it lies at 40,
        // and the fill reaches from there down to 50.
        level = box.y + box.h * (1 - s);
        canvas->drawRect(SkRect::MakeLTRB(box.x, level, box.x + box.w, box.y + box.h), fill);
    }

    // The marker keeps out of the text.
    canvas->save();
    if (text != nullptr)
    {
        SkRect keepOut = textRunListBounds(*text, box.x, box.y, box.w, box.h);
        keepOut.outset(4, vertical == 0 ? 2.0f : 3.0f);
        canvas->clipRRect(SkRRect::MakeRectXY(keepOut, 2, 2), SkClipOp::kDifference, true);
    }
    SkPaint marker;
    marker.setAntiAlias(true);
    marker.setColor(colour | (vertical == 0 ? 0xCC000000u : 0xB2000000u));
    // The dot is smallest in the middle of the range and grows towards both ends: radius 2 at 0.5,
    // about 3.4 at 0.25 and 4 at 0 or 1.
    const float dot = 2 + 2 * std::sqrt(std::abs(1 - 2 * s));
    if (vertical == 0)
    {
        canvas->drawRect(SkRect::MakeLTRB(level - 0.5f, box.y, level + 0.5f, box.y + box.h), marker);
        canvas->drawCircle(level, box.y + box.h / 2, dot, marker);
    }
    else
    {
        canvas->drawRect(SkRect::MakeLTRB(box.x, level - 0.5f, box.x + box.w, level + 0.5f), marker);
        canvas->drawCircle(box.x + box.w / 2, level, dot, marker);
    }
    // Drops the cut-out around the text before the text is drawn, which it would otherwise hide;
    // the rounded clip of the box stays.
    canvas->restore();
    if (text != nullptr)
        drawTextRunList(*text, canvas, box.x, box.y, box.w, box.h, 1.0f);
    canvas->restoreToCount(saved);
}
