// The generated fonts, read with FreeType and shaped with HarfBuzz through the
// graphics layer: the axes, glyphs and features the interface relies on.

#include "DrawingFonts.h"
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_MULTIPLE_MASTERS_H

#include <map>
#include <set>
#include <memory>

namespace
{
// Examines the font files in two ways: directly through FreeType for axes, character maps and
// outline formats, and as shaped text for advances and ink. A Face owns its library and its font
// for the length of a test. A file that cannot be opened leaves the face null, so tests assert it
// before handing the Face to helpers that use it unchecked. The measuring tests set the variable
// font to chosen weights, widths and slants and compare the results with each other.
struct Face
{
    explicit Face(const std::filesystem::path& file)
    {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    }
    ~Face()
    {
        // The face must go first: closing the library also destroys the faces still open in it, so
        // the reverse order would release this one twice.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

struct AxisRange
{
    float min, def, max;
};

std::map<std::string, AxisRange> axesOf(const Face& font)
{
    std::map<std::string, AxisRange> axes;
    FT_MM_Var* mm = nullptr;
    // FreeType reports an error for a font without variations, so such a font gives an empty map.
    if (FT_Get_MM_Var(font.face, &mm) != 0) return axes;
    for (FT_UInt i = 0; i < mm->num_axis; ++i)
    {
        const FT_Var_Axis& a = mm->axis[i];
        // The tag packs four letters with the first in the highest byte: 0x77676874 becomes
        // "wght". The final 0 ends the string.
        const char tag[] = {char(a.tag >> 24), char(a.tag >> 16), char(a.tag >> 8), char(a.tag), 0};
        // FreeType gives axis values in 16.16 fixed point: 6553600 / 65536 = 100.
        axes[tag] = {float(a.minimum) / 65536.0f, float(a.def) / 65536.0f, float(a.maximum) / 65536.0f};
    }
    // FreeType allocated the description, so it has to be freed through the same library.
    FT_Done_MM_Var(font.library, mm);
    return axes;
}

// Whether the code point has a glyph with an outline of its own.
bool inked(const Face& font, FT_ULong code)
{
    const FT_UInt glyph = FT_Get_Char_Index(font.face, code);
    // Glyph 0 stands for a missing character. Loading without scaling works in font units, so no
    // size need be set first. A space may have a glyph but has no points, and so counts as not
    // inked.
    return glyph != 0 && FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_SCALE) == 0 &&
           font.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && font.face->glyph->outline.n_points > 0;
}

SkFont textInstance(float weight, float width, float slant)
{
    // The file is read once, and each call clones it at its own axis position.
    static const auto variable = SkTypeface::MakeFromFile((resourcesDir() / "plugin" / ".textv.1").c_str());
    const SkFontArguments::VariationPosition::Coordinate at[] = {
        {SkSetFourByteTag('w', 'g', 'h', 't'), weight},
        {SkSetFourByteTag('w', 'd', 't', 'h'), width},
        {SkSetFourByteTag('s', 'l', 'n', 't'), slant},
    };
    // The 3 is the number of coordinates above and must change with them. At size 100, lengths
    // read as hundredths of the font size.
    return SkFont(variable->makeClone(SkFontArguments().setVariationDesignPosition({at, 3})), 100);
}

// How far the middle of the outline's top quarter sits right of the middle of its bottom quarter.
float lean(const SkPath& path)
{
    // The tight bounds follow the curves rather than their control points. Since y grows
    // downwards, ink from -72 to 0 has its top quarter above -54 and its bottom quarter below -18.
    const SkRect ink = path.computeTightBounds();
    const float quarter = ink.height() / 4;
    float top0 = 1e9f, top1 = -1e9f, bottom0 = 1e9f, bottom1 = -1e9f;
    for (const SkPoint& p : path.points())
    {
        if (p.fY < ink.fTop + quarter) { top0 = std::min(top0, p.fX); top1 = std::max(top1, p.fX); }
        if (p.fY > ink.fBottom - quarter) { bottom0 = std::min(bottom0, p.fX); bottom1 = std::max(bottom1, p.fX); }
    }
    // Top points from x = 20 to 30 and bottom points from 8 to 18 give 25 - 13 = 12, a lean to the
    // right.
    return (top0 + top1) / 2 - (bottom0 + bottom1) / 2;
}

const DrawingFonts& fonts()
{
    // Loaded at the first call and kept for the tests that follow.
    static const DrawingFonts loaded(resourcesDir());
    return loaded;
}
} // namespace

TEST(TextFont, HasWeightWidthAndSlantAxesCoveringEveryTextFontId)
{
    const Face font(resourcesDir() / "plugin" / ".textv.1");
    ASSERT_NE(font.face, nullptr);
    const auto axes = axesOf(font);
    ASSERT_EQ(axes.size(), 3u);
    ASSERT_TRUE(axes.count("wght") && axes.count("wdth") && axes.count("slnt"));
    for (const TextInstance& at : textFontInstances)
    {
        SCOPED_TRACE("font id " + std::to_string(at.fontId));
        EXPECT_LE(axes.at("wght").min, at.weight);
        EXPECT_GE(axes.at("wght").max, at.weight);
        EXPECT_LE(axes.at("wdth").min, at.width);
        EXPECT_GE(axes.at("wdth").max, at.width);
        EXPECT_LE(axes.at("slnt").min, at.slant);
        EXPECT_GE(axes.at("slnt").max, at.slant);
    }
    // Exact comparison works because whole numbers survive the fixed-point conversion unchanged.
    EXPECT_EQ(axes.at("wdth").min, 50.0f);
    EXPECT_EQ(axes.at("wdth").def, 100.0f);
}

TEST(TextFont, NarrowerWidthsGiveShorterWords)
{
    float previous = 0;
    for (float width : {100.0f, 90.0f, 80.0f, 60.0f, 50.0f})
    {
        SCOPED_TRACE("width " + std::to_string(width));
        const float advance = outlineText("Depth", textInstance(800, width, 0)).advance;
        // Zero marks the first round, which has nothing to compare with.
        if (previous > 0)
        {
            EXPECT_LT(advance, previous);
        }
        previous = advance;
    }
    const float full = outlineText("Depth", textInstance(600, 100, 0)).advance;
    // Ties the axis to a percentage: width 50 must give between 0.48 and 0.52 of the full advance.
    EXPECT_NEAR(outlineText("Depth", textInstance(600, 50, 0)).advance / full, 0.5f, 0.02f);
}

TEST(TextFont, HeavierWeightsGiveWiderStems)
{
    float previous = 0;
    for (float weight : {500.0f, 550.0f, 600.0f, 700.0f, 800.0f})
    {
        SCOPED_TRACE("weight " + std::to_string(weight));
        // The ink of a lone "l" serves as the measure of a stem, with width and slant held fixed
        // so that only the weight changes it.
        const float ink = outlineText("l", textInstance(weight, 90, 0)).ink.width();
        EXPECT_GT(ink, previous);
        previous = ink;
    }
}

TEST(TextFont, SlantLeansTheTopToTheRightAtEveryWidth)
{
    for (float width : {100.0f, 50.0f})
    {
        SCOPED_TRACE("width " + std::to_string(width));
        const SkPath upright = outlineText("l", textInstance(500, width, 0)).path;
        // The slant axis counts degrees anticlockwise, so a lean to the right is negative.
        const SkPath slanted = outlineText("l", textInstance(500, width, -10)).path;
        EXPECT_NEAR(lean(upright), 0.0f, 0.5f);
        // About tan 10° = 0.18 of the height at every width: the narrow masters keep the angle.
        EXPECT_NEAR(lean(slanted) / slanted.computeTightBounds().height(), 0.17f, 0.02f);
    }
}

TEST(NumbersFont, MapsEveryCodePointTheInterfaceUsesToAnInkedGlyph)
{
    const Face font(resourcesDir() / "TwlNumbersCompressed.ttf");
    ASSERT_NE(font.face, nullptr);
    std::vector<FT_ULong> codes;
    for (char c : std::string("0123456789+-.,/:%#ABCDEFGTkHzmsdOctPMx")) codes.push_back(FT_ULong(c));
    for (FT_ULong c : {0x266F, 0x266D, 0x2714, 0xE808, 0xE809, 0xE80A, 0xE80B, 0xE80C, 0xE80D, 0xE104, 0xE110, 0xE111,
                       0xE113, 0xE114, 0xE118, 0xE11B, 0xE11C, 0xE11D, 0xE11E, 0xE11F, 0xE120, 0xE207, 0xE208, 0xE238,
                       0xE23A, 0xE23B, 0xE906, 0xE907})
        codes.push_back(c);
    // Seven code points from the start of each block, such as 0xE800 to 0xE806.
    for (FT_ULong block : {0xE800, 0xEB00, 0xEC00})
        for (FT_ULong c = block; c <= block + 6; ++c) codes.push_back(c);
    for (FT_ULong code : codes)
        EXPECT_TRUE(inked(font, code)) << "U+" << std::hex << code;
}

TEST(NumbersFont, StylisticSetOneNarrowsDigitsAndTabularFiguresShareOneAdvance)
{
    const SkFont font = fonts().font(4, 20);
    const std::string digits = "0123456789";
    // The set must save more than a tenth of the width, not merely some of it.
    EXPECT_LT(outlineText(digits, font, {SkSetFourByteTag('s', 's', '0', '1')}).advance,
              0.9f * outlineText(digits, font).advance);

    // Sets keep distinct advances only, so one entry left means that all ten digits are equally
    // wide.
    std::set<float> plain, tabular;
    for (char d : digits)
    {
        plain.insert(outlineText(std::string(1, d), font).advance);
        tabular.insert(outlineText(std::string(1, d), font, {SkSetFourByteTag('t', 'n', 'u', 'm')}).advance);
    }
    EXPECT_GT(plain.size(), 1u); // proportional unless asked
    EXPECT_EQ(tabular.size(), 1u);
}

TEST(CompiledInFonts, HaveTheirOutlineFormats)
{
    const struct
    {
        const char* file;
        // The length is given because the tag begins with a zero byte, which would otherwise end
        // the string at once.
        std::string tag, format;
    } cases[] = {
        {"TwlNumbersCompressed.ttf", std::string("\x00\x01\x00\x00", 4), "TrueType"},
        {"CustomEmbedFont.ttf", std::string("\x00\x01\x00\x00", 4), "TrueType"},
        {"PluginSymbols.otf", "OTTO", "CFF"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(readBytes(resourcesDir() / c.file).substr(0, 4), c.tag);
        const Face font(resourcesDir() / c.file);
        ASSERT_NE(font.face, nullptr);
        EXPECT_STREQ(FT_Get_Font_Format(font.face), c.format.c_str());
    }
}

TEST(SymbolsFont, InksTheTaskButtonLetters)
{
    const Face font(resourcesDir() / "PluginSymbols.otf");
    ASSERT_NE(font.face, nullptr);
    for (char letter : {'A', 'D', 'G'})
        EXPECT_TRUE(inked(font, FT_ULong(letter))) << letter;
}

TEST(EmbeddedFont, VariesInWidthAndWeightOnly)
{
    const Face font(resourcesDir() / "CustomEmbedFont.ttf");
    ASSERT_NE(font.face, nullptr);
    const auto axes = axesOf(font);
    // Two axes in all, with both tags present, leaves no room for a slant axis.
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_TRUE(axes.count("wdth") && axes.count("wght"));
    EXPECT_TRUE(inked(font, 'A'));
}

TEST(SecondTextFont, LoadsAndDrawsLatinText)
{
    const Face font(resourcesDir() / "plugin" / ".text2v.1");
    ASSERT_NE(font.face, nullptr);
    // 0xE9 is é and 0xF1 is ñ, so accented letters are tested beside plain ones.
    for (FT_ULong c : {FT_ULong('a'), FT_ULong('Z'), FT_ULong(0xE9), FT_ULong(0xF1)})
        EXPECT_TRUE(inked(font, c)) << c;
}
