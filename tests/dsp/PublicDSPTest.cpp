// The engine host with small test engines: configuration and latency per rate,
// construction errors, bypass with its delayed dry path, gains, stereo phase,
// the HQ engine swap and its failure handling, and the audio thread's
// no-allocation rule.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLPublicDSP.h"
#include "tests/dsp/TestEngines.h"
#include "tests/support/AllocationCounter.h"

namespace
{

// What the factory builds and how it fails, shared with the work thread.
struct Factory
{
    // Engines existing right now, counted by the constructor and destructor of CountedEngine. The
    // tests read it to see whether a replaced engine has really been freed.
    std::atomic<int> alive{0};
    // Counts completed builds. A build that is made to fail throws before it gets here.
    std::atomic<int> built{0};
    std::atomic<bool> failOversampled{false};
    std::atomic<bool> failHostRate{false};
    std::atomic<int> buildDelayMs{0}; // a slow build
    // The thread that started the latest build, noted before the build can wait or fail.
    std::atomic<std::thread::id> lastBuilder{};
    // While held, a build waits until the test releases it: a build that is
    // still running, whatever the machine's load.
    std::mutex gate;
    std::condition_variable gateOpened;
    bool held = false;

    void hold()
    {
        std::lock_guard<std::mutex> lock(gate);
        held = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(gate);
            held = false;
        }
        // The lock is dropped before the notification, so a woken build can take the gate straight
        // away.
        gateOpened.notify_all();
    }
    // Gain and delay are read when an engine is constructed, so a test sets them before it creates
    // the host; a later change would not reach existing engines.
    float gain = 1.0f;
    unsigned delay = 0; // host samples

    TWLPublicDSP::EngineFactory make()
    {
        // The function keeps a pointer to this factory, as do the engines it builds. The tests
        // therefore declare the factory before the host, which makes it the last to be destroyed.
        return [this](const TWLAbstractDSP::HostConfig& config, unsigned factor) -> std::shared_ptr<TWLAbstractDSP> {
            lastBuilder = std::this_thread::get_id();
            {
                // The lock covers the wait alone and is released before the sleep, so a slow build
                // does not block hold or release.
                std::unique_lock<std::mutex> lock(gate);
                gateOpened.wait(lock, [this] { return !held; });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(buildDelayMs.load()));
            // Factor 0 stands for the engine at host rate, other factors for an oversampled one,
            // and each kind has its own failure switch.
            if ((factor == 0 ? failHostRate : failOversampled).load())
                throw std::bad_alloc();
            ++built;
            return std::make_shared<CountedEngine>(config, factor, *this);
        };
    }

    struct CountedEngine : TestEngine
    {
        // The delay is given in host samples while the engine counts its own: 5 host samples at
        // factor 4 are 20. Factor 0 is raised to 1, or the host-rate engine would have no delay at
        // all.
        CountedEngine(const HostConfig& config, unsigned factor, Factory& owner)
            : TestEngine(config, factor, owner.gain, owner.delay * std::max(factor, 1u)), factory(owner)
        {
            ++factory.alive;
        }
        ~CountedEngine() override { --factory.alive; }
        void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>& sc,
                     unsigned n, bool withSidechain) override
        {
            // This looks at the first block before the base class processes it. The flag stays
            // true only if every parameter state is marked as changed, which tells an engine that
            // has just been swapped in to take up all its values.
            if (processCalls == 0)
            {
                allChangedAtFirstBlock = true;
                for (const auto& state : paramStates)
                    allChangedAtFirstBlock = allChangedAtFirstBlock && state.changed;
            }
            TestEngine::process(in, out, sc, n, withSidechain);
        }
        Factory& factory;
        bool allChangedAtFirstBlock = false;
    };
};

// Drives a host block by block with a stereo signal and keeps the output.
struct Rig
{
    Rig(double rate, int block, bool hq, Factory& factory, int inputs = 2, int outputs = 2)
        : dsp(makeHostConfig(rate, block, inputs, outputs), hq, factory.make()),
          in(unsigned(inputs), unsigned(block)),
          out(unsigned(outputs), unsigned(block)),
          blockSize(unsigned(block))
    {
        // The recording must not allocate inside the no-allocation scopes.
        input.reserve(1 << 20);
        // The room is for 1048576 samples in each direction. A longer recording would grow the
        // vectors and allocate.
        output.reserve(1 << 20);
    }

    // Processes the next n input samples of signal(t) and appends channel 0.
    template <typename Signal>
    void run(size_t samples, Signal signal)
    {
        // Whole blocks are processed, so the count is rounded up: 2646 samples in blocks of 256
        // become 11 blocks, or 2816 samples.
        for (size_t done = 0; done < samples; done += blockSize)
        {
            for (unsigned i = 0; i < blockSize; ++i)
            {
                // The signal is indexed by the number of samples sent so far, so it continues
                // without a jump from one run call to the next.
                const float x = signal(input.size());
                input.push_back(x);
                // Every input channel gets the same sample, which is why recording output channel
                // 0 is enough.
                for (unsigned c = 0; c < in.numChannels; ++c)
                    in.channels[c][i] = x;
            }
            dsp.process(in, out, blockSize, false);
            output.insert(output.end(), out.channels[0], out.channels[0] + blockSize);
        }
    }

