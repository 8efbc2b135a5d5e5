// The LV2 binary's state through the LV2 state interface, as a host saves
// and restores it: restored into a new instance, and refused when it is not
// a state at all. JUCE's LV2 keeps the whole state as one property, the
// plug-in's chunk in Base64 text of type atom:String; its restore answers
// success for any text of that type (the plug-in's reader cannot report a
// refusal), so a refusal shows as nothing changed.

#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"
#include "tests/support/HostileStateChunks.h"
#include "tools/lv2host/TWLLv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t blockFrames = 64;

std::unique_ptr<TWLLv2Host> loadLv2()
{
    return std::make_unique<TWLLv2Host>(TWL_LV2_BUNDLE, 48000.0, blockFrames);
}

// Delivers queued parameter changes and collects the plug-in's reports.
void runBlock(TWLLv2Host& host) { host.process(nullptr, nullptr, blockFrames); }

// What the host knows of every property: the last report, else the default.
// By URI: two instances may list their properties in different orders.
std::map<std::string, float> valuesOf(const TWLLv2Host& host)
{
    std::map<std::string, float> values;
    for (const auto& parameter : host.parameters())
        values[parameter.uri] = host.reportedValue(parameter).value_or(parameter.defaultValue);
    return values;
}

void randomise(TWLLv2Host& host, std::mt19937& random)
{
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    for (const auto& parameter : host.parameters())
        host.setParameter(parameter, parameter.minimum + position(random) * (parameter.maximum - parameter.minimum));
    runBlock(host);
}

bool sameState(const TWLLv2Host::State& a, const TWLLv2Host::State& b)
{
    const auto same = [](const TWLLv2Host::StateProperty& x, const TWLLv2Host::StateProperty& y) {
        return x.key == y.key && x.type == y.type && x.value == y.value && x.flags == y.flags;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// The state's one text property, in the shape JUCE's LV2 stores it.
TWLLv2Host::State stateWithText(const TWLLv2Host::State& model, const std::string& text)
{
    TWLLv2Host::State state = model;
    state.front().value.assign(text.begin(), text.end());
    state.front().value.push_back(0);
    return state;
}

std::string base64(const void* data, size_t size) { return juce::MemoryBlock(data, size).toBase64Encoding().toStdString(); }

} // namespace

TEST(Lv2State, SavesOneTextPropertyThatRestoresIntoANewInstanceWithEqualParameters)
{
    std::mt19937 random(33);
    for (int round = 0; round < 4; ++round)
    {
        auto original = loadLv2();
        ASSERT_TRUE(original->hasStateInterface());
        ASSERT_FALSE(original->parameters().empty());
        randomise(*original, random);
        const TWLLv2Host::State saved = original->saveState();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.front().type, LV2_ATOM__String);

        // The host sent its own, unsnapped values; restoring the plug-in's own
        // state makes it report the values it holds.
        ASSERT_EQ(original->restoreState(saved), uint32_t(LV2_STATE_SUCCESS));
        runBlock(*original);
        const auto held = valuesOf(*original);

        auto restored = loadLv2();
        ASSERT_EQ(restored->restoreState(saved), uint32_t(LV2_STATE_SUCCESS));
        runBlock(*restored);
        for (const auto& parameter : restored->parameters())
            EXPECT_TRUE(restored->reportedValue(parameter).has_value()) << parameter.label << " was not reported";
        EXPECT_EQ(valuesOf(*restored), held) << "round " << round;
        EXPECT_TRUE(sameState(restored->saveState(), saved)) << "round " << round << ": the re-saved state differs";
    }
}

