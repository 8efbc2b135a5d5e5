/*
 * Hosts the animated display inside a JUCE component, carrying settings, play position and input
 * to it and parameter changes back to the processor. Settings wait as a value with a changed flag;
 * update takes the flags, passes the values on, then polls and prepares, after which drawBackings
 * and the composite functions make the picture. updateAudioParams builds or drops the display, and
 * a new one receives the stored settings through initializeSketch. Mouse events pass under the
 * mutex to the display, which fills two reused lists that are then applied to the parameters. The
 * display can be null, so the entry points test it; the apply helpers rely on their caller for
 * that.
 */
#include "framework/ui/sketch/QelSketchPublic.h"

#include "dsp/MeterMessaging.h"
#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/sketch/TWL0004QelSketch.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelSketchControl.h"

#include <climits>

namespace
{
// Decides whether a display can exist: a zero block size, sample rate or channel count makes
// updateAudioParams drop it. A NaN sample rate fails the comparison too.
bool validParams(const QelAudioProcessor::AudioParamsForUI& p)
{
    return p.internalBlockSize > 0 && p.internalSampleRate > 0.0 && p.numInputChannels > 0
        && p.numOutputChannels > 0;
}

// The index comes from a sketch's record, so it is checked before the array is touched. The result
// may still be null, and callers test for that.
QelAudioParameter* parameterAt(const std::array<QelAudioParameter*, numParams>& parameters, unsigned index)
{
    if (index >= unsigned(numParams))
        throw std::out_of_range("array::at");
    return parameters[index];
}
} // namespace

QelSketchPublic::QelSketchPublic(QelAudioProcessor& processor, bool gpuAcceleration)
    : QelFocusRing(0xFFFFFFFFu), gpuPreference(gpuAcceleration)
{
    focusRing->modify([](Data& d) { d.inset = 2.5f; });
    quantizeValue = [](unsigned index, int mode, float v) {
        return QelControl::quantizeValue(index, QelControl::GranularityMode(mode), v);
    };
    const auto& list = processor.getParameters();
    // Slots stay null where the processor has fewer than numParams parameters or where one is of
    // another type.
    for (int i = 0; i < numParams && i < list.size(); ++i)
        parameters[size_t(i)] = dynamic_cast<QelAudioParameter*>(list[i]);
    // Both lists are cleared after use, never shrunk, so events that yield up to numParams records
    // need no allocation.
    pendingChanges.reserve(numParams);
    gestureList.reserve(numParams);
    setWantsKeyboardFocus(true);
    // Clicks land on this component itself, not on its child components; the display works out
    // which sketch is hit.
    setInterceptsMouseClicks(true, false);
    setMouseClickGrabsKeyboardFocus(true);
}

QelSketchPublic::~QelSketchPublic()
{
    // The controls are shared and may outlive this component, so they must let go of keyForwarder,
    // a member about to be destroyed.
    for (auto& control : sketchControls)
        if (control)
            control->removeKeyListener(&keyForwarder);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The display was built with a raw pointer to this channel, so the channel is detached before
    // the display goes.
    if (meterChannel)
        detachChannel(meterChannel.get());
    display.reset();
}

// Exact comparison, floating-point rates included: any difference in these fields makes
// updateAudioParams rebuild the display.
bool QelSketchPublic::sameAudioParams(const QelAudioProcessor::AudioParamsForUI& a,
                                      const QelAudioProcessor::AudioParamsForUI& b)
{
    return a.internalBlockSize == b.internalBlockSize && a.hostBlockSize == b.hostBlockSize
        && a.internalSampleRate == b.internalSampleRate && a.hostSampleRate == b.hostSampleRate
        && a.numInputChannels == b.numInputChannels && a.numOutputChannels == b.numOutputChannels
        && a.latencySamples == b.latencySamples && a.inputLayoutIndex == b.inputLayoutIndex
        && a.outputLayoutIndex == b.outputLayoutIndex;
}

