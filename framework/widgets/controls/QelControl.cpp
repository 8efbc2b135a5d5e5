#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelTypedEntry.h"

#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelParameterValues.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <cmath>

namespace
{
template <typename Body>
void guarded(Body&& body) noexcept
{
    qelGuarded(std::forward<Body>(body));
}

const ParamDescriptor& tableRow(unsigned index)
{
    return paramDescriptors.at(index);
}

bool isArrowKey(int code)
{
    return code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey
           || code == juce::KeyPress::rightKey;
}

double steadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The first four bytes of an axis name, packed big-endian.
uint32_t packedTag(const std::string& name)
{
    uint32_t tag = 0;
    for (size_t i = 0; i < 4; ++i)
        tag = (tag << 8) | (i < name.size() ? uint32_t(static_cast<unsigned char>(name[i])) : 0u);
    return name.empty() ? 0u : tag;
}

QelTextStyle styleOf(const ParamDescriptor::ValueTextStyle& s, uint32_t colour, float size)
{
    std::vector<QelTextStyle::Coordinate> axes;
    for (const auto& [name, value] : s.fontVariations)
        if (const uint32_t tag = packedTag(name); tag != 0)
            axes.push_back({SkFourByteTag(tag), float(value)});
    return QelTextStyle(s.fontId, colour, 1, 0xFF111111, 0, size, axes);
}

uint32_t withAlphaScaled(uint32_t argb, float factor)
{
    const float a = std::min(255.0f, std::round(float(argb >> 24) * factor));
    return (uint32_t(a) << 24) | (argb & 0x00FFFFFFu);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelControl::QelControl(QelAudioParameter* parameter_, unsigned index_, Options options_)
    : QelControl(parameter_, index_, options_, tableRow(index_))
{
}

QelControl::QelControl(QelAudioParameter* parameter_, unsigned index_, Options options_,
                       const ParamDescriptor& descriptor_)
    : QelFocusRing((void(paramSpecs.at(index_)), uint32_t(index_)))
    , drawing(QeDrawingJSON::getShared())
    , parameter(parameter_)
    , index(index_)
    , options(options_)
    , descriptor(descriptor_)
    , isSketchControl(descriptor_.controlKind == 12)
    , canNegate(descriptor_.automationKind == 0 && descriptor_.minValue < 0.0f)
    , acceptsNoteValues((descriptor_.valueKind == 5 && descriptor_.formatMode != 1) || descriptor_.valueKind == 8
                        || descriptor_.valueKind == 13)
    , clockMs(steadyMs)
    , tableDescriptor(&descriptor_)
{
    for (auto& flag : disabledBy)
        flag.store(false);
    displayValue.store(parameter != nullptr ? parameter->getValue() : 0.0f);
    if (descriptor.inactiveCascade == 1)
    {
        const auto& excluded = descriptor.cascadeExcluded;
        for (unsigned i = 0; i < 23; ++i)
        {
            if (std::find(excluded.begin(), excluded.end(), int32_t(i)) != excluded.end())
                continue;
            const auto& targets = paramDescriptors[i].inactiveTargets;
            if (std::find(targets.begin(), targets.end(), int32_t(index)) != targets.end())
                linkedParameters[i].store(true);
        }
    }
    if (options.tapTempo)
    {
        tapRecord = std::make_unique<TapTempo>();
        tapRecord->maxInterval = TapTempo::maxIntervalFor(descriptor.valueKind, descriptor.tapFactor,
                                                          descriptor.minValue, descriptor.maxValue);
    }
    addKeyListener(this);
    ignoreRepeats = options.ignoreKeyRepeat;
    setTooltipText(juce::String::fromUTF8(descriptor.name != nullptr ? descriptor.name : ""));
    installPainter(std::make_shared<Painter>(this, 7, tableDescriptor, displayValue.load()));
    setWantsKeyboardFocus(true);
}

void QelControl::installPainter(std::shared_ptr<Painter> kindPainter)
{
    if (painter != nullptr && kindPainter != nullptr)
    {
        // The staged state so far goes with the new painter.
        kindPainter->mover.staged = painter->mover.staged;
        kindPainter->publish();
    }
    painter = std::move(kindPainter);
    setPainter(painter);
    painter->animations[6].setDuration(90.0f);
    markPainterDirty();
}

void QelControl::finishConstruction()
{
    if (descriptor.firstElementAlwaysShown)
        painter->animations[0].animateProgress = false;
    updateMouseCursor();
    setHostDriven(false, true);
    valueChanged();
    updateAnimation(true);
}

QelControl::~QelControl()
{
    removeKeyListener(this);
    // A window closed during a drag or with an arrow key held: no mouse-up or
    // key-up will come, and the host must still hear the gesture end.
    guarded([&] {
        if (parameter == nullptr)
            return;
        if (dragging && options.gestureOnPress)
            parameter->endGesture(QelAudioParameter::sourceMouse);
        if (parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
            parameter->endGesture(QelAudioParameter::sourceKeyboard);
    });
}

QelControlPainterData& QelControl::painterStaged()
{
    return painter->mover.staged;
}

const QelControlPainterData& QelControl::painterStaged() const
{
    return painter->mover.staged;
}

void QelControl::publishPainterData()
{
    painter->publish();
}

void QelControl::markPainterDirty()
{
    painter->pathsDirty = true;
    textDirty = true;
}

uint32_t QelControl::getControlColour() const
{
    if (const auto* methods = dynamic_cast<const LookAndFeelMethods*>(&getLookAndFeel()))
        return methods->getControlColour(*this);
    return QelControlLookAndFeelMethods().getControlColour(*this);
}

uint32_t QelControlLookAndFeelMethods::getControlColour(const QelControl& control) const
{
    return control.scaffold->lookAndFeel->lookAndFeel.getControlColour(int(control.index));
}

// ---------------------------------------------------------------------------
// Values and state

bool QelControl::setDisplayValue(float normalised)
{
    const float old = displayValue.load();
    if (!(normalised != old))
        return false;
    displayValue.store(normalised);
    painterStaged().value = normalised;
    publishPainterData();
    painter->animations[0].start();
    valueChanged();
    markPainterDirty();
    return true;
}

void QelControl::setHostDriven(bool driven, bool force)
{
    const bool old = hostDriven.exchange(driven);
    if (old == driven && !force)
        return;
    bool own;
    if (parameter == nullptr || !parameter->enabled.load())
    {
        linkEnabled.store(false);
        setEnabled(false);
        own = true;
    }
    else
    {
        const bool link = parameter->linkActive.load();
        linkEnabled.store(link);
        if (link)
        {
            setEnabled(!hostDriven.load());
            own = false;
        }
        else
        {
            setEnabled(false);
            own = true;
        }
    }
    if (disabledBy[index].exchange(own) != own)
        updateInactiveState();
    const bool editable = !hostDriven.load() && descriptor.index != 0 && descriptor.momentary != 1;
    if (painterStaged().editable != editable)
    {
        painterStaged().editable = editable;
        publishPainterData();
        needsUpdate = true;
    }
}

void QelControl::updateInactiveState()
{
    bool isInactive;
    if (descriptor.inactiveCascade != 1)
    {
        isInactive = std::any_of(disabledBy.begin(), disabledBy.end(), [](const auto& f) { return f.load(); });
    }
    else
    {
        bool active = !disabledBy[index].load();
        for (int32_t i : descriptor.cascadeExcluded)
            if (i >= 0 && i < 23 && disabledBy[size_t(i)].load())
                active = false;
        bool anyLink = false;
        for (const auto& [i, on] : linkedParameters)
            if (on.load() && i < 23 && !disabledBy[i].load())
                anyLink = true;
        isInactive = !(active && anyLink);
    }
    if (inactive.exchange(isInactive) != isInactive)
        painter->animations[1].start();
}

void QelControl::setLocked(bool locked)
{
    if (descriptor.index == 0 || descriptor.momentary == 1)
        return;
    if (painterStaged().locked == locked)
        return;
    painterStaged().locked = locked;
    publishPainterData();
    needsUpdate = true;
}

void QelControl::setDimmed(bool dimmed)
{
    if (painterStaged().dimmed == dimmed)
        return;
    painterStaged().dimmed = dimmed;
    publishPainterData();
    painter->animations[3].start();
}

void QelControl::setRealValue(bool markDirty, float real)
{
    if (parameter == nullptr || !std::isfinite(real))
        return;
    parameter->setValue(convertTo0to1(index, real));
    // The host hears the value the parameter holds: the formula's inverse is
    // not limited, and a disabled parameter ignores the write.
    parameter->sendValueChangedMessageToListeners(parameter->getValue());
    if (markDirty)
    {
        markPainterDirty();
        needsUpdate = true;
    }
}

float QelControl::getRealValue() const
{
    return convertFrom0to1(index, displayValue.load());
}

float QelControl::heldRealValue() const
{
    return convertFrom0to1(index, currentNormalised());
}

float QelControl::currentNormalised() const
{
    return parameter != nullptr ? parameter->getValue() : displayValue.load();
}

bool QelControl::writeNormalisedWithNotification(float normalised)
{
    if (parameter == nullptr || !std::isfinite(normalised))
        return false;
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(parameter->getValue());
    return true;
}

void QelControl::setTypedText(const juce::String& text)
{
    if (text == typedText)
        return;
    typedText = text;
    setAuxText(typedText);
}

void QelControl::updateStyle(Style style, bool hoverMarkers)
{
    const std::string code = QelLanguage::languageCode(QelLanguage::Language(style.language));
    const auto offset = descriptor.languageOffsets.find(code);
    if (offset != descriptor.languageOffsets.end())
        setTransform(juce::AffineTransform::translation(offset->second.dx, offset->second.dy));
    auto& staged = painterStaged();
    staged.language = style.language;
    staged.colourScheme = style.colourScheme;
    staged.hoverMarkers = hoverMarkers;
    if (!hoverMarkers)
        staged.hovered = false;
    publishPainterData();
    markPainterDirty();
    needsUpdate = true;
}

bool QelControl::updateAnimation(bool force, bool showing)
{
    if (!showing && !force)
        return false;
    if (needsUpdate.exchange(false))
        force = true;
    auto& anims = painter->animations;
    auto& staged = painterStaged();
    if (force || anims[1].stepping())
    {
        const float target = inactive.load() ? 1.0f : 0.0f;
        staged.inactiveAmount = anims[1].follow(staged.inactiveAmount, target);
        const uint32_t accent = accentOf(descriptor, staged.colourScheme);
        focusRing->modify([accent](QelFocusRing::Data& d) {
            d.colour = {float((accent >> 16) & 0xFF) / 255.0f, float((accent >> 8) & 0xFF) / 255.0f,
                        float(accent & 0xFF) / 255.0f, 1.0f};
        });
        publishPainterData();
    }
    if (anims[3].running.load())
        markPainterDirty();
    bool pending = false;
    const int mode = options.entryMode;
    if (mode == entrySingleKeystroke)
    {
        if (typingTimerActive && clockMs() - lastKeystrokeMs > 250.0)
        {
            typingTimerActive = false;
            guarded([this] { commitTypedEntry(); });
        }
    }
    else if ((mode == entryNumber || mode == entryNumberOrNote || mode == entryRatio) && typedText.isNotEmpty())
        pending = true;
    const bool stepping = std::any_of(anims.begin(), anims.end(), [](const auto& a) { return a.stepping(); });
    if (!stepping && !force && !pending)
        return false;
    updatePainterData();
    scaffold->dirty = true;
    painter->dispatchAnimationEvents();
    return true;
}

void QelControl::setVisible(bool shouldBeVisible)
{
    wantVisible = shouldBeVisible;
    const bool hidden = parameter != nullptr && parameter->hidden.load();
    QelComponent::setVisible(shouldBeVisible && !hidden);
}

bool QelControl::hitTest(int x, int y)
{
    for (const ProductRect& r : descriptor.passThroughRects)
        if (r.width > 0 && r.height > 0 && float(x) >= r.x && float(x) <= r.x + r.width && float(y) >= r.y
            && float(y) <= r.y + r.height)
            return false;
    return QelComponent::hitTest(x, y);
}

bool QelControl::hitTestActiveArea(juce::Point<float> p)
{
    const ProductRect& r = descriptor.activeArea;
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

void QelControl::focusGained(FocusChangeType cause)
{
    guarded([&] {
        if (cause == focusChangedByMouseClick)
            focusClickTime = juce::Time::currentTimeMillis();
        forgetHeldKeys();
        needsUpdate = true;
    });
}

void QelControl::focusLost(FocusChangeType)
{
    guarded([&] {
        if (tapRecord)
            tapRecord->clear();
        cancelTypedEntry();
        releaseAllKeys();
        if (parameter != nullptr && parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
            parameter->endGesture(QelAudioParameter::sourceKeyboard);
        needsUpdate = true;
    });
}

// ---------------------------------------------------------------------------
// Hover and tooltip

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
    guarded([&] {
        tooltipMouseEnter();
        markHovered(true);
    });
}

void QelControl::mouseMove(const juce::MouseEvent& event)
{
    guarded([&] { tooltipMouseMove(hitTestActiveArea(event.position), tooltipsEnabled.load()); });
}

void QelControl::mouseExit(const juce::MouseEvent&)
{
    guarded([&] {
        markHovered(false);
        tooltipMouseExit();
    });
}

// ---------------------------------------------------------------------------
// Control input

StepRatio QelControl::stepRatio(unsigned index, GranularityMode mode, float value)
{
    return QelControlGrid::stepRatio(index, mode, value);
}

float QelControl::snapToStep(unsigned index, GranularityMode mode, float real)
{
    return QelControlGrid::snapToStep(index, mode, real);
}

float QelControl::quantizeValue(unsigned index, GranularityMode mode, float normalised)
{
    return QelControlGrid::quantizeValue(index, mode, normalised, paramDescriptors.at(index).coarseValues);
}

QelControlGrid::Step QelControl::nextStep(unsigned index, bool up, float real)
{
    return QelControlGrid::nextStep(index, up, real);
}

float QelControl::nextValueUp(GranularityMode mode, float real) const
{
    return QelControlGrid::nextValue(index, mode, true, real, options.wrapAround, descriptor.coarseValues);
}

float QelControl::nextValueDown(GranularityMode mode, float real) const
{
    return QelControlGrid::nextValue(index, mode, false, real, options.wrapAround, descriptor.coarseValues);
}

QelControl::GranularityMode QelControl::granularityFor(const juce::ModifierKeys& m) const
{
    return GranularityMode(
        QelControlGrid::granularityFor(m.isCommandDown(), m.isShiftDown(), m.isAltDown(), granularityPref.load()));
}

bool QelControl::acceptsStep(GranularityMode mode, float from, float to)
{
    return QelControlGrid::acceptsStep(index, descriptor.valueKind, descriptor.controlKind, mode, from, to);
}

void QelControl::stepUp(const KeyRecord& record)
{
    cancelTypedEntry();
    const GranularityMode mode = granularityFor(record.key.getModifiers());
    const float c = heldRealValue();
    float f = nextValueUp(mode, c);
    if (descriptor.automationKind == 1 && parameter != nullptr)
    {
        // Every candidate is tried at most once: the walk ends at the bound
        // or, with wrap-around, after a full turn.
        const int limit = int(descriptor.maxValue - descriptor.minValue) + 2;
        for (int i = 0; (!parameter->isValueAllowed(f) || !acceptsStep(mode, c, f)); ++i)
        {
            if ((!options.wrapAround && f >= descriptor.maxValue) || i > limit)
                return;
            f = nextValueUp(mode, f);
        }
    }
    setRealValue(false, f);
}

void QelControl::stepDown(const KeyRecord& record)
{
    cancelTypedEntry();
    const GranularityMode mode = granularityFor(record.key.getModifiers());
    const float c = heldRealValue();
    float f = nextValueDown(mode, c);
    if (descriptor.automationKind == 1 && parameter != nullptr)
    {
        const int limit = int(descriptor.maxValue - descriptor.minValue) + 2;
        for (int i = 0; (!parameter->isValueAllowed(f) || !acceptsStep(mode, c, f)); ++i)
        {
            if ((!options.wrapAround && f <= descriptor.minValue) || i > limit)
                return;
            f = nextValueDown(mode, f);
        }
    }
    setRealValue(false, f);
}

void QelControl::handleArrowKey(const KeyRecord& record)
{
    if (parameter == nullptr)
        return;
    if (!record.repeat)
        parameter->beginGesture(QelAudioParameter::sourceKeyboard);
    const int code = record.key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepUp(record);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepDown(record);
}

bool QelControl::handleKeyUp(const KeyRecord& record)
{
    if (!isArrowKey(record.key.getKeyCode()))
        return false;
    if (parameter != nullptr && parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
        parameter->endGesture(QelAudioParameter::sourceKeyboard);
    return true;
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

void QelControl::giveFocusToEditor()
{
    qelGiveFocusToEditor(*this);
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
    guarded([&] { handleMouseDown(event); });
}

void QelControl::mouseUp(const juce::MouseEvent& event)
{
    guarded([&] {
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
    guarded([&] {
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

// ---------------------------------------------------------------------------
// Keys and typed entry

bool QelControl::isKeyHandlerFor(juce::Component* origin)
{
    if (keyHandlingSuspended || origin == nullptr)
        return false;
    return origin == this;
}

bool QelControl::handleKeyDown(const KeyRecord& record)
{
    if (!ownsKeyboardFocus())
        return false;
    const int code = record.key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        commitTypedEntry();
        const auto keys = record.key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
        moveKeyboardFocusToSibling(keys != juce::ModifierKeys::shiftModifier);
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        const bool committed = commitTypedEntry();
        if (doubleClickEntry == 1)
        {
            giveFocusToEditor();
            return true;
        }
        return committed;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        cancelTypedEntry();
        giveFocusToEditor();
        return true;
    }
    if (code == juce::KeyPress::backspaceKey)
        return backspace();
    if (isArrowKey(code))
    {
        cancelTypedEntry();
        handleArrowKey(record);
        return true;
    }
    return typeCharacter(record.key.getTextCharacter());
}

bool QelControl::typeCharacter(juce::juce_wchar c)
{
    const int mode = options.entryMode;
    if (typedText.isEmpty())
    {
        if (c == 96)
        {
            commitTypedEntry();
            moveKeyboardFocusToSibling(false);
            return true;
        }
        if ((c == 't' || c == 'T') && options.tapTempo)
        {
            tap(1, clockMs());
            return true;
        }
    }
    auto appendCharacter = [this, c] {
        setTypedText(typedText + juce::String::charToString(c));
        markPainterDirty();
        caretPhase = 0.0f;
    };
    if (mode == entrySingleKeystroke)
    {
        if (c < '0' || c > '9')
            return false;
        if (typedText.length() >= int(QelTypedEntry::maxTextLength))
            return true;
        appendCharacter();
        if (QelTypedEntry::waitsForSecondDigit(index, descriptor.excludedIntegers))
        {
            typingTimerActive = true;
            lastKeystrokeMs = clockMs();
        }
        else
            commitTypedEntry();
        return true;
    }
    if (mode == entryNone)
        return false;
    if (typedText.isEmpty() && (c == 0 || juce::CharacterFunctions::isWhitespace(c)))
        return false;
    if (c > 0 && c < 128)
    {
        const std::string candidate = (typedText + juce::String::charToString(c)).toStdString();
        if (QelTypedEntry::accepts(mode, acceptsNoteValues, candidate))
        {
            appendCharacter();
            return true;
        }
    }
    return typedText.isNotEmpty();
}

bool QelControl::backspace()
{
    const int mode = options.entryMode;
    if ((mode == entryNumber || mode == entryNumberOrNote || mode == entryRatio) && typedText.isNotEmpty())
    {
        setTypedText(typedText.dropLastCharacters(1));
        markPainterDirty();
        caretPhase = 0.0f;
        return true;
    }
    return false;
}

void QelControl::cancelTypedEntry()
{
    const int mode = options.entryMode;
    if (mode == entryNone)
        return;
    typingTimerActive = false;
    setTypedText({});
    if (mode == entryNumber || mode == entryNumberOrNote || mode == entryRatio)
    {
        markPainterDirty();
        needsUpdate = true;
    }
}

bool QelControl::commitTypedEntry()
{
    if (typedText.isEmpty())
        return false;
    const std::string text = typedText.toStdString();
    const int mode = options.entryMode;
    const auto source = QelAudioParameter::sourceKeyboard;
    const bool leaveOpen = descriptor.momentary == 1;
    if (mode == entrySingleKeystroke)
    {
        typingTimerActive = false;
        setTypedText({});
        markPainterDirty();
        const auto first = QelTypedEntry::singleKeystrokeIndex(text);
        if (!first || parameter == nullptr)
            return true;
        float v = snapToStep(index, fine, *first);
        if (!parameter->isValueAllowed(v))
        {
            std::optional<float> below, above;
            for (float x = v - 1.0f; x >= descriptor.minValue; x -= 1.0f)
                if (parameter->isValueAllowed(x))
                {
                    below = x;
                    break;
                }
            for (float x = v + 1.0f; x <= descriptor.maxValue; x += 1.0f)
                if (parameter->isValueAllowed(x))
                {
                    above = x;
                    break;
                }
            if (!below && !above)
                return true;
            if (below && above)
                v = (v - *below) < (*above - v) ? *below : *above;
            else
                v = below ? *below : *above;
        }
        parameter->beginGesture(source);
        setRealValue(true, v);
        if (!leaveOpen)
            parameter->endGesture(source);
        painter->animations[2].start();
        return true;
    }

    QelTypedEntry::Context context;
    context.mode = mode;
    context.valueKind = descriptor.valueKind;
    context.acceptsNoteValues = acceptsNoteValues;
    if (hostTempo.isValid())
        context.hostTempo = hostTempo.get();
    context.patterns = &descriptor.entryPatterns;
    context.valueList = &descriptor.entryValues;
    context.minValue = descriptor.minValue;
    context.maxValue = descriptor.maxValue;
    const std::optional<double> value = QelTypedEntry::parse(text, context);
    setTypedText({});
    markPainterDirty();
    needsUpdate = true;
    if (!value || parameter == nullptr)
        return false;
    parameter->beginGesture(source);
    setRealValue(true, float(*value));
    if (!leaveOpen)
        parameter->endGesture(source);
    return true;
}

uint32_t QelControl::accentOf(const ParamDescriptor& d, int colourScheme)
{
    return qelControlColourFromChannels(colourScheme == 1 ? d.darkColour : d.lightColour);
}

uint32_t QelControl::controlTextColour(const ParamDescriptor& d, int colourScheme, bool dimmed)
{
    uint32_t colour = 0xFFFFFFFFu;
    const bool accent = (d.controlKind == 6 && (d.controlStyle == 1 || d.controlStyle == 9 || d.controlStyle == 11))
                        || (d.controlKind == 0 && (d.controlStyle == 1 || d.controlStyle == 11));
    if (accent)
        colour = accentOf(d, colourScheme);
    if (dimmed)
        colour &= 0x00FFFFFFu;
    return colour;
}

void QelControl::appendValueText(TextRunList& list, const ValueTextSpec& spec)
{
    const auto& styles = descriptor.valueTextStyles;
    static const ParamDescriptor::ValueTextStyle fallbackStyle{QelNumbers, 17.0f, {}};
    const ParamDescriptor::ValueTextStyle* style = styles.empty() ? &fallbackStyle : &styles[0];
    std::string number, unit;
    bool allowed = true;
    if (spec.typed)
    {
        juce::String t = spec.text.isValid() ? spec.text.get() : juce::String();
        if (t.length() > 1 && t[1] == '#')
            t = t.substring(0, 1) + unitSymbolText("#", 0) + t.substring(2);
        else if (t.length() > 1 && t[1] == 'b')
            t = t.substring(0, 1) + unitSymbolText("b", 0) + t.substring(2);
        number = t.toUpperCase().toStdString();
    }
    else
    {
        const float value = spec.value.isValid() ? spec.value.get() : getRealValue();
        allowed = parameter == nullptr || parameter->isValueAllowed(value);
        if (spec.part != 2)
        {
            std::pair<std::string, bool> formatted;
            try
            {
                formatted = formatValueText(index, value);
            }
            catch (const std::exception&)
            {
                // A value past the names or an index past the table: the
                // plain number rather than an exception in a timer callback.
                formatted = {juce::String(value, 2).toStdString(), false};
            }
            number = formatted.first;
            if (formatted.second && styles.size() > 1)
                style = &styles[1];
        }
        if (spec.part != 1)
        {
            std::string u;
            try
            {
                u = getUnitText(index, value);
            }
            catch (const std::exception&)
            {
            }
            if (!u.empty())
            {
                const int symbolMode = style->fontId == 13 ? (descriptor.controlKind == 0 ? 2 : 1) : 0;
                unit = unitSymbolText(juce::String::fromUTF8(u.c_str()), symbolMode).toStdString();
            }
        }
    }
    uint32_t colour = controlTextColour(descriptor, painterStaged().colourScheme, painterStaged().dimmed);
    if (!allowed)
        colour = withAlphaScaled(colour, 0.5f);

    list.runs.clear();
    list.totalWidth = 0;
    list.ready = false;
    list.alignment = descriptor.valueTextAlignment;
    const float size = style->fontSize;
    if (!number.empty())
        list.append(number, styleOf(*style, colour, size));
    if (!unit.empty())
    {
        float unitSize = size;
        if (style->fontId != 13)
            list.append(" ", styleOf(*style, colour, size * 0.25f));
        else
            unitSize = size - 1.0f;
        list.append(unit, QelTextStyle(QelNumbers, withAlphaScaled(colour, 0.6f), 1, 0xFF111111, 0, unitSize));
    }
    if (spec.typed)
    {
        // One 66th of a period per rebuild, kept on the 66-step grid: summing
        // 0.015151517 in float falls short of 1 after 66 steps and would show
        // the caret in 32 of 66 rebuilds, drifting further each period.
        const float old = caretPhase.load();
        const long step = std::isfinite(old) ? (std::lround(old * 66.0f) + 1) % 66 : 0;
        const float phase = float(step) / 66.0f;
        caretPhase = phase;
        const uint32_t caretColour = phase < 0.5f ? colour : (colour & 0x00FFFFFFu);
        list.append("|", QelTextStyle(QelNumbers, caretColour, 1, 0xFF111111, 0, size));
    }
    list.ready = true;
}

QelControl::TextExtent QelControl::buildValueText()
{
    auto text = std::make_shared<QelControlTextData>();
    if (typedText.isNotEmpty())
    {
        ValueTextSpec spec;
        spec.typed = true;
        spec.text.set(typedText);
        appendValueText(text->primary, spec);
    }
    else
    {
        const float v = getRealValue();
        ValueTextSpec spec;
        spec.value.set(v);
        if (isSketchControl)
        {
            spec.part = 1;
            appendValueText(text->primary, spec);
            spec.part = 2;
            appendValueText(text->secondary, spec);
        }
        else
            appendValueText(text->primary, spec);
    }
    TextExtent extent;
    bool first = true;
    float right = 0;
    for (const TextRun& run : text->primary.runs)
    {
        if (first)
        {
            extent.left = run.bounds.left();
            right = run.bounds.right();
            first = false;
        }
        else
        {
            extent.left = std::min(extent.left, run.bounds.left());
            right = std::max(right, run.bounds.right());
        }
    }
    extent.width = first ? 0.0f : right - extent.left;
    painterStaged().textData = std::move(text);
    publishPainterData();
    textDirty = false;
    return extent;
}

// ---------------------------------------------------------------------------
// QelBlankControl

QelControl::Options QelBlankControl::makeOptions(const ParamDescriptor& d)
{
    Options o;
    o.entryMode = entryNone;
    o.gestureOnPress = true;
    o.addTapFlags(d);
    return o;
}

QelBlankControl::QelBlankControl(QelAudioParameter* parameter, unsigned index)
    : QelBlankControl(parameter, index, tableRow(index))
{
}

QelBlankControl::QelBlankControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& descriptor)
    : QelControl(parameter, index, makeOptions(descriptor), descriptor)
{
    finishConstruction();
}
