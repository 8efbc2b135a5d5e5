#pragma once

// Which of the product's languages the editor shows, and the language menu.

#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelMenuItem.h"

#include <string>

namespace QelLanguage
{
// The preference when it names a language the product offers; None follows
// the host's language text ("fr-CA" is French, any "zh..." Chinese
// Simplified); everything else is English.
Language resolveLanguage(Language preference, const std::string& hostLanguage);

// One item per offered language in menu order, under its own name, with the
// id of the choose-language action; the resolved language is ticked.
std::vector<QelMenuItem> buildLanguageMenu(Language resolved);
} // namespace QelLanguage
