/*
 * Brings parameter values from the processor to whatever displays them, either all at once when
 * the window opens or by polling on each tick. Within a tick the steps depend on each other: the
 * polled Sync value decides whose tempo is shown, and both may call for a new look at the
 * controls' availability. Between ticks the presenter remembers the last DSP record, host tempo,
 * hidden set and availability, so that an unchanged state costs little. The rules at the end turn
 * one parameter's value into the visibility or inactive state of other controls and display
 * elements.
 */
#include "framework/editor/QelParameterPresenter.h"

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>

void QelParameterPresenter::showAllValues()
{
    for (unsigned i = 0; i < unsigned(numParams); ++i)
    {
        auto& parameter = editor.processor.getParameterAt(i);
        const float n = parameter.toNormalised(parameter.getRealValue());
        // No earlier value has been shown yet, so the present one fills the place of the previous
        // one too.
        parameterValueChanged(i, n, n);
    }
}

void QelParameterPresenter::startFollowingHostTempo()
{
    hostTempo.set(120.0);
    if (QelControl* tempo = editor.controlFor(Tempo))
    {
        const float sync = convertFrom0to1(TempoSync, editor.processor.getParameterAt(TempoSync).getValue());
        tempo->setHostDriven(QelAudioProcessor::tempoFollowsHost(sync), false);
    }
}

void QelParameterPresenter::poll()
{
    takeDspInfo();

    // Both flags start false on each tick. pollParameters sets them, followHostTempo reads the
    // Sync flag and may still set linksChanged, so the refresh of the controls has to come last.
    bool linksChanged = false, tempoSyncChanged = false;
    pollParameters(linksChanged, tempoSyncChanged);
    followHostTempo(tempoSyncChanged, linksChanged);
    if (linksChanged)
        for (auto& c : editor.controls)
            refreshAvailability(*c);
}

void QelParameterPresenter::takeDspInfo()
{
    const auto& record = editor.processor.paramsForTimer.read();
    // The empty record published at construction counts as none.
    if (!(record.hostSampleRate > 0))
        return;
    // The pass over all controls below runs for the first valid record and after that only when
    // the record differs from the one kept.
    if (dspInfo.valid && QelSketchPublic::sameAudioParams(dspInfo.fields, record))
        return;
    dspInfo.valid = true;
    dspInfo.fields = record;
    dspInfo.fields.meterMessaging.reset();

    std::set<unsigned> hidden;
    for (auto& c : editor.controls)
    {
        refreshAvailability(*c);
        c->setVisible(c->wantVisible);
        if (c->parameter != nullptr && c->parameter->hidden.load())
            hidden.insert(c->index);
    }
    if (hidden == hiddenParameters)
        return;
    hiddenParameters = hidden;
    // Both layouts get the new set before layoutDirty is raised, so a layout done in answer to the
    // flag finds it.
    for (auto* layout : {editor.layoutComponent.get(), editor.advancedLayoutComponent.get()})
    {
        layout->data.staged.hidden = std::set<int>(hidden.begin(), hidden.end());
        layout->data.publish();
    }
    editor.layoutDirty = true;
}

void QelParameterPresenter::pollParameters(bool& linksChanged, bool& tempoSyncChanged)
{
    for (unsigned i = 0; i < unsigned(numParams); ++i)
    {
        // Tempo is left to followHostTempo: what its value means depends on Sync, which this very
        // loop may find changed.
        if (i == unsigned(Tempo))
            continue;
        float value = 0, previous = 0;
        if (!editor.processor.parameterUIs[i]->pollValueChange(value, previous))
            continue;
        parameterValueChanged(i, value, previous);
        // The flags only gather: a later parameter without switched links does not clear what an
        // earlier one has set.
        linksChanged = linksChanged || !paramDescriptors.at(i).switchedLinks.empty();
        tempoSyncChanged = tempoSyncChanged || i == unsigned(TempoSync);
    }
}

