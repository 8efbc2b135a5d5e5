/*
 * Turns styled UTF-8 text into positioned glyph blobs and answers position queries about them. The
 * builder gathers text and byte-ranged styles; each Build copies them into a paragraph, whose
 * constructor decodes the text, finds break places and shapes it once. layout() splits the shaped
 * glyphs into lines for a width and ends in placeLines(), which aligns them and makes the blobs
 * that paint() draws. So layout() must run before painting or hit testing, while a new alignment
 * repeats placeLines() alone. Bytes, characters and UTF-16 units are separate index spaces, joined
 * by byteToChar and Char.
 */
#include "Paragraph.h"

#include "../SkShaper.h"
#include "../SkTextBlob.h"
#include "../internal/Utf8.h"

#include <hb.h>
#include <pango/pango.h>

#include <cstring>

namespace skia::textlayout
{
namespace
{
struct StyleSpan
{
    size_t begin, end;   // bytes
    TextStyle style;
};

// One decoded code point. A malformed byte gets an entry of its own holding U+FFFD, so every byte
// of the text belongs to exactly one entry.
struct Char
{
    int32_t cp;
    size_t byte;       // first byte
    size_t utf16;      // first UTF-16 unit
    // Sum of the advances of the glyphs that name this character. It stays 0 for a line feed,
    // which is not shaped, and for characters merged into another one's glyph.
    float advance = 0;
    // Index into the paragraph's spans, or -1 for the paragraph's default style.
    int span = -1;
    bool lineBreakBefore = false, mandatoryBreakBefore = false, whitespace = false;
    // Set by layout:
    int line = -1;
    // Left edge relative to the paragraph's origin, with the line's alignment shift included.
    float x = 0;
};

struct Glyph
{
    SkGlyphID id;
    SkPoint offset;
    float advance;
    // Index into the whole paragraph's chars. Ellipsis glyphs carry chars.size(), which matches no
    // character.
    size_t charIndex;
    SkFont font;
    SkColor colour;
};

struct Line
{
    size_t firstChar, endChar;   // [first, end) in chars; end excludes the break character
    // The width leaves out trailing whitespace. Ascent and descent are both distances from the
    // baseline, positive in the usual case, and shift is what alignment adds to every x on the
    // line.
    float width = 0, top = 0, ascent = 0, descent = 0, shift = 0;
    std::vector<Glyph> glyphs;   // in visual order, positions from x = 0
    // Pen position of the glyph at the same index in glyphs, before the shift is added.
    std::vector<float> glyphX;
};

// Short names are padded with spaces and long ones cut to four characters, so "ab" becomes 'a',
// 'b', ' ', ' '.
SkFourByteTag tagOf(const SkString& name)
{
    const char* s = name.c_str();
    char t[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && s[i]; ++i) t[i] = s[i];
    return SkSetFourByteTag(t[0], t[1], t[2], t[3]);
}

// Receives each shaped run and appends it to one flat glyph list. The three fields must be set
// before shaping starts, and the pointed-to vectors must outlive it.
class ShapingHandler final : public SkShaper::RunCollector
{
public:
    std::vector<Glyph>* out;
    const std::vector<size_t>* byteToChar;
    SkColor colour;

    void commitRunBuffer(const RunInfo& info) override
    {
        for (size_t g = 0; g < glyphs.size(); ++g)
        {
            // The collector reports positions, so an advance is the distance to the next glyph, or
            // to the end of the run for the last one. Positions 0, 6, 11 in a run 18 wide give
            // advances 6, 5 and 7.
            const float next = g + 1 < glyphs.size() ? positions[g + 1].fX : info.fAdvance.fX;
            // Offsets of marks are folded into the positions; the advance is what the pen moves.
            out->push_back({glyphs[g], {0, positions[g].fY}, next - positions[g].fX,
                            (*byteToChar)[std::min<size_t>(clusters[g], byteToChar->size() - 1)], info.fFont, colour});
        }
    }
};

class ParagraphImpl final : public Paragraph
{
public:
    // The alignment is read from the member style, since ps has already been moved from. This
    // relies on style being declared before align.
    ParagraphImpl(ParagraphStyle ps, sk_sp<FontCollection> fc, std::string t, std::vector<StyleSpan> s)
        : style(std::move(ps)), fonts(std::move(fc)), text(std::move(t)), spans(std::move(s)), align(style.getTextAlign())
    {
        analyse();
    }

