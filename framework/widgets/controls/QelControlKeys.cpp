// QelControl's keys and typed entry: the key handler's callbacks, arrow
// keys in keyboard gestures, and the text typed into the control until it is
// committed or cancelled.

#include "framework/widgets/controls/QelControl.h"

#include "framework/widgets/controls/QelTypedEntry.h"

#include "framework/processor/QelAudioParameter.h"

#include <optional>
#include <string>

namespace
{
// The allowed value nearest v, stepping by whole units within the range (the
// upper on a tie); v itself when it is allowed, none when nothing is.
template <typename Allowed>
std::optional<float> nearestAllowedValue(float v, float minValue, float maxValue, Allowed&& allowed)
{
    if (allowed(v))
        return v;
    // Candidates are v plus or minus whole units, so they keep v's fractional part. Each loop
    // stops at its first hit, which is therefore the nearest on that side.
    std::optional<float> below, above;
    for (float x = v - 1.0f; x >= minValue; x -= 1.0f)
        if (allowed(x))
        {
            below = x;
            break;
        }
    for (float x = v + 1.0f; x <= maxValue; x += 1.0f)
        if (allowed(x))
        {
            above = x;
            break;
        }
    // The strict comparison sends a tie upwards: from 5 with 3 and 7 allowed, 2 < 2 is false and 7
    // is chosen.
    if (below && above)
        return (v - *below) < (*above - v) ? *below : *above;
    return below ? below : above;
}

// What the parse of a committed text needs of the control.
QelTypedEntry::Context typedEntryContext(const QelControl& control)
{
    const ParamDescriptor& d = control.descriptor;
    QelTypedEntry::Context context;
    context.mode = control.options.entryMode;
    context.valueKind = d.valueKind;
    context.acceptsNoteValues = control.acceptsNoteValues;
    if (control.hostTempo.isValid())
        context.hostTempo = control.hostTempo.get();
    // The patterns and the value list are passed as pointers into the control's descriptor, so the
    // context is meant to be used at once, as commitTypedEntry does.
    context.patterns = &d.entryPatterns;
    context.valueList = &d.entryValues;
    context.minValue = d.minValue;
    context.maxValue = d.maxValue;
    return context;
}

// A committed value goes to the host inside a keyboard gesture; a momentary
// control leaves the gesture open.
void writeCommittedValue(QelControl& control, float real)
{
    // Requires a non-null parameter; commitTypedEntry checks this on both of its paths before
    // calling.
    control.parameter->beginGesture(QelAudioParameter::sourceKeyboard);
    control.setRealValue(true, real);
    if (control.descriptor.momentary != 1)
        control.parameter->endGesture(QelAudioParameter::sourceKeyboard);
}
} // namespace

bool QelControl::isKeyHandlerFor(juce::Component* origin)
{
    if (keyHandlingSuspended || origin == nullptr)
        return false;
    // Events that originate in a child component are not claimed, only those from the control
    // itself.
    return origin == this;
}

bool QelControl::handleKeyDown(const KeyRecord& record)
{
    if (!ownsKeyboardFocus())
        return false;
    const int code = record.key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        // The pending text is committed before the focus moves on. Shift as the sole keyboard
        // modifier moves backwards; other combinations, such as ctrl+shift, move forwards. The
        // mask keeps mouse button flags out of that comparison.
        commitTypedEntry();
        const auto keys = record.key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
        moveKeyboardFocusToSibling(keys != juce::ModifierKeys::shiftModifier);
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        // With doubleClickEntry set, return is consumed even when nothing was typed, and the focus
        // goes back to the editor. Otherwise the result of the commit decides, so return on an
        // empty entry is reported as unhandled.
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
    if (qelIsArrowKey(code))
    {
        // An arrow key discards half-typed text instead of committing it, then steps the control.
        cancelTypedEntry();
        handleArrowKey(record);
        return true;
    }
    return typeCharacter(record.key.getTextCharacter());
}