// Takes the tempo in Tempo's real unit, not normalised.
void QelParameterPresenter::setHostTempoOnControls(float real)
{
    for (auto& c : editor.controls)
        if (c->acceptsNoteValues)
            c->hostTempo = real;
}

void QelParameterPresenter::followHostTempo(bool tempoSyncChanged, bool& linksChanged)
{
    QelControl* syncControl = editor.controlFor(TempoSync);
    // The value on the Sync control goes first, so that Tempo agrees with the Sync state on
    // screen; the parameter itself answers when there is no control.
    const float syncValue = syncControl != nullptr ? syncControl->displayValue.load()
                                                   : editor.processor.getParameterAt(TempoSync).getValue();
    const bool syncOn = QelAudioProcessor::tempoFollowsHost(convertFrom0to1(TempoSync, syncValue));
    auto* tempoUI = editor.processor.parameterUIs[Tempo];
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
            // Converted back from the normalised value, so the note-value controls use the same
            // tempo that was just passed on for Tempo, including whatever the conversion did to
            // it.
            setHostTempoOnControls(convertFrom0to1(Tempo, n));
        }
        else
        {
            // The host's tempo stays on screen, so the parameter's own new value is not shown. It
            // can still make the preset differ, which is why the modified state is brought up to
            // date.
            float value = 0, previous = 0;
            if (tempoUI->pollValueChange(value, previous))
                editor.presetController->updateModifiedState({}, {});
        }
    }
    else
    {
        float value = 0, ignored = 0;
        const bool polled = tempoUI->pollValueChange(value, ignored);
        if (polled || tempoSyncChanged)
        {
            // Sync has just gone off and the parameter has no new value to poll; without this its
            // present value would be missing and the initial 0 could be shown.
            if (!polled)
                value = tempoUI->getUIValue();
            parameterValueChanged(Tempo, value, 1.0f);
            linksChanged = linksChanged || tempoLinks;
            setHostTempoOnControls(convertFrom0to1(Tempo, value));
        }
    }
    // Host-driven exactly while Sync is on, whatever changed it.
    if (QelControl* tempo = editor.controlFor(Tempo))
        if (tempo->hostDriven.load() != syncOn)
            tempo->setHostDriven(syncOn, false);
}

// Compares the availability with the one last recorded for this parameter and touches the control
// only on a difference. A parameter that is not enabled counts as unavailable whatever its link
// says.
void QelParameterPresenter::refreshAvailability(QelControl& c)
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
        // A host-driven control stays disabled even while its link is active. That is kept out of
        // `disabled`, which follows the link alone.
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
    // The slot at the control's own index stands for its own availability; applyInactiveRules uses
    // the slots of the parameters that act on it. exchange returns the old state, so an update
    // follows only a real change.
    if (c.disabledBy[c.index].exchange(disabled) != disabled)
        c.updateInactiveState();
}

void QelParameterPresenter::parameterValueChanged(unsigned index, float normalised, float shown)
{
    const auto& d = paramDescriptors.at(index);
    QelControl* control = editor.controlFor(index);
    const bool changed = control != nullptr && control->setDisplayValue(normalised);

    QelSketchPublic& sketch = editor.productSketch;
    // Both floats travel in one packed value, so a reader cannot pair a new one with an old one.
    // The pair taken out tells whether the display has anything new to poll.
    const auto old = unpackFloatPair(sketch.cells[index].exchange(packFloatPair(normalised, shown)));
    if (old.first != normalised || old.second != shown)
        sketch.pollFlag = true;

    if (editor.hudControl)
        editor.hudControl->parameterChanged(index, normalised);

    const float real = convertFrom0to1(index, normalised);
    // The order matters: the cascade reads the inactive flag of each source control, so it follows
    // the rules that may just have changed it.
    applyShowHideRules(d, real);
    applyInactiveRules(d, index, real);
    applyInactiveCascade();
    applyDisplayInactiveRules(d, index, real);

    if (editor.presetController)
        editor.presetController->updateModifiedState(int(index), normalised);

    // `changed` comes from the control, so a repeated value or a parameter without a control does
    // not flash the button.
    if (!editor.advancedPaneOpen && changed && (d.panel == 2 || d.panel == 3))
        editor.flashPaneTaskButton();
}

