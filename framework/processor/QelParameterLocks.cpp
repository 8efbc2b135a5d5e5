/*
 * Writes the flags as a JSON object keyed by parameter index and reads them back, starting from
 * all flags false so that whatever is not read stays unlocked.
 */
#include "framework/processor/QelParameterLocks.h"

#include "framework/processor/QelOutsideInput.h"

#include <nlohmann/json.hpp>

std::string parameterLocksToJson(const QelParameterLocks& locks)
{
    // nlohmann's object keeps its keys sorted by byte order: "0", "1", "10"...
    nlohmann::json object = nlohmann::json::object();
    for (size_t i = 0; i < locks.size(); ++i)
        object[std::to_string(i)] = locks[i];
    return object.dump();
}

QelParameterLocks parameterLocksFromJson(const std::string& text)
{
    QelParameterLocks locks{};
    if (text.empty())
        return locks;
    const nlohmann::json root = QelOutsideInput::parseJson(text);
    if (!root.is_object())
        return locks;
    // Keys are looked up by number, so their order in the text does not matter. With "0", "1" and
    // "3" present, 0 and 1 are read and 3 stays false.
    for (size_t i = 0; i < locks.size(); ++i)
    {
        const auto found = root.find(std::to_string(i));
        if (found == root.end() || !found->is_boolean())
            break;
        locks[i] = found->get<bool>();
    }
    return locks;
}