    TWLPublicDSP dsp;
    TWLAudioBuffer<float> in;
    TWLAudioBuffer<float> out;
    unsigned blockSize;
    std::vector<float> input;
    std::vector<float> output;
};

float noise(size_t t)
{
    // The table is made once from a fixed seed, so repeated runs see the same noise. It repeats
    // after 65536 samples, far beyond the lags searched below, so a shifted copy cannot be
    // confused with a repetition.
    static std::vector<float> table = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        std::vector<float> v(1 << 16);
        for (float& x : v)
            x = uniform(random);
        return v;
    }();
    return table[t % table.size()];
}

// The lag in 0..maxLag at which y best matches x, over the last `window` samples.
int bestLag(const std::vector<float>& x, const std::vector<float>& y, int maxLag, size_t window)
{
    int best = -1;
    // Starts below any sum that can occur here, so even a negative correlation at lag 0 is
    // accepted as the first candidate.
    double bestValue = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        // The recording must be at least window + maxLag samples long, or i - lag would run below
        // 0. With a window of 4096 and lags up to 300, the 10240 samples of the shortest use are
        // plenty.
        for (size_t i = y.size() - window; i < y.size(); ++i)
            sum += double(y[i]) * double(x[i - size_t(lag)]);
        // The comparison is strict, so the smallest of several equal lags is kept.
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

TEST(PublicDSP, HQFactorAndLatencyPerHostRate)
{
    struct Case
    {
        double rate;
        unsigned factor;
        int hqLatency; // -1: the converters' sum, not a listed figure
    };
    // The factor is 4 up to 48000 Hz and 2 above it. The row at 48000.5 sits just past that
    // border.
    const Case cases[] = {{44100.0, 4, 130}, {48000.0, 4, 84}, {48000.5, 2, -1},
                          {88200.0, 2, -1},  {96000.0, 2, 66}, {192000.0, 2, -1}};
    for (const Case& c : cases)
    {
        for (const bool hq : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.rate) + (hq ? " HQ on" : " HQ off"));
            Factory factory;
            TWLPublicDSP dsp(makeHostConfig(c.rate, 128), hq, factory.make());
            EXPECT_EQ(dsp.hqFactor, c.factor);
            EXPECT_FALSE(dsp.converters->upConverter.mFractional) << "a whole ratio, whatever the host rate";
            EXPECT_EQ(dsp.converters->upConverter.mRatio, double(c.factor));
            // Rows without a listed figure take the converters' own sum, and the checks below then
            // hold the active, upcoming and dry path latencies to it.
            const int expected = c.hqLatency >= 0 ? c.hqLatency : int(dsp.srcLatency);
            EXPECT_EQ(int(dsp.srcLatency), expected);
            EXPECT_EQ(dsp.activeLatency.load(), hq ? expected : 0);
            EXPECT_EQ(dsp.upcomingLatency.load(), expected) << "the prepared or the active HQ engine's";
            EXPECT_EQ(dsp.hqActive.load(), hq);
            EXPECT_EQ(dsp.hqRequested.load(), hq);
            EXPECT_FALSE(dsp.swapPending.load());
            // The host-rate engine reports factor 0, not 1.
            EXPECT_EQ(dsp.activeDSP->oversamplingFactor, hq ? c.factor : 0u);
            EXPECT_EQ(dsp.upcomingReady.load(), !hq) << "HQ off keeps the HQ engine prepared";
            if (!hq)
                EXPECT_EQ(dsp.upcomingDSP->oversamplingFactor, c.factor);
            EXPECT_EQ(factory.alive.load(), hq ? 1 : 2) << "HQ on frees the host-rate engine at once";
            EXPECT_EQ(dsp.bypassCrossfade->maxDelay, uint32_t(expected))
                << "the dry delay is sized from both engines";
        }
    }
}

