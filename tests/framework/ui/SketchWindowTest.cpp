// The product display in a real window, fed by a real processor that plays a
// tone through the tremolo engine at the pace of real time: the marker follows
// the engine's phase, the tube meter stands at its mapped height, metering
// off removes both, and HQ Mode switches rebuild the display on each new
// meter channel while the window renders.

#include "GLTestWindow.h"
#include "MessageLoop.h"

#include "dsp/MeterMessaging.h"
#include "dsp/TWLPublicDSP.h"
#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/ui/sketch/TWL0004QelSketch.h"
#include "product/TWLParamConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// 120 BPM, playing, the position advancing with the blocks.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setPpqPosition(ppq);
        info.setIsPlaying(true);
        info.setTimeInSeconds(ppq * 0.5);
        return info;
    }
    double ppq = 0.0; // audio thread's
};

// A test thread in the host's place: a -12 dBFS sine in blocks at the pace of
// real time. Pausing waits until no block is in flight.
class PlayingProcessor
{
public:
    PlayingProcessor()
    {
        processor.setPlayHead(&playHead);
        processor.prepareToPlay(sampleRate, blockSize);
    }
    ~PlayingProcessor() { stop(); }

    void start()
    {
        audio = std::thread([this] { run(); });
    }
    void stop()
    {
        quit = true;
        if (audio.joinable())
            audio.join();
    }
    // Message thread: holds the audio thread between blocks.
    bool pause()
    {
        paused = true;
        return dispatchUntil([this] { return pausedSeen.load(); });
    }
    void resume()
    {
        pausedSeen = false;
        paused = false;
    }
    // Lets exactly `count` more blocks run, then holds the audio thread.
    bool runBlocksThenPause(long count)
    {
        pauseAt = blocks.load() + count;
        resume();
        return dispatchUntil([this] { return pausedSeen.load(); });
    }
    void setReal(int index, float real)
    {
        auto& p = processor.getParameterAt(size_t(index));
        p.beginChangeGesture();
        p.setValueNotifyingHost(convertTo0to1(uint32_t(index), real));
        p.endChangeGesture();
    }

    QelAudioProcessor processor;
    std::atomic<long> blocks{0};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        const float amplitude = std::pow(10.0f, -12.0f / 20.0f);
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();
        while (!quit.load())
        {
            if (blocks.load() >= pauseAt.load())
                paused = true;
            if (paused.load())
            {
                pausedSeen = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                next = std::chrono::steady_clock::now();
                continue;
            }
            for (int k = 0; k < blockSize; ++k)
            {
                const float s = amplitude * float(std::sin(phase));
                phase += 2.0 * M_PI * 1000.0 / sampleRate;
                buffer.setSample(0, k, s);
                buffer.setSample(1, k, s);
            }
            processor.processBlock(buffer, midi);
            playHead.ppq += double(blockSize) / sampleRate * 2.0;
            ++blocks;
            next += std::chrono::microseconds(int64_t(1e6 * blockSize / sampleRate));
            std::this_thread::sleep_until(next);
        }
    }

    TestPlayHead playHead;
    std::thread audio;
    std::atomic<bool> quit{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> pausedSeen{false};
    std::atomic<long> pauseAt{LONG_MAX};
};

// The editor's part of the render callback for the display: transport tasks,
// the published audio parameters, the meter drain, update and render.
class DisplayRenderer : public QelEditorTaskTarget
{
public:
    DisplayRenderer(QelAudioProcessor& p, QelSketchPublic& c) : processor(p), component(c) {}

    void frame(juce::OpenGLContext& context)
    {
        processor.renderRing.markConsumerAlive();
        processor.renderRing.drain(this);
        // A record taken by this read moves the reader to another slot; testing
        // isConsumed() first could miss one published in between.
        const auto* before = processor.paramsForRender.getCurrent();
        const auto& params = processor.paramsForRender.read();
        if (&params != before)
            component.updateAudioParams(params.meterMessaging, params);
        if (MeterMessaging* channel = component.getMeterChannel())
        {
            try
            {
                channel->processMessages();
            }
            catch (...)
            {
            }
        }
        component.update(&context);
        component.drawBackings();
        component.composite();
    }

    void hostTempoChanged(double, double) override {}
    void hostPlayStateChanged(bool) override {}
    void hostPlayPositionChanged(double ppq, double bpm) override { component.setPlayPosition(ppq, bpm); }
    void displayReset() override
    {
        if (auto* display = component.getDisplay())
            display->reset();
        component.initializeSketch();
    }

private:
    QelAudioProcessor& processor;
    QelSketchPublic& component;
};

