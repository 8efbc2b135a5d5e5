#pragma once

#include <cstdint>

namespace QelLanguage
{
// Interface languages. The values are stored in user preferences and product
// tables, so they never change.
enum Language : int32_t
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Portuguese = 3,
    French = 4,
    Italian = 5,
    Spanish = 6,
    Arabic = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Asemic = 10,
    Hebrew = 11,
    None = 12, // follow the system's language
};
} // namespace QelLanguage
