#pragma once

#include "SkImageInfo.h"
#include "SkPaint.h"
#include "SkPath.h"

#include <functional>
#include <vector>

typedef struct _cairo cairo_t;
class SkFont;
class SkTextBlob;
class GrRecordingContext;

// Draws into the pixels of one raster surface. Cairo does the rasterising; this
// class keeps the state stack (matrix, clip, layers) in the shape the UI code expects.
class SkCanvas
{
public:
    ~SkCanvas();
    SkCanvas(const SkCanvas&) = delete;
    SkCanvas& operator=(const SkCanvas&) = delete;

    // State: the save count starts at 1; restore never goes below it.
    int save();
    int saveLayer(const SkRect* bounds, const SkPaint* paint);
    int saveLayer(const SkRect& bounds, const SkPaint* paint) { return saveLayer(&bounds, paint); }
    int saveLayerAlpha(const SkRect* bounds, unsigned alpha);
    void restore();
    void restoreToCount(int count);
    int getSaveCount() const { return int(states.size()); }

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void rotate(float degrees);
    void rotate(float degrees, float px, float py);
    void skew(float sx, float sy);
    void concat(const SkMatrix& m);
    void setMatrix(const SkMatrix& m);
    void resetMatrix() { setMatrix(SkMatrix()); }
    SkMatrix getTotalMatrix() const { return states.back().matrix; }
    SkM44 getLocalToDevice() const { return SkM44(states.back().matrix); }

    void clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias);
    void clipRect(const SkRect& rect, bool doAntiAlias = false) { clipRect(rect, SkClipOp::kIntersect, doAntiAlias); }
    void clipRRect(const SkRRect& rrect, SkClipOp op, bool doAntiAlias);
    void clipRRect(const SkRRect& rrect, bool doAntiAlias = false) { clipRRect(rrect, SkClipOp::kIntersect, doAntiAlias); }
    void clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias);
    void clipPath(const SkPath& path, bool doAntiAlias = false) { clipPath(path, SkClipOp::kIntersect, doAntiAlias); }
    // Device bounds of the clip, rounded outwards.
    SkIRect getDeviceClipBounds() const;

    void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawColor(const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void clear(SkColor color) { drawColor(color, SkBlendMode::kSrc); }
    void drawPaint(const SkPaint& paint);
    void drawRect(const SkRect& rect, const SkPaint& paint);
    void drawRRect(const SkRRect& rrect, const SkPaint& paint);
    void drawOval(const SkRect& oval, const SkPaint& paint);
    void drawCircle(float cx, float cy, float radius, const SkPaint& paint);
    void drawCircle(SkPoint center, float radius, const SkPaint& paint) { drawCircle(center.fX, center.fY, radius, paint); }
    // Angles in degrees, clockwise from the positive x axis.
    void drawArc(const SkRect& oval, float startAngle, float sweepAngle, bool useCenter, const SkPaint& paint);
    // Lines are always stroked, whatever the paint's style.
    void drawLine(float x0, float y0, float x1, float y1, const SkPaint& paint);
    void drawLine(SkPoint p0, SkPoint p1, const SkPaint& paint) { drawLine(p0.fX, p0.fY, p1.fX, p1.fY, paint); }
    void drawPath(const SkPath& path, const SkPaint& paint);
    void drawTextBlob(const SkTextBlob* blob, float x, float y, const SkPaint& paint);
    void drawTextBlob(const sk_sp<SkTextBlob>& blob, float x, float y, const SkPaint& paint) { drawTextBlob(blob.get(), x, y, paint); }
    void drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, float x, float y,
                        const SkFont& font, const SkPaint& paint);

    SkISize getBaseLayerSize() const;
    // The base layer's size and channel order.
    SkImageInfo imageInfo() const;
    // Raster only: there is never a GPU context.
    GrRecordingContext* recordingContext() const { return nullptr; }
    void flush();

private:
    friend class SkSurface;
    struct State
    {
        SkMatrix matrix;
        bool degenerate = false;   // matrix cannot be inverted: nothing is drawn
        bool isLayer = false;
        float layerAlpha = 1;
        SkBlendMode layerMode = SkBlendMode::kSrcOver;
        sk_sp<SkImageFilter> layerFilter;
    };

    SkCanvas(cairo_t* context, bool swapRedBlue);

    void applyMatrix(const SkMatrix& m);
    bool canDraw() const;
    void applyClip(const SkPath& devicePathInUserSpace, SkClipOp op, bool aa);
    // Sets colour or shader, blend mode and anti-aliasing of a paint on a context.
    void setSource(cairo_t* cr, const SkPaint& paint) const;
    void drawGeometry(const SkPath& path, const SkPaint& paint, bool forceStroke);
    void strokeOrFill(cairo_t* cr, const SkPath& path, const SkPaint& paint, bool stroke) const;
    void drawBlurred(const SkRect& deviceBounds, float deviceSigma, const SkPaint& paint,
                     const std::function<void(cairo_t*)>& coverage);
    void applyDropShadow(const SkImageFilter& filter, void* groupPattern);
    void drawGlyphs(const SkFont& font, const uint16_t* glyphs, const SkPoint* positions, size_t count,
                    SkPoint origin, const SkPaint& paint);

    cairo_t* cr;
    bool swapRB;
    std::vector<State> states;
    SkPath scratch; // a circle's path, its storage kept from one circle to the next
};
