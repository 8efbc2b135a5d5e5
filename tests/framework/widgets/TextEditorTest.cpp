/*
 * Feeds an editor keys, mouse events, clipboard text and input method calls, then checks its text,
 * caret, selection, signals and the geometry staged for its painter. Caret positions and ranges
 * count code points, although the paragraph beneath counts UTF-16 units, and several tests exist
 * to keep the two apart. Incoming text is also tested as raw bytes, where bad UTF-8 is replaced
 * and line breaks become spaces. The system clipboard is shared state, so tests that read it fill
 * it first. Only the placeholder test opens a window, because it needs real keyboard focus.
 */
#include "WidgetTestSupport.h"
#include "GLTestWindow.h"

#include "framework/widgets/QelTextEditor.h"
#include "framework/widgets/QelTextSanitising.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace
{

using KP = juce::KeyPress;
using MK = juce::ModifierKeys;

// Counts emissions, because the tests care how often a signal comes, including when it must not
// come at all.
struct Signals : QelSignals::Trackable
{
    void changed() { ++textChanged; }
    void escape() { ++escapes; }
    void ret() { ++returns; }
    void listen(QelTextEditor& e)
    {
        e.textChanged.connect(&Signals::changed, this);
        e.escapePressed.connect(&Signals::escape, this);
        e.returnPressed.connect(&Signals::ret, this);
    }
    int textChanged = 0, escapes = 0, returns = 0;
};

// A field 192 x 26 holding the text with the caret at one end of the selection.
void prepare(QelTextEditor& field, const juce::String& text, int caret, juce::Range<int> selection)
{
    field.setSize(192, 26);
    field.setText(text);
    // An empty range means a caret without a selection, so one plain move is enough.
    if (selection.isEmpty())
    {
        field.moveCaretTo(caret, false);
        return;
    }
    // A selection grows from the place where the caret stood, so the caret first goes to the
    // opposite end and then moves to its target while selecting. For caret 2 and [2, 6) it goes to
    // 6, then back to 2.
    field.moveCaretTo(caret == selection.getStart() ? selection.getEnd() : selection.getStart(), false);
    field.moveCaretTo(caret, true);
}

TEST(QelTextEditor, KeysActAsTheTableSays)
{
    struct Case
    {
        const char* what;
        juce::String text;
        int caret;
        juce::Range<int> selection;
        KP key;
        // The expected result of keyPressed; false lets the key travel on to the parents.
        bool used;
        juce::String textAfter;
        int caretAfter;
        juce::Range<int> selectionAfter;
        int changes; // textChanged emissions
    };
    // Eleven characters, with the space at 5 and "world" starting at 6.
    const juce::String t = "hello world";
    // Ranges are half open, and equal ends such as {2, 2} mean a bare caret at that place. The
    // caret may be at either end of a selection: Shift+Left leaves it at the start, Shift+End at
    // the end. With the command key held, 'z' is not typed although the key press carries the
    // character.
    const Case cases[] = {
        {"Shift+Left at 5 selects [4, 5)", t, 5, {}, KP(KP::leftKey, MK::shiftModifier, 0), true, t, 4, {4, 5}, 0},
        {"Left with [2, 6) goes to 2", t, 6, {2, 6}, KP(KP::leftKey), true, t, 2, {2, 2}, 0},
        {"Right with [2, 6) goes to 6", t, 2, {2, 6}, KP(KP::rightKey), true, t, 6, {6, 6}, 0},
        {"Left at 0 stays", t, 0, {}, KP(KP::leftKey), true, t, 0, {0, 0}, 0},
        {"Right at the end stays", t, 11, {}, KP(KP::rightKey), true, t, 11, {11, 11}, 0},
        {"Home", t, 7, {}, KP(KP::homeKey), true, t, 0, {0, 0}, 0},
        {"Shift+End selects to the end", t, 3, {}, KP(KP::endKey, MK::shiftModifier, 0), true, t, 11, {3, 11}, 0},
        {"Up goes to the start", t, 7, {}, KP(KP::upKey), true, t, 0, {0, 0}, 0},
        {"Page Down goes to the end", t, 2, {}, KP(KP::pageDownKey), true, t, 11, {11, 11}, 0},
        {"Ctrl+Left goes to the word's start", t, 9, {}, KP(KP::leftKey, MK::ctrlModifier, 0), true, t, 6, {6, 6}, 0},
        {"Ctrl+Right goes to the word's end", t, 1, {}, KP(KP::rightKey, MK::ctrlModifier, 0), true, t, 5, {5, 5}, 0},
        {"Backspace at 0 still reports a change", t, 0, {}, KP(KP::backspaceKey), true, t, 0, {0, 0}, 1},
        {"Backspace deletes one character", t, 5, {}, KP(KP::backspaceKey), true, "hell world", 4, {4, 4}, 1},
        {"Delete deletes forward", t, 0, {}, KP(KP::deleteKey), true, "ello world", 0, {0, 0}, 1},
        {"Delete deletes the selection", t, 0, {0, 6}, KP(KP::deleteKey), true, "world", 0, {0, 0}, 1},
        {"typing replaces the selection", t, 0, {0, 5}, KP('j', 0, 'j'), true, "j world", 1, {1, 1}, 1},
        {"Ctrl+A selects all, caret at the start", t, 4, {}, KP('a', MK::commandModifier, 0), true, t, 0, {0, 11}, 0},
        {"Ctrl+Z types nothing", t, 4, {}, KP('z', MK::commandModifier, 'z'), false, t, 4, {4, 4}, 0},
        {"a control character is not text", t, 4, {}, KP('b', 0, 2), false, t, 4, {4, 4}, 0},
        {"Tab travels on", t, 4, {}, KP(KP::tabKey, 0, '\t'), false, t, 4, {4, 4}, 0},
    };
    for (const auto& c : cases)
    {
        QelTextEditor field;
        prepare(field, c.text, c.caret, c.selection);
        // The starting position is checked first, since the expected results mean nothing from a
        // different one.
        ASSERT_EQ(field.getCaretPosition(), c.caret) << c.what;
        Signals s;
        // Connected after prepare, so that setting the text does not count as a change.
        s.listen(field);
        EXPECT_EQ(field.keyPressed(c.key), c.used) << c.what;
        EXPECT_EQ(field.getText(), c.textAfter) << c.what;
        EXPECT_EQ(field.getCaretPosition(), c.caretAfter) << c.what;
        EXPECT_EQ(field.getHighlightedRegion(), c.selectionAfter) << c.what;
        EXPECT_EQ(s.textChanged, c.changes) << c.what;
    }

    // Shift+Left then Shift+Right collapses back to [5, 5).
    QelTextEditor field;
    // The anchor stays at 5 while the caret goes to 4 and back, so the selection closes on itself
    // instead of turning to [5, 6).
    prepare(field, t, 5, {});
    field.keyPressed(KP(KP::leftKey, MK::shiftModifier, 0));
    field.keyPressed(KP(KP::rightKey, MK::shiftModifier, 0));
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(5, 5));
    EXPECT_EQ(field.getCaretPosition(), 5);
}

