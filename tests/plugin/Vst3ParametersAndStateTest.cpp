// The VST3 binary's parameters and state as a host reaches them: value texts
// both ways (and the LV2's menu labels), defaults against the product tables,
// and the state chunk saved, restored into a new instance, and refused when it
// is not a state at all.

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"
#include "tests/plugin/HostedPlugin.h"
#include "tests/support/HostileStateChunks.h"
#include "tools/lv2host/TWLLv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace
{

std::vector<float> valuesOf(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

juce::MemoryBlock stateOf(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}

juce::AudioProcessorParameter& productParameter(juce::AudioPluginInstance& plugin, int index)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(1024) == paramDescriptors[index].name)
            return *parameter;
    throw std::runtime_error("no parameter " + std::string(paramDescriptors[index].name));
}

// JUCE's VST3 host keeps a plug-in's state as its component and controller
// chunks, Base64 in an XML element: a chunk placed there reaches the
// plug-in's own state reader unchanged.
juce::MemoryBlock asHostState(const juce::MemoryBlock& pluginChunk)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(pluginChunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(state, wrapped);
    return wrapped;
}

} // namespace

TEST(Vst3Parameters, ValueTextValueRoundTripsAndDefaultsMatchTheProductTables)
{
    auto plugin = loadVst3Instance();
    double worstDefault = 0.0;
    int texts = 0;
    for (int i = 0; i < numParams; ++i)
    {
        auto& parameter = productParameter(*plugin, i);
        SCOPED_TRACE(paramDescriptors[i].name);
        const float expectedDefault = convertTo0to1(uint32_t(i), paramSpecs[size_t(i)].defaultValue);
        worstDefault = std::max(worstDefault, double(std::fabs(parameter.getDefaultValue() - expectedDefault)));
        EXPECT_NEAR(parameter.getDefaultValue(), expectedDefault, 1e-6);

        // A text read back gives the value it shows (on the parameter's
        // grid), and reads the same again. A discrete value entered as its
        // number reads as that value too, where the number is not itself one
        // of the parameter's value texts (Note's "1").
        const auto& names = paramDescriptors[i].valueNames;
        for (int k = 0; k <= 100; ++k)
        {
            const float v = float(k) / 100.0f;
            const juce::String text = parameter.getText(v, 1024);
            const float back = parameter.getValueForText(text);
            EXPECT_EQ(parameter.getText(back, 1024), text) << "value " << v;
            EXPECT_EQ(parameter.getValueForText(parameter.getText(back, 1024)), back) << "value " << v;
            if (parameter.isDiscrete())
                EXPECT_EQ(back, convertTo0to1(uint32_t(i), std::trunc(convertFrom0to1(uint32_t(i), v) + 0.5f)))
                    << "\"" << text << "\" reads as another value";
            const juce::String number(std::lround(convertFrom0to1(uint32_t(i), v)));
            const bool numberIsAName = std::any_of(names.begin(), names.end(),
                                                   [&](const char* name) { return number == juce::String(name); });
            if (parameter.isDiscrete() && !numberIsAName)
                EXPECT_EQ(parameter.getText(parameter.getValueForText(number), 1024), text)
                    << "value " << v << " entered as " << number;
            ++texts;
        }
        // Names as a user types them: other case, surrounding spaces.
        for (const char* name : names)
        {
            const juce::String typed = " " + juce::String(name).toUpperCase() + " ";
            if (!juce::CharacterFunctions::isDigit(name[0]))
                EXPECT_EQ(parameter.getText(parameter.getValueForText(typed), 1024), juce::String(name)) << typed;
        }
    }
    std::printf("[figures] VST3: %d value -> text -> value round trips; largest default deviation %.3g\n", texts,
                worstDefault);
}

