#pragma once

#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkShaper.h"
#include "framework/ui/graphics/SkTextBlob.h"
#include "framework/ui/text/QelTextStyle.h"

#include <atomic>
#include <string>
#include <vector>

// One shaped line of text, drawn as a blob. The bounds reach from the
// baseline up to the tallest cap height and are as wide as the advance; the
// blob's glyphs start at (0, 0), only the bounds carry the origin.
struct TextRun
{
    std::string text;
    SkFont font;
    QelTextStyle style;
    sk_sp<SkTextBlob> blob;
    SkRect bounds = SkRect::MakeEmpty();

    void shape(const std::string& utf8, const QelTextStyle& textStyle, SkPoint origin);

    // Draws at the position, or aligned in the box when the box is not empty
    // (the position then offsets the aligned place); the outline, when the
    // style has one, goes under the fill. Returns the drawn rectangle.
    SkRect draw(SkCanvas* canvas, SkPoint position, SkRect box) const;

    // The OpenType features of a text of `bytes` bytes in the font id:
    // stylistic set 1 for QelNumbersNarrow, else tabular figures on the first
    // 100 bytes and kerning on the first 1000.
    static std::vector<SkShaper::Feature> featuresFor(int fontId, size_t bytes);
};

// A line of runs set one after another.
struct TextRunList
{
    std::atomic<bool> ready{false};
    float opacity = 1;
    float totalWidth = 0;
    std::vector<TextRun> runs;
    int32_t alignment = 1;

    // Shapes the text as a new run at x = the width so far.
    void append(const std::string& utf8, const QelTextStyle& style);
};

// One line of text aligned in a rectangle by the style's alignment;
// vertically 2 puts the baseline on the bottom edge, any other value centres
// the cap-height box.
void drawTextInRect(SkCanvas* canvas, const char* text, const QelTextStyle& style, int verticalAlignment, SkRect rect);

// Glyphs of the symbol font (font id 3) centred in a rectangle: the advance
// centred horizontally, the cap height vertically.
void drawSymbolGlyphs(SkCanvas* canvas, const char* utf8, uint32_t colour, SkRect rect, float size);
