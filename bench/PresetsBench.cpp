// Opening the preset browser with 1,000 user presets on the message thread:
// reading both preset files, building the list's headers and rows and laying
// out the open user section. Target: under 200 ms.
#include "framework/editor/QelPresetComponent.h"

#include "framework/processor/QelAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Builds the preset file's content: one section named "Mine" that holds all thousand presets, each
// with its own name and uuid and the same two values.
nlohmann::json thousandPresets()
{
    nlohmann::json presets = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
    {
        nlohmann::json p = {{"name", "Preset " + std::to_string(i)},
                            {"uuid", "bench-" + std::to_string(i)},
                            {"values", {{"7", 50.0}, {"3", 0.25}}}};
        // Every third preset has a note, 334 of the thousand (0, 3, up to 999), so both kinds of
        // row occur.
        if (i % 3 == 0)
            p["note"] = "slow and deep, for pads";
        presets.push_back(std::move(p));
    }
    return {{"OD3Q", {{"sections", {{{"section", "Mine"}, {"presets", presets}}}}}}};
}

// Part 0: the whole opening; 1: reading the files only; 2: the list only.
void BM_OpenBrowserWith1000UserPresets(benchmark::State& state)
{
    const int64_t part = state.range(0);
    std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("twl-presets-bench-XXXXXX")
                           .getFullPathName()
                           .toStdString();
    // mkdtemp replaces the six X characters in the string itself, so from here on path holds the
    // name of the folder it created.
    if (mkdtemp(path.data()) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const juce::File folder(path);
    const juce::File user = folder.getChildFile("TwlUserPresets.json");
    // Written before the processor is made, so the file is in place whenever the presets are read.
    user.replaceWithText(thousandPresets().dump());
    {
        QelAudioProcessor processor(QelAudioProcessor::makeProductEngine,
                                    QelAudioProcessor::PresetFileLocations{user, QelPresetController::standardFactoryFile()});
        auto controller = processor.presetController;
        size_t rows = 0;
        for (auto _ : state)
        {
            // Part 2 builds its list from the sections the controller already holds. The row check
            // after the loop fails the run if those are not the thousand presets.
            if (part != 2)
                controller->loadPresets();
            // Set in each iteration, after a possible reload and before the list is built, so that
            // the section counts as open when its rows are laid out.
            controller->sections[0].isOpen = true;
            if (part == 1)
            {
                // No list exists in this part, so the count for the final check comes from the
                // controller.
                rows = controller->sections[0].numPresets;
                continue;
            }
            auto list = std::make_shared<QelPresetComponent>(controller);
            list->setBounds(0, 0, 472, 0);
            list->layoutSections();
            // A list without headers counts as zero rows, which the check after the loop reports
            // as an error.
            rows = list->headers.empty() ? 0 : list->headers[0]->rows.size();
            benchmark::DoNotOptimize(list->getHeight());
        }
        if (rows != 1000)
            state.SkipWithError("the user section did not list 1,000 presets");
    }
    // The inner scope has ended by now, so the processor is gone before its preset folder is
    // deleted.
    folder.deleteRecursively();
}
BENCHMARK(BM_OpenBrowserWith1000UserPresets)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
