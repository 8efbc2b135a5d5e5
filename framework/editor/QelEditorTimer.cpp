// The editor's 16 ms timer: the parameters, the animations and the render
// tree of each tick.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelParameterPresenter.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/widgets/controls/QelGuarded.h"

void QelAudioProcessorEditor::timerCallback()
{
    // A tick that fails part-way leaves the rest for the next one.
    qelGuarded([this] { tick(); });
    ++ticks;
}

void QelAudioProcessorEditor::tick()
{
    processor.timerRing.markConsumerAlive();
    processor.timerRing.drain(this);

    presenter->poll();

    // One question to the window server per tick (JUCE asks it again for
    // every component it is asked about); every component learns from its
    // owner whether it shows.
    const bool showing = contentComponent->showsWithin(isShowing());
    stepAnimations(showing);
    updateFocusRing();
    advancedPaneOffset = float(advancedPanel->getX());
    if (showing)
        for (auto& child : contentComponent->children)
            child->updateAnimation(false, child->showsWithin(showing));
    modalViewer->updateAnimation(false, modalViewer->showsWithin(showing));
    publishRenderTree();
    presenter->hostTempo.endBlock();
}

void QelAudioProcessorEditor::stepAnimations(bool showing)
{
    for (auto* panel : {mainPanel.get(), stripPanel.get(), advancedPanel.get(), bottomPanel.get()})
        panel->updateAnimation(false, panel->showsWithin(showing));
}