bool QelControl::typeCharacter(juce::juce_wchar c)
{
    const int mode = options.entryMode;
    // The shortcuts apply only before anything is typed; after that the same characters are
    // treated as part of the entry. Character 96 is the grave accent, which moves the focus
    // backwards like shift+tab.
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
        // A digit beyond the maximum length is swallowed: it changes nothing but still counts as
        // handled.
        if (typedText.length() >= int(QelTypedEntry::maxTextLength))
            return true;
        appendCharacter();
        // If the digits so far could still be followed by another, the time of this keystroke is
        // recorded and the text stays open. Otherwise the value is committed at once, without
        // waiting for return.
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
        // The whole text including the new character is tested, not the character alone, so
        // whether a character is accepted depends on what precedes it.
        const std::string candidate = (typedText + juce::String::charToString(c)).toStdString();
        if (QelTypedEntry::accepts(mode, acceptsNoteValues, candidate))
        {
            appendCharacter();
            return true;
        }
    }
    // A refused character is still consumed while an entry is in progress; with no text yet it is
    // reported as unhandled.
    return typedText.isNotEmpty();
}

bool QelControl::backspace()
{
    // With nothing to delete, the key is reported as unhandled.
    if (QelTypedEntry::holdsText(options.entryMode) && typedText.isNotEmpty())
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
    // Stops waiting for a second digit, since the text it would have completed is being dropped.
    typingTimerActive = false;
    setTypedText({});
    if (QelTypedEntry::holdsText(mode))
    {
        markPainterDirty();
        needsUpdate = true;
    }
}

bool QelControl::commitTypedEntry()
{
    if (typedText.isEmpty())
        return false;
    // Copied first, because both paths below clear typedText before they write the value.
    const std::string text = typedText.toStdString();
    if (options.entryMode == entrySingleKeystroke)
    {
        typingTimerActive = false;
        setTypedText({});
        markPainterDirty();
        const auto first = QelTypedEntry::singleKeystrokeIndex(text);
        // In this mode a non-empty text always counts as handled, even when it yields no value to
        // write.
        if (!first || parameter == nullptr)
            return true;
        // The typed number is first snapped to the fine grid, then moved to the nearest value the
        // parameter allows. If 5 is not allowed but 4 and 6 are, 6 is written.
        const auto value = nearestAllowedValue(snapToStep(index, fine, *first), descriptor.minValue,
                                               descriptor.maxValue,
                                               [this](float x) { return parameter->isValueAllowed(x); });
        if (!value)
            return true;
        writeCommittedValue(*this, *value);
        painter->animations[2].start();
        return true;
    }
    const std::optional<double> value = QelTypedEntry::parse(text, typedEntryContext(*this));
    // The entry is cleared whether or not it parsed, so text that does not parse is discarded and
    // the control keeps its value.
    setTypedText({});
    markPainterDirty();
    needsUpdate = true;
    if (!value || parameter == nullptr)
        return false;
    writeCommittedValue(*this, float(*value));
    return true;
}

void QelControl::setTypedText(const juce::String& text)
{
    // Unchanged text returns early, so setAuxText runs only on a real change. Going through this
    // method keeps the auxiliary text in step with typedText.
    if (text == typedText)
        return;
    typedText = text;
    setAuxText(typedText);
}

void QelControl::handleArrowKey(const KeyRecord& record)
{
    if (parameter == nullptr)
        return;
    // Auto-repeat events open no further gesture, so holding an arrow key down is one gesture,
    // which handleKeyUp closes.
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
    if (!qelIsArrowKey(record.key.getKeyCode()))
        return false;
    // The count is checked because a release can arrive with no keyboard gesture open; ending one
    // then would unbalance the count. The release of an arrow key is consumed either way.
    if (parameter != nullptr && parameter->getGestureCount(QelAudioParameter::sourceKeyboard) > 0)
        parameter->endGesture(QelAudioParameter::sourceKeyboard);
    return true;
}