    void layout(float width) override;
    void paint(SkCanvas* canvas, float x, float y) override;
    float getHeight() override { return height; }
    float getMaxWidth() override { return maxWidth; }
    float getLongestLine() override { return longest; }
    size_t lineNumber() override { return lines.size(); }
    // Line breaks do not depend on alignment, so placing the existing lines again is enough.
    // Before the first layout there are no lines and this only records the value.
    void updateTextAlign(TextAlign a) override
    {
        align = a;
        placeLines();
    }
    std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle) override;
    PositionWithAffinity getGlyphPositionAtCoordinate(float dx, float dy) override;
    SkRange<size_t> getWordBoundary(unsigned offset) override;

private:
    void analyse();
    // Without hinting and with subpixel positioning, glyphs can stand at fractional positions,
    // which suits the unrounded advances that layout adds up.
    SkFont fontFor(const TextStyle& ts) const
    {
        SkFont f(fonts ? fonts->findTypeface(ts.getFontFamilies(), ts.getFontStyle()) : SkTypeface::MakeDefault(), ts.getFontSize());
        f.setEdging(SkFont::Edging::kAntiAlias);
        f.setHinting(SkFontHinting::kNone);
        f.setSubpixel(true);
        return f;
    }
    std::vector<Glyph> shape(size_t beginByte, size_t endByte, const TextStyle& ts);
    void placeLines();
    // An index past the last character maps to the total length, so the end of a line or word at
    // the end of the text needs no special case.
    size_t utf16At(size_t charIndex) const { return charIndex < chars.size() ? chars[charIndex].utf16 : utf16Length; }
    // Finds the first character starting at or after the position. With characters starting at
    // units 0, 1 and 3, position 2 lies inside a surrogate pair and resolves to the third
    // character; a position past the end gives chars.size().
    size_t charAtUtf16(size_t u) const
    {
        auto it = std::lower_bound(chars.begin(), chars.end(), u, [](const Char& c, size_t v) { return c.utf16 < v; });
        return size_t(it - chars.begin());
    }

    ParagraphStyle style;
    sk_sp<FontCollection> fonts;
    std::string text;
    std::vector<StyleSpan> spans;
    TextAlign align;

    std::vector<Char> chars;
    // Character index for each byte of the text, with one extra entry for the end.
    std::vector<size_t> byteToChar;
    std::vector<bool> wordBoundary;   // before char i (size chars + 1)
    std::vector<Glyph> shaped;        // logical order of chars, visual within each run
    size_t utf16Length = 0;

    std::vector<Line> lines;
    // Filled by placeLines() in step with blobColours: the colour at an index belongs to the blob
    // at that index.
    std::vector<sk_sp<SkTextBlob>> blobs;
    std::vector<SkColor> blobColours;
    float maxWidth = 0, height = 0, longest = 0;
};

// Runs once, from the constructor. The character table must be complete before the spans are
// assigned, and both are needed before shaping.
void ParagraphImpl::analyse()
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t u16 = 0;
    // The extra slot lets a span that ends at text.size() look up its end like any other byte.
    byteToChar.assign(text.size() + 1, 0);
    for (size_t i = 0; i < text.size();)
    {
        const size_t at = i;
        const int32_t cp = twlgfx::nextUtf8(bytes, text.size(), i);
        for (size_t b = at; b < i; ++b) byteToChar[b] = chars.size();
        chars.push_back({cp, at, u16});
        u16 += twlgfx::utf16Length(cp);
    }
    byteToChar[text.size()] = chars.size();
    utf16Length = u16;
    // A character whose bytes straddle two addText calls goes to the later span: its index is the
    // excluded end of the first span and the included start of the second.
    for (size_t s = 0; s < spans.size(); ++s)
        for (size_t c = byteToChar[spans[s].begin]; c < byteToChar[spans[s].end]; ++c) chars[c].span = int(s);

