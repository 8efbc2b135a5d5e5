#pragma once

#include "SkCanvas.h"
#include "SkImageInfo.h"
#include "SkRefCnt.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

// A raster surface over pixel memory that the caller owns and keeps alive for
// the surface's lifetime. BGRA and RGBA, 8 bits per channel, premultiplied.
class SkSurface : public SkRefCnt
{
public:
    // Null when the size is zero or negative, the colour or alpha type is not one
    // of those above, the memory is missing or the rows are too short or unaligned.
    static sk_sp<SkSurface> MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             const SkSurfaceProps* props = nullptr);

    ~SkSurface() override;

    SkCanvas* getCanvas() { return canvas.get(); }
    int width() const { return info.width(); }
    int height() const { return info.height(); }
    const SkImageInfo& imageInfo() const { return info; }
    // Draws this surface's pixels with their top left at (x, y) of the canvas.
    void draw(SkCanvas* canvas, float x, float y, const SkSamplingOptions& sampling, const SkPaint* paint);
    void draw(SkCanvas* canvas, float x, float y, const SkPaint* paint = nullptr) { draw(canvas, x, y, {}, paint); }

    cairo_surface_t* cairoSurface() const { return target; }

private:
    SkSurface(const SkImageInfo& info, cairo_surface_t* target);

    SkImageInfo info;
    cairo_surface_t* target;
    std::unique_ptr<SkCanvas> canvas;
};
