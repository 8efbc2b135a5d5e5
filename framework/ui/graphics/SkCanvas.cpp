/*
 * Draws shapes, clips and layers on a cairo context behind a Skia-style interface. Two stacks run
 * in step: states holds the matrix and layer settings, cairo's own save stack holds the clip and
 * cairo's copy of the matrix, so a push or pop must touch both. Shapes become paths and pass
 * through drawGeometry, which fills and strokes them directly or, with a mask filter, has
 * drawBlurred render them to an alpha mask first. A layer collects drawing in a cairo group until
 * restore composites it. While the current matrix is unusable, shapes and paints draw nothing.
 */
#include "SkCanvas.h"

#include "internal/Blur.h"
#include "internal/CairoBridge.h"

#include <cairo.h>

namespace
{
cairo_operator_t toOperator(SkBlendMode mode)
{
    switch (mode)
    {
        case SkBlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
        case SkBlendMode::kSrc: return CAIRO_OPERATOR_SOURCE;
        case SkBlendMode::kSrcOver: return CAIRO_OPERATOR_OVER;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_line_join_t toJoin(SkPaint::Join j)
{
    switch (j)
    {
        case SkPaint::kRound_Join: return CAIRO_LINE_JOIN_ROUND;
        case SkPaint::kBevel_Join: return CAIRO_LINE_JOIN_BEVEL;
        case SkPaint::kMiter_Join: return CAIRO_LINE_JOIN_MITER;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t toCap(SkPaint::Cap c)
{
    switch (c)
    {
        case SkPaint::kRound_Cap: return CAIRO_LINE_CAP_ROUND;
        case SkPaint::kSquare_Cap: return CAIRO_LINE_CAP_SQUARE;
        case SkPaint::kButt_Cap: return CAIRO_LINE_CAP_BUTT;
    }
    return CAIRO_LINE_CAP_BUTT;
}

// A matrix without an inverse, such as a scale by 0, must not reach cairo: it would put the
// context into an error state that lasts, and later drawing would be lost too.
bool usable(const SkMatrix& m)
{
    return m.isFinite() && m.invert(nullptr);
}

// Longest side of a mask in pixels; a blur or shadow that needs more is left out. At one byte a
// pixel the largest mask takes 256 MiB.
constexpr int kMaxMaskSide = 16384;
} // namespace

// The canvas takes over the caller's reference to the context, which the destructor gives up. The
// State pushed here is the one restore refuses to pop, so states.back() has an entry to refer to.
SkCanvas::SkCanvas(cairo_t* context, bool swapRedBlue) : cr(context), swapRB(swapRedBlue)
{
    states.push_back(State());
}

SkCanvas::~SkCanvas()
{
    cairo_destroy(cr);
}

// The count is read before the push, so passing it to restoreToCount undoes this save and whatever
// was stacked on it. The layer marks are cleared in the copy: inside a layer, restore would
// otherwise pop a group that this save did not push.
int SkCanvas::save()
{
    const int count = getSaveCount();
    State s = states.back();
    s.isLayer = false;
    s.layerFilter = nullptr;
    states.push_back(s);
    cairo_save(cr);
    return count;
}

// The paint's alpha, blend mode and filter only take effect at restore, so they wait in the State.
// A null paint means opaque, source-over and no filter.
int SkCanvas::saveLayer(const SkRect* bounds, const SkPaint* paint)
{
    const int count = getSaveCount();
    State s = states.back();
    s.isLayer = true;
    s.layerAlpha = paint ? std::clamp(paint->getAlphaf(), 0.0f, 1.0f) : 1.0f;
    s.layerMode = paint ? paint->getBlendMode() : SkBlendMode::kSrcOver;
    s.layerFilter = paint ? sk_ref_sp(paint->getImageFilter()) : nullptr;
    states.push_back(s);
    cairo_save(cr);
    // Without a shadow the layer cannot reach outside its bounds; a shadow may
    // reach outside them, so the bounds only limit drawing into the layer then.
    if (bounds && bounds->isFinite() && !s.degenerate)
    {
        cairo_new_path(cr);
        cairo_rectangle(cr, bounds->fLeft, bounds->fTop, bounds->width(), bounds->height());
        cairo_clip(cr);
    }
    // Pushed after the clip, because cairo sizes the group's surface to the clip in force. The
    // cairo_save above lies outside the group, so restore can drop the bounds clip before it
    // composites.
    cairo_push_group(cr);
    return count;
}

int SkCanvas::saveLayerAlpha(const SkRect* bounds, unsigned alpha)
{
    SkPaint paint;
    paint.setAlpha(alpha);
    return saveLayer(bounds, &paint);
}

void SkCanvas::restore()
{
    if (states.size() <= 1) return;
    // The layer's State leaves the stack before compositing, so applyDropShadow finds in
    // states.back() the matrix that was current at saveLayer, not one set inside the layer.
    State top = std::move(states.back());
    states.pop_back();
    if (!top.isLayer)
    {
        cairo_restore(cr);
        return;
    }
    // The group has to be popped before cairo_restore, the reverse of the order in saveLayer. The
    // save that follows keeps the identity matrix, source and operator used for compositing from
    // leaking to the caller.
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_restore(cr);
    cairo_save(cr);
    // Composite in device space: the group's pixels already carry the transform.
    cairo_identity_matrix(cr);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(group, &identity);
    if (top.layerFilter && !top.degenerate)
    {
        // The shadow and the layer form one image, which then takes the layer's alpha.
        cairo_push_group(cr);
        applyDropShadow(*top.layerFilter, group);
        cairo_set_source(cr, group);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
        cairo_pattern_t* shadowed = cairo_pop_group(cr);
        cairo_pattern_destroy(group);
        group = shadowed;
        cairo_pattern_set_matrix(group, &identity);
    }
    cairo_set_source(cr, group);
    cairo_set_operator(cr, toOperator(top.layerMode));
    // The alpha is applied once to the finished picture: two overlapping opaque shapes in a layer
    // of alpha 0.5 come out evenly at 0.5, without the lower one showing through.
    cairo_paint_with_alpha(cr, top.layerAlpha);
    cairo_restore(cr);
    cairo_pattern_destroy(group);
}

void SkCanvas::restoreToCount(int count)
{
    while (getSaveCount() > std::max(count, 1)) restore();
}

// An unusable matrix is recorded but not given to cairo, which keeps its last good one. canDraw
// then answers false until a usable matrix is set or restore brings one back.
void SkCanvas::applyMatrix(const SkMatrix& m)
{
    State& s = states.back();
    s.matrix = m;
    s.degenerate = !usable(m);
    if (!s.degenerate)
    {
        const cairo_matrix_t c = twlgfx::toCairo(m);
        cairo_set_matrix(cr, &c);
    }
}

void SkCanvas::translate(float dx, float dy) { concat(SkMatrix::Translate(dx, dy)); }
void SkCanvas::scale(float sx, float sy) { concat(SkMatrix::Scale(sx, sy)); }
void SkCanvas::rotate(float degrees) { concat(SkMatrix::RotateDeg(degrees)); }
void SkCanvas::rotate(float degrees, float px, float py) { concat(SkMatrix::RotateDeg(degrees, {px, py})); }
void SkCanvas::skew(float sx, float sy) { concat(SkMatrix::MakeAll(1, sx, 0, sy, 1, 0, 0, 0, 1)); }
// The new matrix acts on points before the current one. After translate(10, 0) and scale(2, 2),
// the point (1, 1) is scaled to (2, 2) and then moved to (12, 2).
void SkCanvas::concat(const SkMatrix& m) { applyMatrix(SkMatrix::Concat(states.back().matrix, m)); }
void SkCanvas::setMatrix(const SkMatrix& m) { applyMatrix(m); }

bool SkCanvas::canDraw() const { return !states.back().degenerate; }

// Clips only ever shrink: cairo_clip intersects with the clip in force, and a restore is what
// widens it again. The antialias setting stays on the context, but setSource sets it anew for the
// next draw.
void SkCanvas::applyClip(const SkPath& path, SkClipOp op, bool aa)
{
    cairo_new_path(cr);
    cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    if (!path.isFinite() || !canDraw())
    {
        // A clip that cannot be placed leaves nothing visible.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, 0, 0, 0, 0);
        cairo_restore(cr);
        cairo_clip(cr);
        return;
    }
    if (op == SkClipOp::kDifference)
    {
        // Everything but the shape: the surface's rectangle with the shape cut out by even-odd filling.
        const SkISize size = getBaseLayerSize();
        // cairo transforms points as they are added, and save and restore leave the path alone. So
        // the frame can be laid in device pixels and the shape in user space, within one path. For
        // a 100 × 50 surface the frame runs from (-1, -1) to (101, 51).
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, -1, -1, size.width() + 2, size.height() + 2);
        cairo_restore(cr);
        cairo_new_sub_path(cr);
        twlgfx::appendPath(cr, path);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    else
    {
        twlgfx::appendPath(cr, path);
        cairo_set_fill_rule(cr, path.getFillType() == SkPathFillType::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    }
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool aa)
{
    SkPath p;
    // Swapped edges are put in order first. A rect that is not finite becomes a path that is not
    // finite, which sends applyClip to its nothing-visible branch; an empty path with kDifference
    // would cut out nothing instead.
    if (rect.isFinite()) p.addRect(rect.makeSorted());
    else p.moveTo(NAN, NAN);
    applyClip(p, op, aa);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool aa)
{
    SkPath p;
    p.addRRect(rrect);
    applyClip(p, op, aa);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool aa) { applyClip(path, op, aa); }

SkIRect SkCanvas::getDeviceClipBounds() const
{
    double x1, y1, x2, y2;
    cairo_save(cr);
    // cairo reports clip extents in user space, so the identity matrix is what makes them device
    // pixels. They are rounded outwards: 1.2 to 8.5 becomes 1 to 9.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return {int(std::floor(x1)), int(std::floor(y1)), int(std::ceil(x2)), int(std::ceil(y2))};
}

// The context's target is the surface's own image, whatever layer is open.
SkISize SkCanvas::getBaseLayerSize() const
{
    cairo_surface_t* target = cairo_get_target(cr);
    return {cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
}

SkImageInfo SkCanvas::imageInfo() const
{
    const SkISize size = getBaseLayerSize();
    return SkImageInfo::Make(size.width(), size.height(), swapRB ? kRGBA_8888_SkColorType : kBGRA_8888_SkColorType,
                             kPremul_SkAlphaType);
}

void SkCanvas::flush() { cairo_surface_flush(cairo_get_target(cr)); }

void SkCanvas::setSource(cairo_t* c, const SkPaint& paint) const
{
    const float alpha = std::clamp(paint.getAlphaf(), 0.0f, 1.0f);
    // With swapRB, red is handed to cairo as blue and the other way round. The bytes cairo stores
    // as B, G, R, A on a little-endian machine then read as R, G, B, A, the order imageInfo
    // reports.
    auto rgbaOf = [this](const SkColor4f& col, float a, double out[4]) {
        out[0] = swapRB ? col.fB : col.fR;
        out[1] = col.fG;
        out[2] = swapRB ? col.fR : col.fB;
        out[3] = std::clamp(col.fA, 0.0f, 1.0f) * a;
    };
    const SkShader* shader = paint.getShader();
    if (shader && !shader->stops.empty())
    {
        cairo_pattern_t* pat = cairo_pattern_create_linear(shader->start.fX, shader->start.fY, shader->end.fX, shader->end.fY);
        auto addStop = [&](double pos, const SkColor4f& col) {
            double v[4];
            rgbaOf(col, alpha, v);
            cairo_pattern_add_color_stop_rgba(pat, pos, v[0], v[1], v[2], v[3]);
        };
        const auto& stops = shader->stops;
        for (size_t i = 0; i < stops.size(); ++i)
        {
            addStop(stops[i].position, stops[i].colour);
            if (i + 1 == stops.size()) break;
            const SkColor4f& a = stops[i].colour;
            const SkColor4f& b = stops[i + 1].colour;
            if (a.fA == b.fA) continue;
            // Colours blend unpremultiplied; extra stops keep the rasteriser's own
            // interpolation from darkening a fade towards transparent.
            constexpr int kSteps = 16;
            for (int k = 1; k < kSteps; ++k)
            {
                // Between stops at 0.25 and 0.75, step 8 has t = 0.5 and lands at 0.5 with the
                // halfway colour. The 15 extra stops are added only where alpha changes; with
                // equal alphas cairo's own blend gives the same result.
                const float t = float(k) / kSteps;
                const SkColor4f mid{a.fR + (b.fR - a.fR) * t, a.fG + (b.fG - a.fG) * t, a.fB + (b.fB - a.fB) * t,
                                    a.fA + (b.fA - a.fA) * t};
                addStop(stops[i].position + (stops[i + 1].position - stops[i].position) * t, mid);
            }
        }
        switch (shader->tileMode)
        {
            case SkTileMode::kClamp: cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD); break;
            case SkTileMode::kRepeat: cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT); break;
            case SkTileMode::kMirror: cairo_pattern_set_extend(pat, CAIRO_EXTEND_REFLECT); break;
            case SkTileMode::kDecal: cairo_pattern_set_extend(pat, CAIRO_EXTEND_NONE); break;
        }
        // A cairo pattern matrix maps user space to the pattern, the opposite way to localMatrix,
        // so a gradient enlarged by 2 needs 0.5 here. Without an inverse the gradient stays
        // unmapped.
        SkMatrix inverse;
        if (!shader->localMatrix.isIdentity() && shader->localMatrix.invert(&inverse))
        {
            const cairo_matrix_t m = twlgfx::toCairo(inverse);
            cairo_pattern_set_matrix(pat, &m);
        }
        cairo_set_source(c, pat);
        cairo_pattern_destroy(pat);
    }
    else
    {
        double v[4];
        // The colour already carries the paint's alpha, so the factor is 1; passing alpha here
        // would turn 0.5 into 0.25. Gradient stops have alphas of their own and do take the
        // factor.
        rgbaOf(paint.getColor4f(), 1.0f, v);
        cairo_set_source_rgba(c, v[0], v[1], v[2], v[3]);
    }
    cairo_set_operator(c, toOperator(paint.getBlendMode()));
    cairo_set_antialias(c, paint.isAntiAlias() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

// Works on any context, so the same code serves the canvas and the blur masks. The source must be
// set beforehand; the path is used up by the call.
void SkCanvas::strokeOrFill(cairo_t* c, const SkPath& path, const SkPaint& paint, bool stroke) const
{
    cairo_new_path(c);
    twlgfx::appendPath(c, path, stroke ? twlgfx::PathUse::other : twlgfx::PathUse::fill);
    if (!stroke)
    {
        cairo_set_fill_rule(c, path.getFillType() == SkPathFillType::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(c);
        cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
        return;
    }
    cairo_set_line_join(c, toJoin(paint.getStrokeJoin()));
    cairo_set_line_cap(c, toCap(paint.getStrokeCap()));
    cairo_set_miter_limit(c, std::max(1.0f, paint.getStrokeMiter()));
    if (paint.getStrokeWidth() == 0)
    {
        // Hairline: one device pixel whatever the transform; the path is already in device space.
        cairo_matrix_t saved;
        cairo_get_matrix(c, &saved);
        cairo_identity_matrix(c);
        cairo_set_line_width(c, 1.0);
        cairo_stroke(c);
        cairo_set_matrix(c, &saved);
    }
    else
    {
        // cairo measures the width under the matrix in force when stroking, so width 3 under a
        // scale of 2 covers 6 pixels.
        cairo_set_line_width(c, paint.getStrokeWidth());
        cairo_stroke(c);
    }
}

// All shapes end here. Paths that are empty or not finite draw nothing, and a path effect that
// declines leaves the source path in use. With a style that does both, the stroke goes over the
// fill.
void SkCanvas::drawGeometry(const SkPath& source, const SkPaint& paint, bool forceStroke)
{
    if (!canDraw() || !source.isFinite() || source.isEmpty()) return;
    const SkPath* path = &source;
    SkPath effected;
    if (paint.getPathEffect() && paint.getPathEffect()->filterPath(&effected, source)) path = &effected;

    const bool stroke = forceStroke || paint.getStyle() != SkPaint::kFill_Style;
    const bool fill = !forceStroke && paint.getStyle() != SkPaint::kStroke_Style;
    const SkMaskFilter* blur = paint.getMaskFilter();
    if (blur)
    {
        const SkMatrix& m = states.back().matrix;
        SkRect bounds = path->getBounds();
        // A generous allowance for mitred corners: width 4 and miter limit 4 pad by 16, while a
        // tip reaches at most 8 from the path. Hairlines count as width 1.
        const float pad = stroke ? std::max(paint.getStrokeWidth(), 1.0f) * std::max(paint.getStrokeMiter(), 1.0f) : 0.0f;
        bounds.outset(pad, pad);
        // The mask is blurred in device pixels, so a sigma of 2 that follows the matrix becomes 6
        // under a scale of 3; otherwise it stays 2 at every zoom.
        const float sigma = blur->respectCTM ? blur->sigma * m.getMaxScale() : blur->sigma;
        // Fill and stroke go into one mask, so they blur as a single silhouette and the colour is
        // applied once.
        drawBlurred(m.mapRect(bounds), sigma, paint, [&](cairo_t* c) {
            if (fill) strokeOrFill(c, *path, paint, false);
            if (stroke) strokeOrFill(c, *path, paint, true);
        });
        return;
    }
    setSource(cr, paint);
    if (fill) strokeOrFill(cr, *path, paint, false);
    if (stroke) strokeOrFill(cr, *path, paint, true);
}

void SkCanvas::drawBlurred(const SkRect& deviceBounds, float sigma, const SkPaint& paint,
                           const std::function<void(cairo_t*)>& coverage)
{
    // A Gaussian has all but faded out at three sigmas; a sigma of 4 gives a margin of 14 pixels.
    const float margin = std::ceil(3.0f * sigma) + 2.0f;
    SkRect area = deviceBounds.makeOutset(margin, margin);
    const SkIRect clip = getDeviceClipBounds();
    // The clip is widened by the margin as well, since a shape just outside it can still blur into
    // view. Whatever lies farther off is not rendered, which keeps the mask small.
    if (!area.intersect(SkRect::MakeLTRB(clip.fLeft - margin, clip.fTop - margin, clip.fRight + margin, clip.fBottom + margin)))
        return;
    const int ox = int(std::floor(area.fLeft)), oy = int(std::floor(area.fTop));
    const int w = int(std::ceil(area.fRight)) - ox, h = int(std::ceil(area.fBottom)) - oy;
    if (w <= 0 || h <= 0 || w > kMaxMaskSide || h > kMaxMaskSide) return;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    // Puts device pixel (ox, oy) at the mask's corner: with ox 40, device column 50 is mask column
    // 10. The user matrix is added after the shift so that points pass through it first.
    cairo_translate(mc, -ox, -oy);
    const cairo_matrix_t user = twlgfx::toCairo(states.back().matrix);
    cairo_transform(mc, &user);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_set_antialias(mc, paint.isAntiAlias() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    coverage(mc);
    cairo_destroy(mc);
    // cairo must finish its drawing before the bytes are changed directly, and be told afterwards
    // that they changed.
    cairo_surface_flush(mask);
    twlgfx::gaussianBlurA8(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask), sigma, sigma);
    cairo_surface_mark_dirty(mask);

    // The source is set before the identity matrix, because cairo ties a pattern to the user space
    // in force at that moment; the other way round, a gradient would lose the shape's transform.
    setSource(cr, paint);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, ox, oy);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

// Runs inside the group that restore has pushed, under the identity matrix, and before the layer
// itself is painted, so the shadow lies beneath it. The pattern stays the caller's, and the
// surface taken from it is only borrowed.
void SkCanvas::applyDropShadow(const SkImageFilter& filter, void* groupPattern)
{
    cairo_surface_t* group = nullptr;
    if (cairo_pattern_get_surface(static_cast<cairo_pattern_t*>(groupPattern), &group) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(group);
    double gx = 0, gy = 0;
    cairo_surface_get_device_offset(group, &gx, &gy);
    const int gw = cairo_image_surface_get_width(group), gh = cairo_image_surface_get_height(group);
    if (gw <= 0 || gh <= 0) return;

    const SkMatrix& m = states.back().matrix;
    const float scale = m.getMaxScale();
    const float sx = filter.sigmaX * scale, sy = filter.sigmaY * scale;
    const int margin = int(std::ceil(3.0f * std::max(sx, sy))) + 2;
    // Sigmas of 2 give a margin of 8, so a group 100 wide gets a mask of 116.
    const int w = gw + 2 * margin, h = gh + 2 * margin;
    if (w > kMaxMaskSide || h > kMaxMaskSide) return;

    // The group's alpha, framed by a transparent margin the blur can spread into.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    // With the offset at zero, the group's first pixel lands exactly at (margin, margin). The
    // offset must be put back afterwards, since restore paints the same group next.
    cairo_surface_set_device_offset(group, 0, 0);
    cairo_set_source_surface(mc, group, margin, margin);
    cairo_paint(mc);
    cairo_destroy(mc);
    cairo_surface_set_device_offset(group, gx, gy);
    cairo_surface_flush(mask);
    twlgfx::gaussianBlurA8(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask), sx, sy);
    cairo_surface_mark_dirty(mask);

    // The group surface's origin sits at minus its device offset on the canvas.
    const SkPoint offset = {m.getScaleX() * filter.dx + m.getSkewX() * filter.dy, m.getSkewY() * filter.dx + m.getScaleY() * filter.dy};
    SkPaint shadow;
    shadow.setColor(filter.color);
    setSource(cr, shadow);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    // For a group starting at column 30, gx is -30; with margin 8 and a shadow moved by 6, the
    // mask goes to 30 - 8 + 6 = 28. The filter's dx and dy were turned and scaled by the matrix
    // but not translated.
    cairo_mask_surface(cr, mask, -gx - margin + offset.fX, -gy - margin + offset.fY);
    cairo_surface_destroy(mask);
}

void SkCanvas::drawColor(SkColor color, SkBlendMode mode) { drawColor(SkColor4f::FromColor(color), mode); }

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode)
{
    SkPaint paint(color);
    paint.setBlendMode(mode);
    drawPaint(paint);
}

// Covers everything the current clip lets through, as no path bounds it.
void SkCanvas::drawPaint(const SkPaint& paint)
{
    if (!canDraw()) return;
    setSource(cr, paint);
    cairo_paint(cr);
}

void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint)
{
    if (!rect.isFinite()) return;
    SkPath p;
    p.addRect(rect.makeSorted());
    drawGeometry(p, paint, false);
}

void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint)
{
    SkPath p;
    p.addRRect(rrect);
    drawGeometry(p, paint, false);
}

void SkCanvas::drawOval(const SkRect& oval, const SkPaint& paint)
{
    if (!oval.isFinite()) return;
    SkPath p;
    p.addOval(oval.makeSorted());
    drawGeometry(p, paint, false);
}

void SkCanvas::drawCircle(float cx, float cy, float radius, const SkPaint& paint)
{
    // The scratch path is a member reused from call to call, so it must be emptied before the
    // circle is added.
    scratch.rewind();
    scratch.addCircle(cx, cy, radius);
    drawGeometry(scratch, paint, false);
}

// A sweep of 0 draws nothing. With useCenter the path runs from the centre to the arc and back, a
// pie slice; without it a sweep of 360 degrees or more, either way round, becomes the whole oval.
void SkCanvas::drawArc(const SkRect& oval, float startAngle, float sweepAngle, bool useCenter, const SkPaint& paint)
{
    if (!oval.isFinite() || !std::isfinite(startAngle) || !std::isfinite(sweepAngle) || sweepAngle == 0) return;
    const SkRect o = oval.makeSorted();
    SkPath p;
    if (!useCenter && std::fabs(sweepAngle) >= 360.0f)
        p.addOval(o);
    else if (useCenter)
    {
        p.moveTo(o.centerX(), o.centerY());
        p.arcTo(o, startAngle, sweepAngle, false);
        p.close();
    }
    else
        p.addArc(o, startAngle, sweepAngle);
    drawGeometry(p, paint, false);
}

void SkCanvas::drawLine(float x0, float y0, float x1, float y1, const SkPaint& paint)
{
    SkPath p;
    p.moveTo(x0, y0).lineTo(x1, y1);
    // The stroke is forced because a line encloses no area: under a fill style it would otherwise
    // leave no mark.
    drawGeometry(p, paint, true);
}

void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint) { drawGeometry(path, paint, false); }
