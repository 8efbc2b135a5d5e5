#pragma once

#include "SkTypeface.h"

class SkPaint;


struct SkFontMetrics
{
    uint32_t fFlags = 0;
    float fTop = 0;        // highest extent above the baseline (negative)
    float fAscent = 0;     // recommended distance above the baseline (negative)
    float fDescent = 0;    // recommended distance below the baseline (positive)
    float fBottom = 0;
    float fLeading = 0;
    float fAvgCharWidth = 0;
    float fMaxCharWidth = 0;
    float fXMin = 0, fXMax = 0;
    float fXHeight = 0;
    float fCapHeight = 0;
    float fUnderlineThickness = 0;
    float fUnderlinePosition = 0;
};

// A typeface at a size, with how its glyphs are rasterised.
class SkFont
{
public:
    enum class Edging { kAlias, kAntiAlias, kSubpixelAntiAlias };

    SkFont() = default;
    SkFont(sk_sp<SkTypeface> typeface, float size) : face(std::move(typeface)) { setSize(size); }
    explicit SkFont(sk_sp<SkTypeface> typeface) : face(std::move(typeface)) {}

    // Without a typeface the font draws and measures with the default one.
    void setTypeface(sk_sp<SkTypeface> tf) { face = std::move(tf); }
    SkTypeface* getTypeface() const { return face.get(); }
    sk_sp<SkTypeface> refTypeface() const { return face; }
    SkTypeface* getTypefaceOrDefault() const;
    void setSize(float s) { if (s >= 0 && std::isfinite(s)) size = s; }
    float getSize() const { return size; }
    void setEdging(Edging e) { edging = e; }
    Edging getEdging() const { return edging; }
    void setHinting(SkFontHinting h) { hinting = h; }
    SkFontHinting getHinting() const { return hinting; }
    void setSubpixel(bool s) { subpixel = s; }
    bool isSubpixel() const { return subpixel; }

    // Advance of the text laid glyph after glyph (no shaping); bounds of its ink when asked.
    float measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds = nullptr,
                      const SkPaint* paint = nullptr) const;
    // Fills the metrics at this size and returns the recommended line spacing.
    float getMetrics(SkFontMetrics* metrics) const;
    float getSpacing() const { return getMetrics(nullptr); }
    // Glyphs of the text; invalid UTF-8 becomes U+FFFD. Returns the glyph count even when
    // it exceeds maxGlyphCount, writing no more than that.
    int textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[], int maxGlyphCount) const;
    SkGlyphID unicharToGlyph(SkUnichar c) const;
    void getWidths(const SkGlyphID glyphs[], int count, float widths[]) const;
    // Glyph outline at this size, origin on the baseline, y down.
    bool getPath(SkGlyphID glyph, SkPath* path) const;
    void getPaths(const SkGlyphID glyphs[], int count, void (*proc)(const SkPath* pathOrNull, const SkMatrix& mx, void* ctx),
                  void* ctx) const;

    bool operator==(const SkFont& o) const
    {
        return face == o.face && size == o.size && edging == o.edging && hinting == o.hinting && subpixel == o.subpixel;
    }
    bool operator!=(const SkFont& o) const { return !(*this == o); }

private:
    sk_sp<SkTypeface> face;
    float size = 12;
    Edging edging = Edging::kAntiAlias;
    SkFontHinting hinting = SkFontHinting::kNormal;
    bool subpixel = false;
};
