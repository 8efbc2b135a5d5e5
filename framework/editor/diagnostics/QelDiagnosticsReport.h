#pragma once

// The diagnostics report: fixed keys mapped to short texts about the running
// instance, the host, the computer and the user preferences, with the result
// of a write-and-read test of the preferences store. Message thread only.

#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelUserPrefs.h"
#include "framework/processor/TWLChecked.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

using QelDiagnosticsReport = std::map<std::string, juce::String>;

// What the report reads of an editor.
struct QelDiagnosticsSources
{
    explicit QelDiagnosticsSources(const QelAudioProcessor& p) : processor(p) {}

    const QelAudioProcessor& processor; // format, presets, settings URL
    // The editor's copy of the DSP information: unset until the processor has
    // prepared and the editor's timer has taken the record over.
    TWLChecked<QelAudioProcessor::AudioParamsForUI> dspInfo;
    float scaleFactor = 1.0f; // as the host last set it
    // The editor's preference objects; none: no "preferences" lines.
    const std::map<QelUserPrefs::Prefs, QelUserPrefs::PrefBase*>* prefs = nullptr;
};

// The brief form holds the keys the menu shows ("architecture", "version",
// "format", "sampleRate", "bufferSize", "channels" and "latency" with DSP
// information, "scale", "numFactoryPresets", "numUserPresets", "prefsTest");
// the full form adds "daw", "setting", "model", "os", "processor", "cores"
// and "preferences". Both run the preferences test, which writes the key
// "Diagnostic" into the maker's global preferences domain.
QelDiagnosticsReport collectDiagnostics(const QelDiagnosticsSources& sources, bool brief);

// "Stereo", "Mono", "Quad", "5.1"...: the channel set's description without
// " Surround", "Quadraphonic" shortened.
juce::String channelLayoutDisplayName(int layoutIndex);

// "Passed" when a value written to the preferences store is saved and reads
// back unchanged, else "Failed".
juce::String runPrefsTest();

// The host's name: its description, or the name and version of the first
// package folder above its executable. The climb ends at the file-system
// root; an empty or missing path keeps the description.
juce::String hostNameFromExecutable(const juce::String& hostDescription, const juce::File& executable,
                                    const std::function<bool(const juce::File&)>& isPackage);
