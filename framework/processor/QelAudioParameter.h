#pragma once

// The host parameter of one product parameter. Keeps the value in real units,
// on the grid and in range, in lock-free atomics; converts to and from the
// host's 0..1; counts change gestures per source so that the host sees one
// gesture however many sources overlap.

#include "framework/processor/QelAudioParameterUI.h"
#include "framework/processor/QelMetaParameter.h"
#include "framework/processor/TWLFloatPair.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QelAudioParameter : public juce::AudioProcessorParameterWithID,
                          public QelAudioParameterUI,
                          public QelMetaParameter
{
public:
    // Gesture sources.
    enum Source : int32_t
    {
        sourceMouse = 0,    // mouse and wheel: drags, resets, negation
        sourceKeyboard = 1, // arrow keys, typed-entry commits and tap tempo
        sourcePlugin = 2,  // MIDI and changes the plug-in makes by itself
    };

    // index 0..22 (std::out_of_range "array::at" above); initialValue in real
    // units becomes the value and the default.
    QelAudioParameter(int32_t index, float initialValue);

    float getValue() const override;
    void setValue(float normalised) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText(float normalised, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    bool pollValueChange(float& current, float& previous) override;
    float getUIValue() const override;

    void linkedParameterChanged(int32_t sourceLinkId) override;
    void setValueFromMeta(bool notifyHost, float normalised) override;

    // Stores the normalised value converted, snapped and clamped, with no gate
    // and no link notification. Returns the real value held before. Every call
    // counts one write in the counter given to countWritesIn.
    float setValueDirect(float normalised);
    // A counter shared by the processor's parameters: a reader that saw the
    // same count before reading every value may skip reading them again. Set
    // before the parameter is written from any thread.
    void countWritesIn(std::shared_ptr<std::atomic<uint32_t>> counter) { writeCounter = std::move(counter); }

    void beginGesture(int32_t source);
    void endGesture(int32_t source);

    // Closes the gesture it was made for; the opener calls beginGesture first.
    class ScopedGesture
    {
    public:
        ScopedGesture(QelAudioParameter& p, int32_t s) : parameter(p), source(s) {}
        ~ScopedGesture() { parameter.endGesture(source); }
        ScopedGesture(const ScopedGesture&) = delete;
        ScopedGesture& operator=(const ScopedGesture&) = delete;

    private:
        QelAudioParameter& parameter;
        int32_t source;
    };

    // Message thread, after the audio thread applied MIDI-mapped values: a
    // begin and end gesture of the plug-in source and the value notification
    // for a parameter whose changedByMidi was set. True when it was.
    bool notifyHostOfMidiChange();

    // Real value for the audio thread: exchanges previousForAudio with the
    // current value, snapped through the cache.
    float takePreviousForAudio();
    // The current value snapped through the cache (one comparison when the
    // value is unchanged).
    float getSnappedValue() { return snapThroughCache(value.load()); }

    bool isValueAllowed(float real) const;

    float getRealValue() const { return value.load(); }
    float getDefaultRealValue() const { return defaultValue; }
    void setDefaultRealValue(float real) { defaultValue = real; }
    int32_t getIndex() const { return index; }
    int32_t getOpenGestureCount() const;
    // Open gestures of one source; 0 for a source the parameter does not count.
    int32_t getGestureCount(int32_t source) const;

    // The normalised form of a real value by the index's formula.
    float toNormalised(float real) const;

    const int32_t index;
    std::atomic<bool> changedByMidi{false};
    std::atomic<bool> enabled{true};
    std::atomic<bool> hidden{false};
    std::set<float> excludedValues; // refilled by each preparation, before processing

private:
    // The cache's snapped value when it holds real, else real snapped anew and
    // cached. Inline: the audio thread reads every parameter through it in
    // every block, and a call cost more than the comparison.
    float snapThroughCache(float real)
    {
        const auto [cachedReal, cachedSnap] = unpackFloatPair(snapCache.load());
        return cachedReal == real ? cachedSnap : snapAndCache(real);
    }
    float snapAndCache(float real);
    void notifyEngineOfLink(QelMetaParameter& source);

    std::atomic<float> value;
    std::atomic<float> previousForAudio;
    std::shared_ptr<std::atomic<uint32_t>> writeCounter;
    std::atomic<float> previousForUI{0.0f};
    mutable std::atomic<uint64_t> normalisedCache; // (real, normalised)
    std::atomic<uint64_t> snapCache;               // (real, snapped)
    std::atomic<bool> changedForUI{false};
    std::map<int32_t, int32_t> gestureCounts{{0, 0}, {1, 0}, {2, 0}}; // message thread only
    int32_t numSteps;
    std::vector<bool> excludedIntegers;
    bool hasExcludedIntegers;
    float defaultValue;
    bool automatable;
    bool discrete;
};
