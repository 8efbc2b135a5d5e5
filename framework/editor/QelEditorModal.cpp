// The modal layers over the editor: the preset browser and the preset dialogs.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/widgets/controls/QelGuarded.h"

void QelAudioProcessorEditor::setModalState(QelModalState, bool, const QelModalSettings&) {}

void QelAudioProcessorEditor::pushModalState(QelModalState state, const QelModalSettings& settings)
{
    setModalState(state, true, settings);
}

void QelAudioProcessorEditor::popModalState() {}

void QelAudioProcessorEditor::popModalStates(int count)
{
    for (int i = 0; i < count; ++i)
        popModalState();
}

void QelAudioProcessorEditor::presetsButtonClicked(int) {}
