/*
 * Float and integer rectangles stored as four edges. Construction neither sorts nor checks the
 * edges, so a rectangle may be inverted or hold NaN; isEmpty(), isSorted(), isFinite() and
 * makeSorted() let callers deal with that. makeInset() and its kin work on a copy, while inset(),
 * offset(), intersect() and join() change the rectangle in place.
 */
#pragma once

#include "SkPoint.h"

struct SkRect
{
    float fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

    static constexpr SkRect MakeEmpty() { return {}; }
    static constexpr SkRect MakeLTRB(float l, float t, float r, float b) { return {l, t, r, b}; }
    static constexpr SkRect MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    static constexpr SkRect MakeWH(float w, float h) { return {0, 0, w, h}; }
    static SkRect MakeIWH(int w, int h) { return {0, 0, float(w), float(h)}; }

    float left() const { return fLeft; }
    float top() const { return fTop; }
    float right() const { return fRight; }
    float bottom() const { return fBottom; }
    float x() const { return fLeft; }
    float y() const { return fTop; }
    float width() const { return fRight - fLeft; }
    float height() const { return fBottom - fTop; }
    float centerX() const { return 0.5f * (fLeft + fRight); }
    float centerY() const { return 0.5f * (fTop + fBottom); }
    SkPoint center() const { return {centerX(), centerY()}; }
    // Written as a negation so that a NaN edge, for which comparisons are false, counts as empty;
    // so do inverted edges.
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    bool isFinite() const { return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) && std::isfinite(fBottom); }
    bool isSorted() const { return fLeft <= fRight && fTop <= fBottom; }

    void setLTRB(float l, float t, float r, float b) { *this = {l, t, r, b}; }
    void setXYWH(float x, float y, float w, float h) { *this = {x, y, x + w, y + h}; }
    void setEmpty() { *this = {}; }
    void offset(float dx, float dy) { fLeft += dx; fRight += dx; fTop += dy; fBottom += dy; }
    SkRect makeOffset(float dx, float dy) const { SkRect r = *this; r.offset(dx, dy); return r; }
    // Insetting by more than half the size leaves crossed edges: 0 to 10 inset by 8 becomes 8 to
    // 2.
    void inset(float dx, float dy) { fLeft += dx; fRight -= dx; fTop += dy; fBottom -= dy; }
    void outset(float dx, float dy) { inset(-dx, -dy); }
    SkRect makeInset(float dx, float dy) const { SkRect r = *this; r.inset(dx, dy); return r; }
    SkRect makeOutset(float dx, float dy) const { SkRect r = *this; r.outset(dx, dy); return r; }
    SkRect makeSorted() const
    {
        return {std::min(fLeft, fRight), std::min(fTop, fBottom), std::max(fLeft, fRight), std::max(fTop, fBottom)};
    }
    // Half-open, so a point on an edge shared by two neighbouring rectangles belongs to just one
    // of them.
    bool contains(float x, float y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
    bool intersect(const SkRect& r)
    {
        SkRect i{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight), std::min(fBottom, r.fBottom)};
        // Rectangles that merely touch do not intersect: 0 to 10 and 10 to 20 give 10 to 10. This
        // one is then left as it was.
        if (i.isEmpty()) return false;
        *this = i;
        return true;
    }
    // Grows to cover r; an empty r changes nothing and an empty this becomes r.
    void join(const SkRect& r)
    {
        if (r.isEmpty()) return;
        // Without this, a default rectangle would drag the origin in: joining 5 to 10 would give 0
        // to 10.
        if (isEmpty()) { *this = r; return; }
        fLeft = std::min(fLeft, r.fLeft); fTop = std::min(fTop, r.fTop);
        fRight = std::max(fRight, r.fRight); fBottom = std::max(fBottom, r.fBottom);
    }
    bool operator==(const SkRect& o) const { return fLeft == o.fLeft && fTop == o.fTop && fRight == o.fRight && fBottom == o.fBottom; }
    bool operator!=(const SkRect& o) const { return !(*this == o); }
};

struct SkIRect
{
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    static constexpr SkIRect MakeWH(int32_t w, int32_t h) { return {0, 0, w, h}; }
    int32_t width() const { return fRight - fLeft; }
    int32_t height() const { return fBottom - fTop; }
    // Compares edges rather than using width(), whose subtraction can overflow for extreme edges.
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
};
