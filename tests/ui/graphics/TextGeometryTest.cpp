/*
 * Checks fonts and shaping by numbers instead of pixels: metrics, typefaces that fail to load,
 * variable axes, fallback by character, and the link from shaped glyphs back to their UTF-8 bytes.
 * The shaping tests call shapeLine() and walk the runs of its blob, where a run has its own font,
 * bytes and clusters. The font files named in TextTestSupport.h have to be installed, since the
 * expected numbers belong to those fonts.
 */
#include "TextTestSupport.h"

#include "internal/Utf8.h"

#include <gtest/gtest.h>

namespace
{
TEST(FontMetrics, CapHeightOfDejaVuSansMatchesItsTableAndItsCapitals)
{
    SkFont font(SkTypeface::MakeFromFile(kDejaVuSans), 20);
    // A missing file gives a null typeface; stopping here keeps the later checks from measuring
    // some other font.
    ASSERT_TRUE(font.getTypeface());
    SkFontMetrics m;
    // getMetrics() returns the recommended distance between baselines, checked against the
    // separate metrics below.
    const float spacing = font.getMetrics(&m);
    // The OS/2 table gives 1493 units of 2048 per em.
    EXPECT_NEAR(m.fCapHeight, 1493.0f / 2048.0f * 20, 1e-3);
    SkPath h;
    ASSERT_TRUE(font.getPath(font.unicharToGlyph('H'), &h));
    // The flat top of 'H' is the cap height. Skia's y axis points down, so the top is about -14.58
    // at size 20 and its sign is turned.
    EXPECT_NEAR(-h.computeTightBounds().top(), m.fCapHeight, 0.02);
    EXPECT_LT(m.fAscent, 0);
    EXPECT_GT(m.fDescent, 0);
    // The ascent is negative, so subtracting it adds the part above the baseline.
    EXPECT_NEAR(spacing, m.fDescent - m.fAscent + m.fLeading, 1e-4);

    SkRect bounds;
    const float advance = font.measureText("HH", 2, SkTextEncoding::kUTF8, &bounds);
    EXPECT_GT(advance, 0);
    EXPECT_NEAR(bounds.top(), h.computeTightBounds().top(), 0.02);
}

TEST(Typefaces, MissingFilesAndBadBytesGiveNullAndTextFallsBackToTheDefault)
{
    EXPECT_FALSE(SkTypeface::MakeFromFile("/nonexistent/font.ttf"));
    const char junk[] = "not a font at all";
    EXPECT_FALSE(SkTypeface::MakeFromData(SkData::MakeWithCopy(junk, sizeof(junk))));
    EXPECT_FALSE(SkTypeface::MakeFromData(nullptr));

    SkFont noTypeface(nullptr, 16);
    // With no typeface set, both measuring and shaping are expected to use a default font, not to
    // return nothing.
    EXPECT_GT(noTypeface.measureText("Hello", 5, SkTextEncoding::kUTF8), 0);
    const ShapedLine line = shapeLine("Hello", noTypeface);
    ASSERT_TRUE(line.blob);
    EXPECT_GT(line.advance, 0);
}

TEST(Typefaces, VariableAxisPositionChangesTheOutlines)
{
    auto base = SkTypeface::MakeFromFile(kInterVariable);
    ASSERT_TRUE(base);
    const SkFontArguments::VariationPosition::Coordinate thin[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), 100}};
    const SkFontArguments::VariationPosition::Coordinate black[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), 900}};
    SkFontArguments a, b;
    // The arguments keep a pointer to the coordinates, so thin and black must live until
    // makeClone() has read them.
    a.setVariationDesignPosition({thin, 1});
    b.setVariationDesignPosition({black, 1});
    SkFont light(base->makeClone(a), 20), heavy(base->makeClone(b), 20);
    // Weight 900 has wider advances than 100; equal widths would mean that the axis position was
    // ignored.
    EXPECT_LT(light.measureText("Mm", 2, SkTextEncoding::kUTF8), heavy.measureText("Mm", 2, SkTextEncoding::kUTF8));
}

// Fallback answers are kept per character: asked again, or after other
// characters, each character still gets a face that has it.
TEST(Typefaces, FallbackFindsAFaceForEachCharacterEveryTime)
{
    const auto fonts = SkFontMgr::RefDefault();
    const SkUnichar characters[] = {0x2009, 0x4E2D, 0x0628, 'A'};
    for (int pass = 0; pass < 2; ++pass)
        for (const SkUnichar c : characters)
        {
            SCOPED_TRACE(c);
            const auto face = fonts->matchFamilyStyleCharacter(nullptr, SkFontStyle(), nullptr, 0, c);
            ASSERT_TRUE(face);
            EXPECT_TRUE(face->hasGlyph(c));
            // Compares pointers, so the repeated question must return the very same typeface
            // object, not just an equal one.
            EXPECT_EQ(fonts->matchFamilyStyleCharacter(nullptr, SkFontStyle(), nullptr, 0, c), face);
        }
    // Private use of plane 16: no face has it, then or later.
    EXPECT_FALSE(fonts->matchFamilyStyleCharacter(nullptr, SkFontStyle(), nullptr, 0, 0x10FFFD));
    EXPECT_FALSE(fonts->matchFamilyStyleCharacter(nullptr, SkFontStyle(), nullptr, 0, 0x10FFFD));
}

