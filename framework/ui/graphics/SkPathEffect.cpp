/*
 * Makes paths dashed or rough. The factories at the end give null for arguments the effects cannot
 * work with, so the classes do not check again. Both effects walk the source contour by contour
 * with SkPathMeasure, build the result in a local path and move it into dst at the end.
 */
#include "SkPathEffect.h"

#include "SkPathMeasure.h"

namespace
{
class DashEffect final : public SkPathEffect
{
public:
    DashEffect(std::vector<float> on_off, float phase) : intervals(std::move(on_off))
    {
        for (float v : intervals) period += v;
        // fmod keeps the sign of the phase, so a negative one is lifted by a period: with a period
        // of 15, a phase of -4 becomes 11.
        phaseOffset = std::fmod(phase, period);
        if (phaseOffset < 0) phaseOffset += period;
    }

    bool filterPath(SkPath* dst, const SkPath& src) const override
    {
        SkPath out;
        SkPathMeasure measure(src, false);
        do
        {
            const double length = measure.getLength();
            if (length <= 0) continue;
            // Start inside the pattern at the phase.
            size_t k = 0;
            double inInterval = phaseOffset;
            // With intervals 10 and 5 and a phase of 12, the dash is used up and the contour
            // starts 2 into the gap, with 3 of it left.
            while (inInterval >= intervals[k])
            {
                inInterval -= intervals[k];
                k = (k + 1) % intervals.size();
            }
            double d = 0;
            // A pattern of billions of dashes over a huge path is cut off rather than spun through.
            for (int guard = 0; d < length && guard < 1000000; ++guard)
            {
                const double span = intervals[k] - inInterval;
                // Even indices are dashes; Make() insists on an even count so that this still
                // holds after wrapping round.
                if (k % 2 == 0 && span > 0)
                    measure.getSegment(float(d), float(std::min(length, d + span)), &out, true);
                d += span;
                inInterval = 0;
                k = (k + 1) % intervals.size();
            }
        } while (measure.nextContour());
        // src is read for the last time before dst is written, so both may be the same path.
        out.setFillType(src.getFillType());
        *dst = std::move(out);
        return true;
    }

private:
    std::vector<float> intervals;
    float period = 0;
    float phaseOffset = 0;
};

class DiscreteEffect final : public SkPathEffect
{
public:
    DiscreteEffect(float length, float dev, uint32_t seed) : segLength(length), deviation(dev), seedAssist(seed) {}

    bool filterPath(SkPath* dst, const SkPath& src) const override
    {
        SkPath out;
        SkPathMeasure measure(src, false);
        // A small linear congruential generator: the outline must not change between frames.
        uint32_t state = 0x2545F491u ^ seedAssist;
        // The upper 24 bits of the state fit a float exactly and map to -1 up to just under 1,
        // times deviation.
        auto jitter = [&] {
            state = state * 1664525u + 1013904223u;
            return (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f) * deviation;
        };
        do
        {
            const double length = measure.getLength();
            if (length <= 0) continue;
            // Length 95 with segLength 10 gives 9 pieces of about 10.56; a contour shorter than
            // segLength stays one piece, and the cap bounds the work.
            const int n = int(std::min(std::max(1.0, std::floor(length / segLength)), 100000.0));
            const double step = length / n;
            const bool closed = measure.isClosed();
            SkPoint p;
            for (int i = 0; i <= n; ++i)
            {
                // On a closed contour the point at n is the start again; close() joins back to the
                // moved first point instead.
                if (closed && i == n) break;
                measure.getPosTan(float(i * step), &p, nullptr);
                // Open contours keep their end points so that strokes still meet their neighbours.
                const bool end = !closed && (i == 0 || i == n);
                if (!end) p.offset(jitter(), jitter());
                if (i == 0) out.moveTo(p);
                else out.lineTo(p);
            }
            if (closed) out.close();
        } while (measure.nextContour());
        out.setFillType(src.getFillType());
        *dst = std::move(out);
        return true;
    }

private:
    float segLength, deviation;
    uint32_t seedAssist;
};
} // namespace

sk_sp<SkPathEffect> SkDashPathEffect::Make(const float intervals[], int count, float phase)
{
    if (intervals == nullptr || count < 2 || count % 2 != 0 || !std::isfinite(phase)) return nullptr;
    std::vector<float> list(intervals, intervals + count);
    double sum = 0;
    for (float v : list)
    {
        if (!std::isfinite(v) || v < 0) return nullptr;
        sum += v;
    }
    // A zero sum would make the constructor's fmod give NaN.
    if (!(sum > 0) || !std::isfinite(sum)) return nullptr;
    return sk_sp<SkPathEffect>(new DashEffect(std::move(list), phase));
}

sk_sp<SkPathEffect> SkDiscretePathEffect::Make(float segLength, float deviation, uint32_t seedAssist)
{
    if (!std::isfinite(segLength) || !std::isfinite(deviation) || segLength <= 0.5f) return nullptr;
    return sk_sp<SkPathEffect>(new DiscreteEffect(segLength, deviation, seedAssist));
}
