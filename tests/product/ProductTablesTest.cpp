/*
 * Holds the product's constant tables to literal values and to the relations between them. Names,
 * addresses and paths must agree on version and product code, panel areas and controls must fit
 * together geometrically, and channel counts are recomputed from written-out speaker lists.
 * Display order, languages and font names are checked as ordered lists. The last test compares the
 * tables seen here with those reached through otherSourceFileTables, which come from a separately
 * compiled source file. A deliberate change to a table therefore usually needs the matching
 * literal changed here too.
 */
#include "DescriptorCompare.h"
#include "OtherSourceFileTables.h"

#include "product/TWLFontFamilyNames.h"
#include "product/TWLProduct.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace
{
TEST(ProductIdentity, DisplayNamesShortenStepByStep)
{
    // Fatal, because the checks below index up to element 7 and call back() on the list.
    ASSERT_EQ(displayNameVariants.size(), 9u);
    EXPECT_EQ(displayNameVariants.front(), "Twl Ondalis 3");
    EXPECT_EQ(displayNameVariants.back().size(), 1u);
    // The shortest variant is the first character of the eighth.
    EXPECT_EQ(displayNameVariants.back(), displayNameVariants[7].substr(0, 1));
    for (size_t i = 1; i < displayNameVariants.size(); ++i)
        EXPECT_LT(displayNameVariants[i].size(), displayNameVariants[i - 1].size()) << i;
    // The major version ends the first seven names and is the plug-in code's third character.
    for (size_t i = 0; i <= 6; ++i)
        EXPECT_EQ(displayNameVariants[i].back(), versionString[0]) << i;
    EXPECT_EQ(pluginCode.size(), 4u);
    EXPECT_EQ(pluginCode[2], versionString[0]);
}

// Checks each address twice over in places: as built from its parts and as a full literal, so that
// a wrong part cannot go unnoticed by being wrong on both sides.
TEST(ProductIdentity, AddressesPathsAndUuidAgree)
{
    EXPECT_EQ(productName, "Ondalis");
    EXPECT_EQ(versionString, "3.15.0");
    EXPECT_EQ(productPageUrl, "https://" + makerWebHost + "/ondalis");
    EXPECT_EQ(manualUrl, productPageUrl + "/manual/3.15");
    // A parameter's manual entry is reached by using its descriptor key as the fragment of the
    // manual's address.
    EXPECT_EQ(manualUrl + "#" + paramDescriptors[0].key, "https://" + makerWebHost + "/ondalis/manual/3.15#MasterOnOff");
    // substr(2) drops the first two of the code's four characters and leaves 3Q, the major version
    // and one letter.
    EXPECT_EQ(productPageUrl + "/prerelease/" + pluginCode.substr(2), productPageUrl + "/prerelease/3Q");
    ASSERT_EQ(urlPathWords, std::vector<std::string>{"ondalis"});
    EXPECT_NE(productPageUrl.find(urlPathWords[0]), std::string::npos);
    // The translations path carries the full version as a folder and the product number as the
    // start of the file name. The two font paths carry neither, so a new version changes only the
    // translations path.
    EXPECT_NE(translationsPath.find("/v" + versionString + "/" + productNumber), std::string::npos);
    EXPECT_EQ(textFontPath, "/Library/Application Support/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(textFont2Path, "/Library/Application Support/Tarnwell/.assets/.text2v.1");
    EXPECT_EQ(translationsPath, "/Library/Application Support/Tarnwell/v3.15.0/0004_i18n.gz");
    // regex_match must cover the whole string, so extra characters or upper-case digits fail.
    EXPECT_TRUE(std::regex_match(productUuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(productNumber, "0004");
}

// Main panel, sidebar and advanced pane stand side by side and add up to the editor's width; main
// panel, toolbar and bottom bar are stacked and add up to its height. Changing one size means
// moving the neighbours that start at its edge.
TEST(PanelLayout, AreasTileTheEditorWindow)
{
    EXPECT_EQ(mainPanelBounds.width + sidebarBounds.width + advancedPaneBounds.width, editorWidth);
    EXPECT_EQ(sidebarBounds.x, mainPanelBounds.width);
    // The pane begins exactly where the editor without it ends.
    EXPECT_EQ(advancedPaneBounds.x, editorWidthWithoutAdvancedPane);
    EXPECT_EQ(mainPanelBounds.height + mainToolbarBounds.height + bottomBarBounds.height, editorHeight);
    EXPECT_EQ(mainToolbarBounds.y, mainPanelBounds.height);
    EXPECT_EQ(bottomBarBounds.y, mainToolbarBounds.y + mainToolbarBounds.height);
    EXPECT_EQ(presetBrowserBounds, mainPanelBounds);
}

TEST(PanelLayout, ButtonsBelongToTheirGroupsAndLieInsideThem)
{
    ASSERT_EQ(buttonLayouts.size(), 19u);
    std::vector<int32_t> groups[3];
    // Indexed by group number: 0 is the sidebar, 1 the main toolbar, 2 the bottom bar.
    const ProductRect parents[3] = {sidebarBounds, mainToolbarBounds, bottomBarBounds};
    for (const auto& [id, layout] : buttonLayouts)
    {
        EXPECT_EQ(layout.id, id);
        // Fatal, since the group is used as an index into both arrays right after.
        ASSERT_TRUE(layout.group >= 0 && layout.group <= 2) << id;
        // The map is walked in ascending id order, so each group's list comes out sorted and can
        // be compared with a literal.
        groups[layout.group].push_back(id);
        EXPECT_TRUE(inside(layout.bounds, parents[layout.group])) << id;
        EXPECT_GT(layout.glyphSize, 0) << id;
    }
    // Id 1 is not used, which is why ids running from 0 to 19 make 19 buttons: 3 + 8 + 8.
    EXPECT_EQ(groups[0], (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(groups[1], (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(groups[2], (std::vector<int32_t>{12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(buttonLayouts.count(20), 0u);
    // The current-settings button fills the sidebar's top.
    const ProductRect& settings = buttonLayouts.at(3).bounds;
    // Measured from the sidebar's own corner, so the check still holds if the sidebar moves.
    EXPECT_EQ(settings.x - sidebarBounds.x, 0.0f);
    EXPECT_EQ(settings.y - sidebarBounds.y, 0.0f);
    // Ids do not follow the screen order.
    EXPECT_GT(buttonLayouts.at(15).bounds.x, buttonLayouts.at(16).bounds.x);
    EXPECT_LT(buttonLayouts.at(18).bounds.x, buttonLayouts.at(17).bounds.x);
}

TEST(PanelLayout, SketchesAndTheNoiseSwitch)
{
    ASSERT_EQ(sketchLayouts.size(), 2u);
    const SketchLayout& meter = sketchLayouts.at(0);
    const SketchLayout& sidebar = sketchLayouts.at(1);
    EXPECT_EQ(meter.id, 0);
    EXPECT_EQ(sidebar.id, 1);
    // The meter takes the place of the TubeColor control, so the two rectangles must change
    // together.
    EXPECT_EQ(meter.bounds, paramDescriptors[TubeColor].bounds);
    EXPECT_FALSE(inside(meter.bounds, sidebarBounds));
    EXPECT_TRUE(inside(sidebar.bounds, sidebarBounds));
    EXPECT_TRUE(inside(meter.bounds, mainPanelBounds));
    // Colours are 8-bit components divided by 255: 161 / 255 is about 0.6313726.
    EXPECT_EQ(meter.lightColour, (std::array<float, 3>{161.0f / 255.0f, 24.0f / 255.0f, 31.0f / 255.0f}));
    EXPECT_NEAR(meter.lightColour[0], 0.6313726f, 1e-7f);
    EXPECT_EQ(meter.darkColour, meter.lightColour);
    EXPECT_EQ(sidebar.lightColour, (std::array<float, 3>{0.0f, 0.5411765f, 0.5411765f}));
    EXPECT_STREQ(meter.name, "Tube Meter");
    EXPECT_STREQ(meter.key, "TubeMeter");
    EXPECT_STREQ(sidebar.name, "Sidebar");
    EXPECT_STREQ(meter.manualAnchor, "");
    EXPECT_TRUE(meter.hasParameter && !sidebar.hasParameter);
    EXPECT_EQ(meter.parameterIndex, TubeColor);
    EXPECT_EQ(meter.focusParameter, TubeColor);
    // The sidebar sketch has no parameter of its own, yet it still names one for focus.
    EXPECT_EQ(sidebar.focusParameter, MasterOnOff);
    EXPECT_TRUE(meter.meteringOnly && sidebar.meteringOnly && meter.inFocusOrder && sidebar.inFocusOrder);
    EXPECT_EQ(meter.panel, 0);
    EXPECT_EQ(sidebar.panel, 1);
    EXPECT_EQ(meter.reservedIndex, -1);
    EXPECT_TRUE(meter.parameters.empty() && sidebar.parameters.empty());
    // The cast discards the result on purpose; only the exception matters.
    EXPECT_THROW((void)sketchLayouts.at(2), std::out_of_range);

    EXPECT_EQ(hudSpec.bounds, (ProductRect{480, 130, 46, 26}));
    ASSERT_EQ(hudSpec.items.size(), 1u);
    const HUDSpec::Item& item = hudSpec.items[0];
    EXPECT_TRUE(item.rememberValue);
    EXPECT_EQ(item.parameterIndex, TubeNoiseGain);
    EXPECT_EQ(item.bounds, hudSpec.bounds);
    ASSERT_EQ(item.states.size(), 2u);
    // The switch writes one of two values to TubeNoiseGain: 0 for on, and the parameter's minimum
    // for off. The second is read from the descriptor so that it follows a change of range.
    EXPECT_EQ(item.states[0].value, 0.0f);
    EXPECT_STREQ(item.states[0].label, "Noise On");
    EXPECT_EQ(item.states[1].value, paramDescriptors[TubeNoiseGain].minValue);
    EXPECT_STREQ(item.states[1].label, "Noise Off");
    EXPECT_TRUE(inside(hudSpec.bounds, sidebarBounds));
}

// Speakers of each layout as the channel-layout index names them.
TEST(ChannelLayouts, CountsEqualTheSpeakersOfEachLayout)
{
    // Each speaker is one word, so the channel count can be recounted from the text instead of
    // being repeated as a number.
    const std::map<int32_t, const char*> speakers{
        {0, "C"},
        {1, "L R"},
        {2, "L R C"},
        {3, "L R C Cs"},
        {4, "L R Ls Rs"},
        {5, "L R C Ls Rs"},
        {6, "L R C LFE Ls Rs"},
        {7, "L R C LFE Ls Rs Tsl Tsr"},
        {8, "L R C LFE Ls Rs Tfl Tfr Trl Trr"},
        {9, "L R C Ls Rs Cs"},
        {10, "L R C LFE Ls Rs Cs"},
        {11, "L R C Lss Rss Lrs Rrs"},
        {12, "L R C Ls Rs Lc Rc"},
        {13, "L R C Lss Rss Lrs Rrs Tsl Tsr"},
        {14, "L R C Lss Rss Lrs Rrs Tfl Tfr Trl Trr"},
        {15, "L R C Lss Rss Lrs Rrs Tfl Tfr Tsl Tsr Trl Trr"},
        {16, "L R C LFE Lss Rss Lrs Rrs"},
        {17, "L R C LFE Ls Rs Lc Rc"},
        {18, "L R C LFE Lss Rss Lrs Rrs Tsl Tsr"},
        {19, "L R C LFE Lss Rss Lrs Rrs Tfl Tfr Trl Trr"},
        {20, "L R C LFE Lss Rss Lrs Rrs Tfl Tfr Tsl Tsr Trl Trr"},
        {21, "L R C Lss Rss Lrs Rrs Lw Rw Tfl Tfr Trl Trr"},
        {22, "L R C Lss Rss Lrs Rrs Lw Rw Tfl Tfr Tsl Tsr Trl Trr"},
        {23, "L R C LFE Lss Rss Lrs Rrs Lw Rw Tfl Tfr Trl Trr"},
        {24, "L R C LFE Lss Rss Lrs Rrs Lw Rw Tfl Tfr Tsl Tsr Trl Trr"},
    };
    // Layouts 0 to 24 plus the entry for -1 make 26.
    ASSERT_EQ(layoutChannelCounts.size(), 26u);
    EXPECT_EQ(layoutChannelCounts.at(-1), -1);
    for (const auto& [layout, names] : speakers)
    {
        // Extraction splits at spaces and ends the loop when no word is left. Layout 6, \"L R C
        // LFE Ls Rs\", gives 6: LFE counts as a channel like the others.
        std::istringstream words(names);
        int32_t count = 0;
        for (std::string w; words >> w;)
            ++count;
        EXPECT_EQ(layoutChannelCounts.at(layout), count) << layout;
    }
    EXPECT_THROW((void)layoutChannelCounts.at(25), std::out_of_range);
    EXPECT_THROW((void)layoutChannelCounts.at(-2), std::out_of_range);
    // By the counts above, the pairs join 1 channel with 1, 1 with 2, and 2 with 2. The reverse
    // pair {1, 0} is not in the list.
    ASSERT_EQ(supportedLayoutPairs.size(), 3u);
    EXPECT_EQ(supportedLayoutPairs[0], (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(supportedLayoutPairs[1], (std::pair<int32_t, int32_t>{0, 1}));
    EXPECT_EQ(supportedLayoutPairs[2], (std::pair<int32_t, int32_t>{1, 1}));
}

TEST(DisplayOrder, ListIsTheInverseOfTheDescriptorsDisplayOrder)
{
    // With the sizes equal and every descriptor found at its own position, no parameter can be
    // missing or listed twice. A display order outside the list makes at() throw instead of
    // reading past the end.
    ASSERT_EQ(parametersInDisplayOrder.size(), size_t(numParams));
    for (const auto& d : paramDescriptors)
        EXPECT_EQ(parametersInDisplayOrder.at(size_t(d.displayOrder)), d.index) << d.key;
    EXPECT_EQ(parametersInDisplayOrder.front(), RateMode);
    EXPECT_EQ(parametersInDisplayOrder[11], TremType);
    EXPECT_EQ(parametersInDisplayOrder[12], MasterOnOff);
    EXPECT_EQ(parametersInDisplayOrder.back(), PostprocessOutputGain);
}

TEST(Languages, SupportedAndAllLanguagesInMenuOrder)
{
    using namespace QelLanguage;
    // This is not simply the full list with entries left out: Arabic comes before Korean here but
    // after Japanese below.
    EXPECT_EQ(supportedLanguages, (std::vector<Language>{English, Spanish, Portuguese, French, Italian, Arabic,
                                                         Korean, Japanese, ChineseSimplified, ChineseTraditional}));
    EXPECT_EQ(allLanguages, (std::vector<Language>{English, Spanish, Portuguese, French, Italian, Korean, Japanese,
                                                   Arabic, Hebrew, ChineseSimplified, ChineseTraditional, Asemic,
                                                   None}));
    // Menu position and enum number are independent: Spanish is second in the menu but has number
    // 6. Comparing the numbers catches a renumbered enum, which the comparison by name would not.
    std::vector<int32_t> values(allLanguages.begin(), allLanguages.end());
    EXPECT_EQ(values, (std::vector<int32_t>{0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12}));
}

TEST(FontFamilyNames, OneNamePerFontId)
{
    // The names are looked up by font id, so their order must follow the ids.
    ASSERT_EQ(fontFamilyNames.size(), 14u);
    EXPECT_EQ(fontFamilyNames[QelTextRegular], "QelTextRegular");
    EXPECT_EQ(fontFamilyNames[QelNumbers], "QelNumbers");
    EXPECT_EQ(fontFamilyNames[QelPluginSymbols], "QelPluginSymbols");
    EXPECT_EQ(fontFamilyNames[QelTextVariable], "QelTextVariable");
    EXPECT_EQ(fontFamilyNames[QelTextTableNumbers], "QelTextTableNumbers");
}

TEST(ProductTables, EverySourceFileBuildsEqualCopies)
{
    const ProductTableCopies other = otherSourceFileTables();
    // Different addresses prove that there are two objects; otherwise the comparisons below would
    // compare a table with itself.
    ASSERT_NE(other.channelCounts, &layoutChannelCounts);
    EXPECT_EQ(*other.channelCounts, layoutChannelCounts);
    EXPECT_EQ(*other.displayNames, displayNameVariants);
    EXPECT_EQ(*other.uuid, productUuid);
    EXPECT_EQ(*other.displayOrder, parametersInDisplayOrder);
    // Equal sizes, together with at() finding every id of this map in the other one, mean that
    // both hold the same ids.
    ASSERT_EQ(other.buttons->size(), buttonLayouts.size());
    for (const auto& [id, layout] : buttonLayouts)
    {
        const ButtonLayout& copy = other.buttons->at(id);
        EXPECT_TRUE(copy.bounds == layout.bounds && copy.glyphSize == layout.glyphSize && copy.group == layout.group);
    }
    EXPECT_EQ(other.sketches->at(1).bounds, sketchLayouts.at(1).bounds);
    EXPECT_EQ(other.hud->items.size(), hudSpec.items.size());
    for (size_t i = 0; i < size_t(numParams); ++i)
    {
        const ParamSpec& a = (*other.specs)[i];
        const ParamSpec& b = paramSpecs[i];
        // The id is compared as text, since equal string literals in two source files need not
        // share an address.
        EXPECT_TRUE(a.index == b.index && a.minValue == b.minValue && a.maxValue == b.maxValue
                    && a.defaultValue == b.defaultValue && a.steps == b.steps && std::string(a.id) == b.id);
    }
}
} // namespace
