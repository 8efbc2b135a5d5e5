// The built VST3 and LV2 under what hosts do to a plug-in: every rate and
// block size, odd call sequences, hostile automation, bypass and latency,
// and switching mid-stream. Figures go to the test output with "[figures]".

#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"
#include "tests/plugin/HostedPlugin.h"
#include "tests/plugin/ValidationSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>

using namespace validation;
using Format = HostedPlugin::Format;

namespace
{

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    Stereo(const std::vector<float>& l, const std::vector<float>& r) : left(l), right(r) {}
    size_t frames() const { return left.size(); }
};

// Processes the audio in place in blocks whose sizes come from next().
template <typename NextBlock>
void processInBlocks(HostedPlugin& plugin, Stereo& audio, NextBlock next)
{
    for (size_t start = 0; start < audio.frames();)
    {
        const int n = int(std::min<size_t>(size_t(next()), audio.frames() - start));
        plugin.process(audio.left.data() + start, audio.right.data() + start, n);
        start += size_t(n);
    }
}

void processInBlocks(HostedPlugin& plugin, Stereo& audio, int block)
{
    processInBlocks(plugin, audio, [block] { return block; });
}

OutputFaults faultsOf(const Stereo& audio)
{
    OutputFaults faults;
    scan(audio.left.data(), audio.frames(), faults);
    scan(audio.right.data(), audio.frames(), faults);
    return faults;
}

// A clean tremolo: no tube colour (and so no tube noise) and a sine wave, so
// that the output is the input times a gain.
void setCleanTremolo(HostedPlugin& plugin, float depthPercent)
{
    plugin.setReal(TubeColor, 0.0f);
    plugin.setReal(Depth, depthPercent);
    plugin.setReal(RateMode, 1.0f);
    plugin.setReal(TempoSync, 0.0f);
    plugin.setReal(Rate, 3.0f);
}

// Processes silent blocks until the latency the plug-in reports satisfies
// wanted, for at most 60 s of wall time: what a real-time swap waits for is
// the plug-in's work thread, and the report reaches the host through the
// plug-in's message thread.
template <typename Wanted>
bool waitForReportedLatency(HostedPlugin& plugin, int block, Wanted wanted)
{
    Stereo silence{size_t(block)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!wanted(plugin.latencySamples()))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::fill(silence.left.begin(), silence.left.end(), 0.0f);
        std::fill(silence.right.begin(), silence.right.end(), 0.0f);
        plugin.process(silence.left.data(), silence.right.data(), block);
    }
    return true;
}

// Threads that keep the cores busy for as long as the object lives.
class MachineLoad
{
public:
    explicit MachineLoad(unsigned threads)
    {
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([this] {
                volatile double x = 1.0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x * 1.0000001 + 1e-9;
            });
    }
    ~MachineLoad()
    {
        stop = true;
        for (auto& worker : workers)
            worker.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
};

class EveryFormat : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<HostedPlugin> plugin = HostedPlugin::load(GetParam());
};

std::string formatCaseName(const ::testing::TestParamInfo<Format>& info)
{
    return HostedPlugin::formatName(info.param);
}

} // namespace

TEST_P(EveryFormat, OutputStaysFiniteAndNormalAtEveryRateBlockSizeAndHQState)
{
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
    const int blocks[] = {1, 16, 64, 512, 1024, 4096, 0}; // 0: random sizes up to 1024
    const Signal signals[] = {Signal::silence, Signal::noise, Signal::dc, Signal::impulses, Signal::tiny};
    const size_t signalFrames = soaking() ? 65536 : 4096;
    std::mt19937 random(11);
    int combinations = 0;
    for (double rate : rates)
        for (int block : blocks)
            for (int hq = 0; hq <= 1; ++hq)
            {
                const int prepared = block == 0 ? 1024 : block;
                plugin->prepare(rate, prepared);
                plugin->setReal(HQMode, float(hq));
                for (Signal signal : signals)
                {
                    const size_t frames = std::max<size_t>(signalFrames, 3 * size_t(prepared));
                    Stereo audio(makeSignal(signal, frames, 1), makeSignal(signal, frames, 2));
                    std::uniform_int_distribution<int> size(1, prepared);
                    processInBlocks(*plugin, audio, [&] { return block == 0 ? size(random) : block; });
                    const OutputFaults faults = faultsOf(audio);
                    EXPECT_TRUE(faults.clean()) << rate << " Hz, block " << block << ", HQ " << hq << ", "
                                                << signalName(signal) << ": " << faults.nonFinite << " not finite, "
                                                << faults.denormal << " denormal";
                    ++combinations;
                }
            }
    std::printf("[figures] %s: %d combinations of rate x block size x HQ x signal, all finite and normal\n",
                HostedPlugin::formatName(GetParam()).c_str(), combinations);
}