TEST(PublicDSP, InvalidConfigurationThrowsAndLeavesNothingBehind)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
        int inputs;
        const char* message;
    };
    // NaN compares false with both ends of a range, so it has a row of its own beside the rate
    // that is merely too low.
    const Case cases[] = {
        {"rate below 8000 Hz", 7999.0, 64, 2, "TWLSRC: source Sr is out of bounds"},
        {"rate not a number", std::nan(""), 64, 2, "TWLSRC: source Sr is out of bounds"},
        {"block size 0", 48000.0, 0, 2, "TWLPublicDSP: block size is out of bounds"},
        {"negative channel count", 48000.0, 64, -1, "TWLPublicDSP: channel count is out of bounds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Factory factory;
        try
        {
            TWLPublicDSP dsp(makeHostConfig(c.rate, c.block, c.inputs, 2), false, factory.make());
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(factory.built.load(), 0) << "no engine is built for a configuration the host rejects";
        EXPECT_EQ(factory.alive.load(), 0);
    }

    // An engine that cannot be built at construction: the error reaches the
    // caller and the engine already built is freed.
    Factory failing;
    // With HQ off, construction builds two engines, the host-rate one first. The count of 1 shows
    // that it was complete when the second one threw, and the 0 that it did not outlive the failed
    // constructor.
    failing.failOversampled = true;
    EXPECT_THROW(TWLPublicDSP(makeHostConfig(48000.0, 64), false, failing.make()), std::bad_alloc);
    EXPECT_EQ(failing.built.load(), 1);
    EXPECT_EQ(failing.alive.load(), 0);
}

// Master On/Off: the bypassed output is the input delayed by exactly the
// reported latency, the processed output is aligned with it, in every mode.
TEST(PublicDSP, BypassDryPathIsDelayedByTheReportedLatency)
{
    struct Case
    {
        double rate;
        bool hq;
        unsigned engineDelay; // host samples
        int latency;
    };
    // The latency is the converters' share plus the engine's own delay: 84 + 5 = 89 with HQ at
    // 48000 Hz, and just the 3 samples of the engine with HQ off.
    const Case cases[] = {{44100.0, false, 0, 0}, {44100.0, true, 0, 130}, {48000.0, true, 0, 84},
                          {96000.0, true, 0, 66}, {96000.0, false, 3, 3},  {48000.0, true, 5, 89}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + (c.hq ? " HQ" : "") + " delay " + std::to_string(c.engineDelay));
        Factory factory;
        factory.delay = c.engineDelay;
        Rig rig(c.rate, 256, c.hq, factory);
        ASSERT_EQ(rig.dsp.activeLatency.load(), c.latency);

        rig.run(256 * 40, noise);
        // The processed signal has passed through converters with HQ on, so it is compared by its
        // best matching lag. The bypassed signal further down must match sample for sample.
        EXPECT_EQ(bestLag(rig.input, rig.output, 300, 4096), c.latency) << "processed";

        rig.dsp.setParameter(MasterOnOff, false, 0.0f);
        rig.run(size_t(c.rate * 0.06), noise); // the 50 ms fade and then some
        rig.run(256 * 20, noise);
        EXPECT_EQ(bestLag(rig.input, rig.output, 300, 4096), c.latency) << "bypassed";
        for (size_t i = rig.output.size() - 4096; i < rig.output.size(); ++i)
            ASSERT_EQ(rig.output[i], rig.input[i - size_t(c.latency)]) << "the dry path is exact, sample " << i;
    }
}

TEST(PublicDSP, MasterFadeRunsFiftyMillisecondsAndIsNeverReversedMidway)
{
    Factory factory;
    // Half gain makes the two paths tell apart on a constant input of 1: processed output is 0.5,
    // dry output is 1.
    factory.gain = 0.5f;
    Rig rig(48000.0, 100, false, factory);
    const auto one = [](size_t) { return 1.0f; };
    rig.run(1000, one);
    EXPECT_EQ(rig.output.back(), 0.5f);

    const size_t start = rig.output.size();
    rig.dsp.setParameter(MasterOnOff, false, 0.0f);
    rig.run(1000, one);
    // This arrives 1000 samples into a fade of 2400. It is kept waiting until the dry signal has
    // been reached.
    rig.dsp.setParameter(MasterOnOff, false, 1.0f); // back on midway through the fade
    rig.run(5000, one);
    const auto at = [&](size_t i) { return rig.output[start + i]; };
    EXPECT_GT(at(0), 0.5f);
    EXPECT_LT(at(2398), 1.0f);
    // 50 ms at 48000 Hz are 2400 samples, so index 2399 is the last one of the fade and 2398 must
    // still lie below 1.
    EXPECT_FLOAT_EQ(at(2399), 1.0f) << "the fade to dry completes in 2400 samples";
    EXPECT_FLOAT_EQ(at(2450), 1.0f);
    EXPECT_LT(at(2600), 1.0f) << "then the waiting request fades back";
    // Looks for the first sample that is back at exactly 0.5. The search stops at 6000, the number
    // of samples recorded since the request.
    size_t back = 2400;
    while (back < 6000 && at(back) != 0.5f)
        ++back;
    // Two fades of 2400 end near 4800. The lower limit allows for the flat end of the curve
    // rounding to 0.5 a little early, the upper one for the way back starting up to two blocks
    // late.
    EXPECT_GE(back, 4700u);
    EXPECT_LE(back, 5000u) << "the fade back to wet takes 50 ms too";
    EXPECT_FLOAT_EQ(at(5999), 0.5f);
}

