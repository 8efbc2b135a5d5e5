/*
 * Turns text into vector outlines in the fonts the interface uses. The constructor fills a table
 * of typefaces by font id once, from one variable text font set at eight positions and from
 * several other files, and font() wraps an entry at a size. outlineText() takes such a font,
 * refuses text it can't draw, then shapes the line as a single font run in English, while a
 * collector gathers the glyph outlines into one path. That path, its advance and its ink box come
 * back together.
 */
#include "DrawingFonts.h"

#include "SkShaper.h"

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

// The ids absent here, 3 to 6, 12 and 13, get whole files in the constructor; the two together
// must cover 0 to 13.
const std::array<TextInstance, 8> textFontInstances{{
    {0, 600, 90, 0},
    {1, 500, 90, -10},
    {2, 800, 100, 0},
    {7, 800, 60, 0},
    {8, 800, 50, 0},
    {9, 500, 50, -10},
    {10, 550, 80, 0},
    {11, 700, 50, 0},
}};

namespace
{
sk_sp<SkTypeface> load(const fs::path& file)
{
    auto typeface = SkTypeface::MakeFromFile(file.c_str());
    if (!typeface) throw std::runtime_error("missing or unreadable font " + file.string());
    return typeface;
}

sk_sp<SkTypeface> instance(const sk_sp<SkTypeface>& variable, const TextInstance& at)
{
    // The variation position only points at this array, so it has to live until makeClone returns.
    const SkFontArguments::VariationPosition::Coordinate coordinates[] = {
        {SkSetFourByteTag('w', 'g', 'h', 't'), at.weight},
        {SkSetFourByteTag('w', 'd', 't', 'h'), at.width},
        {SkSetFourByteTag('s', 'l', 'n', 't'), at.slant},
    };
    return variable->makeClone(SkFontArguments().setVariationDesignPosition({coordinates, 3}));
}

// One run in one font: the drawing must show exactly the font it names.
class SingleFontRun : public SkShaper::FontRunIterator
{
public:
    SingleFontRun(const SkFont& f, size_t length) : runFont(f), length(length) {}
    // One consume covers the whole text, because the run ends at its full length.
    void consume() override { done = true; }
    size_t endOfCurrentRun() const override { return length; }
    bool atEnd() const override { return done; }
    const SkFont& currentFont() const override { return runFont; }

private:
    SkFont runFont;
    size_t length;
    bool done = false;
};

// English shaping whatever the locale of the machine that runs the generator:
// a language's local forms would otherwise change the output.
class EnglishRun : public SkShaper::LanguageRunIterator
{
public:
    explicit EnglishRun(size_t length) : length(length) {}
    void consume() override { done = true; }
    size_t endOfCurrentRun() const override { return length; }
    bool atEnd() const override { return done; }
    const char* currentLanguage() const override { return "en"; }

private:
    size_t length;
    bool done = false;
};

// Each run is placed where the previous one ended.
class OutlineCollector : public SkShaper::RunCollector
{
public:
    explicit OutlineCollector(TextOutline& out) : out(out) { origin = {out.advance, 0}; }

    void commitRunBuffer(const RunInfo& info) override
    {
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            SkPath glyph;
            info.fFont.getPath(glyphs[i], &glyph);
            out.path.addPath(glyph, positions[i].fX, positions[i].fY);
        }
        // The origin moves on only after the run's glyphs are added: runs 30 and 12 wide start at
        // 0 and 30 and leave an advance of 42.
        out.advance += info.fAdvance.fX;
        origin = {out.advance, 0};
    }

private:
    TextOutline& out;
};
} // namespace

DrawingFonts::DrawingFonts(const fs::path& resources)
{
    const auto text = load(resources / "plugin" / ".textv.1");
    for (const TextInstance& at : textFontInstances)
        typefaces[size_t(at.fontId)] = instance(text, at);
    typefaces[3] = typefaces[4] = typefaces[5] = load(resources / "TwlNumbersCompressed.ttf");
    typefaces[6] = load(resources / "PluginSymbols.otf");
    typefaces[12] = load(resources / "CustomEmbedFont.ttf");
    typefaces[13] = load(resources / "plugin" / ".text2v.1");
}

SkFont DrawingFonts::font(int fontId, float size) const
{
    if (fontId < 0 || fontId >= int(typefaces.size())) throw std::out_of_range("no font id " + std::to_string(fontId));
    SkFont f(typefaces[size_t(fontId)], size);
    // Without hinting and with subpixel positions, outlines and advances scale with the size
    // instead of snapping to whole pixels.
    f.setHinting(SkFontHinting::kNone);
    f.setSubpixel(true);
    return f;
}

TextOutline outlineText(const std::string& utf8, const SkFont& font, const std::vector<SkFourByteTag>& features)
{
    const char* text = utf8.c_str();
    const size_t length = utf8.size();
    // UTF-8 uses at least one byte per character, so the byte length is room enough for the
    // glyphs.
    std::vector<SkGlyphID> glyphs(length);
    const int count = font.textToGlyphs(text, length, SkTextEncoding::kUTF8, glyphs.data(), int(length));
    // Glyph 0 means a missing character. The search stops at count, since multi-byte text leaves
    // unused zeros behind it: "é" fills one of two entries.
    if (std::find(glyphs.begin(), glyphs.begin() + count, SkGlyphID(0)) != glyphs.begin() + count)
    {
        SkString family;
        font.getTypefaceOrDefault()->getFamilyName(&family);
        throw std::runtime_error("the font \"" + std::string(family.c_str()) + "\" lacks a glyph of \"" + utf8 + "\"");
    }

    std::vector<SkShaper::Feature> on;
    for (SkFourByteTag tag : features) on.push_back({tag, 1, 0, length});
    TextOutline out;
    auto shaper = SkShaper::Make();
    auto bidi = SkShaper::MakeBiDiRunIterator(text, length, 0);
    auto script = SkShaper::MakeScriptRunIterator(text, length, SkSetFourByteTag('L', 'a', 't', 'n'));
    EnglishRun language(length);
    SingleFontRun fonts(font, length);
    OutlineCollector collector(out);
    // The huge width keeps the shaper from breaking the line.
    shaper->shape(text, length, fonts, *bidi, *script, language, on.data(), on.size(), 1e6f, &collector);
    out.ink = out.path.computeTightBounds();
    return out;
}
