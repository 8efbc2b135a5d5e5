/*
 * Builds and measures paths kept as three lists: verbs, points and conic weights. Each verb owns a
 * fixed number of points and each conic one weight, so readers walk the lists together. Shapes and
 * arcs are added through moveTo, lineTo and the curve methods, which start a contour where one is
 * lacking. Make and addPath replay an existing stream through the same methods, while transform
 * rewrites the points directly.
 */
#include "SkPath.h"

#include "internal/PathGeometry.h"

namespace
{
// Counts only the points a verb adds; a segment's start is the point stored before them.
int pointsForVerb(SkPathVerb v)
{
    switch (v)
    {
        case SkPathVerb::kMove: case SkPathVerb::kLine: return 1;
        case SkPathVerb::kQuad: case SkPathVerb::kConic: return 2;
        case SkPathVerb::kCubic: return 3;
        case SkPathVerb::kClose: return 0;
    }
    return 0;
}

// Quarter-circle conic weight: cos(45 degrees).
constexpr float kQuarterWeight = 0.70710678f;
} // namespace

SkPath SkPath::Make(const SkPoint pts[], int pointCount, const uint8_t vbs[], int verbCount, const float ws[],
                    int weightCount, SkPathFillType fillType, bool)
{
    SkPath path;
    path.fill = fillType;
    if (verbCount <= 0 || vbs == nullptr || pointCount < 0 || weightCount < 0) return path;
    if (pointCount > 0 && pts == nullptr) return path;
    if (weightCount > 0 && ws == nullptr) return path;

    // The first pass only counts and checks, so that the second can index the arrays freely and
    // bad input does not leave a half-built path. Move, quad, close needs 1 + 2 + 0 = 3 points.
    int needPoints = 0, needWeights = 0;
    for (int i = 0; i < verbCount; ++i)
    {
        if (vbs[i] > uint8_t(SkPathVerb::kClose)) return path;
        const auto v = SkPathVerb(vbs[i]);
        needPoints += pointsForVerb(v);
        needWeights += v == SkPathVerb::kConic ? 1 : 0;
    }
    // Surplus points and weights are allowed and ignored; a shortage gives the empty path, with
    // the fill type still set.
    if (needPoints > pointCount || needWeights > weightCount) return path;
    for (int i = 0; i < needPoints; ++i)
        if (!pts[i].isFinite()) return path;
    if (needWeights > 0 && !SkScalarsAreFinite(ws, size_t(needWeights))) return path;

    // Goes through the public builders, so a stream that starts with a line gets a move to the
    // origin first, and a conic of weight 1 is stored as a quadratic.
    int p = 0, w = 0;
    for (int i = 0; i < verbCount; ++i)
    {
        switch (SkPathVerb(vbs[i]))
        {
            case SkPathVerb::kMove: path.moveTo(pts[p]); p += 1; break;
            case SkPathVerb::kLine: path.lineTo(pts[p]); p += 1; break;
            case SkPathVerb::kQuad: path.quadTo(pts[p], pts[p + 1]); p += 2; break;
            case SkPathVerb::kConic: path.conicTo(pts[p], pts[p + 1], ws[w++]); p += 2; break;
            case SkPathVerb::kCubic: path.cubicTo(pts[p], pts[p + 1], pts[p + 2]); p += 3; break;
            case SkPathVerb::kClose: path.close(); break;
        }
    }
    return path;
}

SkPath& SkPath::moveTo(float x, float y)
{
    // Taken before the point is pushed, so it is the index of that very point.
    lastMoveIndex = int(pointList.size());
    verbList.push_back(SkPathVerb::kMove);
    pointList.push_back({x, y});
    return *this;
}

// Keeps the rule that every contour starts with a move. After a close the next segment begins
// where the closed contour began: move (5, 5), line, close, line puts a second move to (5, 5)
// before the last line.
void SkPath::injectMoveIfNeeded()
{
    if (verbList.empty())
        moveTo(0, 0);
    else if (verbList.back() == SkPathVerb::kClose)
    {
        const SkPoint start = lastMoveIndex >= 0 ? pointList[size_t(lastMoveIndex)] : SkPoint{};
        moveTo(start);
    }
}

SkPath& SkPath::lineTo(float x, float y)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kLine);
    pointList.push_back({x, y});
    return *this;
}

SkPath& SkPath::quadTo(float x1, float y1, float x2, float y2)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kQuad);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    return *this;
}

SkPath& SkPath::conicTo(float x1, float y1, float x2, float y2, float w)
{
    // A weight of 1 is a plain quadratic; a weight that is not positive and
    // finite has no curve, so the segment degrades to a line to its end.
    if (!(w > 0) || !std::isfinite(w)) return lineTo(x2, y2);
    if (w == 1) return quadTo(x1, y1, x2, y2);
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kConic);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    weightList.push_back(w);
    return *this;
}

