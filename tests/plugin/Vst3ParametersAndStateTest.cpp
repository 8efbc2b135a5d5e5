// The VST3 binary's parameters and state as a host reaches them: value texts
// both ways, defaults against the product tables, and the state chunk saved,
// restored into a new instance, and refused when it is not a state at all.

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"
#include "tests/plugin/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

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

        // A text read back gives a value whose text is the same text, and a
        // value from the text itself is a fixed point. Discrete parameters name
        // their values ("On", "1/2 D"), and texts are read as numbers only: a host enters them by their
        // real value, whose text must come back as the named text.
        for (int k = 0; k <= 100; ++k)
        {
            const float v = float(k) / 100.0f;
            const juce::String text = parameter.getText(v, 1024);
            const bool numeric = !parameter.isDiscrete() && text.containsAnyOf("0123456789");
            const float real = convertFrom0to1(uint32_t(i), v);
            const juce::String entered = numeric ? text.trimCharactersAtStart("(") : juce::String(std::lround(real));
            const float back = parameter.getValueForText(entered);
            EXPECT_EQ(parameter.getText(back, 1024), text) << "value " << v << ", entered \"" << entered << "\"";
            EXPECT_EQ(parameter.getValueForText(entered), back);
            ++texts;
        }
    }
    std::printf("[figures] VST3: %d value -> text -> value round trips; largest default deviation %.3g\n", texts,
                worstDefault);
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
    const Case cases[] = {
        {"empty", {}},
        {"garbage", juce::MemoryBlock("not a state at all", 18)},
        {"truncated to half", juce::MemoryBlock(chunk.getData(), chunk.getSize() / 2)},
        {"truncated by one byte", juce::MemoryBlock(chunk.getData(), chunk.getSize() - 1)},
        {"1 MB of random bytes", randomBytes(1 << 20)},
    };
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
