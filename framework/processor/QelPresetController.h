#pragma once

// The merged list of user and factory presets, grouped in sections, and
// every operation on it. Message thread only (the first load runs on the
// thread that builds the processor); never the audio thread. Writers change
// only the user file, in one locked read-modify-write cycle each, and report
// failures as results instead of throwing.

#include "dsp/signals/QelSignals.h"
#include "framework/processor/TWLChecked.h"
#include "product/TWLParamSpec.h"

#include <juce_core/juce_core.h>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QelAudioProcessor;

class QelPresetController : public QelSignals::Trackable
{
public:
    struct Preset
    {
        uint32_t sectionIndex = 0;
        juce::String name;
        juce::String note;
        juce::String uuid;
        std::vector<TWLChecked<float>> values; // normalised, by ParamIndex
        int32_t isUser = 0;
        // Where a user preset sat in its file at the last load: the element
        // of "sections" and of its "presets". Finds a preset without uuid.
        int32_t fileSection = -1;
        int32_t filePosition = -1;
    };

    struct Section
    {
        juce::String name;
        bool isOpen = false;
        uint32_t firstPreset = 0;
        uint32_t numPresets = 0;
        uint32_t endPreset = 0;
        int32_t isUser = 0;
    };

    struct PresetFile
    {
        int32_t isUser = 0;
        juce::String path;
    };

    using RealValues = std::array<float, numParams>;

    explicit QelPresetController(QelAudioProcessor* processor);

    QelSignals::Signal<void()> defaultPresetChanged;
    QelSignals::Signal<void(bool)> modifiedChanged;
    QelSignals::Signal<void(const juce::String&, bool)> presetNameChanged;
    QelSignals::Signal<void(const juce::String&)> presetRecorded;
    QelSignals::Signal<void(juce::String)> changeActionBegins;
    QelSignals::Signal<void(unsigned)> currentPresetChanged;
    QelSignals::Signal<void(unsigned)> sectionOpened;
    QelSignals::Signal<void(juce::String)> changeActionEnds;
    QelSignals::Signal<void()> presetsReloaded;

    QelAudioProcessor* processor;
    uint32_t defaultIndex = 0;
    uint32_t currentIndex = 0;
    bool hasCurrent = true;
    bool modified = false;
    std::vector<Section> sections;
    std::vector<Preset> presets;
    std::vector<PresetFile> presetFiles;

    // The plug-in state's "LastPresetRecorded" and lock flags; wired by the
    // processor. Unset: nothing recorded, nothing locked.
    std::function<juce::String()> readLastPresetRecorded;
    std::function<std::array<bool, numParams>()> readParameterLocks;

    // "~/Music/Tarnwell/TwlUserPresets.json" (the XDG music folder) and the
    // bundle's "QePresets.json".
    static juce::File standardUserFile();
    static juce::File standardFactoryFile();

    void initPresetFiles();
    void initPresetFiles(const juce::File& userFile, const juce::File& factoryFile);
    void loadPresets();

    static float convertTo0to1(unsigned index, float real);

    // Operations. Indices must name a preset of the current lists; a stale
    // one is refused (false or a failed result).
    bool applyPreset(unsigned index, int record, bool applyValues);
    bool selectPreset(const std::string& uuid); // throws for an unknown uuid
    // Makes the last recorded preset current again and applies its values;
    // nothing when no preset has its uuid.
    void reselectLastRecordedPreset();
    void restorePresetState(const juce::String& uuid, bool modifiedFlag);
    TWLChecked<unsigned> findPresetIndex(const juce::String& uuid) const;
    // The preset the factory file names as its default, else the first
    // factory preset; invalid when there is no factory preset.
    TWLChecked<unsigned> findFactoryDefault() const;
    TWLChecked<juce::String> getPresetName(const juce::String& uuid) const;
    TWLChecked<juce::String> getPresetNote(const juce::String& uuid) const;
    juce::String getLastRecordedPresetName() const;
    juce::String getLastPresetRecorded() const;

    juce::Result writeUserPreset(const juce::String& name, const juce::String& note, const juce::String& url,
                                 const juce::String& uuid, const RealValues& values);
    // The new preset's uuid goes to newUuid (empty on failure).
    juce::Result saveNewUserPreset(const juce::String& name, const juce::String& note, const juce::String& url,
                                   const RealValues& values, juce::String& newUuid);
    juce::Result replaceUserPreset(const juce::String& uuid, const juce::String& name, const juce::String& note,
                                   const juce::String& url, const RealValues& values);
    juce::Result updateUserPreset(const juce::String& uuid, const juce::String& url, const RealValues& values);
    juce::Result editUserPreset(const juce::String& uuid, const juce::String& name, const juce::String& note);
    juce::Result deleteUserPreset(unsigned index);
    juce::Result moveUserPreset(unsigned index, unsigned position);
    juce::Result setDefaultPreset(unsigned index);

    bool differsFromPreset(unsigned index, float normalised) const;
    void updateModifiedState(TWLChecked<int> index, TWLChecked<float> normalised);

private:
    // The factory file's "favorite" at the last load; invalid for none.
    TWLChecked<juce::String> factoryFavourite;

    enum class Missing
    {
        create,    // a missing file starts as an empty document
        skip,      // a missing file: nothing at all happens
        mustExist, // a missing or empty file is an error
    };

    // One locked read-modify-write cycle of the user file. change returns a
    // failed result to abandon the cycle before anything is written; wrote
    // tells whether the file was written (and the lists reloaded).
    juce::Result updateUserFile(Missing missing, const std::function<juce::Result(nlohmann::json&)>& change,
                                bool* wrote = nullptr);
    void readFile(const PresetFile& file, std::vector<juce::String>& favourites);
    juce::File resolve(const PresetFile& file) const;
};
