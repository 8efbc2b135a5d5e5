#pragma once

// How the editor shows the parameters: each tick it takes the DSP
// configuration, polls the parameters and follows the host's tempo, and every
// value it finds reaches, through parameterValueChanged, everything that shows
// it: the control, the display's cells, the HUD, the show/hide and inactive
// rules, the preset's modified flag and the flash of the closed pane's task
// button. The editor owns this object and hands its parameter entry points to
// it. Message thread only.

#include "dsp/TWLTrackedValue.h"
#include "framework/processor/QelAudioProcessor.h"

#include <array>
#include <set>

class QelAudioProcessorEditor;
class QelControl;
struct ParamDescriptor;

class QelParameterPresenter
{
public:
    // The DSP configuration as the timer last took it (its meter channel
    // left out).
    struct DspInfo
    {
        bool valid = false;
        QelAudioProcessor::AudioParamsForUI fields;
    };

    explicit QelParameterPresenter(QelAudioProcessorEditor& editor) : editor(editor) {}

    // Every parameter's value as the window opens.
    void showAllValues();
    // The Tempo control is host-driven exactly while Tempo Sync is on, from
    // the first tick: the timer shows the host tempo (120 until the host
    // reports one) in place of the parameter's own value.
    void startFollowingHostTempo();
    // One tick: the DSP configuration, the polled values, the host tempo, and
    // the availability of every control when a switched link changed.
    void poll();

    void parameterValueChanged(unsigned index, float normalised, float shown);
    void refreshAvailability(QelControl& control);

    TWLTrackedValue<double> hostTempo;
    DspInfo dspInfo;

private:
    void takeDspInfo();
    void pollParameters(bool& linksChanged, bool& tempoSyncChanged);
    void followHostTempo(bool tempoSyncChanged, bool& linksChanged);
    void setHostTempoOnControls(float real);

    // The steps of parameterValueChanged that act on other controls and on
    // the display, by the rules of the changed parameter's descriptor.
    void applyShowHideRules(const ParamDescriptor& d, float real);
    void applyInactiveRules(const ParamDescriptor& d, unsigned index, float real);
    void applyInactiveCascade();
    void applyDisplayInactiveRules(const ParamDescriptor& d, unsigned index, float real);

    QelAudioProcessorEditor& editor;
    std::array<bool, numParams> availableShown{};
    std::set<unsigned> hiddenParameters;
};