SkPath& SkPath::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kCubic);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    pointList.push_back({x3, y3});
    return *this;
}

SkPath& SkPath::close()
{
    // Adds no point, and does nothing on an empty path or right after another close.
    if (!verbList.empty() && verbList.back() != SkPathVerb::kClose)
        verbList.push_back(SkPathVerb::kClose);
    return *this;
}

SkPath& SkPath::addRect(const SkRect& r, SkPathDirection dir)
{
    moveTo(r.fLeft, r.fTop);
    if (dir == SkPathDirection::kCW)
        lineTo(r.fRight, r.fTop).lineTo(r.fRight, r.fBottom).lineTo(r.fLeft, r.fBottom);
    else
        lineTo(r.fLeft, r.fBottom).lineTo(r.fRight, r.fBottom).lineTo(r.fRight, r.fTop);
    return close();
}

SkPath& SkPath::addOval(const SkRect& oval, SkPathDirection dir)
{
    return addRRect(SkRRect::MakeOval(oval), dir);
}

SkPath& SkPath::addCircle(float cx, float cy, float radius, SkPathDirection dir)
{
    // A radius that is zero, negative or NaN adds nothing.
    if (radius > 0) addOval(SkRect::MakeLTRB(cx - radius, cy - radius, cx + radius, cy + radius), dir);
    return *this;
}

SkPath& SkPath::addRRect(const SkRRect& rr, SkPathDirection dir)
{
    const SkRect& r = rr.rect();
    if (r.isEmpty()) return *this;
    if (rr.isRect()) return addRect(r, dir);

    const SkPoint ul = rr.radii(SkRRect::kUpperLeft_Corner), ur = rr.radii(SkRRect::kUpperRight_Corner);
    const SkPoint lr = rr.radii(SkRRect::kLowerRight_Corner), ll = rr.radii(SkRRect::kLowerLeft_Corner);
    // Clockwise from the end of the upper-left corner; a square corner has a zero radius
    // and its conic collapses onto the corner point, which draws the same.
    const size_t first = pointList.size();
    moveTo(r.fLeft + ul.fX, r.fTop);
    lineTo(r.fRight - ur.fX, r.fTop);
    // The corner itself is the control point: with right 100, top 0 and radii of 10 the curve
    // leaves (90, 0), bends towards (100, 0) and ends at (100, 10).
    conicTo(r.fRight, r.fTop, r.fRight, r.fTop + ur.fY, kQuarterWeight);
    lineTo(r.fRight, r.fBottom - lr.fY);
    conicTo(r.fRight, r.fBottom, r.fRight - lr.fX, r.fBottom, kQuarterWeight);
    lineTo(r.fLeft + ll.fX, r.fBottom);
    conicTo(r.fLeft, r.fBottom, r.fLeft, r.fBottom - ll.fY, kQuarterWeight);
    lineTo(r.fLeft, r.fTop + ul.fY);
    conicTo(r.fLeft, r.fTop, r.fLeft + ul.fX, r.fTop, kQuarterWeight);
    close();
    if (dir == SkPathDirection::kCCW)
    {
        // Mirror through the horizontal centre line and back: reverses the winding.
        const SkMatrix mirror = SkMatrix::MakeAll(1, 0, 0, 0, -1, 2 * r.centerY(), 0, 0, 1);
        for (size_t k = first; k < pointList.size(); ++k)
            pointList[k] = mirror.mapPoint(pointList[k]);
    }
    return *this;
}

SkPath& SkPath::arcTo(const SkRect& oval, float startAngle, float sweepAngle, bool forceMoveTo)
{
    if (oval.isEmpty() || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return *this;
    const double cx = oval.centerX(), cy = oval.centerY(), rx = oval.width() * 0.5, ry = oval.height() * 0.5;
    // One full turn at most, in either direction; a negative sweep runs counterclockwise.
    const double sweep = std::clamp(double(sweepAngle), -360.0, 360.0);
    const double a0 = double(startAngle) * M_PI / 180.0;
    auto at = [&](double a) { return SkPoint{float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))}; };

    const SkPoint start = at(a0);
    // An open contour is joined to the arc's start by a line, unless the caller forces a new one.
    if (forceMoveTo || verbList.empty() || verbList.back() == SkPathVerb::kClose)
        moveTo(start);
    else
        lineTo(start);
    if (sweep == 0) return *this;

    // Pieces of at most 90 degrees, each an exact elliptic conic.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    // A sweep of 100 degrees gives 2 pieces of 50. The small subtraction above keeps rounding from
    // adding a piece, and the minimum of 1 keeps this from dividing by zero on a tiny sweep.
    const double step = sweep * M_PI / 180.0 / pieces;
    for (int i = 0; i < pieces; ++i)
    {
        const double s = a0 + step * i, e = s + step, mid = 0.5 * (s + e);
        const double half = 0.5 * step, w = std::cos(half);
        // The tangents at both ends meet at the middle angle, 1 / cos(half) times as far out as
        // the curve. For a piece from 0 to 90 degrees, half is 45, w is about 0.707 and the
        // control point is a corner of the oval's box. Pieces of at most 90 degrees keep w well
        // above 0.
        const SkPoint ctrl{float(cx + rx * std::cos(mid) / w), float(cy + ry * std::sin(mid) / w)};
        const SkPoint end = at(e);
        conicTo(ctrl, end, float(w));
    }
    return *this;
}

