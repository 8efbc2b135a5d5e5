/*
 * A single-line text field that keeps its text, caret and selection as character indexes and turns
 * them into pixel geometry for its painter. Edits and caret moves run through updateLayout(),
 * which rebuilds the paragraph when needed, scrolls the caret into view and calls
 * updatePainterData() to publish the result. shownMap translates between character indexes and the
 * UTF-16 offsets that Skia's paragraph expects, so it must be built from the same string as the
 * paragraph. Mouse input becomes an index through indexAt() and then goes mostly through
 * moveCaretTo(); typing, pasting and deleting meet in insertTextAtCaret().
 */
#include "framework/widgets/QelTextEditor.h"

#include "framework/ui/QelSkiaScaffold.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>

namespace
{
constexpr int textEditorTextColourId = 0x01000201; // juce::TextEditor::textColourId

int roundedPixel(float v)
{
    // A value that is not finite becomes 0, and the clamp keeps the rounded number within the
    // range of int, where the conversion would otherwise be undefined.
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1.0e9f, 1.0e9f))) : 0;
}
} // namespace

QelTextEditor::QelTextEditor() : painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    // Gives the painter a first published record before any text is set.
    painter->data.publish();
}

QelTextEditor::~QelTextEditor() = default;

void QelTextEditor::repaintNode()
{
    scaffold->dirty = true;
}

// Replaces the text without emitting textChanged, unlike insertTextAtCaret(). The caret and
// selection are clamped after the assignment, so they are measured against the new text.
void QelTextEditor::setText(const juce::String& newText)
{
    text = qelSanitisedText(newText);
    caret = clampIndex(caret);
    selection = {clampIndex(selection.getStart()), clampIndex(selection.getEnd())};
    updateLayout();
    repaintNode();
}

void QelTextEditor::setPlaceholder(const juce::String& newPlaceholder, uint32_t colour)
{
    placeholder = qelSanitisedText(newPlaceholder);
    placeholderColour = colour;
    updateLayout();
    repaintNode();
}

bool QelTextEditor::usableParagraph() const
{
    return paragraph != nullptr && paragraph->hasCurrentLayout() && paragraph->getParagraph() != nullptr;
}

void QelTextEditor::updateLayout()
{
    // Owners may write `text` directly: it is checked here, before any
    // per-character use (a valid text is kept as it is).
    text = qelSanitisedText(text);

    juce::String shown = text;
    uint32_t colour = scaffold->getColour(textEditorTextColourId);
    // The placeholder stands in only while the field is empty and unfocused, which is why both
    // focus handlers call updateLayout().
    if (!hasKeyboardFocus(false) && placeholder.isNotEmpty() && text.isEmpty())
    {
        shown = placeholder;
        colour = placeholderColour;
    }

    // A paragraph is immutable once published: the same text in the same
    // look keeps the one already laid out (a caret move needs no new layout).
    const bool same = paragraph != nullptr && paragraph->hasCurrentLayout() && lastShown == shown && lastColour == colour && lastFontId == style.fontId;
    if (!same)
    {
        auto made = std::make_shared<QelParagraph>();
        made->reset(false);
        QelTextStyle shownStyle = style;
        // The size is fixed here, whatever size the owner's style carries.
        shownStyle.size = 14.5f;
        shownStyle.colour = colour;
        made->addText(shown.toStdString(), shownStyle);
        // Wide enough that the line never wraps.
        made->layout(10000.0f);
        shownMap.build(shown);
        lastShown = shown;
        lastColour = colour;
        lastFontId = style.fontId;
        paragraph = made;
        // Stored only after layout is complete, so the painter does not meet a half-built
        // paragraph. The store is atomic because the painter reads this pointer on its own.
        std::atomic_store(&painter->paragraph, made);
    }

    if (paragraph->isLaidOut())
    {
        // Scrolls by the smallest amount that keeps the caret between 7 and A. With a width of 200
        // and an inset of 4, A is 185: at offset 7 a caret at 300 would land on 307, so the offset
        // becomes -115. If the caret then goes back to 50, the offset becomes 7 - 50 = -43. The
        // last branch closes a gap on the right after text was removed: a line of 250 gets 185 -
        // 250 = -65, while one that fits returns to 7.
        float x = textOffset.fX;
        const float c = caretXInParagraph();
        const float L = paragraph->getLongestLine();
        const float A = float(getWidth() - 2 * inset - 7);
        if (x + c > A)
            x = A - c;
        else if (x + c < 7)
            x = 7 - c;
        else if (x + L < A)
            x = L > A - 7 ? A - L : 7;
        textOffset = {x, 3};
    }
    else
        textOffset = {7, 3};
    updatePainterData();
}