TEST(PublicDSP, InputAndOutputGainsFollowMasterOnOff)
{
    struct Case
    {
        float inDb, outDb, master;
        float expectedGain;
    };
    // The two gains multiply, so their decibels add: 6 and -12 give -6 dB, a factor of about
    // 0.501.
    const Case cases[] = {
        {6.0f, 0.0f, 1.0f, std::pow(10.0f, 6.0f / 20.0f)},
        {0.0f, -12.0f, 1.0f, std::pow(10.0f, -12.0f / 20.0f)},
        {6.0f, -12.0f, 1.0f, std::pow(10.0f, -6.0f / 20.0f)},
        {6.0f, 0.0f, 0.0f, 1.0f}, // bypassed: both gains glide to 0 dB
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inDb) + " dB in, " + std::to_string(c.outDb) + " dB out");
        Factory factory;
        Rig rig(48000.0, 64, false, factory);
        const auto one = [](size_t) { return 1.0f; };
        rig.run(640, one);
        rig.dsp.setParameter(PreprocessInputGain, false, c.inDb);
        rig.dsp.setParameter(PostprocessOutputGain, false, c.outDb);
        rig.dsp.setParameter(MasterOnOff, false, c.master);
        rig.run(64, one);
        // The shortest gain ramp is 12.5 ms: one block later it is still moving.
        if (c.master != 0.0f)
        {
            // The bypassed row is left out, because its output starts at the very gain of 1 that
            // it is expected to end at.
            EXPECT_NE(rig.output.back(), c.expectedGain);
        }
        // These 200 ms are far longer than the ramps, so what is left to compare is the settled
        // gain.
        rig.run(48000 / 5, one);
        EXPECT_NEAR(rig.output.back(), c.expectedGain, 1e-5f * c.expectedGain);
    }
}

TEST(PublicDSP, StereoPhaseIsZeroForMonoInAndOut)
{
    struct Case
    {
        int inputs, outputs;
        float expected;
    };
    // A single mono side is not enough to drop the phase: one input with two outputs keeps the 90
    // degrees.
    for (const Case& c : {Case{1, 1, 0.0f}, Case{2, 2, 90.0f}, Case{1, 2, 90.0f}})
    {
        Factory factory;
        TWLPublicDSP dsp(makeHostConfig(48000.0, 64, c.inputs, c.outputs), false, factory.make());
        dsp.setParameter(StereoPhase, false, 90.0f);
        EXPECT_EQ(dsp.activeDSP->paramStates[StereoPhase].value, c.expected) << c.inputs << " in " << c.outputs;
    }
}

TEST(PublicDSP, KeepsThePlayStateAndForwardsItToTheActiveEngine)
{
    Factory factory;
    TWLPublicDSP dsp(makeHostConfig(48000.0, 64), false, factory.make());
    EXPECT_FALSE(dsp.isPlaying.value);
    dsp.setIsPlaying(true);
    EXPECT_TRUE(dsp.isPlaying.value);
    EXPECT_TRUE(dsp.isPlaying.increased);
    // No block is processed in between, so the engine must have been told inside the setIsPlaying
    // call itself.
    EXPECT_TRUE(dsp.activeDSP->isPlaying.value);
    dsp.setIsPlaying(false);
    EXPECT_FALSE(dsp.isPlaying.value);
    EXPECT_FALSE(dsp.activeDSP->isPlaying.value);
}

// Records what the processor's listeners would see at each signal.
struct Listener : QelSignals::Trackable
{
    struct Event
    {
        std::string signal;
        int reported; // by the host-facing latency rule
        bool hqActive;
    };

    explicit Listener(TWLPublicDSP& host) : dsp(host)
    {
        // The signals can fire inside a no-allocation scope, so room for the events is made in
        // advance.
        events.reserve(16);
        dsp.latencyChanged.connect(&Listener::onLatency, this);
        dsp.dspChanged.connect(&Listener::onDsp, this);
    }
    int reported() const
    {
        // While a swap is pending and its engine is ready, the upcoming latency already counts.
        // After HQ is switched on at 48000 Hz this gives 84 although the active engine still has
        // 0.
        return dsp.swapPending.load() && dsp.upcomingReady.load() ? dsp.upcomingLatency.load()
                                                                   : dsp.activeLatency.load();
    }
    // The state is read during the signal itself, so an event shows what a listener would find at
    // that moment and not what holds after the call.
    void onLatency() { events.push_back({"latency", reported(), dsp.hqActive.load()}); }
    void onDsp() { events.push_back({"dsp", reported(), dsp.hqActive.load()}); }

    TWLPublicDSP& dsp;
    std::vector<Event> events;
};

float sine(size_t t)
{
    // One period is about 126 samples, so a range of 240 or more contains full peaks of nearly
    // 0.5, which the peak checks rely on.
    return 0.5f * std::sin(0.05f * float(t));
}

float peakOf(const std::vector<float>& y, size_t from, size_t to)
{
    // The range includes from but not to, and an empty range gives 0.
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(y[i]));
    return peak;
}

