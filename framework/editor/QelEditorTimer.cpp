// The editor's 16 ms timer and the single entry through which a parameter
// value reaches everything that shows it.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/processor/TWLFloatPair.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <cmath>

void QelAudioProcessorEditor::hostTempoChanged(double, double bpm)
{
    hostTempo.set(bpm);
}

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

    takeDspInfo();

    bool linksChanged = false, tempoSyncChanged = false;
    pollParameters(linksChanged, tempoSyncChanged);
    followHostTempo(tempoSyncChanged, linksChanged);
    if (linksChanged)
        for (auto& c : controls)
            refreshAvailability(*c);

    // One question to the window server per tick (JUCE asks it again for
    // every component it is asked about).
    stepAnimations(contentComponent->showsWithin(isShowing()));
    advancedPaneOffset = float(advancedPanel->getX());
    publishRenderTree();
    hostTempo.endBlock();
}

void QelAudioProcessorEditor::takeDspInfo()
{
    const auto& record = processor.paramsForTimer.read();
    // The empty record published at construction counts as none.
    if (!(record.hostSampleRate > 0))
        return;
    if (dspInfo.valid && QelSketchPublic::sameAudioParams(dspInfo.fields, record))
        return;
    dspInfo.valid = true;
    dspInfo.fields = record;
    dspInfo.fields.meterMessaging.reset();

    std::set<unsigned> hidden;
    for (auto& c : controls)
    {
        refreshAvailability(*c);
        c->setVisible(c->wantVisible);
        if (c->parameter != nullptr && c->parameter->hidden.load())
            hidden.insert(c->index);
    }
    if (hidden == hiddenParameters)
        return;
    hiddenParameters = hidden;
    for (auto* layout : {layoutComponent.get(), advancedLayoutComponent.get()})
    {
        layout->data.staged.hidden = std::set<int>(hidden.begin(), hidden.end());
        layout->data.publish();
    }
    layoutDirty = true;
}

void QelAudioProcessorEditor::pollParameters(bool& linksChanged, bool& tempoSyncChanged)
{
    for (unsigned i = 0; i < unsigned(numParams); ++i)
    {
        if (i == unsigned(Tempo))
            continue;
        float value = 0, previous = 0;
        if (!processor.parameterUIs[i]->pollValueChange(value, previous))
            continue;
        parameterValueChanged(i, value, previous);
        linksChanged = linksChanged || !paramDescriptors.at(i).switchedLinks.empty();
        tempoSyncChanged = tempoSyncChanged || i == unsigned(TempoSync);
    }
}

void QelAudioProcessorEditor::setHostTempoOnControls(float real)
{
    for (auto& c : controls)
        if (c->acceptsNoteValues)
            c->hostTempo = real;
}

void QelAudioProcessorEditor::followHostTempo(bool tempoSyncChanged, bool& linksChanged)
{
    QelControl* syncControl = controlFor(TempoSync);
    const float syncValue =
        syncControl != nullptr ? syncControl->displayValue.load() : processor.getParameterAt(TempoSync).getValue();
    const bool syncOn = QelAudioProcessor::tempoFollowsHost(convertFrom0to1(TempoSync, syncValue));
    auto* tempoUI = processor.parameterUIs[Tempo];
    const bool tempoLinks = !paramDescriptors.at(Tempo).switchedLinks.empty();

    if (syncOn)
    {
        if (tempoSyncChanged || hostTempo.changed)
        {
            // Tempo's second value is not polled: 0 while the host's tempo
            // is shown, 1 while the parameter's own value is.
            const float n = convertTo0to1(Tempo, float(hostTempo.value));
            parameterValueChanged(Tempo, n, 0.0f);
            linksChanged = linksChanged || tempoLinks;
            setHostTempoOnControls(convertFrom0to1(Tempo, n));
        }
        else
        {
            float value = 0, previous = 0;
            if (tempoUI->pollValueChange(value, previous))
                presetController->updateModifiedState({}, {});
        }
    }
    else
    {
        float value = 0, ignored = 0;
        const bool polled = tempoUI->pollValueChange(value, ignored);
        if (polled || tempoSyncChanged)
        {
            if (!polled)
                value = tempoUI->getUIValue();
            parameterValueChanged(Tempo, value, 1.0f);
            linksChanged = linksChanged || tempoLinks;
            setHostTempoOnControls(convertFrom0to1(Tempo, value));
        }
    }
    // Host-driven exactly while Sync is on, whatever changed it.
    if (QelControl* tempo = controlFor(Tempo))
        if (tempo->hostDriven.load() != syncOn)
            tempo->setHostDriven(syncOn, false);
}

