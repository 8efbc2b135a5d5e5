/*
 * Draws and measures one row of the preset list and passes its mouse events on. The row copies the
 * preset's strings when it is made; layoutText turns them into a paragraph, hands that to the
 * painter and sizes the row to fit. The painter reads the paragraph and the two marker indices
 * through atomics, so it never touches the controller. The marker methods copy controller state or
 * a given index into the row and mark the scaffold dirty, and have to be called again when that
 * state changes.
 */
#include "framework/editor/QelPresetElement.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/text/TextRun.h"

#include <algorithm>

namespace
{
constexpr float textLeft = 28.0f;

// The bar at the left edge of the highlight: each channel of the colour at
// five sixths, truncated, opaque.
SkColor darkerBar(SkColor c)
{
    // Truncation rounds down: a channel of 200 gives 166.67 and so 166, and 255 gives 212.
    const auto scale = [](unsigned channel) { return unsigned(float(channel) * 0.8333333f); };
    return SkColorSetARGB(0xFF, scale(SkColorGetR(c)), scale(SkColorGetG(c)), scale(SkColorGetB(c)));
}
} // namespace

void QelPresetElement::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    const float w = float(node->nodeData.boundsInParent.getWidth());
    const float h = float(node->nodeData.boundsInParent.getHeight());
    // Every row can be given the same index; only the one whose own rowIndex matches draws the
    // highlight. The index starts at 0, so row 0 matches until another is set.
    if (highlightedIndex.load() == rowIndex)
    {
        const SkColor colour = node->getColour(QelColourId::highlight);
        SkPaint paint;
        paint.setColor(colour);
        canvas->drawRect(SkRect::MakeWH(w, h), paint);
        paint.setColor(darkerBar(colour));
        canvas->drawRect(SkRect::MakeWH(4, h), paint);
    }
    if (defaultIndex.load() == rowIndex)
        drawSymbolGlyphs(canvas, "\xEE\xA4\x87", node->getColour(QelColourId::text), SkRect::MakeLTRB(4, 0, 28, 20),
                         18.0f); // U+E907
    // The local shared pointer keeps this paragraph alive while it is painted, even if layoutText
    // swaps in a new one meanwhile.
    const auto laidOut = std::atomic_load(&text);
    if (laidOut != nullptr && laidOut->hasCurrentLayout() && laidOut->getParagraph() != nullptr)
        laidOut->getParagraph()->paint(canvas, textLeft, 1.25f);
}

QelPresetElement::QelPresetElement(std::shared_ptr<QelPresetController> controller_,
                                   const QelPresetController::Preset& preset, int32_t presetIndex_)
    : controller(std::move(controller_)), name(preset.name), note(preset.note), uuid(preset.uuid),
      presetIndex(presetIndex_), sectionIndex(preset.sectionIndex), filePosition(preset.filePosition),
      painter(std::make_shared<Painter>(scaffold.get(), presetIndex_))
{
    setPainter(painter);
    setOpaque(true);
    setWantsKeyboardFocus(true);
}

void QelPresetElement::report(const juce::MouseEvent& event, bool released)
{
    // A mouse callback lets no exception out, whatever a handler does.
    try
    {
        rowMouse.emit(uuid.toStdString(), event, released);
    }
    catch (...)
    {
    }
}

// Presses and drags both go out with released false, so a handler must tell them apart from the
// event itself.
void QelPresetElement::mouseDown(const juce::MouseEvent& event) { report(event, false); }
void QelPresetElement::mouseDrag(const juce::MouseEvent& event) { report(event, false); }
void QelPresetElement::mouseUp(const juce::MouseEvent& event) { report(event, true); }

void QelPresetElement::resized()
{
    // Forgetting the width makes the next layoutText build a new paragraph even for the same
    // width; until then the painter keeps the old one.
    layoutWidth = 0;
    textHeight = 0;
}

int QelPresetElement::layoutText(int width)
{
    if (width != layoutWidth)
    {
        // The colour is fixed into the text here, so a changed colour shows only after the next
        // layout.
        const uint32_t c = scaffold->getColour(QelColourId::text);
        auto paragraph = std::make_shared<QelParagraph>();
        paragraph->reset(false);
        paragraph->addText(name.toStdString(), QelTextStyle(QelTextRegular, c, 0, 0xFF111111, 0, 14));
        if (note.isNotEmpty())
        {
            // Thin space, en dash, thin space.
            paragraph->addText("\xE2\x80\x89\xE2\x80\x93\xE2\x80\x89",
                               QelTextStyle(QelTextItalic, SkColorSetA(c, 0x40), 1, 0xFF111111, 0, 14));
            paragraph->addText(note.toStdString(),
                               QelTextStyle(QelTextItalic, SkColorSetA(c, 0x80), 0, 0xFF111111, 0, 14));
        }
        // A row narrower than the marker and the scroll bar wraps at nothing, not below it.
        paragraph->layout(std::max(0.0f, float(width - getLookAndFeel().getDefaultScrollbarWidth()) - textLeft));
        textHeight = paragraph->isLaidOut() ? int(paragraph->getHeight()) : 0;
        layoutWidth = width;
        // Published only once fully laid out, since the painter may pick it up at once.
        std::atomic_store(&painter->text, std::move(paragraph));
    }
    // The text is painted 1.25 down, so the 3 extra pixels leave space above and below: a text
    // height of 17 gives a row of 20.
    const int height = textHeight + 3;
    // setBounds may call resized, which drops the cache: keep it across.
    const int32_t keptWidth = layoutWidth, keptHeight = textHeight;
    setBounds(getX(), getY(), width, height);
    layoutWidth = keptWidth;
    textHeight = keptHeight;
    return height;
}

void QelPresetElement::updateModifiedMarker()
{
    if (!controller->hasCurrent)
        return;
    // The sign test comes first because -1 cast to unsigned would become 4294967295.
    const bool flag = presetIndex >= 0 && uint32_t(presetIndex) == controller->currentIndex && controller->modified;
    if (flag == modifiedShown)
        return;
    modifiedShown = flag;
    resized();
    scaffold->dirty = true;
}

void QelPresetElement::setHighlightedIndex(unsigned index)
{
    painter->highlightedIndex.store(int32_t(index));
    scaffold->dirty = true;
}

void QelPresetElement::updateDefaultMarker()
{
    painter->defaultIndex.store(int32_t(controller->defaultIndex));
    scaffold->dirty = true;
}

bool QelPresetElement::showsCurrentPreset() const
{
    // The list may have shrunk since the row was made, so the index is checked before it is used.
    if (presetIndex < 0 || size_t(presetIndex) >= controller->presets.size())
        return false;
    const QelPresetController::Preset& p = controller->presets[size_t(presetIndex)];
    // The uuid catches another preset that has taken this index; a changed note alone still counts
    // as the same preset.
    return p.uuid == uuid && p.name == name && p.sectionIndex == sectionIndex;
}
