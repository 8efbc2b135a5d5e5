#pragma once

#include "SkPath.h"
#include "SkRefCnt.h"

#include <vector>

// Turns a path into another before it is filled or stroked.
class SkPathEffect : public SkRefCnt
{
public:
    // Returns false when the effect leaves the path as it is.
    virtual bool filterPath(SkPath* dst, const SkPath& src) const = 0;
};

class SkDashPathEffect
{
public:
    // Alternating on and off lengths, starting with on; the phase shifts the
    // pattern along the path. An odd or empty count, a negative or non-finite
    // interval, or a pattern of zero length gives null (no effect).
    static sk_sp<SkPathEffect> Make(const float intervals[], int count, float phase);
};

class SkDiscretePathEffect
{
public:
    // Cuts each contour into pieces of about segLength and moves their ends by up
    // to deviation in x and y; the same seed gives the same outline every time.
    static sk_sp<SkPathEffect> Make(float segLength, float deviation, uint32_t seedAssist = 0);
};
