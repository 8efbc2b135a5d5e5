// The editor's costs a musician feels:
// - the timer tick when nothing changed (the 23 polls, the animation steps,
//   the focus ring and the render tree collected and published; target well
//   under 0.3 ms), measured on an editor that is not on the desktop;
// - one frame with one control changing, at 100 % and 200 % (target: at least
//   60 frames per second at 200 % under llvmpipe on one core,
//   LP_NUM_THREADS=1), from the tick that publishes the change to the frame
//   that composited it;
// - opening: construction to the first composited frame (target under 1 s);
// - an open window at rest and with the display animating (the processor
//   runs 16 ms of audio per iteration, so the oscillator's marker moves): one
//   tick, and one frame with the tick's record, with the frames presented to
//   the window per iteration.
// All but the first need an X display with GLX (scripts run them under Xvfb).

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/editor/QelEditorRenderer.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "product/TWLParamDescriptors.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using Clock = std::chrono::steady_clock;

std::unique_ptr<QelAudioProcessorEditor> makeEditor(QelAudioProcessor& processor)
{
    return std::unique_ptr<QelAudioProcessorEditor>(
        dynamic_cast<QelAudioProcessorEditor*>(processor.createEditor()));
}

// Runs JUCE's message loop until the condition holds; false after a minute.
bool dispatchUntil(const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void show(QelAudioProcessorEditor& e)
{
    e.addToDesktop(0);
    e.setTopLeftPosition(0, 0);
    e.setVisible(true);
}

void setUIScale(int percent)
{
    QelUserPrefs prefs;
    prefs.uiScale.set(percent);
}
} // namespace

static void EditorTickUnchanged(benchmark::State& state)
{
    QelAudioProcessor processor;
    auto e = makeEditor(processor);
    if (e == nullptr)
    {
        state.SkipWithError("no editor");
        return;
    }
    e->timerCallback();
    for (auto _ : state)
        e->timerCallback();
}
BENCHMARK(EditorTickUnchanged)->Unit(benchmark::kMicrosecond);

// Argument: the UI scale in percent. The editor's own timer is stopped: each
// iteration is one tick with Depth changed and the frame it asks for.
static void EditorFrameOneControlChanging(benchmark::State& state)
{
    setUIScale(int(state.range(0)));
    QelAudioProcessor processor;
    auto e = makeEditor(processor);
    show(*e);
    if (!dispatchUntil([&] { return e->productSketch.displaysBuilt.load() >= 1 && e->framesCompleted.load() >= 4; }))
    {
        state.SkipWithError("no composited frame (needs a display with GLX)");
        return;
    }
    e->stopTimer();
    auto& depth = processor.getParameterAt(Depth);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.05f;
        depth.setValueNotifyingHost(value);
        const auto start = Clock::now();
        const int frames = e->framesCompleted.load();
        e->timerCallback();
        e->glContext.triggerRepaint();
        if (!dispatchUntil([&] { return e->framesCompleted.load() > frames; }))
        {
            state.SkipWithError("the frame never completed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    e.reset();
    setUIScale(100);
}
BENCHMARK(EditorFrameOneControlChanging)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

static void EditorOpenToFirstFrame(benchmark::State& state)
{
    QelAudioProcessor processor;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto e = makeEditor(processor);
        show(*e);
        if (!dispatchUntil([&] { return e->framesCompleted.load() >= 1; }))
        {
            state.SkipWithError("no composited frame (needs a display with GLX)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(EditorOpenToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

namespace
{
// A shown editor whose own timer is stopped, on a processor that runs audio
// when `animating`; null (with the state skipped) without a GLX display.
struct RestingWindow
{
    RestingWindow(benchmark::State& state, bool animating) : audio(animating)
    {
        if (audio)
            processor.prepareToPlay(48000.0, 256);
        editor = makeEditor(processor);
        show(*editor);
        runAudio();
        if (!dispatchUntil([&] { return editor->productSketch.displaysBuilt.load() >= 1
                                        && editor->framesCompleted.load() >= 4; }))
        {
            state.SkipWithError("no composited frame (needs a display with GLX)");
            editor.reset();
            return;
        }
        editor->stopTimer();
    }

    // 16 ms of audio: the oscillator moves on by a tick's worth.
    void runAudio()
    {
        if (!audio)
            return;
        for (int block = 0; block < 3; ++block)
            processor.processBlock(buffer, midi);
    }

    QelAudioProcessor processor;
    const bool audio;
    juce::AudioBuffer<float> buffer{2, 256};
    juce::MidiBuffer midi;
    std::unique_ptr<QelAudioProcessorEditor> editor;
};
} // namespace

// Argument: 0 nothing changes, 1 the display animates. The tick of a shown
// window: the polls, one visit of every component, the record compared and,
// when something changed, published with a frame asked for.
static void EditorTickShown(benchmark::State& state)
{
    RestingWindow w(state, state.range(0) == 1);
    if (w.editor == nullptr)
        return;
    for (auto _ : state)
    {
        state.PauseTiming();
        w.runAudio();
        state.ResumeTiming();
        w.editor->timerCallback();
    }
}
BENCHMARK(EditorTickShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument: 0 nothing changes, 1 the display animates. One tick and the frame
// that follows it, asked for even when the tick would ask none: at rest the
// frame finds nothing changed and presents nothing.
static void EditorFrameShown(benchmark::State& state)
{
    RestingWindow w(state, state.range(0) == 1);
    if (w.editor == nullptr)
        return;
    auto& e = *w.editor;
    const int presented = e.framesPresented.load();
    for (auto _ : state)
    {
        w.runAudio();
        const auto start = Clock::now();
        const int frames = e.framesCompleted.load();
        e.renderer->frameAsked = true;
        e.timerCallback();
        e.glContext.triggerRepaint();
        if (!dispatchUntil([&] { return e.framesCompleted.load() > frames; }))
        {
            state.SkipWithError("the frame never completed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["presented"] =
        benchmark::Counter(double(e.framesPresented.load() - presented), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EditorFrameShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