TEST(PublicDSPSwap, ScriptedSwapsFadeExchangeAndFreeOnTheWorkThread)
{
    Factory factory;
    Rig rig(48000.0, 240, false, factory);
    Listener listener(rig.dsp);
    TWLPublicDSP& dsp = rig.dsp;
    rig.run(2400, sine);
    // This address is kept for comparison: the engine active after the exchange must be this very
    // one, not a newly built one.
    const TWLAbstractDSP* prepared = dsp.upcomingDSP.get();

    // On, with the HQ engine prepared: fade out, exchange, fade in.
    size_t requested = rig.output.size();
    {
        NoAllocationScope scope("HQ on while running");
        // Set after the HQ engine was prepared and before it takes over, so the value can reach
        // that engine only if the exchange carries the states across.
        dsp.setParameter(Depth, false, 33.0f);
        dsp.setParameter(HQMode, false, 1.0f);
        EXPECT_TRUE(dsp.swapPending.load());
        EXPECT_TRUE(dsp.upcomingReady.load());
        EXPECT_EQ(listener.reported(), 84) << "the upcoming latency while the prepared engine waits";
        dsp.setParameter(HQMode, false, 0.0f); // ignored: a swap is pending
        EXPECT_TRUE(dsp.hqRequested.load());
        // 2400 samples are exactly the length of the fade out. The fade ends with the last sample
        // of this run, so the exchange is left to the next block.
        rig.run(2400, sine);
        EXPECT_TRUE(listener.events.empty()) << "no exchange before the fade rests at 0";
        EXPECT_EQ(rig.output.back(), 0.0f);
        rig.run(240, sine); // the exchange happens at this block's start
    }
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].signal, "latency");
    EXPECT_EQ(listener.events[1].signal, "dsp");
    EXPECT_EQ(listener.events[0].reported, 84);
    EXPECT_TRUE(listener.events[0].hqActive);
    EXPECT_EQ(dsp.activeDSP.get(), prepared);
    // The cast holds because this factory builds nothing but CountedEngine objects.
    EXPECT_TRUE(static_cast<Factory::CountedEngine&>(*dsp.activeDSP).allChangedAtFirstBlock);
    EXPECT_EQ(dsp.activeDSP->paramStates[Depth].value, 33.0f) << "states are carried over";
    EXPECT_EQ(dsp.activeDSP->paramStates[HQMode].value, 0.0f) << "the ignored request stays in the state";
    EXPECT_TRUE(dsp.hqActive.load());
    EXPECT_EQ(dsp.activeLatency.load(), 84);
    // Fade out to silence over 50 ms; the exchange block starts the fade-in from 0.
    EXPECT_GT(peakOf(rig.output, requested, requested + 240), 0.45f);
    EXPECT_EQ(rig.output[requested + 2399], 0.0f);
    EXPECT_LT(peakOf(rig.output, requested + 2400, requested + 2640), 0.01f);
    // Together with the exchange block this covers 2640 samples, enough for the whole fade in.
    rig.run(2400, sine);
    // The replaced engine is freed on the work thread, so the checks that follow would race with
    // it without this wait.
    dsp.workThread.waitUntilIdle();
    EXPECT_FALSE(dsp.swapPending.load());
    EXPECT_EQ(dsp.upcomingDSP, nullptr);
    EXPECT_EQ(dsp.inactiveDSP, nullptr);
    EXPECT_EQ(factory.alive.load(), 1) << "the host-rate engine was freed on the work thread";
    rig.run(2400, sine);
    EXPECT_GT(peakOf(rig.output, rig.output.size() - 480, rig.output.size()), 0.49f) << "faded back in";

    // Off again, nothing prepared: the build runs on the work thread while the
    // output fades, and a slow build keeps the output silent until it is done.
    listener.events.clear();
    dsp.setParameter(HQMode, false, 1.0f); // same as requested: nothing prepared, nothing happens
    EXPECT_FALSE(dsp.swapPending.load());
    // The gate is closed before the request, so the build cannot finish during the next 4800
    // samples, however fast the machine is.
    factory.hold();
    dsp.setParameter(HQMode, false, 0.0f);
    EXPECT_TRUE(dsp.swapPending.load());
    // The fade takes up the first 2400 samples. The other 2400 must be silent, since there is no
    // engine yet to fade in.
    rig.run(4800, sine);
    EXPECT_FALSE(dsp.upcomingReady.load()) << "still building";
    EXPECT_EQ(peakOf(rig.output, rig.output.size() - 2400, rig.output.size()), 0.0f);
    EXPECT_TRUE(listener.events.empty());
    factory.release();
    // Waiting brings the engine to readiness but not into use. The exchange needs the start of
    // another block, which the run below supplies.
    dsp.workThread.waitUntilIdle();
    EXPECT_TRUE(dsp.upcomingReady.load());
    EXPECT_EQ(listener.reported(), 0) << "the upcoming latency once the engine is ready";
    rig.run(240, sine);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[0].reported, 0);
    EXPECT_FALSE(dsp.hqActive.load());
    EXPECT_EQ(dsp.activeDSP->oversamplingFactor, 0u);
    dsp.workThread.waitUntilIdle();
    EXPECT_EQ(factory.alive.load(), 1) << "the HQ engine was freed on the work thread";
    // Two engines come from the construction with HQ off, and the third is the host-rate engine
    // that had to be built again.
    EXPECT_EQ(factory.built.load(), 3);
    EXPECT_FALSE(dsp.swapPending.load());
    rig.run(4800, sine);
    EXPECT_GT(peakOf(rig.output, rig.output.size() - 480, rig.output.size()), 0.49f);
}

