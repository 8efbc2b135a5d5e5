/*
 * Chooses the interface language and builds the menu of languages. Both go by supportedLanguages:
 * one missing there gets no menu item and resolves to English.
 */
#include "framework/processor/QelLanguageSelection.h"

#include "product/TWLDisplayOrder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace QelLanguage
{
namespace
{
Language languageForHost(const std::string& host)
{
    static const std::array<std::pair<const char*, Language>, 9> prefixes{{
        {"en", English},
        {"ko", Korean},
        {"ja", Japanese},
        {"pt", Portuguese},
        {"fr", French},
        {"it", Italian},
        {"es", Spanish},
        {"ar", Arabic},
        {"he", Hebrew},
    }};
    // Only the first two characters count, and case matters: "fr-CA" gives French, "FR" falls
    // through to English.
    if (host.size() >= 2)
        for (const auto& [prefix, language] : prefixes)
            if (host.compare(0, 2, prefix) == 0)
                return language;
    // "zh-Hant" lands here too, so Traditional Chinese is reached only by an explicit preference.
    if (host.rfind("zh", 0) == 0)
        return ChineseSimplified;
    return English;
}

bool isSupported(Language language)
{
    return std::find(supportedLanguages.begin(), supportedLanguages.end(), language) != supportedLanguages.end();
}
} // namespace

Language resolveLanguage(Language preference, const std::string& hostLanguage)
{
    const Language language = preference == None ? languageForHost(hostLanguage) : preference;
    // The check comes after the host lookup, so a host language that is not offered also ends as
    // English.
    return isSupported(language) ? language : English;
}

std::vector<QelMenuItem> buildLanguageMenu(Language resolved)
{
    std::vector<QelMenuItem> items;
    for (Language language : supportedLanguages)
    {
        QelMenuItem item;
        // For French this is menuItemId(23, 4) = 27 * 28 / 2 + 4 = 382.
        item.id = menuItemId(MenuAction::SetLanguage, int32_t(language));
        item.text = languageMenuName(language);
        item.ticked = language == resolved;
        items.push_back(std::move(item));
    }
    return items;
}
} // namespace QelLanguage