TEST_P(EveryFormat, SurvivesRepeatedPreparesRateChangesAndEmptyBlocks)
{
    const auto tone = [](size_t frames) {
        Stereo audio(frames);
        for (size_t k = 0; k < frames; ++k)
            audio.left[k] = audio.right[k] = 0.5f * float(std::sin(0.05 * double(k)));
        return audio;
    };
    const auto expectSound = [](const Stereo& audio, const char* step) {
        EXPECT_TRUE(faultsOf(audio).clean()) << step;
        const double peak = double(*std::max_element(audio.left.begin(), audio.left.end()));
        EXPECT_GT(peak, 0.05) << step << ": the tone must still come through";
    };

    plugin->prepare(44100.0, 512);
    plugin->prepare(44100.0, 512); // again, without a release
    Stereo audio = tone(48000);
    processInBlocks(*plugin, audio, 512);
    expectSound(audio, "prepared twice");

    plugin->prepare(96000.0, 256);
    audio = tone(96000);
    processInBlocks(*plugin, audio, 256);
    expectSound(audio, "rate changed");

    // Zero-frame calls between ordinary blocks.
    audio = tone(48000);
    processInBlocks(*plugin, audio, [n = 0]() mutable { return (n++ % 3 == 0) ? 0 : 128; });
    expectSound(audio, "empty blocks");

    // No block larger than prepared here: both formats forbid it (VST3's
    // maxSamplesPerBlock, LV2's bounded block length), and JUCE 7.0.5's VST3
    // wrapper overruns its scratch buffer before the processor is reached.
    // The processor itself works such a block in pieces (its own tests).
}

TEST_P(EveryFormat, HostileAutomationEvery32SamplesKeepsTheOutputFinite)
{
    plugin->prepare(48000.0, 32);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, numParams - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const float hostile[] = {-1.0f, 2.0f, 1e9f, -1e9f, NAN, INFINITY, -INFINITY};
    std::uniform_int_distribution<int> pickHostile(0, int(std::size(hostile)) - 1);

    const size_t frames = soaking() ? 48000 * 60 : 48000 * 4;
    Stereo audio(makeSignal(Signal::noise, frames, 3), makeSignal(Signal::noise, frames, 4));
    size_t hostileValues = 0;
    for (size_t start = 0; start < frames; start += 32)
    {
        for (int i = 0; i < numParams; ++i)
        {
            // One parameter in eight gets a value no parameter may take.
            const bool bad = value(random) < 0.125f;
            hostileValues += bad;
            plugin->setNormalised(pick(random), bad ? hostile[pickHostile(random)] : value(random));
        }
        plugin->process(audio.left.data() + start, audio.right.data() + start, 32);
    }
    const OutputFaults faults = faultsOf(audio);
    EXPECT_TRUE(faults.clean()) << faults.nonFinite << " not finite, " << faults.denormal << " denormal";
    std::printf("[figures] %s: %zu frames, %zu values set every 32 frames (%zu out of range, NaN or infinite)\n",
                HostedPlugin::formatName(GetParam()).c_str(), frames, frames / 32 * numParams, hostileValues);
}

