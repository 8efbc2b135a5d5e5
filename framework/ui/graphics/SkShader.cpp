/*
 * Builds a linear gradient from two end points and a list of colours, giving null when either is
 * missing or a point is not finite.
 */
#include "SkShader.h"

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor colors[], const float pos[], int count,
                                             SkTileMode mode, uint32_t, const SkMatrix* localMatrix)
{
    if (pts == nullptr || colors == nullptr || count < 1 || !pts[0].isFinite() || !pts[1].isFinite()) return nullptr;
    auto shader = sk_make_sp<SkShader>();
    shader->start = pts[0];
    shader->end = pts[1];
    shader->tileMode = mode;
    if (localMatrix) shader->localMatrix = *localMatrix;
    float previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Three colours land at 0, 0.5 and 1; a single one would divide 0 by 0.
        float p = count == 1 ? 0.0f : float(i) / float(count - 1);
        if (pos)
        {
            // Keeps the stops from falling back: 0.5, 0.2, 1 becomes 0.5, 0.5, 1, and a non-finite
            // position repeats the one before.
            p = std::isfinite(pos[i]) ? std::clamp(pos[i], previous, 1.0f) : previous;
        }
        previous = p;
        shader->stops.push_back({p, SkColor4f::FromColor(colors[i])});
    }
    return shader;
}