TEST(QelTextEditor, ReadOnlyTakesOnlyCopyAndSelectAll)
{
    QelTextEditor field;
    prepare(field, "preset://abc", 3, {});
    field.readOnly = true;
    // The list mixes moving, deleting, typing, pasting and Return; false from each means the field
    // leaves the key to others.
    for (const auto& key : {KP(KP::leftKey), KP(KP::backspaceKey), KP('x', 0, 'x'), KP('v', MK::commandModifier, 0),
                            KP(KP::insertKey, MK::shiftModifier, 0), KP(KP::returnKey)})
        EXPECT_FALSE(field.keyPressed(key)) << key.getTextDescription();
    EXPECT_EQ(field.getText(), "preset://abc");
    EXPECT_TRUE(field.keyPressed(KP('a', MK::commandModifier, 0)));
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 12));
    // A marker on the clipboard, so that finding the field's text there proves that the copy took
    // place.
    juce::SystemClipboard::copyTextToClipboard("before");
    EXPECT_TRUE(field.keyPressed(KP('c', MK::commandModifier, 0)));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "preset://abc");
    field.pasteFromClipboard();
    // The whole text is still selected, so a deletion that went through would leave the field
    // empty.
    field.deleteSelection();
    EXPECT_EQ(field.getText(), "preset://abc");
    EXPECT_FALSE(field.isTextInputActive());
}

