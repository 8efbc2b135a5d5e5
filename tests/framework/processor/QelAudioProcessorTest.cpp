/*
 * Drives the processor through the calls a host makes and checks both what the engine receives and
 * what comes back. Most tests pass the processor a factory for a test engine: Fixture uses one
 * that logs each process call, HQRequests one that copies its input and counts builds. A typical
 * test prepares, sets parameters in 0 to 1, runs blocks, and then reads the log, the output or the
 * engine host. Changes made on the audio path reach the host only when a test dispatches messages,
 * so that step is explicit where it matters.
 */
#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{

// An engine that scales by Depth and writes down what each call received, so
// a test sees where the block was split and which values reached the engine.
struct RecordingEngine : TWLAbstractDSP
{
    // One entry for each piece the engine was asked to process, so a split block leaves several.
    // Depth, master and tempo are the engine's parameter states at that moment; bpm is its
    // separate host tempo.
    struct Call
    {
        unsigned numSamples;
        float depth;
        float master;
        float tempo;
        double bpm;
    };

    // The log belongs to the fixture, not to the engine, so it outlasts an engine swap and
    // collects the calls of all engines built.
    RecordingEngine(const HostConfig& config, unsigned factor, std::vector<Call>* log)
        : TWLAbstractDSP(config, factor, paramSpecs.data(), ::numParams, 0, 2, {}, {}), calls(log)
    {
    }

    void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>&,
                 unsigned n, bool) override
    {
        const float depth = paramStates[Depth].value;
        calls->push_back({n, depth, paramStates[MasterOnOff].value, paramStates[Tempo].value, bpm});
        for (unsigned c = 0; c < out.numChannels; ++c)
        {
            // With a mono input both outputs read channel 0: min(1, 1 - 1) is 0.
            const float* source = in.channels[std::min(c, in.numChannels - 1)];
            for (unsigned i = 0; i < n; ++i)
                out.channels[c][i] = source[i] * depth / 100.0f;
        }
    }

    std::vector<Call>* calls;
};

struct Fixture : ::testing::Test
{
    // Declared before the processor, so it exists when the first engine is built and is destroyed
    // after the last one.
    std::vector<RecordingEngine::Call> calls;
    QelAudioProcessor processor{[this](const TWLAbstractDSP::HostConfig& config, unsigned factor) {
        return std::make_shared<RecordingEngine>(config, factor, &calls);
    }};

    void setLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(in);
        layout.outputBuses.add(out);
        // A failed ASSERT returns from this helper only; the test goes on with the old layout.
        ASSERT_TRUE(processor.setBusesLayout(layout));
    }

    // A stereo block of ones; the right channel is 2 so a swap would show.
    juce::AudioBuffer<float> ones(int n)
    {
        juce::AudioBuffer<float> buffer(2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, 1.0f);
            buffer.setSample(1, i, 2.0f);
        }
        return buffer;
    }

    // Takes the MIDI buffer by value, so whatever the processor does to it stays out of the test's
    // own copy.
    void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {}, bool bypassed = false)
    {
        if (bypassed)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
    }
};

