// The typeface cache: which ids share a typeface, each text id's design
// position as FreeType applied it, and one typeface per id under threads.

#include "framework/ui/QelFontId.h"
#include "framework/ui/text/QelFonts.h"
#include "framework/ui/text/QelTextStyle.h"

#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <array>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Reads back the position the typeface holds on each variation axis, keyed by axis tag. HarfBuzz
// returns the coordinates as a bare array in the face's axis order, so the axis list is fetched
// too and the two are paired by index. The loop stops at the shorter of them, so a font with no
// coordinates set gives an empty map.
std::map<SkFourByteTag, float> designCoordinates(const sk_sp<SkTypeface>& typeface)
{
    std::map<SkFourByteTag, float> result;
    hb_face_t* face = hb_font_get_face(typeface->hbFont());
    unsigned count = 0;
    const float* coords = hb_font_get_var_coords_design(typeface->hbFont(), &count);
    std::vector<hb_ot_var_axis_info_t> axes(hb_ot_var_get_axis_count(face));
    unsigned axisCount = unsigned(axes.size());
    // axisCount goes in as the room in the vector and comes back as the number of entries written.
    hb_ot_var_get_axis_infos(face, 0, &axisCount, axes.data());
    for (unsigned i = 0; i < axisCount && i < count; ++i)
        result[axes[i].tag] = coords[i];
    return result;
}

constexpr SkFourByteTag wght = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr SkFourByteTag wdth = SkSetFourByteTag('w', 'd', 't', 'h');
constexpr SkFourByteTag slnt = SkSetFourByteTag('s', 'l', 'n', 't');
} // namespace

TEST(QelFonts, IdsOutsideTheTableAndNumberIdsShareTypefaces)
{
    // Id 0 is the yardstick for the ids outside the table. It must not be null, or the comparisons
    // below could pass with nothing loaded.
    const auto regular = getTypeface(0);
    ASSERT_NE(regular, nullptr) << "the installed text font was not found";
    // -1 and 14 lie just outside the table on either side and get id 0's typeface, not null.
    EXPECT_EQ(getTypeface(-1).get(), regular.get());
    EXPECT_EQ(getTypeface(14).get(), regular.get());
    const auto numbers = getTypeface(QelSymbols);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(getTypeface(QelNumbers).get(), numbers.get());
    EXPECT_EQ(getTypeface(QelNumbersNarrow).get(), numbers.get());
    for (int id = 0; id < QelFontIdCount; ++id)
        EXPECT_NE(getTypeface(id), nullptr) << "font id " << id;
}

TEST(QelFonts, EachTextIdHasItsOwnDesignPosition)
{
    struct Case
    {
        int id;
        float weight, width, slant;
    };
    // No two rows share all three values, so each id needs a typeface of its own.
    const Case cases[] = {{0, 600, 90, 0},   {1, 500, 90, -10}, {2, 800, 100, 0}, {7, 800, 60, 0},
                          {8, 800, 50, 0},   {9, 500, 50, -10}, {10, 550, 80, 0}, {11, 700, 50, 0}};
    // Typefaces are counted by address, which works because the cache keeps them alive after the
    // loop's own reference has gone; a freed address could be handed out again.
    std::set<SkTypeface*> distinct;
    for (const Case& c : cases)
    {
        const auto typeface = getTypeface(c.id);
        ASSERT_NE(typeface, nullptr) << c.id;
        distinct.insert(typeface.get());
        // A tag that is missing from the map reads as 0 through operator[].
        auto coords = designCoordinates(typeface);
        EXPECT_FLOAT_EQ(coords[wght], c.weight) << "font id " << c.id;
        EXPECT_FLOAT_EQ(coords[wdth], c.width) << "font id " << c.id;
        EXPECT_FLOAT_EQ(coords[slnt], c.slant) << "font id " << c.id;
    }
    EXPECT_EQ(distinct.size(), std::size(cases));
}

TEST(QelFonts, TextStyleSetsTheFontAndExtraAxes)
{
    // With no extra axes the style uses the cached typeface itself, so the pointers are equal.
    const QelTextStyle plain(2, 0xFFFFFFFF, 0, 0xFF111111, 0, 14);
    EXPECT_EQ(plain.font.getTypeface(), getTypeface(2).get());
    EXPECT_FLOAT_EQ(plain.font.getSize(), 14);
    EXPECT_EQ(plain.font.getEdging(), SkFont::Edging::kSubpixelAntiAlias);
    EXPECT_EQ(plain.font.getHinting(), SkFontHinting::kNone);
    EXPECT_TRUE(plain.font.isSubpixel());

    // Extra axes are laid over the id's own position: id 0 stands at weight 600 and width 90, and
    // just the weight moves to 700.
    const QelTextStyle heavier(0, 0xFFFFFFFF, 0, 0xFF111111, 0, 14, {{wght, 700}});
    auto coords = designCoordinates(heavier.font.refTypeface());
    EXPECT_FLOAT_EQ(coords[wght], 700);
    EXPECT_FLOAT_EQ(coords[wdth], 90); // the id's own position stays

    // Copying a style shares its typeface and builds no new one.
    const QelTextStyle copy = heavier;
    EXPECT_EQ(copy.font.getTypeface(), heavier.font.getTypeface());
}

TEST(QelFonts, ThreadsAskingAtOnceGetOneTypefacePerId)
{
    constexpr int threadCount = 8;
    // Each thread writes to its own row, so no lock is needed. Columns are id + 1 because the ids
    // start at -1.
    std::vector<std::array<SkTypeface*, QelFontIdCount + 2>> seen(threadCount);
    // Works as a starting gate: each thread counts itself in and yields until the last one has
    // arrived, so that their requests overlap.
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Each thread starts at another id, from -1 to 14.
            for (int k = 0; k < QelFontIdCount + 2; ++k)
            {
                // With 14 ids the modulus is 16: thread 0 runs from -1 to 14, while thread 7
                // starts at 6 and wraps round to -1 after 14.
                const int id = (k + t) % (QelFontIdCount + 2) - 1;
                seen[size_t(t)][size_t(id + 1)] = getTypeface(id).get();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, so nothing writes to seen any more. Matching one later lookup also
    // means that the threads agree with each other.
    for (int t = 0; t < threadCount; ++t)
        for (int i = 0; i < QelFontIdCount + 2; ++i)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], getTypeface(i - 1).get()) << "thread " << t << ", id " << i - 1;
}
