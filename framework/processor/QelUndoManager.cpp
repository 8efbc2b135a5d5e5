/*
 * Keeps a linear history in which position divides the done sets from those that can be redone.
 * New actions join the last set until a new one is requested; undo and redo run one whole set and
 * move position across it. Both then request a new set and report the resulting state.
 */
#include "framework/processor/QelUndoManager.h"

#include <sys/time.h>

int64_t QelUndoManager::systemMilliseconds()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000 + int64_t(tv.tv_usec) / 1000;
}

QelUndoManager::QelUndoManager(Clock c) : clock(std::move(c))
{
    sets.reserve(1000);
}

QelUndoManager::~QelUndoManager()
{
    sets.clear();
    position = 0;
    newSetRequested = true;
    undoStateChanged.emit(false, false);
}

void QelUndoManager::addAction(std::shared_ptr<QelUndoableAction> action, bool perform)
{
    if (perform)
        action->perform();
    // With three sets and one undone, position is 2 and the erase drops index 2. The undo also
    // requested a new set, which keeps this action out of the older set at index 1.
    if (size_t(position) < sets.size())
        sets.erase(sets.begin() + position, sets.end());
    if (sets.empty() || newSetRequested)
    {
        auto set = std::make_shared<QelActionSet>();
        set->timestamp = now();
        sets.push_back(std::move(set));
    }
    newSetRequested = false;
    sets.back()->actions.push_back(std::move(action));
    position = int32_t(sets.size());
    undoStateChanged.emit(true, false);
}

bool QelUndoManager::undo()
{
    if (sets.empty() || position == 0)
        return false;
    // Holds the set even if an action's undo changes the history.
    const std::shared_ptr<QelActionSet> set = sets[size_t(position - 1)];
    bool all = true;
    for (auto it = set->actions.rbegin(); it != set->actions.rend() && all; ++it)
        all = (*it)->undo();
    // Position moves only when each action succeeded; the return value tells only that there was a
    // set to undo.
    if (all)
        position -= 1;
    newSetRequested = true;
    undoStateChanged.emit(position > 0, size_t(position) < sets.size());
    return true;
}

bool QelUndoManager::redo()
{
    if (sets.empty() || size_t(position) >= sets.size())
        return false;
    const std::shared_ptr<QelActionSet> set = sets[size_t(position)];
    bool all = true;
    for (auto it = set->actions.begin(); it != set->actions.end() && all; ++it)
        all = (*it)->perform();
    if (all)
        position += 1;
    newSetRequested = true;
    undoStateChanged.emit(position > 0, size_t(position) < sets.size());
    return true;
}