float QelTextEditor::caretXInParagraph() const
{
    // The caret stands at the right edge of the character before it, so index 0 needs no lookup.
    // The limit matters because the map describes the shown string, which may be the placeholder.
    // A character outside the basic plane counts as one here but covers two UTF-16 units, hence
    // the conversion of both ends.
    const int at = std::min(caret, shownMap.codePoints());
    if (at <= 0 || !usableParagraph())
        return 0.0f;
    const auto boxes = paragraph->getParagraph()->getRectsForRange(unsigned(shownMap.toUtf16(at - 1)),
                                                                   unsigned(shownMap.toUtf16(at)),
                                                                   skia::textlayout::RectHeightStyle::kTight,
                                                                   skia::textlayout::RectWidthStyle::kTight);
    return boxes.empty() ? 0.0f : boxes.front().rect.fRight;
}

SkRect QelTextEditor::firstBox(juce::Range<int> range) const
{
    if (range.isEmpty() || !usableParagraph())
        return SkRect::MakeEmpty();
    // Ranges come from outside as well, such as the underlines, and may reach past the shown text.
    // They are cut to it, and what is empty afterwards gives an empty rectangle.
    const int n = shownMap.codePoints();
    const int start = std::clamp(range.getStart(), 0, n), end = std::clamp(range.getEnd(), 0, n);
    if (end <= start)
        return SkRect::MakeEmpty();
    const auto boxes = paragraph->getParagraph()->getRectsForRange(unsigned(shownMap.toUtf16(start)),
                                                                   unsigned(shownMap.toUtf16(end)),
                                                                   skia::textlayout::RectHeightStyle::kTight,
                                                                   skia::textlayout::RectWidthStyle::kTight);
    return boxes.empty() ? SkRect::MakeEmpty() : boxes.front().rect;
}

void QelTextEditor::updatePainterData()
{
    auto& d = painter->data.staged;
    const float ox = textOffset.fX, oy = textOffset.fY;
    const float w = float(getWidth()), h = float(getHeight()), in = float(inset);
    // A selection hides the caret, and so does a read-only field.
    d.caretVisible = !readOnly && selection.isEmpty();
    d.textOffset = textOffset;
    d.box = SkRect::MakeLTRB(in, in, w - in, h - in);
    const float x = caretXInParagraph();
    d.caretRect = SkRect::MakeLTRB(x + ox, in + oy, x + 2 + ox, h - in - 6 + oy);
    const SkRect s = firstBox(selection);
    d.selectionRect = s.isEmpty() ? SkRect::MakeEmpty() : s.makeOffset(ox, oy);
    d.underlinePath.reset();
    for (const auto& u : underlines)
    {
        const SkRect r = firstBox(u);
        // The underline is a strip 2 pixels high along the bottom of the range's box.
        if (!r.isEmpty())
            d.underlinePath.addRect(SkRect::MakeLTRB(r.fLeft + ox, r.fBottom - 2 + oy, r.fRight + ox, r.fBottom + oy));
    }
    // Everything above only changed the staged record; the painter sees it as one unit from here.
    painter->data.publish();
}

