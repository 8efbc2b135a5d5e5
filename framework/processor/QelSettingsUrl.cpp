#include "framework/processor/QelSettingsUrl.h"

#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Far above the longest URL the encoder writes (23 pairs); a bigger paste is
// something else and is not worth splitting.
constexpr int maxPasteLength = 4096;

std::string formatValue(float value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), double(value), std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

void applyValue(QelAudioProcessor& processor, int32_t index, double number)
{
    const ParamSpec& spec = paramSpecs[size_t(index)];
    // Hostile numbers (infinities, not-a-number, 1e999) end inside the range
    // like any other out-of-range value.
    if (std::isnan(number))
        number = 0.0;
    const float real = float(std::clamp(number, double(spec.minValue), double(spec.maxValue)));
    const float normalised = convertTo0to1(uint32_t(index), real);
    QelAudioParameter& parameter = processor.getParameterAt(size_t(index));
    parameter.setValue(normalised);
    parameter.sendValueChangedMessageToListeners(normalised);
}

void applyValueText(QelAudioProcessor& processor, int32_t index, const juce::String& text)
{
    applyValue(processor, index, text.getDoubleValue());
}

// The known keys of the query in one notation, in order, with their value
// texts.
void collectPairs(const std::map<juce::String, int32_t>& keys, const juce::String& query, const char* pairSeparator,
                  const char* keyValueSeparator, std::vector<std::pair<int32_t, juce::String>>& named)
{
    const juce::StringArray pairs = juce::StringArray::fromTokens(query, pairSeparator, "\"");
    for (const juce::String& pair : pairs)
    {
        const juce::StringArray parts = juce::StringArray::fromTokens(pair, keyValueSeparator, "\"");
        const juce::String key = parts.isEmpty() ? juce::String() : parts[0];
        const auto found = keys.find(key);
        if (found != keys.end())
            named.emplace_back(found->second, parts.size() > 1 ? parts[1] : juce::String());
    }
}
} // namespace

juce::String encodeSettingsUrl(const std::array<float, numParams>& values)
{
    std::string query = "?";
    // Master On/Off (index 0) never travels in a URL.
    for (size_t i = 1; i < size_t(numParams); ++i)
    {
        const ParamDescriptor& d = paramDescriptors.at(i);
        if (values[i] == d.defaultValue)
            continue;
        query += std::string(d.shortIds.at(0)) + "=" + formatValue(values[i]) + "&";
    }
    std::string url = productPageUrl + "/" + versionString;
    if (query.size() >= 2)
        url += query.substr(0, query.size() - 1);
    return juce::String::fromUTF8(url.c_str());
}

juce::String makeSettingsUrl(const QelAudioProcessor& processor)
{
    return encodeSettingsUrl(processor.getSnappedParameterValues());
}

bool pasteSettingsUrl(QelAudioProcessor& processor, const juce::String& text)
{
    if (text.length() > maxPasteLength)
        return false;
    std::map<juce::String, int32_t> keys;
    for (int32_t i = 0; i < numParams; ++i)
        for (const char* id : paramDescriptors.at(size_t(i)).shortIds)
            keys.emplace(juce::String(id), i);
    const juce::StringArray parts = juce::StringArray::fromTokens(text, "?", "\"");
    const juce::String query = parts.size() > 1 ? parts[1] : juce::String();
    std::vector<std::pair<int32_t, juce::String>> named;
    collectPairs(keys, query, "&", "=", named);
    collectPairs(keys, query, "/", ":", named);
    // The URL of every default is the address alone. Any other text that
    // names no parameter (a note that mentions the product, a mistyped key)
    // is no settings URL: applying it would throw every setting away.
    const bool addressAlone = parts.size() == 1 && parts[0].trim().startsWith(juce::String(productPageUrl) + "/");
    if (named.empty() && !addressAlone)
        return false;

    processor.parameterManager->beginChangeAction(processor.presetController->getLastPresetRecorded());
    std::array<bool, numParams> isNamed{};
    for (const auto& [index, value] : named)
    {
        isNamed[size_t(index)] = true;
        applyValueText(processor, index, value);
    }
    for (int32_t i = 0; i < numParams; ++i)
        if (!isNamed[size_t(i)])
            applyValue(processor, i, double(paramDescriptors.at(size_t(i)).defaultValue));
    processor.parameterManager->endChangeAction({});
    return true;
}
