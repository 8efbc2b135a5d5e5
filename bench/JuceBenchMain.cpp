// The main of the benchmarks that need JUCE's message thread and the
// product's fonts: the fonts come from the build's own XDG data folder.
// Built with TWL_BENCH_OPENS_WINDOWS, it readies Xlib as a host does before
// it loads a plug-in: threaded mode, and X errors noted, not fatal (JUCE sets
// window-manager properties whose atoms a bare server lacks).
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#if TWL_BENCH_OPENS_WINDOWS
#include <X11/Xlib.h> // last: its macros clash with names above
#endif

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1);
#if TWL_BENCH_OPENS_WINDOWS
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
