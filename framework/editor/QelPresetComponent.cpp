/*
 * Shows the controller's presets as one header per section with rows inside, and turns arrow keys
 * and row mouse events into applied, moved or menu-requested presets. Sizes go from the inside
 * out: layoutSections measures the rows, sizes the headers and then the list, and resized stacks
 * the headers. The rows' mouse events meet in rowMouseEvent, which looks up the owning header and
 * leads a drag through followDrag to finishDrag. Both use dropTarget on the state in the header's
 * overlay, so the line shown and the move made agree.
 */
#include "framework/editor/QelPresetComponent.h"

#include "framework/ui/QelSkiaScaffold.h"

#include <algorithm>

namespace
{
constexpr int closedHeaderHeight = 21;
// An open header starts from this height instead of the closed one and adds its rows: two rows of
// 20 give 62.
constexpr int openHeaderExtra = 22;
} // namespace

QelPresetComponent::QelPresetComponent(std::shared_ptr<QelPresetController> controller_)
    : controller(std::move(controller_))
{
    controller->currentPresetChanged.connect(&QelPresetComponent::layoutAndRepaint, this);
    const size_t sectionCount = controller->sections.size();
    for (size_t s = 0; s < sectionCount; ++s)
    {
        auto header = std::make_shared<QelHeaderElement>(
            controller, unsigned(s),
            [this](const QelPresetController::Preset& preset, int32_t index) { return makeRow(preset, index); });
        headers.push_back(header);
        children.push_back(header);
        header->setVisible(true);
        addChildComponent(header.get());
        header->layoutChanged.connect(&QelPresetComponent::layoutSections, this);
    }
}

QelPresetComponent::~QelPresetComponent()
{
    removeAllChildren();
}

// Makes a row and ties it to the controller's signals, which tell only of later changes; the
// present default and current preset are therefore stored in its painter by hand.
std::shared_ptr<QelPresetElement> QelPresetComponent::makeRow(const QelPresetController::Preset& preset,
                                                               int32_t index)
{
    auto row = std::make_shared<QelPresetElement>(controller, preset, index);
    controller->currentPresetChanged.connect(&QelPresetElement::setHighlightedIndex, row.get());
    controller->defaultPresetChanged.connect(&QelPresetElement::updateDefaultMarker, row.get());
    controller->modifiedChanged.connect(&QelPresetElement::updateModifiedMarker, row.get());
    row->painter->defaultIndex.store(int32_t(controller->defaultIndex));
    // Without a current preset nothing is highlighted.
    row->painter->highlightedIndex.store(controller->hasCurrent ? int32_t(controller->currentIndex) : -1);
    row->rowMouse.connect(&QelPresetComponent::rowMouseEvent, this);
    return row;
}

void QelPresetComponent::layoutSections()
{
    const int width = getWidth();
    int total = 0;
    for (const auto& header : headers)
    {
        int height = closedHeaderHeight;
        if (header->isOpen())
        {
            height = openHeaderExtra;
            for (const auto& row : header->rows)
                height += row->layoutText(width);
        }
        // Only the size is settled here. The header keeps its old y until the list's own change of
        // size leads to resized, which stacks the headers.
        header->setBounds(header->getX(), header->getY(), width, height);
        total += height;
    }
    setBounds(getX(), getY(), width, total);
}

void QelPresetComponent::layoutAndRepaint()
{
    layoutSections();
    markAllDirty();
}

void QelPresetComponent::resized()
{
    int y = 0;
    for (const auto& header : headers)
    {
        header->setBounds(0, y, header->getWidth(), header->getHeight());
        y += header->getHeight();
    }
}

// Steps to the neighbouring preset and reports the key as handled only if that preset was applied.
// At either end, without a current preset or after an exception the answer is false, so the key
// can travel on.
bool QelPresetComponent::keyPressed(const juce::KeyPress& key)
{
    try
    {
        const int code = key.getKeyCode();
        if (!controller->hasCurrent)
            return false;
        const unsigned current = controller->currentIndex;
        // With five presets, down from index 4 fails the test 5 < 5 and applies nothing.
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
            return size_t(current) + 1 < controller->presets.size() && controller->applyPreset(current + 1, 1, true);
        // The test for 0 keeps the unsigned subtraction from wrapping round; the upper one keeps
        // current - 1 within the list.
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
            return current != 0 && current <= controller->presets.size() &&
                   controller->applyPreset(current - 1, 1, true);
    }
    catch (...)
    {
    }
    return false;
}