// An LV2 host offers a discrete parameter's values as the labels of its
// scale points: each is the plug-in's own text of that value, and the text
// reads back as the value.
TEST(Lv2Parameters, MenuLabelsAreTheValueTextsOfTheirValues)
{
    const TWLLv2Host lv2(TWL_LV2_BUNDLE, 48000.0, 64);
    auto vst3 = loadVst3Instance();
    int labels = 0;
    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE(paramDescriptors[i].name);
        const TWLLv2Host::Parameter* declared = lv2.findParameter(paramDescriptors[i].name);
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->scalePoints.empty(), paramDescriptors[i].valueNames.empty());
        auto& parameter = productParameter(*vst3, i);
        for (const auto& [label, value] : declared->scalePoints)
        {
            // Declared in the parameter's own range or normalised.
            const bool real = declared->minimum == paramSpecs[size_t(i)].minValue &&
                              declared->maximum == paramSpecs[size_t(i)].maxValue;
            const float normalised = real ? convertTo0to1(uint32_t(i), value) : value;
            EXPECT_EQ(parameter.getText(normalised, 1024), juce::String(label));
            // The Turtle prints the values with six digits.
            EXPECT_NEAR(parameter.getValueForText(juce::String(label)), normalised, 1e-6) << label;
            ++labels;
        }
    }
    std::printf("[figures] LV2: %d menu labels, each the text of its value and read back as it\n", labels);
}

// JUCE's host keeps the values it set until the plug-in reports its own
// (snapped) ones, so the values are compared between two restored instances.
TEST(Vst3State, RestoresIntoANewInstanceWithEqualParametersAndIdenticalBytes)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round)
    {
        auto original = loadVst3Instance();
        for (int i = 0; i < numParams; ++i)
            productParameter(*original, i).setValue(value(random));
        dispatchMessagesFor(10);
        const juce::MemoryBlock saved = stateOf(*original);

        auto restored = loadVst3Instance();
        restored->setStateInformation(saved.getData(), int(saved.getSize()));
        dispatchMessagesFor(10);
        const juce::MemoryBlock resaved = stateOf(*restored);
        EXPECT_TRUE(resaved == saved) << "round " << round << ": re-saved bytes differ";

        auto again = loadVst3Instance();
        again->setStateInformation(resaved.getData(), int(resaved.getSize()));
        dispatchMessagesFor(10);
        EXPECT_EQ(valuesOf(*again), valuesOf(*restored)) << "round " << round;
        for (int i = 0; i < numParams; ++i)
            EXPECT_NEAR(productParameter(*restored, i).getValue(), productParameter(*original, i).getValue(), 0.5)
                << paramDescriptors[i].name << ": not even near the saved value";
    }
}

TEST(Vst3State, RefusesChunksThatAreNoStateWithoutChangingAnything)
{
    auto plugin = loadVst3Instance();
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int i = 0; i < numParams; ++i)
        productParameter(*plugin, i).setValue(value(random));
    dispatchMessagesFor(10);
    const juce::MemoryBlock good = stateOf(*plugin);
    // Restored once, the host holds the plug-in's own values.
    plugin->setStateInformation(good.getData(), int(good.getSize()));
    dispatchMessagesFor(10);
    const auto values = valuesOf(*plugin);

    // The plug-in's own chunk, taken out of the host's wrapping.
    juce::MemoryBlock chunk;
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(good.getData(), int(good.getSize()));
        ASSERT_NE(xml, nullptr);
        ASSERT_NE(xml->getChildByName("IComponent"), nullptr);
        chunk.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
        ASSERT_GT(chunk.getSize(), 16u);
    }
    const auto randomBytes = [&](size_t n) {
        juce::MemoryBlock bytes(n);
        std::uniform_int_distribution<int> byte(0, 255);
        for (size_t k = 0; k < n; ++k)
            static_cast<uint8_t*>(bytes.getData())[k] = uint8_t(byte(random));
        return bytes;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", juce::MemoryBlock("not a state at all", 18)},
        {"truncated to half", juce::MemoryBlock(chunk.getData(), chunk.getSize() / 2)},
        {"truncated by one byte", juce::MemoryBlock(chunk.getData(), chunk.getSize() - 1)},
        {"1 MB of random bytes", randomBytes(1 << 20)},
    };
    const auto chunkText = std::string(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
    for (const auto& [name, text] : hostileStateTexts(chunkText))
    {
        const std::string hostile = stateChunkOfText(text);
        cases.push_back({name, juce::MemoryBlock(hostile.data(), hostile.size())});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto wrapped = asHostState(c.chunk);
        plugin->setStateInformation(wrapped.getData(), int(wrapped.getSize()));
        dispatchMessagesFor(10);
        EXPECT_EQ(valuesOf(*plugin), values);
        EXPECT_TRUE(stateOf(*plugin) == good) << "the saved state changed";
    }
}
