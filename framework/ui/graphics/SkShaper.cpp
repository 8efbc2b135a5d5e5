/*
 * Turns UTF-8 text into positioned glyphs for one line. The factories split the text into runs of
 * equal bidi level, script, language and font; shape() walks the four lists together and cuts the
 * text into segments. These are put in visual order, shaped with HarfBuzz and handed to the
 * RunHandler. Run ends are byte offsets, so the iterators must come from the same text that is
 * shaped, and as shape() uses them up, another call needs new ones.
 */
#include "SkShaper.h"

#include "internal/Utf8.h"

#include <fribidi.h>
#include <hb.h>

#include <clocale>

namespace
{
struct CodePoint
{
    int32_t value;
    size_t offset;   // byte offset of its first byte
};

// Pairs each code point with the offset where it starts, since run ends are counted in bytes. Null
// text gives an empty list.
std::vector<CodePoint> decodeAll(const char* utf8, size_t bytes)
{
    std::vector<CodePoint> out;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    for (size_t i = 0; p && i < bytes;)
    {
        const size_t at = i;
        out.push_back({twlgfx::nextUtf8(p, bytes, i), at});
    }
    return out;
}

// Runs as a list of (end byte, value) pairs, walked by consume().
template <typename Base, typename Value>
class ListIterator : public Base
{
public:
    std::vector<std::pair<size_t, Value>> runs;
    size_t index = 0;
    bool started = false;

    // The first call only opens run 0 and later calls step on: with runs ending at 4 and 10, the
    // first call shows 4 and the second 10.
    void consume() override
    {
        if (!started) started = true;
        else if (index < runs.size()) ++index;
    }
    size_t endOfCurrentRun() const override { return index < runs.size() ? runs[index].first : 0; }
    // True already on the last run, so that shape() stays on it instead of stepping past it.
    bool atEnd() const override { return runs.empty() || (started && index + 1 >= runs.size()); }
    // Needs at least one run; the subclasses test for that first.
    const Value& current() const { return runs[std::min(index, runs.size() - 1)].second; }

    // Equal neighbours are merged by moving the end, so runs can be built one code point at a
    // time.
    void append(size_t end, const Value& v)
    {
        if (!runs.empty() && runs.back().second == v) runs.back().first = end;
        else runs.push_back({end, v});
    }
};

class BiDiIterator final : public ListIterator<SkShaper::BiDiRunIterator, uint8_t>
{
public:
    uint8_t currentLevel() const override { return runs.empty() ? 0 : current(); }
};

class ScriptIterator final : public ListIterator<SkShaper::ScriptRunIterator, SkFourByteTag>
{
public:
    SkFourByteTag currentScript() const override { return runs.empty() ? 0 : current(); }
};

class LanguageIterator final : public ListIterator<SkShaper::LanguageRunIterator, std::string>
{
public:
    const char* currentLanguage() const override { return runs.empty() ? "" : current().c_str(); }
};

struct FontSlot
{
    SkFont font;
    // Comparing typefaces is enough because the fonts in one iterator are copies of the same base
    // font with at most the typeface changed.
    bool operator==(const FontSlot& o) const { return font.getTypeface() == o.font.getTypeface(); }
};

class FontIterator final : public ListIterator<SkShaper::FontRunIterator, FontSlot>
{
public:
    const SkFont& currentFont() const override { return runs.empty() ? empty : current().font; }
    SkFont empty;
};

bool keepsRunFont(int32_t cp)
{
    // Joiners, variation selectors, marks and spaces follow the font of the text around them.
    const auto cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), hb_codepoint_t(cp));
    return cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_CONTROL || cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

struct Segment
{
    size_t begin, end;
    SkFont font;
    uint8_t level;
    SkFourByteTag script;
    std::string language;
};
} // namespace

std::unique_ptr<SkShaper> SkShaper::Make(sk_sp<SkFontMgr>) { return std::unique_ptr<SkShaper>(new SkShaper()); }

SkShaper::~SkShaper() = default;