// Accepts null, so updateAudioParams can pass the old and the new channel without testing either.
void QelSketchPublic::detachChannel(MeterMessaging* channel)
{
    if (channel == nullptr)
        return;
    channel->detach();
    channel->setDetached(true);
}

void QelSketchPublic::updateAudioParams(std::weak_ptr<MeterMessaging> channelRef,
                                        const QelAudioProcessor::AudioParamsForUI& params)
{
    // An expired reference gives a null channel; the display is then built without a meter source.
    auto channel = channelRef.lock();
    // hasDisplayParams lets the first call through even when the parameters happen to equal the
    // initial audioParams.
    if (hasDisplayParams && channel == meterChannel && sameAudioParams(params, audioParams))
        return;
    // Both channels are detached before the swap; the new one is opened again only once its
    // display exists.
    detachChannel(meterChannel.get());
    detachChannel(channel.get());

    std::lock_guard<std::recursive_mutex> lock(mutex);
    meterChannel = channel;
    if (validParams(params))
    {
        if (display)
            display->releaseGPUResources();
        // The old display stays in place until the new one is complete, so a constructor that
        // throws does not leave a null display.
        auto made = std::make_unique<TWL0004QelSketch>(QelSketchAbstract::Config{822, 404, gpu}, params,
                                                       meterChannel.get());
        display = std::move(made);
        ++displaysBuilt;
        if (meterChannel)
            meterChannel->setDetached(false);
        // The controls go in before initializeSketch, which pushes the focus, colours and control
        // states into the children.
        display->setSketchControls(sketchControls);
        rebuild = true;
        initializeSketch();
        audioParams = params;
        hasDisplayParams = true;
    }
    else
    {
        if (display)
        {
            display->releaseGPUResources();
            display.reset();
        }
        // Unusable parameters are remembered as well, so a repeat of the same call returns early.
        audioParams = params;
        hasDisplayParams = true;
    }
}

// Only reads the flags; updateDisplay clears them. The atomics are tested first, so the mutex is
// taken only when none of them already asks for a frame.
bool QelSketchPublic::wantsFrame()
{
    if (pollFlag.load() || rebuild.load() || controlStatesChanged.load() || advancedPaneOpen.changed.load()
        || language.changed.load() || darkMode.changed.load() || metering.changed.load()
        || doubleClickKeyEntry.changed.load() || focusedParameter.changed.load())
        return true;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The meters' news shows only while metering is on; the rings left
    // undrained meanwhile overflow, and the drain when metering comes back
    // delivers each meter's newest item only.
    return display == nullptr || (metering.value.load() && meterChannel != nullptr && meterChannel->hasNewItems());
}

void QelSketchPublic::applyFocusedParameter()
{
    // A new display starts at -1, so with no focused parameter this returns at once and the
    // children keep their own initial value.
    const int32_t index = currentFocusedParameter;
    if (index == display->focusedParameter)
        return;
    display->focusedParameter = index;
    for (auto& child : display->children)
        child->setFocusedParameter(index);
}

void QelSketchPublic::applyMeteringSetting()
{
    const bool on = metering.value.load();
    if (on)
    {
        // Every child is reset before any of them hears of the change in the second loop.
        // Switching metering off skips the reset.
        for (auto& child : display->children)
            child->reset();
        display->forceRedraw = true;
        // Stamped with the display's own clock, which a test may replace, so the time compares
        // with later readings of it.
        display->lastForcedRedraw = display->now();
    }
    for (auto& child : display->children)
    {
        child->meteringEnabled = on;
        child->meteringChanged();
        child->redrawAll = true;
    }
}

void QelSketchPublic::applyDoubleClickKeyEntry()
{
    // The setting is an integer, and only 1 counts as on.
    const bool on = doubleClickKeyEntry.value.load() == 1;
    display->doubleClickKeyEntry = on;
    for (auto& child : display->children)
        child->doubleClickKeyEntry = on;
}