void QelTextEditor::collapseAt(int index)
{
    dragMode = 0;
    caret = clampIndex(index);
    restartBlink();
    updateLayout();
    repaintNode();
    // Set after updateLayout() has already published, so the record still holds the old selection.
    // Callers must follow with updatePainterData(), directly or through moveCaretTo().
    selection = {caret, caret};
}

void QelTextEditor::moveCaretTo(int index, bool selecting)
{
    if (!selecting)
    {
        collapseAt(index);
    }
    else
    {
        caret = clampIndex(index);
        restartBlink();
        updateLayout();
        repaintNode();
        // dragMode tells which end of the selection follows the caret: 1 the start, 2 the end, 0
        // not yet chosen. The nearer end is taken, and the end on a tie. With 3 to 8 selected,
        // extending to 4 picks the start and leaves 4 to 8; extending to 7 leaves 3 to 7.
        if (dragMode == 0)
            dragMode = std::abs(caret - selection.getStart()) < std::abs(caret - selection.getEnd()) ? 1 : 2;
        if (dragMode == 1)
        {
            // When the moving start passes the fixed end, the roles swap. With 3 to 8 selected and
            // the caret at 10, the mode becomes 2 and the selection 8 to 10, so 8 stays the anchor
            // for the next move.
            if (caret >= selection.getEnd())
                dragMode = 2;
            selection = juce::Range<int>::between(caret, selection.getEnd());
        }
        else
        {
            if (caret < selection.getStart())
                dragMode = 1;
            selection = juce::Range<int>::between(caret, selection.getStart());
        }
    }
    updatePainterData();
    repaintNode();
}

int QelTextEditor::getTotalNumChars() const
{
    return text.length();
}

bool QelTextEditor::isTextInputActive() const
{
    return !readOnly && isEnabled();
}

void QelTextEditor::setHighlightedRegion(const juce::Range<int>& range)
{
    // Collapsing first resets dragMode and anchors the start, so the extension runs from there and
    // leaves the caret at the range's end.
    collapseAt(range.getStart());
    updatePainterData();
    moveCaretTo(range.getEnd(), true);
}

void QelTextEditor::setTemporaryUnderlining(const juce::Array<juce::Range<int>>& ranges)
{
    underlines = ranges;
    updatePainterData();
    repaintNode();
}

juce::String QelTextEditor::getTextInRange(const juce::Range<int>& range) const
{
    const int start = clampIndex(range.getStart()), end = clampIndex(range.getEnd());
    return end > start ? text.substring(start, end) : juce::String();
}

// Replaces the selection, or inserts at the caret if there is none, and emits textChanged even
// when the text stays the same. It does not look at readOnly; deleteSelection() and
// pasteFromClipboard() check that before they call it.
void QelTextEditor::insertTextAtCaret(const juce::String& newText)
{
    juce::String insert = qelSanitisedText(newText);
    const int start = clampIndex(selection.getStart()), end = std::max(start, clampIndex(selection.getEnd()));
    // The selected characters are about to go, so they count as free room. With a maximum of 10, a
    // length of 9 and 3 selected, 4 characters fit and "hello" is cut to "hell".
    const int room = std::max(0, maximumLength - (getTotalNumChars() - (end - start)));
    if (insert.length() > room)
        insert = insert.substring(0, room);
    text = text.substring(0, start) + insert + text.substring(end);
    dragMode = 0;
    caret = clampIndex(start + insert.length());
    restartBlink();
    updateLayout();
    selection = {caret, caret};
    updatePainterData();
    repaintNode();
    // Emitted once text, caret and selection agree, so a listener can read them. It may also write
    // the text, which is why the layout is brought up to date again afterwards.
    textChanged.emit();
    updateLayout();
    repaintNode();
}