std::unique_ptr<SkShaper::BiDiRunIterator> SkShaper::MakeBiDiRunIterator(const char* utf8, size_t bytes, uint8_t level)
{
    auto it = std::make_unique<BiDiIterator>();
    const auto cps = decodeAll(utf8, bytes);
    if (cps.empty()) return it;
    std::vector<FriBidiChar> chars(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) chars[i] = FriBidiChar(cps[i].value);
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    fribidi_get_bidi_types(chars.data(), FriBidiStrIndex(chars.size()), types.data());
    // Brackets are classified from the bidi types, so those must be filled first.
    fribidi_get_bracket_types(chars.data(), FriBidiStrIndex(chars.size()), types.data(), brackets.data());
    // 0xFE and 0xFF let the first strong character decide, falling back to left-to-right or
    // right-to-left; for other levels the lowest bit gives the direction.
    FriBidiParType base = level == 0xFE ? FRIBIDI_PAR_WLTR : level == 0xFF ? FRIBIDI_PAR_WRTL
                          : (level & 1) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // FriBidi returns 0 on failure; the text then gets a single level, 1 for an odd request below
    // 0xFE and 0 otherwise.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(chars.size()), &base, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel((level & 1) && level < 0xFE ? 1 : 0));
    for (size_t i = 0; i < cps.size(); ++i)
    {
        const size_t end = i + 1 < cps.size() ? cps[i + 1].offset : bytes;
        it->append(end, uint8_t(levels[i]));
    }
    return it;
}

std::unique_ptr<SkShaper::ScriptRunIterator> SkShaper::MakeScriptRunIterator(const char* utf8, size_t bytes, SkFourByteTag fallback)
{
    auto it = std::make_unique<ScriptIterator>();
    const auto cps = decodeAll(utf8, bytes);
    std::vector<hb_script_t> scripts(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) scripts[i] = hb_unicode_script(hb_unicode_funcs_get_default(), hb_codepoint_t(cps[i].value));
    auto neutral = [](hb_script_t s) { return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN; };
    // Leading neutral characters take the first real script; later ones the script before them.
    hb_script_t current = hb_script_t(fallback);
    // For a bracket followed by Arabic, this search sets Arabic before the loop below starts, so
    // the bracket joins that run. Text with no real script keeps the fallback.
    for (hb_script_t s : scripts)
        if (!neutral(s)) { current = s; break; }
    for (size_t i = 0; i < cps.size(); ++i)
    {
        if (!neutral(scripts[i])) current = scripts[i];
        const size_t end = i + 1 < cps.size() ? cps[i + 1].offset : bytes;
        it->append(end, SkFourByteTag(current));
    }
    return it;
}

std::unique_ptr<SkShaper::LanguageRunIterator> SkShaper::MakeStdLanguageRunIterator(const char* utf8, size_t bytes)
{
    auto it = std::make_unique<LanguageIterator>();
    (void)utf8;
    // One run covers the text; HarfBuzz takes its default language from the process locale.
    if (bytes > 0) it->append(bytes, hb_language_to_string(hb_language_get_default()));
    return it;
}

