/*
 * Measures a path by arc length. The constructor flattens it to polylines and stores a running
 * length beside the points of each contour it keeps; the queries look distances up there. They
 * answer for the contour at index, which moves forward through nextContour(). Once it is past the
 * end, the length is 0 and the other queries return false.
 */
#include "SkPathMeasure.h"

#include "internal/PathGeometry.h"

SkPathMeasure::SkPathMeasure(const SkPath& path, bool forceClosed, float resScale)
{
    // A resScale of 2 halves the tolerance to 0.0025; the floor keeps a zero scale from dividing
    // by zero.
    const float tolerance = 0.005f / std::max(resScale, 1e-3f);
    for (auto& line : twlgfx::flattenPath(path.verbs(), path.points(), path.conicWeights(), tolerance))
    {
        Contour c;
        c.closed = line.closed || forceClosed;
        c.points = std::move(line.points);
        if (c.closed && !c.points.empty()) c.points.push_back(c.points.front());
        double total = 0;
        c.distances.push_back(0);
        for (size_t i = 1; i < c.points.size(); ++i)
        {
            total += std::hypot(double(c.points[i].fX) - c.points[i - 1].fX, double(c.points[i].fY) - c.points[i - 1].fY);
            c.distances.push_back(total);
        }
        // Contours of zero length are skipped, as they have no direction to walk.
        if (total > 0) contours.push_back(std::move(c));
    }
}

float SkPathMeasure::getLength() const
{
    return index < contours.size() ? float(contours[index].distances.back()) : 0.0f;
}

bool SkPathMeasure::nextContour()
{
    if (index < contours.size()) ++index;
    return index < contours.size();
}

bool SkPathMeasure::isClosed() const { return index < contours.size() && contours[index].closed; }

bool SkPathMeasure::getPosTan(float distance, SkPoint* position, SkVector* tangent) const
{
    if (index >= contours.size() || !std::isfinite(distance)) return false;
    const Contour& c = contours[index];
    const double d = std::clamp(double(distance), 0.0, c.distances.back());
    // Finds the first vertex beyond d. With distances 0, 10, 30, a d of 10 gives segment 2 at t =
    // 0, while 30 finds none and the clamp brings it back to segment 2 at t = 1. A kept contour
    // has at least two points, so the clamp's range is valid.
    size_t seg = size_t(std::upper_bound(c.distances.begin(), c.distances.end(), d) - c.distances.begin());
    seg = std::clamp<size_t>(seg, 1, c.points.size() - 1);
    // Skip zero-length pieces so that the tangent is defined.
    while (seg + 1 < c.points.size() && c.distances[seg] == c.distances[seg - 1]) ++seg;
    const double len = c.distances[seg] - c.distances[seg - 1];
    const double t = len > 0 ? (d - c.distances[seg - 1]) / len : 0;
    const SkPoint a = c.points[seg - 1], b = c.points[seg];
    if (position) *position = {float(a.fX + (b.fX - a.fX) * t), float(a.fY + (b.fY - a.fY) * t)};
    if (tangent)
    {
        const double dx = b.fX - a.fX, dy = b.fY - a.fY, l = std::hypot(dx, dy);
        *tangent = l > 0 ? SkVector{float(dx / l), float(dy / l)} : SkVector{1, 0};
    }
    return true;
}

bool SkPathMeasure::getSegment(float startD, float stopD, SkPath* dst, bool startWithMoveTo) const
{
    if (index >= contours.size() || dst == nullptr || !std::isfinite(startD) || !std::isfinite(stopD)) return false;
    const Contour& c = contours[index];
    const double total = c.distances.back();
    const double s = std::max(0.0, double(startD)), e = std::min(total, double(stopD));
    // An empty range leaves dst untouched.
    if (!(s < e)) return false;
    SkPoint p;
    getPosTan(float(s), &p, nullptr);
    if (startWithMoveTo) dst->moveTo(p);
    else dst->lineTo(p);
    // The interpolated ends already cover s and e, so just the vertices strictly between are
    // added: with distances 0, 10, 30 and a range of 5 to 25, the one at 10.
    for (size_t i = 1; i < c.points.size(); ++i)
        if (c.distances[i] > s && c.distances[i] < e) dst->lineTo(c.points[i]);
    getPosTan(float(e), &p, nullptr);
    dst->lineTo(p);
    return true;
}
