#pragma once

// Turns user change gestures and whole-state changes (presets, pasted
// settings URLs) into undo steps, and keeps the two A/B compare slots.
// Message thread, except audioProcessorParameterChanged.

#include "dsp/signals/QelSignals.h"
#include "framework/processor/QelUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QelAudioProcessor;
class QelPresetController;

struct StateSnapshot
{
    QelAudioProcessor* processor = nullptr;
    std::vector<std::pair<int32_t, float>> pairs; // (index, normalised), insertion order
    juce::String presetUuid;                      // empty for gesture actions
    bool presetModified = true;
    std::weak_ptr<QelPresetController> presetController;

    void captureAll(const juce::String& uuid);
    // Sets the values without a gesture (no new undo step), then restores
    // which preset was current and its modified flag.
    void apply() const;
};

class ChangeAction : public QelUndoableAction
{
public:
    bool perform() override;
    bool undo() override;

    StateSnapshot before;
    StateSnapshot after;
};

class QelParameterManager : public juce::AudioProcessorListener, public QelSignals::Trackable
{
public:
    QelParameterManager(QelAudioProcessor& processor, QelUndoManager& undoManager);
    ~QelParameterManager() override;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    void beginChangeAction(juce::String presetUuid);
    void endChangeAction(juce::String presetUuid);
    // Returns the new slot: 0 = A, 1 = B.
    int32_t switchAB(juce::String presetUuid, bool copyToBoth);
    void storeSnapshot(const juce::String& key, const juce::String& presetUuid);

    QelSignals::Signal<void(int, float)> parameterChanged;

    QelAudioProcessor& processor;
    QelUndoManager& undoManager;
    std::unique_ptr<ChangeAction> pendingAction;
    std::map<juce::String, std::shared_ptr<StateSnapshot>> snapshots; // "A", "B"
    int32_t abSlot = 0;
    std::weak_ptr<QelPresetController> presetController;

private:
    // The pending action was opened by beginChangeAction, not by a gesture.
    bool pendingIsWholeState = false;

    bool controllerModified() const;
    std::unique_ptr<ChangeAction> makeAction() const;
};