TEST_F(Fixture, FreshInstanceIsStereoWithIdsInIndexOrder)
{
    EXPECT_EQ(processor.getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ(hostParameters.size(), numParams);
    for (int i = 0; i < numParams; ++i)
    {
        // The host's list holds base class pointers, and the ID is only reachable through this
        // cast. Position i must carry the ID "i", as anything stored by ID depends on it.
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*>(hostParameters[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->paramID, juce::String(i));
    }
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    // No factory presets beside the test program: the program has no name.
    EXPECT_TRUE(processor.getProgramName(0).isEmpty());
    EXPECT_EQ(processor.getName(), "Ondalis");
}

TEST_F(Fixture, BusLayoutAcceptance)
{
    using Set = juce::AudioChannelSet;
    // withInput tells a layout with no input bus at all from one whose input bus has some channel
    // set.
    struct Case
    {
        Set in;
        Set out;
        bool withInput;
        bool accepted;
    };
    // Mono to mono, mono to stereo and stereo to stereo are the accepted pairs. Two discrete
    // channels are refused although the count matches, so the check goes by channel set and not by
    // number of channels.
    const Case cases[] = {
        {Set::mono(), Set::mono(), true, true},
        {Set::mono(), Set::stereo(), true, true},
        {Set::stereo(), Set::stereo(), true, true},
        {Set::stereo(), Set::mono(), true, false},
        {Set::create5point1(), Set::create5point1(), true, false},
        {Set::discreteChannels(2), Set::stereo(), true, false},
        {Set(), Set::stereo(), false, false},
    };
    for (const Case& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (c.withInput)
            layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ(QelAudioProcessor::layoutIndexForChannelSet(Set::create7point1point4()), 19);
    EXPECT_EQ(QelAudioProcessor::channelSetForLayoutIndex(25), Set::disabled());
}

TEST_F(Fixture, SameConfigurationKeepsTheDSPAndAnotherBuildsANewOne)
{
    processor.prepareToPlay(48000.0, 512);
    const auto first = processor.getDSP();
    ASSERT_NE(first, nullptr);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor.getDSP(), first);
    // Only the block size differs, which is enough to need a new DSP.
    processor.prepareToPlay(48000.0, 256);
    EXPECT_NE(processor.getDSP(), first);
}

TEST_F(Fixture, RejectedConfigurationLeavesAudioUntouchedUntilAValidOne)
{
    // A zero rate, a zero block size, a rate that is not a number and one far out of range.
    const std::pair<double, int> rejected[] = {{0.0, 512}, {48000.0, 0}, {std::nan(""), 512}, {1.0e9, 512}};
    for (const auto& [rate, size] : rejected)
    {
        EXPECT_NO_THROW(processor.prepareToPlay(rate, size)) << rate << " " << size;
        EXPECT_EQ(processor.getDSP(), nullptr);
        // At half depth a running engine would give 0.5 and 1.0, so the unchanged 1.0 and 2.0
        // below prove that no engine touched the block.
        processor.getParameterAt(Depth).setValue(0.5f);
        auto buffer = ones(64);
        process(buffer);
        EXPECT_EQ(buffer.getSample(0, 10), 1.0f);
        EXPECT_EQ(buffer.getSample(1, 63), 2.0f);
    }
    processor.prepareToPlay(48000.0, 64);
    ASSERT_NE(processor.getDSP(), nullptr);
    auto buffer = ones(64);
    process(buffer);
    EXPECT_FALSE(calls.empty());
}

TEST_F(Fixture, MonoToMonoFreezesStereoPhaseAndStereoFreesIt)
{
    auto& phase = processor.getParameterAt(StereoPhase);
    auto& tremType = processor.getParameterAt(TremType);
    // Moves the phase to 90 degrees first, so that the freeze is seen to bring it to 0.
    phase.setValue(0.25f);
    setLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
    processor.prepareToPlay(48000.0, 128);
    EXPECT_EQ(phase.getRealValue(), 0.0f);
    EXPECT_FALSE(phase.enabled.load());
    // A write while frozen is dropped, not kept for later.
    phase.setValue(0.5f);
    EXPECT_EQ(phase.getRealValue(), 0.0f);
    // Type 7 needs a stereo input: it is refused for both mono input layouts and allowed again at
    // the end.
    EXPECT_FALSE(tremType.isValueAllowed(7.0f));

    setLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    processor.prepareToPlay(48000.0, 128);
    EXPECT_TRUE(phase.enabled.load());
    // Freeing the phase gives it its default, not the 90 degrees set before the freeze.
    EXPECT_EQ(phase.getRealValue(), phase.getDefaultRealValue());
    phase.setValue(0.5f);
    EXPECT_EQ(phase.getRealValue(), 180.0f);
    EXPECT_FALSE(tremType.isValueAllowed(7.0f));

    setLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    processor.prepareToPlay(48000.0, 128);
    EXPECT_TRUE(tremType.isValueAllowed(7.0f));
}

TEST_F(Fixture, MidiControllerChangesTheValueFromItsSamplePosition)
{
    processor.prepareToPlay(48000.0, 512);
    // Learn controller 7 for Depth.
    processor.midiLearnTarget = Depth;
    // While armed, the next controller event binds its number to the target. The value 127 in that
    // event is applied as well, which is full depth.
    processor.midiLearnArmed = true;
    {
        auto buffer = ones(512);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 127), 0);
        process(buffer, midi);
    }
    processor.midiLearnArmed = false;
    EXPECT_EQ(processor.getParameterAt(Depth).getRealValue(), 100.0f);

    calls.clear();
    auto buffer = ones(512);
    juce::MidiBuffer midi;
    // The event at sample 100 cuts the block in two: 100 samples with the old depth, then 512 -
    // 100 = 412 with the new one.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 0), 100);
    process(buffer, midi);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].numSamples, 100u);
    EXPECT_EQ(calls[0].depth, 100.0f);
    EXPECT_EQ(calls[1].numSamples, 412u);
    EXPECT_EQ(calls[1].depth, 0.0f);
    // Samples 99 and 100 lie on either side of the cut, so an event applied one sample early or
    // late fails here.
    EXPECT_NEAR(buffer.getSample(0, 99), 1.0f, 1e-6f);
    EXPECT_NEAR(buffer.getSample(0, 100), 0.0f, 1e-6f);

    // The host hears of the MIDI change once, on the message thread.
    struct Log : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++values; }
        void parameterGestureChanged(int, bool) override {}
        int values = 0;
    } log;
    processor.getParameterAt(Depth).addListener(&log);
    // The listener was added after the blocks ran and still hears of the change, because the
    // notification waits for the message loop.
    EXPECT_TRUE(dispatchMessagesUntil([&] { return log.values > 0; }));
    // Keeps dispatching a little longer, so a second notification would be counted too.
    dispatchMessagesFor(20);
    EXPECT_EQ(log.values, 1);
    processor.getParameterAt(Depth).removeListener(&log);
}

