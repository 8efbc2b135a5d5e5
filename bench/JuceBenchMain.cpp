// The main of the benchmarks that need JUCE's message thread and the
// product's fonts: the fonts come from the build's own XDG data folder, and
// the preferences are a fresh user's in a folder of the run's own rather than
// those of whoever runs the benchmark.
// Built with TWL_BENCH_OPENS_WINDOWS, it readies Xlib as a host does before
// it loads a plug-in: threaded mode, and X errors noted, not fatal (JUCE sets
// window-manager properties whose atoms a bare server lacks).
#include "framework/processor/QelPrefsStore.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#if TWL_BENCH_OPENS_WINDOWS
#include <X11/Xlib.h> // last: its macros clash with names above
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const auto prefs = std::filesystem::temp_directory_path() / ("twl-bench-prefs-" + std::to_string(getpid()));
    setPrefsFolder(prefs);
    setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1);
#if TWL_BENCH_OPENS_WINDOWS
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
#endif
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(prefs);
    return status;
}
