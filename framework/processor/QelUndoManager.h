#pragma once

// The undo history: groups of undoable actions, performed and undone as one
// step each. Message thread only; nothing here locks.

#include "dsp/signals/QelSignals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QelUndoableAction
{
public:
    virtual ~QelUndoableAction() = default;
    // Do or redo.
    virtual bool perform() = 0;
    virtual bool undo() = 0;
};

struct QelActionSet
{
    std::vector<std::shared_ptr<QelUndoableAction>> actions;
    int64_t timestamp = 0; // ms since the epoch, when the set was created
};

class QelUndoManager
{
public:
    // Milliseconds since the epoch; tests replace it.
    using Clock = std::function<int64_t()>;
    static int64_t systemMilliseconds();

    explicit QelUndoManager(Clock clock = &QelUndoManager::systemMilliseconds);
    ~QelUndoManager();
    QelUndoManager(const QelUndoManager&) = delete;
    QelUndoManager& operator=(const QelUndoManager&) = delete;

    // (canUndo, canRedo), after every change of the history.
    QelSignals::Signal<void(bool, bool)> undoStateChanged;

    // Adding after an undo cuts the redo tail.
    void addAction(std::shared_ptr<QelUndoableAction> action, bool perform);
    bool undo();
    bool redo();

    int64_t now() const { return clock(); }

    Clock clock;
    std::vector<std::shared_ptr<QelActionSet>> sets; // oldest first
    int32_t position = 0; // sets before it are done
    bool newSetRequested = true;
};