TEST_P(EveryFormat, BypassIsTheInputDelayedByTheReportedLatencyWhichCrossCorrelationMeasures)
{
    const int block = 512;
    const size_t frames = 48000 * 2;
    const int maxLag = 1024;
    for (const bool offline : {true, false})
        for (int hq = 0; hq <= 1; ++hq)
        {
            const std::string mode = offline ? "offline" : "real-time";
            SCOPED_TRACE(mode + ", HQ " + std::to_string(hq));
            plugin->setNonRealtime(offline);
            plugin->prepare(48000.0, block);
            plugin->setReal(HQMode, float(hq));
            setCleanTremolo(*plugin, 25.0f);
            // The host-rate engine has no latency, the HQ engine has some. The
            // swap's end shows as the plug-in's report of it.
            ASSERT_TRUE(waitForReportedLatency(*plugin, block, [hq](int l) { return hq == 1 ? l > 0 : l == 0; }))
                << "the HQ Mode switch never completed";
            const Stereo input(makeSignal(Signal::noise, frames, 7), makeSignal(Signal::noise, frames, 8));
            Stereo audio = input;
            processInBlocks(*plugin, audio, block);
            const int latency = plugin->latencySamples();

            // The lag of the largest cross-correlation of input and output.
            const size_t from = frames / 2;
            int measured = -1;
            double best = -1.0;
            for (int lag = 0; lag <= maxLag; ++lag)
            {
                double sum = 0.0;
                for (size_t k = from; k < frames; ++k)
                    sum += double(audio.left[k]) * input.left[k - size_t(lag)];
                if (sum > best)
                {
                    best = sum;
                    measured = lag;
                }
            }
            EXPECT_EQ(measured, latency) << "reported latency against the measured delay";
            std::printf("[figures] %s %s HQ %d: reported latency %d, cross-correlation peak at %d\n",
                        HostedPlugin::formatName(GetParam()).c_str(), mode.c_str(), hq, latency, measured);

            // Host bypass, then Master On/Off: after the crossfade the output is
            // the input, delayed by the same latency.
            for (int way = 0; way < 2; ++way)
            {
                SCOPED_TRACE(way == 0 ? "host bypass" : "Master On/Off");
                if (way == 0)
                    plugin->setHostBypass(true);
                else
                    plugin->setReal(MasterOnOff, 0.0f);
                audio = input;
                processInBlocks(*plugin, audio, block);
                EXPECT_EQ(plugin->latencySamples(), latency) << "bypass must keep the latency";
                double deviation = 0.0;
                for (size_t k = from; k < frames; ++k)
                {
                    deviation =
                        std::max(deviation, double(std::fabs(audio.left[k] - input.left[k - size_t(latency)])));
                    deviation =
                        std::max(deviation, double(std::fabs(audio.right[k] - input.right[k - size_t(latency)])));
                }
                EXPECT_LE(deviation, 1e-6);
                std::printf("[figures] %s %s HQ %d %s: largest deviation from the delayed input %.3g\n",
                            HostedPlugin::formatName(GetParam()).c_str(), mode.c_str(), hq,
                            way == 0 ? "host bypass" : "Master Off", deviation);
                plugin->setHostBypass(false);
                plugin->setReal(MasterOnOff, 1.0f);
            }
        }
}