void QelSketchPublic::applyDarkMode()
{
    const bool dark = darkMode.value.load() == 1;
    for (auto& child : display->children)
    {
        // Sketches inside the sidebar area keep their light colours in dark mode, though they are
        // still notified and redrawn.
        child->darkColours = dark && !child->insideSidebarArea;
        child->darkModeChanged();
        child->redrawAll = true;
    }
    display->darkModeChanged();
}

void QelSketchPublic::applyControlStatesFromEditor(bool published)
{
    // Before the first publication there is no record worth applying, so a new display keeps its
    // own control states.
    if (!published)
        return;
    // A record read once stays the front one until a newer one arrives.
    display->applyControlStates(publishedStates.read());
}

// Gives a fresh display the settings its predecessor had been told about. The changed flags are
// left alone, so updateDisplay may apply a pending setting a second time.
void QelSketchPublic::initializeSketch()
{
    if (!display)
        return;
    // The lookup captures this component, so the display must not outlive it; it gives null for a
    // parameter without a control.
    display->controlLookup = [this](unsigned index) -> QelControl* {
        const auto found = controlsByIndex.find(index);
        return found != controlsByIndex.end() ? found->second : nullptr;
    };
    display->advancedPaneOpen = advancedPaneOpen.value.load();
    display->advancedPaneChanged();
    currentFocusedParameter = focusedParameter.value.load();
    applyFocusedParameter();
    applyMeteringSetting();
    applyDoubleClickKeyEntry();
    // Sent whether or not positionChanged is set, since a new display has not heard the current
    // position.
    display->setHostPosition(ppqPosition, bpm);
    applyDarkMode();
    for (auto& child : display->children)
    {
        child->language = language.value.load();
        child->redrawAll = true;
    }
    applyControlStatesFromEditor(controlStatesEverPublished);
}

void QelSketchPublic::update(juce::OpenGLContext* context)
{
    // Nothing may leave the render callback: a display that fails in its
    // update (pixel memory, say) shows its previous textures this frame.
    try
    {
        updateDisplay(context);
    }
    catch (...)
    {
        // Without this, wantsFrame would go on asking for frames and each one would retry the
        // failed rebuild.
        rebuild = false;
    }
}

void QelSketchPublic::updateDisplay(juce::OpenGLContext* context)
{
    if (!display)
        return;
    // The flag is taken before the value is read. Clearing it afterwards could wipe out a change
    // that arrived in between. The settings below follow the same order.
    if (advancedPaneOpen.changed.exchange(false))
    {
        display->advancedPaneOpen = advancedPaneOpen.value.load();
        display->advancedPaneChanged();
    }
    if (language.changed.exchange(false))
        for (auto& child : display->children)
        {
            child->language = language.value.load();
            child->redrawAll = true;
        }
    if (darkMode.changed.exchange(false))
        applyDarkMode();
    if (focusedParameter.changed.exchange(false))
    {
        currentFocusedParameter = focusedParameter.value.load();
        applyFocusedParameter();
    }
    if (metering.changed.exchange(false))
        applyMeteringSetting();
    if (doubleClickKeyEntry.changed.exchange(false))
        applyDoubleClickKeyEntry();
    if (positionChanged)
    {
        positionChanged = false;
        display->setHostPosition(ppqPosition, bpm);
    }
    // setControlState publishes before it raises this flag, so the record read here is at least as
    // new as the flag.
    if (controlStatesChanged.exchange(false))
    {
        controlStatesEverPublished = true;
        applyControlStatesFromEditor(true);
    }
    // The exchange consumes the poll request, so one request leads to one poll however many frames
    // follow.
    display->pollParameters(pollFlag.exchange(false), cells);
    display->uiScale = uiScale;
    display->prepare(context, rebuild.load());
    // Cleared only after prepare has used it; if prepare throws, update clears it instead.
    rebuild = false;
}

// The full integer range admits sketches of every order. An exception ends this pass only, and the
// callback carries on.
void QelSketchPublic::composite()
{
    if (!display)
        return;
    try
    {
        display->compositeBackings(nullptr, INT32_MIN, INT32_MAX);
    }
    catch (...)
    {
    }
}