    // Pango reads valid UTF-8 only: analyse the text re-encoded, one character per decoded code point.
    std::string clean;
    for (const Char& c : chars)
    {
        char buf[6];
        const int n = g_unichar_to_utf8(gunichar(c.cp), buf);
        clean.append(buf, size_t(n));
    }
    // Pango describes the positions between characters, so n characters need n + 1 entries. The
    // re-encoding keeps attrs[i] in step with chars[i] even where the original bytes were
    // malformed.
    std::vector<PangoLogAttr> attrs(chars.size() + 1);
    pango_get_log_attrs(clean.c_str(), int(clean.size()), -1, pango_language_get_default(), attrs.data(), int(attrs.size()));
    wordBoundary.assign(chars.size() + 1, false);
    for (size_t i = 0; i < chars.size(); ++i)
    {
        chars[i].lineBreakBefore = attrs[i].is_line_break;
        chars[i].mandatoryBreakBefore = attrs[i].is_mandatory_break;
        chars[i].whitespace = attrs[i].is_white;
        wordBoundary[i] = attrs[i].is_word_boundary;
    }
    wordBoundary[chars.size()] = true;
    if (!chars.empty()) wordBoundary[0] = true;

    // Shape each styled stretch between hard breaks.
    size_t start = 0;
    // Shapes the characters from start to end, cutting wherever the span changes, since one
    // shaping call takes a single style. Line feeds fall between the stretches and so never get
    // glyphs.
    auto flush = [&](size_t end) {
        size_t a = start;
        while (a < end)
        {
            size_t b = a;
            while (b < end && chars[b].span == chars[a].span) ++b;
            const TextStyle& ts = chars[a].span >= 0 ? spans[size_t(chars[a].span)].style : style.getTextStyle();
            auto g = shape(chars[a].byte, b < chars.size() ? chars[b].byte : text.size(), ts);
            shaped.insert(shaped.end(), g.begin(), g.end());
            a = b;
        }
    };
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i].cp == '\n')
        {
            flush(i);
            start = i + 1;
        }
    flush(chars.size());
    // A character drawn with several glyphs collects all their advances, so line breaking can work
    // on characters without looking at glyphs.
    for (const Glyph& g : shaped) chars[g.charIndex].advance += g.advance;
}

