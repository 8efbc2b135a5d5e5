/*
 * Pins down the texts the processor stores and shows: parameter locks and MIDI map as JSON, the
 * MIDI learn and language menus, and the choice of interface language. The functions are called
 * directly, without a processor. For the JSON pairs the exact written text matters as much as the
 * round trip, because it ends up in saved state. The readers take arbitrary text and answer damage
 * with a shorter or empty result. The menus come back as plain item lists, whose actions a test
 * can run itself.
 */
#include "framework/processor/QelLanguageSelection.h"
#include "framework/processor/QelMidiLearnMenu.h"
#include "framework/processor/QelMidiMap.h"
#include "framework/processor/QelParameterLocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Type = QelMidiMessageType;

// Starts from all unlocked, so a test names just the locked indices, each of which must be below
// the number of parameters.
QelParameterLocks locksWith(std::initializer_list<size_t> locked)
{
    QelParameterLocks locks{};
    for (size_t i : locked)
        locks[i] = true;
    return locks;
}

TEST(ParameterLocksText, WritesTheKeysInByteOrderWithoutWhitespace)
{
    // Keys are sorted as strings, so "10" to "19" stand between "1" and "2". The 23 keys are all
    // written, unlocked ones too.
    EXPECT_EQ(parameterLocksToJson(locksWith({5})),
              R"({"0":false,"1":false,"10":false,"11":false,"12":false,"13":false,"14":false,"15":false,)"
              R"("16":false,"17":false,"18":false,"19":false,"2":false,"20":false,"21":false,"22":false,)"
              R"("3":false,"4":false,"5":true,"6":false,"7":false,"8":false,"9":false})");
    // Mixes one- and two-digit indices, so a reader that took the keys by position in the text
    // would fail.
    const QelParameterLocks all = locksWith({0, 3, 9, 10, 22});
    EXPECT_EQ(parameterLocksFromJson(parameterLocksToJson(all)), all);
}

TEST(ParameterLocksText, ReadsUpToTheFirstBadKeyAndNeverThrows)
{
    struct Case
    {
        std::string text;
        QelParameterLocks expected;
    };
    // Two kinds of failure. Text that is not valid JSON gives no locks at all, even if a good key
    // comes first. In valid JSON the reader asks for "0", "1", "2" and so on, and stops at the
    // first key that is missing or not a boolean: with "0", "1" and "3" present it stops at "2"
    // and never reaches "3".
    const Case cases[] = {
        {R"({"0":true,"1":"yes","2":true})", locksWith({0})},
        {R"([true])", locksWith({})},
        {"", locksWith({})},
        {"{\"0\":true", locksWith({})},                         // cut short
        {R"({"0":true,/*c*/"1":true})", locksWith({})},        // comments are not JSON
        {R"({"0":true,"1":true,"3":true})", locksWith({0, 1})}, // "2" missing
        {R"({"0":1,"1":true})", locksWith({})},                // a number is no boolean
        {"true", locksWith({})},
        {R"({"1":true,"0":true,"2":false})", locksWith({0, 1})}, // order of keys in the text is free
    };
    for (const Case& c : cases)
        EXPECT_EQ(parameterLocksFromJson(c.text), c.expected) << c.text;
}

TEST(MidiMapText, WritesCompactArraysInMapOrder)
{
    // Given out of order; the map sorts by type and then by number. Each entry is written as
    // [[type, number], parameter index], so controller 74 on parameter 7 becomes [[1,74],7].
    const QelMidiMap map{{{Type::note, 60}, 0}, {{Type::controller, 74}, 7}, {{Type::pitchBend, -1}, 5}};
    EXPECT_EQ(midiMapToJson(map), "[[[0,-1],5],[[1,74],7],[[2,60],0]]");
    EXPECT_EQ(midiMapFromJson(midiMapToJson(map)), map);
    EXPECT_EQ(midiMapToJson({}), "[]");
}