TEST(QelTextEditor, ReturnAndEscapeReachTheOwnerAndTravelOnWhenNotConsumed)
{
    QelTextEditor field;
    prepare(field, "x", 1, {});
    Signals s;
    s.listen(field);
    EXPECT_TRUE(field.keyPressed(KP(KP::returnKey)));
    EXPECT_TRUE(field.keyPressed(KP(KP::escapeKey, MK::shiftModifier, 0)));
    // The flag changes only what keyPressed returns. Both signals are still sent, which is why
    // each count reaches 2.
    field.consumesReturnAndEscape = false;
    EXPECT_FALSE(field.keyPressed(KP(KP::returnKey)));
    EXPECT_FALSE(field.keyPressed(KP(KP::escapeKey)));
    EXPECT_EQ(s.returns, 2);
    EXPECT_EQ(s.escapes, 2);
    // Return with a modifier is no return: not reported, not text.
    EXPECT_FALSE(field.keyPressed(KP(KP::returnKey, MK::shiftModifier, '\r')));
    EXPECT_EQ(s.returns, 2);
}

TEST(QelTextEditor, ClipboardKeysCutCopyAndPasteOneTrimmedLine)
{
    QelTextEditor field;
    prepare(field, "abc def", 0, {0, 3});
    EXPECT_TRUE(field.keyPressed(KP('x', MK::commandModifier, 0)));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "abc");
    EXPECT_EQ(field.getText(), " def");
    juce::SystemClipboard::copyTextToClipboard("  a\nb\tc\r\n  ");
    // The Insert and Delete keys offer a second set of clipboard shortcuts: Shift+Insert pastes,
    // Ctrl+Insert copies and Shift+Delete cuts.
    EXPECT_TRUE(field.keyPressed(KP(KP::insertKey, MK::shiftModifier, 0)));
    // The cut left the caret at 0 before " def". The clipboard text is trimmed at both ends and
    // its newline and tab become spaces, so "a b c" goes in and the caret ends at 5.
    EXPECT_EQ(field.getText(), "a b c def");
    EXPECT_EQ(field.getCaretPosition(), 5);
    field.selectAll();
    EXPECT_TRUE(field.keyPressed(KP(KP::insertKey, MK::ctrlModifier, 0)));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "a b c def");
    EXPECT_TRUE(field.keyPressed(KP(KP::deleteKey, MK::shiftModifier, 0)));
    EXPECT_EQ(field.getText(), "");
    // An empty clipboard (after trimming) pastes nothing and reports nothing.
    Signals s;
    s.listen(field);
    juce::SystemClipboard::copyTextToClipboard(" \n ");
    field.pasteFromClipboard();
    EXPECT_EQ(s.textChanged, 0);
}

