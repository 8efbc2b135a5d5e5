/*
 * Turns the times of repeated taps into a smoothed interval and converts that interval into a
 * parameter value. A tap is measured against the one before it when both come from the same source
 * and the gap is positive and within maxInterval; otherwise it starts a new run.
 */
#include "framework/widgets/controls/QelTapTempo.h"

#include <algorithm>
#include <cmath>

double QelTapTempo::maxIntervalFor(int32_t valueKind, float tapFactor, float minValue, float maxValue)
{
    double m = 5.0;
    if (valueKind == 5 || valueKind == 6)
        m = double(tapFactor) / double(minValue);
    else if (valueKind == 8)
        m = double(maxValue) / double(tapFactor);
    m *= 1.2;
    // Tested before std::min, which would return the NaN itself; 0 / 0 ends here.
    if (std::isnan(m))
        return 5.0;
    return std::min(m, 5.0);
}

std::optional<double> QelTapTempo::tap(int tapSource, double timeMs)
{
    const double t = timeMs / 1000.0;
    bool restart = false;
    if (tapSource != source)
    {
        source = tapSource;
        restart = true;
    }
    if (!armed)
        restart = true;
    if (!restart && std::isfinite(t))
    {
        double i = t - lastTapTime;
        lastTapTime = t;
        if (i > 0.0 && i <= maxInterval)
        {
            if (haveInterval)
            {
                const double elapsed = std::min(t - firstTapTime, 4.0);
                // The old average's share is 0.3^(average / elapsed): with an average of 0.5 s it
                // is 0.55 after 1 s and 0.86 from 4 s on, where the cap stops its growth.
                const double weight = std::exp(std::log(0.3) * smoothedInterval / elapsed);
                i = i + weight * (smoothedInterval - i);
            }
            smoothedInterval = i;
            haveInterval = true;
            return i;
        }
    }
    armed = true;
    lastTapTime = firstTapTime = std::isfinite(t) ? t : 0.0;
    haveInterval = false;
    return std::nullopt;
}

void QelTapTempo::clear()
{
    armed = false;
    smoothedInterval = 0;
    haveInterval = false;
    firstTapTime = 0;
    lastTapTime = 0;
    source = 0;
}

std::optional<double> QelTapTempo::valueFor(int32_t valueKind, float tapFactor, double interval)
{
    if (valueKind == 5 || valueKind == 6)
        return double(tapFactor) / interval;
    if (valueKind == 8)
        return interval * double(tapFactor);
    return std::nullopt;
}
