// The areas a retained frame draws again: apart where that saves pixels, one
// where they overlap or lie close, never more than the list holds, and always
// covering every area added.

#include "framework/ui/gl/QelChangedAreas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(ChangedAreas, KeepsFarAreasApartAndMergesWhatOverlapsOrLiesClose)
{
    using Areas = std::vector<juce::Rectangle<float>>;
    struct Case
    {
        const char* name;
        Areas added, expected; // expected in any order
    };
    // Merging accepts some extra pixels. The side by side pair covers 20,000 apart and 23,000 as
    // one, so it becomes one area; the far pair covers 1,300 apart against 270,900 and stays two.
    // In the last case the seventh area joins the one at x 5000, because the result of 10 by 1010
    // grows less than a union with any other.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"empty areas add nothing", {{10, 10, 0, 5}, {3, 3, 5, 0}}, {}},
        {"far apart", {{0, 0, 20, 20}, {600, 400, 30, 30}}, {{0, 0, 20, 20}, {600, 400, 30, 30}}},
        {"overlapping", {{0, 0, 20, 20}, {10, 10, 20, 20}}, {{0, 0, 30, 30}}},
        {"two pixels apart", {{0, 0, 20, 20}, {22, 0, 20, 20}}, {{0, 0, 42, 20}}},
        {"side by side, little gained apart", {{0, 0, 100, 100}, {130, 0, 100, 100}}, {{0, 0, 230, 100}}},
        {"one bridging two", {{0, 0, 20, 20}, {300, 0, 20, 20}, {10, 5, 300, 10}}, {{0, 0, 320, 20}}},
        {"more than the list holds: the last joins the one it grows least",
         {{0, 0, 10, 10},
          {1000, 0, 10, 10},
          {2000, 0, 10, 10},
          {3000, 0, 10, 10},
          {4000, 0, 10, 10},
          {5000, 0, 10, 10},
          {5000, 1000, 10, 10}},
         {{0, 0, 10, 10},
          {1000, 0, 10, 10},
          {2000, 0, 10, 10},
          {3000, 0, 10, 10},
          {4000, 0, 10, 10},
          {5000, 0, 10, 1010}}},
    };
    for (const auto& c : cases)
    {
        QelChangedAreas areas;
        for (const auto& area : c.added)
            areas.add(area);
        Areas got(areas.begin(), areas.end());
        EXPECT_LE(got.size(), size_t(QelChangedAreas::capacity)) << c.name;
        // Equal counts plus finding each expected area make the two lists the same in any order.
        EXPECT_EQ(got.size(), c.expected.size()) << c.name;
        for (const auto& area : c.expected)
        {
            EXPECT_NE(std::find(got.begin(), got.end(), area), got.end()) << c.name << ": " << area.toString();
        }
        // Starts empty, and getUnion ignores empty rectangles, so neither the origin nor the empty
        // areas of the second case stretch the result.
        juce::Rectangle<float> all;
        for (const auto& area : c.added)
            all = all.getUnion(area);
        EXPECT_EQ(areas.bounds(), all) << c.name;
    }
}
