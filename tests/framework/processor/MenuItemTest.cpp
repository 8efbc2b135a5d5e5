// Menu item ids: every (action, argument) pair has its own id, and the
// result handler gets the pair back from the id.

#include "framework/processor/QelMenuItem.h"

#include <gtest/gtest.h>

TEST(MenuItemId, DecodesTheIdsOfTheMenus)
{
    struct Case
    {
        int32_t id;
        DecodedMenuItem decoded;
    };
    const Case cases[]{
        {1, {1, 0}},    {3, {2, 0}},   {45, {9, 0}},   {36, {8, 0}},   {300, {24, 0}},
        {352, {25, 1}}, {351, {26, 0}}, {154, {16, 1}}, {380, {25, 2}}, {435, {29, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(decodeMenuItemId(c.id), c.decoded) << c.id;
        EXPECT_EQ(menuItemId(c.decoded.action, c.decoded.argument), c.id);
    }
    // Headers (-1) and a dismissed menu (0) carry no action.
    EXPECT_EQ(decodeMenuItemId(-1), DecodedMenuItem{});
    EXPECT_EQ(decodeMenuItemId(0), DecodedMenuItem{});
}

TEST(MenuItemId, EveryPairRoundTripsAboveTheRangeInUse)
{
    // Far beyond any id of the menus, where a float square root alone would
    // land on the wrong diagonal.
    for (int32_t action = 1; action < 3000; action += 7)
        for (int32_t argument = 0; argument < 3000; argument += 13)
        {
            const DecodedMenuItem d = decodeMenuItemId(menuItemId(action, argument));
            ASSERT_EQ(d, (DecodedMenuItem{action, argument})) << action << " " << argument;
        }
}
