/*
 * Provides the images the graphics tests draw into and compares them with PNG references. A test
 * image owns its pixel memory and a surface draws straight into it; the comparison copies those
 * pixels into a Cairo image, loads the reference in the same layout and counts the pixels that
 * differ too much. A missing reference is written only on request through an environment variable,
 * and a failed comparison saves the actual picture for inspection.
 */
#include "GoldenImage.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

TestImage::TestImage(int w, int h, SkColorType t) : width(w), height(h), type(t), pixels(size_t(w) * size_t(h), 0)
{
    // The surface keeps a pointer into pixels, so the vector must not be resized while the surface
    // is in use.
    surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, t, kPremul_SkAlphaType), pixels.data(), size_t(w) * 4);
}

std::array<int, 4> TestImage::rgba(int x, int y) const
{
    const auto* p = reinterpret_cast<const uint8_t*>(&pixels[size_t(y) * size_t(width) + size_t(x)]);
    if (type == kRGBA_8888_SkColorType) return {p[0], p[1], p[2], p[3]};
    // BGRA memory holds blue first, so bytes 2, 1, 0 give red, green, blue.
    return {p[2], p[1], p[0], p[3]};
}

GoldenResult compareWithReference(const TestImage& image, const std::string& name, int tolerance,
                                  double maxDifferingShare)
{
    const std::filesystem::path path = std::filesystem::path(TWL_GRAPHICS_REFERENCE_DIR) / (name + ".png");
    // Cairo's ARGB32 is the BGRA layout; an RGBA image is swizzled for the file.
    cairo_surface_t* actual = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_surface_flush(actual);
    uint8_t* data = cairo_image_surface_get_data(actual);
    const int stride = cairo_image_surface_get_stride(actual);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const auto c = image.rgba(x, y);
            uint8_t* d = data + y * stride + x * 4;
            d[0] = uint8_t(c[2]); d[1] = uint8_t(c[1]); d[2] = uint8_t(c[0]); d[3] = uint8_t(c[3]);
        }
    // Cairo must be told that its memory was written directly, before it uses the surface again.
    cairo_surface_mark_dirty(actual);

    GoldenResult result;
    // This and the next early return set only a message; ok keeps the value GoldenResult starts
    // with.
    if (!std::filesystem::exists(path))
    {
        const char* write = std::getenv("TWL_WRITE_GRAPHICS_REFERENCES");
        if (write && std::string(write) == "1")
        {
            cairo_surface_write_to_png(actual, path.c_str());
            result.message = "wrote new reference " + path.string() + "; look at it, then run again";
        }
        else
            result.message = "missing reference " + path.string();
        cairo_surface_destroy(actual);
        return result;
    }

    cairo_surface_t* expected = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(expected) != image.width || cairo_image_surface_get_height(expected) != image.height)
    {
        result.message = "reference unreadable or of another size: " + path.string();
        cairo_surface_destroy(expected);
        cairo_surface_destroy(actual);
        return result;
    }
    // A PNG without alpha loads in a format whose fourth byte is undefined. Painting it into
    // ARGB32 gives both images the same layout, and the source operator copies alpha instead of
    // blending.
    cairo_surface_t* e32 = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_t* cr = cairo_create(e32);
    cairo_set_source_surface(cr, expected, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(e32);

    const uint8_t* ed = cairo_image_surface_get_data(e32);
    const int es = cairo_image_surface_get_stride(e32);
    int worst = 0, bad = 0, wx = 0, wy = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            int diff = 0;
            // A pixel counts by its worst channel, alpha included: differences of 1, 0, 5 and 2
            // give 5.
            for (int c = 0; c < 4; ++c) diff = std::max(diff, std::abs(int(ed[y * es + x * 4 + c]) - int(data[y * stride + x * 4 + c])));
            if (diff > tolerance) ++bad;
            // The strict comparison keeps the first of equally bad pixels, in row order.
            if (diff > worst) { worst = diff; wx = x; wy = y; }
        }
    cairo_surface_destroy(e32);
    cairo_surface_destroy(expected);
    // The share is of all pixels: 0.001 of 128 x 128 would allow 16.
    result.ok = double(bad) <= maxDifferingShare * double(image.width) * double(image.height);
    if (!result.ok)
    {
        const std::string failed = (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
        cairo_surface_write_to_png(actual, failed.c_str());
        std::ostringstream s;
        s << name << ": " << bad << " pixels differ by more than " << tolerance << "; worst " << worst << " at (" << wx
          << ", " << wy << "); actual image in " << failed;
        result.message = s.str();
    }
    cairo_surface_destroy(actual);
    return result;
}