bool QelSketchPublic::compositeInto(uint32_t* box, int left, int top, int width, int height) const
{
    // With no display there is nothing to add, so the box is already complete and the quads are
    // not needed.
    if (!display)
        return true;
    try
    {
        return display->compositeBackingsInto(box, left, top, width, height);
    }
    catch (...)
    {
        return false; // the quads draw it then
    }
}

// After an exception the returned area is empty, but the transition and the focus ring still
// advance, so a failing sketch does not stall them.
juce::Rectangle<float> QelSketchPublic::drawBackings()
{
    if (!display)
        return {};
    juce::Rectangle<float> changed;
    try
    {
        changed = display->drawBackings(nullptr, INT32_MIN, INT32_MAX);
    }
    catch (...)
    {
    }
    display->advanceTransition();
    updateFocusRing();
    return changed;
}

// Called only from drawBackings, which has already made sure there is a display.
void QelSketchPublic::updateFocusRing()
{
    if (!hasFocus.load())
        return;
    const TWLSketch::FocusRing ring = display->getFocusRing();
    focusRing->modify([&ring](Data& d) {
        // Must be set before y, whose formula reads it: a ring at y 40 stays at 40 for shapes 0
        // and 2 and moves to 39 for the others.
        d.shape = ring.style;
        d.x = ring.x;
        // The line shapes (1 and 3) sit one unit higher, as the controls
        // place theirs.
        d.y = ring.y - ((d.shape == 0 || d.shape == 2) ? 0.0f : 1.0f);
        d.w = ring.width;
        d.h = ring.height;
        // Splits a packed ARGB value into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives 1,
        // 0, 0 and about 0.502.
        d.colour = {float((ring.colour >> 16) & 0xFF) / 255.0f, float((ring.colour >> 8) & 0xFF) / 255.0f,
                    float(ring.colour & 0xFF) / 255.0f, float((ring.colour >> 24) & 0xFF) / 255.0f};
        d.valid = true;
    });
    // Focus lost meanwhile: the message thread hid the ring before this.
    if (!hasFocus.load())
        focusRing->modify([](Data& d) { d.valid = false; });
}

// An unchanged position and tempo raise no flag. Otherwise the values wait here until
// updateDisplay passes them on.
void QelSketchPublic::setPlayPosition(double ppq, double tempo)
{
    if (ppq == ppqPosition && tempo == bpm)
        return;
    previousPpq = ppqPosition;
    previousBpm = bpm;
    ppqPosition = ppq;
    bpm = tempo;
    positionChanged = true;
}

void QelSketchPublic::releaseGLResources()
{
    if (display)
        display->releaseGPUResources();
    if (meterChannel)
        detachChannel(meterChannel.get());
}

// Keeps the full map and publishes a copy of all of it, so a reader that misses one record loses
// nothing by taking the next. A first "false" for a parameter is also published.
void QelSketchPublic::setControlState(int sketchId, int parameterIndex, bool dimmed)
{
    auto& bySketch = controlStates[sketchId];
    const auto found = bySketch.find(parameterIndex);
    if (found != bySketch.end() && found->second == dimmed)
        return;
    bySketch[parameterIndex] = dimmed;
    publishedStates.staged = controlStates;
    publishedStates.publish();
    controlStatesChanged = true;
}

// Preference 1 gives mode 2, or 1 with shift; any other preference gives 1, or 2 with shift.
// Command alone gives 0. The test is for exact sets, so shift with alt counts as no shift. On
// Windows and Linux JUCE's command modifier is ctrl.
int QelSketchPublic::granularityModeFor(int modifiers, bool useGranularity, int granularityPreference)
{
    if (!useGranularity)
        return 0;
    const int keys = modifiers
                   & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                      | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    const bool coarsePreference = granularityPreference == 1;
    if (keys == juce::ModifierKeys::commandModifier)
        return 0;
    if (keys == juce::ModifierKeys::shiftModifier)
        return coarsePreference ? 1 : 2;
    return coarsePreference ? 2 : 1;
}