// Shapes one stretch of the member text in a single style. It reads text and byteToChar, so the
// two must describe the same string when it is called; layout() relies on this to shape the
// ellipsis.
std::vector<Glyph> ParagraphImpl::shape(size_t beginByte, size_t endByte, const TextStyle& ts)
{
    std::vector<Glyph> out;
    if (endByte <= beginByte) return out;
    const char* t = text.data() + beginByte;
    const size_t n = endByte - beginByte;
    const SkFont font = fontFor(ts);
    auto shaper = SkShaper::Make();
    auto bidi = SkShaper::MakeBiDiRunIterator(t, n, 0xFE);
    auto lang = SkShaper::MakeStdLanguageRunIterator(t, n);
    auto script = SkShaper::MakeScriptRunIterator(t, n, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    auto fontRuns = SkShaper::MakeFontMgrRunIterator(t, n, font, fonts ? fonts->getFallbackManager() : SkFontMgr::RefDefault(),
                                                     nullptr, ts.getFontStyle(), lang.get());
    std::vector<SkShaper::Feature> features;
    for (const auto& f : ts.getFontFeatures()) features.push_back({tagOf(f.fName), uint32_t(f.fValue), 0, n});
    // The shaper counts bytes from the start of the stretch. This table leads back to paragraph
    // indices: in a stretch starting at byte 10, cluster 3 looks up byteToChar[13].
    std::vector<size_t> local(n + 1);
    for (size_t b = 0; b <= n; ++b) local[b] = byteToChar[beginByte + b];
    ShapingHandler handler;
    handler.out = &out;
    handler.byteToChar = &local;
    handler.colour = ts.getColor();
    // The huge width keeps the shaper from wrapping, because breaking lines is left to layout().
    shaper->shape(t, n, *fontRuns, *bidi, *script, *lang, features.data(), features.size(), 1e9f, &handler);
    return out;
}

void ParagraphImpl::layout(float width)
{
    // A width that is not finite means practically unlimited, and a negative one counts as 0.
    maxWidth = std::isfinite(width) ? std::max(width, 0.0f) : 1e9f;
    lines.clear();
    const bool ellipsis = style.ellipsized();

    // Greedy breaking at the allowed places; a word longer than the line is cut anywhere.
    size_t i = 0;
    // Each pass yields one line. Empty text still gives one empty line, and a line feed at the
    // very end is followed by an empty last line.
    while (true)
    {
        Line line;
        line.firstChar = i;
        float x = 0;
        size_t lastBreak = SIZE_MAX;
        size_t end = i;
        bool hard = false;
        while (end < chars.size())
        {
            if (chars[end].cp == '\n') { hard = true; break; }
            // A break at the line's first character is not recorded, because going back to it
            // would give an empty line and no progress.
            if (end > i && chars[end].lineBreakBefore) lastBreak = end;
            // Whitespace never overflows a line, and the first character is always taken, however
            // narrow the width. With "aa bb" at 10 per character and width 35, the first b would
            // reach 40, so the line goes back to the break before it and holds "aa " with a
            // counted width of 20.
            if (!ellipsis && end > i && !chars[end].whitespace && x + chars[end].advance > maxWidth + 1e-3f)
            {
                if (lastBreak != SIZE_MAX) end = lastBreak;
                break;
            }
            x += chars[end].advance;
            ++end;
        }
        line.endChar = end;
        lines.push_back(std::move(line));
        if (ellipsis) break;   // one line, cut below
        // The line feed itself is skipped and belongs to no line. After a soft break the next line
        // starts exactly where this one ended.
        if (hard) { i = end + 1; continue; }
        if (end >= chars.size()) break;
        i = end;
    }

    // Glyphs of each line, in visual order within each shaped run.
    for (Line& line : lines)
    {
        // Scanning the shaped list in its own order keeps the visual order within each run.
        for (const Glyph& g : shaped)
            if (g.charIndex >= line.firstChar && g.charIndex < line.endChar) line.glyphs.push_back(g);
        // Trailing spaces hang past the edge and do not count towards the width.
        size_t visibleEnd = line.endChar;
        while (visibleEnd > line.firstChar && chars[visibleEnd - 1].whitespace) --visibleEnd;
        for (size_t c = line.firstChar; c < visibleEnd; ++c) line.width += chars[c].advance;
    }

    if (ellipsis && !lines.empty() && lines[0].width > maxWidth + 1e-3f)
    {
        Line& line = lines[0];
        // The ellipsis takes the style of the line's last glyph before cutting, or the paragraph's
        // style when there is none.
        const TextStyle& ts = line.glyphs.empty() || chars[line.glyphs.back().charIndex].span < 0
                                  ? style.getTextStyle() : spans[size_t(chars[line.glyphs.back().charIndex].span)].style;
        // The ellipsis is shaped on its own and kept outside the text's character indices.
        std::string saved;
        // shape() works on the members, so the ellipsis takes the place of the text for one call.
        // Both text and byteToChar must be put back before anything else uses character indices.
        std::swap(saved, text);
        text = style.getEllipsisUtf8();
        const auto savedMap = byteToChar;
        // Every ellipsis byte maps to chars.size(), so its glyphs are never taken for characters
        // of the text.
        byteToChar.assign(text.size() + 1, chars.size());
        std::vector<Glyph> dots = shape(0, text.size(), ts);
        std::swap(saved, text);
        byteToChar = savedMap;
        float dotsWidth = 0;
        for (const Glyph& g : dots) dotsWidth += g.advance;
        float x = 0;
        // Keeps as many characters as fit beside the ellipsis, then drops spaces before it. At 10
        // per character, with an ellipsis 9 wide and width 50, four characters stay (40 + 9) and
        // the line becomes 49 wide. If none fit, the ellipsis stands alone.
        size_t keep = line.firstChar;
        while (keep < line.endChar && x + chars[keep].advance + dotsWidth <= maxWidth + 1e-3f) x += chars[keep++].advance;
        while (keep > line.firstChar && chars[keep - 1].whitespace) x -= chars[--keep].advance;
        line.endChar = keep;
        // This must come before the insertion below, as the ellipsis glyphs have an index that the
        // test would also remove.
        line.glyphs.erase(std::remove_if(line.glyphs.begin(), line.glyphs.end(), [&](const Glyph& g) { return g.charIndex >= keep; }),
                          line.glyphs.end());
        line.glyphs.insert(line.glyphs.end(), dots.begin(), dots.end());
        line.width = x + dotsWidth;
    }

    // Vertical metrics: the tallest font on each line; an empty line uses the paragraph's style.
    float y = 0;
    for (Line& line : lines)
    {
        SkFontMetrics m;
        if (line.glyphs.empty())
        {
            // A line without glyphs is measured with the style of the character at its start,
            // usually its line feed. At the end of the text it takes the last span's style, so a
            // trailing empty line is as tall as the text before it.
            const TextStyle& ts = line.firstChar < chars.size() && chars[line.firstChar].span >= 0
                                      ? spans[size_t(chars[line.firstChar].span)].style : (spans.empty() ? style.getTextStyle() : spans.back().style);
            fontFor(ts).getMetrics(&m);
            line.ascent = -m.fAscent;
            line.descent = m.fDescent;
        }
        for (const Glyph& g : line.glyphs)
        {
            g.font.getMetrics(&m);
            // The font's ascent is negative above the baseline, hence the sign change.
            line.ascent = std::max(line.ascent, -m.fAscent);
            line.descent = std::max(line.descent, m.fDescent);
        }
        line.top = y;
        y += line.ascent + line.descent;
        line.glyphX.clear();
        float x = 0;
        for (const Glyph& g : line.glyphs)
        {
            line.glyphX.push_back(x);
            x += g.advance;
        }
    }
    // Empty text reports no height although it has one line.
    height = chars.empty() ? 0 : y;
    longest = 0;
    for (const Line& line : lines) longest = std::max(longest, line.width);
    placeLines();
}

// Needs the lines, their widths and glyphX from layout(). The blobs are rebuilt from nothing, as
// alignment changes the x of every glyph.
void ParagraphImpl::placeLines()
{
    blobs.clear();
    blobColours.clear();
    for (Line& line : lines)
    {
        const float free = maxWidth - line.width;
        line.shift = align == TextAlign::kRight || align == TextAlign::kEnd ? free : align == TextAlign::kCenter ? free * 0.5f : 0.0f;
        // Character positions for hit testing and ranges: in the order the glyphs stand.
        for (size_t g = 0; g < line.glyphs.size(); ++g)
        {
            const size_t c = line.glyphs[g].charIndex;
            // Leaves out ellipsis glyphs, which have no character to place.
            if (c < chars.size())
            {
                chars[c].line = int(&line - lines.data());
                chars[c].x = line.shift + line.glyphX[g] - (g > 0 && line.glyphs[g - 1].charIndex == c ? line.glyphX[g] - line.glyphX[g - 1] : 0);
            }
        }
        for (size_t c = line.firstChar; c < line.endChar && c < chars.size(); ++c)
            if (chars[c].line < 0) { chars[c].line = int(&line - lines.data()); chars[c].x = line.shift + line.width; }
        // One blob run per font and colour.
        size_t g = 0;
        // Gathers neighbouring glyphs with equal font and colour. A blob run has one font, and
        // paint() sets one colour per blob, so a change in either starts a new one.
        while (g < line.glyphs.size())
        {
            size_t h = g;
            while (h < line.glyphs.size() && line.glyphs[h].font == line.glyphs[g].font && line.glyphs[h].colour == line.glyphs[g].colour) ++h;
            SkTextBlobBuilder builder;
            const auto& run = builder.allocRunPos(line.glyphs[g].font, int(h - g));
            for (size_t k = g; k < h; ++k)
            {
                run.glyphs[k - g] = line.glyphs[k].id;
                // Blob points are relative to the paragraph's origin, with y on the baseline: the
                // line's top plus its ascent.
                run.points()[k - g] = {line.shift + line.glyphX[k] + line.glyphs[k].offset.fX,
                                       line.top + line.ascent + line.glyphs[k].offset.fY};
            }
            blobs.push_back(builder.make());
            blobColours.push_back(line.glyphs[g].colour);
            g = h;
        }
    }
}

// Before the first layout there are no blobs and nothing is drawn.
void ParagraphImpl::paint(SkCanvas* canvas, float x, float y)
{
    if (!canvas) return;
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        SkPaint p;
        p.setAntiAlias(true);
        p.setColor(blobColours[i]);
        canvas->drawTextBlob(blobs[i], x, y, p);
    }
}

