#pragma once

// The built plug-in as a host sees it, behind one small interface for both
// formats: the VST3 loaded through JUCE's VST3 hosting, the LV2 through the
// lilv host of tools/lv2host. Audio is stereo and processed in place.

#include <memory>
#include <string>
#include <vector>

class HostedPlugin
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    static std::unique_ptr<HostedPlugin> load(Format format);
    static std::string formatName(Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

    virtual ~HostedPlugin() = default;

    // Prepares for a rate and a largest block. A VST3 instance is prepared
    // again (without a release); an LV2 instance fixes its rate when it is
    // made, so the LV2 is instantiated anew.
    virtual void prepare(double sampleRate, int maxBlock) = 0;

    // n frames of two channels, in place.
    virtual void process(float* left, float* right, int n) = 0;

    // A product parameter by index, as the host's normalised 0..1 value.
    // Values outside 0..1, NaN and infinity are passed on as they are.
    virtual void setNormalised(int index, float value) = 0;
    // The product's real value (its units), set the way each format does.
    virtual void setReal(int index, float value) = 0;

    virtual void setHostBypass(bool bypassed) = 0;
    virtual int latencySamples() = 0;

    // Offline (the default here, as a bounce or an export runs) or real-time
    // processing, the way each format tells the plug-in: the VST3's process
    // mode, the LV2's free-wheeling port. Offline, what the plug-in does
    // never depends on the machine's load; real-time, an HQ swap completes
    // when the plug-in's work thread has built the engine.
    virtual void setNonRealtime(bool offline) = 0;
};

namespace juce
{
class AudioPluginInstance;
}

// The VST3 through JUCE's hosting, for the checks that need the host's own
// calls (value texts, state chunks).
std::unique_ptr<juce::AudioPluginInstance> loadVst3Instance();

// Runs JUCE's message loop for a while: latency reports and asynchronous
// updates reach the host there.
void dispatchMessagesFor(int milliseconds);
