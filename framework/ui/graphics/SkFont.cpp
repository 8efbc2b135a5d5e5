/*
 * Maps text to glyphs and reports their advances, metrics and outlines at the font's size. Text is
 * decoded to code points, then looked up in the typeface; measuring builds on the same glyph
 * lookup, advances and outlines that callers can ask for separately. Typeface values are in font
 * units and are multiplied by size over units per em. A font without its own typeface uses one
 * shared default, and each method copes with there being none.
 */
#include "SkFont.h"

#include "SkPaint.h"
#include "internal/Utf8.h"

#include <hb.h>

namespace
{
std::vector<SkUnichar> decode(const void* text, size_t byteLength, SkTextEncoding encoding)
{
    std::vector<SkUnichar> out;
    if (text == nullptr) return out;
    switch (encoding)
    {
        case SkTextEncoding::kUTF8:
        {
            const auto* p = static_cast<const uint8_t*>(text);
            // The loop has no step of its own: nextUtf8 moves i past the bytes it consumed.
            for (size_t i = 0; i < byteLength;) out.push_back(twlgfx::nextUtf8(p, byteLength, i));
            break;
        }
        case SkTextEncoding::kUTF16:
        {
            const auto* p = static_cast<const uint16_t*>(text);
            // An odd trailing byte is ignored.
            const size_t n = byteLength / 2;
            for (size_t i = 0; i < n; ++i)
            {
                const uint32_t u = p[i];
                // A high surrogate counts only when a low one follows. D83D DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the second half. A
                // surrogate without its partner becomes the replacement character.
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
                {
                    out.push_back(SkUnichar(0x10000 + ((u - 0xD800) << 10) + (p[i + 1] - 0xDC00)));
                    ++i;
                }
                else
                    out.push_back((u >= 0xD800 && u < 0xE000) ? twlgfx::kReplacementCharacter : SkUnichar(u));
            }
            break;
        }
        case SkTextEncoding::kUTF32:
        {
            const auto* p = static_cast<const int32_t*>(text);
            for (size_t i = 0; i < byteLength / 4; ++i)
                out.push_back((p[i] < 0 || p[i] > 0x10FFFF) ? twlgfx::kReplacementCharacter : p[i]);
            break;
        }
        // Glyph ids have no code points to decode, so textToGlyphs copies them before it gets
        // here.
        case SkTextEncoding::kGlyphID:
            break;
    }
    return out;
}
} // namespace

SkTypeface* SkFont::getTypefaceOrDefault() const
{
    if (face) return face.get();
    // Created on first use and held for the rest of the process, so the raw pointer handed out
    // stays valid.
    static sk_sp<SkTypeface> fallback = SkTypeface::MakeDefault();
    return fallback.get();
}

int SkFont::textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[], int maxGlyphCount) const
{
    if (text == nullptr) return 0;
    if (encoding == SkTextEncoding::kGlyphID)
    {
        // Each glyph id takes two bytes. The full count is returned even if fewer were copied, so
        // a caller can detect a short buffer.
        const int n = int(byteLength / 2);
        if (glyphs)
            for (int i = 0; i < std::min(n, maxGlyphCount); ++i) glyphs[i] = static_cast<const SkGlyphID*>(text)[i];
        return n;
    }
    const auto chars = decode(text, byteLength, encoding);
    for (size_t i = 0; glyphs && i < chars.size() && int(i) < maxGlyphCount; ++i) glyphs[i] = unicharToGlyph(chars[i]);
    return int(chars.size());
}

SkGlyphID SkFont::unicharToGlyph(SkUnichar c) const
{
    const SkTypeface* tf = getTypefaceOrDefault();
    return tf ? tf->unicharToGlyph(c) : 0;
}

