// The main of the benchmarks that need JUCE's message thread and the
// product's fonts: the fonts come from the build's own XDG data folder.
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
