#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/graphics/SkPath.h"
#include "framework/ui/text/QelParagraph.h"
#include "framework/widgets/QelTextSanitising.h"

#include <atomic>
#include <memory>

// The single-line text field of the dialogs (preset name, notes, the
// read-only preset URL), laid out as one paragraph that scrolls sideways to
// keep the caret in view. Platform text input (input methods included)
// reaches it through juce::TextInputTarget. Caret, selection and underline
// indices count code points of `text`; the paragraph counts UTF-16 units and
// the two meet only through the field's code-point map, so every edit acts
// on whole characters.
class QelTextEditor : public QelComponent, public juce::TextInputTarget, public QelSignals::Trackable
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        struct Data
        {
            bool caretVisible = true;
            SkPoint textOffset{7, 3};
            SkRect box = SkRect::MakeEmpty();
            SkRect caretRect = SkRect::MakeEmpty();
            SkRect selectionRect = SkRect::MakeEmpty();
            SkPath underlinePath;
        };

        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;

        float blinkPhase = 0.0f; // render thread only
        std::atomic<bool> restartBlink{false};
        TWLDataMover<Data> data;
        std::shared_ptr<QelParagraph> paragraph; // atomic shared-pointer access only
    };

    QelTextEditor();
    ~QelTextEditor() override;

    QelSignals::Signal<void()> textChanged;
    QelSignals::Signal<void()> escapePressed;
    QelSignals::Signal<void()> returnPressed;

    // Owners set the public fields below, then call updateLayout (or use the
    // setters, which do both). Text from outside is made valid UTF-8 first.
    void setText(const juce::String& newText);
    const juce::String& getText() const { return text; }
    void setPlaceholder(const juce::String& newPlaceholder, uint32_t colour);

    void updateLayout();
    void updatePainterData();
    void moveCaretTo(int index, bool selecting);

    void deleteSelection();
    void deleteBackward();
    void deleteForward();
    void pasteFromClipboard();
    void selectAll();
    void copySelection();
    // The context menu's handler; a null field (deleted meanwhile) does nothing.
    static void menuResult(int result, QelTextEditor* field);

    // juce::TextInputTarget
    int getTotalNumChars() const override;
    int getCaretPosition() const override { return caret; }
    bool isTextInputActive() const override;
    juce::Range<int> getHighlightedRegion() const override { return selection; }
    void setHighlightedRegion(const juce::Range<int>& range) override;
    void setTemporaryUnderlining(const juce::Array<juce::Range<int>>& ranges) override;
    juce::String getTextInRange(const juce::Range<int>& range) const override;
    void insertTextAtCaret(const juce::String& newText) override;
    juce::Rectangle<int> getCaretRectangleForCharIndex(int index) const override;
    int getCharIndexForPoint(juce::Point<int> point) const override;
    juce::RectangleList<int> getTextBounds(juce::Range<int> range) const override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    const std::shared_ptr<Painter> painter;
    bool readOnly = false;
    bool consumesReturnAndEscape = true;
    // The mouse places no caret, selects nothing and opens no menu; the
    // focus selects the whole text.
    bool displayOnly = false;
    // Typed, pasted and composed text stops at this many characters: a
    // megabyte pasted into a one-line field would take seconds to lay out at
    // every keystroke. Text the owner sets is not cut.
    int maximumLength = 1024;
    int inset = 2;
    SkPoint textOffset{7, 3};
    juce::String placeholder;
    uint32_t placeholderColour = 0x80FFFFFF;
    QelTextStyle style{1, 0xFFFFFFFF, 0, 0xFF111111, 0, 11};
    // Direct writes are allowed; updateLayout makes them valid UTF-8.
    juce::String text;

    int getDragMode() const { return dragMode; }
    const juce::Array<juce::Range<int>>& getUnderlines() const { return underlines; }
    std::shared_ptr<QelParagraph> getParagraph() const { return paragraph; }

private:
    // Paragraph geometry in code points of the shown text.
    float caretXInParagraph() const;
    SkRect firstBox(juce::Range<int> range) const;
    int wordStart(int index) const;
    int wordEnd(int index) const;
    int indexAt(juce::Point<float> position) const;
    bool usableParagraph() const;
    void collapseAt(int index);
    void restartBlink() { painter->restartBlink = true; }
    void repaintNode();
    void showContextMenu();
    int clampIndex(int index) const { return std::clamp(index, 0, getTotalNumChars()); }

    std::shared_ptr<QelParagraph> paragraph;
    QelCodePointMap shownMap;
    juce::String lastShown;
    uint32_t lastColour = 0;
    int lastFontId = -1;
    int caret = 0;
    juce::Range<int> selection;
    juce::Array<juce::Range<int>> underlines;
    std::atomic<bool> needsRepaint{false};
    int dragMode = 0;
};
