#pragma once

#include "../SkPathTypes.h"
#include "../SkPoint.h"

#include <vector>

namespace twlgfx
{
// One contour as a polyline; a closed contour does not repeat its first point.
struct Polyline
{
    std::vector<SkPoint> points;
    bool closed = false;
};

// A path's curves, given as its verbs, points and conic weights, become line
// runs whose distance from the curve stays within tolerance.
std::vector<Polyline> flattenPath(const std::vector<SkPathVerb>& verbs, const std::vector<SkPoint>& points,
                                  const std::vector<float>& conicWeights, float tolerance);

// A conic split into 2^levels quadratics (each as its control and end point),
// close enough to draw with for the arcs of at most 90 degrees that paths hold.
void conicToQuads(SkPoint p0, SkPoint p1, SkPoint p2, float w, int levels, std::vector<SkPoint>& out);

// Length of a polyline, with its closing edge when closed.
double polylineLength(const Polyline& line);
} // namespace twlgfx
