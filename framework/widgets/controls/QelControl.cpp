// QelControl: construction, the values and state it shows, its animation
// step, visibility, hit testing and focus; and QelBlankControl. Its mouse,
// keys, steps and painting each have a file of their own beside this one.

#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelTapTempo.h"
#include "framework/widgets/controls/QelTypedEntry.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelLanguage.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// Bounds-checked access: an index outside the table throws std::out_of_range. Both constructors
// that take only an index call this while building the arguments for the constructor they delegate
// to, so a bad index fails before any base or member exists.
const ParamDescriptor& tableRow(unsigned index)
{
    return paramDescriptors.at(index);
}

// A steady clock is not moved by changes to the system time. Its epoch is arbitrary, so only
// differences between two readings mean anything.
double steadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

QelControl::QelControl(QelAudioParameter* parameter_, unsigned index_, Options options_)
    : QelControl(parameter_, index_, options_, tableRow(index_))
{
}

// The comma expression given to QelFocusRing is a range check: paramSpecs.at throws on a bad index
// before any member is set, even when the caller supplies its own descriptor. The descriptor
// member is a copy, while tableDescriptor keeps the caller's address for the painter.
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
    // The array has no initialiser in the class, so each flag gets a defined value here, before
    // updateInactiveState can read it.
    for (auto& flag : disabledBy)
        flag.store(false);
    displayValue.store(parameter != nullptr ? parameter->getValue() : 0.0f);
    // The table lists which controls a parameter deactivates, and this turns the relation round.
    // If parameter 3 has 7 among its inactiveTargets, the control with index 7 stores
    // linkedParameters[3] = true. updateInactiveState then looks for a linked parameter that is
    // not disabled.
    if (descriptor.inactiveCascade == 1)
    {
        const auto& excluded = descriptor.cascadeExcluded;
        for (unsigned i = 0; i < 23; ++i)
        {
            // Excluded parameters stay out of the links because updateInactiveState gives them the
            // opposite role: a single disabled one is enough to make the control inactive.
            if (std::find(excluded.begin(), excluded.end(), int32_t(i)) != excluded.end())
                continue;
            const auto& targets = paramDescriptors[i].inactiveTargets;
            if (std::find(targets.begin(), targets.end(), int32_t(index)) != targets.end())
                linkedParameters[i].store(true);
        }
    }
    if (options.tapTempo)
    {
        // The record exists only with the tapTempo option, so code that uses it has to test the
        // pointer first, as focusLost does.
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

// Kept out of the base constructor because virtual calls made there would reach only the base
// versions of updateMouseCursor and valueChanged. Called from a kind's constructor, they reach
// that kind's overrides. The painter must be installed by then, since the first step writes to it.
void QelControl::finishConstruction()
{
    if (descriptor.firstElementAlwaysShown)
        painter->animations[0].animateProgress = false;
    updateMouseCursor();
    // Forced because hostDriven already starts as false: without the force the call would see no
    // change and return before reading the parameter's state.
    setHostDriven(false, true);
    valueChanged();
    updateAnimation(true);
}

QelControl::~QelControl()
{
    removeKeyListener(this);
    // A window closed during a drag or with an arrow key held: no mouse-up or
    // key-up will come, and the host must still hear the gesture end.
    qelGuarded([&] {
        if (parameter == nullptr)
            return;
        // Without gestureOnPress the mouse press opened no gesture here, so there is none to
        // close.
        if (dragging && options.gestureOnPress)
            parameter->endGesture(QelAudioParameter::sourceMouse);
        if (parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
            parameter->endGesture(QelAudioParameter::sourceKeyboard);
    });
}

bool QelControl::setDisplayValue(float normalised)
{
    const float old = displayValue.load();
    if (!(normalised != old))
        return false;
    // Stored before valueChanged runs, so that an override reading displayValue or getRealValue
    // gets the new number.
    displayValue.store(normalised);
    painterStaged().value = normalised;
    publishPainterData();
    painter->animations[0].start();
    valueChanged();
    markPainterDirty();
    return true;
}

// Three cases set the enabled state and this control's own entry in disabledBy. With no parameter
// or a disabled one, the control is disabled and its flag set. With linkActive set, the flag is
// cleared and the control is enabled unless the host drives it. With linkActive clear, the control
// is disabled and its flag set.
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
    // The exchange stores the new flag and returns the old one, so the inactive state is worked
    // out again only when the flag really changed.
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

// Without the cascade, one set flag among the 23 makes the control inactive. With it, the control
// is active only while its own flag and those of the excluded parameters are clear and at least
// one linked parameter is not disabled. With links 3 and 5, disabling 3 alone changes nothing, but
// disabling both makes it inactive. With no links it is inactive.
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
        // The range is tested before the value is used as an array index, so negative entries and
        // those above 22 are skipped.
        for (int32_t i : descriptor.cascadeExcluded)
            if (i >= 0 && i < 23 && disabledBy[size_t(i)].load())
                active = false;
        bool anyLink = false;
        for (const auto& [i, on] : linkedParameters)
            if (on.load() && i < 23 && !disabledBy[i].load())
                anyLink = true;
        isInactive = !(active && anyLink);
    }
    // Animation 1 starts only on a change; updateAnimation then moves inactiveAmount toward 1 or
    // 0.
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
    // No animation is started for the lock marker, so this flag is what makes the next
    // updateAnimation do a full pass.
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

// True means the value was handed to the parameter, not that the parameter now holds it. No
// gesture is opened here, so that is left to the caller.
bool QelControl::writeNormalisedWithNotification(float normalised)
{
    if (parameter == nullptr || !std::isfinite(normalised))
        return false;
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(parameter->getValue());
    return true;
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
    // markHovered does nothing while hover markers are off, so a hover already showing has to be
    // cleared here.
    if (!hoverMarkers)
        staged.hovered = false;
    publishPainterData();
    markPainterDirty();
    needsUpdate = true;
}

bool QelControl::updateAnimation(bool force, bool showing)
{
    // Returns before needsUpdate is read, so a request made while the control is not showing stays
    // set until a pass that is shown or forced.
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
        // Splits the packed colour into channels from 0 to 1: 0xFF8000 gives red 1.0, green about
        // 0.502 and blue 0. The alpha is fixed at 1, whatever the top byte holds.
        focusRing->modify([accent](QelFocusRing::Data& d) {
            d.colour = {float((accent >> 16) & 0xFF) / 255.0f, float((accent >> 8) & 0xFF) / 255.0f,
                        float(accent & 0xFF) / 255.0f, 1.0f};
        });
        publishPainterData();
    }
    if (anims[3].running.load())
        markPainterDirty();
    // Text still being typed keeps the passes going even when no animation is stepping.
    bool pending = false;
    const int mode = options.entryMode;
    if (mode == entrySingleKeystroke)
    {
        // The entry is committed once more than 250 ms have passed since the last keystroke: after
        // a key at 1000, a pass at 1250 still waits and one at 1251 commits. The timer flag is
        // cleared first, so a commit that throws is not tried again on each pass.
        if (typingTimerActive && clockMs() - lastKeystrokeMs > 250.0)
        {
            typingTimerActive = false;
            qelGuarded([this] { commitTypedEntry(); });
        }
    }
    else if (QelTypedEntry::holdsText(mode) && typedText.isNotEmpty())
        pending = true;
    const bool stepping = std::any_of(anims.begin(), anims.end(), [](const auto& a) { return a.stepping(); });
    if (!stepping && !force && !pending)
        return false;
    updatePainterData();
    scaffold->dirty = true;
    painter->dispatchAnimationEvents();
    return true;
}

