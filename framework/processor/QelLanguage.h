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

namespace QelLanguage
{
// The name under which a preference stores the language (the enumerator's
// name); empty outside 0..12.
inline const char* languageName(Language language)
{
    static const char* const names[] = {"English", "Korean",  "Japanese",          "Portuguese",
                                        "French",  "Italian", "Spanish",           "Arabic",
                                        "ChineseSimplified",  "ChineseTraditional", "Asemic",
                                        "Hebrew",  "None"};
    return language >= English && language <= None ? names[language] : "";
}

// The code under which the panel drawing keeps the language's texts; empty
// outside 0..12.
inline const char* languageCode(Language language)
{
    static const char* const codes[] = {"en", "ko", "ja", "pt", "fr", "it", "es",
                                        "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};
    return language >= English && language <= None ? codes[language] : "";
}

// The language's own name (UTF-8), as the language menu shows it; empty
// outside 0..12. The Arabic and Hebrew names carry their vowel marks.
inline const char* languageMenuName(Language language)
{
    static const char* const names[] = {
        "English",
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",                                         // 한국어
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                                         // 日本語
        "Portugu\xC3\xAAs",
        "Fran\xC3\xA7" "ais",
        "Italiano",
        "Espa\xC3\xB1ol",
        "\xD8\xA7\xD9\x84\xD8\xB9\xD9\x8E\xD8\xB1\xD9\x8E\xD8\xA8\xD9\x90\xD9\x8A\xD9\x8E\xD9\x91\xD8\xA9",
        "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87",                             // 简体中文
        "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87",                             // 繁體中文
        "Asemic",
        "\xD7\xA2\xD6\xB4\xD7\x91\xD6\xB0\xD7\xA8\xD6\xB4\xD7\x99\xD7\xAA",
        "None",
    };
    return language >= English && language <= None ? names[language] : "";
}
} // namespace QelLanguage
