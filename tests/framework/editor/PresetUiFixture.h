#pragma once

// Preset files in a temporary folder, a processor that loaded them, and
// mouse events for the browser's rows.

#include "PresetFixture.h"

#include "framework/editor/QelPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

struct PresetUiFixture : PresetFixture
{
    std::unique_ptr<QelAudioProcessor> processor;
    std::shared_ptr<QelPresetController> controller;

    // Two user sections, a third whose second preset no channel layout of
    // this processor fits, and two factory sections.
    void writeStandardFiles()
    {
        nlohmann::json hidden = preset("X", "x");
        hidden["channels"] = nlohmann::json::array({nlohmann::json::array({7, 9})});
        writeText(userFile, file({section("Mine", {preset("A", "a"), preset("B", "b"), preset("C", "c"),
                                                   preset("D", "d")}),
                                  section("Live", {preset("E", "e"), preset("F", "f")}),
                                  section("Filtered", {preset("P", "p"), hidden, preset("Q", "q"),
                                                       preset("R", "r")})})
                                .dump());
        writeText(factoryFile, file({section("Factory", {preset("G", "g"), preset("H", "h")}),
                                     section("Single", {preset("K", "k")})})
                                   .dump());
    }

    void load()
    {
        processor = makeProcessor();
        controller = processor->presetController;
    }

    // The order of the presets' names in one section of the user file.
    std::vector<std::string> userOrder(size_t section)
    {
        std::vector<std::string> out;
        const nlohmann::json document = readJson(userFile);
        for (const auto& p : document.at("OD3Q").at("sections").at(section).at("presets"))
            out.push_back(p.at("name").get<std::string>());
        return out;
    }

    // A list with every section open, laid out at the width.
    std::shared_ptr<QelPresetComponent> openList(int width = 300)
    {
        for (auto& s : controller->sections)
            s.isOpen = true;
        auto list = std::make_shared<QelPresetComponent>(controller);
        list->setBounds(0, 0, width, 0);
        list->layoutSections();
        return list;
    }

    // An event on the row: at y 5 + dy, pressed at y 5.
    static juce::MouseEvent rowEvent(juce::Component& row, float dy, bool dragged,
                                     juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> down(10.0f, 5.0f);
        return juce::MouseEvent(source, down.translated(0, dy), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now,
                                down, now, 1, dragged);
    }

    // Press, drag by dy, release.
    static void dragRow(QelPresetElement& row, float dy)
    {
        row.mouseDown(rowEvent(row, 0, false));
        row.mouseDrag(rowEvent(row, dy, true));
        row.mouseUp(rowEvent(row, dy, true, juce::ModifierKeys()));
    }
};
