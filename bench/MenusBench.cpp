// A popup click on the editor's background until the plug-in menu is built
// and its window made: the parameter search, the sections as data, the
// Preferences, Language and MIDI Learn submenus and the Diagnostics item with
// its report (the preferences test runs each time). Target: under 30 ms on
// the message thread. Needs an X display (the menu is a window of its own);
// the preferences live in a temporary folder.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelPrefsStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
void BM_PluginMenuOnBackground(benchmark::State& state)
{
    const juce::File folder = juce::File::createTempFile("twl-menus-bench");
    folder.createDirectory();
    setPrefsFolder(folder.getFullPathName().toStdString());
    {
        QelAudioProcessor processor(QelAudioProcessor::makeProductEngine,
                                    {folder.getChildFile("user.json"), folder.getChildFile("factory.json")});
        std::unique_ptr<juce::AudioProcessorEditor> owned(processor.createEditor());
        auto& editor = dynamic_cast<QelAudioProcessorEditor&>(*owned);
        // A right-click on the title strip above the controls.
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at(100, 15);
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 1.0f, 0, 0, 0, 0,
                                     &editor, &editor, now, at, now, 1, false);
        for (auto _ : state)
        {
            editor.mouseDown(click);
            state.PauseTiming();
            // The result of the dismissal closes the menu state.
            juce::PopupMenu::dismissAllActiveMenus();
            for (int i = 0; i < 10000 && editor.menuOpen; ++i)
                if (!juce::dispatchNextMessageOnSystemQueue(true))
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            state.ResumeTiming();
        }
        if (editor.menuOpen)
            state.SkipWithError("the menu never closed");
    }
    setPrefsFolder({});
    folder.deleteRecursively();
}
BENCHMARK(BM_PluginMenuOnBackground)->Unit(benchmark::kMillisecond);
} // namespace