// A bounce: HQ Mode switched on and off in the middle of the file. Offline
// the result is the same bytes every time, also while other threads keep
// every core busy (which delays the plug-in's own work thread).
TEST_P(EveryFormat, OfflineRendersWithHQSwitchedMidFileAreTheSameBytesUnderLoad)
{
    const int block = 512;
    const size_t second = 48000;
    const Stereo input(makeSignal(Signal::noise, 3 * second, 21), makeSignal(Signal::noise, 3 * second, 22));
    const auto render = [&](bool switchHQ, bool loaded) {
        auto fresh = HostedPlugin::load(GetParam());
        fresh->prepare(48000.0, block);
        fresh->setReal(Depth, 60.0f);
        const MachineLoad load(loaded ? std::max(2u, std::thread::hardware_concurrency()) : 0u);
        Stereo audio = input;
        for (size_t start = 0; start < audio.frames(); start += size_t(block))
        {
            if (switchHQ && (start == second - second % block || start == 2 * second - (2 * second) % block))
                fresh->setReal(HQMode, start < second ? 1.0f : 0.0f);
            const int n = int(std::min<size_t>(size_t(block), audio.frames() - start));
            fresh->process(audio.left.data() + start, audio.right.data() + start, n);
        }
        return audio;
    };
    const auto sameBytes = [](const Stereo& a, const Stereo& b) {
        return a.frames() == b.frames() &&
               std::memcmp(a.left.data(), b.left.data(), sizeof(float) * a.frames()) == 0 &&
               std::memcmp(a.right.data(), b.right.data(), sizeof(float) * a.frames()) == 0;
    };
    const Stereo quiet = render(true, false);
    const Stereo busy = render(true, true);
    const Stereo again = render(true, false);
    const Stereo unswitched = render(false, false);
    EXPECT_TRUE(sameBytes(quiet, again)) << "two offline renders differ";
    EXPECT_TRUE(sameBytes(quiet, busy)) << "an offline render under load differs";
    EXPECT_FALSE(sameBytes(quiet, unswitched)) << "the HQ switches did not reach the output";
    EXPECT_TRUE(faultsOf(quiet).clean());
    std::printf("[figures] %s: offline render of 3 s with HQ on at 1 s and off at 2 s: the same bytes in 3 renders, "
                "one with %u busy threads\n",
                HostedPlugin::formatName(GetParam()).c_str(), std::max(2u, std::thread::hardware_concurrency()));
}

TEST_P(EveryFormat, SwitchingMidStreamStepsNoFurtherThanTheSteadyState)
{
    struct Switch
    {
        const char* name;
        int index;
        float from, to;
        bool hostBypass = false;
    };
    const Switch switches[] = {
        {"Wave", Wave, 50.0f, 100.0f},     {"Wave", Wave, 100.0f, 0.0f},
        {"Rate", Rate, 3.0f, 12.0f},       {"Trem Type", TremType, 0.0f, 1.0f},
        {"Trem Type", TremType, 1.0f, 6.0f}, {"Master On/Off", MasterOnOff, 1.0f, 0.0f},
        {"host bypass", -1, 0.0f, 1.0f, true}, {"HQ", HQMode, 0.0f, 1.0f},
        {"HQ", HQMode, 1.0f, 0.0f},
    };
    const int block = 256;
    const size_t second = 48000;
    // 100 Hz: a small natural step, so that a click stands out.
    Stereo tone(4 * second);
    for (size_t k = 0; k < tone.frames(); ++k)
        tone.left[k] = tone.right[k] = 0.5f * float(std::sin(2.0 * M_PI * 100.0 * double(k) / 48000.0));

    for (const Switch& s : switches)
    {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(s.from) + " -> " + std::to_string(s.to));
        plugin->prepare(48000.0, block);
        plugin->setHostBypass(false);
        setCleanTremolo(*plugin, 100.0f);
        plugin->setReal(Wave, 50.0f);
        plugin->setReal(TremType, 0.0f);
        plugin->setReal(MasterOnOff, 1.0f);
        plugin->setReal(HQMode, 0.0f);
        const auto apply = [&](float value) {
            if (s.hostBypass)
                plugin->setHostBypass(value != 0.0f);
            else
                plugin->setReal(s.index, value);
        };
        apply(s.from);
        // 1 s to settle, 1 s steady, switch, 1 s of transition, 1 s steady.
        Stereo audio = tone;
        for (size_t start = 0; start < audio.frames(); start += block)
        {
            if (start == 2 * second - (2 * second) % block)
                apply(s.to);
            plugin->process(audio.left.data() + start, audio.right.data() + start, block);
        }
        const double before = largestStep(audio.left, second, 2 * second);
        const double transition = largestStep(audio.left, 2 * second - block, 3 * second);
        const double after = largestStep(audio.left, 3 * second, 4 * second);
        const double bound = 1.1 * std::max(before, after);
        EXPECT_LE(transition, bound) << "steady steps " << before << " and " << after;
        std::printf("[figures] %s %s %g -> %g: steady steps %.4f / %.4f, largest step in the switch %.4f\n",
                    HostedPlugin::formatName(GetParam()).c_str(), s.name, s.from, s.to, before, after, transition);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::Values(Format::vst3, Format::lv2), formatCaseName);
