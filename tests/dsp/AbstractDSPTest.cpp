// The engine interface: derived rates and contexts, tracked values, parameter
// and transport state, reset order, block begin and end, latency.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLAbstractDSP.h"
#include "dsp/TWLAudioBase.h"
#include "tests/dsp/TestEngines.h"

namespace
{

// A factor of 0 turns oversampling off and leaves the host's rate and block size. Other factors
// multiply both: 48000 Hz and 512 samples at factor 4 give 192000 Hz and 2048. Factor 1 changes
// neither number yet still counts as oversampled.
TEST(AbstractDSP, FactorGivesInternalAndHostRatesAndContexts)
{
    struct Case
    {
        double rate;
        int block;
        unsigned factor;
        int internalBlock;
        double internalRate;
    };
    const Case cases[] = {
        {48000.0, 512, 0, 512, 48000.0},
        {48000.0, 512, 4, 2048, 192000.0},
        {96000.0, 256, 2, 512, 192000.0},
        {44100.0, 1, 1, 1, 44100.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        const TestEngine engine(makeHostConfig(c.rate, c.block, 1, 2), c.factor);
        EXPECT_EQ(engine.internalBlockSize, c.internalBlock);
        EXPECT_EQ(engine.internalSampleRate, c.internalRate);
        EXPECT_EQ(engine.hostBlockSize, c.block);
        EXPECT_EQ(engine.hostSampleRate, c.rate);
        EXPECT_EQ(engine.isOversampled, c.factor != 0);
        EXPECT_EQ(engine.oversamplingFactor, c.factor);

        // The four internal contexts share block size, rate and resetter and differ only in
        // channel count. hostRateConfig, checked below, keeps the host's figures but has the same
        // resetter, so blocks built on either kind of context are reset together.
        const std::pair<const TWLAudioConfig*, uint32_t> internal[] = {
            {&engine.config, 2u}, {&engine.inputConfig, 1u}, {&engine.monoConfig, 1u}, {&engine.stereoConfig, 2u}};
        for (const auto& [context, channels] : internal)
        {
            EXPECT_EQ(context->blockSize, uint32_t(c.internalBlock));
            EXPECT_EQ(context->sampleRate, c.internalRate);
            EXPECT_EQ(context->numChannels, channels);
            EXPECT_EQ(context->resetter, engine.resetter);
        }
        EXPECT_EQ(engine.hostRateConfig.blockSize, uint32_t(c.block));
        EXPECT_EQ(engine.hostRateConfig.sampleRate, c.rate);
        EXPECT_EQ(engine.hostRateConfig.numChannels, 2u);
        EXPECT_EQ(engine.hostRateConfig.resetter, engine.resetter);
    }
}

TEST(AbstractDSP, StartsAtDefaultsWithEverythingChangedAndTransportAtRest)
{
    TestEngine engine(makeHostConfig(48000.0, 64), 0);
    ASSERT_EQ(engine.paramStates.size(), paramSpecs.size());
    for (size_t i = 0; i < paramSpecs.size(); ++i)
    {
        EXPECT_EQ(engine.paramStates[i].value, paramSpecs[i].defaultValue);
        EXPECT_EQ(engine.paramStates[i].previous, paramSpecs[i].defaultValue);
        // The flag is set although value equals previous: at the start it means the first block
        // must treat the parameter as new, not that it moved. Hence neither direction flag is set.
        EXPECT_TRUE(engine.paramStates[i].changed);
        EXPECT_FALSE(engine.paramStates[i].increased || engine.paramStates[i].decreased);
    }
    EXPECT_TRUE(engine.tempoChanged);
    EXPECT_TRUE(engine.isPlaying.changed);
    EXPECT_FALSE(engine.isPlaying.value);
    EXPECT_TRUE(engine.meterListening.changed);
    EXPECT_FALSE(engine.nonRealtime);
    ASSERT_NE(engine.meterMessaging, nullptr);
    EXPECT_EQ(engine.meterMessaging->getNumMeters(), 2u);
    EXPECT_EQ(engine.getLatencySamples(), 0u);
    EXPECT_EQ(engine.getTotalLatencySamples(), 0u);

    // One begin and end pair uses up the initial flags.
    engine.beginBlock();
    engine.endBlock();
    for (const auto& state : engine.paramStates)
        EXPECT_FALSE(state.changed);
    EXPECT_FALSE(engine.tempoChanged);
}

TEST(TrackedValue, ChangeAndBlockEndRules)
{
    // The flags gather over a block, while previous holds the value before the latest change. In
    // "there and back", 1 goes to 5 and back to 1, so previous ends at 5 and both direction flags
    // are set. With a reset pending, the next set counts as a change even for an equal value, but
    // shows no direction and brings previous level with value.
    struct Case
    {
        const char* name;
        std::vector<float> sets; // after a block end at value 1
        bool resetPending;
        float value, previous;
        bool changed, increased, decreased;
    };
    const Case cases[] = {
        {"same value", {1.0f}, false, 1.0f, 1.0f, false, false, false},
        {"up", {3.0f}, false, 3.0f, 1.0f, true, true, false},
        {"down", {-2.0f}, false, -2.0f, 1.0f, true, false, true},
        {"there and back", {5.0f, 1.0f}, false, 1.0f, 5.0f, true, true, true},
        {"reset pending", {4.0f}, true, 4.0f, 4.0f, true, false, false},
        {"reset pending, same value", {1.0f}, true, 1.0f, 1.0f, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TWLTrackedValue<float> v;
        // Setting 1 and ending the block gives every case the same start: value and previous both
        // 1, flags clear.
        v.set(1.0f);
        v.endBlock();
        v.resetPending = c.resetPending;
        for (float x : c.sets)
            v.set(x);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.previous, c.previous);
        EXPECT_EQ(v.changed, c.changed);
        EXPECT_EQ(v.increased, c.increased);
        EXPECT_EQ(v.decreased, c.decreased);
        EXPECT_FALSE(v.resetPending);
        // Raised again to show that only set() uses up a pending reset, so one requested late in a
        // block survives into the next.
        v.resetPending = true;
        v.endBlock();
        EXPECT_FALSE(v.changed || v.increased || v.decreased);
        EXPECT_EQ(v.previous, v.value);
        EXPECT_TRUE(v.resetPending) << "a block end leaves resetPending alone";
    }

    // For a bool, going to true counts as an increase and going to false as a decrease.
    TWLTrackedValue<bool> playing;
    playing.set(true);
    EXPECT_TRUE(playing.increased);
    playing.set(false);
    EXPECT_TRUE(playing.decreased);
}

TEST(AbstractDSP, SetParameterComparesTheRawValueAndTransformsOnlyWhenAsked)
{
    const auto config = makeHostConfig(48000.0, 64);
    TestEngine plain(config, 0);
    plain.endBlock();
    // No valueTransform is installed here, so asking for one calls an empty std::function, which
    // throws. The value must differ from Depth's current one, since an equal value returns before
    // the transform is reached.
    EXPECT_THROW(plain.setParameter(Depth, true, 10.0f), std::bad_function_call);

    struct TransformingEngine : TestEngine
    {
        explicit TransformingEngine(const HostConfig& c) : TestEngine(c, 0)
        {
            // The index is part of the result so the test can tell that both arguments arrive: 10
            // for Depth becomes Depth + 20.
            valueTransform = [](unsigned index, float v) { return float(index) + 2.0f * v; };
        }
    } engine(config);
    // Clears the flags that a new engine starts with; otherwise the check for no change below
    // would fail.
    engine.endBlock();
    const float depth = engine.paramStates[Depth].value;

    engine.setParameter(Depth, true, depth); // raw value equal: no transform, no change
    EXPECT_FALSE(engine.paramStates[Depth].changed);
    engine.setParameter(Depth, true, 10.0f);
    EXPECT_EQ(engine.paramStates[Depth].value, float(Depth) + 20.0f);
    EXPECT_TRUE(engine.paramStates[Depth].changed);
    // With false the value is stored as given, even though this engine has a transform that would
    // have made it Tempo + 280.
    engine.setParameter(Tempo, false, 140.0f);
    EXPECT_EQ(engine.paramStates[Tempo].value, 140.0f);
    EXPECT_TRUE(engine.paramStates[Tempo].increased);
}

// Notes its name when it is reset. The log is borrowed, so it must outlive the block.
struct LoggingBlock : TWLAudioBase
{
    LoggingBlock(const TWLAudioConfig& config, std::vector<std::string>* logIn, std::string nameIn)
        : TWLAudioBase(config), log(logIn), name(std::move(nameIn))
    {
    }
    void reset() override
    {
        log->push_back(name);
        TWLAudioBase::reset();
    }
    std::vector<std::string>* log;
    std::string name;
};

// Holds one block on the internal context and one on the host rate context. The engine never calls
// their reset() itself; they are reached through the resetter in the context they were built with.
struct LoggingEngine : TestEngine
{
    LoggingEngine(const HostConfig& c, std::vector<std::string>* logIn, std::string nameIn)
        : TestEngine(c, 0), log(logIn), name(std::move(nameIn)), first(config, log, name + ".first"),
          second(hostRateConfig, log, name + ".second")
    {
    }
    void onRestart() override
    {
        log->push_back(name + ".restart");
        TestEngine::onRestart();
    }
    // log and name must stay declared ahead of the two blocks: members are initialised in
    // declaration order, and both blocks read them while being built.
    std::vector<std::string>* log;
    std::string name;
    LoggingBlock first;
    LoggingBlock second;
};

// A parent finishes its own blocks and restart before a child begins, so a child can rely on its
// parent being reset already. Blocks are visited in the order they were built.
TEST(AbstractDSP, ResetVisitsBlocksThenRestartThenChildren)
{
    std::vector<std::string> log;
    const auto config = makeHostConfig(48000.0, 64);
    LoggingEngine parent(config, &log, "parent");
    auto child = std::make_shared<LoggingEngine>(config, &log, "child");
    child->ownLatency = 5;
    parent.ownLatency = 3;
    parent.children.push_back(child);

    parent.reset();
    const std::vector<std::string> expected{"parent.first", "parent.second", "parent.restart",
                                            "child.first",  "child.second",  "child.restart"};
    EXPECT_EQ(log, expected);
    // The parent's figure includes its child: 3 + 5 = 8.
    EXPECT_EQ(parent.getLatencySamples(), 8u);
    EXPECT_EQ(parent.getTotalLatencySamples(), 8u);

    // Transport state is set on the parent alone; the checks read it from the child, which gets it
    // only by being passed on.
    parent.setPositionAndTempo(4.0, 98.0);
    parent.setTimeInSeconds(2.5);
    parent.setFrameRate(7);
    parent.setNonRealtime(true);
    parent.setIsPlaying(true);
    EXPECT_EQ(child->ppqPosition, 4.0);
    EXPECT_EQ(child->bpm, 98.0);
    EXPECT_EQ(child->timeInSeconds, 2.5);
    EXPECT_EQ(child->frameRate, 7);
    EXPECT_TRUE(child->nonRealtime);
    EXPECT_TRUE(child->isPlaying.value);
}

// The restart happens in beginBlock, not in setIsPlaying, and needs both a change to playing and
// real-time rendering.
TEST(AbstractDSP, TransportStartRestartsOnlyWhenRenderingInRealTime)
{
    struct Case
    {
        const char* name;
        bool offline;
        bool startPlaying;
        int restarts;
    };
    const Case cases[] = {
        {"start, real time", false, true, 1},
        {"start, offline", true, true, 0},
        {"stop, real time", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestEngine engine(makeHostConfig(48000.0, 64), 0);
        if (!c.startPlaying)
        {
            // The stop case must first be playing, with that start already ended, so that the
            // later call is a real change to stopped.
            engine.setIsPlaying(true);
            engine.endBlock();
        }
        engine.setNonRealtime(c.offline);
        engine.setIsPlaying(c.startPlaying);
        // Counting from here leaves out restarts that happened during construction or setup.
        const int before = engine.restarts;
        engine.beginBlock();
        EXPECT_EQ(engine.restarts - before, c.restarts);
        // Ending the block clears the start edge; play goes on, but the next beginBlock must not
        // restart again.
        engine.endBlock();
        engine.beginBlock(); // no new edge: no second restart
        EXPECT_EQ(engine.restarts - before, c.restarts);
    }
}

// Unlike a TWLTrackedValue, whose changed flag lasts until the block ends, tempoChanged reflects
// only the latest call. A repeated tempo clears it within the same block, so a host that reports
// twice can hide an earlier change. The position is still updated.
TEST(AbstractDSP, TempoChangedFollowsTheLastCallAndBlockEnd)
{
    TestEngine engine(makeHostConfig(48000.0, 64), 0);
    engine.setPositionAndTempo(0.0, 120.0);
    EXPECT_TRUE(engine.tempoChanged);
    engine.setPositionAndTempo(1.0, 120.0); // same tempo within the block
    EXPECT_FALSE(engine.tempoChanged);
    EXPECT_EQ(engine.ppqPosition, 1.0);
    engine.setPositionAndTempo(2.0, 90.0);
    engine.endBlock();
    EXPECT_FALSE(engine.tempoChanged);
}

// The engine looks for a meter consumer once per block, in beginBlock, so attaching or detaching
// shows up at the next block. Each endBlock here clears the direction flags before the next step.
TEST(AbstractDSP, BeginBlockSamplesTheMeterConsumer)
{
    TestEngine engine(makeHostConfig(48000.0, 64), 0);
    engine.beginBlock();
    EXPECT_FALSE(engine.meterListening.value);
    engine.endBlock();

    MeterMessaging& meters = *engine.meterMessaging;
    // release() gives up the smart pointer's ownership, as attachStore is handed a raw pointer.
    ASSERT_TRUE(meters.attachStore({1, 0}, meters.makeStore(SharedMeterTypes::DataPoint<float>{}).release(),
                                   [](const MeterData&) {}));
    engine.beginBlock();
    EXPECT_TRUE(engine.meterListening.value);
    EXPECT_TRUE(engine.meterListening.increased);
    engine.endBlock();
    meters.detach();
    engine.beginBlock();
    EXPECT_FALSE(engine.meterListening.value);
    EXPECT_TRUE(engine.meterListening.decreased);
}

TEST(AbstractDSP, UnimplementedDoubleProcessThrows)
{
    TestEngine engine(makeHostConfig(48000.0, 64), 0);
    TWLAudioBuffer<double> buffer(2, 64);
    // Caught by hand instead of with EXPECT_THROW because the message itself is compared.
    try
    {
        engine.process64(buffer, buffer, buffer, 64, false);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Unimplemented 64-bit process function!");
    }
}

TEST(HostConfig, EqualityComparesEveryField)
{
    // The fields set here are given values that differ from those the edits write, for example
    // layout index 1 against 0. An edit that wrote the base's own value would leave the configs
    // equal and fail the test.
    const auto base = [] {
        auto c = makeHostConfig(48000.0, 512, 2, 2);
        c.inputLayoutIndex = 1;
        c.outputLayoutIndex = 1;
        c.inputChannelTypes = {1, 2};
        c.wrapperType = 3;
        return c;
    }();
    using Edit = void (*)(TWLAbstractDSP::HostConfig&);
    // Each edit changes a single field, so a failure's index names the field that the comparison
    // ignores. The channel types get two edits, one for a different length and one for a different
    // entry at the same length. A new HostConfig field needs its own edit here.
    const Edit edits[] = {
        [](TWLAbstractDSP::HostConfig& c) { c.blockSize = 256; },
        [](TWLAbstractDSP::HostConfig& c) { c.sampleRate = 44100.0; },
        [](TWLAbstractDSP::HostConfig& c) { c.numInputChannels = 1; },
        [](TWLAbstractDSP::HostConfig& c) { c.numOutputChannels = 1; },
        [](TWLAbstractDSP::HostConfig& c) { c.numSidechainChannels = 1; },
        [](TWLAbstractDSP::HostConfig& c) { c.inputLayoutIndex = 0; },
        [](TWLAbstractDSP::HostConfig& c) { c.outputLayoutIndex = 0; },
        [](TWLAbstractDSP::HostConfig& c) { c.sidechainLayoutIndex = 0; },
        [](TWLAbstractDSP::HostConfig& c) { c.inputChannelTypes = {1}; },
        [](TWLAbstractDSP::HostConfig& c) { c.inputChannelTypes = {1, 3}; },
        [](TWLAbstractDSP::HostConfig& c) { c.wrapperType = 0; },
    };
    EXPECT_TRUE(base == base);
    for (size_t i = 0; i < std::size(edits); ++i)
    {
        // Starts from a new copy each time so that edits do not pile up and mask one another.
        auto other = base;
        edits[i](other);
        EXPECT_FALSE(base == other) << "field edit " << i;
        EXPECT_TRUE(base != other);
    }
}

} // namespace