void QelParameterPresenter::applyShowHideRules(const ParamDescriptor& d, float real)
{
    if (d.hideByValue.empty() || d.showByValue.empty())
        return;
    // The whole part of the value picks the row in both tables: 2.7 takes row 2. With three rows a
    // value of 3 is out of range and, like a negative whole part or not a number, changes nothing.
    const float v = std::trunc(real);
    if (!(v >= 0 && v < float(d.hideByValue.size()) && v < float(d.showByValue.size())))
        return;
    for (uint32_t j : d.hideByValue[size_t(v)])
        if (QelControl* c = editor.controlFor(j))
            c->setVisible(false);
    // Showing comes after hiding, so a control listed in both rows ends up visible.
    for (uint32_t j : d.showByValue[size_t(v)])
        if (QelControl* c = editor.controlFor(j))
            c->setVisible(true);
}

void QelParameterPresenter::applyInactiveRules(const ParamDescriptor& d, unsigned index, float real)
{
    if (d.inactiveWhen.empty())
        return;
    const auto found = d.inactiveWhen.find(real);
    for (int32_t j : d.inactiveTargets)
        if (QelControl* c = editor.controlFor(unsigned(j)))
        {
            // A value without an entry releases all of this parameter's targets. If the entry for
            // 1 lists target 7 but not 8, the value 1 sets the slot of 7 and clears that of 8.
            // Each source writes its own slot, so releasing a target here leaves another
            // parameter's hold on it.
            const bool listed = found != d.inactiveWhen.end()
                                && std::find(found->second.begin(), found->second.end(), j) != found->second.end();
            if (c->disabledBy.at(index).exchange(listed) != listed)
                c->updateInactiveState();
        }
}

void QelParameterPresenter::applyInactiveCascade()
{
    // A target marked to cascade follows whether each of its sources is
    // itself inactive, whichever parameter changed.
    for (unsigned i = 0; i < unsigned(numParams); ++i)
        for (int32_t j : paramDescriptors.at(i).inactiveTargets)
        {
            if (paramDescriptors.at(size_t(j)).inactiveCascade != 1)
                continue;
            QelControl* target = editor.controlFor(unsigned(j));
            QelControl* source = editor.controlFor(i);
            if (target == nullptr || source == nullptr)
                continue;
            // The sense is opposite to disabledBy: true here means that the source is active.
            const bool active = !source->inactive.load();
            if (target->linkedParameters.at(i).exchange(active) != active)
                target->updateInactiveState();
        }
}

void QelParameterPresenter::applyDisplayInactiveRules(const ParamDescriptor& d, unsigned index, float real)
{
    if (d.displayInactiveWhen.empty())
        return;
    const auto found = d.displayInactiveWhen.find(real);
    // These ids name elements of the display, not parameters. The state is passed on at each call,
    // without comparing it to the earlier one.
    for (int32_t id : d.displayInactiveElements)
        editor.productSketch.setControlState(id, int(index),
                                             found != d.displayInactiveWhen.end()
                                                 && std::find(found->second.begin(), found->second.end(), id)
                                                        != found->second.end());
}

// ---- the editor's entry points ----------------------------------------

void QelAudioProcessorEditor::parameterValueChanged(unsigned index, float normalised, float shown)
{
    presenter->parameterValueChanged(index, normalised, shown);
}

void QelAudioProcessorEditor::refreshAvailability(QelControl& control)
{
    presenter->refreshAvailability(control);
}

// Only stores the tempo: the next tick shows it, provided Sync is on. The first argument is
// unused.
void QelAudioProcessorEditor::hostTempoChanged(double, double bpm)
{
    presenter->hostTempo.set(bpm);
}
