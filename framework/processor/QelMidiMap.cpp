/*
 * Converts the map to and from JSON text and names its sources for display. Reading narrows each
 * number to int32 and checks its range before the cast to the enum, then lets isValidMidiSource
 * judge type and number together. Naming applies the same check first, so the note table is
 * indexed only for notes 0..127.
 */
#include "framework/processor/QelMidiMap.h"

#include "framework/processor/QelOutsideInput.h"
#include "product/TWLParamSpec.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <optional>

namespace
{
// A JSON integer that fits an int32; larger integers are out of every range
// read here, so they map to a value that every range check refuses.
std::optional<int32_t> asInt(const nlohmann::json& j)
{
    // is_number_integer is also true for unsigned values, so this test has to come first.
    // 3000000000 becomes 2147483647 here.
    if (j.is_number_unsigned())
    {
        const uint64_t v = j.get<uint64_t>();
        return v <= uint64_t(std::numeric_limits<int32_t>::max()) ? int32_t(v) : std::numeric_limits<int32_t>::max();
    }
    if (j.is_number_integer())
    {
        // The parser stores integers without a minus sign as unsigned, so nothing above zero gets
        // here from parsed text and the lower bound is enough.
        const int64_t v = j.get<int64_t>();
        return v >= std::numeric_limits<int32_t>::min() ? int32_t(v) : std::numeric_limits<int32_t>::min();
    }
    return std::nullopt;
}
} // namespace

bool isValidMidiSource(QelMidiMessageType type, int32_t number)
{
    switch (type)
    {
        case QelMidiMessageType::pitchBend: return number == -1;
        case QelMidiMessageType::controller:
        case QelMidiMessageType::note: return number >= 0 && number <= 127;
        default: return false;
    }
}

std::string midiMapToJson(const QelMidiMap& map)
{
    nlohmann::json array = nlohmann::json::array();
    // Note 60 driving parameter 5 is written as [[2,60],5].
    for (const auto& [key, index] : map)
        array.push_back({{int32_t(key.first), key.second}, index});
    return array.dump();
}

QelMidiMap midiMapFromJson(const std::string& text)
{
    QelMidiMap map;
    const nlohmann::json root = QelOutsideInput::parseJson(text);
    if (!root.is_array())
        return map;
    for (const nlohmann::json& element : root)
    {
        // Extra values after the index are ignored, but the source must have exactly two.
        if (!element.is_array() || element.size() < 2 || !element[0].is_array() || element[0].size() != 2)
            break;
        const auto type = asInt(element[0][0]);
        const auto number = asInt(element[0][1]);
        const auto index = asInt(element[1]);
        // A value such as 1.5 or "7" ends the reading, while an integer that is merely too large
        // costs only its own entry.
        if (!type || !number || !index)
            break;
        if (*index < 0 || *index >= numParams || *type < 0 || *type > int32_t(QelMidiMessageType::other))
            continue;
        const auto messageType = QelMidiMessageType(*type);
        if (!isValidMidiSource(messageType, *number))
            continue;
        // When a source occurs twice, the later entry wins.
        map[{messageType, *number}] = *index;
    }
    return map;
}

std::string midiSourceName(const QelMidiKey& key)
{
    static const std::array<const char*, 12> noteNames{"C", "Db", "D", "Eb", "E", "F",
                                                        "Gb", "G", "Ab", "A", "Bb", "B"};
    if (!isValidMidiSource(key.first, key.second))
        return {};
    switch (key.first)
    {
        case QelMidiMessageType::pitchBend: return "Pitch Bend";
        case QelMidiMessageType::controller: return "CC #" + std::to_string(key.second);
        case QelMidiMessageType::note:
            // Note 61 gives 61 % 12 = 1 and 61 / 12 - 1 = 4, hence "Note Db4"; note 0 is "Note
            // C-1".
            return std::string("Note ") + noteNames[size_t(key.second % 12)] + std::to_string(key.second / 12 - 1);
        default: return {};
    }
}