std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator(const char* utf8, size_t bytes, const SkFont& font,
                                                                            sk_sp<SkFontMgr> fallback, const char* requestName,
                                                                            SkFontStyle requestStyle,
                                                                            const LanguageRunIterator* language)
{
    auto it = std::make_unique<FontIterator>();
    it->empty = font;
    const auto cps = decodeAll(utf8, bytes);
    const SkTypeface* primary = font.getTypefaceOrDefault();
    std::vector<sk_sp<SkTypeface>> found;
    const char* lang = language ? language->currentLanguage() : nullptr;
    SkFont runFont = font;
    for (size_t i = 0; i < cps.size(); ++i)
    {
        const int32_t cp = cps[i].value;
        SkFont chosen = font;
        // The primary font wins wherever it has the glyph, so the text returns to it after a
        // fallback run.
        if (!(primary && primary->hasGlyph(cp)))
        {
            // runFont still holds the previous character's font here, so a mark missing from the
            // primary font stays with its base letter. The first character has nothing before it
            // and goes to the search.
            if (i > 0 && keepsRunFont(cp))
                chosen = runFont;
            else
            {
                sk_sp<SkTypeface> tf;
                // Fonts found earlier are tried first, which saves lookups and helps neighbouring
                // characters share a font.
                for (const auto& f : found)
                    if (f->hasGlyph(cp)) { tf = f; break; }
                if (!tf && fallback)
                {
                    const char* langs[] = {lang};
                    tf = fallback->matchFamilyStyleCharacter(requestName, requestStyle, langs, lang ? 1 : 0, cp);
                    if (tf) found.push_back(tf);
                }
                // No font has it: the primary font shows its missing-glyph box.
                if (tf) chosen.setTypeface(tf);
            }
        }
        runFont = chosen;
        const size_t end = i + 1 < cps.size() ? cps[i + 1].offset : bytes;
        it->append(end, FontSlot{chosen});
    }
    return it;
}

