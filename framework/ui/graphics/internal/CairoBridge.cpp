#include "CairoBridge.h"

#include "PathGeometry.h"

namespace twlgfx
{
void appendPath(cairo_t* cr, const SkPath& path)
{
    const auto& pts = path.points();
    const auto& ws = path.conicWeights();
    size_t p = 0, w = 0;
    SkPoint last{}, start{};
    auto quad = [&](SkPoint c, SkPoint e) {
        const SkPoint c1{last.fX + (c.fX - last.fX) * (2.0f / 3), last.fY + (c.fY - last.fY) * (2.0f / 3)};
        const SkPoint c2{e.fX + (c.fX - e.fX) * (2.0f / 3), e.fY + (c.fY - e.fY) * (2.0f / 3)};
        cairo_curve_to(cr, c1.fX, c1.fY, c2.fX, c2.fY, e.fX, e.fY);
        last = e;
    };
    std::vector<SkPoint> quads;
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
                cairo_curve_to(cr, pts[p].fX, pts[p].fY, pts[p + 1].fX, pts[p + 1].fY, pts[p + 2].fX, pts[p + 2].fY);
                last = pts[p + 2];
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