// wantVisible keeps what the caller asked for, even when the parameter's hidden flag overrides it
// and the component stays hidden.
void QelControl::setVisible(bool shouldBeVisible)
{
    wantVisible = shouldBeVisible;
    const bool hidden = parameter != nullptr && parameter->hidden.load();
    QelComponent::setVisible(shouldBeVisible && !hidden);
}

bool QelControl::hitTest(int x, int y)
{
    // Points in these rectangles are reported as misses. Both edges count: with x 10 and width 5,
    // positions 10 to 15 all miss. Rectangles without a positive width and height are skipped.
    for (const ProductRect& r : descriptor.passThroughRects)
        if (r.width > 0 && r.height > 0 && float(x) >= r.x && float(x) <= r.x + r.width && float(y) >= r.y
            && float(y) <= r.y + r.height)
            return false;
    return QelComponent::hitTest(x, y);
}

// Left and top edges belong to the area, right and bottom do not: with x 10 and width 5, 15 is
// already outside. An area of zero width or height therefore contains no point.
bool QelControl::hitTestActiveArea(juce::Point<float> p)
{
    const ProductRect& r = descriptor.activeArea;
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

void QelControl::focusGained(FocusChangeType cause)
{
    qelGuarded([&] {
        if (cause == focusChangedByMouseClick)
            focusClickTime = juce::Time::currentTimeMillis();
        forgetHeldKeys();
        needsUpdate = true;
    });
}

// Unfinished typed text is dropped, not committed. An arrow key still held may send its key-up
// elsewhere, so an open keyboard gesture is ended here. Its count is read after releaseAllKeys, so
// a gesture already closed is not ended twice.
void QelControl::focusLost(FocusChangeType)
{
    qelGuarded([&] {
        if (tapRecord)
            tapRecord->clear();
        cancelTypedEntry();
        releaseAllKeys();
        if (parameter != nullptr && parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
            parameter->endGesture(QelAudioParameter::sourceKeyboard);
        needsUpdate = true;
    });
}

void QelControl::giveFocusToEditor()
{
    qelGiveFocusToEditor(*this);
}

// Static, because the constructor needs the result for its base initialiser, before the object
// exists.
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
    // The base constructor does not do this itself, so it has to come last here.
    finishConstruction();
}
