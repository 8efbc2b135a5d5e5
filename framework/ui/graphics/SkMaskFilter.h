#pragma once

#include "SkRefCnt.h"
#include "SkTypes.h"

enum SkBlurStyle
{
    kNormal_SkBlurStyle,   // blurs inside and outside the shape
};

// Changes the coverage of a drawn shape before it is coloured: a Gaussian blur.
class SkMaskFilter : public SkRefCnt
{
public:
    // A sigma that is not positive and finite gives null (no blur). With
    // respectCTM the sigma is in local units and grows with the canvas scale;
    // without it the sigma is in device pixels.
    static sk_sp<SkMaskFilter> MakeBlur(SkBlurStyle style, float sigma, bool respectCTM = true);

    SkBlurStyle style = kNormal_SkBlurStyle;
    float sigma = 0;
    bool respectCTM = true;
};

class SkBlurMask
{
public:
    // Converts a blur radius in pixels to a Gaussian sigma: 1/sqrt(3) of the radius plus
    // half a pixel, so that a box blur of that radius and the Gaussian look alike. A radius
    // that is not positive gives 0.
    static float ConvertRadiusToSigma(float radius) { return radius > 0 ? 0.57735f * radius + 0.5f : 0.0f; }
};
