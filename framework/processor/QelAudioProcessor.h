#pragma once

// The plug-in's juce::AudioProcessor: owns the 23 host parameters, the DSP
// host, the hand-over rings and the asynchronous queue, the MIDI map and the
// transport records, and drives the DSP host block by block.

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLPublicDSP.h"
#include "dsp/signals/QelSignals.h"
#include "framework/processor/LockFreeAsyncUpdateQueue.h"
#include "framework/processor/LockFreeFunctionFifo.h"
#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelCPUUsage.h"
#include "framework/processor/QelEditorTaskTarget.h"
#include "framework/processor/QelMidiMap.h"
#include "framework/processor/QelPluginState.h"
#include "framework/processor/QelParameterManager.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelUndoManager.h"
#include "framework/processor/TWLChecked.h"
#include "framework/ui/TWLDataMover.h"
#include "product/TWLParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class MeterMessaging;
struct QeDrawingData;

class QelAudioProcessor : public juce::AudioProcessor, public QelSignals::Trackable
{
public:
    using LockFreeAsyncUpdateQueue = ::LockFreeAsyncUpdateQueue;

    enum class BypassState : int32_t
    {
        bypassed = 0,
        processing = 1,
    };

    using QelPluginState = ::QelPluginState;
    using MidiMessageType = QelMidiMessageType;

    struct MidiEventInfo
    {
        int32_t samplePosition = 0;
        MidiMessageType type = MidiMessageType::other;
        int32_t number = 0;
        float value = 0.0f; // 0..1
        bool isOn = false;
        bool hasOnOff = false;
    };

    // Sample position -> (normalised value, parameter index) changes from there
    // on. Built on the audio thread every block, so it never allocates there:
    // its map nodes and their lists are made at construction and recycled; a
    // change beyond that capacity is dropped.
    class MidiChangeMap
    {
    public:
        using Map = std::map<int32_t, std::vector<std::pair<float, int32_t>>>;
        static constexpr size_t maxPositions = 128;
        static constexpr size_t maxChangesPerPosition = 2 * size_t(numParams);

        MidiChangeMap();
        // Back to one empty segment at position 0. A block without MIDI
        // changes leaves the map as this makes it, which is answered inline:
        // moving its one node out and back in cost more tree work than a small
        // block's parameters.
        void clear()
        {
            if (changeCount != 0 || map.size() != 1 || map.begin()->first != 0)
                rebuild();
        }
        // False when the change was dropped for want of room.
        bool add(int32_t position, float value, int32_t index);
        // True while no change has been added since clear().
        bool noChanges() const { return changeCount == 0; }
        Map::const_iterator begin() const { return map.begin(); }
        Map::const_iterator end() const { return map.end(); }

    private:
        void rebuild();

        Map map;
        std::vector<Map::node_type> spareNodes;
        size_t changeCount = 0;
    };
    using MidiMap = QelMidiMap;
    using MidiKey = QelMidiKey;

    // Spare map nodes with which the audio thread learns a new source without
    // allocating; the message thread refills them after each learn.
    struct MidiNodePool
    {
        static constexpr size_t capacity = 8;
        std::array<MidiMap::node_type, capacity> nodes;
        size_t count = 0;
    };

    // The editor's picture of the DSP, published after every preparation and
    // engine swap.
    struct AudioParamsForUI
    {
        int32_t internalBlockSize = 0;
        int32_t hostBlockSize = 0;
        double internalSampleRate = 0.0;
        double hostSampleRate = 0.0;
        int32_t numInputChannels = 0;
        int32_t numOutputChannels = 0;
        int32_t latencySamples = 0;
        int32_t inputLayoutIndex = -1;
        int32_t outputLayoutIndex = -1;
        std::weak_ptr<MeterMessaging> meterMessaging;
    };

    using CPUUsage = QelCPUUsage;

    struct PendingValue
    {
        float value = 0.0f;
        bool set = false;
    };

    using EditorTask = LockFreeFunctionFifo<QelEditorTaskTarget>::Task;
    using ProcessorTask = LockFreeFunctionFifo<QelAudioProcessor>::Task;

    struct PresetFileLocations
    {
        juce::File user;
        juce::File factory;
    };
    static PresetFileLocations standardPresetFiles();

