// The main of the editor benchmarks: Xlib and JUCE set up as a host sets them
// up, the product's fonts from the build's own XDG data folder, and the
// preferences of a fresh user rather than of whoever runs the benchmark.
#include "framework/processor/QelPrefsStore.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h> // last: its macros clash with names above

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    const auto prefs = std::filesystem::temp_directory_path() / "twl-editor-bench-prefs";
    setPrefsFolder(prefs);
    setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1);
    // The render thread talks to the server too; JUCE sets window-manager
    // properties whose atoms a bare server lacks.
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    std::filesystem::remove_all(prefs);
    return 0;
}