TEST(PublicDSPSwap, BeforeTheFirstBlockTheSwapHappensInsideTheRequest)
{
    Factory factory;
    TWLPublicDSP dsp(makeHostConfig(48000.0, 128), false, factory.make());
    Listener listener(dsp);
    dsp.setParameter(HQMode, false, 1.0f);
    // Both signals have been sent by the time setParameter returns, with no call to process in
    // between.
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_TRUE(dsp.hqActive.load());
    EXPECT_EQ(dsp.activeLatency.load(), 84);
    EXPECT_FALSE(dsp.swapFade->isRamping());
    EXPECT_EQ(dsp.swapFade->value, 1.0f) << "no fades before the first block";
    // The exchange is done already, but the replaced engine is still being freed on the work
    // thread. The swap stops being pending when that work has run.
    dsp.workThread.waitUntilIdle();
    EXPECT_FALSE(dsp.swapPending.load());
    EXPECT_EQ(factory.alive.load(), 1);

    // Off again before any block: built inline, exchanged at once.
    dsp.setParameter(HQMode, false, 0.0f);
    EXPECT_FALSE(dsp.hqActive.load());
    EXPECT_EQ(dsp.activeLatency.load(), 0);
    // Each completed swap sends two signals, so the second one brings the total to 4.
    EXPECT_EQ(listener.events.size(), 4u);
}

TEST(PublicDSPSwap, RepeatingTheCurrentModeDiscardsThePreparedEngine)
{
    Factory factory;
    Rig rig(48000.0, 128, false, factory);
    rig.run(1280, sine);
    // The discard runs on the work thread, which may already have finished it
    // here: only the state after it is checked.
    rig.dsp.setParameter(HQMode, false, 0.0f);
    rig.dsp.workThread.waitUntilIdle();
    EXPECT_FALSE(rig.dsp.swapPending.load());
    // The active engine is the one left; the prepared HQ engine has been freed.
    EXPECT_EQ(factory.alive.load(), 1);

    rig.dsp.setParameter(HQMode, false, 1.0f);
    // The wait ensures that the new engine is ready before the fade out ends. The 4800 samples
    // that follow then cover the fade in both directions.
    rig.dsp.workThread.waitUntilIdle();
    rig.run(4800, sine);
    rig.dsp.workThread.waitUntilIdle();
    EXPECT_TRUE(rig.dsp.hqActive.load());
    // Two engines were built at construction. The third was needed because the prepared one had
    // been discarded.
    EXPECT_EQ(factory.built.load(), 3) << "a new HQ engine was built";
}

TEST(PublicDSPSwap, AFailingBuildKeepsTheRunningEngineAndALaterRequestMayRetry)
{
    Factory factory;
    // Starting with HQ on leaves no host-rate engine in reserve, so switching HQ off cannot do
    // without a build.
    Rig rig(48000.0, 240, true, factory);
    rig.run(2400, sine);
    factory.failHostRate = true;
    rig.dsp.setParameter(HQMode, false, 0.0f);
    // This block begins the fade out before the failure is known, so the host has to bring the
    // output back from a fade that is already under way.
    rig.run(240, sine);
    rig.dsp.workThread.waitUntilIdle();
    rig.run(4800, sine);
    EXPECT_FALSE(rig.dsp.swapPending.load()) << "the swap was abandoned";
    EXPECT_TRUE(rig.dsp.hqActive.load());
    // The request is turned back to the mode that is really running, which is what lets the same
    // change be asked for again further down.
    EXPECT_TRUE(rig.dsp.hqRequested.load());
    EXPECT_EQ(rig.dsp.activeDSP->oversamplingFactor, 4u);
    EXPECT_GT(peakOf(rig.output, rig.output.size() - 480, rig.output.size()), 0.49f) << "the output came back";

    factory.failHostRate = false;
    rig.dsp.setParameter(HQMode, false, 0.0f); // the state already says 0: the request is made again
    rig.dsp.workThread.waitUntilIdle();
    rig.run(4800, sine);
    // The second wait is for freeing the HQ engine after the exchange; the first one was for the
    // build.
    rig.dsp.workThread.waitUntilIdle();
    EXPECT_FALSE(rig.dsp.hqActive.load());
    EXPECT_EQ(rig.dsp.activeDSP->oversamplingFactor, 0u);

    // Before the first block the build runs inline on the caller: its failure
    // must not escape either.
    Factory early;
    TWLPublicDSP dsp(makeHostConfig(48000.0, 64), true, early.make());
    // The HQ engine already exists at this point, so the switch affects just the host-rate engine
    // requested next.
    early.failHostRate = true;
    EXPECT_NO_THROW(dsp.setParameter(HQMode, false, 0.0f));
    EXPECT_FALSE(dsp.swapPending.load());
    EXPECT_TRUE(dsp.hqActive.load());
    // The fade still stands at 1, so a failed request before the first block leaves no silence
    // behind.
    EXPECT_EQ(dsp.swapFade->value, 1.0f);
}