TEST(Lv2State, RefusesStatesThatAreNoStateWithoutChangingAnything)
{
    auto plugin = loadLv2();
    std::mt19937 random(8);
    randomise(*plugin, random);
    const TWLLv2Host::State good = plugin->saveState();
    ASSERT_EQ(good.size(), 1u);
    ASSERT_EQ(plugin->restoreState(good), uint32_t(LV2_STATE_SUCCESS));
    runBlock(*plugin);
    const auto values = valuesOf(*plugin);

    const std::string goodText(good.front().value.begin(), good.front().value.end() - 1);
    juce::MemoryBlock chunk;
    ASSERT_TRUE(chunk.fromBase64Encoding(goodText));
    ASSERT_GT(chunk.getSize(), 16u);
    const auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        std::uniform_int_distribution<int> byte(1, 255);
        for (auto& b : bytes)
            b = uint8_t(byte(random));
        return bytes;
    };
    const auto megabyte = randomBytes(1 << 20);
    const char garbage[] = "not a state at all";

    struct Case
    {
        const char* name;
        TWLLv2Host::State state;
        uint32_t status;
    };
    TWLLv2Host::State wrongType = good;
    wrongType.front().type = LV2_ATOM__Chunk;
    std::vector<Case> cases = {
        {"no property at all", {}, LV2_STATE_ERR_NO_PROPERTY},
        {"property of another type", wrongType, LV2_STATE_ERR_BAD_TYPE},
        {"empty text", stateWithText(good, ""), LV2_STATE_SUCCESS},
        {"empty chunk", stateWithText(good, base64(nullptr, 0)), LV2_STATE_SUCCESS},
        {"garbage text", stateWithText(good, garbage), LV2_STATE_SUCCESS},
        {"garbage chunk", stateWithText(good, base64(garbage, sizeof garbage - 1)), LV2_STATE_SUCCESS},
        {"chunk truncated to half", stateWithText(good, base64(chunk.getData(), chunk.getSize() / 2)),
         LV2_STATE_SUCCESS},
        {"chunk truncated by one byte", stateWithText(good, base64(chunk.getData(), chunk.getSize() - 1)),
         LV2_STATE_SUCCESS},
        {"text truncated to half", stateWithText(good, goodText.substr(0, goodText.size() / 2)), LV2_STATE_SUCCESS},
        {"1 MB random chunk", stateWithText(good, base64(megabyte.data(), megabyte.size())), LV2_STATE_SUCCESS},
        {"1 MB random text", stateWithText(good, std::string(megabyte.begin(), megabyte.end())), LV2_STATE_SUCCESS},
    };
    const auto chunkText = std::string(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
    for (const auto& [name, text] : hostileStateTexts(chunkText))
    {
        const std::string hostile = stateChunkOfText(text);
        cases.push_back({name, stateWithText(good, base64(hostile.data(), hostile.size())), LV2_STATE_SUCCESS});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plugin->restoreState(c.state), c.status);
        runBlock(*plugin);
        EXPECT_EQ(valuesOf(*plugin), values);
        EXPECT_TRUE(sameState(plugin->saveState(), good)) << "the saved state changed";
    }
}

// The chunk names each value "_" and the parameter's index, as in every
// format; states saved with the LV2's host ids ("_p7") still restore.
TEST(Lv2State, ValuesAreNamedByIndexAndHostIdNamesStillRestore)
{
    auto plugin = loadLv2();
    runBlock(*plugin);
    const TWLLv2Host::State saved = plugin->saveState();
    ASSERT_EQ(saved.size(), 1u);
    juce::MemoryBlock chunk;
    ASSERT_TRUE(chunk.fromBase64Encoding(std::string(saved.front().value.begin(), saved.front().value.end() - 1)));
    const std::unique_ptr<juce::XmlElement> root =
        juce::AudioProcessor::getXmlFromBinary(chunk.getData(), int(chunk.getSize()));
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < numParams; ++i)
    {
        EXPECT_TRUE(root->hasAttribute("_" + juce::String(i))) << i;
        EXPECT_FALSE(root->hasAttribute("_p" + juce::String(i))) << i;
    }

    const TWLLv2Host::Parameter* depth = plugin->findParameter("Depth");
    ASSERT_NE(depth, nullptr);
    const bool real = depth->minimum == paramSpecs[Depth].minValue && depth->maximum == paramSpecs[Depth].maxValue;
    for (const char* name : {"_7", "_p7"})
    {
        SCOPED_TRACE(name);
        juce::XmlElement edited(*root);
        edited.removeAttribute("_" + juce::String(int(Depth)));
        edited.setAttribute(name, 0.25);
        juce::MemoryBlock binary;
        juce::AudioProcessor::copyXmlToBinary(edited, binary);
        auto restored = loadLv2();
        ASSERT_EQ(restored->restoreState(stateWithText(saved, base64(binary.getData(), binary.getSize()))),
                  uint32_t(LV2_STATE_SUCCESS));
        runBlock(*restored);
        const std::optional<float> reported = restored->reportedValue(*restored->findParameter("Depth"));
        ASSERT_TRUE(reported.has_value());
        EXPECT_FLOAT_EQ(*reported, real ? convertFrom0to1(Depth, 0.25f) : 0.25f);
    }
}