// An advance of 1024 with 2048 units per em at size 16 gives a width of 8. Without a typeface
// every width is 0.
void SkFont::getWidths(const SkGlyphID glyphs[], int count, float widths[]) const
{
    const SkTypeface* tf = getTypefaceOrDefault();
    for (int i = 0; i < count; ++i)
        widths[i] = tf ? float(hb_font_get_glyph_h_advance(tf->hbFont(), glyphs[i])) * size / float(tf->getUnitsPerEm()) : 0.0f;
}

float SkFont::measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds, const SkPaint*) const
{
    const int n = textToGlyphs(text, byteLength, encoding, nullptr, 0);
    std::vector<SkGlyphID> glyphs(size_t(std::max(n, 0)));
    textToGlyphs(text, byteLength, encoding, glyphs.data(), n);
    std::vector<float> widths(glyphs.size());
    getWidths(glyphs.data(), n, widths.data());
    float x = 0;
    SkRect ink;
    // Each outline sits at its own origin, so its bounds are shifted by the pen position before
    // joining. Outlines are fetched only if bounds are wanted, as the advance alone doesn't need
    // them.
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        if (bounds)
        {
            SkPath p;
            if (getPath(glyphs[i], &p)) ink.join(p.computeTightBounds().makeOffset(x, 0));
        }
        x += widths[i];
    }
    if (bounds) *bounds = ink;
    return x;
}

float SkFont::getMetrics(SkFontMetrics* m) const
{
    const SkTypeface* tf = getTypefaceOrDefault();
    if (!tf)
    {
        if (m) *m = SkFontMetrics();
        return 0;
    }
    const float scale = size / float(tf->getUnitsPerEm());
    const auto& u = tf->unitMetrics();
    if (m)
    {
        m->fAscent = u.ascender * scale;
        m->fDescent = u.descender * scale;
        m->fLeading = u.lineGap * scale;
        m->fTop = u.yMin * scale;
        m->fBottom = u.yMax * scale;
        m->fXMin = u.xMin * scale;
        m->fXMax = u.xMax * scale;
        m->fMaxCharWidth = (u.xMax - u.xMin) * scale;
        m->fCapHeight = u.capHeight * scale;
        m->fXHeight = u.xHeight * scale;
        m->fUnderlinePosition = u.underlinePosition * scale;
        m->fUnderlineThickness = u.underlineThickness * scale;
        m->fAvgCharWidth = 0;
    }
    // Ascender is negative because y points down, so subtracting it adds its height. With ascender
    // -1900, descender 500, no line gap, 2048 units per em and size 16, the spacing is 2400 / 128
    // = 18.75.
    return (u.descender - u.ascender + u.lineGap) * scale;
}

// True means a typeface was available and the path was written, not that the glyph has any ink; a
// blank glyph can give an empty path.
bool SkFont::getPath(SkGlyphID glyph, SkPath* path) const
{
    const SkTypeface* tf = getTypefaceOrDefault();
    if (!tf || !path) return false;
    const float scale = size / float(tf->getUnitsPerEm());
    tf->glyphPath(glyph).transform(SkMatrix::Scale(scale, scale), path);
    return true;
}

// Unlike getPath, this passes the outline in font units along with the matrix that scales it,
// which avoids a transformed copy per glyph. The callback runs once for each glyph, in order, with
// null for an empty outline or when there is no typeface, so callers can keep count.
void SkFont::getPaths(const SkGlyphID glyphs[], int count, void (*proc)(const SkPath*, const SkMatrix&, void*), void* ctx) const
{
    const SkTypeface* tf = getTypefaceOrDefault();
    if (!proc || !glyphs) return;
    const float scale = tf ? size / float(tf->getUnitsPerEm()) : 0.0f;
    const SkMatrix m = SkMatrix::Scale(scale, scale);
    for (int i = 0; i < count; ++i)
    {
        const SkPath* p = tf ? &tf->glyphPath(glyphs[i]) : nullptr;
        proc(p && !p->isEmpty() ? p : nullptr, m, ctx);
    }
}
