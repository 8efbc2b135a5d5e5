/*
 * Drives the built VST3 and LV2 through one interface, so that a check written once runs against
 * both formats. A check gets an adapter from load, prepares it, sets parameters by product index
 * and processes blocks in place. Each adapter ties the product's indices to the host's parameters
 * by name and throws if a name is absent. The VST3 adapter keeps one instance for its whole life,
 * while the LV2 adapter builds a new host on each prepare and carries over just its bypass and
 * free-wheeling settings.
 */
#include "tests/plugin/HostedPlugin.h"

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"
#include "tools/lv2host/TWLLv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace juce
{
// Declared here by hand so that the loop below can pump messages itself; given true, it returns
// false at once when nothing is pending instead of blocking.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

void dispatchMessagesFor(int milliseconds)
{
    // The deadline is checked between messages, so one slow handler can overrun it, and an empty
    // queue still takes the full time in 1 ms sleeps.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3Instance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // JUCE's VST3 hosting wants the bundle folder's own path, without "..".
    const auto bundle = std::filesystem::weakly_canonical(TWL_VST3_BUNDLE).string();
    format.findAllTypesForFile(types, bundle);
    if (types.isEmpty())
        throw std::runtime_error("no VST3 plug-in in " + bundle);
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        throw std::runtime_error("cannot load the VST3: " + error.toStdString());
    // The default layout: stereo in and out, the sidechain bus off. The
    // checks pass buffers of exactly that many channels.
    if (instance->getTotalNumInputChannels() != 2 || instance->getTotalNumOutputChannels() != 2)
        throw std::runtime_error("the VST3 does not start as stereo in, stereo out");
    return instance;
}

namespace
{

class Vst3Plugin : public HostedPlugin
{
public:
    Vst3Plugin() : instance(loadVst3Instance())
    {
        instance->setNonRealtime(true);
        // Matched by name, as the host's parameter list may hold more than the product's own or
        // another order. 1024 is the length limit for the name, ample to keep it from being cut
        // short.
        for (int i = 0; i < numParams; ++i)
            for (auto* parameter : instance->getParameters())
                if (parameter->getName(1024) == paramDescriptors[i].name)
                    parameters[size_t(i)] = parameter;
        // The setters use these pointers unchecked, so a gap has to stop construction here.
        for (auto* parameter : parameters)
            if (parameter == nullptr)
                throw std::runtime_error("the VST3 lacks a product parameter");
    }

    void prepare(double sampleRate, int maxBlock) override
    {
        // JUCE's host skips a prepare whose rate and block size it already
        // holds: the details are not set ahead of it.
        instance->prepareToPlay(sampleRate, maxBlock);
    }

    void process(float* left, float* right, int n) override
    {
        float* channels[2]{left, right};
        // The buffer refers to the caller's two arrays without copying, which is how the output
        // lands back in left and right.
        juce::AudioBuffer<float> buffer(channels, 2, n);
        midi.clear();
        instance->processBlock(buffer, midi);
    }

    void setNormalised(int index, float value) override { parameters[size_t(index)]->setValue(value); }
    void setReal(int index, float value) override { setNormalised(index, convertTo0to1(uint32_t(index), value)); }

    void setHostBypass(bool bypassed) override
    {
        auto* bypass = instance->getBypassParameter();
        if (bypass == nullptr)
            throw std::runtime_error("the VST3 has no host bypass parameter");
        bypass->setValue(bypassed ? 1.0f : 0.0f);
    }

    int latencySamples() override
    {
        // A changed latency arrives as a message, so the loop has to run before the value is read;
        // each call takes at least 20 ms.
        dispatchMessagesFor(20);
        return instance->getLatencySamples();
    }

    // JUCE's host sends the mode with every process call.
    void setNonRealtime(bool offline) override { instance->setNonRealtime(offline); }

    juce::AudioPluginInstance& plugin() { return *instance; }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::array<juce::AudioProcessorParameter*, numParams> parameters{};
    juce::MidiBuffer midi;
};

class Lv2Plugin : public HostedPlugin
{
public:
    // Prepared at once, so there is a host to call before the first prepare from outside; the
    // member initialisers below have already run by then.
    Lv2Plugin() { prepare(48000.0, 512); }

    void prepare(double sampleRate, int maxBlock) override
    {
        // The old host goes before the new one is made, so the two never coexist. Its parameter
        // pointers are looked up again below, and parameter values set earlier are not sent again.
        host.reset();
        host = std::make_unique<TWLLv2Host>(TWL_LV2_BUNDLE, sampleRate, uint32_t(maxBlock));
        for (int i = 0; i < numParams; ++i)
        {
            parameters[size_t(i)] = host->findParameter(paramDescriptors[i].name);
            if (parameters[size_t(i)] == nullptr)
                throw std::runtime_error("the LV2 lacks a product parameter");
        }
        // A new host knows nothing of earlier calls, so both settings are replayed from the
        // members.
        host->setControlValue("enabled", enabled);
        host->setControlValue("freeWheeling", freeWheeling);
    }

    void process(float* left, float* right, int n) override
    {
        const float* in[2]{left, right};
        float* out[2]{left, right};
        host->process(in, out, uint32_t(n));
    }

    // The LV2 declares a parameter either in its real range or, without a
    // JUCE range object, normalised.
    bool declaredReal(int index) const
    {
        // Exact comparison of both ends against the product's range; a parameter whose real range
        // is itself 0..1 also counts as real.
        const auto* p = parameters[size_t(index)];
        return p->minimum == paramSpecs[size_t(index)].minValue && p->maximum == paramSpecs[size_t(index)].maxValue;
    }

    void setNormalised(int index, float value) override
    {
        // NaN fails both comparisons, so it goes out unconverted, as does 1.5; 0.5 is converted to
        // real units if the parameter is declared in them.
        const bool finiteInRange = value >= 0.0f && value <= 1.0f;
        host->setParameter(*parameters[size_t(index)],
                           declaredReal(index) && finiteInRange ? convertFrom0to1(uint32_t(index), value) : value);
    }

    void setReal(int index, float value) override
    {
        host->setParameter(*parameters[size_t(index)],
                           declaredReal(index) ? value : convertTo0to1(uint32_t(index), value));
    }

    void setHostBypass(bool bypassed) override
    {
        // The port has the opposite sense to bypass: bypassed gives 0, active gives 1.
        enabled = bypassed ? 0.0f : 1.0f;
        host->setControlValue("enabled", enabled);
    }

    int latencySamples() override { return int(host->controlValue("latency")); }

    void setNonRealtime(bool offline) override
    {
        freeWheeling = offline ? 1.0f : 0.0f;
        host->setControlValue("freeWheeling", freeWheeling);
    }

private:
    std::unique_ptr<TWLLv2Host> host;
    std::array<const TWLLv2Host::Parameter*, numParams> parameters{};
    float enabled = 1.0f;
    float freeWheeling = 1.0f;
};

} // namespace

// A plug-in that cannot be loaded shows as an exception from the constructor, not as a null
// pointer.
std::unique_ptr<HostedPlugin> HostedPlugin::load(Format format)
{
    if (format == Format::vst3)
        return std::make_unique<Vst3Plugin>();
    return std::make_unique<Lv2Plugin>();
}