TEST(QelAudioProcessorMidi, ClassificationTable)
{
    using M = juce::MidiMessage;
    using T = QelAudioProcessor::MidiMessageType;
    struct Case
    {
        M message;
        T type;
        int number;
        float value;
        bool isOn;
        bool hasOnOff;
    };
    // A note-on with velocity 0 is a note-off in MIDI and is classified so. Aftertouch carries a
    // note number and a value but no on or off. Pitch bend has no number, hence -1, and 16383 is
    // the top of its 14 bits, which gives 1.0. A program change falls under other, with its number
    // 5 not passed on.
    const Case cases[] = {
        {M::noteOn(1, 60, juce::uint8(127)), T::note, 60, 1.0f, true, true},
        {M::noteOn(1, 60, juce::uint8(0)), T::note, 60, 0.0f, false, true},
        {M::noteOff(1, 61, juce::uint8(64)), T::note, 61, 64.0f / 127.0f, false, true},
        {M::aftertouchChange(1, 62, 10), T::note, 62, 10.0f / 127.0f, false, false},
        {M::controllerEvent(1, 7, 127), T::controller, 7, 1.0f, false, false},
        {M::pitchWheel(1, 16383), T::pitchBend, -1, 1.0f, false, false},
        {M::programChange(1, 5), T::other, 0, 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        const auto info = QelAudioProcessor::classifyMidi(c.message, 3);
        EXPECT_EQ(info.type, c.type) << c.message.getDescription();
        EXPECT_EQ(info.number, c.number) << c.message.getDescription();
        EXPECT_FLOAT_EQ(info.value, c.value) << c.message.getDescription();
        EXPECT_EQ(info.isOn, c.isOn) << c.message.getDescription();
        EXPECT_EQ(info.hasOnOff, c.hasOnOff) << c.message.getDescription();
        // The position given to classifyMidi is handed through unchanged.
        EXPECT_EQ(info.samplePosition, 3);
    }
}

// Reports the same position until the test edits info, so the transport does not move between
// blocks.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

TEST_F(Fixture, TempoSyncPassesTheHostTempoAndBypassPassesMasterOff)
{
    processor.prepareToPlay(48000.0, 256);
    processor.getParameterAt(TempoSync).setValue(1.0f);
    // Deliberately not the host's 97.5, so the value in the log tells which source was used.
    processor.getParameterAt(Tempo).setValue(0.5f); // 120
    FixedPlayHead head;
    head.info.setBpm(97.5);
    head.info.setPpqPosition(8.0);
    head.info.setIsPlaying(true);
    processor.setPlayHead(&head);

    auto buffer = ones(256);
    process(buffer);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().tempo, 97.5f);
    EXPECT_EQ(calls.back().bpm, 97.5);
    EXPECT_EQ(calls.back().master, 1.0f);

    processor.setPlayHead(nullptr);
    calls.clear();
    process(buffer, {}, true);
    ASSERT_FALSE(calls.empty());
    // Sync is still on, but without a play head there is no host tempo and the parameter's 120 is
    // used.
    EXPECT_EQ(calls.back().tempo, 120.0f);
    EXPECT_EQ(calls.back().master, 0.0f);
    // Bypass overrides only what the engine is given; the user's own switch stays on.
    EXPECT_EQ(processor.getParameterAt(MasterOnOff).getRealValue(), 1.0f);
}

