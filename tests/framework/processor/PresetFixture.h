#pragma once

// A processor whose preset files live in a temporary folder.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelPresetFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Made with mkdtemp: test processes run in parallel, and a name picked first
// and created afterwards could be picked by two of them.
struct TemporaryFolder
{
    juce::File folder = make();
    ~TemporaryFolder() { folder.deleteRecursively(); }

    static juce::File make()
    {
        std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getChildFile("twl-presets-XXXXXX")
                               .getFullPathName()
                               .toStdString();
        if (mkdtemp(path.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        return juce::File(path);
    }
};

struct PresetFixture : ::testing::Test
{
    TemporaryFolder temporary;
    juce::File userFile = temporary.folder.getChildFile("Music/Tarnwell/TwlUserPresets.json");
    juce::File factoryFile = temporary.folder.getChildFile("Bundle/QePresets.json");

    std::unique_ptr<QelAudioProcessor> makeProcessor()
    {
        return std::make_unique<QelAudioProcessor>(QelAudioProcessor::makeProductEngine,
                                                   QelAudioProcessor::PresetFileLocations{userFile, factoryFile});
    }

    static void writeText(const juce::File& file, const std::string& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(juce::String::fromUTF8(text.c_str())));
    }

    static std::string readText(const juce::File& file)
    {
        std::string text;
        QelPresetFile::readBytes(file, text);
        return text;
    }

    static nlohmann::json readJson(const juce::File& file) { return nlohmann::json::parse(readText(file)); }

    // A preset object; values given as {index, real}.
    static nlohmann::json preset(const std::string& name, const std::string& uuid,
                                 std::initializer_list<std::pair<int, double>> values = {{7, 50.0}})
    {
        nlohmann::json v = nlohmann::json::object();
        for (const auto& [i, x] : values)
            v[std::to_string(i)] = x;
        nlohmann::json p = {{"name", name}, {"values", v}};
        if (!uuid.empty())
            p["uuid"] = uuid;
        return p;
    }

    static nlohmann::json file(nlohmann::json sections, nlohmann::json favourite = nullptr)
    {
        nlohmann::json product = {{"sections", std::move(sections)}};
        if (!favourite.is_null())
            product["favorite"] = std::move(favourite);
        return {{"OD3Q", std::move(product)}};
    }

    static nlohmann::json section(const std::string& name, nlohmann::json presets)
    {
        return {{"section", name}, {"presets", std::move(presets)}};
    }

    static std::array<float, numParams> defaults()
    {
        std::array<float, numParams> v{};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = paramSpecs[i].defaultValue;
        return v;
    }

    static std::vector<std::string> names(const QelPresetController& c)
    {
        std::vector<std::string> out;
        for (const auto& p : c.presets)
            out.push_back(p.name.toStdString());
        return out;
    }
};
