/*
 * Mirrors three outside states on the toolbar's buttons: the comparison slot, the undo history,
 * and the preset's name together with its modified flag. Name and flag arrive through separate
 * slots, are kept in the checked members and meet in refresh, which compares them with what the
 * label was last built from before it builds a new one. Once follow has connected the signals, the
 * slots do the rest, and refreshTimer is the one delayed path into refresh.
 */
#include "framework/editor/QelMainToolbar.h"

#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelUndoManager.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "product/TWLPanelLayout.h"

namespace
{
// The italic name waits this long, so that a preset being applied (its
// parameters arriving one by one) does not show as modified.
constexpr int modifiedDelayMs = 300;
} // namespace

QelMainToolbar::QelMainToolbar(int abSlot) : QelToolbar(1)
{
    setABState(abSlot != 0);
}

QelMainToolbar::~QelMainToolbar()
{
    // The timer's callback captures this toolbar, so it is stopped before the members go.
    refreshTimer.stopTimer();
}

// State 1 marks the active slot and 0 the other one: with B active, slotA gets 0 and slotB 1.
// lookAndFeelChanged reads the slot back from slotA's state, so the two must keep the same
// meaning.
void QelMainToolbar::setABState(bool bActive)
{
    QelTextButton& copy = *buttons.at(copyAB);
    const uint32_t text = scaffold->getColour(QelColourId::text);
    copy.setLabel(qelGlyph(bActive ? 0xE208 : 0xE207), QelTextStyle(QelSymbols, text, 1, 0xFF111111, 0, 17), false);
    buttons.at(slotA)->setState(bActive ? 0 : 1, false);
    buttons.at(slotB)->setState(bActive ? 1 : 0, false);
    copy.setTooltipText(bActive ? "Copy B to A" : "Copy A to B");
}

void QelMainToolbar::setPresetName(const juce::String& name, bool flash)
{
    if (presetName.isValid() && presetName.get() == name)
        return;
    presetName.set(name);
    refresh(flash);
}

void QelMainToolbar::setModified(bool m)
{
    if (modified.isValid() && modified.get() == m)
        return;
    modified.set(m);
    // Without a name there is nothing to label yet; the flag stored above is used when
    // setPresetName calls refresh.
    if (!presetName.isValid())
        return;
    // If the flag goes true and falls back to false before the timer fires, both refreshes find
    // shownModified still false and leave the label as it is. Before the first label there is
    // nothing that could flicker, so no wait is needed.
    if (m && shown)
    {
        if (!refreshTimer.isTimerRunning())
            refreshTimer.startTimer(modifiedDelayMs);
    }
    else
        refresh(false);
}

void QelMainToolbar::refresh(bool flash)
{
    // A colour-scheme change may arrive before the owner has set the name
    // and the flag: there is nothing to show yet.
    if (!presetName.isValid() || !modified.isValid())
        return;
    const juce::String& name = presetName.get();
    const bool m = modified.get();
    if (shown && name == shownName && m == shownModified && !flash)
        return;
    shownName = name;
    shownModified = m;
    shown = true;

    const uint32_t text = scaffold->getColour(QelColourId::text);
    auto data = std::make_shared<QelTextButton::ButtonData>();
    data->paragraph = std::make_unique<QelParagraph>();
    data->paragraph->reset(true);
    data->paragraph->addText(name.toStdString(),
                             QelTextStyle(m ? QelTextItalic : QelTextRegular, text, 1, 0xFF111111, 0, 14));
    // The button's width as the layout places it, known before the first
    // resize too.
    data->paragraph->layout(float(int(buttonLayouts.at(presetsButton).bounds.width) - 20));

    QelTextButton& button = *buttons.at(presetsButton);
    // The states share one label, so that a change of state cannot bring back an older name. The
    // current state comes last and alone passes the flash on.
    for (unsigned s = 0; s < button.getStateCount(); ++s)
        if (s != button.getState())
            button.setStateData(s, data, false);
    button.setStateData(button.getState(), data, flash);
}

void QelMainToolbar::setUndoRedoState(bool canUndo, bool canRedo)
{
    buttons.at(undoButton)->setState(canUndo ? 1 : 0, false);
    buttons.at(redoButton)->setState(canRedo ? 1 : 0, false);
}

void QelMainToolbar::lookAndFeelChanged()
{
    QelToolbar::lookAndFeelChanged();
    setABState(buttons.at(slotA)->getState() != 1);
    // The label carries the text colour it was built with, while name and flag have not changed;
    // without this reset refresh would return early and keep the old colour.
    shown = false;
    refresh(false);
}

void QelMainToolbar::follow(QelPresetController& controller, QelUndoManager& undoManager)
{
    // The flag first: the name's refresh needs both.
    setModified(controller.modified);
    setPresetName(controller.getPresetName(controller.getLastPresetRecorded()).get(), false);
    controller.modifiedChanged.connect(&QelMainToolbar::setModified, this);
    controller.presetNameChanged.connect(&QelMainToolbar::setPresetName, this);
    undoManager.undoStateChanged.connect(&QelMainToolbar::setUndoRedoState, this);
    // position counts the sets that can be undone: with three sets, 2 allows both directions, 3
    // only undo and 0 only redo.
    const bool canUndo = !undoManager.sets.empty() && undoManager.position > 0;
    const bool canRedo = size_t(undoManager.position) < undoManager.sets.size();
    undoManager.undoStateChanged.emit(canUndo, canRedo);
}
