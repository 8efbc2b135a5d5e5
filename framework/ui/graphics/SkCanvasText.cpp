/*
 * Turns text into glyph drawing on the canvas. Blobs arrive with their glyphs and positions laid
 * out, while plain text is mapped to glyphs and spaced here by advance widths, and both end in
 * drawGlyphs. That method hands plain fills to Cairo's glyph renderer and sends the rest through
 * drawGeometry as outlines.
 */
#include "SkCanvas.h"
#include "SkTextBlob.h"

#include <cairo.h>

void SkCanvas::drawGlyphs(const SkFont& font, const uint16_t* glyphs, const SkPoint* positions, size_t count, SkPoint origin,
                          const SkPaint& paint)
{
    if (!canDraw() || count == 0 || !origin.isFinite()) return;
    SkTypeface* tf = font.getTypefaceOrDefault();
    if (!tf || font.getSize() <= 0) return;

    // Cairo's glyph call can only fill with the current source, so a stroke style, mask filter or
    // path effect rules it out. A typeface without a Cairo face takes the outline route too.
    const bool plainFill = paint.getStyle() == SkPaint::kFill_Style && !paint.getMaskFilter() && !paint.getPathEffect();
    cairo_font_face_t* face = plainFill ? tf->cairoFace() : nullptr;
    if (face)
    {
        // Cairo keeps rasterised glyphs in its cache, which makes this the fast path.
        std::vector<cairo_glyph_t> list(count);
        for (size_t i = 0; i < count; ++i)
            list[i] = {glyphs[i], double(origin.fX) + positions[i].fX, double(origin.fY) + positions[i].fY};
        setSource(cr, paint);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.getSize());
        cairo_font_options_t* options = cairo_font_options_create();
        // kSubpixelAntiAlias gets the same gray smoothing as kAntiAlias; only kAlias changes the
        // result.
        cairo_font_options_set_antialias(options, font.getEdging() == SkFont::Edging::kAlias ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, font.getHinting() == SkFontHinting::kNone ? CAIRO_HINT_STYLE_NONE : CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        cairo_show_glyphs(cr, list.data(), int(list.size()));
        return;
    }
    // Strokes, blurs and effects work on the outlines.
    SkPath outlines;
    // The run is gathered into one path, so drawGeometry is called once and an effect works on the
    // run as a whole, not glyph by glyph.
    for (size_t i = 0; i < count; ++i)
    {
        SkPath glyph;
        if (font.getPath(glyphs[i], &glyph))
            outlines.addPath(glyph, origin.fX + positions[i].fX, origin.fY + positions[i].fY);
    }
    drawGeometry(outlines, paint, false);
}

void SkCanvas::drawTextBlob(const SkTextBlob* blob, float x, float y, const SkPaint& paint)
{
    if (!blob) return;
    for (const auto& run : blob->runs())
        drawGlyphs(run.font, run.glyphs.data(), run.positions.data(), run.glyphs.size(), {x, y}, paint);
}

void SkCanvas::drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, float x, float y,
                              const SkFont& font, const SkPaint& paint)
{
    // Without a buffer this call only counts, which gives the size of the array that the second
    // call fills.
    const int n = font.textToGlyphs(text, byteLength, encoding, nullptr, 0);
    if (n <= 0) return;
    std::vector<SkGlyphID> glyphs(static_cast<size_t>(n));
    font.textToGlyphs(text, byteLength, encoding, glyphs.data(), n);
    std::vector<float> widths(glyphs.size());
    font.getWidths(glyphs.data(), n, widths.data());
    std::vector<SkPoint> positions(glyphs.size());
    float pen = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        // Positions are relative to the text origin, which drawGlyphs adds later. Advances of 5, 7
        // and 6 place the glyphs at 0, 5 and 12.
        positions[i] = {pen, 0};
        pen += widths[i];
    }
    drawGlyphs(font, glyphs.data(), positions.data(), glyphs.size(), {x, y}, paint);
}