// Blocks in which nothing changed pass the engine nothing; each kind of change
// after such blocks still reaches the engine in the next block.
TEST_F(Fixture, ChangesAfterSteadyBlocksReachTheEngine)
{
    // The numbers are what the engine must hold after the change, including the values that did
    // not change.
    struct Case
    {
        const char* change;
        float depth, master, tempo;
    };
    const Case cases[] = {{"depth", 50.0f, 1.0f, 97.5f},
                          {"bypass", 100.0f, 0.0f, 97.5f},
                          {"host tempo", 100.0f, 1.0f, 140.0f},
                          {"reprepared", 100.0f, 1.0f, 97.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        processor.prepareToPlay(48000.0, 64);
        // The processor is shared by all cases, so each starts by setting depth and sync again.
        processor.getParameterAt(Depth).setValue(1.0f);
        processor.getParameterAt(TempoSync).setValue(1.0f);
        FixedPlayHead head;
        head.info.setBpm(97.5);
        head.info.setPpqPosition(8.0);
        processor.setPlayHead(&head);
        auto buffer = ones(64);
        // The first block delivers the values and the second finds nothing new, which is the
        // steady state the change has to break.
        process(buffer);
        process(buffer);
        bool bypassed = false;
        if (std::string(c.change) == "depth")
            processor.getParameterAt(Depth).setValue(0.5f);
        else if (std::string(c.change) == "bypass")
            bypassed = true;
        else if (std::string(c.change) == "host tempo")
            head.info.setBpm(140.0);
        else
        {
            processor.releaseResources();
            // The other sample rate forces a new engine, which knows none of the values passed
            // before and has to get them all again.
            processor.prepareToPlay(44100.0, 64);
        }
        // Drops the steady blocks, so back() can only be a call made after the change.
        calls.clear();
        process(buffer, {}, bypassed);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().depth, c.depth);
        EXPECT_EQ(calls.back().master, c.master);
        EXPECT_EQ(calls.back().tempo, c.tempo);
        // The play head is local to this pass of the loop, while the processor lives on and would
        // keep the pointer.
        processor.setPlayHead(nullptr);
    }
}