TEST(QelTextSanitising, InvalidBytesBecomeReplacementCharactersAndControlsSpaces)
{
    struct Case
    {
        std::string in, out;
    };
    // Neighbouring bad bytes give one replacement character together, EF BF BD, and not one for
    // each byte: two stray 0x80 bytes give a single one. Literals such as "a\xFF" "b" are split
    // because a hex escape takes in each hex digit after it, and b is one.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"cut \xE4\xB8", "cut \xEF\xBF\xBD"},                       // a 3-byte sequence cut at the end
        {"\xC0\xAF", "\xEF\xBF\xBD"},                                // overlong slash
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},                            // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},                        // above U+10FFFF
        {"\x80\x80x", "\xEF\xBF\xBD" "x"},                           // stray continuation bytes
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                    // an emoji
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelValidUtf8(c.in.data(), c.in.size()), c.out) << c.in;

    // JUCE keeps another client's bytes unchecked: the text is checked on its raw bytes.
    const char raw[] = "ok\xE4\xB8";
    const auto unchecked = juce::String(juce::CharPointer_UTF8(raw));
    EXPECT_EQ(std::string(qelSanitisedText(unchecked).toRawUTF8()), "ok\xEF\xBF\xBD");
    // The newline, the delete character 0x7F, U+0085 and the line separator U+2028 each turn into
    // one space, while the spaces at both ends are trimmed.
    EXPECT_EQ(qelSingleLineText(juce::String::fromUTF8(" a\nb\x7F" "c\xC2\x85" "d\xE2\x80\xA8" "e ")), "a b c d e");
}

TEST(QelTextEditor, CharactersBeyondOneUtf16UnitAreEditedWhole)
{
    // e-acute, two CJK characters and an emoji outside the Basic Multilingual Plane.
    const juce::String text = juce::String::fromUTF8("a\xC3\xA9\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80" "b");
    QelTextEditor field;
    prepare(field, text, 0, {});
    // Six code points but seven UTF-16 units, since the emoji takes a surrogate pair. An index in
    // units would be one too high for positions after the emoji.
    ASSERT_EQ(field.getTotalNumChars(), 6);

    // Every caret position lies right of the one before, and a click there
    // lands on the same code point: the paragraph's UTF-16 units never leak.
    float previous = -1;
    // Six characters have seven caret positions, counting the one after the last character.
    for (int i = 0; i <= 6; ++i)
    {
        field.moveCaretTo(i, false);
        const auto caretRect = field.getCaretRectangleForCharIndex(i);
        EXPECT_GT(float(caretRect.getX()), previous) << i;
        previous = float(caretRect.getX());
        const auto d = field.painter->data.staged.caretRect;
        // The staged rectangle is in the painter's coordinates, so 2 px are added to get the
        // component's x; 13 is the middle of the height of 26.
        EXPECT_EQ(field.getCharIndexForPoint({juce::roundToInt(d.fLeft) + 2, 13}), i) << i;
    }

    // Shift+Left over the emoji selects it whole.
    field.moveCaretTo(5, false);
    field.keyPressed(KP(KP::leftKey, MK::shiftModifier, 0));
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(4, 5));
    EXPECT_EQ(std::string(field.getTextInRange({4, 5}).toRawUTF8()), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(field.painter->data.staged.selectionRect.isEmpty());

    // Backspace deletes the emoji, then a CJK character, then the e-acute: whole each time.
    field.moveCaretTo(5, false);
    field.keyPressed(KP(KP::backspaceKey));
    EXPECT_EQ(std::string(field.getText().toRawUTF8()), "a\xC3\xA9\xE4\xB8\xAD\xE6\x96\x87" "b");
    // Three more presses take away the two CJK characters and the e-acute, one press for each,
    // though they hold 3, 3 and 2 bytes in UTF-8.
    field.keyPressed(KP(KP::backspaceKey));
    field.keyPressed(KP(KP::backspaceKey));
    field.keyPressed(KP(KP::backspaceKey));
    EXPECT_EQ(std::string(field.getText().toRawUTF8()), "ab");

    // Typing them inserts them whole.
    field.moveCaretTo(1, false);
    // The key code is 0, so the input comes from the text character alone, which holds a whole
    // code point and not half a surrogate pair.
    field.keyPressed(KP(0, 0, 0x1F600));
    field.keyPressed(KP(0, 0, 0x4E2D));
    field.keyPressed(KP(0, 0, 0xE9));
    EXPECT_EQ(std::string(field.getText().toRawUTF8()), "a\xF0\x9F\x98\x80\xE4\xB8\xAD\xC3\xA9" "b");
    // Three characters typed from position 1 bring the caret to 1 + 3 = 4.
    EXPECT_EQ(field.getCaretPosition(), 4);
    // A double click on the emoji selects its word, in code points.
    field.mouseDoubleClick(mouseEventAt(field, field.getCaretRectangleForCharIndex(0).toFloat().getCentre(), {}, 2));
    // The text now has 5 code points but 6 UTF-16 units, so an end counted in units could lie
    // beyond the text.
    EXPECT_LE(field.getHighlightedRegion().getEnd(), field.getTotalNumChars());
}

