// The editor's 16 ms timer: the parameters, the animations and the render
// tree of each tick.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelParameterPresenter.h"
#include "framework/editor/QelRenderTreeRecord.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/widgets/controls/QelControl.h"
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

void QelAudioProcessorEditor::publishRenderTree()
{
    std::vector<QelRenderNode> nodes;
    collectRenderNodes(nodes, *this);
    if (glStatus.load() == GLStatus::failed)
    {
        // For good: the window stays blank while the timer goes on.
        if (glContext.isAttached())
            glContext.detach();
        return;
    }
    renderTree.staged.valid = true;
    renderTree.staged.nodes = std::move(nodes);
    renderTree.staged.focusData = focusRingParent->getFocusData();
    renderTree.publish();
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now - lastFrameStartNs.load() >= 4000000 && glContext.isAttached() && contextCreated.load())
        glContext.triggerRepaint();
}