// The buffers hold the prepared size: a longer host block is processed in
// pieces and every sample comes out right.
TEST_F(Fixture, BlockLongerThanPreparedIsProcessedInPieces)
{
    processor.prepareToPlay(48000.0, 512);
    processor.getParameterAt(Depth).setValue(0.5f);
    juce::AudioBuffer<float> buffer(2, 8192);
    // A ramp makes every position distinct, and the opposite signs tell the channels apart.
    for (int i = 0; i < 8192; ++i)
    {
        buffer.setSample(0, i, float(i));
        buffer.setSample(1, i, -float(i));
    }
    juce::MidiBuffer midi;
    process(buffer, midi);
    for (const auto& call : calls)
        EXPECT_LE(call.numSamples, 512u);
    for (int i = 0; i < 8192; ++i)
    {
        // The tolerance grows with the value but stays below 9, while a piece of 512 samples
        // written to the wrong place would be off by 256.
        ASSERT_NEAR(buffer.getSample(0, i), 0.5f * float(i), 1e-3f * float(i + 1)) << i;
        ASSERT_NEAR(buffer.getSample(1, i), -0.5f * float(i), 1e-3f * float(i + 1)) << i;
    }
}

TEST_F(Fixture, EditorRingsStayEmptyWithoutAnEditor)
{
    processor.prepareToPlay(48000.0, 64);
    FixedPlayHead head;
    head.info.setBpm(100.0);
    head.info.setPpqPosition(1.0);
    head.info.setIsPlaying(true);
    processor.setPlayHead(&head);
    auto buffer = ones(64);
    process(buffer);
    processor.reset();
    // Playing, a tempo and a reset would all be events for an editor, but without a live consumer
    // nothing may pile up in the rings.
    EXPECT_EQ(processor.timerRing.getNumQueued(), 0);
    EXPECT_EQ(processor.renderRing.getNumQueued(), 0);

    // Stands in for an open editor. From here on the same kinds of event are queued.
    processor.renderRing.markConsumerAlive();
    processor.timerRing.markConsumerAlive();
    // Changes the play state, so the next block has a transport change to report.
    head.info.setIsPlaying(false);
    process(buffer);
    processor.reset();
    EXPECT_EQ(processor.timerRing.getNumQueued(), 1);  // tempo
    EXPECT_EQ(processor.renderRing.getNumQueued(), 3); // play state, position, display reset
    processor.setPlayHead(nullptr);
}

} // namespace

namespace
{

// An engine swap happens inside a block on the audio thread; the host hears
// the new latency later, from the message thread.
TEST_F(Fixture, LatencyOfASwappedEngineReachesTheHostFromTheMessageThread)
{
    processor.prepareToPlay(48000.0, 256);
    ASSERT_EQ(processor.getLatencySamples(), 0);
    processor.getParameterAt(HQMode).setValue(1.0f);
    auto buffer = ones(256);
    // The swap needs a fade out first, so it takes several blocks. The limit of 200, about a
    // second of audio, ends the loop if the swap never comes.
    for (int block = 0; block < 200 && processor.getDSP()->activeDSP->oversamplingFactor == 0; ++block)
        process(buffer);
    const auto host = processor.getDSP();
    ASSERT_NE(host->activeDSP->oversamplingFactor, 0u) << "the HQ engine never became active";
    const int expected = host->activeLatency.load();
    ASSERT_GT(expected, 0);
    // No message has been dispatched yet, so the host must still see the old latency although the
    // new engine is already running.
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_TRUE(dispatchMessagesUntil([&] { return processor.getLatencySamples() == expected; }));
    // The record published for the editor's timer has to agree with what the host was told.
    EXPECT_EQ(processor.paramsForTimer.read().latencySamples, expected);
}

// HQ Mode reaches the engine host as a request only when it changes: a value
// passed again with every block must neither throw away the HQ engine that
// preparation built nor retry a build that failed.
struct HQRequests : ::testing::Test
{
    struct PassEngine : TWLAbstractDSP
    {
        PassEngine(const HostConfig& config, unsigned factor)
            : TWLAbstractDSP(config, factor, paramSpecs.data(), ::numParams, 0, 2, {}, {})
        {
        }
        // Output equals input, so with an input of 1.0 any lower output sample comes from a fade
        // around the engine and not from the engine.
        void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>&,
                     unsigned n, bool) override
        {
            for (unsigned c = 0; c < out.numChannels; ++c)
                std::copy(in.channels[std::min(c, in.numChannels - 1)], in.channels[std::min(c, in.numChannels - 1)] + n,
                          out.channels[c]);
        }
    };

