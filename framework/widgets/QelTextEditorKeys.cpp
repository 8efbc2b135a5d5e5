// The field's keys: navigation, the clipboard chords, deletion, Return and
// Escape for the owner, and typed characters.

#include "framework/widgets/QelTextEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

bool QelTextEditor::keyPressed(const juce::KeyPress& key)
{
    using KP = juce::KeyPress;
    using MK = juce::ModifierKeys;
    const auto mods = key.getModifiers();
    const int raw = mods.withoutMouseButtons().getRawFlags();
    const int code = key.getKeyCode();
    const bool shift = mods.isShiftDown();
    const bool exactlyCommand = raw == MK::commandModifier;
    // On Linux command and ctrl are one key: counted as one modifier.
    const int held = raw & (MK::ctrlModifier | MK::altModifier | MK::commandModifier);
    const int heldCount = juce::countNumberOfBits(uint32_t(held));
    const auto isLetter = [&](char c) { return code == c || code == juce::CharacterFunctions::toUpperCase(juce::juce_wchar(c)); };

    if (exactlyCommand && isLetter('v') && juce::PluginHostType().isProTools())
    {
        // Pro Tools delivers a paste twice: the second, which would repeat
        // the clipboard's text at the end, is not taken.
        const juce::String clip = qelSingleLineText(juce::SystemClipboard::getTextFromClipboard());
        if (clip.isNotEmpty() && text.endsWith(clip))
            return false;
    }

    if (readOnly && !(exactlyCommand && (isLetter('c') || isLetter('a'))))
        return false;

    // Navigation.
    const bool commandOnlyNav = mods.isCommandDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int n = getTotalNumChars();
    std::optional<int> target;
    if ((code == KP::leftKey || code == KP::upKey) && commandOnlyNav)
        target = 0;
    else if ((code == KP::rightKey || code == KP::downKey) && commandOnlyNav)
        target = n;
    else if (code == KP::homeKey && heldCount <= 1)
        target = 0;
    else if (code == KP::endKey && heldCount <= 1)
        target = n;
    else if ((code == KP::upKey || code == KP::pageUpKey) && heldCount == 0)
        target = 0;
    else if ((code == KP::downKey || code == KP::pageDownKey) && heldCount == 0)
        target = n;
    else if (code == KP::leftKey && heldCount == 1 && (mods.isCtrlDown() || mods.isAltDown()))
        target = caret > 0 ? wordStart(caret - 1) : 0;
    else if (code == KP::leftKey && heldCount == 0)
        target = (shift || selection.isEmpty()) ? caret - 1 : selection.getStart();
    else if (code == KP::rightKey && heldCount == 1 && (mods.isCtrlDown() || mods.isAltDown()))
        target = wordEnd(caret);
    else if (code == KP::rightKey && heldCount == 0)
        target = (shift || selection.isEmpty()) ? caret + 1 : selection.getEnd();
    if (target)
    {
        moveCaretTo(*target, shift);
        return true;
    }
    if (code == KP::leftKey || code == KP::rightKey || code == KP::upKey || code == KP::downKey
        || code == KP::homeKey || code == KP::endKey || code == KP::pageUpKey || code == KP::pageDownKey)
        return false;

    // Clipboard and deletion.
    if (isLetter('c') && exactlyCommand)
    {
        copySelection();
        return true;
    }
    if (code == KP::insertKey && raw == MK::ctrlModifier)
    {
        copySelection();
        return true;
    }
    if ((isLetter('x') && exactlyCommand) || (code == KP::deleteKey && raw == MK::shiftModifier))
    {
        copySelection();
        deleteSelection();
        return true;
    }
    if ((isLetter('v') && exactlyCommand) || (code == KP::insertKey && raw == MK::shiftModifier))
    {
        pasteFromClipboard();
        return true;
    }
    if (code == KP::deleteKey && heldCount <= 1)
    {
        deleteForward();
        return true;
    }
    if (code == KP::backspaceKey && heldCount <= 1)
    {
        deleteBackward();
        return true;
    }
    if (isLetter('a') && exactlyCommand)
    {
        selectAll();
        return true;
    }

    if (code == KP::escapeKey || (code == KP::returnKey && raw == 0))
    {
        if (code == KP::escapeKey)
            escapePressed.emit();
        else
            returnPressed.emit();
        updatePainterData();
        repaintNode();
        return consumesReturnAndEscape;
    }

    const juce::juce_wchar c = key.getTextCharacter();
    if (c < 32 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return false;
    // A command chord (Ctrl on Linux) is a shortcut, never text: the field
    // has no undo, and Ctrl+Z must not type a "z". Ctrl with Alt (AltGr on
    // some keyboards) still types.
    if (mods.isCommandDown() && !mods.isAltDown())
        return false;
    insertTextAtCaret(juce::String::charToString(c));
    return true;
}
