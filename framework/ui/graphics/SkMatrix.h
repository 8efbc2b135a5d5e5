/*
 * Composes, applies and inverts 2D affine transforms. The static makers build a matrix, Concat
 * multiplies two, and the pre and post methods replace the matrix with such a product. Points and
 * rectangles are mapped with the top two rows only, while Concat multiplies all nine entries.
 * SkM44 holds the same transform with a z row and column added, and asM33 takes them out again.
 */
#pragma once

#include "SkRect.h"

#include <array>

// Affine 3 x 3 matrix, row major: x' = sx*x + kx*y + tx, y' = ky*x + sy*y + ty.
// The bottom row is kept for the interface; drawing treats it as (0, 0, 1).
class SkMatrix
{
public:
    enum { kMScaleX, kMSkewX, kMTransX, kMSkewY, kMScaleY, kMTransY, kMPersp0, kMPersp1, kMPersp2 };

    constexpr SkMatrix() = default;

    static SkMatrix I() { return SkMatrix(); }
    static SkMatrix MakeAll(float sx, float kx, float tx, float ky, float sy, float ty, float p0, float p1, float p2)
    {
        SkMatrix m;
        m.m = {sx, kx, tx, ky, sy, ty, p0, p1, p2};
        return m;
    }
    static SkMatrix Translate(float dx, float dy) { return MakeAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }
    static SkMatrix Scale(float sx, float sy) { return MakeAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }
    static SkMatrix RotateDeg(float degrees)
    {
        // With y growing downwards a positive angle turns clockwise: 90 degrees takes (1, 0) to
        // about (0, 1).
        const double r = double(degrees) * M_PI / 180.0;
        const float s = float(std::sin(r)), c = float(std::cos(r));
        return MakeAll(c, -s, 0, s, c, 0, 0, 0, 1);
    }
    static SkMatrix RotateDeg(float degrees, SkPoint pivot)
    {
        // Reads from right to left: move the pivot to the origin, rotate, move it back, so the
        // pivot itself stays put.
        return Concat(Translate(pivot.fX, pivot.fY), Concat(RotateDeg(degrees), Translate(-pivot.fX, -pivot.fY)));
    }
    // a * b: b is applied first.
    static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b)
    {
        // Filled apart from a and b, because preConcat and postConcat pass *this in and still need
        // its old values during the loop.
        SkMatrix r;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                r.m[row * 3 + col] = a.m[row * 3] * b.m[col] + a.m[row * 3 + 1] * b.m[3 + col] + a.m[row * 3 + 2] * b.m[6 + col];
        return r;
    }

    float operator[](int i) const { return m[i]; }
    float get(int i) const { return m[i]; }
    void set(int i, float v) { m[i] = v; }
    float getScaleX() const { return m[kMScaleX]; }
    float getScaleY() const { return m[kMScaleY]; }
    float getSkewX() const { return m[kMSkewX]; }
    float getSkewY() const { return m[kMSkewY]; }
    float getTranslateX() const { return m[kMTransX]; }
    float getTranslateY() const { return m[kMTransY]; }
    // An exact comparison: a rotation by 360 degrees leaves a tiny sine and does not count as
    // identity.
    bool isIdentity() const { return *this == SkMatrix(); }
    bool isFinite() const { return SkScalarsAreFinite(m.data(), 9); }

    SkMatrix& setIdentity() { *this = SkMatrix(); return *this; }
    SkMatrix& setTranslate(float dx, float dy) { *this = Translate(dx, dy); return *this; }
    SkMatrix& setScale(float sx, float sy) { *this = Scale(sx, sy); return *this; }
    // The pre methods act on a point before the existing matrix, the post methods after it.
    // Starting from a scale of 2, preTranslate(10, 0) takes the origin to x = 20,
    // postTranslate(10, 0) to x = 10.
    SkMatrix& preTranslate(float dx, float dy) { return preConcat(Translate(dx, dy)); }
    SkMatrix& preScale(float sx, float sy) { return preConcat(Scale(sx, sy)); }
    SkMatrix& preRotate(float degrees) { return preConcat(RotateDeg(degrees)); }
    SkMatrix& postTranslate(float dx, float dy) { return postConcat(Translate(dx, dy)); }
    SkMatrix& postScale(float sx, float sy) { return postConcat(Scale(sx, sy)); }
    SkMatrix& postRotate(float degrees) { return postConcat(RotateDeg(degrees)); }
    SkMatrix& preConcat(const SkMatrix& other) { *this = Concat(*this, other); return *this; }
    SkMatrix& postConcat(const SkMatrix& other) { *this = Concat(other, *this); return *this; }

    SkPoint mapXY(float x, float y) const
    {
        return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
    }
    SkPoint mapPoint(SkPoint p) const { return mapXY(p.fX, p.fY); }
    void mapPoints(SkPoint dst[], const SkPoint src[], int count) const
    {
        // Each point is mapped to a temporary before it is stored, so dst and src may be the same
        // array.
        for (int i = 0; i < count; ++i) dst[i] = mapPoint(src[i]);
    }
    void mapPoints(SkPoint pts[], int count) const { mapPoints(pts, pts, count); }
    SkRect mapRect(const SkRect& r) const
    {
        // All four corners are needed, since a rotation or skew can make any of them the
        // outermost; the result is the upright box around them.
        const SkPoint c[4] = {mapXY(r.fLeft, r.fTop), mapXY(r.fRight, r.fTop), mapXY(r.fRight, r.fBottom), mapXY(r.fLeft, r.fBottom)};
        SkRect out{c[0].fX, c[0].fY, c[0].fX, c[0].fY};
        for (const SkPoint& p : c)
        {
            out.fLeft = std::min(out.fLeft, p.fX); out.fRight = std::max(out.fRight, p.fX);
            out.fTop = std::min(out.fTop, p.fY); out.fBottom = std::max(out.fBottom, p.fY);
        }
        return out;
    }
    bool invert(SkMatrix* inverse) const
    {
        // Only the top-left 2 x 2 part decides whether an inverse exists. The inverse pointer may
        // be null to ask just that, and on false its target is left as it was.
        const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
        if (det == 0 || !std::isfinite(det)) return false;
        if (inverse)
        {
            // A scale of 2 on both axes with a translation of 10 has det 4 and inverts to a scale
            // of 0.5 with a translation of -5.
            const double id = 1.0 / det;
            *inverse = MakeAll(float(m[4] * id), float(-m[1] * id), float((double(m[1]) * m[5] - double(m[4]) * m[2]) * id),
                               float(-m[3] * id), float(m[0] * id), float((double(m[3]) * m[2] - double(m[0]) * m[5]) * id), 0, 0, 1);
        }
        return true;
    }
    // The larger stretch of a unit vector: how far a length in local units reaches on the device.
    float getMaxScale() const
    {
        // Takes the root of the larger eigenvalue of the matrix's transpose times itself. Scale(2,
        // 3) gives s1 = 4, s2 = 9 and x = 0, so mean 6.5 plus diff 2.5 is 9 and the result is 3.
        const double a = m[0], b = m[1], c = m[3], d = m[4];
        const double s1 = a * a + c * c, s2 = b * b + d * d, x = a * b + c * d;
        const double mean = 0.5 * (s1 + s2), diff = std::sqrt(0.25 * (s1 - s2) * (s1 - s2) + x * x);
        return float(std::sqrt(mean + diff));
    }

    friend SkMatrix operator*(const SkMatrix& a, const SkMatrix& b) { return Concat(a, b); }
    bool operator==(const SkMatrix& o) const { return m == o.m; }
    bool operator!=(const SkMatrix& o) const { return !(*this == o); }

private:
    std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// 4 x 4 matrix, row major; the canvas reports its transform in this form.
class SkM44
{
public:
    SkM44() = default;
    explicit SkM44(const SkMatrix& a)
    {
        // Row and column 2 are z, which a 2D transform leaves alone, so asM33 gives back the same
        // nine values.
        v = {a[0], a[1], 0, a[2], a[3], a[4], 0, a[5], 0, 0, 1, 0, a[6], a[7], 0, a[8]};
    }
    float rc(int row, int col) const { return v[row * 4 + col]; }
    // Drops the z row and column.
    SkMatrix asM33() const
    {
        return SkMatrix::MakeAll(rc(0, 0), rc(0, 1), rc(0, 3), rc(1, 0), rc(1, 1), rc(1, 3), rc(3, 0), rc(3, 1), rc(3, 3));
    }

private:
    std::array<float, 16> v{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
