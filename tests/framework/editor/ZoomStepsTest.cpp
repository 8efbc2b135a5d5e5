/*
 * Runs zoomSteps over a table of current percentages and width limits, checking both neighbouring
 * sizes and whether each direction is possible.
 */
#include "framework/editor/QelZoomSteps.h"

#include <gtest/gtest.h>

TEST(ZoomSteps, NeighboursOfTheNearestFittingSize)
{
    struct Case
    {
        const char* what;
        int current;
        unsigned minWidth, maxWidth, baseWidth;
        bool canZoomIn, canZoomOut;
        // At an end of the range the neighbour is the end size itself, so 200 expects a larger of
        // 200.
        float smaller, larger;
    };
    // A size fits when its percentage of baseWidth lies within the limits: 80 % of 534 is 427,
    // under 453, while 200 % of 822 is 1644, over 1511.
    const Case cases[] = {
        {"every size fits, pane closed", 100, 100, 2000, 534, true, true, 80, 120},
        {"the largest size, pane open", 200, 100, 2000, 822, false, true, 140, 200},
        {"130 is as near 120 as 140: the first wins", 130, 100, 2000, 534, true, true, 100, 140},
        {"the smallest size names itself as the smaller", 80, 100, 2000, 534, true, false, 80, 100},
        {"a custom size between two steps", 110, 100, 2000, 534, true, true, 80, 120},
        {"narrow host bounds drop 200 %", 100, 453, 1511, 822, true, true, 80, 120},
        {"narrow host bounds, pane closed: 100 % is the smallest", 100, 453, 1511, 534, true, false, 100, 120},
        {"no size fits", 100, 3000, 4000, 534, false, false, 100, 100},
        {"a base of 0 fits nothing", 100, 100, 2000, 0, false, false, 100, 100},
    };
    for (const Case& c : cases)
    {
        const ZoomSteps s = zoomSteps(c.current, c.minWidth, c.maxWidth, c.baseWidth);
        EXPECT_EQ(s.canZoomIn, c.canZoomIn) << c.what;
        EXPECT_EQ(s.canZoomOut, c.canZoomOut) << c.what;
        EXPECT_EQ(s.smaller, c.smaller) << c.what;
        EXPECT_EQ(s.larger, c.larger) << c.what;
    }
}
