#pragma once

#include "SkData.h"
#include "SkFontStyle.h"
#include "SkPath.h"

#include <memory>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct hb_font_t hb_font_t;

// A font file (from disk or memory) at one position of its variable axes.
// Immutable and safe to share between threads.
class SkTypeface : public SkRefCnt
{
public:
    // Null when the file is missing or is not a font FreeType can open.
    static sk_sp<SkTypeface> MakeFromFile(const char path[], int index = 0);
    static sk_sp<SkTypeface> MakeFromData(sk_sp<SkData> data, int index = 0);
    // The system's sans-serif face, used when a font has no typeface.
    static sk_sp<SkTypeface> MakeDefault();

    // The same font at other axis positions; axes not named keep this instance's
    // positions, values are clamped to each axis's range and unknown axes ignored.
    sk_sp<SkTypeface> makeClone(const SkFontArguments& args) const;

    ~SkTypeface() override;

    void getFamilyName(SkString* name) const;
    int countGlyphs() const;
    int getUnitsPerEm() const;
    uint32_t uniqueID() const { return id; }
    SkGlyphID unicharToGlyph(SkUnichar c) const;
    bool hasGlyph(SkUnichar c) const { return unicharToGlyph(c) != 0; }
    // The positions this instance was made with, in the order given.
    const std::vector<SkFontArguments::VariationPosition::Coordinate>& variationPosition() const { return coords; }

    // Drawing and shaping handles, owned by the typeface.
    hb_font_t* hbFont() const;
    cairo_font_face_t* cairoFace() const;
    // Glyph outline in font units, y down; empty for a glyph without one.
    const SkPath& glyphPath(SkGlyphID glyph) const;
    // Font-unit metrics; variations applied.
    struct UnitMetrics
    {
        float ascender, descender, lineGap, capHeight, xHeight, underlinePosition, underlineThickness;
        float xMin, yMin, xMax, yMax;
    };
    const UnitMetrics& unitMetrics() const { return metrics; }

private:
    struct Impl;
    SkTypeface(sk_sp<SkData> data, int index, std::vector<SkFontArguments::VariationPosition::Coordinate> coords);

    sk_sp<SkData> data;
    int index;
    std::vector<SkFontArguments::VariationPosition::Coordinate> coords;
    uint32_t id;
    UnitMetrics metrics{};
    std::unique_ptr<Impl> impl;
};
