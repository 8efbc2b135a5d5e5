/*
 * Shows one preset section as a title bar with its rows stacked below, and folds it open or shut.
 * The constructor builds the rows, the overlay, the painter and the button before it applies the
 * open state. A click on the bar or the button flips the flag in the controller's section record.
 * applyOpenState() then carries that flag to the rows, the height, the button and the painter, and
 * emits layoutChanged. The painter gets the open state through an atomic, while its title and
 * last-section flag are fixed before it is installed.
 */
#include "framework/editor/QelHeaderElement.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkShader.h"

namespace
{
constexpr int titleHeight = 20;

// Towards white in the dark scheme, towards black otherwise.
SkColor shade(SkColor c, float k, bool dark)
{
    // k scales the distance to white in the dark scheme and the value itself otherwise. With k =
    // 0.8 a channel of 200 becomes 211 in the dark and 160 in the light; alpha is kept.
    const auto channel = [&](unsigned v) {
        return dark ? unsigned(255.0f - (255.0f - float(v)) * k) : unsigned(float(v) * k);
    };
    return SkColorSetARGB(SkColorGetA(c), channel(SkColorGetR(c)), channel(SkColorGetG(c)), channel(SkColorGetB(c)));
}
} // namespace

void QelHeaderElement::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    const float w = float(node->nodeData.boundsInParent.getWidth());
    const float h = float(node->nodeData.boundsInParent.getHeight());
    const SkColor c = node->getColour(QelColourId::panel);
    // Without a look-and-feel the light shading is used.
    const bool dark = node->lookAndFeel != nullptr && node->lookAndFeel->lookAndFeel.colourScheme.load() == 1;
    const SkColor top = shade(c, 1.0f / 1.1f, dark);
    const SkColor bottom = shade(c, 1.0f / 1.15f, dark);
    const SkColor line = shade(c, 1.0f / 1.25f, dark);

    SkPaint paint;
    paint.setAntiAlias(false);
    const SkPoint ends[2] = {{0, 0}, {0, float(titleHeight)}};
    const SkColor stops[2] = {top, bottom};
    paint.setShader(SkGradientShader::MakeLinear(ends, stops, nullptr, 2, SkTileMode::kClamp));
    canvas->drawRect(SkRect::MakeWH(w, float(titleHeight)), paint);

    SkPaint linePaint;
    linePaint.setAntiAlias(false);
    linePaint.setColor(line);
    // h covers the rows too, so this line closes the whole section; the last section has nothing
    // below to be separated from.
    if (!lastSection)
        canvas->drawRect(SkRect::MakeLTRB(0, h - 1, w, h), linePaint);
    // This line takes the pixel row at y = 20 that resized() leaves free by starting the rows at
    // 21.
    if (open.load())
        canvas->drawRect(SkRect::MakeLTRB(0, float(titleHeight), w, float(titleHeight + 1)), linePaint);
    // The 20 pixels on the left are the expand button's square.
    title.draw(canvas, {0, 0}, SkRect::MakeLTRB(20, 0, w + 20, float(titleHeight)));
}

QelHeaderElement::DraggableElement::DraggableElement(std::vector<std::shared_ptr<QelPresetElement>> rows_)
    : rows(std::move(rows_)), painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    hideAndClear();
}

void QelHeaderElement::DraggableElement::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr || !indicatorShown.load())
        return;
    const float w = float(node->nodeData.boundsInParent.getWidth());
    const float y = float(indicatorY.load());
    SkPaint paint;
    paint.setAntiAlias(false);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(3);
    paint.setColor(node->getColour(QelColourId::dragHandle));
    // y counts from the overlay's top, which is the lower edge of the title bar, and the 3-pixel
    // stroke is centred on it.
    canvas->drawLine(0, y, w, y, paint);
}

void QelHeaderElement::DraggableElement::startDrag(unsigned position)
{
    if (rows.size() < 2 || position >= rows.size())
        return;
    dragPosition = position;
    dragging = true;
    setVisible(true);
}

void QelHeaderElement::DraggableElement::hideAndClear()
{
    setVisible(false);
    dragging = false;
    dragPosition = 0;
    dragOffset = {0, 0};
    painter->indicatorShown.store(false);
    scaffold->dirty = true;
}