// Offline, every swap step happens at a fixed point in the audio: a build
// that takes long (or a busy work thread) changes nothing in the output.
TEST(PublicDSPSwap, OfflineSwapsHappenAtFixedPointsWhateverTheBuildsTake)
{
    struct Render
    {
        std::vector<float> output;
        std::vector<size_t> exchanges; // output positions of the swaps
        bool builtOnTheCaller = false;
        int built = 0;
    };
    // Each call creates its own factory and host, so the two renders start from the same state and
    // differ in the build time alone.
    const auto render = [](int buildDelayMs) {
        Factory factory;
        Rig rig(48000.0, 240, false, factory);
        Render result;
        struct Exchanges : QelSignals::Trackable
        {
            Exchanges(Rig& r, std::vector<size_t>& at) : rig(r), positions(at) {}
            // Rig appends a block after process has returned, so the size seen during the signal
            // is the position where the current block starts.
            void onSwap() { positions.push_back(rig.output.size()); }
            Rig& rig;
            std::vector<size_t>& positions;
        } exchanges(rig, result.exchanges);
        rig.dsp.latencyChanged.connect(&Exchanges::onSwap, &exchanges);
        rig.dsp.setNonRealtime(true);
        rig.run(2400, sine);
        // Set after construction, so the two engines built there are not slowed down.
        factory.buildDelayMs = buildDelayMs;
        // On (the prepared engine), off (a build), on during that pending
        // swap (ignored), off (the current mode: nothing), on (a build).
        const float script[][2] = {{1, 4800}, {0, 480}, {1, 4800}, {0, 4800}, {1, 4800}};
        for (const auto& [hq, samples] : script)
        {
            rig.dsp.setParameter(HQMode, false, hq);
            rig.run(size_t(samples), sine);
        }
        // The last build belongs to the fifth step of the script, so the comparison tells which
        // thread ran that one.
        result.builtOnTheCaller = factory.lastBuilder.load() == std::this_thread::get_id();
        result.output = rig.output;
        result.built = factory.built.load();
        return result;
    };
    const Render quick = render(0);
    // At 150 ms a build takes longer than the 50 ms of audio in a fade, so output that depended on
    // build time would be likely to differ here.
    const Render slow = render(150);
    EXPECT_TRUE(slow.builtOnTheCaller) << "offline, a build runs on the processing thread";
    EXPECT_EQ(quick.built, 4) << "the host-rate engine, the prepared HQ engine, two builds";
    ASSERT_EQ(quick.exchanges.size(), 3u) << "the change during the pending swap is ignored";
    // A swap happens at the block start after the 50 ms fade out reached 0.
    EXPECT_EQ(quick.exchanges[0], 2400u + 2400u);
    // Equal positions are checked apart from the samples, so a shifted swap is reported as such
    // and not just as different audio.
    EXPECT_EQ(quick.exchanges, slow.exchanges);
    ASSERT_EQ(quick.output.size(), slow.output.size());
    // The bytes are compared, which is stricter than comparing floats: 0 and -0 would count as
    // different. The sizes are asserted first because memcmp would otherwise read past the shorter
    // vector.
    EXPECT_EQ(0, std::memcmp(quick.output.data(), slow.output.data(), sizeof(float) * quick.output.size()))
        << "offline output does not depend on how long a build takes";
}

TEST(PublicDSPSwap, ResetCompletesAReadySwapWithoutFades)
{
    Factory factory;
    Rig rig(48000.0, 128, false, factory);
    rig.run(1280, sine);
    rig.dsp.setParameter(HQMode, false, 1.0f);
    // One block of 128 out of a fade of 2400 samples, so the output is still well above silence
    // when the reset comes.
    rig.run(128, sine); // fading out
    rig.dsp.reset();
    EXPECT_TRUE(rig.dsp.hqActive.load());
    // The host is back in its state before the first block, where a swap needs no fades.
    EXPECT_FALSE(rig.dsp.processingStarted);
    EXPECT_EQ(rig.dsp.swapFade->value, 1.0f);
    EXPECT_FALSE(rig.dsp.swapFade->isRamping());
    rig.dsp.workThread.waitUntilIdle();
    EXPECT_FALSE(rig.dsp.swapPending.load());
}