void QelSketchPublic::applyChange(const TWLSketch::ParameterChange& change, int mode)
{
    QelAudioParameter* parameter = parameterAt(parameters, change.parameterIndex);
    // NaN is handled first because std::clamp would let it through; 1.3 becomes 1 and -0.2 becomes
    // 0.
    float v = std::isnan(change.normalisedValue) ? 0.0f : std::clamp(change.normalisedValue, 0.0f, 1.0f);
    if (quantizeValue)
        v = quantizeValue(change.parameterIndex, mode, v);
    if (parameter == nullptr)
        return;
    parameter->setValue(v);
    parameter->sendValueChangedMessageToListeners(v);
}

bool QelSketchPublic::handleMouse(int type, const juce::MouseEvent& event)
{
    // Focus changes made further down can come back through focusLost on this same thread, which
    // is why the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!display)
        return false;
    const bool handled = display->dispatchMouse(type, event, &pendingChanges, &gestureList);

    TWLChecked<juce::MouseCursor> cursor;
    if (display->mouseCapture.active)
        cursor = display->children[size_t(display->mouseCapture.child)]->getMouseCursor();
    if (cursor.isValid())
    {
        // Saved once, on the first override; a later cursor must not replace the component's own,
        // which is restored when no capture supplies one.
        if (!savedCursor)
            savedCursor = std::make_unique<juce::MouseCursor>(getMouseCursor());
        setMouseCursor(cursor.get());
    }
    else if (savedCursor)
    {
        setMouseCursor(*savedCursor);
        savedCursor.reset();
    }

    // Records from an event nobody handled are discarded, and guardedMouse offers the event to the
    // parent.
    if (!handled)
    {
        pendingChanges.clear();
        gestureList.clear();
        return false;
    }
    // Only a press that arose here: a sketch control forwards its presses
    // after settling the keyboard focus itself.
    if (type == TWLSketch::mouseDown && event.originalComponent == this)
    {
        // A negative focusedChild means the press left no sketch focused, so the keyboard goes
        // back to the editor.
        if (display->focusedChild.load() < 0)
            qelGiveFocusToEditor(*this);
        else if (!hasKeyboardFocus(false))
            grabKeyboardFocus();
    }
    // During MIDI learn the sketches still see the event and it counts as handled, but no
    // parameter moves and no gesture opens.
    if (midiLearnActive.load())
    {
        pendingChanges.clear();
        gestureList.clear();
        return true;
    }
    // Opened gestures first, then the values, then closed gestures: a press and release within one
    // event still encloses its changes.
    for (const auto& gesture : gestureList)
        if (gesture.open)
            if (auto* parameter = parameterAt(parameters, gesture.parameterIndex))
                parameter->beginGesture(QelAudioParameter::sourceMouse);
    // Read once, so all changes of this event are quantised under the same preference.
    const int preference = granularity.value.load();
    for (const auto& change : pendingChanges)
        applyChange(change, granularityModeFor(change.modifiers, change.useGranularity, preference));
    pendingChanges.clear();
    for (const auto& gesture : gestureList)
        if (!gesture.open)
            if (auto* parameter = parameterAt(parameters, gesture.parameterIndex))
                parameter->endGesture(QelAudioParameter::sourceMouse);
    gestureList.clear();
    return true;
}

void QelSketchPublic::filesDropped(const juce::StringArray& files, int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!display)
        return;
    display->filesDropped(files, x, y, &pendingChanges);
    // The display takes the files either way; only the resulting parameter changes are dropped
    // during MIDI learn. There are no gesture records here, so each change gets its own gesture,
    // with mode 0.
    if (!midiLearnActive.load())
        for (const auto& change : pendingChanges)
        {
            QelAudioParameter* parameter = parameterAt(parameters, change.parameterIndex);
            if (parameter == nullptr)
                continue;
            parameter->beginGesture(QelAudioParameter::sourcePlugin);
            const QelAudioParameter::ScopedGesture gesture(*parameter, QelAudioParameter::sourcePlugin);
            applyChange(change, 0);
        }
    pendingChanges.clear();
}

