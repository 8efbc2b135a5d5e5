/*
 * Draws Latin, Arabic and CJK text on one image and compares it with a stored reference, which
 * shows changes in shaping, font weight or glyph drawing together. Fonts come from makeFont() and
 * blobs from shapeLine(), placed by hand on a 128 by 128 canvas.
 */
#include "GoldenImage.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
SkFont makeFont(const char* file, float size, std::vector<SkFontArguments::VariationPosition::Coordinate> axes = {})
{
    sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile(file);
    // Without a file or axes there is nothing to clone, and the typeface is used as loaded.
    if (tf && !axes.empty())
    {
        SkFontArguments args;
        // Only a pointer to the axes is kept, which is enough because makeClone() runs before they
        // go away.
        args.setVariationDesignPosition({axes.data(), int(axes.size())});
        tf = tf->makeClone(args);
    }
    SkFont font(tf, size);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    // Without hinting and with subpixel positions, glyphs keep their own outlines and fractional
    // places instead of being fitted to the pixel grid.
    font.setHinting(SkFontHinting::kNone);
    font.setSubpixel(true);
    return font;
}

constexpr SkFourByteTag kWght = SkSetFourByteTag('w', 'g', 'h', 't');

TEST(TextPixels, LatinArabicAndCjkRunsMatchReference)
{
    TestImage image(128, 128);
    SkCanvas* c = image.canvas();
    c->clear(SK_ColorWHITE);
    SkPaint ink;
    ink.setAntiAlias(true);
    ink.setColor(0xFF111111);

    const SkFont light = makeFont(kInterVariable, 18, {{kWght, 200}});
    const SkFont heavy = makeFont(kInterVariable, 18, {{kWght, 900}});
    c->drawTextBlob(shapeLine("Tempo", light).blob, 6, 24, ink);
    c->drawTextBlob(shapeLine("Tempo", heavy).blob, 64, 24, ink);

    // Outlined text: the stroke under the fill, as text runs draw it.
    SkPaint outline = ink;
    outline.setStyle(SkPaint::kStroke_Style);
    outline.setStrokeWidth(3);
    outline.setColor(0xFF3080E0);
    const auto waves = shapeLine("Wave", heavy).blob;
    // The stroke reaches 1.5 to each side of the outline; the fill drawn after it covers the inner
    // half.
    c->drawTextBlob(waves, 6, 52, outline);
    c->drawTextBlob(waves, 6, 52, ink);

    c->drawTextBlob(shapeLine("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", makeFont(kDejaVuSans, 20)).blob, 6, 84, ink);   // Arabic
    c->drawTextBlob(shapeLine("\xE9\x9F\xB3\xE9\x87\x8F\xE8\xB0\x83", makeFont(kWenQuanYi, 20)).blob, 6, 116, ink);       // CJK
    c->flush();
    const GoldenResult r = compareWithReference(image, "text_latin_arabic_cjk");
    EXPECT_TRUE(r.ok) << r.message;
}
} // namespace
