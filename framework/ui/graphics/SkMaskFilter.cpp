/*
 * Builds blur and drop-shadow filters by checking the numbers and storing them in a new shared
 * object; no pixels are touched here.
 */
#include "SkImageFilter.h"
#include "SkMaskFilter.h"

#include <cmath>

sk_sp<SkMaskFilter> SkMaskFilter::MakeBlur(SkBlurStyle style, float sigma, bool respectCTM)
{
    // Written as a negated test so that NaN, which fails the comparison, is refused too.
    if (!(sigma > 0) || !std::isfinite(sigma)) return nullptr;
    auto filter = sk_make_sp<SkMaskFilter>();
    filter->style = style;
    filter->sigma = sigma;
    filter->respectCTM = respectCTM;
    return filter;
}

sk_sp<SkImageFilter> SkImageFilters::DropShadow(float dx, float dy, float sigmaX, float sigmaY, SkColor color,
                                                sk_sp<SkImageFilter> input, const CropRect&)
{
    // A sigma of 0 is accepted here, unlike in MakeBlur, so a shadow may have no blur.
    if (input || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(sigmaX) || !std::isfinite(sigmaY) ||
        sigmaX < 0 || sigmaY < 0)
        return nullptr;
    auto filter = sk_make_sp<SkImageFilter>();
    filter->dx = dx;
    filter->dy = dy;
    filter->sigmaX = sigmaX;
    filter->sigmaY = sigmaY;
    filter->color = color;
    return filter;
}
