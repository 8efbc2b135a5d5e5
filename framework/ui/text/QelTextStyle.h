#pragma once

#include "framework/ui/graphics/SkFont.h"

#include <cstdint>
#include <vector>

// How a text is set: font id, size, colours and alignment, with the SkFont of
// the id's cached typeface. Copies share the typeface.
struct QelTextStyle
{
    using Coordinate = SkFontArguments::VariationPosition::Coordinate;

    QelTextStyle() : QelTextStyle(0, 0xFF111111, 1, 0xFF111111, 0, 24) {}
    // `extraAxes` places the id's typeface at further variable-axis
    // positions (a null typeface stays null).
    QelTextStyle(int fontId, uint32_t colour, int alignment, uint32_t outlineColour, int outlineWidth, float size,
                 const std::vector<Coordinate>& extraAxes = {});

    int fontId = 0;
    SkFont font;
    float size = 24;
    uint32_t colour = 0xFF111111;
    int alignment = 1; // 0 left, 1 centre, 2 right
    uint32_t outlineColour = 0xFF111111;
    int outlineWidth = 0; // 0 draws no outline
};
