// QelControl's mouse input: hover and tooltip, presses, double-clicks and
// alt-clicks, drags, the wheel and tap tempo, each write inside a gesture.

#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelGuarded.h"

#include "product/TWLParamConversion.h"

#include <algorithm>
#include <cmath>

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
    const bool gesture = !options.gestureOnPress;
    if (canNegate)
    {
        if (keys == (alt | juce::ModifierKeys::shiftModifier))
        {
            if (gesture)
                parameter->beginGesture(QelAudioParameter::sourceMouse);
            // The guard closes the gesture whatever the write does.
            std::unique_ptr<QelAudioParameter::ScopedGesture> guard;
            if (gesture)
                guard = std::make_unique<QelAudioParameter::ScopedGesture>(*parameter, QelAudioParameter::sourceMouse);
            setRealValue(false, -heldRealValue());
            return true;
        }
        if (keys != alt)
            return false;
    }
    else if ((keys & alt) == 0)
        return false;
    if (gesture)
        parameter->beginGesture(QelAudioParameter::sourceMouse);
    std::unique_ptr<QelAudioParameter::ScopedGesture> guard;
    if (gesture)
        guard = std::make_unique<QelAudioParameter::ScopedGesture>(*parameter, QelAudioParameter::sourceMouse);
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

        float dx = wheel.deltaX;
        float dy = wheel.deltaY;
        if (wheel.isReversed)
            dy = -dy;
        if (options.invertWheel)
            dy = -dy;
        // No event moves more than a few notches' worth: a huge delta is
        // one large turn, not a jump across the range.
        dx = std::clamp(dx, -1.0f, 1.0f);
        dy = std::clamp(dy, -1.0f, 1.0f);
        if (wheel.isInertial)
        {
            dx *= 0.5f;
            dy *= 0.5f;
        }
        const GranularityMode mode = granularityFor(event.mods);
        const float scale = mode == fine ? 0.25f : 1.0f;
        dx *= scale;
        dy *= scale;
        const bool hud = descriptor.controlKind == 13;
        const auto source = QelAudioParameter::sourceMouse;

        if (wheel.isSmooth)
        {
            wheelAccumulator[0] += dx * 512.0f * 0.25f;
            wheelAccumulator[1] += dy * 512.0f * 0.25f;
            const float w = std::fabs(wheelAccumulator[0]) > std::fabs(wheelAccumulator[1]) ? wheelAccumulator[0]
                                                                                             : wheelAccumulator[1];
            const float t = hud ? 3.0f : 0.5f;
            if (std::fabs(w) < t)
                return;
            parameter->beginGesture(source);
            QelAudioParameter::ScopedGesture guard(*parameter, source);
            if (!hud)
            {
                const float v = currentNormalised();
                const float moved = dragToValue(mode, v, {w, -w});
                if (moved != v)
                {
                    wheelAccumulator = {0, 0};
                    return;
                }
            }
            else
            {
                if (std::isnan(currentNormalised()))
                    return;
                if (now - lastWheelStepTime < 151)
                    return;
            }
            wheelStep(event, w >= t);
            wheelAccumulator = {0, 0};
            lastWheelStepTime = now;
            const float after = currentNormalised();
            if ((w > 0 && after >= 1.0f) || (w < 0 && after <= 0.0f))
                wheelAccumulator = {0, 0};
            return;
        }

        dx *= 25.6f;
        dy *= 25.6f;
        const float w = std::fabs(dx) > std::fabs(dy) ? -dx : dy;
        if (w != 0.0f)
        {
            parameter->beginGesture(source);
            QelAudioParameter::ScopedGesture guard(*parameter, source);
            bool step = true;
            if (!hud)
            {
                const float v = currentNormalised();
                step = dragToValue(mode, v, {w, -w}) == v;
            }
            else
                step = now - lastWheelStepTime >= 151 && !std::isnan(currentNormalised());
            if (step)
            {
                wheelStep(event, w > 0);
                lastWheelStepTime = now;
            }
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
