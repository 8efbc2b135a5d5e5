/*
 * Runs a button with one or more states and feeds its look to a painter. Shape, hover and similar
 * values are written to painter->data.staged and handed over by publish, while the label travels
 * separately through the atomic content pointer. Most changes also set needsRepaint, which
 * updateAnimation turns into a dirty scaffold on its next call, as it does for a running
 * animation. Mouse clicks and Return meet in plainClick, which advances the state, plays the press
 * animation and emits stateChanged.
 */
#include "framework/widgets/QelTextButton.h"

#include "framework/ui/QelSkiaScaffold.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

QelTextButton::QelTextButton(int buttonId, unsigned count)
    : id(buttonId)
    , stateCount(std::max(1u, count))
    , painter(std::make_shared<Painter>(scaffold.get()))
{
    // stateCount is at least 1, so stateData[0] and the modulo in plainClick are valid even when a
    // count of 0 was asked for.
    stateData.resize(stateCount);
    setMouseClickGrabsKeyboardFocus(false);
    setWantsKeyboardFocus(false);

    const bool several = stateCount > 1;
    scaffold->setColour(fillOff, 0x00000000);
    scaffold->setColour(outlineOff, 0x00000000);
    // A button with one state never leaves state 0, so its "on" colours stay transparent.
    scaffold->setColour(fillOn, several ? 0x66000000 : 0x00000000);
    scaffold->setColour(outlineOn, several ? 0x40000000 : 0x00000000);
    scaffold->setColour(fillHoverOverlay, 0x1A000000);
    scaffold->setColour(outlineHoverOverlay, 0x00000000);

    pressAnimation().setDuration(125.0f);
    flashAnimation().setDuration(500.0f);
    // The flash runs even when an owner starts it before the first tick.
    flashAnimation().freshStart = false;

    setPainter(painter);
    // No label is set yet, so the content starts out null.
    std::atomic_store(&painter->content, stateData[0]);
    // 1 is the resting value, which updateAnimation restores after a flash.
    painter->data.staged.flashAlpha = 1.0f;
    painter->data.publish();
    pressAnimation().start();
    flashAnimation().finished.connect(&QelTextButton::emitFlashFinished, this);
}

QelTextButton::~QelTextButton() = default;

std::unique_ptr<TextRunList> QelTextButton::makeTextRunList(const std::string& text, const QelTextStyle& style)
{
    auto list = std::make_unique<TextRunList>();
    list->opacity = 1.0f;
    list->totalWidth = 0.0f;
    list->alignment = 0;
    list->append(text, style);
    list->ready = true;
    return list;
}

void QelTextButton::setLabel(const std::string& text, const QelTextStyle& style, bool flash)
{
    // A new object for each label: the painter may still hold the old one, which is therefore left
    // unchanged.
    auto data = std::make_shared<ButtonData>();
    data->text = makeTextRunList(text, style);
    // The states share one object until setStateLabel gives a state its own.
    for (auto& entry : stateData)
        entry = data;
    setStateData(state, data, flash);
}

void QelTextButton::setStateLabel(unsigned forState, const std::string& text, const QelTextStyle& style, bool flash)
{
    if (forState >= stateCount)
        return;
    auto data = std::make_shared<ButtonData>();
    data->text = makeTextRunList(text, style);
    setStateData(forState, std::move(data), flash);
}

void QelTextButton::setStateData(unsigned forState, std::shared_ptr<ButtonData> data, bool flash)
{
    if (forState >= stateCount)
        return;
    stateData[forState] = data;
    // Only the current state's data goes to the painter; the data of another state waits in
    // stateData until setState selects it.
    if (forState == state)
        std::atomic_store(&painter->content, std::move(data));
    if (flash)
        pressAnimation().start();
    needsRepaint = true;
}

void QelTextButton::setState(unsigned newState, bool flash)
{
    if (newState >= stateCount)
        return;
    // Comes before the comparison, so that a click on a button that keeps its state still shows
    // the press animation.
    if (flash)
        pressAnimation().start();
    if (newState == state)
        return;
    state = newState;
    std::atomic_store(&painter->content, stateData[state]);
    // Any state but 0 counts as on, so states 1 and 2 of a three-state button look alike in this
    // respect.
    painter->data.staged.on = state != 0;
    painter->data.publish();
    // Whether clicks are taken depends on the state, so it is worked out anew after each change.
    applyClickInterception();
    needsRepaint = true;
}

void QelTextButton::setStateZeroUnclickable()
{
    if (std::find(noClickStates.begin(), noClickStates.end(), 0) == noClickStates.end())
        noClickStates.push_back(0);
    // Takes effect at once if the button is in state 0 now.
    applyClickInterception();
    needsRepaint = true;
}

void QelTextButton::applyClickInterception()
{
    const bool blocked = std::find(noClickStates.begin(), noClickStates.end(), int(state)) != noClickStates.end();
    // Applies to the button and its children alike: in a blocked state the mouse reaches what lies
    // beneath them.
    setInterceptsMouseClicks(!blocked, !blocked);
}

void QelTextButton::setShape(Shape shape)
{
    painter->data.staged.shape = shape;
    painter->data.publish();
    needsRepaint = true;
}

