#pragma once

#include "SkMatrix.h"
#include "SkPathTypes.h"
#include "SkRRect.h"

#include <vector>

// Contours of lines, quadratic, conic (rational quadratic, one weight each) and
// cubic curves. A conic of weight sqrt(2)/2 over a square's corner is an exact
// quarter circle, which is how ovals and rounded rectangles are built.
class SkPath
{
public:
    SkPath() = default;

    // Builds a path from arrays. Verbs are the SkPathVerb values 0..5. When the
    // verbs need more points or conic weights than given, when a verb is unknown
    // or a point is not finite, the result is the empty path; nothing outside
    // the arrays is read.
    static SkPath Make(const SkPoint pts[], int pointCount, const uint8_t verbs[], int verbCount,
                       const float weights[], int weightCount, SkPathFillType fillType, bool isVolatile = false);

    SkPath& moveTo(float x, float y);
    SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
    SkPath& lineTo(float x, float y);
    SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
    SkPath& quadTo(float x1, float y1, float x2, float y2);
    SkPath& quadTo(SkPoint p1, SkPoint p2) { return quadTo(p1.fX, p1.fY, p2.fX, p2.fY); }
    SkPath& conicTo(float x1, float y1, float x2, float y2, float w);
    SkPath& conicTo(SkPoint p1, SkPoint p2, float w) { return conicTo(p1.fX, p1.fY, p2.fX, p2.fY, w); }
    SkPath& cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    SkPath& cubicTo(SkPoint p1, SkPoint p2, SkPoint p3) { return cubicTo(p1.fX, p1.fY, p2.fX, p2.fY, p3.fX, p3.fY); }
    SkPath& close();

    SkPath& addRect(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addOval(const SkRect& oval, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addCircle(float cx, float cy, float radius, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRRect(const SkRRect& rr, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRoundRect(const SkRect& r, float rx, float ry, SkPathDirection dir = SkPathDirection::kCW)
    {
        return addRRect(SkRRect::MakeRectXY(r, rx, ry), dir);
    }
    // Angles in degrees, clockwise from the positive x axis (y grows downwards).
    SkPath& arcTo(const SkRect& oval, float startAngle, float sweepAngle, bool forceMoveTo);
    SkPath& addArc(const SkRect& oval, float startAngle, float sweepAngle) { return arcTo(oval, startAngle, sweepAngle, true); }
    SkPath& addPath(const SkPath& src, float dx = 0, float dy = 0);
    SkPath& addPath(const SkPath& src, const SkMatrix& matrix);

    void transform(const SkMatrix& matrix, SkPath* dst = nullptr) const;
    void offset(float dx, float dy, SkPath* dst = nullptr) const { transform(SkMatrix::Translate(dx, dy), dst); }
    SkPath makeTransform(const SkMatrix& m) const { SkPath p; transform(m, &p); return p; }

    SkPathFillType getFillType() const { return fill; }
    void setFillType(SkPathFillType ft) { fill = ft; }
    void setIsVolatile(bool) {}

    // Bounds of all points, control points included; empty for an empty path.
    SkRect getBounds() const;
    // Bounds of the curves themselves (extrema of each segment).
    SkRect computeTightBounds() const;

    bool isEmpty() const { return verbList.empty(); }
    bool isFinite() const;
    int countPoints() const { return int(pointList.size()); }
    int countVerbs() const { return int(verbList.size()); }
    SkPoint getPoint(int index) const { return index >= 0 && index < countPoints() ? pointList[size_t(index)] : SkPoint{}; }
    bool getLastPt(SkPoint* last) const;
    // Both empty the path; rewind keeps the storage for the next one.
    SkPath& reset();
    SkPath& rewind();

    const std::vector<SkPathVerb>& verbs() const { return verbList; }
    const std::vector<SkPoint>& points() const { return pointList; }
    const std::vector<float>& conicWeights() const { return weightList; }

    bool operator==(const SkPath& o) const
    {
        return fill == o.fill && verbList == o.verbList && pointList == o.pointList && weightList == o.weightList;
    }
    bool operator!=(const SkPath& o) const { return !(*this == o); }

private:
    void injectMoveIfNeeded();

    std::vector<SkPathVerb> verbList;
    std::vector<SkPoint> pointList;
    std::vector<float> weightList;
    SkPathFillType fill = SkPathFillType::kWinding;
    int lastMoveIndex = -1;   // point index of the current contour's start
};
