#pragma once

#include "SkFont.h"
#include "SkPath.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// The product's typefaces by font id, loaded from a resources folder (the
// compiled-in fonts at its top, the installed ones under plugin/), at the
// coordinates the interface uses for each id.
class DrawingFonts
{
public:
    // Throws std::runtime_error naming the file when a font is missing or unreadable.
    explicit DrawingFonts(const std::filesystem::path& resources);

    // An id outside 0..13 throws std::out_of_range.
    SkFont font(int fontId, float size) const;

private:
    std::array<sk_sp<SkTypeface>, 14> typefaces;
};

// Where the text font's instance of an id sits on its axes.
struct TextInstance
{
    int fontId;
    float weight, width, slant;
};
extern const std::array<TextInstance, 8> textFontInstances;

// One line of text shaped with HarfBuzz, as outlines on a baseline at y = 0
// starting at x = 0.
struct TextOutline
{
    SkPath path;
    float advance = 0;
    SkRect ink = SkRect::MakeEmpty();
};

// Features are OpenType tags switched on for the whole text. Throws
// std::runtime_error when the font lacks a glyph for a character of the text
// (the drawing never falls back to another font).
TextOutline outlineText(const std::string& utf8, const SkFont& font, const std::vector<SkFourByteTag>& features = {});