std::vector<TextBox> ParagraphImpl::getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle)
{
    std::vector<TextBox> boxes;
    const size_t first = charAtUtf16(start), last = charAtUtf16(end);
    for (const Line& line : lines)
    {
        // The inverted start values mark a line the range does not touch, so it adds no box. A
        // touched character of zero width still gives an empty box.
        float left = INFINITY, right = -INFINITY;
        for (size_t c = std::max(first, line.firstChar); c < std::min(last, line.endChar); ++c)
        {
            left = std::min(left, chars[c].x);
            right = std::max(right, chars[c].x + chars[c].advance);
        }
        if (left <= right)
            boxes.push_back({SkRect::MakeLTRB(left, line.top, right, line.top + line.ascent + line.descent), TextDirection::kLtr});
    }
    return boxes;
}

// Picks the line by y, taking the first line for points above the text and the last for points
// below. Before layout, or for coordinates that are not finite, the answer is position 0.
PositionWithAffinity ParagraphImpl::getGlyphPositionAtCoordinate(float dx, float dy)
{
    if (lines.empty() || !std::isfinite(dx) || !std::isfinite(dy)) return {0, kDownstream};
    size_t l = 0;
    while (l + 1 < lines.size() && dy >= lines[l + 1].top) ++l;
    const Line& line = lines[l];
    // Used when the point lies past the middle of every character. The end of a wrapped line is
    // the same position as the start of the next, and upstream affinity tells them apart.
    size_t best = line.endChar;
    Affinity affinity = kUpstream;
    for (size_t c = line.firstChar; c < line.endChar; ++c)
    {
        // With characters 10 wide starting at 0, x = 12 is left of the second one's middle at 15
        // and gives position 1, while x = 17 gives position 2.
        if (dx < chars[c].x + chars[c].advance * 0.5f)
        {
            best = c;
            affinity = kDownstream;
            break;
        }
    }
    return {int32_t(utf16At(best)), affinity};
}

