/*
 * Holds the plug-in's single definition of the font family names, looked up by position.
 */
#include "product/TWLFontFamilyNames.h"

// Keep the order of the ids: a missing last entry would compile and leave an empty name.
const std::array<std::string, QelFontIdCount> fontFamilyNames{
    "QelTextRegular",     // 0
    "QelTextItalic",      // 1
    "QelTextBold",        // 2
    "QelSymbols",         // 3
    "QelNumbers",         // 4
    "QelNumbersNarrow",   // 5
    "QelPluginSymbols",   // 6
    "QelTextBoldNarrow",  // 7
    "QelTextBoldNumbers", // 8
    "QelTextNarrowest",   // 9
    "QelTextTableNumbers", // 10
    "QelSwissNumbers",    // 11
    "QelCustomEmbed",     // 12
    "QelTextVariable",    // 13
};
