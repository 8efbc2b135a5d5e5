// Text and the panel drawing: parsing the compiled-in drawing and building
// every panel layer, shaping one value text with its unit glyph, laying out a
// three-line tooltip, and painting one popup-menu item.
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/ui/graphics/SkSurface.h"
#include "framework/ui/text/TextRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
// The installed fonts as the build lays them out, found before first use.
const bool dataHome = [] { return setenv("XDG_DATA_HOME", TWL_BENCH_XDG_DATA_HOME, 1) == 0; }();

// Builds eight layers per iteration: four parts of the drawing in each of two variants, with the
// English labels.
void BM_ParseDrawingAndBuildEveryPanelLayer(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each iteration, so nothing the object holds carries over from the last one.
        QeDrawingJSON drawing;
        const auto document = drawing.document();
        size_t elements = 0;
        for (const char* variant : {"default", "dark"})
        {
            elements += QeDrawingLayer::fromJSON((*document)["bg"], variant, {}).elements.size();
            elements += QeDrawingLayer::fromJSON((*document)["bg-adv"], variant, {}).elements.size();
            elements += QeDrawingLayer::fromJSON((*document)["clump-labels"]["en"], variant, {}).elements.size();
            elements += QeDrawingLayer::fromJSON((*document)["clump-labels-adv"]["en"], variant, {}).elements.size();
        }
        // The element count uses something from every layer, so the compiler cannot drop the
        // building as unused.
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(BM_ParseDrawingAndBuildEveryPanelLayer)->Unit(benchmark::kMillisecond);

// The style and the string are made once; each iteration shapes into a fresh TextRun, so no blob
// is reused from the last one.
void BM_ShapeValueTextWithUnitGlyph(benchmark::State& state)
{
    const QelTextStyle numbers(QelNumbers, 0xFF000000, 1, 0xFF111111, 0, 14);
    // The unit is one character of three UTF-8 bytes, which makes the text eight bytes long but
    // six characters.
    const std::string text = "440.0\xEE\xA0\x82"; // 440.0 and the Hz glyph
    for (auto _ : state)
    {
        TextRun run;
        run.shape(text, numbers, {0, 0});
        benchmark::DoNotOptimize(run.blob);
    }
}
BENCHMARK(BM_ShapeValueTextWithUnitGlyph)->Unit(benchmark::kMicrosecond);

// Covers the whole life of a paragraph: reset, adding the text, layout and destruction. The two
// newlines in the text force the three lines.
void BM_LayOutThreeLineTooltip(benchmark::State& state)
{
    const QelTextStyle regular(QelTextRegular, 0xFF000000, 0, 0xFF111111, 0, 14);
    const std::string text = "Rate of the tremolo in Hz or in note values when synced.\nHold Shift for fine steps.\n"
                             "Double-click to type a value.";
    for (auto _ : state)
    {
        QelParagraph paragraph;
        paragraph.reset(false);
        paragraph.addText(text, regular);
        // The height read below is a result of this layout, so the order matters.
        paragraph.layout(300);
        benchmark::DoNotOptimize(paragraph.getHeight());
    }
}
BENCHMARK(BM_LayOutThreeLineTooltip)->Unit(benchmark::kMicrosecond);

void BM_PaintOneMenuItem(benchmark::State& state)
{
    // Declared first so that JUCE is up before the look-and-feel and the menu item are made, and
    // is shut down only after they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    QelLookAndFeel lookAndFeel;
    juce::PopupMenu::Item item("Preferences");
    item.isTicked = true;
    // The surface draws into this memory without owning it: 240 * 24 pixels of four bytes, in rows
    // of 960 bytes.
    std::vector<uint32_t> pixels(240 * 24);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(240, 24, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), 240 * 4);
    for (auto _ : state)
    {
        // Wiped each time, as the same pixels are reused and translucent edges would otherwise
        // build up from one iteration to the next.
        surface->getCanvas()->clear(SK_ColorTRANSPARENT);
        lookAndFeel.drawMenuItem(surface->getCanvas(), {0, 0, 240, 24}, true, item, false);
    }
}
BENCHMARK(BM_PaintOneMenuItem)->Unit(benchmark::kMicrosecond);
} // namespace

// The setenv behind dataHome runs while the file's constants are initialised, so the font folder
// is set before this main starts any benchmark.
BENCHMARK_MAIN();