    std::atomic<int> hqBuilds{0}; // attempts, failed ones included
    std::atomic<bool> failHQ{false};
    QelAudioProcessor processor{[this](const TWLAbstractDSP::HostConfig& config, unsigned factor) {
        // Factor 0 is the plain engine, which always succeeds. The count goes up before the throw,
        // so failed attempts are counted too.
        if (factor != 0)
        {
            ++hqBuilds;
            if (failHQ.load())
                throw std::bad_alloc();
        }
        return std::make_shared<PassEngine>(config, factor);
    }};

    // Blocks of DC 1.0; returns the lowest output sample and the number of
    // fades out that began (the output falling below 0.99).
    std::pair<float, int> run(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        float lowest = 1.0f;
        int dips = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // processBlock writes its output into the same buffer, so the input has to be filled
            // in again for every block.
            for (int c = 0; c < 2; ++c)
                std::fill(buffer.getWritePointer(c), buffer.getWritePointer(c) + 256, 1.0f);
            processor.processBlock(buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
                const float y = buffer.getSample(0, i);
                // Counts falling edges, not low samples: 1.0, 0.98, 0.5, 1.0 is one dip.
                dips += y < 0.99f && wasOpen;
                wasOpen = y >= 0.99f;
                lowest = std::min(lowest, y);
            }
        }
        return {lowest, dips};
    }
    // Kept between calls of run(), so a fade that spans two calls is counted once.
    bool wasOpen = true;
};

TEST_F(HQRequests, ThePreparedHQEngineSurvivesAndServesTheFirstSwitch)
{
    processor.prepareToPlay(48000.0, 256);
    const auto host = processor.getDSP();
    ASSERT_NE(host, nullptr);
    // Kept only to compare addresses; the engine host stays the owner.
    const TWLAbstractDSP* prepared = host->upcomingDSP.get();
    ASSERT_NE(prepared, nullptr);
    // Twenty blocks are 5120 samples, about 107 ms, each passing HQ Mode as off.
    run(20);
    EXPECT_TRUE(host->upcomingReady.load()) << "HQ Mode off, passed with every block, discarded the HQ engine";
    EXPECT_EQ(host->upcomingDSP.get(), prepared);

    processor.getParameterAt(HQMode).setValue(1.0f);
    // The same 107 ms is more than the fade needs, so a swap still pending afterwards would mean
    // it waited for a build.
    run(20); // the 50 ms fade out, then the exchange: no build to wait for
    EXPECT_TRUE(host->hqActive.load());
    EXPECT_EQ(host->activeDSP.get(), prepared) << "the first switch uses the engine preparation built";
    EXPECT_EQ(hqBuilds.load(), 1);
}

