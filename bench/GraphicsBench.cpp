// Paints a scene the size of the plug-in's panel (822 x 404) into a raster
// surface: about 200 draw calls, a quarter of them text. One frame per
// iteration; items per second is frames per second on one core.
#include "SkShaper.h"
#include "SkSurface.h"
#include "SkTextBlob.h"
#include "textlayout/Paragraph.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 822, kHeight = 404;

// Gathers the glyph runs of one shaping call into a single text blob. For each run the shaper asks
// runBuffer for storage, writes glyph ids and positions into it, then calls commitRunBuffer, which
// moves the pen on so that the next run starts where this one ended.
class BlobHandler : public SkShaper::RunHandler
{
public:
    void beginLine() override {}
    void runInfo(const RunInfo&) override {}
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override
    {
        // The arrays belong to the builder and stay valid only until its next call, so each run
        // must be filled before the next is allocated.
        const auto& run = builder.allocRunTextPos(info.fFont, int(info.glyphCount), 0);
        // The two nulls decline separate offsets and cluster indices. The pen goes in as the run's
        // origin, so the positions written are relative to the whole blob and not to the run.
        return {run.glyphs, run.points(), nullptr, nullptr, pen};
    }
    // The pen moves in x only and commitLine does not reset it, so the handler suits text that
    // stays on one line: a wrapped line would carry on to the right on the same baseline.
    void commitRunBuffer(const RunInfo& info) override { pen.fX += info.fAdvance.fX; }
    void commitLine() override {}
    SkTextBlobBuilder builder;
    SkPoint pen{};
};

// Shapes the text with the given font and returns it as a blob. The builder gives back a null blob
// if no run was allocated, as with empty text.
sk_sp<SkTextBlob> shape(const std::string& text, const SkFont& font)
{
    auto shaper = SkShaper::Make();
    // The iterators and the shaper all work on this pointer, so the text must stay unchanged until
    // shape() returns.
    const char* t = text.c_str();
    auto bidi = SkShaper::MakeBiDiRunIterator(t, text.size(), 0xFE);
    auto lang = SkShaper::MakeStdLanguageRunIterator(t, text.size());
    auto script = SkShaper::MakeScriptRunIterator(t, text.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
    // Splits the text by font: the given one where it has the glyph, otherwise a fallback from the
    // system's font manager.
    auto fonts = SkShaper::MakeFontMgrRunIterator(t, text.size(), font, SkFontMgr::RefDefault(), "Times", SkFontStyle::Bold(), lang.get());
    BlobHandler h;
    // The width of 5000 is far more than a short label needs at 13 points, so no line breaks
    // arise, which BlobHandler relies on.
    shaper->shape(t, text.size(), *fonts, *bidi, *script, *lang, 5000, &h);
    return h.builder.make();
}

void BM_PanelFrame(benchmark::State& state)
{
    // The surface draws straight into this memory without owning it, so the vector is declared
    // first and outlives it. A row is 822 * 4 = 3288 bytes, with no padding.
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(kWidth, kHeight, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), kWidth * 4);
    SkFont font(SkTypeface::MakeFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 13);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    font.setSubpixel(true);
    // Value texts are shaped once and drawn as blobs every frame, as the UI does.
    std::vector<sk_sp<SkTextBlob>> labels;
    for (int i = 0; i < 23; ++i) labels.push_back(shape("Param " + std::to_string(i) + " 12.5 dB", font));

    auto provider = sk_make_sp<skia::textlayout::TypefaceFontProvider>();
    // Registers the labels' typeface under the alias that the text style asks for below, so the
    // paragraph finds it by name.
    provider->registerTypeface(font.refTypeface(), SkString("Panel"));
    auto collection = sk_make_sp<skia::textlayout::FontCollection>();
    collection->setAssetFontManager(provider);
    collection->setDefaultFontManager(SkFontMgr::RefDefault());
    skia::textlayout::TextStyle ts;
    ts.setFontFamilies({SkString("Panel")});
    ts.setColor(0xFF202020);
    auto builder = skia::textlayout::ParagraphBuilder::make({}, collection);
    builder->pushStyle(ts);
    builder->addText("Rate follows the host tempo when Tempo Sync is on.");
    auto paragraph = builder->Build();
    // Layout has to come before painting. It is done once here, so the loop measures the painting
    // of the paragraph alone.
    paragraph->layout(200);

    SkPaint fill, stroke, blurred;
    fill.setAntiAlias(true);
    stroke.setAntiAlias(true);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(2);
    blurred.setAntiAlias(true);
    blurred.setColor(0x40000000);
    blurred.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(2), true));
    const SkPoint gpts[2] = {{0, 0}, {0, float(kHeight)}};
    const SkColor gcols[2] = {0xFFF7F7F7, 0xFFD0D0D0};
    SkPaint background;
    background.setShader(SkGradientShader::MakeLinear(gpts, gcols, nullptr, 2, SkTileMode::kClamp));

    for (auto _ : state)
    {
        SkCanvas* c = surface->getCanvas();
        c->clear(SK_ColorTRANSPARENT);
        c->drawPaint(background);
        int calls = 2;
        for (int i = 0; i < 23; ++i)
        {
            // Eight cells to a row, 100 apart, with rows 120 apart. The last, i = 22, is column 6
            // of row 2, at x = 612 and y = 260; its lowest line ends at y = 356, just above the
            // paragraph at 360.
            const float x = 12 + float(i % 8) * 100, y = 20 + float(i / 8) * 120;
            c->save();
            c->translate(x, y);
            // The shadow goes first, shifted by (1, 3), so that the plate drawn next leaves only
            // its lower and right edges showing.
            c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(1, 3, 84, 84), 8, 8), blurred);
            fill.setColor(0xFFE8ECF0);
            c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeWH(84, 84), 8, 8), fill);
            // The cells share the fill and stroke paints, so the colour has to be set again before
            // each use.
            stroke.setColor(0xFF8090A0);
            c->drawArc(SkRect::MakeXYWH(17, 10, 50, 50), 135, 270, false, stroke);
            stroke.setColor(0xFF2080D0);
            // The value arc lies over the 270 degree track from the same start. Its sweep grows
            // from 20 degrees at i = 0 to 240 at i = 22, so it never passes the track's end.
            c->drawArc(SkRect::MakeXYWH(17, 10, 50, 50), 135, float(20 + 10 * i), false, stroke);
            fill.setColor(0xFF303030);
            c->drawCircle(42, 35, 4, fill);
            c->drawLine(0, 96, 84, 96, stroke);
            c->drawTextBlob(labels[size_t(i)], 4, 78, fill);
            c->restore();
            calls += 9;
        }
        paragraph->paint(c, 600, 360);
        c->flush();
        benchmark::DoNotOptimize(pixels.data());
        state.counters["draw_calls"] = calls + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
