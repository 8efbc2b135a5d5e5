/*
 * Shapes single lines of text into blobs and draws them aligned by their cap height.
 * TextRun::shape does the shaping and measures the bounds, and draw turns those bounds and a
 * position or box into the place of the baseline. TextRunList sets runs side by side, and
 * drawTextInRect shapes and draws in one call. Symbols take a shorter way: drawSymbolGlyphs
 * measures and draws them straight from the font, without the shaper.
 */
#include "framework/ui/text/TextRun.h"

#include "framework/ui/text/QelSkTextBlobBuilderRunHandler.h"
#include "framework/ui/QelFontId.h"

#include <cstdio>
#include <cstring>

std::vector<SkShaper::Feature> TextRun::featuresFor(int fontId, size_t bytes)
{
    // Feature ranges are byte offsets and end no later than the text. For 250 bytes the figures
    // cover 0 to 100 and the kerning 0 to 250.
    const size_t figures = std::min<size_t>(bytes, 100);
    if (fontId == QelNumbersNarrow) return {{SkSetFourByteTag('s', 's', '0', '1'), 1, 0, figures}};
    return {{SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, figures},
            {SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, std::min<size_t>(bytes, 1000)}};
}

void TextRun::shape(const std::string& utf8, const QelTextStyle& textStyle, SkPoint origin)
{
    // The member copy comes first because the iterators and the handler point into its bytes
    // during shaping.
    text = utf8;
    style = textStyle;
    font = textStyle.font;
    // Cleared before anything can fail, so an early return leaves a run that draws nothing and has
    // zero width at the origin, not the previous text.
    blob = nullptr;
    bounds = SkRect::MakeXYWH(origin.fX, origin.fY, 0, 0);

    SkShaper::PurgeCaches();
    const auto shaper = SkShaper::Make();
    const char* bytes = text.data();
    const size_t size = text.size();
    auto bidi = SkShaper::MakeBiDiRunIterator(bytes, size, 0xFE);
    auto language = SkShaper::MakeStdLanguageRunIterator(bytes, size);
    auto script = SkShaper::MakeScriptRunIterator(bytes, size, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    // Characters the font lacks come from a system font, asked for as bold "Times". The search
    // reads the language iterator, so it needs that one to exist.
    auto fonts = language ? SkShaper::MakeFontMgrRunIterator(bytes, size, font, SkFontMgr::RefDefault(), "Times",
                                                             SkFontStyle::Bold(), language.get())
                          : nullptr;
    if (!bidi) std::puts("no bidi");
    if (!language) std::puts("no lang");
    if (!script) std::puts("no script");
    if (!fonts) std::puts("no font");
    // Shaping needs all four iterators; without one the run stays empty.
    if (!shaper || !bidi || !language || !script || !fonts) return;

    const auto features = featuresFor(style.fontId, size);
    QelSkTextBlobBuilderRunHandler handler(bytes);
    shaper->shape(bytes, size, *fonts, *bidi, *script, *language, features.data(), features.size(), 5000, &handler);
    blob = handler.makeBlob();
    // The pen's end is the advance width and the origin's y is the baseline. Origin (30, 0),
    // advance 50 and cap height 14 give left 30, top -14, right 80, bottom 0.
    bounds = SkRect::MakeLTRB(origin.fX, origin.fY - handler.maxCapHeight, origin.fX + handler.position.fX, origin.fY);
}

SkRect TextRun::draw(SkCanvas* canvas, SkPoint position, SkRect box) const
{
    const float L = bounds.fLeft, T = bounds.fTop, R = bounds.fRight, B = bounds.fBottom;
    // Bounds of 0, -14, 50, 0 centred in a box from (10, 20) to (110, 40) give dx = 60 - 25 = 35
    // and dy = 44 - 7 = 37. The text then reaches from 35 to 85 across and from 23 to 37 down.
    // Vertically the box always centres, whatever the style's alignment.
    if (box.fRight > box.fLeft && box.fBottom > box.fTop)
    {
        const float W = box.width(), H = box.height(), tw = R - L, th = B - T;
        float dx;
        if (style.alignment == 0)
            dx = box.fLeft - L;
        else if (style.alignment == 2)
            dx = ((box.fLeft - L) + W) - tw;
        else
            dx = (W * 0.5f + (box.fLeft - L)) - tw * 0.5f;
        const float dy = (H * 0.5f + (box.fTop - T)) - th * 0.5f;
        position.offset(dx, dy);
    }
    if (canvas != nullptr && blob != nullptr)
    {
        // The blob's own glyphs start at 0, so the left edge from the bounds is added here; y0
        // comes out as the baseline.
        const float x0 = L + position.fX;
        const float y0 = (position.fY + T) + (B - T);
        // A stroke lies half inside and half outside the glyph edge. The fill drawn afterwards
        // covers the inner half, so with an opaque fill a width of 4 shows 2 outside.
        if (style.outlineWidth > 0)
        {
            SkPaint outline;
            outline.setAntiAlias(true);
            outline.setColor(style.outlineColour);
            outline.setStyle(SkPaint::kStroke_Style);
            outline.setStrokeWidth(float(style.outlineWidth));
            canvas->drawTextBlob(blob, x0, y0, outline);
        }
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(style.colour);
        fill.setStyle(SkPaint::kFill_Style);
        canvas->drawTextBlob(blob, x0, y0, fill);
    }
    // Returned even without a canvas or blob, so a call with a null canvas only measures.
    return SkRect::MakeLTRB(position.fX + L, position.fY + T, position.fX + R, position.fY + B);
}

void TextRunList::append(const std::string& utf8, const QelTextStyle& style)
{
    TextRun run;
    // The width so far must be read before this run adds to it: after a run 50 wide, a run 30 wide
    // gets bounds from 50 to 80 and the total becomes 80. All runs share the baseline y = 0.
    run.shape(utf8, style, {totalWidth, 0});
    totalWidth += run.bounds.fRight - run.bounds.fLeft;
    runs.push_back(std::move(run));
}

void drawTextInRect(SkCanvas* canvas, const char* text, const QelTextStyle& style, int verticalAlignment, SkRect rect)
{
    TextRun run;
    run.shape(text ? text : "", style, {0, 0});
    const SkRect& b = run.bounds;
    float x;
    if (style.alignment == 0)
        x = rect.fLeft - b.fLeft;
    else if (style.alignment == 2)
        x = rect.fRight - b.fRight;
    else
        x = rect.fLeft + (rect.width() - b.width()) * 0.5f - b.fLeft;
    const float y = verticalAlignment == 2 ? rect.fBottom - b.fBottom : rect.fTop + (rect.height() - b.height()) * 0.5f - b.fTop;
    // The position already holds the alignment; an empty box keeps draw from aligning a second
    // time.
    run.draw(canvas, {x, y}, SkRect::MakeEmpty());
}

void drawSymbolGlyphs(SkCanvas* canvas, const char* utf8, uint32_t colour, SkRect rect, float size)
{
    if (canvas == nullptr || utf8 == nullptr) return;
    const QelTextStyle style(QelSymbols, colour, 1, 0xFF111111, 0, size);
    const size_t bytes = std::strlen(utf8);
    const float advance = style.font.measureText(utf8, bytes, SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    // The y passed is the baseline. In a rectangle 30 high at top 0, a cap height of 14 puts it at
    // 22, which leaves 8 above and 8 below the capitals.
    canvas->drawSimpleText(utf8, bytes, SkTextEncoding::kUTF8, rect.fLeft + (rect.width() - advance) / 2,
                           rect.fTop + (rect.height() + metrics.fCapHeight) / 2, style.font, paint);
}
