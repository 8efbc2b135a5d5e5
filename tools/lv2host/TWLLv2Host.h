#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A block-based LV2 host on lilv, for plug-ins that need what the common
// command-line hosts do not give: the urid map and unmap, the options
// (sample rate, minimum, maximum and nominal block length), bounded block
// length, and parameters as LV2 properties set by patch:Set messages over
// the atom control port instead of control ports.
class TWLLv2Host
{
public:
    struct Parameter
    {
        std::string uri;
        std::string label;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float defaultValue = 0.0f;
        // The named values a host offers in a menu: label and value.
        std::vector<std::pair<std::string, float>> scalePoints;
    };

    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Loads the first plug-in that the bundle folder declares and no other
    // bundle, so that an installed copy of the same plug-in cannot be picked
    // instead. Throws Error when the bundle does not load or instantiate.
    TWLLv2Host(const std::filesystem::path& bundle, double sampleRate, uint32_t maxBlockLength);
    ~TWLLv2Host();

    TWLLv2Host(const TWLLv2Host&) = delete;
    TWLLv2Host& operator=(const TWLLv2Host&) = delete;

    const std::string& pluginUri() const;
    const std::string& pluginName() const;
    uint32_t numAudioInputs() const;
    uint32_t numAudioOutputs() const;

    // The plug-in's writable properties, in lilv's order: two instances may
    // list them in different orders, so find them by URI or label.
    const std::vector<Parameter>& parameters() const;
    const Parameter* findParameter(const std::string& label) const;

    // Queues a patch:Set of the property, in the plug-in's own units; it is
    // delivered at frame 0 of the next processed block.
    void setParameter(const Parameter& parameter, float value);

    // A control port's value by its symbol: an input as the host will pass it
    // (for example "enabled"), an output as the plug-in last wrote it (for
    // example "latency"). Throws Error for a symbol the plug-in lacks.
    float controlValue(const std::string& symbol) const;
    void setControlValue(const std::string& symbol, float value);

    // One block; frames must not exceed the maximum block length.
    void process(const float* const* inputs, float* const* outputs, uint32_t frames);

    // The last value the plug-in reported for the property (a patch:Set on
    // its atom output during a processed block), or none yet.
    std::optional<float> reportedValue(const Parameter& parameter) const;

    // One property of a state as the LV2 state interface stores it. Keys and
    // types are URIs, not urids, so that a state moves between instances
    // (and hosts) with their own urid tables.
    struct StateProperty
    {
        std::string key;
        std::string type;
        std::vector<uint8_t> value;
        uint32_t flags = 0;
    };
    using State = std::vector<StateProperty>;

    bool hasStateInterface() const;
    // Throws Error when the plug-in has no state interface or its save fails.
    State saveState();
    // Returns the plug-in's LV2_State_Status (0 is success); throws Error
    // when it has no state interface. Not while a block is processed: this
    // host calls both from one thread.
    uint32_t restoreState(const State& state);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