TEST(MidiMapText, KeepsEntriesBeforeTheFirstMalformedOneAndDropsOutOfRangeOnes)
{
    struct Case
    {
        std::string text;
        QelMidiMap expected;
    };
    // The one good entry most cases share. Malformed cases put it ahead of the fault, to show it
    // is kept; nearly all out-of-range cases put it behind, where it is found only if reading goes
    // on. Parameter indices run from 0 to 22, so 23 is out of range.
    const QelMidiMap cc74{{{Type::controller, 74}, 7}};
    const Case cases[] = {
        {R"([[[1,74],7],"x",[[2,60],0]])", cc74},
        {R"({"a":[[1,74],7]})", {}},
        {"42", {}},
        {"not json", {}},
        {"", {}},
        {R"([[[1,74],7],[[1,75]]])", cc74},         // no parameter index
        {R"([[[1,74],7],[[1,75],7.0]])", cc74},     // index not an integer
        {R"([[[1,74],7],[[1,75,3],7]])", cc74},     // key of three items
        // Out of range: each is left out and reading goes on.
        {R"([[[1,74],7],[[2,-5],1]])", cc74},       // negative note
        {R"([[[2,128],1],[[1,74],7]])", cc74},      // note past 127
        {R"([[[1,-1],1],[[1,74],7]])", cc74},       // controller -1
        {R"([[[0,3],1],[[1,74],7]])", cc74},        // pitch bend with a number
        {R"([[[3,0],1],[[1,74],7]])", cc74},        // type other
        {R"([[[9,1],1],[[-1,1],1],[[1,74],7]])", cc74},
        {R"([[[1,74],23],[[1,74],-1],[[1,74],7]])", cc74},
        {R"([[[1,99999999999],1],[[1,74],7]])", cc74},
        {R"([[[1,74],2],[[1,74],7]])", cc74},       // a later entry replaces an earlier one
        {R"([[[0,-1],4]])", {{{Type::pitchBend, -1}, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(midiMapFromJson(c.text), c.expected) << c.text;
}

TEST(MidiLearnMenu, NamesEachSourceAndClearsIt)
{
    const QelMidiMap map{{{Type::pitchBend, -1}, 5}, {{Type::controller, 74}, 7}, {{Type::note, 61}, 0}};
    std::vector<std::vector<QelMidiKey>> cleared;
    // The callback only records the keys it is given, so the menu itself changes no map. The
    // second argument decides the tick on the last item.
    const auto items = buildMidiLearnMenu(map, true, [&](std::vector<QelMidiKey> keys) { cleared.push_back(keys); });
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Clear All");
    EXPECT_EQ(items[1].text, "Mapped (3) ");
    ASSERT_EQ(items[1].subMenu.size(), 3u);
    EXPECT_EQ(items[1].subMenu[0].text, "Pitch Bend: Rate");
    EXPECT_EQ(items[1].subMenu[1].text, "CC #74: Depth");
    EXPECT_EQ(items[1].subMenu[2].text, "Note Db4: Master On/Off");
    EXPECT_TRUE(items[2].isSeparator);
    EXPECT_EQ(items[3].id, 435);
    EXPECT_EQ(items[3].text, u8"MIDI Learn…");
    EXPECT_TRUE(items[3].ticked);

    // Runs the actions as a click would. A single entry passes just its own key, while "Clear All"
    // passes the keys of all three mappings.
    items[1].subMenu[1].action();
    items[0].action();
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(cleared[0], (std::vector<QelMidiKey>{{Type::controller, 74}}));
    EXPECT_EQ(cleared[1].size(), 3u);

    // With nothing mapped there is no "Clear All", so the other items move up by one. The "Mapped"
    // item stays enabled even though its count is 0.
    const auto empty = buildMidiLearnMenu({}, false, [](std::vector<QelMidiKey>) {});
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty[0].text, "Mapped (0) ");
    EXPECT_TRUE(empty[0].enabled);
    EXPECT_FALSE(empty[2].ticked);
}

TEST(MidiSourceName, NotesAreNamedWithFlatsAndOctavesAndInvalidSourcesAreEmpty)
{
    // The octave is the note divided by 12, less one: 60 gives 4, 0 gives -1, and 127 gives 9 with
    // remainder 7, which is G.
    EXPECT_EQ(midiSourceName({Type::note, 60}), "Note C4");
    EXPECT_EQ(midiSourceName({Type::note, 0}), "Note C-1");
    EXPECT_EQ(midiSourceName({Type::note, 127}), "Note G9");
    EXPECT_EQ(midiSourceName({Type::note, 70}), "Note Bb4");
    // An invalid number or type gives an empty name, not a placeholder.
    EXPECT_EQ(midiSourceName({Type::note, -5}), "");
    EXPECT_EQ(midiSourceName({Type::controller, 300}), "");
    EXPECT_EQ(midiSourceName({Type::other, 0}), "");
}

TEST(LanguageSelection, ResolvesPreferenceAndHostText)
{
    using namespace QelLanguage;
    struct Case
    {
        Language preference;
        const char* host;
        Language expected;
    };
    // An offered preference beats the host's language. One that is not offered, or is outside the
    // enumeration, gives English and does not fall back to the host: Hebrew with "fr" is English.
    // Host text counts only without a preference, and each "zh" form, even "zh-Hant", gives
    // simplified Chinese; the traditional one is reached by preference alone.
    const Case cases[] = {
        {None, "en", English},
        {None, "fr-CA", French},
        {None, "fr", French},
        {None, "zh-CN", ChineseSimplified},
        {None, "zh-Hant", ChineseSimplified},
        {None, "zh", ChineseSimplified},
        {None, "z", English},
        {None, "", English},
        {None, "he-IL", English}, // Hebrew is not offered
        {None, "de-DE", English},
        {None, "ko", Korean},
        {None, "ar-EG", Arabic},
        {Hebrew, "fr", English},
        {Asemic, "fr", English},
        {ChineseTraditional, "en", ChineseTraditional},
        {Spanish, "ja", Spanish},
        {Language(40), "fr", English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLanguage(c.preference, c.host), c.expected) << c.preference << " " << c.host;
}

TEST(LanguageSelection, MenuListsOfferedLanguagesWithTheirIdsAndTicksTheResolvedOne)
{
    using namespace QelLanguage;
    const auto items = buildLanguageMenu(ChineseTraditional);
    // The ids do not follow the order of the menu, so both are compared item by item.
    const std::vector<std::pair<int32_t, std::string>> expected{
        {276, "English"}, {441, u8"Español"}, {354, u8"Português"}, {382, u8"Français"},
        {411, "Italiano"}, {472, u8"العَرَبِيَّة"}, {301, u8"한국어"}, {327, u8"日本語"},
        {504, u8"简体中文"}, {537, u8"繁體中文"},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].id, expected[i].first);
        EXPECT_EQ(items[i].text, expected[i].second);
        EXPECT_TRUE(items[i].enabled);
        // Index 9 is traditional Chinese, the language passed in; no other item may be ticked.
        EXPECT_EQ(items[i].ticked, i == 9);
    }
    // Hebrew has a menu name although the menu above does not list it.
    EXPECT_STREQ(languageMenuName(Hebrew), u8"עִבְרִית");
    EXPECT_STREQ(languageCode(ChineseSimplified), "zh-Hans");
    // Values outside the enumeration give an empty string and not null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(languageCode(Language(13)), "");
    EXPECT_STREQ(languageName(Language(-1)), "");
}
} // namespace
