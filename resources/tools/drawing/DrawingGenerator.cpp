// Writes the panel's drawing (QeDrawing.json.gz) and the translations file
// from panel.json and translations.json beside this file, the product's
// tables and the fonts in the resources folder.
//
//   twl_make_drawing [--out RESOURCES] [--fonts RESOURCES] [--previews DIR]
//
// RESOURCES defaults to the source tree's resources/ folder; --fonts to --out.
// --previews also writes the light and dark panel, a French and a Spanish
// panel, and a glyph sheet of each font as PNG images.

#include "PanelDrawing.h"
#include "ResourcePreviews.h"

#include "product/TWLProductIdentity.h"

#include "SkSurface.h"

#include <cairo.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
Json readJson(const fs::path& file)
{
    std::ifstream stream(file);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    try
    {
        return Json::parse(stream);
    }
    catch (const Json::parse_error& e)
    {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

template <typename Paint>
void writePng(const fs::path& file, int width, int height, Paint paint)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(width, height, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t(width) * 4);
    paint(surface->getCanvas());
    surface->getCanvas()->flush();
    fs::create_directories(file.parent_path());
    if (cairo_surface_write_to_png(surface->cairoSurface(), file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
}

void writePreviews(const fs::path& folder, const Json& drawing, const Json& translations, const DrawingFonts& fonts)
{
    Json merged = drawing;
    merged.update(translations, true);
    const struct { const char* name; bool dark; const char* language; } panels[] = {
        {"panel_light", false, "en"}, {"panel_dark", true, "en"}, {"panel_fr_light", false, "fr"}, {"panel_es_dark", true, "es"}};
    for (const auto& p : panels)
        writePng(folder / (std::string(p.name) + ".png"), panelPreviewWidth, panelPreviewHeight,
                 [&](SkCanvas* canvas) { drawPanelPreview(canvas, merged, p.dark, p.language); });
    for (const GlyphSheet& sheet : glyphSheets())
        writePng(folder / (sheet.name + ".png"), sheet.width, sheet.height,
                 [&](SkCanvas* canvas) { drawGlyphSheet(canvas, sheet.name, fonts); });
}

int run(int argc, char** argv)
{
    fs::path out = TWL_RESOURCES_DIR, fonts, previews;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc) throw std::runtime_error("usage: twl_make_drawing [--out DIR] [--fonts DIR] [--previews DIR]");
        if (arg == "--out") out = argv[++i];
        else if (arg == "--fonts") fonts = argv[++i];
        else if (arg == "--previews") previews = argv[++i];
        else throw std::runtime_error("unknown option " + arg);
    }
    if (fonts.empty()) fonts = out;

    const fs::path sources = fs::path(TWL_RESOURCES_DIR) / "tools" / "drawing";
    const Json source = readJson(sources / "panel.json");
    const Json translationTexts = readJson(sources / "translations.json");
    const DrawingFonts typefaces(fonts);

    // Build both before writing either: a fault leaves the old files as they were.
    const Json drawing = buildDrawing(source, typefaces);
    const Json translations = buildTranslations(source, translationTexts, typefaces);
    writeGzipAtomically(out / "QeDrawing.json.gz", "QeDrawing.json", drawing.dump());
    const fs::path translationsFile = fs::path(translationsPath).filename();
    writeGzipAtomically(out / "plugin" / translationsFile, translationsFile.stem().string(), translations.dump());
    if (!previews.empty()) writePreviews(previews, drawing, translations, typefaces);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cerr << "twl_make_drawing: " << e.what() << "\n";
        return 1;
    }
}