void QelAudioProcessorEditor::refreshAvailability(QelControl& c)
{
    if (c.parameter == nullptr || c.index >= unsigned(numParams))
        return;
    bool& shown = availableShown[c.index];
    bool disabled;
    if (c.parameter->enabled.load())
    {
        const bool a = c.parameter->linkActive.load();
        if (a == shown)
            return;
        shown = a;
        c.setEnabled(a && !c.hostDriven.load());
        disabled = !a;
    }
    else
    {
        if (!shown)
            return;
        shown = false;
        c.setEnabled(false);
        disabled = true;
    }
    if (c.disabledBy[c.index].exchange(disabled) != disabled)
        c.updateInactiveState();
}

void QelAudioProcessorEditor::parameterValueChanged(unsigned index, float normalised, float shown)
{
    const auto& d = paramDescriptors.at(index);
    QelControl* control = controlFor(index);
    const bool changed = control != nullptr && control->setDisplayValue(normalised);

    const auto old = unpackFloatPair(productSketch.cells[index].exchange(packFloatPair(normalised, shown)));
    if (old.first != normalised || old.second != shown)
        productSketch.pollFlag = true;

    if (hudControl)
        hudControl->parameterChanged(index, normalised);

    const float real = convertFrom0to1(index, normalised);
    if (!d.hideByValue.empty() && !d.showByValue.empty())
    {
        const float v = std::trunc(real);
        if (v >= 0 && v < float(d.hideByValue.size()) && v < float(d.showByValue.size()))
        {
            for (uint32_t j : d.hideByValue[size_t(v)])
                if (QelControl* c = controlFor(j))
                    c->setVisible(false);
            for (uint32_t j : d.showByValue[size_t(v)])
                if (QelControl* c = controlFor(j))
                    c->setVisible(true);
        }
    }

    if (!d.inactiveWhen.empty())
    {
        const auto found = d.inactiveWhen.find(real);
        for (int32_t j : d.inactiveTargets)
            if (QelControl* c = controlFor(unsigned(j)))
            {
                const bool listed = found != d.inactiveWhen.end()
                                    && std::find(found->second.begin(), found->second.end(), j) != found->second.end();
                if (c->disabledBy.at(index).exchange(listed) != listed)
                    c->updateInactiveState();
            }
    }

    for (unsigned i = 0; i < unsigned(numParams); ++i)
        for (int32_t j : paramDescriptors.at(i).inactiveTargets)
        {
            if (paramDescriptors.at(size_t(j)).inactiveCascade != 1)
                continue;
            QelControl* target = controlFor(unsigned(j));
            QelControl* source = controlFor(i);
            if (target == nullptr || source == nullptr)
                continue;
            const bool active = !source->inactive.load();
            if (target->linkedParameters.at(i).exchange(active) != active)
                target->updateInactiveState();
        }

    if (!d.displayInactiveWhen.empty())
    {
        const auto found = d.displayInactiveWhen.find(real);
        for (int32_t id : d.displayInactiveElements)
            productSketch.setControlState(id, int(index),
                                          found != d.displayInactiveWhen.end()
                                              && std::find(found->second.begin(), found->second.end(), id)
                                                     != found->second.end());
    }

    if (presetController)
        presetController->updateModifiedState(int(index), normalised);

    if (!advancedPaneOpen && changed && (d.panel == 2 || d.panel == 3))
        flashPaneTaskButton();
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
    // A record like the last one is not published again once frames complete;
    // a new one is owed a frame until one is asked for after it.
    const bool ready = glStatus.load() == GLStatus::ready;
    auto focusData = focusRingParent->getFocusData();
    if (!ready || !lastPublished.valid || focusData != lastPublished.focusData
        || !sameRenderTree(nodes, lastPublished.nodes))
    {
        lastPublished.valid = true;
        lastPublished.nodes = nodes;
        lastPublished.focusData = focusData;
        renderTree.staged = lastPublished;
        renderTree.publish();
        treeOwedFrame = true;
    }

    // A frame only when it would change the window: a new record, a node
    // whose painter waits to run, the display's news, what the last frame
    // left moving, or a frame asked for that has not run yet (the render
    // thread may have let the request go, a context it could not make
    // current, and the window is not current until a frame has run).
    if (!treeOwedFrame && ready && !moreFramesWanted.load() && !layoutDirty.load() && !renderTreeDirty(nodes)
        && !productSketch.wantsFrame() && !frameAsked.load())
    {
        ++framesCompleted;
        return;
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now - lastFrameStartNs.load() >= 4000000 && glContext.isAttached() && contextCreated.load())
    {
        frameAsked = true;
        treeOwedFrame = false;
        glContext.triggerRepaint();
    }
}
