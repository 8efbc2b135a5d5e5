// The editor's timer tick when nothing changed: the 23 polls, the animation
// steps, the focus ring and the render tree collected and published. Target:
// well under 0.3 ms. The editor is not on the desktop: no GL context, so the
// tick is measured alone.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/processor/QelPrefsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

static void EditorTickUnchanged(benchmark::State& state)
{
    QelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* e = dynamic_cast<QelAudioProcessorEditor*>(editor.get());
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

int main(int argc, char** argv)
{
    // The preferences of a fresh user, not of whoever runs the benchmark.
    const auto prefs = std::filesystem::temp_directory_path() / "twl-editor-bench-prefs";
    setPrefsFolder(prefs);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(prefs);
    return 0;
}
