/*
 * Wraps the caller's pixel memory in a cairo image surface and gives it a canvas to draw with.
 * MakeRasterDirect checks the layout before the constructor opens a cairo context on that surface
 * for the canvas. The draw method goes the other way and paints these pixels onto another canvas.
 * Both sides share the red and blue swap flag, which tells draw whether the two memory layouts
 * differ.
 */
#include "SkSurface.h"

#include <cairo.h>

sk_sp<SkSurface> SkSurface::MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes, const SkSurfaceProps*)
{
    if (info.isEmpty() || pixels == nullptr) return nullptr;
    if (info.colorType() != kBGRA_8888_SkColorType && info.colorType() != kRGBA_8888_SkColorType) return nullptr;
    if (info.alphaType() != kPremul_SkAlphaType) return nullptr;
    // Cairo wants 32-bit rows; its limit on a side is 32767 pixels.
    if (info.width() > 32767 || info.height() > 32767) return nullptr;
    // With a width of 100 a row needs 400 bytes, so 396 is too short, 402 is not whole 32-bit
    // words and 404 passes. The upper limit keeps the int cast below from overflowing.
    if (rowBytes < info.minRowBytes() || rowBytes % 4 != 0 || rowBytes > size_t(INT32_MAX)) return nullptr;

    // Cairo's ARGB32 is a native-endian 32-bit word: B, G, R, A bytes on this
    // little-endian target, which is BGRA. RGBA memory is drawn with red and blue
    // swapped in every colour, so both layouts are drawn in place.
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                                  info.width(), info.height(), int(rowBytes));
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
    {
        // Cairo reports failure through an error surface rather than null, and that object is
        // released like a good one.
        cairo_surface_destroy(target);
        return nullptr;
    }
    return sk_sp<SkSurface>(new SkSurface(info, target));
}

SkSurface::SkSurface(const SkImageInfo& i, cairo_surface_t* t) : info(i), target(t)
{
    cairo_t* cr = cairo_create(target);
    canvas.reset(new SkCanvas(cr, info.colorType() == kRGBA_8888_SkColorType));
}

SkSurface::~SkSurface()
{
    canvas.reset();
    // Flushing puts pending drawing into the caller's memory. Finishing then cuts cairo off from
    // that memory even if someone else still holds a reference to the surface.
    cairo_surface_flush(target);
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
}

void SkSurface::draw(SkCanvas* dst, float x, float y, const SkSamplingOptions& sampling, const SkPaint* paint)
{
    if (dst == nullptr || !dst->canDraw() || !std::isfinite(x) || !std::isfinite(y)) return;
    cairo_surface_flush(target);
    cairo_surface_t* source = target;
    cairo_surface_t* converted = nullptr;
    if (dst->swapRB != canvas->swapRB)
    {
        // Different channel orders: draw from a copy with red and blue exchanged.
        const int w = width(), h = height();
        converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        const unsigned char* from = cairo_image_surface_get_data(target);
        unsigned char* to = cairo_image_surface_get_data(converted);
        const int fromStride = cairo_image_surface_get_stride(target), toStride = cairo_image_surface_get_stride(converted);
        cairo_surface_flush(converted);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
            {
                // The offset is computed as ptrdiff_t because stride times row can pass the int
                // range on a large surface.
                const unsigned char* s = from + ptrdiff_t(row) * fromStride + col * 4;
                unsigned char* d = to + ptrdiff_t(row) * toStride + col * 4;
                // Bytes 10, 20, 30, 255 become 30, 20, 10, 255. Alpha stays put, so the
                // premultiplied values remain right.
                d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
            }
        cairo_surface_mark_dirty(converted);
        source = converted;
    }
    cairo_t* cr = dst->cr;
    cairo_save(cr);
    cairo_set_source_surface(cr, source, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             sampling.filter == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    const SkBlendMode mode = paint ? paint->getBlendMode() : SkBlendMode::kSrcOver;
    cairo_set_operator(cr, mode == SkBlendMode::kClear ? CAIRO_OPERATOR_CLEAR
                           : mode == SkBlendMode::kSrc ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    // A path survives cairo_save, so one left over on the context would otherwise widen the clip.
    // The clip confines CLEAR and SOURCE, which would else change pixels outside the image.
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, width(), height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, paint ? std::clamp(paint->getAlphaf(), 0.0f, 1.0f) : 1.0);
    cairo_restore(cr);
    if (converted) cairo_surface_destroy(converted);
}
