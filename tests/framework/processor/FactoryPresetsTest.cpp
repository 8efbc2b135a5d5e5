/*
 * Holds the factory preset file to the program's own writer, converters and loader. The presets
 * are read as raw JSON, and that copy is the reference: first for the text format, then for the
 * values and urls, then for what the controller loads, applies and writes back. The last test
 * switches the processor to mono buses and looks at which presets remain.
 */
#include "PresetFixture.h"

#include "framework/processor/QelSettingsUrl.h"
#include "product/TWLParamConversion.h"

#include <set>

using nlohmann::json;

namespace
{
struct FactoryPresets : PresetFixture
{
    FactoryPresets() { factoryFile = juce::File(TWL_FACTORY_PRESETS); }

    // Flattens the sections into one list in file order. A missing key makes at() throw, which
    // fails the calling test.
    std::vector<json> presetObjects()
    {
        std::vector<json> out;
        const json document = readJson(factoryFile);
        for (const json& s : document.at("OD3Q").at("sections"))
            for (const json& p : s.at("presets"))
                out.push_back(p);
        return out;
    }
};

TEST_F(FactoryPresets, FileIsInTheWritingFormat)
{
    const std::string text = readText(factoryFile);
    ASSERT_FALSE(text.empty());
    // The comparison is on text, so an edit that leaves the data equal but changes the layout
    // still fails.
    EXPECT_EQ(QelPresetFile::serialise(json::parse(text)), text);
}

TEST_F(FactoryPresets, ValuesAreOnTheGridsAndUrlsMatch)
{
    std::set<std::string> names, uuids, types;
    for (const json& p : presetObjects())
    {
        const std::string name = p.at("name");
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_TRUE(uuids.insert(p.at("uuid").get<std::string>()).second);
        EXPECT_EQ(p.at("uuid").get<std::string>().size(), 36u);
        EXPECT_FALSE(p.at("note").get<std::string>().empty());
        std::array<float, numParams> values{};
        for (size_t i = 0; i < values.size(); ++i)
        {
            const json& v = p.at("values").at(std::to_string(i));
            // A whole number has to be written as 50.0, since 50 would parse as an integer and be
            // refused here.
            ASSERT_TRUE(v.is_number_float());
            values[i] = float(v.get<double>());
            // For example 0.1 fails, because the nearest float widens to 0.10000000149011612, and
            // that is what the file must hold.
            EXPECT_EQ(double(values[i]), v.get<double>()) << i; // a float widened
            // Exact equality after the trip through 0 to 1 holds only for values the parameter can
            // really take.
            EXPECT_EQ(convertFrom0to1(uint32_t(i), convertTo0to1(uint32_t(i), values[i])), values[i]) << i;
        }
        // The url is derived from the values, so changing a value in the file means writing its
        // url anew.
        EXPECT_EQ(p.at("url").get<std::string>(), encodeSettingsUrl(values).toStdString());
        const int type = int(values[TremType]);
        types.insert(std::to_string(type));
        // Mid/side types need two inputs and two outputs.
        if (type >= 6)
            EXPECT_EQ(p.at("channels"), json::parse("[[2, 2]]"));
        if (values[StereoPhase] != 0.0f)
            EXPECT_TRUE(p.contains("channels"));
    }
    EXPECT_EQ(types.size(), 9u); // every Trem Type
}

TEST_F(FactoryPresets, EveryPresetLoadsAppliesAndResavesIdentically)
{
    const std::vector<json> objects = presetObjects();
    auto processor = makeProcessor();
    QelPresetController& c = *processor->presetController;
    ASSERT_EQ(c.presets.size(), objects.size()); // stereo buses: nothing filtered
    EXPECT_EQ(c.presets[c.defaultIndex].name, "Amp Tremolo");
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const json& object = objects[k];
        SCOPED_TRACE(object.at("name").get<std::string>());
        // Looked up by uuid, so the controller's list need not be in file order.
        const unsigned index = c.findPresetIndex(juce::String(object.at("uuid").get<std::string>())).get();
        c.applyPreset(index, 1, true);
        EXPECT_EQ(c.currentIndex, index);
        const auto values = processor->getSnappedParameterValues();
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(double(values[i]), object.at("values").at(std::to_string(i)).get<double>()) << i;

        const juce::String uuid = c.presets[index].uuid;
        ASSERT_TRUE(c.writeUserPreset(c.presets[index].name, c.presets[index].note, makeSettingsUrl(*processor), uuid,
                                      values)
                        .wasOk());
        json expected = object;
        expected.erase("channels");
        // The preset just saved is expected last in the user file's first section.
        const json written = readJson(userFile)["OD3Q"]["sections"][0]["presets"].back();
        // Text again, as json equality would accept 1 for 1.0.
        EXPECT_EQ(QelPresetFile::serialise(written), QelPresetFile::serialise(expected));
    }
}

TEST_F(FactoryPresets, MonoBusesHideStereoPresets)
{
    auto processor = makeProcessor();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor->setBusesLayout(mono));
    // The list is loaded again so that it reflects the mono layout.
    processor->presetController->loadPresets();
    for (const auto& p : processor->presetController->presets)
    {
        // Loaded presets hold normalised values, so they are converted back before the comparison
        // with type 6, the first mid/side type.
        const float type = convertFrom0to1(TremType, p.values[TremType].get());
        EXPECT_LT(type, 6.0f) << p.name;
        EXPECT_EQ(convertFrom0to1(StereoPhase, p.values[StereoPhase].get()), 0.0f) << p.name;
    }
}
} // namespace