QelHeaderElement::QelHeaderElement(std::shared_ptr<QelPresetController> controller_, unsigned sectionIndex_,
                                   const RowMaker& makeRow)
    : controller(std::move(controller_)), sectionIndex(sectionIndex_)
{
    // An index past the controller's list yields an empty section: no rows, closed, and not
    // treated as a factory section.
    const bool known = sectionIndex < controller->sections.size();
    const QelPresetController::Section section = known ? controller->sections[sectionIndex]
                                                       : QelPresetController::Section{};
    factorySection = known && section.isUser == 0;

    painter = std::make_shared<Painter>(scaffold.get(), int(sectionIndex));
    firstPreset = section.firstPreset;

    // Stops at whichever ends first, the section or the preset list: first preset 12 with 5
    // presets in a list of 15 gives rows for 12, 13 and 14.
    for (uint32_t i = 0; i < section.numPresets && size_t(firstPreset + i) < controller->presets.size(); ++i)
    {
        // Each pass adds one row, so rows.size() equals i here.
        const int32_t index = int32_t(firstPreset + uint32_t(rows.size()));
        rows.push_back(makeRow(controller->presets[size_t(index)], index));
    }
    for (const auto& row : rows)
    {
        children.push_back(row);
        row->setVisible(true);
        addChildComponent(row.get());
    }

    // Has to exist before applyOpenState(), whose setBounds() can call resized(), and that uses
    // the overlay without a check. Factory sections get one too, but it is never added as their
    // child.
    overlay = std::make_unique<DraggableElement>(rows);

    const QelTextStyle titleStyle(QelTextRegular, scaffold->getColour(QelColourId::text), 0, 0xFF111111, 0, 14);
    painter->title.shape(section.name.toStdString(), titleStyle, {0, 0});
    // The test for an empty list comes first because size() - 1 would wrap around.
    painter->lastSection = controller->sections.empty() || sectionIndex == controller->sections.size() - 1;
    setPainter(painter);

    const uint32_t glyphColour = scaffold->getColour(QelColourId::text);
    const QelTextStyle glyphStyle(QelSymbols, glyphColour, 1, 0xFF111111, 0, 13);
    expandButton.setStateLabel(0, "\xEE\x84\x94", glyphStyle, false); // U+E114
    expandButton.setStateLabel(1, "\xEE\x84\x93", glyphStyle, false); // U+E113
    expandButton.setWantsKeyboardFocus(false);
    // With its own cycling off, the button gets its arrow from applyOpenState(), so it follows the
    // controller's flag.
    expandButton.cyclesOnClick = false;
    expandButton.setBounds(0, 0, titleHeight, titleHeight);
    expandButton.scaffold->setColour(QelTextButton::fillOn, 0x00000000);
    expandButton.scaffold->setColour(QelTextButton::fillHoverOverlay, 0x00000000);
    expandButton.stateChanged.connect(&QelHeaderElement::toggleOpen, this);
    expandButton.setVisible(true);
    addAndMakeVisible(expandButton);

    applyOpenState();
    controller->sectionOpened.connect(&QelHeaderElement::sectionOpened, this);

    if (!factorySection)
        addChildComponent(overlay.get());
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
}

QelHeaderElement::~QelHeaderElement()
{
    // The children go before the header does; JUCE must not hold them.
    removeAllChildren();
}

bool QelHeaderElement::isOpen() const
{
    return sectionIndex < controller->sections.size() && controller->sections[sectionIndex].isOpen;
}

void QelHeaderElement::applyOpenState()
{
    const bool open = isOpen();
    for (const auto& row : rows)
        row->setVisible(open);
    // The bottom comes from the row positions resized() has set: three rows of 24 pixels end at 21
    // + 72 = 93. Closed or without rows, only the 20 pixels of the bar remain.
    const int height = open && !rows.empty() ? rows.back()->getBottom() : titleHeight;
    setBounds(getX(), getY(), getWidth(), height);
    expandButton.setState(open ? 1 : 0, false);
    painter->open.store(open);
    scaffold->dirty = true;
    // Emitted last, so that a listener restacking the sections reads the new height.
    layoutChanged.emit();
}

void QelHeaderElement::toggleOpen()
{
    // Only the record is flipped here; applyOpenState() reads it back, so an unknown section
    // simply stays closed.
    if (sectionIndex < controller->sections.size())
        controller->sections[sectionIndex].isOpen = !controller->sections[sectionIndex].isOpen;
    applyOpenState();
}

void QelHeaderElement::sectionOpened(unsigned section)
{
    // The record is not changed here, only read again; signals for other sections are ignored.
    if (section == sectionIndex)
        applyOpenState();
}

void QelHeaderElement::mouseDown(const juce::MouseEvent&)
{
    // The relayout that follows runs in this mouse callback: nothing may leave it.
    try
    {
        toggleOpen();
    }
    catch (...)
    {
    }
    // Outside the try, so a repaint is requested even when the toggle stopped half-way.
    scaffold->dirty = true;
}

void QelHeaderElement::resized()
{
    // Rows are placed while closed as well, so their bottoms are ready for the next opening. They
    // keep the width they already have.
    int y = titleHeight + 1;
    for (const auto& row : rows)
    {
        row->setBounds(0, y, row->getWidth(), row->getHeight());
        y += row->getHeight();
    }
    // The height can still be below 20 before the first sizing, hence the floor at 0.
    overlay->setBounds(0, titleHeight, getWidth(), std::max(0, getHeight() - titleHeight));
}

bool QelHeaderElement::updateAnimation(bool force, bool showing)
{
    bool repaint = false;
    if (showing || force)
        for (const auto& row : rows)
            repaint = row->updateAnimation(false, row->showsWithin(showing)) || repaint;
    // Here as in the loop the update call stands left of the ||, so an earlier true cannot skip a
    // later component's animation step.
    return expandButton.updateAnimation(force, expandButton.showsWithin(showing)) || repaint;
}