// What the display drew last, read on the render thread.
struct Marker
{
    bool valid = false;
    float phase = 0;
    float x = 0, y = 0;   // the left trail's head in window pixels
    float dx = 1, dy = 0; // the direction it moves in along the curve
    float radius = 4;
    float meterValue = 0, meterLevel = 0;
};

class SketchWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setReal(RateMode, 1);
        host.setReal(Rate, 2.0f);
        host.setReal(Depth, 100);
        host.setReal(Wave, 50);
        host.setReal(TubeColor, 100);
        window = std::make_unique<GLTestWindow>(822, 404);
        component = std::make_unique<QelSketchPublic>(host.processor, true);
        component->setBounds(0, 0, 822, 404);
        window->addAndMakeVisible(*component);
        renderer = std::make_unique<DisplayRenderer>(host.processor, *component);
        ASSERT_TRUE(window->waitUntilRendering());
        // The editor's context renders continuously while the display animates.
        window->context.setContinuousRepainting(true);
        component->metering.post(true);
        // The editor's timer: every parameter's value into the cells.
        publishCells();
        ASSERT_TRUE(window->runOnGLThread([this](QelRenderContext&) {
            window->frameWork = [this](QelRenderContext&) { renderer->frame(window->context); };
        }));
        host.start();
    }

    void TearDown() override
    {
        host.stop();
        if (window)
            window->runOnGLThread([this](QelRenderContext&) {
                window->frameWork = nullptr;
                component->releaseGLResources();
            });
        host.processor.renderRing.setConsumerAlive(false);
        window.reset();
        component.reset();
    }

    void publishCells()
    {
        for (int i = 0; i < numParams; ++i)
        {
            const float v = host.processor.getParameterAt(size_t(i)).getValue();
            component->cells[i].store(packFloatPair(v, v));
        }
        component->pollFlag = true;
    }

    Marker readMarker()
    {
        Marker m;
        window->runOnGLThread([&](QelRenderContext&) {
            auto* display = dynamic_cast<TWL0004QelSketch*>(component->getDisplay());
            if (display == nullptr)
                return;
            const auto& side = *display->sidebar;
            const auto& p = *side.phasor;
            const float position = (side.lfoPhase + side.alignmentOffset) - std::floor(side.lfoPhase + side.alignmentOffset);
            const float d = p.trailStart(position);
            const int j = std::clamp(int(std::floor(d)), p.trailFirst, p.trailEnd - 2);
            const float f = d - std::trunc(d);
            m.x = side.layout->bounds.x + side.xs[unsigned(j)] + f * (side.xs[unsigned(j + 1)] - side.xs[unsigned(j)]);
            m.y = side.layout->bounds.y + side.leftYs[unsigned(j)]
                + f * (side.leftYs[unsigned(j + 1)] - side.leftYs[unsigned(j)]);
            const float ux = side.xs[unsigned(j + 1)] - side.xs[unsigned(j)];
            const float uy = side.leftYs[unsigned(j + 1)] - side.leftYs[unsigned(j)];
            const float length = std::hypot(ux, uy);
            m.dx = ux / length;
            m.dy = uy / length;
            m.radius = p.radius[0];
            m.phase = side.lfoPhase;
            m.meterValue = display->levelMeter->displayValue;
            m.meterLevel = display->levelMeter->displayLevel;
            m.valid = true;
        });
        return m;
    }

    // Holds the audio thread, lets the display catch up and settle, reads
    // what it drew.
    Marker settleAndRead()
    {
        EXPECT_TRUE(host.pause());
        EXPECT_TRUE(window->renderFrames(4));
        return readMarker();
    }

    PlayingProcessor host;
    std::unique_ptr<GLTestWindow> window;
    std::unique_ptr<QelSketchPublic> component;
    std::unique_ptr<DisplayRenderer> renderer;
};

// The near-white pixels of the sidebar box are the left curve's trail: its
// opaque head and the fading circles behind it, which pile up to white. The
// head's centre lies one radius behind the white region's leading edge.
struct TrailSeen
{
    int pixels = 0;
    float leadingEdge = 0;  // furthest projection on the direction of motion
    float across = 0;       // mean offset across it, of the leading pixels
};