TEST(QelTextEditor, CaretStaysInViewWhileALongTextScrolls)
{
    QelTextEditor field;
    field.setSize(192, 26);
    field.updateLayout();
    // The painter's area is inset by 2 px on each side, which leaves 188, and the text keeps 7 px
    // from each edge, so the caret must stay between 7 and 181.
    const float left = 7, right = 192 - 2 * 2 - 7;
    for (int i = 0; i < 80; ++i)
    {
        field.keyPressed(KP('w', 0, 'w'));
        const float x = field.painter->data.staged.caretRect.fLeft;
        // Checked after each key, since a scroll that came one key late would put the caret
        // outside for a single step.
        ASSERT_GE(x, left - 0.01f) << i;
        ASSERT_LE(x, right + 0.01f) << i;
    }
    EXPECT_LT(field.textOffset.fX, 0.0f); // it did scroll
    field.keyPressed(KP(KP::homeKey));
    EXPECT_NEAR(field.painter->data.staged.caretRect.fLeft, 7.0f, 0.01f);
    field.keyPressed(KP(KP::endKey));
    // With the text wider than the field, End puts the caret on the right limit exactly.
    EXPECT_NEAR(field.painter->data.staged.caretRect.fLeft, right, 0.01f);
    // Deleting back to a short text returns it to 7 px from the left.
    for (int i = 0; i < 78; ++i)
        field.keyPressed(KP(KP::backspaceKey));
    // Two of the 80 characters are left and fit again, so none of the earlier scrolling may remain
    // in the offset.
    EXPECT_EQ(field.textOffset.fX, 7.0f);
}

TEST(QelTextEditor, CancelledCompositionLeavesTheTextAsItWas)
{
    QelTextEditor field;
    prepare(field, "abc", 3, {});
    // What an input method does: composed text inserted, selected and
    // underlined, then the composition is cancelled.
    field.insertTextAtCaret(juce::String::fromUTF8("\xE3\x81\x8B"));
    // The composed character went in at 3 and covers [3, 4). It is selected so that the next
    // insertion replaces it.
    field.setHighlightedRegion({3, 4});
    field.setTemporaryUnderlining({juce::Range<int>(3, 4)});
    EXPECT_FALSE(field.painter->data.staged.underlinePath.isEmpty());
    // Inserting an empty string over a selection deletes it, and that is how the cancelled
    // character goes away and the caret returns to 3.
    field.insertTextAtCaret({});
    field.setTemporaryUnderlining({});
    EXPECT_EQ(field.getText(), "abc");
    EXPECT_EQ(field.getCaretPosition(), 3);
    EXPECT_TRUE(field.painter->data.staged.underlinePath.isEmpty());
}

TEST(QelTextEditor, HugePasteStaysQuick)
{
    QelTextEditor field;
    prepare(field, "", 0, {});
    std::string megabyte(1 << 20, 'x');
    // Starts at index 0, so the text begins with a newline as well as holding one at each 61st
    // byte.
    for (size_t i = 0; i < megabyte.size(); i += 61)
        megabyte[i] = '\n';
    juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(megabyte.data(), int(megabyte.size())));
    const auto start = std::chrono::steady_clock::now();
    field.pasteFromClipboard();
    // A keystroke after the paste is part of the timed section, so a slow layout of the text
    // already in the field would show as well.
    field.keyPressed(KP('y', 0, 'y'));
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("[figures] 1 MB paste and one keystroke after it: %.0f ms, %d characters kept\n", ms,
                field.getTotalNumChars());
    EXPECT_LT(ms, 1000.0);
    // The limit holds for the paste and for the key typed after it.
    EXPECT_EQ(field.getTotalNumChars(), field.maximumLength);
    // The kept text is the clipboard's first characters, on one line.
    EXPECT_EQ(field.getText().substring(0, 3), "xxx");
    EXPECT_FALSE(field.getText().containsChar('\n'));
}