TEST_F(HQRequests, AFailedBuildFadesOnceAndIsRetriedOnlyWhenHQModeChangesAgain)
{
    processor.setNonRealtime(true); // every swap step at a fixed block
    processor.prepareToPlay(48000.0, 256);
    const auto host = processor.getDSP();
    ASSERT_NE(host, nullptr);
    run(4);
    // Switching on and off once uses up the engine built by preparation; the count is still 1
    // afterwards. The next switch on therefore has to build, and that is where the failure is set
    // to strike.
    processor.getParameterAt(HQMode).setValue(1.0f);
    run(20);
    processor.getParameterAt(HQMode).setValue(0.0f);
    run(20);
    ASSERT_FALSE(host->hqActive.load());
    ASSERT_EQ(hqBuilds.load(), 1);

    failHQ = true;
    processor.getParameterAt(HQMode).setValue(1.0f);
    // Starts the edge detector from full level, so the one fade out allowed below is counted from
    // there.
    wasOpen = true;
    const int dips = run(400).second; // about 2 s with HQ Mode on
    EXPECT_FALSE(host->hqActive.load());
    // One build at preparation plus one failed attempt. A retry with every block would have pushed
    // this far higher over the 400 blocks.
    EXPECT_EQ(hqBuilds.load(), 2) << "the failed build was tried again without a change of HQ Mode";
    EXPECT_LE(dips, 1) << "the output fluttered while HQ Mode stayed on";
    // Exactly 1.0 for every sample: the fade in after the failure is complete and no new fade has
    // begun.
    EXPECT_EQ(run(4).first, 1.0f) << "the running engine plays on at its level";

    failHQ = false;
    // Off has to reach the engine host in blocks of its own, since on after on would be no change
    // and so no request.
    processor.getParameterAt(HQMode).setValue(0.0f);
    run(4);
    processor.getParameterAt(HQMode).setValue(1.0f);
    run(20);
    EXPECT_EQ(hqBuilds.load(), 3) << "a change of HQ Mode tries again";
    EXPECT_TRUE(host->hqActive.load());
}

TEST(QelAudioProcessorEngine, ProductEngineStartsOversampledWithHQModeOn)
{
    QelAudioProcessor processor;
    // Set before preparation, so the oversampled engine is active from the first block, with no
    // fade or swap.
    processor.getParameterAt(HQMode).setValue(1.0f);
    processor.prepareToPlay(44100.0, 128);
    ASSERT_NE(processor.getDSP(), nullptr);
    EXPECT_NE(processor.getDSP()->activeDSP->oversamplingFactor, 0u);
    const auto& record = processor.paramsForRender.read();
    EXPECT_EQ(record.hostBlockSize, 128);
    // The internal rate is the host rate times the factor; a factor of 2 would give 88200.
    EXPECT_EQ(record.internalSampleRate, 44100.0 * processor.getDSP()->activeDSP->oversamplingFactor);
    // Layout index 1 is stereo, the layout of a fresh instance.
    EXPECT_EQ(record.inputLayoutIndex, 1);

    juce::AudioBuffer<float> buffer(2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
}

} // namespace

namespace
{

TEST_F(Fixture, ResetPassesTheValuesButNotTempoUnderSyncNorMasterOnOff)
{
    processor.prepareToPlay(48000.0, 64);
    const auto host = processor.getDSP();
    processor.getParameterAt(Depth).setValue(0.25f);
    processor.getParameterAt(MasterOnOff).setValue(0.0f);
    processor.getParameterAt(Tempo).setValue(1.0f); // 300
    processor.getParameterAt(TempoSync).setValue(1.0f);
    // No block has run since the values were set, so whatever the engine holds now was put there
    // by reset().
    processor.reset();
    EXPECT_EQ(host->activeDSP->paramStates[Depth].value, 25.0f);
    // Under sync the tempo belongs to the host, so the 300 is held back and the engine keeps its
    // default.
    EXPECT_EQ(host->activeDSP->paramStates[Tempo].value, paramSpecs[Tempo].defaultValue);
    // The switch was turned off above, yet the engine still holds 1: reset() leaves this value
    // out.
    EXPECT_EQ(host->activeDSP->paramStates[MasterOnOff].value, 1.0f);

    processor.getParameterAt(TempoSync).setValue(0.0f);
    processor.reset();
    // With sync off the same 300 does get through, so it was sync that held it back.
    EXPECT_EQ(host->activeDSP->paramStates[Tempo].value, 300.0f);
}

} // namespace
