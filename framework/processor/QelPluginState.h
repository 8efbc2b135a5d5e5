#pragma once

// The instance's state besides its parameter values: the XML element
// "PluginState" saved inside the host state chunk (last preset made current,
// version that created the instance, parameter lock flags, MIDI map, advanced
// pane flags). Message thread only.

#include "dsp/signals/QelSignals.h"
#include "framework/processor/QelMidiMap.h"
#include "framework/processor/QelParameterLocks.h"

#include <juce_core/juce_core.h>

#include <string>

class QelPluginState : public QelSignals::Trackable
{
public:
    // "LastPresetRecorded" empty, "InstantiationVersion" this build's version,
    // no parameter locked.
    QelPluginState();
    virtual ~QelPluginState() = default;

    // Replaces the element by a copy of one restored from a state chunk: a
    // missing or empty "InstantiationVersion" becomes that of the builds
    // before the attribute existed; the cached MIDI map is dropped. Emits
    // stateReplaced.
    void replace(const juce::XmlElement& restored);

    QelParameterLocks getParameterLockStates() const;
    void setParameterLockStates(const QelParameterLocks& locks);

    // The cached map, else the "MidiMap" attribute read (and cached).
    QelMidiMap getMidiMap();
    void setMidiMap(const QelMidiMap& map);

    std::string getLastPresetRecorded() const;
    void setLastPresetRecorded(const std::string& uuid);

    const juce::XmlElement& getElement() const { return element; }
    // Attributes of the editor ("AdvancedPaneOpen", "AdvancedPaneIsOpen").
    void setAttribute(const juce::Identifier& name, const juce::String& value) { element.setAttribute(name, value); }
    // Writes both advanced-pane attributes with the same value.
    void setAdvancedPaneOpen(bool open);
    // Whether the editor opens with the advanced pane: "AdvancedPaneOpen"
    // when present, else "AdvancedPaneIsOpen" when true, else the preference.
    // A value that is not a boolean ("1"/"0", "true"/"false") reads as false.
    bool readAdvancedPaneOpen(bool preference) const;

    QelSignals::Signal<void()> stateReplaced;

private:
    juce::XmlElement element{"PluginState"};
    QelMidiMap cachedMidiMap;
    bool midiMapCacheValid = false;
};
