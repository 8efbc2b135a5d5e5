// QelControl's mouse input: hover and tooltip, presses, double-clicks and
// alt-clicks, drags, the wheel and tap tempo, each write inside a gesture.

#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelTapTempo.h"

#include "framework/processor/QelAudioParameter.h"
#include "product/TWLParamConversion.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// One wheel event's delta in the control's terms: reversed and inverted as
// asked, halved while inertial, a quarter in fine mode. No event moves more
// than a few notches' worth: a huge delta is one large turn, not a jump
// across the range.
juce::Point<float> controlWheelDelta(const juce::MouseWheelDetails& wheel, bool invert, bool fine)
{
    float dx = wheel.deltaX;
    float dy = wheel.deltaY;
    if (wheel.isReversed)
        dy = -dy;
    if (invert)
        dy = -dy;
    dx = std::clamp(dx, -1.0f, 1.0f);
    dy = std::clamp(dy, -1.0f, 1.0f);
    if (wheel.isInertial)
    {
        dx *= 0.5f;
        dy *= 0.5f;
    }
    const float scale = fine ? 0.25f : 1.0f;
    return {dx * scale, dy * scale};
}

enum class ControlWheelTurn
{
    moved,   // as a drag of the turn's size
    held,    // a HUD control within 151 ms of its last step, or on a value that is not a number
    stepped, // one step up or down
};

// One wheel turn of size w (positive up) inside a source-0 gesture. Any
// control but a HUD moves as a drag of that size would, and steps only when
// the drag leaves it where it was (a grid point that quantisation holds);
// a HUD control steps at most once per 151 ms.
template <typename Step>
ControlWheelTurn takeControlWheelTurn(QelControl& control, QelControl::GranularityMode mode, float w, int64_t now,
                                      Step&& step)
{
    QelAudioParameter& parameter = *control.parameter;
    parameter.beginGesture(QelAudioParameter::sourceMouse);
    QelAudioParameter::ScopedGesture guard(parameter, QelAudioParameter::sourceMouse);
    if (control.descriptor.controlKind != 13)
    {
        const float v = control.currentNormalised();
        if (control.dragToValue(mode, v, {w, -w}) != v)
            return ControlWheelTurn::moved;
    }
    else if (std::isnan(control.currentNormalised()) || now - control.lastWheelStepTime < 151)
        return ControlWheelTurn::held;
    step(w > 0);
    control.lastWheelStepTime = now;
    return ControlWheelTurn::stepped;
}
} // namespace

void QelControl::markHovered(bool hovered)
{
    if (!painterStaged().hoverMarkers)
        return;
    painterStaged().hovered = hovered;
    publishPainterData();
    painter->animations[5].start();
    needsUpdate = true;
}

void QelControl::mouseEnter(const juce::MouseEvent&)
{
    qelGuarded([&] {
        tooltipMouseEnter();
        markHovered(true);
    });
}

void QelControl::mouseMove(const juce::MouseEvent& event)
{
    qelGuarded([&] { tooltipMouseMove(hitTestActiveArea(event.position), tooltipsEnabled.load()); });
}

void QelControl::mouseExit(const juce::MouseEvent&)
{
    qelGuarded([&] {
        markHovered(false);
        tooltipMouseExit();
    });
}

float QelControl::dragToValue(GranularityMode mode, float from, juce::Point<float> delta)
{
    float x = from;
    if (descriptor.reversed)
        x = 1.0f - x;
    const ProductRect& track = descriptor.activeArea;
    if (descriptor.horizontal)
        x += track.width > 0 ? delta.x / track.width : 0.0f;
    else
        x -= track.height > 0 ? delta.y / track.height : 0.0f;
    x = !(x > 0.0f) ? 0.0f : !(x < 1.0f) ? 1.0f : x;
    if (descriptor.reversed)
        x = 1.0f - x;
    const float q = quantizeValue(index, mode, x);
    writeNormalisedWithNotification(q);
    return q;
}

bool QelControl::dragModifiersChanged(int modifiers, bool live, juce::Point<float> position)
{
    if (!dragging)
        return true;
    const int keys = modifiers & juce::ModifierKeys::allKeyboardModifiers;
    if (keys == juce::ModifierKeys::altModifier || !live)
        return true;
    // A drag always starts with its modifiers stored (handleMouseDown); one
    // that did not is taken as changed rather than read while missing.
    if (dragModifiers.isValid() && dragModifiers.get() == keys)
    {
        dragStarted = true;
        return false;
    }
    dragStarted = true;
    dragModifiers.set(keys);
    dragOrigin.set(int(descriptor.horizontal ? position.x : position.y));
    dragStartValue.set(displayValue.load());
    return true;
}

bool QelControl::handleAltClick(int modifiers)
{
    if (parameter == nullptr)
        return false;
    const int keys = modifiers & juce::ModifierKeys::allKeyboardModifiers;
    const int alt = juce::ModifierKeys::altModifier;
    // Alt+shift negates a control that can; alt alone (or with any other
    // keys, on one that cannot) resets to the default.
    const bool negate = canNegate && keys == (alt | juce::ModifierKeys::shiftModifier);
    const bool reset = canNegate ? keys == alt : (keys & alt) != 0;
    if (!negate && !reset)
        return false;
    // A press that opened no gesture gets one around the write; the guard
    // closes it whatever the write does.
    std::optional<QelAudioParameter::ScopedGesture> guard;
    if (!options.gestureOnPress)
    {
        parameter->beginGesture(QelAudioParameter::sourceMouse);
        guard.emplace(*parameter, QelAudioParameter::sourceMouse);
    }
    if (negate)
        setRealValue(false, -heldRealValue());
    else
        writeNormalisedWithNotification(convertTo0to1(index, descriptor.defaultValue));
    return true;
}

