#pragma once

#include "SkPath.h"

#include <vector>

// Walks the contours of a path by arc length. Curves are measured on a fine
// polyline (well under a hundredth of a pixel from the curve at unit scale).
class SkPathMeasure
{
public:
    SkPathMeasure() = default;
    SkPathMeasure(const SkPath& path, bool forceClosed, float resScale = 1);

    // Length of the current contour; 0 when there is none.
    float getLength() const;
    // Moves to the next contour; false when there is none.
    bool nextContour();
    bool isClosed() const;
    // Point and unit tangent at a distance along the current contour (clamped to it).
    bool getPosTan(float distance, SkPoint* position, SkVector* tangent) const;
    // Appends the piece between two distances of the current contour as lines.
    bool getSegment(float startD, float stopD, SkPath* dst, bool startWithMoveTo) const;

private:
    struct Contour
    {
        std::vector<SkPoint> points;     // closed contours repeat the first point at the end
        std::vector<double> distances;   // running length at each point
        bool closed = false;
    };
    std::vector<Contour> contours;
    size_t index = 0;
};