// Widens from the character at the offset to the nearest boundary on each side. In "ab cd", offset
// 1 gives 0 to 2 and offset 2 gives the space, 2 to 3. An offset past the end uses the last
// character. It needs no layout.
SkRange<size_t> ParagraphImpl::getWordBoundary(unsigned offset)
{
    if (chars.empty()) return {0, 0};
    const size_t c = std::min(charAtUtf16(offset), chars.size() - 1);
    size_t a = c, b = c + 1;
    while (a > 0 && !wordBoundary[a]) --a;
    while (b < chars.size() && !wordBoundary[b]) ++b;
    return {utf16At(a), utf16At(b)};
}

class BuilderImpl final : public ParagraphBuilder
{
public:
    BuilderImpl(const ParagraphStyle& s, sk_sp<FontCollection> fc) : style(s), fonts(std::move(fc)) {}

    void pushStyle(const TextStyle& s) override { stack.push_back(s); }
    // Popping an empty stack does nothing, and text added then takes the paragraph's style.
    void pop() override { if (!stack.empty()) stack.pop_back(); }
    void addText(const char* utf8) override { if (utf8) addText(utf8, std::strlen(utf8)); }
    void addText(const char* utf8, size_t bytes) override
    {
        if (!utf8 || bytes == 0) return;
        const size_t begin = text.size();
        text.append(utf8, bytes);
        // The style is copied as it stands now, so later pushes and pops do not affect text
        // already added. Spans follow one another without gaps because each begins where the text
        // ended.
        spans.push_back({begin, text.size(), stack.empty() ? style.getTextStyle() : stack.back()});
    }
    // Text and spans are copied, so the builder can go on adding without changing paragraphs
    // already built.
    std::unique_ptr<Paragraph> Build() override { return std::make_unique<ParagraphImpl>(style, fonts, text, spans); }

private:
    ParagraphStyle style;
    sk_sp<FontCollection> fonts;
    std::vector<TextStyle> stack;
    std::string text;
    std::vector<StyleSpan> spans;
};
} // namespace

