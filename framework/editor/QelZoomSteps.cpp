/*
 * Keeps the listed percentages whose pixel width the host accepts, then offers the neighbours of
 * the one closest to the current zoom.
 */
#include "framework/editor/QelZoomSteps.h"

#include <array>
#include <cstdlib>
#include <vector>

ZoomSteps zoomSteps(int currentPercent, unsigned minWidth, unsigned maxWidth, unsigned baseWidth)
{
    static constexpr std::array<int, 5> sizes{80, 100, 120, 140, 200};
    // The factors in single precision, as the window's own size arithmetic.
    static constexpr std::array<float, 5> factors{0.8f, 1.0f, 1.2f, 1.4f, 2.0f};
    std::vector<int> fitting;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        const float width = factors[i] * float(baseWidth);
        if (float(minWidth) <= width && width <= float(maxWidth))
            fitting.push_back(sizes[i]);
    }
    if (fitting.empty())
        return {};

    size_t nearest = 0;
    // The strict comparison lets the smaller size win a tie. At 110 % with all five sizes fitting,
    // 100 and 120 are both 10 away, so 100 stays nearest and the steps are 80 and 120.
    for (size_t i = 1; i < fitting.size(); ++i)
        if (std::abs(fitting[i] - currentPercent) < std::abs(fitting[nearest] - currentPercent))
            nearest = i;
    ZoomSteps steps;
    steps.canZoomIn = currentPercent < fitting.back();
    steps.canZoomOut = fitting.front() < currentPercent;
    steps.smaller = float(fitting[nearest == 0 ? 0 : nearest - 1]);
    steps.larger = float(fitting[nearest + 1 < fitting.size() ? nearest + 1 : nearest]);
    return steps;
}