    // The factory builds the engines of the DSP host; by default the product's
    // tremolo engine. The preset files default to the user's and the bundle's.
    explicit QelAudioProcessor(TWLPublicDSP::EngineFactory engineFactory = makeProductEngine,
                               PresetFileLocations presetFiles = standardPresetFiles());
    static std::shared_ptr<TWLAbstractDSP> makeProductEngine(const TWLAbstractDSP::HostConfig& config,
                                                             unsigned oversamplingFactor);
    ~QelAudioProcessor() override;

    // The host-tempo rule: while Tempo Sync is on (its real value exactly 1)
    // the Tempo the engine plays and the editor shows is the host's, never
    // the parameter's own. The block code, reset and the editor all ask here.
    static constexpr bool tempoFollowsHost(float tempoSyncReal) noexcept { return tempoSyncReal == 1.0f; }

    // juce::AudioProcessor
    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int) override;
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override;
    void getStateInformation(juce::MemoryBlock&) override;
    void setStateInformation(const void*, int) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    static juce::AudioChannelSet channelSetForLayoutIndex(int index);
    static int layoutIndexForChannelSet(const juce::AudioChannelSet& set);
    static std::pair<int, int> defaultBusLayout();

    void processBlockInternal(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BypassState state);

    // Adds the change an event maps to; false when it maps to none.
    bool applyMidiMap(const MidiEventInfo& event, MidiChangeMap& changes, const MidiMap& map) const;
    static MidiEventInfo classifyMidi(const juce::MidiMessage& message, int32_t position);

    // Audio thread: maps the block's learn candidate to the target parameter
    // and moves its control in this block. Refuses sources a map may not hold
    // and HQ Mode; a new source needs a spare node (none left: not learned).
    void learnMidiSource(const MidiEventInfo& candidate, int32_t target, MidiChangeMap& changes);
    // Message thread, after a state restore: the restored map goes to the
    // audio thread and the editor.
    void midiMapUpdated();
    // Message thread: removes sources from the stored map and hands the
    // result to the audio thread; returns it (the editor's new copy).
    MidiMap midiClearMap(const std::vector<MidiKey>& keys);

    void updateAudioParamsForUI(bool);
    // Message thread (or the preparing thread): tells the host the latency.
    void updateHostLatency();
    // Any thread: has the message thread tell the host the latency.
    void scheduleHostLatencyUpdate();
    int32_t currentLatency() const;

    QelAudioParameter& getParameterAt(size_t index) const { return *parameters.at(index); }

    // The 23 current values in real units, snapped to their grids.
    std::array<float, numParams> getSnappedParameterValues() const;
    std::shared_ptr<TWLPublicDSP> getDSP() const { return dsp; }

    std::shared_ptr<TWLPublicDSP> dsp;
    std::mutex dspMutex;
    QelSignals::Signal<void()> midiMapChanged;
    LockFreeFunctionFifo<QelEditorTaskTarget> timerRing{true};
    LockFreeFunctionFifo<QelEditorTaskTarget> renderRing{true};
    LockFreeFunctionFifo<QelAudioProcessor> audioRing{false};
    LockFreeFunctionFifo<QelAudioProcessor> spareAudioRing{false};
    TWLDataMover<AudioParamsForUI> paramsForTimer;
    TWLDataMover<AudioParamsForUI> paramsForRender;
    std::unique_ptr<TWLAudioBuffer<float>> inputBuffer;
    std::unique_ptr<TWLAudioBuffer<float>> outputBuffer;
    std::unique_ptr<TWLAudioBuffer<float>> inputView;
    std::unique_ptr<TWLAudioBuffer<float>> outputView;
    std::array<QelAudioParameter*, numParams> parameters{};
    std::array<QelAudioParameterUI*, numParams> parameterUIs{};
    QelPluginState pluginState;
    // The host's language text; hosts here never set it.
    std::string hostLanguage = "en";
    std::shared_ptr<CPUUsage> cpuUsage = std::make_shared<CPUUsage>();
    std::shared_ptr<CPUUsage> gpuUsage = std::make_shared<CPUUsage>();
    TWLChecked<bool> hostPlaying;
    TWLChecked<double> hostTempo;
    TWLChecked<int> hostFrameRate;
    TWLChecked<double> hostTime;
    TWLChecked<double> hostPpq;
    std::array<PendingValue, numParams> pendingValues{};
    std::array<PendingValue, numParams> pendingPrevious{};
    // Every write of a parameter value counts here; preparation counts one
    // too, for the new engine host that has heard no value yet.
    std::shared_ptr<std::atomic<uint32_t>> parameterWrites = std::make_shared<std::atomic<uint32_t>>(0);
    // What decided the values the engine host last heard: with the same count
    // of writes, bypass state and host tempo, a segment without MIDI changes
    // would pass it nothing, and reading and comparing every value cost more
    // than a small block's parameters.
    struct PassedValues
    {
        uint32_t writes = 0;
        bool bypassed = false;
        bool tempoKnown = false;
        double tempo = 0.0;
        bool operator==(const PassedValues& o) const
        {
            return writes == o.writes && bypassed == o.bypassed && tempoKnown == o.tempoKnown && tempo == o.tempo;
        }
    };
    std::optional<PassedValues> lastPassed; // audio thread's
    TWLChecked<BypassState> bypassState;
    std::unique_ptr<LockFreeAsyncUpdateQueue> asyncQueue;
    // The panel drawing's handle, made once per processor by the first editor.
    std::once_flag drawingOnce;
    std::shared_ptr<QeDrawingData> drawingData;
    std::atomic<bool> midiLearnArmed{false};
    std::atomic<int> midiLearnTarget{-1};
    MidiMap midiMap; // audio thread's copy
    MidiNodePool midiNodePool; // audio thread's
    MidiChangeMap blockChanges; // audio thread's, refilled every block
    // Undo history, then the manager that feeds it (destroyed first), then
    // the presets, which both managers reach through weak references.
    std::unique_ptr<QelUndoManager> undoManager;
    std::unique_ptr<QelParameterManager> parameterManager;
    std::shared_ptr<QelPresetController> presetController;

