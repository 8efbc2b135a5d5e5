/*
 * Checks how a colour request becomes a packed ARGB word by three routes: a palette searched by
 * integer id, the default lists that fill it, and float channels turned into a control colour. A
 * palette is built from id and colour pairs; after that, set recolours an id it holds and refuses
 * one it doesn't. The default lists come as a shared part, asked for with nullopt, and a part
 * picked by number, and the two are joined into one palette. Control colours bypass the palette
 * and are read from a table by index.
 */
#include "framework/ui/QelColorPalette.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelControlColour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{

TEST(QelColorPalette, LooksUpByIdAndGivesTransparentBlackForUnknownIds)
{
    // Unsorted, with a duplicate: the first position of an id takes the
    // colour of its last pair, the duplicate's slot stays 0.
    QelColorPalette palette({{7, 0xFF000007}, {2, 0xFF000002}, {7, 0xFF0000FF}, {5, 0xFF000005}});
    EXPECT_EQ(palette.get(2), 0xFF000002u);
    EXPECT_EQ(palette.get(5), 0xFF000005u);
    EXPECT_EQ(palette.get(7), 0xFF0000FFu);
    // 3 falls between held ids and 8 lies above the largest, so a search that returned its landing
    // position unchecked would fail on one or the other.
    EXPECT_EQ(palette.get(3), 0u);
    EXPECT_EQ(palette.get(8), 0u);
    // A refused set must not add the id either, which contains confirms.
    EXPECT_FALSE(palette.set(3, 1));
    EXPECT_FALSE(palette.contains(3));

    const auto entries = palette.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, 2);
    EXPECT_EQ(entries[1].first, 5);
    EXPECT_EQ(entries[2], (QelColorPalette::Entry{7, 0xFF0000FF}));
    EXPECT_EQ(entries[3], (QelColorPalette::Entry{7, 0}));

    EXPECT_TRUE(palette.set(5, 0x80808080));
    EXPECT_EQ(palette.get(5), 0x80808080u);
    EXPECT_EQ(QelColorPalette().get(5), 0u);
}

TEST(QelColorPalette, DefaultListsHoldEachIdOnceInTheirOrder)
{
    const auto shared = qelDefaultColours(std::nullopt);
    ASSERT_EQ(shared.size(), 9u);
    EXPECT_EQ(shared.front().first, QelColourId::dragHandle);
    EXPECT_EQ(shared.back().first, 0x01000202);

    // 7 is neither list's own number and falls back to the light list.
    const auto light = qelDefaultColours(0), dark = qelDefaultColours(1), other = qelDefaultColours(7);
    ASSERT_EQ(light.size(), 14u);
    ASSERT_EQ(dark.size(), 14u);
    EXPECT_EQ(light, other);
    // Both lists must name the same ids, or a colour found in one would come out as transparent
    // black with the other.
    for (size_t i = 0; i < light.size(); ++i)
        EXPECT_EQ(light[i].first, dark[i].first);
    EXPECT_EQ(light[0], (QelColorPalette::Entry{QelColourId::text, 0xD9000000}));
    EXPECT_EQ(dark[0], (QelColorPalette::Entry{QelColourId::text, 0xD9FFFFFF}));
    EXPECT_EQ(light[13], (QelColorPalette::Entry{0x01000400, 0xFF737373}));

    auto all = shared;
    all.insert(all.end(), light.begin(), light.end());
    QelColorPalette palette(all);
    // 9 shared entries plus 14 light ones.
    EXPECT_EQ(palette.size(), 23u);
    EXPECT_EQ(palette.get(QelColourId::highlight), 0x8C99FFF9u);
    EXPECT_EQ(palette.get(0x0300000A), 0u);
}

TEST(QelControlColour, ChannelsAreClampedAndRounded)
{
    struct Case
    {
        float r, g, b;
        uint32_t argb;
    };
    // 0.5 * 255 = 127.5 rounds up to 0x80, and 0.498 * 255 = 126.99 gives 0x7F. 1.2 and -0.1 are
    // clamped to 0xFF and 0, NaN becomes 0, and alpha is 0xFF throughout.
    const Case cases[] = {
        {0.5f, 1.2f, -0.1f, 0xFF80FF00},
        {0.0f, 1.0f, 0.2f, 0xFF00FF33},
        {0.001f, 0.999f, 0.498f, 0xFF00FF7F},
        {std::nanf(""), 0.5f, 0.5f, 0xFF008080},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelControlColourFromChannels({c.r, c.g, c.b}), c.argb) << c.r << " " << c.g << " " << c.b;
}

TEST(QelControlColour, ParameterIndexOutsideTheTableThrows)
{
    EXPECT_EQ(qelControlColour(0, 0) >> 24, 0xFFu);
    EXPECT_EQ(qelControlColour(22, 1) >> 24, 0xFFu);
    // 22 is the last valid index, so 23 is the first one past the end.
    for (int index : {23, -1, 1000})
    {
        try
        {
            qelControlColour(index, 0);
            ADD_FAILURE() << index;
        }
        catch (const std::out_of_range& e)
        {
            // The message is compared as well as the type, hence the try block in place of
            // EXPECT_THROW.
            EXPECT_EQ(std::string(e.what()), "array::at");
        }
    }
}

} // namespace