TrailSeen trailSeen(const TestImage& image, const Marker& m)
{
    TrailSeen seen;
    std::vector<std::pair<float, float>> along; // (projection, offset across)
    for (int y = 64; y < 118; ++y)
        for (int x = 476; x < 530; ++x)
        {
            const auto c = image.rgba(x, y);
            if (c[0] < 240 || c[1] < 240 || c[2] < 240)
                continue;
            const float px = float(x) + 0.5f - m.x, py = float(y) + 0.5f - m.y;
            along.push_back({px * m.dx + py * m.dy, -px * m.dy + py * m.dx});
        }
    seen.pixels = int(along.size());
    if (along.empty())
        return seen;
    for (const auto& a : along)
        seen.leadingEdge = std::max(seen.leadingEdge, a.first);
    float sum = 0;
    int n = 0;
    for (const auto& a : along)
        if (a.first > seen.leadingEdge - 2.0f)
        {
            sum += a.second;
            ++n;
        }
    seen.across = sum / float(n);
    return seen;
}

bool waitForBlocks(PlayingProcessor& host, long count)
{
    const long target = host.blocks.load() + count;
    return dispatchUntil([&] { return host.blocks.load() >= target; });
}
} // namespace

TEST_F(SketchWindow, MarkerFollowsTheEnginePhaseAndMeterStandsAtItsHeight)
{
    ASSERT_TRUE(dispatchUntil([&] { return component->displaysBuilt.load() >= 1; }));
    // The ballistics settle on the tone within a second.
    ASSERT_TRUE(waitForBlocks(host, long(1.5 * sampleRate / blockSize)));

    const Marker first = settleAndRead();
    ASSERT_TRUE(first.valid);
    const TestImage grab1 = window->grabWindow();
    // 47 blocks of 256 at 48 kHz: 250.7 ms, half a cycle of 2 Hz.
    ASSERT_TRUE(host.runBlocksThenPause(47));
    const Marker second = settleAndRead();
    const TestImage grab2 = window->grabWindow();

    EXPECT_NEAR(std::fabs(second.phase - first.phase), 0.5f, 0.02f);
    for (const auto& [grab, marker] : {std::pair{&grab1, first}, std::pair{&grab2, second}})
    {
        const TrailSeen seen = trailSeen(*grab, marker);
        ASSERT_GT(seen.pixels, 0);
        EXPECT_NEAR(seen.leadingEdge, marker.radius, 2.0f) << "head at " << marker.x << ", " << marker.y;
        EXPECT_NEAR(seen.across, 0.0f, 2.0f) << "head at " << marker.x << ", " << marker.y;
    }
    EXPECT_GT(std::hypot(first.x - second.x, first.y - second.y), 4.0f) << "the marker moved";

    // The tube meter: the -12 dBFS tone's mapped height above the track's bottom.
    EXPECT_NEAR(second.meterLevel, -12.04f, 0.1f);
    component->metering.post(false);
    window->renderFrames(3);
    const TestImage off = window->grabWindow();
    const int column = 401 + 35;
    int top = -1;
    for (int y = 36; y < 286 && top < 0; ++y)
    {
        const auto a = grab2.rgba(column, y), b = off.rgba(column, y);
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6)
            top = y;
    }
    const float expectedTop = 36.0f + 18.0f + 199.0f - 199.0f * second.meterValue;
    EXPECT_NEAR(float(top), expectedTop, 2.0f) << "meter value " << second.meterValue;

    // Metering off: neither the meter nor the sidebar is in the image.
    for (int y = 40; y < 280; y += 7)
        EXPECT_EQ(off.rgba(column, y), off.rgba(5, 5)) << y;
    EXPECT_EQ(trailSeen(off, second).pixels, 0);
    host.resume();
}

TEST_F(SketchWindow, HQModeSwitchesRebuildTheDisplayEachTime)
{
    ASSERT_TRUE(dispatchUntil([&] { return component->displaysBuilt.load() >= 1; }));
    for (int i = 0; i < 20; ++i)
    {
        const int before = component->displaysBuilt.load();
        host.setReal(HQMode, i % 2 == 0 ? 1.0f : 0.0f);
        ASSERT_TRUE(dispatchUntil([&] { return component->displaysBuilt.load() > before; })) << "switch " << i;
        // The engine host ignores a request until the old engine is freed.
        ASSERT_TRUE(dispatchUntil([&] { return !host.processor.getDSP()->swapPending.load(); }));
    }
    // The last display is fed by the engine now active.
    const float phase = settleAndRead().phase;
    host.resume();
    ASSERT_TRUE(waitForBlocks(host, 20));
    EXPECT_NE(settleAndRead().phase, phase);
    host.resume();
}