// Finds the gap in which the dragged row would land, as the index of the row it would stand
// before; rows.size() means after the last one. With rows of 20 at 0, 20, 40 and 60, row 1 dragged
// down by 25 has its edge at 45, meets the middle of row 2 at 50 and gives target 3. Dragged up by
// 15, its edge at 5 meets row 0 and gives target 0. An edge below the last row's middle finds
// nothing.
QelPresetComponent::Drop QelPresetComponent::dropTarget(const QelHeaderElement::DraggableElement& overlay)
{
    Drop drop;
    const auto& rows = overlay.rows;
    if (overlay.dragPosition >= rows.size())
        return drop;
    const int offset = overlay.dragOffset.y;
    const int edge = rows[overlay.dragPosition]->getY() + offset;
    for (size_t i = 0; i < rows.size(); ++i)
        if (edge <= rows[i]->getY() + rows[i]->getHeight() / 2)
        {
            drop.found = true;
            drop.target = offset >= 0 ? unsigned(i) + 1 : unsigned(i);
            break;
        }
    const unsigned d = overlay.dragPosition;
    // The gaps d and d + 1 lie on either side of the dragged row, so landing there would change
    // nothing: row 1 dragged down by 5 gives target 2 and stays.
    drop.moves = drop.found && (drop.target < d || drop.target > d + 1);
    return drop;
}

void QelPresetComponent::rowMouseEvent(const std::string& uuid, const juce::MouseEvent& event, bool released)
{
    // The row that reported, and its section's header, from this list only.
    QelHeaderElement* header = nullptr;
    const QelPresetElement* row = nullptr;
    for (const auto& h : headers)
        for (const auto& r : h->rows)
            if (r.get() == event.eventComponent && r->uuid.toStdString() == uuid)
            {
                header = h.get();
                row = r.get();
            }
    if (header == nullptr)
        return;

    // A release is handled before the test for outlived rows, so that the drag ends and its
    // overlay is hidden even when the row no longer matches its preset.
    if (released)
    {
        finishDrag(*header, *row);
        return;
    }
    // A row that outlived a reload names no preset any more, or another one.
    if (!row->showsCurrentPreset())
        return;
    if (event.mods.isPopupMenu())
    {
        // A popup click that turned into a drag opens no menu, and neither kind applies the
        // preset.
        if (!event.mouseWasDraggedSinceMouseDown())
            header->presetMenuRequested.emit(uuid);
        return;
    }
    controller->applyPreset(unsigned(row->presetIndex), 1, true);
    // Rows of a factory section can be applied but not dragged.
    if (!header->factorySection && event.mouseWasDraggedSinceMouseDown())
        followDrag(*header, *row, event);
}

void QelPresetComponent::followDrag(QelHeaderElement& header, const QelPresetElement& row,
                                    const juce::MouseEvent& event)
{
    auto& overlay = *header.overlay;
    if (!overlay.dragging)
    {
        const auto found = std::find_if(header.rows.begin(), header.rows.end(),
                                        [&](const auto& r) { return r.get() == &row; });
        overlay.startDrag(unsigned(found - header.rows.begin()));
    }
    if (!overlay.dragging)
        return;
    // Measured from the point of the press and vertically only, so the row keeps its place under
    // the pointer.
    overlay.dragOffset = {0, juce::roundToInt(event.position.y - event.mouseDownPosition.y)};
    const Drop drop = dropTarget(overlay);
    if (drop.moves)
    {
        // The rows' positions are relative to the header, so the overlay's own y is taken off. A
        // target past the last row puts the line at the overlay's bottom.
        const int y = drop.target < overlay.rows.size() ? overlay.rows[drop.target]->getY() - overlay.getY()
                                                        : overlay.getHeight();
        // The place is stored before the flag, so a painter that sees the flag does not draw the
        // line at the old place.
        overlay.painter->indicatorY.store(y);
        overlay.painter->indicatorShown.store(true);
    }
    else
        overlay.painter->indicatorShown.store(false);
    overlay.scaffold->dirty = true;
}

void QelPresetComponent::finishDrag(QelHeaderElement& header, const QelPresetElement&)
{
    auto& overlay = *header.overlay;
    // The drop and the row's position are taken before hideAndClear ends the drag they describe.
    const Drop drop = overlay.dragging && !header.factorySection ? dropTarget(overlay) : Drop{};
    const unsigned d = overlay.dragPosition;
    overlay.hideAndClear();
    if (!drop.moves)
        return;
    const auto& rows = overlay.rows;
    const auto& dragged = *rows[d];
    const unsigned index = header.firstPreset + d;
    // Every row involved must still show its preset; the drop then lands just
    // before the target row's preset in the file (after the last visible one
    // for a drop past the end), whatever the channels filter hides between.
    const size_t anchor = drop.target < rows.size() ? drop.target : rows.size() - 1;
    if (!dragged.showsCurrentPreset() || !rows[anchor]->showsCurrentPreset() ||
        dragged.presetIndex != int32_t(index) || dragged.filePosition < 0 || rows[anchor]->filePosition < 0)
        return;
    const int32_t before = drop.target < rows.size() ? rows[anchor]->filePosition : rows[anchor]->filePosition + 1;
    // The place is counted with the dragged preset taken out, which moves everything behind it up
    // by one: from 2 to before 5 gives 4, from 5 to before 2 gives 2.
    const int32_t position = dragged.filePosition < before ? before - 1 : before;
    controller->moveUserPreset(index, unsigned(position));
}