// The index is ignored: the rectangle is that of the current caret.
juce::Rectangle<int> QelTextEditor::getCaretRectangleForCharIndex(int) const
{
    const float x = caretXInParagraph();
    return {roundedPixel(x + textOffset.fX), roundedPixel(float(inset) + textOffset.fY), 2,
            roundedPixel(float(getHeight() - 2 * inset - 6))};
}

int QelTextEditor::getCharIndexForPoint(juce::Point<int> point) const
{
    if (!usableParagraph())
        return 0;
    // The point is moved from component to paragraph coordinates first, by taking off the scroll
    // offset and the inset.
    const auto at = paragraph->getParagraph()->getGlyphPositionAtCoordinate(
        float(point.x) - (textOffset.fX + float(inset)), float(point.y) - (textOffset.fY + float(inset)));
    return shownMap.fromUtf16(at.position);
}

juce::RectangleList<int> QelTextEditor::getTextBounds(juce::Range<int> range) const
{
    juce::RectangleList<int> list;
    const SkRect r = firstBox(range);
    if (!r.isEmpty())
    {
        const SkRect m = r.makeOffset(textOffset.fX, textOffset.fY);
        const int l = roundedPixel(m.fLeft), t = roundedPixel(m.fTop);
        // The width comes from the two rounded edges. Edges at 10.4 and 20.6 give 10 and 21, so a
        // width of 11; rounding 10.2 on its own would end one pixel short.
        list.add({l, t, roundedPixel(m.fRight) - l, roundedPixel(m.fBottom) - t});
    }
    return list;
}

int QelTextEditor::indexAt(juce::Point<float> position) const
{
    return getCharIndexForPoint(position.roundToInt());
}

int QelTextEditor::wordStart(int index) const
{
    if (!usableParagraph())
        return 0;
    const auto b = paragraph->getParagraph()->getWordBoundary(unsigned(shownMap.toUtf16(std::max(0, index))));
    return shownMap.fromUtf16(int(b.start));
}

int QelTextEditor::wordEnd(int index) const
{
    // Without a layout the word is taken to reach the end of the text, as wordStart() then takes
    // it to begin at 0.
    if (!usableParagraph())
        return getTotalNumChars();
    const auto b = paragraph->getParagraph()->getWordBoundary(unsigned(shownMap.toUtf16(std::max(0, index))));
    return shownMap.fromUtf16(int(std::max(b.start, b.end)));
}

void QelTextEditor::copySelection()
{
    if (!selection.isEmpty())
        juce::SystemClipboard::copyTextToClipboard(getTextInRange(selection));
}

void QelTextEditor::deleteSelection()
{
    if (readOnly)
        return;
    caret = clampIndex(selection.getEnd());
    restartBlink();
    updateLayout();
    repaintNode();
    // Inserting nothing replaces the selection with nothing, so deletion shares the clamping,
    // layout and signal of an ordinary edit.
    insertTextAtCaret({});
}

void QelTextEditor::deleteBackward()
{
    // With no selection the character before the caret is selected first: 5 to 5 becomes 4 to 5.
    // At the start of the text there is nothing to take, and the selection stays empty.
    if (selection.isEmpty() && selection.getStart() > 0)
        selection = {selection.getStart() - 1, selection.getStart()};
    deleteSelection();
}

void QelTextEditor::deleteForward()
{
    if (selection.isEmpty() && selection.getStart() < getTotalNumChars())
        selection = {selection.getStart(), selection.getStart() + 1};
    deleteSelection();
}

void QelTextEditor::pasteFromClipboard()
{
    if (readOnly)
        return;
    // Another client's bytes: made valid UTF-8 and one line before any
    // per-character use.
    const juce::String pasted = qelSingleLineText(juce::SystemClipboard::getTextFromClipboard());
    // An empty clipboard must not reach the insertion, which would delete the selection.
    if (pasted.isNotEmpty())
        insertTextAtCaret(pasted);
}

