#pragma once

#include "SkSurface.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// A premultiplied BGRA or RGBA image in memory the test owns, with its surface.
struct TestImage
{
    TestImage(int width, int height, SkColorType type = kBGRA_8888_SkColorType);

    int width, height;
    SkColorType type;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;

    SkCanvas* canvas() { return surface->getCanvas(); }
    // Channels of one pixel as (r, g, b, a), premultiplied, whatever the layout.
    std::array<int, 4> rgba(int x, int y) const;
};

struct GoldenResult
{
    bool ok = false;
    std::string message;
};

// Compares the image with tests/data/graphics/<name>.png: every channel of every
// pixel within `tolerance`. A missing reference is written only when the
// environment asks for it (TWL_WRITE_GRAPHICS_REFERENCES=1) and the test then
// fails, so that a new reference is looked at before it is trusted; an existing
// reference is never overwritten. `maxDifferingShare` lets that share of the
// pixels (0 to 1) exceed the tolerance, for pictures whose edges a rasteriser
// may place a pixel apart.
GoldenResult compareWithReference(const TestImage& image, const std::string& name, int tolerance = 3,
                                  double maxDifferingShare = 0);
