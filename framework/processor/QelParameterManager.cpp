/*
 * Records parameter edits as pairs of before and after snapshots for the undo manager, and uses
 * the same kind of snapshot for the A/B slots. A gesture's begin stores the old value and its end
 * the new one; the action is handed over once every parameter in it has both. beginChangeAction
 * and endChangeAction bracket a change of all parameters and share pendingAction with the
 * gestures. Undo and slot switching both write values back through StateSnapshot::apply.
 */
#include "framework/processor/QelParameterManager.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelOwnerProcessor.h"
#include "framework/processor/QelPresetController.h"

#include <algorithm>

namespace
{
constexpr int lastIndex = 22;

// A controller that is gone or was never set counts as modified, like the default of
// StateSnapshot::presetModified.
bool controllerModifiedOf(const std::weak_ptr<QelPresetController>& weak)
{
    const auto controller = weak.lock();
    return controller == nullptr || controller->modified;
}

// The index must name an existing parameter, because the pointer is dereferenced directly.
QelAudioParameter& parameterOf(const QelAudioProcessor& processor, int32_t index)
{
    return *QelOwnerProcessor::parameterAt(processor, size_t(index));
}
} // namespace

void StateSnapshot::captureAll(const juce::String& uuid)
{
    pairs.clear();
    for (int32_t i = 0; i <= lastIndex; ++i)
        pairs.emplace_back(i, parameterOf(*processor, i).getValue());
    presetUuid = uuid;
    presetModified = controllerModifiedOf(presetController);
}

// Values go first and the preset state last, so the stored modified flag wins over whatever
// listeners did to it while the values changed. Without a controller only the values are restored.
void StateSnapshot::apply() const
{
    for (const auto& [index, value] : pairs)
    {
        QelAudioParameter& parameter = parameterOf(*processor, index);
        parameter.setValue(value);
        parameter.sendValueChangedMessageToListeners(value);
    }
    const auto controller = presetController.lock();
    if (controller == nullptr)
        return;
    // Without a uuid the current preset is left alone; only the flag is restored, and it is
    // signalled only when it really changes.
    if (presetUuid.isNotEmpty())
    {
        controller->restorePresetState(presetUuid, presetModified);
    }
    else if (controller->modified != presetModified)
    {
        controller->modified = presetModified;
        controller->modifiedChanged.emit(presetModified);
    }
}

bool ChangeAction::perform()
{
    after.apply();
    return true;
}

bool ChangeAction::undo()
{
    before.apply();
    return true;
}

QelParameterManager::QelParameterManager(QelAudioProcessor& p, QelUndoManager& u) : processor(p), undoManager(u)
{
    QelOwnerProcessor::asJuceProcessor(processor).addListener(this);
}

// The processor must still exist here, so it has to outlive this manager.
QelParameterManager::~QelParameterManager()
{
    QelOwnerProcessor::asJuceProcessor(processor).removeListener(this);
}

bool QelParameterManager::controllerModified() const
{
    return controllerModifiedOf(presetController);
}

std::unique_ptr<ChangeAction> QelParameterManager::makeAction() const
{
    auto action = std::make_unique<ChangeAction>();
    // apply needs both pointers in either snapshot; the values are filled in later by the caller.
    for (StateSnapshot* s : {&action->before, &action->after})
    {
        s->processor = &processor;
        s->presetController = presetController;
    }
    return action;
}

void QelParameterManager::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised)
{
    if (index < 0 || index > lastIndex)
        return;
    parameterChanged.emit(index, normalised);
}

void QelParameterManager::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (index < 0 || index > lastIndex)
        return;
    // A gesture that begins while another is open joins the same action, so both are undone
    // together.
    if (pendingAction == nullptr)
    {
        pendingAction = makeAction();
        pendingIsWholeState = false;
        pendingAction->before.presetModified = controllerModified();
    }
    auto& before = pendingAction->before.pairs;
    // A parameter touched twice in one action keeps its first value, so undo returns to the state
    // before the first touch. Inside a whole-state action every index is already known.
    const bool known =
        std::any_of(before.begin(), before.end(), [index](const auto& pair) { return pair.first == index; });
    if (!known)
        before.emplace_back(index, parameterOf(processor, index).getValue());
}