private:
    static BusesProperties makeBusesProperties();

    // Builds the undo and preset objects, wires them and loads the presets.
    void initPresets(const PresetFileLocations& files);
    // The default preset's value where it holds one, limited to the range;
    // else the product table's default.
    float defaultFromPreset(int32_t index) const;
    void updateParameterDefaults();
    void setLastPresetRecorded(const juce::String& uuid);

    const TWLPublicDSP::EngineFactory engineFactory;
    // The one program's name: the factory default preset's at construction,
    // so that any host thread may read it.
    juce::String programName;

    // The DSP host as the audio thread sees it: changed only by preparation,
    // as one atomic store, so a block never reads a half-replaced pointer.
    std::atomic<TWLPublicDSP*> audioDsp{nullptr};
    int32_t preparedBlockSize = 0; // samples the buffers hold

    // Links between parameters from the descriptors (none in this product).
    void buildParameterLinks();
    void applyLayoutRules(const TWLAbstractDSP::HostConfig& config);
    void readParametersForSegment();
    // The host-tempo rule on the values about to be passed: with Tempo Sync
    // pending on, the pending Tempo becomes the host's tempo, or is held back
    // while there is none.
    void substituteHostTempo(std::optional<double> hostBpm) noexcept;
    void passPendingValues(TWLPublicDSP& host);
    // Runs the tasks queued for the audio thread; nearly every block finds
    // none, which is answered inline.
    void drainAudioRings()
    {
        if (!audioRing.isEmpty() || !spareAudioRing.isEmpty())
            runAudioRingTasks();
    }
    void runAudioRingTasks();

    // A learnt source as the audio thread hands it to the message thread: small
    // enough for the task to be stored without allocating.
    struct LearnedSource
    {
        int16_t type;
        int16_t number;
        int16_t target;
        int16_t usedSpareNode;
    };
    static MidiNodePool makeMidiNodePool();
    void storeLearnedSource(LearnedSource learned);
    // Message thread: the audio thread swaps the map in, so its old map is
    // freed here when the ring slot is reused.
    void sendMidiMapToAudio(MidiMap map);
    void processSamples(TWLPublicDSP& host, const MidiChangeMap& changes, float* const* in, int numIn,
                        float* const* out, int numOut, int n);
};
