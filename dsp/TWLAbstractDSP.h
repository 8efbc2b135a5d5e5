#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "dsp/MeterMessaging.h"
#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLAudioConfig.h"
#include "dsp/TWLResettable.h"
#include "dsp/TWLTrackedValue.h"

struct ParamSpec;
class QelMetaParameter;

// Base of every product DSP engine. Turns the host configuration and an
// oversampling factor into the engine's internal block size and rate, gives
// the engine its block contexts (all sharing one reset registry), keeps one
// tracked state per parameter and the host transport, and owns the engine's
// meter channel. The engine host drives it per block: setters, beginBlock,
// process, postProcess, endBlock. Nothing here locks; one thread at a time.
class TWLAbstractDSP
{
public:
    // What the processor knows of the host when it prepares the DSP. Compared
    // field by field to decide whether a new engine host is needed.
    struct HostConfig
    {
        int32_t blockSize = 0; // the largest block the host will send
        double sampleRate = 0.0; // Hz
        int32_t numInputChannels = 0;
        int32_t numOutputChannels = 0;
        int32_t numSidechainChannels = 0;
        // Indices into the product's channel-layout table, -1 when not there;
        // carried along, never interpreted by the DSP.
        int32_t inputLayoutIndex = -1;
        int32_t outputLayoutIndex = -1;
        int32_t sidechainLayoutIndex = -1;
        std::vector<int32_t> inputChannelTypes; // one speaker code per input channel
        int32_t wrapperType = 0;

        bool operator==(const HostConfig& other) const;
        bool operator!=(const HostConfig& other) const { return !(*this == other); }
    };

    // (parameter index, value) -> value.
    using ValueFunction = std::function<float(unsigned, float)>;

    // specs points at numParams records of which only defaultValue is read;
    // numMeters sizes the meter channel. May throw std::bad_alloc.
    TWLAbstractDSP(const HostConfig& config, unsigned oversamplingFactor, const ParamSpec* specs, unsigned numParams,
                   unsigned numExtraValues, unsigned numMeters, ValueFunction valueTransform,
                   ValueFunction normalise);
    virtual ~TWLAbstractDSP();
    TWLAbstractDSP(const TWLAbstractDSP&) = delete;
    TWLAbstractDSP& operator=(const TWLAbstractDSP&) = delete;

    // Throws std::runtime_error "Unimplemented 64-bit process function!" unless
    // an engine provides it.
    virtual void process64(const TWLAudioBuffer<double>& in, TWLAudioBuffer<double>& out,
                           const TWLAudioBuffer<double>& sidechain, unsigned numSamples, bool withSidechain);
    // One block at the internal rate: numSamples samples of every channel from
    // in (and sidechain) into out.
    virtual void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out,
                         const TWLAudioBuffer<float>& sidechain, unsigned numSamples, bool withSidechain) = 0;
    // Right after process, at the host rate.
    virtual void postProcess(TWLAudioBuffer<float>& out, unsigned numSamples);
    // Registered blocks in registration order, then onRestart, then children.
    virtual void reset();
    // Hook for engines whose parameters are linked; nothing here uses it.
    virtual void linkedParameterChanged(QelMetaParameter& target, QelMetaParameter& source);
    // Both: ownLatency plus the children's, in internal samples.
    virtual uint32_t getTotalLatencySamples();
    virtual uint32_t getLatencySamples();
    virtual void beginBlock();
    virtual void endBlock();
    // The engine starts over (reset, transport start).
    virtual void onRestart();

    // index < numParams (the callers guarantee it). With applyTransform an
    // empty valueTransform throws std::bad_function_call.
    void setParameter(unsigned index, bool applyTransform, float value);
    void setPositionAndTempo(double ppq, double newBpm);
    void setIsPlaying(bool playing);
    void setTimeInSeconds(double seconds);
    void setNonRealtime(bool offline);
    void setFrameRate(int code);

    HostConfig hostConfig;
    int32_t internalBlockSize;
    double internalSampleRate; // Hz
    int32_t numInputChannels;
    int32_t numOutputChannels;
    int32_t numSidechainChannels;
    uint32_t oversamplingFactor; // 0: the engine runs at the host rate
    int32_t hostBlockSize;
    double hostSampleRate; // Hz
    uint32_t numParams;
    ValueFunction valueTransform;
    ValueFunction normalise; // for the engine's own use
    std::vector<TWLTrackedValue<float>> paramStates;
    // Set by whatever may mark a parameter state changed (construction,
    // setParameter, an engine swap); endBlock walks the states only then: at
    // small blocks the walk cost more than a test.
    bool paramStatesMayHaveChanged = true;
    std::shared_ptr<TWLResetter> resetter;
    TWLAudioConfig config;         // internal rate, max(inputs, outputs) channels
    TWLAudioConfig inputConfig;    // internal rate, input channels
    TWLAudioConfig monoConfig;     // internal rate, 1 channel
    TWLAudioConfig stereoConfig;   // internal rate, 2 channels
    TWLAudioConfig hostRateConfig; // host rate, max(inputs, outputs) channels
    std::vector<float> extraValues;
    std::shared_ptr<MeterMessaging> meterMessaging;
    bool isOversampled;
    int32_t ownLatency = 0; // internal samples

    // Host transport.
    double ppqPosition = 0.0; // quarter notes
    double bpm = 0.0;
    bool tempoChanged = true; // cleared at block end
    TWLTrackedValue<bool> isPlaying;
    double timeInSeconds = 0.0;
    int32_t frameRate = 0; // host frame-rate code
    TWLTrackedValue<bool> meterListening; // sampled at each block start
    bool nonRealtime = false;

    std::map<uint32_t, TWLTrackedValue<float>> extraValueStates;
    std::vector<std::shared_ptr<TWLAbstractDSP>> children;
};