SkPath& SkPath::addPath(const SkPath& src, float dx, float dy)
{
    return addPath(src, SkMatrix::Translate(dx, dy));
}

SkPath& SkPath::addPath(const SkPath& src, const SkMatrix& matrix)
{
    size_t p = 0, w = 0;
    for (SkPathVerb v : src.verbList)
    {
        // Reads relative to p, which moves past this verb's points after the switch. Conic weights
        // are passed on as they are, since an affine map does not change them.
        auto pt = [&](size_t k) { return matrix.mapPoint(src.pointList[p + k]); };
        switch (v)
        {
            case SkPathVerb::kMove: moveTo(pt(0)); break;
            case SkPathVerb::kLine: lineTo(pt(0)); break;
            case SkPathVerb::kQuad: quadTo(pt(0), pt(1)); break;
            case SkPathVerb::kConic: conicTo(pt(0), pt(1), src.weightList[w++]); break;
            case SkPathVerb::kCubic: cubicTo(pt(0), pt(1), pt(2)); break;
            case SkPathVerb::kClose: close(); break;
        }
        p += size_t(pointsForVerb(v));
    }
    return *this;
}

void SkPath::transform(const SkMatrix& matrix, SkPath* dst) const
{
    // Works on a copy, so verbs, weights and fill type carry over and dst may be this same path.
    // Without dst the path itself is replaced, although the method is const.
    SkPath out = *this;
    for (SkPoint& p : out.pointList) p = matrix.mapPoint(p);
    if (dst) *dst = std::move(out);
    else *const_cast<SkPath*>(this) = std::move(out);
}

SkRect SkPath::getBounds() const
{
    if (pointList.empty()) return {};
    // Starts from a real point, so the origin is not pulled into the box.
    SkRect b{pointList[0].fX, pointList[0].fY, pointList[0].fX, pointList[0].fY};
    for (const SkPoint& p : pointList)
    {
        b.fLeft = std::min(b.fLeft, p.fX); b.fTop = std::min(b.fTop, p.fY);
        b.fRight = std::max(b.fRight, p.fX); b.fBottom = std::max(b.fBottom, p.fY);
    }
    return b;
}

SkRect SkPath::computeTightBounds() const
{
    // Measures the flattened curves instead of the control points: a quadratic from (0, 0) through
    // control (50, 100) to (100, 0) reaches only y = 50, while getBounds reports 100.
    const auto contours = twlgfx::flattenPath(verbList, pointList, weightList, 0.001f);
    bool any = false;
    SkRect b;
    for (const auto& c : contours)
        for (const SkPoint& p : c.points)
        {
            // The first point replaces the default box, which is returned only when flattening
            // yields no points.
            if (!any) { b = {p.fX, p.fY, p.fX, p.fY}; any = true; continue; }
            b.fLeft = std::min(b.fLeft, p.fX); b.fTop = std::min(b.fTop, p.fY);
            b.fRight = std::max(b.fRight, p.fX); b.fBottom = std::max(b.fBottom, p.fY);
        }
    return b;
}

bool SkPath::isFinite() const
{
    // The builders store coordinates unchecked, so a path can hold NaN or infinity; an empty path
    // counts as finite.
    return std::all_of(pointList.begin(), pointList.end(), [](SkPoint p) { return p.isFinite(); }) &&
           std::all_of(weightList.begin(), weightList.end(), [](float w) { return std::isfinite(w); });
}

bool SkPath::getLastPt(SkPoint* last) const
{
    // Looks at the last stored point, so after a close this is the end of the last segment, not
    // the contour's start. The last pointer may be null.
    if (pointList.empty()) return false;
    if (last) *last = pointList.back();
    return true;
}

SkPath& SkPath::reset()
{
    *this = SkPath();
    return *this;
}

SkPath& SkPath::rewind()
{
    verbList.clear();
    pointList.clear();
    weightList.clear();
    // The fill type is reset as well, so a reused path needs it set again.
    fill = SkPathFillType::kWinding;
    lastMoveIndex = -1;
    return *this;
}