// Every glyph's cluster, relative to its run, points at the UTF-8 bytes of a character
// that maps to that glyph; runs in a fallback font carry their own bytes.
TEST(Shaping, ClustersMapBackToTheirUtf8Bytes)
{
    const std::string text = "Ab\xC3\xA9\xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 z";   // "Abé€ 中文 z"
    SkFont font(SkTypeface::MakeFromFile(kDejaVuSans), 16);
    const ShapedLine line = shapeLine(text, font);
    ASSERT_TRUE(line.blob);
    size_t runs = 0, glyphs = 0;
    std::string joined;
    for (const auto& run : line.blob->runs())
    {
        ++runs;
        // The text runs left to right throughout, so the runs come in text order and their bytes
        // joined must give it back with none lost or doubled.
        joined += run.utf8;
        for (size_t g = 0; g < run.glyphs.size(); ++g)
        {
            // Stops the test before a cluster outside the run is used to read its bytes.
            ASSERT_LT(run.clusters[g], run.utf8.size());
            size_t at = run.clusters[g];
            const int32_t cp = twlgfx::nextUtf8(reinterpret_cast<const uint8_t*>(run.utf8.data()), run.utf8.size(), at);
            // Glyph numbers mean something only in their own font, so the run's font is asked, not
            // the one passed to shapeLine().
            EXPECT_EQ(run.font.unicharToGlyph(cp), run.glyphs[g]) << "glyph " << g << " of run " << runs;
            ++glyphs;
        }
    }
    EXPECT_EQ(joined, text);
    // At the least one run before the CJK characters, one for them and one after.
    EXPECT_GE(runs, 3u);   // the CJK characters come from a fallback font
    // One glyph for each of the nine characters, the two spaces included.
    EXPECT_EQ(glyphs, 9u);
}

TEST(Shaping, FeatureRangeAppliesOnlyToItsBytes)
{
    SkFont font(SkTypeface::MakeFromFile(kInterVariable), 20);
    // Tag, value, then first and end byte: the feature covers bytes 0 to 3, the first four digits.
    const std::vector<SkShaper::Feature> tabular = {{SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 4}};
    const ShapedLine plain = shapeLine("11111111", font);
    const ShapedLine mixed = shapeLine("11111111", font, tabular);
    ASSERT_TRUE(plain.blob && mixed.blob);
    const auto& p = plain.blob->runs().at(0).positions;
    const auto& m = mixed.blob->runs().at(0).positions;
    // The feature ends in the middle of the run without splitting it, so the indexes up to 5 used
    // below exist.
    ASSERT_EQ(m.size(), 8u);
    const float proportional = p[1].fX - p[0].fX;
    const float tabularWidth = m[1].fX - m[0].fX;
    EXPECT_GT(tabularWidth, proportional + 0.5f);                  // '1' is narrow unless tabular
    EXPECT_NEAR(m[5].fX - m[4].fX, proportional, 1e-3);            // bytes 4.. keep their own widths
    EXPECT_NEAR(m[4].fX - m[0].fX, 4 * tabularWidth, 1e-3);
}

TEST(Shaping, InvalidUtf8BecomesReplacementCharacters)
{
    const std::string text = "A\xFF\xC3" "B\xE2\x82";   // a stray byte, a cut two-byte and a cut three-byte sequence
    SkFont font(SkTypeface::MakeFromFile(kDejaVuSans), 16);
    const ShapedLine line = shapeLine(text, font);
    ASSERT_TRUE(line.blob);
    size_t glyphs = 0;
    for (const auto& run : line.blob->runs())
        for (size_t g = 0; g < run.glyphs.size(); ++g)
        {
            EXPECT_LT(run.clusters[g], run.utf8.size());
            ++glyphs;
        }
    // Two letters and two damaged places give at least four glyphs; how many a damaged place gets
    // is left open here.
    EXPECT_GE(glyphs, 4u);
    // With a null buffer the call only counts. The text has six bytes, and each of the four bad
    // ones counts as a glyph beside 'A' and 'B'.
    EXPECT_EQ(font.textToGlyphs(text.data(), text.size(), SkTextEncoding::kUTF8, nullptr, 0), 6);
    const SkGlyphID replacement = font.unicharToGlyph(0xFFFD);
    SkGlyphID ids[6];
    font.textToGlyphs(text.data(), text.size(), SkTextEncoding::kUTF8, ids, 6);
    // Index 1 is the stray byte and index 5 the last byte of the cut three-byte sequence.
    EXPECT_EQ(ids[1], replacement);
    EXPECT_EQ(ids[5], replacement);
}
} // namespace