void QelParameterManager::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (index < 0 || index > lastIndex || pendingAction == nullptr)
        return;
    auto& before = pendingAction->before.pairs;
    auto& after = pendingAction->after.pairs;
    const auto has = [index](const auto& pair) { return pair.first == index; };
    if (std::none_of(before.begin(), before.end(), has))
        return;
    const float now = parameterOf(processor, index).getValue();
    const auto entry = std::find_if(after.begin(), after.end(), has);
    if (entry != after.end())
        entry->second = now;
    else
        after.emplace_back(index, now);
    // If 3 and 7 are begun and only 3 has ended, the sizes are 2 and 1 and the action stays open
    // until 7 ends.
    if (before.size() != after.size())
        return; // other gestures of this action are still open
    // A gesture that ends on the value it started from leaves no undo step.
    if (before == after && pendingAction->before.presetUuid == pendingAction->after.presetUuid)
    {
        pendingAction.reset();
        return;
    }
    pendingAction->after.presetModified = controllerModified();
    if (pendingAction->before.presetUuid.isEmpty())
    {
        // The age of the latest set is scaled by 0.001 and compared with half a second: 499
        // requests no new set, 500 does. With no earlier set the age stays 0 and nothing is
        // requested here.
        const auto& sets = undoManager.sets;
        int64_t elapsed = 0;
        if (undoManager.position > 0 && !sets.empty())
            elapsed = undoManager.now() - sets[size_t(undoManager.position - 1)]->timestamp;
        if (double(elapsed) * 0.001 >= 0.5)
            undoManager.newSetRequested = true;
    }
    // release leaves pendingAction null, so the next gesture opens a fresh action.
    undoManager.addAction(std::shared_ptr<ChangeAction>(pendingAction.release()), false);
}

// Call this before the change is made, since the old values are captured here. A new set is
// requested whatever the time since the last one, and a gesture action still pending is dropped
// unrecorded.
void QelParameterManager::beginChangeAction(juce::String presetUuid)
{
    undoManager.newSetRequested = true;
    pendingAction = makeAction();
    pendingIsWholeState = true;
    pendingAction->before.captureAll(presetUuid);
}

void QelParameterManager::endChangeAction(juce::String presetUuid)
{
    // Without an opened whole-state action there is nothing to close; a
    // pending gesture action is not ours to record.
    if (pendingAction == nullptr || !pendingIsWholeState)
        return;
    pendingIsWholeState = false;
    // Call this after the change is complete. Unlike a gesture, the action is recorded even when
    // no value differs.
    pendingAction->after.captureAll(presetUuid);
    undoManager.addAction(std::shared_ptr<ChangeAction>(pendingAction.release()), false);
}

void QelParameterManager::storeSnapshot(const juce::String& key, const juce::String& presetUuid)
{
    auto snapshot = std::make_shared<StateSnapshot>();
    snapshot->processor = &processor;
    snapshot->presetController = presetController;
    snapshot->captureAll(presetUuid);
    snapshots[key] = std::move(snapshot);
}

int32_t QelParameterManager::switchAB(juce::String presetUuid, bool copyToBoth)
{
    const int32_t old = abSlot;
    abSlot = 1 - old;
    // Both slots receive the present settings; the parameters stay as they are and only the active
    // slot changes.
    if (copyToBoth)
    {
        storeSnapshot("A", presetUuid);
        storeSnapshot("B", presetUuid);
        return abSlot;
    }
    const juce::String current = old == 0 ? "A" : "B";
    const juce::String other = old == 0 ? "B" : "A";
    // The slot being left is saved before the other is applied, or its edits would be lost. From
    // slot 0 this stores "A", applies "B" and returns 1. If the other slot was never stored, the
    // parameters stay unchanged. No undo step is recorded here.
    storeSnapshot(current, presetUuid);
    const auto found = snapshots.find(other);
    if (found != snapshots.end())
        found->second->apply();
    return abSlot;
}