TEST(QelTextEditor, ContextMenuResultsUseJucesCommandIds)
{
    QelTextEditor field;
    prepare(field, "one two", 0, {0, 3});
    // menuResult is static and gets the field as a pointer, so it can still be called with null
    // once the field is gone.
    QelTextEditor::menuResult(0x1004, &field); // copy
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "one");
    QelTextEditor::menuResult(0x1003, &field); // cut
    EXPECT_EQ(field.getText(), " two");
    QelTextEditor::menuResult(0x1005, &field); // paste
    // The cut left the caret at 0, so the paste puts "one" back in front of " two".
    EXPECT_EQ(field.getText(), "one two");
    QelTextEditor::menuResult(0x1006, &field); // select all
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 7));
    QelTextEditor::menuResult(0x1002, &field); // delete
    EXPECT_EQ(field.getText(), "");
    QelTextEditor::menuResult(0, &field);       // dismissed
    QelTextEditor::menuResult(0x1006, nullptr); // the field went meanwhile
}

TEST(QelTextEditor, DisplayOnlyIgnoresTheMouseAndSelectsAllOnFocus)
{
    QelTextEditor field;
    prepare(field, "read me", 0, {});
    field.displayOnly = true;
    // x = 60 lies well to the right of the text's start, so a click that was taken would move the
    // caret away from 0.
    field.mouseDown(mouseEventAt(field, {60, 13}, MK(MK::leftButtonModifier)));
    EXPECT_EQ(field.getCaretPosition(), 0);
    // Calling the focus handlers directly exercises their effect without a window or real focus.
    field.focusGained(juce::Component::focusChangedByTabKey);
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 7));
    field.focusLost(juce::Component::focusChangedDirectly);
    // Losing the focus drops the selection, leaving an empty range at 0.
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 0));
}

TEST(QelTextEditor, PlaceholderShowsOnlyWhileEmptyAndUnfocused)
{
    GLTestWindow window(240, 60);
    QelTextEditor field;
    window.addAndMakeVisible(field);
    field.setBounds(10, 10, 192, 26);
    field.setPlaceholder("New Preset", 0xBFFFFFFF);
    // The placeholder is laid out in the field's own paragraph, so the paragraph's width tells
    // whether it is showing.
    EXPECT_TRUE(field.getParagraph()->getLongestLine() > 0);
    ASSERT_TRUE(window.waitUntilRendering());
    window.toFront(true);
    field.grabKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return field.hasKeyboardFocus(false); }));
    EXPECT_EQ(field.getParagraph()->getLongestLine(), 0.0f) << "focus hides the placeholder before any key";
    field.keyPressed(KP('n', 0, 'n'));
    // The placeholder never becomes part of the text: one key in the field gives "n" alone.
    EXPECT_EQ(field.getText(), "n");
    // The field must be empty again, or the placeholder would stay hidden after the focus leaves.
    field.keyPressed(KP(KP::backspaceKey));
    field.giveAwayKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return !field.hasKeyboardFocus(false); }));
    EXPECT_GT(field.getParagraph()->getLongestLine(), 0.0f) << "the placeholder returns";
    EXPECT_TRUE(field.updateAnimation(false)); // the focus change asked for a repaint
    // The request for a repaint is used up by the first call, so a second one with nothing new
    // returns false.
    EXPECT_FALSE(field.updateAnimation(false));
}

} // namespace