void QelSketchPublic::forwardToParent(int type, const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // Positions are converted to the parent's coordinates. Types missing from the switch are not
    // forwarded.
    const auto relative = e.getEventRelativeTo(parent);
    switch (type)
    {
    case TWLSketch::mouseEnter: parent->mouseEnter(relative); break;
    case TWLSketch::mouseExit: parent->mouseExit(relative); break;
    case TWLSketch::mouseDown: parent->mouseDown(relative); break;
    case TWLSketch::mouseUp: parent->mouseUp(relative); break;
    case TWLSketch::mouseMove: parent->mouseMove(relative); break;
    case TWLSketch::mouseDrag: parent->mouseDrag(relative); break;
    default: break;
    }
}

void QelSketchPublic::guardedMouse(int type, const juce::MouseEvent& e)
{
    // No exception may leave a JUCE callback: a fault in a sketch drops the event.
    bool handled = false;
    try
    {
        handled = handleMouse(type, e);
    }
    catch (...)
    {
        // The lists are members, so records left by the exception would otherwise be applied with
        // the next event.
        pendingChanges.clear();
        gestureList.clear();
    }
    // Runs after handleMouse has released the mutex. An event that threw counts as unhandled and
    // reaches the parent too.
    if (!handled)
        forwardToParent(type, e);
}

void QelSketchPublic::mouseMove(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseMove, e); }
void QelSketchPublic::mouseEnter(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseEnter, e); }
void QelSketchPublic::mouseExit(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseExit, e); }
void QelSketchPublic::mouseDown(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseDown, e); }
void QelSketchPublic::mouseDrag(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseDrag, e); }
void QelSketchPublic::mouseUp(const juce::MouseEvent& e) { guardedMouse(TWLSketch::mouseUp, e); }

void QelSketchPublic::focusGained(FocusChangeType) { hasFocus = true; }

void QelSketchPublic::focusLost(FocusChangeType)
{
    // Cleared before the ring is hidden. updateFocusRing tests the flag again after writing, so
    // whichever thread writes last, the ring ends up hidden.
    hasFocus = false;
    focusRing->modify([](Data& d) { d.valid = false; });
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (display)
    {
        // Held keys are released while focusedChild still names the child that received them.
        display->releaseAllKeys();
        display->focusedChild = -1;
    }
}

// The qualified call picks the key handler's overload for JUCE keys, which keeps track of held
// keys, rather than the display's own for a KeyRecord. False lets JUCE offer the key elsewhere.
bool QelSketchPublic::keyPressed(const juce::KeyPress& key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return display && display->QelKeyHandler::keyPressed(key, this);
}

bool QelSketchPublic::keyStateChanged(bool isKeyDown)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return display && display->QelKeyHandler::keyStateChanged(isKeyDown, this);
}

// Finds the sketch that owns the control the key came from and runs the call on it. A false result
// continues the search, so a control listed by two sketches is offered to both; false at the end
// leaves the key to others.
template <typename Call>
bool QelSketchPublic::SketchControlKeyForwarder::forward(juce::Component* origin, Call call)
{
    std::lock_guard<std::recursive_mutex> lock(component.mutex);
    if (!component.display)
        return false;
    // No exception may leave a key listener.
    try
    {
        for (auto& child : component.display->children)
            for (const auto& control : child->controls)
                if (control.get() == origin && call(*child))
                    return true;
    }
    catch (...)
    {
    }
    return false;
}

bool QelSketchPublic::SketchControlKeyForwarder::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    return forward(origin, [&](TWLSketch& child) { return child.keyPressed(key, origin); });
}

bool QelSketchPublic::SketchControlKeyForwarder::keyStateChanged(bool isKeyDown, juce::Component* origin)
{
    return forward(origin, [&](TWLSketch& child) { return child.keyStateChanged(isKeyDown, origin); });
}
