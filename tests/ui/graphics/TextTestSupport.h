/*
 * Holds the font paths for the text tests and shapes a line of text into a blob with its width and
 * cap height. shapeLine() splits the text by font, direction, script and language, and SkShaper
 * then drives BlobRunHandler: beginLine(), runInfo() for the runs, then runBuffer() and
 * commitRunBuffer() in turn for each run. The handler keeps the current run's clusters, glyph
 * count and start between those last two calls.
 */
#pragma once

#include "SkShaper.h"
#include "SkTextBlob.h"

#include <string>

// Fonts from the Debian packages the build installs.
inline const char* kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A run handler in the way the UI builds its single-line text runs: one blob,
// runs one after another on the baseline, clusters made relative to each run.
class BlobRunHandler : public SkShaper::RunHandler
{
public:
    // Keeps the pointer and not the bytes, so the text must outlive the shaping.
    explicit BlobRunHandler(const char* text) : utf8(text) {}

    void beginLine() override { pen = {0, 0}; maxCapHeight = 0; }
    void runInfo(const RunInfo& info) override
    {
        SkFontMetrics m;
        info.fFont.getMetrics(&m);
        // A line may mix fonts through fallback, so the tallest cap height among its runs is kept.
        maxCapHeight = std::max(maxCapHeight, m.fCapHeight);
    }
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override
    {
        const auto& run = builder.allocRunTextPos(info.fFont, int(info.glyphCount), int(info.utf8Range.size()));
        if (run.utf8text && utf8) std::copy_n(utf8 + info.utf8Range.begin(), info.utf8Range.size(), run.utf8text);
        clusters = run.clusters;
        glyphCount = info.glyphCount;
        runStart = info.utf8Range.begin();
        // The null is the offsets array: without one the shaper adds the offsets into the
        // positions, which already start at the pen.
        return {run.glyphs, run.points(), nullptr, run.clusters, pen};
    }
    void commitRunBuffer(const RunInfo& info) override
    {
        // The shaper writes clusters as offsets into the whole text. For a run that starts at byte
        // 7, cluster 10 becomes 3, an index into the run's own bytes.
        for (size_t i = 0; clusters && i < glyphCount; ++i) clusters[i] -= uint32_t(runStart);
        // The next run starts where this one ends, so after the last run pen.fX is the width of
        // the line.
        pen.fX += info.fAdvance.fX;
    }
    void commitLine() override {}

    // Returns null if no run was added.
    sk_sp<SkTextBlob> make() { return builder.make(); }

    SkPoint pen;
    float maxCapHeight = 0;

private:
    const char* utf8;
    SkTextBlobBuilder builder;
    uint32_t* clusters = nullptr;
    size_t glyphCount = 0, runStart = 0;
};

struct ShapedLine
{
    sk_sp<SkTextBlob> blob;
    float advance = 0;
    float capHeight = 0;
};

inline ShapedLine shapeLine(const std::string& text, const SkFont& font, const std::vector<SkShaper::Feature>& features = {})
{
    auto shaper = SkShaper::Make();
    const char* t = text.c_str();
    const size_t n = text.size();
    auto bidi = SkShaper::MakeBiDiRunIterator(t, n, 0xFE);
    auto lang = SkShaper::MakeStdLanguageRunIterator(t, n);
    auto script = SkShaper::MakeScriptRunIterator(t, n, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    // The family name and style matter for fallback only, when the given font lacks a character.
    auto fonts = SkShaper::MakeFontMgrRunIterator(t, n, font, SkFontMgr::RefDefault(), "Times", SkFontStyle::Bold(), lang.get());
    BlobRunHandler handler(t);
    // The width of 5000 keeps test texts on one line. A second line would call beginLine() again,
    // which resets the pen, so the runs would overlap and the advance would be that of the last
    // line.
    shaper->shape(t, n, *fonts, *bidi, *script, *lang, features.data(), features.size(), 5000, &handler);
    return {handler.make(), handler.pen.fX, handler.maxCapHeight};
}
