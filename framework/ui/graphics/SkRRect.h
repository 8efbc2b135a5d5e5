/*
 * Keeps a sorted rectangle and four corner radii that fit along its edges. The setters and insets
 * all end in setRectRadii(), which replaces unusable input and then calls scaleRadii(), so the
 * rule is kept in one place. offset() moves the bounds directly, as the radii do not depend on
 * position.
 */
#pragma once

#include "SkRect.h"

// Rectangle with elliptic corners: radii in the order upper left, upper right,
// lower right, lower left. Radii too large for the rectangle are scaled down together.
class SkRRect
{
public:
    // The values index the corner array, and scaleRadii() relies on this order to pair neighbours.
    enum Corner { kUpperLeft_Corner, kUpperRight_Corner, kLowerRight_Corner, kLowerLeft_Corner };

    static SkRRect MakeEmpty() { return SkRRect(); }
    static SkRRect MakeRect(const SkRect& r) { SkRRect rr; rr.setRect(r); return rr; }
    static SkRRect MakeRectXY(const SkRect& r, float rx, float ry) { SkRRect rr; rr.setRectXY(r, rx, ry); return rr; }
    static SkRRect MakeOval(const SkRect& r) { return MakeRectXY(r, r.width() * 0.5f, r.height() * 0.5f); }

    void setRect(const SkRect& r) { setRectXY(r, 0, 0); }
    void setRectXY(const SkRect& r, float rx, float ry)
    {
        SkPoint radii[4] = {{rx, ry}, {rx, ry}, {rx, ry}, {rx, ry}};
        setRectRadii(r, radii);
    }
    void setOval(const SkRect& r) { setRectXY(r, r.width() * 0.5f, r.height() * 0.5f); }
    void setRectRadii(const SkRect& r, const SkPoint radii[4])
    {
        bounds = r.makeSorted();
        if (!bounds.isFinite()) bounds.setEmpty();
        for (int i = 0; i < 4; ++i)
        {
            // A corner is rounded only if both its radii are positive and finite; otherwise both
            // become 0 and it is square.
            const bool ok = std::isfinite(radii[i].fX) && std::isfinite(radii[i].fY) && radii[i].fX > 0 && radii[i].fY > 0;
            corner[i] = ok ? radii[i] : SkPoint{0, 0};
        }
        scaleRadii();
    }

    const SkRect& rect() const { return bounds; }
    const SkRect& getBounds() const { return bounds; }
    SkPoint radii(Corner c) const { return corner[c]; }
    float width() const { return bounds.width(); }
    float height() const { return bounds.height(); }
    bool isEmpty() const { return bounds.isEmpty(); }
    bool isRect() const
    {
        for (const SkPoint& p : corner) if (p.fX != 0 || p.fY != 0) return false;
        return true;
    }

    // The new edges and radii are worked out in locals first, so dst may be this object.
    void inset(float dx, float dy, SkRRect* dst) const
    {
        SkRect r = bounds.makeInset(dx, dy);
        SkPoint rad[4];
        for (int i = 0; i < 4; ++i)
        {
            // Corners that are square stay square; rounded ones shrink or grow with the edges.
            rad[i] = (corner[i].fX > 0 && corner[i].fY > 0) ? SkPoint{corner[i].fX - dx, corner[i].fY - dy} : SkPoint{0, 0};
        }
        // Edges that have crossed meet at their middle: 0 to 10 inset by 8 gives 8 and 2, so both
        // become 5. Without this, makeSorted() in setRectRadii() would swap them into a real
        // rectangle again.
        if (r.fLeft > r.fRight) r.fLeft = r.fRight = r.centerX();
        if (r.fTop > r.fBottom) r.fTop = r.fBottom = r.centerY();
        dst->setRectRadii(r, rad);
    }
    void outset(float dx, float dy, SkRRect* dst) const { inset(-dx, -dy, dst); }
    SkRRect makeInset(float dx, float dy) const { SkRRect r; inset(dx, dy, &r); return r; }
    SkRRect makeOutset(float dx, float dy) const { SkRRect r; inset(-dx, -dy, &r); return r; }
    void offset(float dx, float dy) { bounds.offset(dx, dy); }

private:
    void scaleRadii()
    {
        if (bounds.isEmpty())
        {
            for (SkPoint& p : corner) p = {0, 0};
            return;
        }
        const double w = bounds.width(), h = bounds.height();
        double scale = 1.0;
        // One factor serves all the corners, so they keep their proportions. In a 100 by 100
        // rectangle with radii of 80, an edge needs 160, the factor is 0.625 and the radii become
        // 50.
        auto fit = [&](double a, double b, double limit) { if (a + b > limit) scale = std::min(scale, limit / (a + b)); };
        // The edges in order: top, bottom, left, right.
        fit(corner[0].fX, corner[1].fX, w);
        fit(corner[3].fX, corner[2].fX, w);
        fit(corner[0].fY, corner[3].fY, h);
        fit(corner[1].fY, corner[2].fY, h);
        if (scale < 1.0)
            for (SkPoint& p : corner) p = {float(p.fX * scale), float(p.fY * scale)};
    }

    SkRect bounds;
    SkPoint corner[4];
};