bool QelControl::handleMouseDown(const juce::MouseEvent& event)
{
    mouseDownTime = double(event.eventTime.toMilliseconds());
    tooltipMouseDown();
    if (event.mods.isPopupMenu())
    {
        if (event.originalComponent == this)
            qelPassMouseDownToParent(*this, event);
        return true;
    }
    if (event.getNumberOfClicks() == 2)
    {
        if (doubleClickEntry == 1 && !(midiLearnActive && index == 20))
        {
            grabKeyboardFocus();
            return true;
        }
        if (descriptor.automationKind != 1 && !options.tapOnClick && !midiLearnActive && parameter != nullptr)
        {
            parameter->beginGesture(QelAudioParameter::sourceMouse);
            QelAudioParameter::ScopedGesture guard(*parameter, QelAudioParameter::sourceMouse);
            writeNormalisedWithNotification(convertTo0to1(index, descriptor.defaultValue));
            return true;
        }
    }
    if (midiLearnActive)
        return true;
    if (doubleClickEntry == 1 && !hasKeyboardFocus(true))
        giveFocusToEditor();
    if (options.gestureOnPress && parameter != nullptr)
        parameter->beginGesture(QelAudioParameter::sourceMouse);
    dragging = true;
    dragStarted = false;
    dragModifiers.set(event.mods.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers);
    dragOrigin.set(int(descriptor.horizontal ? event.position.x : event.position.y));
    dragStartValue.set(displayValue.load());
    wheelAccumulator = {0, 0};
    return false;
}

void QelControl::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] { handleMouseDown(event); });
}

void QelControl::mouseUp(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        if (!dragging)
            return;
        // The drag state is cleared and the press gesture closed whatever
        // the tap does.
        struct EndDrag
        {
            QelControl& c;
            ~EndDrag()
            {
                c.dragging = false;
                c.dragStarted = false;
                c.dragOrigin.invalidate();
                c.dragStartValue.invalidate();
                c.dragModifiers.invalidate();
                c.wheelAccumulator = {0, 0};
                if (c.options.gestureOnPress && c.parameter != nullptr)
                    c.parameter->endGesture(QelAudioParameter::sourceMouse);
            }
        } end{*this};
        if (options.tapOnClick && options.tapTempo && !event.mouseWasDraggedSinceMouseDown()
            && !event.mods.isAltDown())
            tap(2, mouseDownTime);
    });
}

void QelControl::wheelStep(const juce::MouseEvent& event, bool up)
{
    KeyRecord record;
    record.key = juce::KeyPress(0, event.mods.withoutMouseButtons(), 0);
    record.eventTime = record.downTime = event.eventTime.toMilliseconds();
    record.origin = this;
    if (up)
        stepUp(record);
    else
        stepDown(record);
}

void QelControl::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    qelGuarded([&] {
        if (!scrollingEnabled.load() || midiLearnActive || parameter == nullptr)
            return;
        if (!std::isfinite(wheel.deltaX) || !std::isfinite(wheel.deltaY))
            return;
        if (!hasKeyboardFocus(false) && getMouseClickGrabsKeyboardFocus() && isShowing())
            grabKeyboardFocus();
        const int64_t now = event.eventTime.toMilliseconds();
        const int64_t elapsed = haveWheelTime ? now - lastWheelTime : 1000;
        if (elapsed == 0 || dragging)
            return;
        // A clock that went back starts afresh, as a long pause does.
        if (elapsed > 150 || elapsed < 0)
            wheelAccumulator = {0, 0};
        lastWheelTime = now;
        haveWheelTime = true;

        const GranularityMode mode = granularityFor(event.mods);
        const juce::Point<float> delta = controlWheelDelta(wheel, options.invertWheel, mode == fine);
        const auto step = [&](bool up) { wheelStep(event, up); };
        if (wheel.isSmooth)
        {
            // A trackpad's small deltas add up until they make one turn; a
            // turn a HUD control holds back keeps adding up.
            wheelAccumulator[0] += delta.x * 512.0f * 0.25f;
            wheelAccumulator[1] += delta.y * 512.0f * 0.25f;
            const float w = std::fabs(wheelAccumulator[0]) > std::fabs(wheelAccumulator[1]) ? wheelAccumulator[0]
                                                                                             : wheelAccumulator[1];
            if (std::fabs(w) < (descriptor.controlKind == 13 ? 3.0f : 0.5f))
                return;
            if (takeControlWheelTurn(*this, mode, w, now, step) == ControlWheelTurn::held)
                return;
        }
        else
        {
            const float dx = delta.x * 25.6f;
            const float dy = delta.y * 25.6f;
            const float w = std::fabs(dx) > std::fabs(dy) ? -dx : dy;
            if (w != 0.0f)
                takeControlWheelTurn(*this, mode, w, now, step);
        }
        wheelAccumulator = {0, 0};
    });
}

void QelControl::tap(int source, double timeMs)
{
    if (!tapRecord || parameter == nullptr)
        return;
    const auto interval = tapRecord->tap(source, timeMs);
    if (!interval)
        return;
    const auto value = TapTempo::valueFor(descriptor.valueKind, descriptor.tapFactor, *interval);
    if (!value)
        return;
    painter->animations[6].start();
    parameter->beginGesture(QelAudioParameter::sourceKeyboard);
    QelAudioParameter::ScopedGesture guard(*parameter, QelAudioParameter::sourceKeyboard);
    setRealValue(false, float(*value));
}