void ParagraphStyle::setEllipsis(const std::u16string& ellipsis)
{
    // An empty string therefore turns the ellipsis off.
    ellipsisUtf8.clear();
    for (size_t i = 0; i < ellipsis.size(); ++i)
    {
        uint32_t u = ellipsis[i];
        // A surrogate pair becomes one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200
        // = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < ellipsis.size()) u = 0x10000 + ((u - 0xD800) << 10) + (ellipsis[++i] - 0xDC00u);
        char buf[6];
        const int n = g_unichar_to_utf8(gunichar(u), buf);
        ellipsisUtf8.append(buf, size_t(n));
    }
}

// Returns how many faces were added: 0 for a null typeface, otherwise 1.
size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface, const SkString& familyName)
{
    if (!typeface) return 0;
    faces.emplace_back(familyName, std::move(typeface));
    return 1;
}

// The first face registered under a name wins, and later ones with the same name are not reached.
// The requested style plays no part.
sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyle(const char familyName[], const SkFontStyle&) const
{
    for (const auto& [name, face] : faces)
        if (name.equals(familyName)) return face;
    return nullptr;
}

sk_sp<SkTypeface> FontCollection::findTypeface(const std::vector<SkString>& families, SkFontStyle style) const
{
    // Families are tried in the caller's order, and the names are looked up in the asset manager
    // alone.
    for (const SkString& family : families)
    {
        if (assetManager)
            if (auto tf = assetManager->matchFamilyStyle(family.c_str(), style)) return tf;
    }
    // Unknown families fall back to the system's default face, not to the closest name match.
    if (defaultManager)
        if (auto tf = defaultManager->matchFamilyStyle(nullptr, style)) return tf;
    return SkTypeface::MakeDefault();
}

std::unique_ptr<ParagraphBuilder> ParagraphBuilder::make(const ParagraphStyle& style, sk_sp<FontCollection> fontCollection)
{
    return std::make_unique<BuilderImpl>(style, std::move(fontCollection));
}
} // namespace skia::textlayout
