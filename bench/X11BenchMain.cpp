// The main of the benchmarks that open windows of their own: as a host does
// before it loads a plug-in, Xlib in threaded mode and X errors noted, not
// fatal (JUCE sets window-manager properties whose atoms a bare server
// lacks); the fonts come from the build's own XDG data folder.
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h> // last: its macros clash with names above

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1);
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