void QelTextEditor::selectAll()
{
    dragMode = 0;
    caret = getTotalNumChars();
    selection = {caret, caret};
    updatePainterData();
    // Extending from the end back to 0 selects everything but leaves the caret at the start, so
    // the view shows the beginning of the text.
    moveCaretTo(0, true);
}

void QelTextEditor::menuResult(int result, QelTextEditor* field)
{
    // The menu answers later: the field may have been deleted by then, which gives a null pointer,
    // and a dismissed menu gives 0.
    if (field == nullptr || result <= 0)
        return;
    switch (result)
    {
    case 0x1002:
        field->deleteSelection();
        break;
    case 0x1003:
        // The copy has to come first, since the deletion collapses the selection.
        field->copySelection();
        field->deleteSelection();
        break;
    case 0x1004:
        field->copySelection();
        break;
    case 0x1005:
        field->pasteFromClipboard();
        break;
    case 0x1006:
        field->selectAll();
        break;
    default:
        break;
    }
}

void QelTextEditor::showContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem(0x1003, "Cut", !readOnly);
    menu.addItem(0x1004, "Copy", !selection.isEmpty());
    menu.addItem(0x1005, "Paste", !readOnly);
    menu.addItem(0x1002, "Delete", !readOnly);
    menu.addSeparator();
    menu.addItem(0x1006, "Select All", true);
    // Returns before a choice is made. The item ids above must match the cases in menuResult(),
    // which receives the choice.
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(this)
                           .withMousePosition()
                           .withMaximumNumColumns(1)
                           .withStandardItemHeight(22),
                       juce::ModalCallbackFunction::forComponent(&QelTextEditor::menuResult, this));
}

void QelTextEditor::mouseDown(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    if (e.mods.isPopupMenu())
    {
        showContextMenu();
        return;
    }
    moveCaretTo(indexAt(e.position), e.mods.isShiftDown());
}

void QelTextEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (displayOnly || e.mods.isPopupMenu())
        return;
    // Extends from the anchor set by the mouse press, keeping the dragMode chosen on the first
    // move.
    moveCaretTo(indexAt(e.position), true);
}

void QelTextEditor::mouseUp(const juce::MouseEvent& e)
{
    if (displayOnly || e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;
    // After a click without a drag only the caret is placed again; the selection stays as the
    // press left it.
    caret = clampIndex(indexAt(e.position));
    restartBlink();
    updateLayout();
    repaintNode();
}

void QelTextEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    if (e.getNumberOfClicks() >= 3 || !usableParagraph())
    {
        collapseAt(getTotalNumChars());
        moveCaretTo(0, true);
        return;
    }
    const int index = clampIndex(indexAt(e.position));
    const int start = wordStart(index), end = wordEnd(index);
    // Collapsing at the end and extending back leaves the caret at the word's start. For a word
    // from 4 to 9, the selection goes from 9 to 9 to 4 to 9.
    collapseAt(end);
    moveCaretTo(start, true);
}

void QelTextEditor::focusGained(FocusChangeType)
{
    // All selected with the caret at the start: a long text (a settings URL)
    // keeps its beginning in view.
    if (displayOnly)
        selectAll();
    restartBlink();
    updateLayout();
    needsRepaint = true;
}

void QelTextEditor::focusLost(FocusChangeType)
{
    underlines.clear();
    // Scrolls back to the beginning and drops the selection; the publish that follows is needed
    // because collapseAt() sets the selection last.
    collapseAt(0);
    updatePainterData();
    updateLayout();
    needsRepaint = true;
}

bool QelTextEditor::updateAnimation(bool force, bool)
{
    // Reads and clears the request in one step, so one made at the same moment is kept for the
    // next call. A focused field repaints on each call regardless, which lets the caret blink.
    const bool wanted = needsRepaint.exchange(false);
    const bool result = force || wanted || hasKeyboardFocus(false);
    if (result)
    {
        updatePainterData();
        repaintNode();
    }
    return result;
}