void SkShaper::shape(const char* utf8, size_t bytes, FontRunIterator& fontIt, BiDiRunIterator& bidiIt, ScriptRunIterator& scriptIt,
                     LanguageRunIterator& langIt, const Feature* features, size_t featuresSize, float, RunHandler* handler) const
{
    if (!handler) return;
    handler->beginLine();
    // Empty text still gets its line opened and closed, with no runs.
    if (!utf8 || bytes == 0)
    {
        handler->commitRunInfo();
        handler->commitLine();
        return;
    }
    // Segments where none of the four iterators changes.
    std::vector<Segment> segments;
    RunIterator* all[] = {&fontIt, &bidiIt, &scriptIt, &langIt};
    for (RunIterator* r : all) r->consume();
    size_t start = 0;
    for (int guard = 0; start < bytes && guard < 1 << 24; ++guard)
    {
        size_t end = bytes;
        // Cuts at the nearest run end. With font runs ending at 4 and 10 and script runs at 6 and
        // 10, the segments are 0 to 4, 4 to 6 and 6 to 10.
        for (RunIterator* r : all) end = std::min(end, std::max(r->endOfCurrentRun(), start));
        if (end <= start) end = bytes;   // an iterator that reports nothing covers the rest
        segments.push_back({start, end, fontIt.currentFont(), bidiIt.currentLevel(), scriptIt.currentScript(), langIt.currentLanguage()});
        for (RunIterator* r : all)
            if (r->endOfCurrentRun() <= end && !r->atEnd()) r->consume();
        start = end;
    }

    // Visual order: reverse every stretch at or above each odd level, highest first.
    std::vector<size_t> order(segments.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    uint8_t highest = 0, lowestOdd = 255;
    for (const auto& s : segments)
    {
        highest = std::max(highest, s.level);
        if (s.level & 1) lowestOdd = std::min(lowestOdd, s.level);
    }
    // Levels 0, 1, 2, 1, 0 leave the 2 in place at level 2, then turn positions 1 to 3 round at
    // level 1, giving the order 0, 3, 2, 1, 4. Without an odd level, lowestOdd stays 255 and the
    // loop does not run.
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level)
        for (size_t i = 0; i < order.size();)
        {
            if (segments[order[i]].level < level) { ++i; continue; }
            size_t j = i;
            while (j < order.size() && segments[order[j]].level >= level) ++j;
            std::reverse(order.begin() + long(i), order.begin() + long(j));
            i = j;
        }

    // HarfBuzz takes 32-bit positions; a larger end is clamped to UINT32_MAX, which it reads as
    // the end of the text.
    std::vector<hb_feature_t> hbFeatures;
    for (size_t i = 0; features && i < featuresSize; ++i)
        hbFeatures.push_back({features[i].tag, features[i].value, unsigned(std::min<size_t>(features[i].start, UINT32_MAX)),
                              unsigned(std::min<size_t>(features[i].end, UINT32_MAX))});

    // Filled in visual order, so shaped[v] belongs to segments[order[v]], not to segments[v]. The
    // buffers are owned here until the last loop.
    struct Shaped
    {
        hb_buffer_t* buffer;
        SkVector advance;
        float scale;
    };
    std::vector<Shaped> shaped;
    for (size_t k : order)
    {
        const Segment& s = segments[k];
        hb_buffer_t* buf = hb_buffer_create();
        // Passes the whole text with the segment as a range, so HarfBuzz sees the letters around
        // it for joining, and clusters come out as offsets in the full text.
        hb_buffer_add_utf8(buf, utf8, int(std::min<size_t>(bytes, INT32_MAX)), unsigned(s.begin), int(s.end - s.begin));
        hb_buffer_set_direction(buf, (s.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, hb_script_t(s.script));
        hb_buffer_set_language(buf, hb_language_from_string(s.language.c_str(), -1));
        const SkTypeface* tf = s.font.getTypefaceOrDefault();
        // Without a typeface the scale stays 0 and the buffer is emptied, so the run is still
        // reported but has no glyphs.
        float scale = 0;
        if (tf)
        {
            hb_shape(tf->hbFont(), buf, hbFeatures.data(), unsigned(hbFeatures.size()));
            // Turns font units into the font's size: at size 16 with 2048 units per em, an advance
            // of 1024 becomes 8.
            scale = s.font.getSize() / float(tf->getUnitsPerEm());
        }
        else
            hb_buffer_clear_contents(buf);
        unsigned n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        float advance = 0;
        for (unsigned g = 0; pos && g < n; ++g) advance += float(pos[g].x_advance) * scale;
        shaped.push_back({buf, {advance, 0}, scale});
    }

    // The handler hears of all the runs and their widths before it is asked for storage for the
    // first one.
    for (size_t v = 0; v < order.size(); ++v)
    {
        const Segment& s = segments[order[v]];
        const RunHandler::RunInfo info{s.font, s.level, shaped[v].advance, hb_buffer_get_length(shaped[v].buffer),
                                       {s.begin, s.end - s.begin}};
        handler->runInfo(info);
    }
    handler->commitRunInfo();
    for (size_t v = 0; v < order.size(); ++v)
    {
        const Segment& s = segments[order[v]];
        unsigned n = 0;
        const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(shaped[v].buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(shaped[v].buffer, nullptr);
        const RunHandler::RunInfo info{s.font, s.level, shaped[v].advance, n, {s.begin, s.end - s.begin}};
        const RunHandler::Buffer out = handler->runBuffer(info);
        const float scale = shaped[v].scale;
        // The pen restarts at 0 for each run, so to set runs side by side the handler must move
        // point along by the advance.
        float pen = 0;
        // HarfBuzz gives right-to-left runs already in visual order, so the pen moves to the right
        // in both directions.
        for (unsigned g = 0; g < n; ++g)
        {
            if (out.glyphs) out.glyphs[g] = SkGlyphID(glyphs[g].codepoint);
            // HarfBuzz has y pointing up, so the sign is turned.
            const SkPoint offset{float(pos[g].x_offset) * scale, -float(pos[g].y_offset) * scale};
            // With an offsets array, positions hold the bare pen place and the offset is stored
            // apart; otherwise it is added in.
            if (out.positions)
                out.positions[g] = out.offsets ? SkPoint{out.point.fX + pen, out.point.fY}
                                               : SkPoint{out.point.fX + pen + offset.fX, out.point.fY + offset.fY};
            if (out.offsets) out.offsets[g] = offset;
            if (out.clusters) out.clusters[g] = glyphs[g].cluster;
            pen += float(pos[g].x_advance) * scale;
        }
        handler->commitRunBuffer(info);
    }
    handler->commitLine();
    // The glyph and position pointers lead into these buffers, so they are freed last.
    for (auto& s : shaped) hb_buffer_destroy(s.buffer);
}
