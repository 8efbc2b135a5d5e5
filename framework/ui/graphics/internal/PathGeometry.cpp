/*
 * Reduces curved contours to simpler pieces, either polylines or, for conics, quadratics.
 * flattenPath walks the verbs with one cursor into the points and another into the conic weights,
 * so both arrays must hold what the verbs consume. Its curves are sampled at even parameter steps,
 * while conicToQuads halves a conic recursively.
 */
#include "PathGeometry.h"

#include <cmath>

namespace twlgfx
{
namespace
{
SkPoint lerp(SkPoint a, SkPoint b, float t) { return {a.fX + (b.fX - a.fX) * t, a.fY + (b.fY - a.fY) * t}; }

// Picks the piece count from the length of the control polygon, which is never shorter than the
// curve. Length 100 at tolerance 0.25 gives sqrt(400) * 0.5 = 10 pieces. The floor on tolerance
// avoids a division by zero, and the upper limit bounds the points a single curve can add.
int segmentsFor(double controlLength, float tolerance)
{
    // Chord error of a curve of length L cut into n pieces falls like L^2 / n^2.
    const double n = std::ceil(std::sqrt(controlLength / std::max(tolerance, 1e-4f)) * 0.5);
    return int(std::clamp(n, 1.0, 1000.0));
}

double dist(SkPoint a, SkPoint b) { return std::hypot(double(b.fX) - a.fX, double(b.fY) - a.fY); }
} // namespace

void conicToQuads(SkPoint p0, SkPoint p1, SkPoint p2, float w, int levels, std::vector<SkPoint>& out)
{
    // The weight is dropped here and the piece taken as a plain quadratic. That works because
    // halving drives weights towards 1: 0.7071 becomes 0.9239, then 0.9808, then 0.9952. The start
    // point is not stored, since the caller already has it.
    if (levels <= 0)
    {
        out.push_back(p1);
        out.push_back(p2);
        return;
    }
    // Halving a conic in homogeneous coordinates: both halves get the weight sqrt((1 + w) / 2).
    const float inv = 1.0f / (1.0f + w);
    const SkPoint a{(p0.fX + w * p1.fX) * inv, (p0.fY + w * p1.fY) * inv};
    const SkPoint b{(w * p1.fX + p2.fX) * inv, (w * p1.fY + p2.fY) * inv};
    // The point where the halves meet lies on the curve. For the quarter circle (1,0), (1,1),
    // (0,1) with weight 0.7071 it is (0.7071, 0.7071).
    const SkPoint m{(p0.fX + 2 * w * p1.fX + p2.fX) * 0.5f * inv, (p0.fY + 2 * w * p1.fY + p2.fY) * 0.5f * inv};
    const float half = std::sqrt((1.0f + w) * 0.5f);
    conicToQuads(p0, a, m, half, levels - 1, out);
    conicToQuads(m, b, p2, half, levels - 1, out);
}

std::vector<Polyline> flattenPath(const std::vector<SkPathVerb>& verbs, const std::vector<SkPoint>& pts,
                                  const std::vector<float>& ws, float tolerance)
{
    std::vector<Polyline> result;
    size_t p = 0, w = 0;
    Polyline current;
    // Ends the current contour. A lone point is dropped unless it was closed, so a move with
    // nothing after it, or the start point left behind by a close, produces no polyline.
    auto flush = [&] {
        if (current.points.size() > 1 || (current.points.size() == 1 && current.closed))
            result.push_back(std::move(current));
        current = Polyline();
    };
    SkPoint last{};
    for (SkPathVerb v : verbs)
    {
        switch (v)
        {
            case SkPathVerb::kMove:
                flush();
                last = pts[p++];
                current.points.push_back(last);
                break;
            case SkPathVerb::kLine:
                last = pts[p++];
                current.points.push_back(last);
                break;
            case SkPathVerb::kQuad:
            {
                const SkPoint c = pts[p], e = pts[p + 1];
                const int n = segmentsFor(dist(last, c) + dist(c, e), tolerance);
                // Counting starts at 1 because the curve's start point is already in the polyline.
                for (int i = 1; i <= n; ++i)
                {
                    const float t = float(i) / n;
                    current.points.push_back(lerp(lerp(last, c, t), lerp(c, e, t), t));
                }
                last = e;
                p += 2;
                break;
            }
            case SkPathVerb::kConic:
            {
                const SkPoint c = pts[p], e = pts[p + 1];
                const float cw = ws[w++];
                const int n = segmentsFor(dist(last, c) + dist(c, e), tolerance);
                for (int i = 1; i <= n; ++i)
                {
                    const double t = double(i) / n, u = 1 - t;
                    // Dividing by the weighted sum d makes this a rational curve; with weight 1, d
                    // is 1 and it is an ordinary quadratic.
                    const double b0 = u * u, b1 = 2 * cw * t * u, b2 = t * t, d = b0 + b1 + b2;
                    current.points.push_back({float((b0 * last.fX + b1 * c.fX + b2 * e.fX) / d),
                                              float((b0 * last.fY + b1 * c.fY + b2 * e.fY) / d)});
                }
                last = e;
                p += 2;
                break;
            }
            case SkPathVerb::kCubic:
            {
                const SkPoint c1 = pts[p], c2 = pts[p + 1], e = pts[p + 2];
                const int n = segmentsFor(dist(last, c1) + dist(c1, c2) + dist(c2, e), tolerance);
                for (int i = 1; i <= n; ++i)
                {
                    const float t = float(i) / n;
                    const SkPoint a = lerp(last, c1, t), b = lerp(c1, c2, t), c = lerp(c2, e, t);
                    current.points.push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
                }
                last = e;
                p += 3;
                break;
            }
            case SkPathVerb::kClose:
                if (!current.points.empty())
                {
                    // A contour drawn back to its start before closing would otherwise hold that
                    // point twice and gain a closing edge of zero length.
                    if (current.points.size() > 1 && current.points.back() == current.points.front())
                        current.points.pop_back();
                    current.closed = true;
                    last = current.points.front();
                    const SkPoint start = last;
                    flush();
                    // A segment after a close starts where the closed contour began.
                    current.points.push_back(start);
                }
                break;
        }
    }
    flush();
    return result;
}

// The points (0,0), (3,0), (3,4) measure 7 when open and 12 when closed. A single point measures 0
// either way.
double polylineLength(const Polyline& line)
{
    double len = 0;
    for (size_t i = 1; i < line.points.size(); ++i) len += dist(line.points[i - 1], line.points[i]);
    if (line.closed && line.points.size() > 1) len += dist(line.points.back(), line.points.front());
    return len;
}
} // namespace twlgfx
