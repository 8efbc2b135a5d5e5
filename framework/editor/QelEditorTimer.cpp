// The editor's 16 ms timer: the parameters, the animations and the render
// tree of each tick.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/QelFocusRingParent.h"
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
    // every component it is asked about).
    stepAnimations(contentComponent->showsWithin(isShowing()));
    advancedPaneOffset = float(advancedPanel->getX());
    publishRenderTree();
    presenter->hostTempo.endBlock();
}

void QelAudioProcessorEditor::stepAnimations(bool showing)
{
    // Every component learns from its owner whether it shows, and each is
    // visited once: the panels are among the content's children.
    if (showing)
        for (auto& child : contentComponent->children)
            if (child != focusRingParent)
                child->updateAnimation(false, child->showsWithin(showing));
    // The ring follows the focused control as its step left it.
    updateFocusRing();
    if (showing)
        focusRingParent->updateAnimation(false, focusRingParent->showsWithin(showing));
    modalViewer->updateAnimation(false, modalViewer->showsWithin(showing));
}
