// The main of the render benchmarks: one window with its GL context for all
// of them, made once JUCE and Xlib are set up as a host sets them up.

#include "GLBenchWindow.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h> // last: its macros clash with names above

GLBenchWindow* benchWindow = nullptr;

int main(int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchWindow = new GLBenchWindow();
    // The context comes up on its own thread, which may need this one.
    if (!benchWindow->waitUntilReady())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete benchWindow;
    return 0;
}
