#include "CairoBridge.h"

#include "PathGeometry.h"

#include <algorithm>
#include <optional>

namespace twlgfx
{
namespace
{
// Cairo's own measure of a cubic's flatness, in device pixels squared: the
// larger squared distance of the two control points from the chord (from
// the start point when the curve ends where it starts).
double flatnessSquared(const double (&a)[2], const double (&b)[2], const double (&c)[2], const double (&d)[2])
{
    double bx = b[0] - a[0], by = b[1] - a[1];
    double cx = c[0] - a[0], cy = c[1] - a[1];
    const double dx = d[0] - a[0], dy = d[1] - a[1];
    const double v = dx * dx + dy * dy;
    if (v > 0)
    {
        const auto offChord = [&](double& px, double& py) {
            const double u = px * dx + py * dy;
            if (u >= v)
            {
                px -= dx;
                py -= dy;
            }
            else if (u > 0)
            {
                px -= u / v * dx;
                py -= u / v * dy;
            }
        };
        offChord(bx, by);
        offChord(cx, cy);
    }
    return std::max(bx * bx + by * by, cx * cx + cy * cy);
}

// Decides, in device space, whether Cairo's fill would flatten a cubic to its
// chord alone. Cairo rounds points to 1/256 of a pixel before it measures, so
// a curve counts as flat here only with a margin to spare; one near the
// threshold stays a curve and Cairo decides as it always did.
class FlatCurveTest
{
public:
    explicit FlatCurveTest(cairo_t* cr)
    {
        cairo_get_matrix(cr, &ctm);
        double sx = 1, sy = 1;
        cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
        ctm.xx *= sx;
        ctm.xy *= sx;
        ctm.yx *= sy;
        ctm.yy *= sy;
        constexpr double kMargin = 1.0 / 64.0;
        const double limit = cairo_get_tolerance(cr) - kMargin;
        limitSquared = limit > 0 ? limit * limit : -1.0;
    }

    bool flat(SkPoint a, SkPoint b, SkPoint c, SkPoint d) const
    {
        double pa[2], pb[2], pc[2], pd[2];
        toDevice(a, pa);
        toDevice(b, pb);
        toDevice(c, pc);
        toDevice(d, pd);
        return flatnessSquared(pa, pb, pc, pd) < limitSquared;
    }

private:
    void toDevice(SkPoint p, double (&out)[2]) const
    {
        out[0] = ctm.xx * p.fX + ctm.xy * p.fY;
        out[1] = ctm.yx * p.fX + ctm.yy * p.fY;
    }

    cairo_matrix_t ctm{};
    double limitSquared = -1.0;
};
} // namespace

void appendPath(cairo_t* cr, const SkPath& path, PathUse use)
{
    const auto& pts = path.points();
    const auto& ws = path.conicWeights();
    size_t p = 0, w = 0;
    SkPoint last{}, start{};
    std::optional<FlatCurveTest> flatTest;
    if (use == PathUse::fill)
        flatTest.emplace(cr);
    auto cubic = [&](SkPoint c1, SkPoint c2, SkPoint e) {
        if (flatTest && flatTest->flat(last, c1, c2, e))
            cairo_line_to(cr, e.fX, e.fY);
        else
            cairo_curve_to(cr, c1.fX, c1.fY, c2.fX, c2.fY, e.fX, e.fY);
        last = e;
    };
    auto quad = [&](SkPoint c, SkPoint e) {
        const SkPoint c1{last.fX + (c.fX - last.fX) * (2.0f / 3), last.fY + (c.fY - last.fY) * (2.0f / 3)};
        const SkPoint c2{e.fX + (c.fX - e.fX) * (2.0f / 3), e.fY + (c.fY - e.fY) * (2.0f / 3)};
        cubic(c1, c2, e);
    };
    thread_local std::vector<SkPoint> quads;
    for (SkPathVerb v : path.verbs())
    {
        switch (v)
        {
            case SkPathVerb::kMove:
                last = start = pts[p++];
                cairo_move_to(cr, last.fX, last.fY);
                break;
            case SkPathVerb::kLine:
                last = pts[p++];
                cairo_line_to(cr, last.fX, last.fY);
                break;
            case SkPathVerb::kQuad:
                quad(pts[p], pts[p + 1]);
                p += 2;
                break;
            case SkPathVerb::kConic:
                quads.clear();
                // Eight quadratics per quarter turn stay far below a hundredth of the radius.
                conicToQuads(last, pts[p], pts[p + 1], ws[w++], 3, quads);
                for (size_t i = 0; i + 1 < quads.size(); i += 2) quad(quads[i], quads[i + 1]);
                p += 2;
                break;
            case SkPathVerb::kCubic:
                cubic(pts[p], pts[p + 1], pts[p + 2]);
                p += 3;
                break;
            case SkPathVerb::kClose:
                cairo_close_path(cr);
                last = start;
                break;
        }
    }
}
} // namespace twlgfx
