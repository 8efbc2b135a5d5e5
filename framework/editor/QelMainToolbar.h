#pragma once

#include "framework/editor/QelHelpers.h"
#include "framework/editor/QelToolbar.h"
#include "framework/processor/TWLChecked.h"

#include <juce_core/juce_core.h>

#include <memory>

class QelPresetController;
class QelUndoManager;

// The toolbar under the panel: undo, redo, previous preset, the preset-name
// button, next preset, A, the A/B copy button and B. It shows the current
// preset's name (in italics while the parameters differ from the preset),
// whether undo and redo are available, and which comparison slot is active.
// A change of the modified flag to true shows 300 ms late, so that applying a
// preset does not make the name flicker; every other change shows at once.
class QelMainToolbar : public QelToolbar, public std::enable_shared_from_this<QelMainToolbar>
{
public:
    // abSlot: the parameter manager's current slot, 0 A, 1 B.
    explicit QelMainToolbar(int abSlot);
    ~QelMainToolbar() override;

    // After every A/B switch or copy.
    void setABState(bool bActive);
    // Slot of the preset controller's name signal; flash when a preset was
    // just applied. The same name again changes nothing.
    void setPresetName(const juce::String& name, bool flash);
    // Slot of the preset controller's modified signal.
    void setModified(bool modified);
    // Slot of the undo manager's history signal.
    void setUndoRedoState(bool canUndo, bool canRedo);
    // Rebuilds the preset button's label when the name, the flag or the
    // colour scheme changed, or to flash. Nothing until both the name and the
    // modified flag are known.
    void refresh(bool flash);

    void lookAndFeelChanged() override;

    // Sets the flag, then the recorded preset's name, connects the
    // controller's and the undo manager's signals to the slots above and
    // shows the undo manager's present state.
    void follow(QelPresetController& controller, QelUndoManager& undoManager);

    TWLChecked<juce::String> presetName;
    TWLChecked<bool> modified;
    // What the preset button's label was last built from; `shown` is false
    // until the first label and after a colour-scheme change.
    juce::String shownName;
    bool shownModified = false;
    bool shown = false;
    QelHelpers::AsyncFunction refreshTimer{[this] { refresh(false); }};
};