void QelTextButton::setOutline(bool outline)
{
    painter->data.staged.outline = outline;
    painter->data.publish();
    needsRepaint = true;
}

void QelTextButton::setShadow(bool shadow)
{
    painter->data.staged.shadow = shadow;
    painter->data.publish();
    needsRepaint = true;
}

void QelTextButton::mouseEnter(const juce::MouseEvent&)
{
    painter->data.staged.hovered = true;
    painter->data.publish();
    if (showsHandCursor)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The whole button is its active area: the tooltip text (setTooltipText)
    // shows while the pointer is over it.
    tooltipMouseEnter();
    tooltipMouseMove(true, tooltipsEnabled);
    needsRepaint = true;
}

void QelTextButton::mouseExit(const juce::MouseEvent&)
{
    resetHoverState();
}

void QelTextButton::resetHoverState()
{
    tooltipMouseExit();
    painter->data.staged.hovered = false;
    painter->data.publish();
    setMouseCursor(juce::MouseCursor::NormalCursor);
    needsRepaint = true;
}

void QelTextButton::mouseDown(const juce::MouseEvent& e)
{
    // A button that does not take the focus ends typing in a text field: the
    // editor window takes the focus, or nobody keeps it.
    if (!(getWantsKeyboardFocus() && isEnabled()))
    {
        if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        {
            if (editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        }
    }
    tooltipMouseDown();

    // A popup-menu click belongs to the parent: it changes no state and emits none of the click
    // signals.
    if (e.mods.isPopupMenu())
    {
        qelPassMouseDownToParent(*this, e);
        return;
    }
    const int modifiers = e.mods.withoutMouseButtons().getRawFlags();
    // The flags are compared as a whole, so command or alt counts only when held alone;
    // Command+Shift, for example, is a plain click.
    if (modifiers == juce::ModifierKeys::commandModifier)
        commandClicked.emit(unsigned(id));
    else if (modifiers == juce::ModifierKeys::altModifier)
        altClicked.emit(unsigned(id));
    else
        plainClick();
}

void QelTextButton::plainClick()
{
    // With three states a cycling button goes 0, 1, 2 and back to 0.
    const unsigned next = cyclesOnClick ? (state + 1) % stateCount : state;
    setState(next, true);
    // A slot may delete this button: nothing of it is touched afterwards.
    const unsigned current = state, buttonId = unsigned(id);
    stateChanged.emit(current, buttonId);
}

bool QelTextButton::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // A disabled button lets Return travel on to its parent.
        if (!isEnabled())
            return false;
        plainClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Shift alone moves backwards; Tab with no modifier or any other combination moves
        // forwards.
        moveKeyboardFocusToSibling(key.getModifiers().getRawFlags() != juce::ModifierKeys::shiftModifier);
        return true;
    }
    // The backquote character moves backwards, as Shift+Tab does.
    if (key.getTextCharacter() == 0x60)
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

void QelTextButton::focusGained(FocusChangeType)
{
    needsRepaint = true;
}

void QelTextButton::focusLost(FocusChangeType)
{
    needsRepaint = true;
}

void QelTextButton::resized()
{
    // In whole pixels; a button without area has no bounce rather than an
    // infinite one.
    const double area = double(getWidth()) * double(getHeight());
    // Shrinks as the button grows: 100 x 25 pixels have an area of 2500, whose root is 50, giving
    // 0.1.
    painter->data.staged.bounceAmount = area > 0 ? float(5.0 / std::sqrt(area)) : 0.0f;
    painter->data.publish();
}

bool QelTextButton::updateAnimation(bool force, bool)
{
    bool result;
    // The request is consumed here, so one change causes one repaint unless an animation is
    // running or force is set.
    if (needsRepaint)
    {
        needsRepaint = false;
        result = true;
    }
    else
    {
        result = force;
        for (const auto& a : painter->animations)
            result = result || a.running.load();
    }
    auto& flash = flashAnimation();
    if (flash.running.load())
    {
        const double c = std::cos(juce::MathConstants<double>::pi * double(flash.progress.load()));
        // One dip per run: the alpha is 1 at progress 0, 0.35 at 0.5 and 1 again at 1.
        painter->data.staged.flashAlpha = float(0.35 + 0.65 * c * c);
        painter->data.publish();
        result = true;
    }
    else if (painter->data.staged.flashAlpha != 1.0f)
    {
        // The render thread may have ended the run between two ticks: the
        // content must not stay at the last published dip.
        painter->data.staged.flashAlpha = 1.0f;
        painter->data.publish();
        result = true;
    }
    // The scaffold is reached through the button, so this has to happen before the events are
    // dispatched.
    if (result)
        scaffold->dirty = true;
    // A slot of flashFinished may delete this button: the painter is kept
    // alive through the dispatch and nothing of the button is touched after it.
    const auto keep = painter;
    keep->dispatchAnimationEvents();
    return result;
}

// Passes the end of the flash animation on to the owner, with this button's id.
void QelTextButton::emitFlashFinished()
{
    flashFinished.emit(unsigned(id));
}
