#pragma once

// The modal layers over the editor's controls: 0 none, 1 the preset browser,
// 2 a preset dialog (any other state is stored and shows nothing), the stack
// of the layers a "back" returns to, and the viewer that shows a dialog over
// the dimmed controls. The editor owns this object and hands its modal entry
// points to it. Message thread only, but for the viewer's `showing`, which
// the render thread reads.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/widgets/QelModalSettings.h"

#include <atomic>
#include <deque>
#include <memory>

struct QelModalStackEntry
{
    QelAudioProcessorEditor::QelModalState state = 0;
    QelModalSettings settings;
};

class QelEditorModalStack
{
public:
    using QelModalState = QelAudioProcessorEditor::QelModalState;

    explicit QelEditorModalStack(QelAudioProcessorEditor& editor);

    // The one place the modal state changes; an equal state with equal
    // settings changes nothing. With `remember` the state left goes onto the
    // stack. A dialog the builder cannot make leaves everything as it was.
    void setModalState(QelModalState state, bool remember, const QelModalSettings& settings);
    // Back one layer: the top of the stack, or state 0 when it is empty.
    void popModalState();
    // Shows a component in the viewer over the dimmed controls.
    void applyModalState(std::shared_ptr<juce::Component> component, const QelModalSettings& settings);
    // See QelAudioProcessorEditor::claimOwedFocus.
    void claimOwedFocus(juce::Component* focused);

    // The topmost layer of the content.
    const std::unique_ptr<QelModalViewer> modalViewer;
    std::atomic<QelModalState> currentModalState{0};
    QelModalSettings currentModalSettings;
    std::deque<QelModalStackEntry> modalStack;
    // Makes the preset dialogs; a test may put its own in.
    QelAudioProcessorEditor::PresetDialogBuilder presetDialogBuilder;

private:
    void changeModalState(QelModalState state, bool remember, const QelModalSettings& settings);
    // Builds the dialog of state 2 and shows it; false when none was built.
    bool showPresetDialog(const QelModalSettings& settings);
    void hideViewer();
    void setAllDimmed(bool dimmed);

    QelAudioProcessorEditor& editor;
    // What the viewer shows is owed the keyboard (see claimOwedFocus).
    juce::Component::SafePointer<juce::Component> focusOwed;
};