TEST(PublicDSP, AudioThreadAllocatesNothingAfterTheFirstBlock)
{
    Factory factory;
    Rig rig(44100.0, 512, false, factory);
    // The first block is processed outside the scope, since the rule applies to what comes after
    // it.
    rig.run(512, noise);
    // The scope stays open to the end of the test. The second round has an engine built on the
    // work thread in the meantime, so the rule concerns this thread and not the whole process.
    NoAllocationScope scope("blocks, parameters and swaps");
    for (int round = 0; round < 2; ++round)
    {
        rig.dsp.setParameter(PreprocessInputGain, false, round == 0 ? 3.0f : -3.0f);
        rig.dsp.setParameter(MasterOnOff, false, 0.0f);
        rig.dsp.setIsPlaying(round == 0);
        rig.run(512 * 10, noise);
        rig.dsp.setParameter(MasterOnOff, false, 1.0f);
        // The first round takes the engine prepared at construction. The second goes back to a
        // host-rate engine that has to be built anew, so both ways of swapping are covered.
        rig.dsp.setParameter(HQMode, false, round == 0 ? 1.0f : 0.0f);
        rig.dsp.workThread.waitUntilIdle();
        // 10240 samples at 44100 Hz last about 232 ms, which covers the fade out, the exchange and
        // the fade in. The wait after it lets the old engine be freed before the next round.
        rig.run(512 * 20, noise);
        rig.dsp.workThread.waitUntilIdle();
        rig.run(512 * 10, noise);
    }
    EXPECT_FALSE(rig.dsp.hqActive.load());
}

TEST(PublicDSP, LongBlocksAreProcessedInPieces)
{
    Factory factory;
    factory.gain = 2.0f;
    // The host is set up for blocks of 64, so the 200 samples below have to be split, for instance
    // into three pieces of 64 and one of 8.
    TWLPublicDSP dsp(makeHostConfig(48000.0, 64, 1, 1), false, factory.make());
    TWLAudioBuffer<float> buffer(1, 200);
    for (unsigned i = 0; i < 200; ++i)
        buffer.channels[0][i] = float(i);
    // The same buffer is input and output, so a piece must not overwrite samples that a later one
    // has still to read. The ramp of distinct values would reveal a piece that was skipped,
    // repeated or misplaced.
    dsp.process(buffer, buffer, 200, false);
    for (unsigned i = 0; i < 200; ++i)
        ASSERT_EQ(buffer.channels[0][i], 2.0f * float(i));
}

TEST(PublicDSP, SidechainChannelsRideAlongAtTheEngineRate)
{
    // Notes what arrives on the sidechain and then lets TestEngine do the usual processing.
    struct SidechainEngine : TestEngine
    {
        using TestEngine::TestEngine;
        void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>& sc,
                     unsigned n, bool withSidechain) override
        {
            sidechainChannels = sc.numChannels;
            sawSidechain = withSidechain;
            // The peak starts again with each block, so the test sees the last block alone, after
            // the converters have had seven blocks to settle.
            sidechainPeak = 0.0f;
            for (unsigned c = 0; c < sc.numChannels; ++c)
                for (unsigned i = 0; i < n; ++i)
                    sidechainPeak = std::max(sidechainPeak, std::abs(sc.channels[c][i]));
            TestEngine::process(in, out, sc, n, withSidechain);
        }
        unsigned sidechainChannels = 0;
        bool sawSidechain = false;
        float sidechainPeak = 0.0f;
    };
    auto config = makeHostConfig(48000.0, 128, 2, 2);
    config.numSidechainChannels = 1;
    TWLPublicDSP dsp(config, true,
                     [](const TWLAbstractDSP::HostConfig& c, unsigned factor) -> std::shared_ptr<TWLAbstractDSP> {
                         return std::make_shared<SidechainEngine>(c, factor);
                     });
    EXPECT_TRUE(dsp.converters->sidechainUpConverter.mSetupSuccess);
    // The sidechain has no buffer of its own: its channel follows the two main inputs, which makes
    // three input channels and puts the sidechain at index 2.
    TWLAudioBuffer<float> in(3, 128), out(2, 128);
    for (int block = 0; block < 8; ++block)
    {
        // A period is about 63 samples, so each block of 128 holds two of them and reaches the
        // full peak of 0.25. The phase runs on across blocks through block * 128 + i.
        for (unsigned i = 0; i < 128; ++i)
            in.channels[2][i] = 0.25f * std::sin(0.1f * float(block * 128 + i));
        dsp.process(in, out, 128, true);
    }
    const auto& engine = static_cast<SidechainEngine&>(*dsp.activeDSP);
    EXPECT_EQ(engine.sidechainChannels, 1u);
    EXPECT_TRUE(engine.sawSidechain);
    // The margin of 0.01 allows for small level changes in the conversion and for peaks that fall
    // between samples.
    EXPECT_NEAR(engine.sidechainPeak, 0.25f, 0.01f) << "the sidechain arrives up-converted";
}

} // namespace
