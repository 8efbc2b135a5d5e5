// Building the Diagnostics menu as the message thread does it on a popup
// click: the brief report with its preferences test (a write, a saved file
// and a read-back), the Info page and the item's layout. The store lives in
// a temporary folder.
#include "framework/editor/diagnostics/QelDiagnostic.h"
#include "framework/processor/QelPrefsStore.h"
#include "framework/ui/QelLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void BM_DiagnosticsMenuBuild(benchmark::State& state)
{
    const juce::File folder = juce::File::createTempFile("twl-diagnostics-bench");
    folder.createDirectory();
    setPrefsFolder(folder.getFullPathName().toStdString());
    QelAudioProcessor processor(QelAudioProcessor::makeProductEngine,
                                {folder.getChildFile("user.json"), folder.getChildFile("factory.json")});
    QelUserPrefs prefs;
    QelDiagnosticsSources sources{processor};
    sources.prefs = &prefs.registry;
    QelAudioProcessor::AudioParamsForUI info;
    info.hostSampleRate = 48000;
    info.hostBlockSize = 512;
    info.inputLayoutIndex = info.outputLayoutIndex = 1;
    sources.dspInfo = info;
    QelLookAndFeel lookAndFeel;
    for (auto _ : state)
    {
        juce::PopupMenu menu = QelDiagnostic::getPopupMenu(collectDiagnostics(sources, true), processor.cpuUsage,
                                                           processor.gpuUsage, lookAndFeel, [] {});
        benchmark::DoNotOptimize(menu);
    }
    setPrefsFolder({});
    folder.deleteRecursively();
}
BENCHMARK(BM_DiagnosticsMenuBuild)->Unit(benchmark::kMillisecond);
} // namespace
