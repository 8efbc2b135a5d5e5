#pragma once

#include <cstdint>

// Font ids of the UI toolkit. A text style carries one; the typeface cache
// gives an id outside 1..13 the typeface of QelTextRegular.
enum QelFontId : int32_t
{
    QelTextRegular = 0,
    QelTextItalic = 1,
    QelTextBold = 2,
    QelSymbols = 3,
    QelNumbers = 4,
    QelNumbersNarrow = 5,
    QelPluginSymbols = 6,
    QelTextBoldNarrow = 7,
    QelTextBoldNumbers = 8,
    QelTextNarrowest = 9,
    QelTextTableNumbers = 10,
    QelSwissNumbers = 11,
    QelCustomEmbed = 12,
    QelTextVariable = 13,
};

constexpr int32_t QelFontIdCount = 14;
