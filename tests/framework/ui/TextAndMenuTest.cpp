// Text helpers, the look-and-feel's tooltip and menu-item measuring and
// drawing, the drawable menu item and the panel's layout component, drawn
// off screen.

#include "framework/ui/QelDrawableCustomComponent.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "GoldenImage.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace
{
// Fixes everything but the alignment: font id 0, opaque black, outline width 0 and size 14. Runs
// built with it can therefore differ in alignment alone.
QelTextStyle runStyle(int alignment) { return QelTextStyle(0, 0xFF000000, alignment, 0xFF111111, 0, 14); }

std::string utf8(juce::juce_wchar c) { return juce::String::charToString(c).toStdString(); }

// Builds a one-rectangle layer by way of the JSON loader. The verbs are Skia's path verbs: one
// move, three lines and a close, which use up the four points as 1 + 3 + 0. Without bounds the
// rectangle has a path but no stated extent, which the ideal-size test below needs.
QeDrawingLayer box(float x, float y, float w, float h, uint32_t colour, bool withBounds = true)
{
    json e = {{"default", {{"fill", {"f", colour}}}},
              {"sk_pts", {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}},
              {"sk_verbs", {0, 1, 1, 1, 5}}};
    if (withBounds) e["bounds"] = {x, y, w, h};
    return QeDrawingLayer::fromJSON(json::array({e}), "default", {});
}

// Renders the component and its children into a transparent image of the component's own size, so
// it must have been given a size first. The software image type keeps the pixels in memory, where
// getPixelAt can read them.
juce::Image paintComponent(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}
} // namespace

TEST(QelTextHelpers, UnitGlyphsQuotesAndPixelScale)
{
    struct Case
    {
        const char* unit;
        int mode;
        juce::String expected;
    };
    // The mode picks between glyphs for the same unit: Hz gives 0xE802, 0xEB02 and 0xEC02 for
    // modes 0, 1 and 2. Matching is case-sensitive, so "hz" is not a known unit and comes back as
    // plain text, as does the empty string.
    const Case cases[] = {{"Hz", 1, juce::String::charToString(0xEB02)}, {"BPM", 1, juce::String::charToString(0xE808)},
                          {"Hz", 0, juce::String::charToString(0xE802)}, {"Hz", 2, juce::String::charToString(0xEC02)},
                          {"dB/Oct", 7, juce::String::charToString(0xE800)}, {"#", 0, juce::String::charToString(0x266F)},
                          {"hz", 1, "hz"}, {"", 1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(unitSymbolText(c.unit, c.mode), c.expected) << c.unit << " mode " << c.mode;
    EXPECT_EQ(addCurlyQuotes(""), juce::String::charToString(0x201C) + juce::String::charToString(0x201D));

    EXPECT_EQ(componentPixelScale(nullptr), 0);
    juce::Component noWindow;
    noWindow.setSize(100, 50);
    // A size alone is not enough: the scale stays 0 until the component is on the desktop, as
    // window is below.
    EXPECT_EQ(componentPixelScale(&noWindow), 0);
    juce::Component window;
    window.setSize(100, 50);
    window.addToDesktop(0);
    EXPECT_GT(componentPixelScale(&window), 0);
    // This one is a child of the window on the desktop, so its 0 comes from its width and not from
    // the lack of a window.
    juce::Component empty;
    window.addAndMakeVisible(empty);
    empty.setBounds(10, 10, 0, 20);
    EXPECT_EQ(componentPixelScale(&empty), 0) << "width 0 divides by nothing";
}

TEST(QelTextHelpers, ParagraphsFromRunsSplitWhereTheAlignmentChanges)
{
    std::vector<QelParagraph> paragraphs;
    buildParagraphsFromRuns({{"first\n", runStyle(0)}, {"second\n", runStyle(0)}, {"third\n", runStyle(1)}}, paragraphs,
                            0xFF336699);
    ASSERT_EQ(paragraphs.size(), 2u);
    // Measured against paragraphs built by hand from the expected texts.
    auto expected = [](const std::string& text, int alignment) {
        QelParagraph p;
        p.reset(false);
        p.addText(text, runStyle(alignment));
        p.layout(400);
        return std::make_pair(p.getLongestLine(), p.getParagraph()->lineNumber());
    };
    // The same width of 400 as in expected, because the longest line and the line count are
    // comparable only between equal widths. The two figures together stand in for the text. The
    // expected texts also show that a group loses its final newline but keeps the inner one.
    paragraphs[0].layout(400);
    paragraphs[1].layout(400);
    EXPECT_EQ(std::make_pair(paragraphs[0].getLongestLine(), paragraphs[0].getParagraph()->lineNumber()),
              expected("first\nsecond", 0));
    EXPECT_EQ(std::make_pair(paragraphs[1].getLongestLine(), paragraphs[1].getParagraph()->lineNumber()),
              expected("third", 1));

    // An empty last run leaves an empty paragraph only when it starts a group.
    std::vector<QelParagraph> startsGroup, joinsGroup;
    buildParagraphsFromRuns({{"a", runStyle(0)}, {"", runStyle(2)}}, startsGroup, 0);
    buildParagraphsFromRuns({{"a", runStyle(0)}, {"", runStyle(0)}}, joinsGroup, 0);
    // Alignment 2 differs from 0, so the empty run opens a second group and that group yields an
    // empty paragraph. With alignment 0 it joins the group of "a" and adds nothing.
    ASSERT_EQ(startsGroup.size(), 2u);
    EXPECT_TRUE(startsGroup[1].isEmpty());
    EXPECT_EQ(joinsGroup.size(), 1u);
}

TEST(QelLookAndFeelText, MenuIconTableAndSizes)
{
    struct Case
    {
        const char* text;
        bool header;
        juce::juce_wchar glyph; // 0: none
    };
    // The rows pin how each text is matched. "Manual" counts at the end of a text, so "Open
    // Manual" hits and "Manual page" misses; "Copy as URL" counts at the start, so a longer text
    // still hits. "Reset Meters " misses because of its trailing space, and a header gets no icon
    // even when its text is in the table.
    const Case cases[] = {{"Reset Meters", false, 0xE11F}, {"Reset Meters ", false, 0}, {"Manual", false, 0xE11B},
                          {"Open Manual", false, 0xE11B},  {"Manual page", false, 0},   {"Copy as URL", false, 0xE11D},
                          {"Copy as URL link", false, 0xE11D}, {"Copy as UR", false, 0}, {"Preferences", true, 0},
                          {"Preferences", false, 0xE104},  {"Language", false, 0xE11C}, {"MIDI Learn", false, 0xE120},
                          {"Diagnostics", false, 0xE11E},  {"", false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QelLookAndFeel::menuIconGlyph(c.text, c.header), c.glyph ? utf8(c.glyph) : std::string()) << c.text;

    QelLookAndFeel lf;
    int w = 0, h = 0;
    // The second argument marks a separator, which here measures 50 by 8 although a text and a
    // standard height of 20 are passed.
    lf.getIdealPopupMenuItemSizeWithOptions("x", true, 20, w, h, {});
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(50, 8));
    int iconW = 0, plainW = 0;
    lf.getIdealPopupMenuItemSizeWithOptions("Diagnostics", false, 20, iconW, h, juce::PopupMenu::Options().withMinimumWidth(7));
    EXPECT_GT(h, 14);
    // The exclamation mark takes the text off the icon table, so this width has no room for an
    // icon while the text stays nearly as wide.
    lf.getIdealPopupMenuItemSizeWithOptions("Diagnostics!", false, 20, plainW, h, juce::PopupMenu::Options().withMinimumWidth(7));
    EXPECT_GT(iconW, plainW - 10) << "30 for the icon against the minimum width of 7";
}

// The first three rows are plain products, such as 30 x 0.7 = 21. The last two reach the limits: 0
// is raised to 0.1, and 20000 x 0.7 = 14000 is cut to 10000.
TEST(QelLookAndFeelText, TextButtonFontIsSevenTenthsOfTheButtonHeight)
{
    QelLookAndFeel lf;
    juce::TextButton button;
    // JUCE keeps a font between 0.1 and 10000 high.
    const std::pair<int, float> cases[] = {{20, 14.0f}, {30, 21.0f}, {40, 28.0f}, {0, 0.1f}, {20000, 10000.0f}};
    for (const auto& [buttonHeight, fontHeight] : cases)
    {
        const juce::Font font = lf.getTextButtonFont(button, buttonHeight);
        EXPECT_FLOAT_EQ(font.getHeight(), fontHeight) << buttonHeight;
        EXPECT_EQ(font.getStyleFlags(), juce::Font::plain) << buttonHeight;
    }
}

TEST(QelLookAndFeelText, TooltipPlacementFlipsAtTheEdgesAndFollowsTheScale)
{
    QelLookAndFeel lf;
    const juce::Rectangle<int> screen(0, 0, 1000, 800);
    const auto free = lf.getTooltipBounds("Rate", {100, 100}, screen);
    // With room on both sides the tooltip sits 8 right of the pointer and 18 below it.
    EXPECT_EQ(free.getPosition(), juce::Point<int>(108, 118));
    EXPECT_GT(free.getWidth(), 10);
    const int w = free.getWidth(), h = free.getHeight();
    // 995 + 8 = 1003 is past the right edge at 1000, so the tooltip moves to the left of the
    // pointer with the same gap of 8. At the bottom edge it moves above the pointer, where the gap
    // is 8 and not the 18 used below.
    EXPECT_EQ(lf.getTooltipBounds("Rate", {995, 100}, screen).getX(), 995 - w - 8);
    EXPECT_EQ(lf.getTooltipBounds("Rate", {100, 795}, screen).getY(), 795 - h - 8);
    // The pointer becomes (0, 800) first. From there x is 0 + 8, and y flips above the bottom edge
    // to 800 - h - 8.
    EXPECT_EQ(lf.getTooltipBounds("Rate", {-50, 2000}, screen).getPosition(), juce::Point<int>(8, 800 - h - 8))
        << "the pointer is clamped into the area";

    lf.uiScalePercent = 200; // the area is halved: 500 x 400
    // Only the area is scaled, not the pointer: 495 + 8 = 503 is past 500 and flips. At 100
    // percent the same pointer has the full 1000 to its right and stays at 503, which is what the
    // loop below expects.
    EXPECT_EQ(lf.getTooltipBounds("Rate", {495, 100}, screen).getX(), 495 - w - 8);
    for (int percent : {0, -5})
    {
        lf.uiScalePercent = percent;
        EXPECT_EQ(lf.getTooltipBounds("Rate", {495, 100}, screen).getX(), 503) << percent << " acts as 100";
    }
}

TEST(QelLookAndFeelText, CachesEvictTheOldestAndHeldParagraphsSurvive)
{
    QelLookAndFeel lf;
    const auto held = QelLookAndFeel::makeTooltipParagraph(lf.tooltipTextCache, "one", 0);
    QelLookAndFeel::makeTooltipParagraph(lf.tooltipTextCache, "two", 0);
    // The hit does not renew the entry's place. "one" was used last but added first, so it is
    // still the one that "three" pushes out of this two-entry cache.
    EXPECT_EQ(QelLookAndFeel::makeTooltipParagraph(lf.tooltipTextCache, "one", 0).get(), held.get()) << "a hit";
    QelLookAndFeel::makeTooltipParagraph(lf.tooltipTextCache, "three", 0);
    // Entries are looked up by text and style together. This has to equal the style that
    // makeTooltipParagraph builds for colour 0; a mismatch would make the check on "one" pass for
    // the wrong reason, which the check on "two" rules out.
    const QelTextStyle tooltip(0, 0, 0, 0xFF111111, 0, 14);
    EXPECT_FALSE(lf.tooltipTextCache.contains("one", tooltip)) << "the third text evicts the oldest";
    EXPECT_TRUE(lf.tooltipTextCache.contains("two", tooltip));
    EXPECT_TRUE(held->isLaidOut()) << "the evicted paragraph lives on while held";
    EXPECT_GT(held->getLongestLine(), 0);

    // One text more than the menu cache keeps: the 21st, "item 20", evicts "item 0" and leaves 20.
    for (int i = 0; i < 21; ++i)
        QelLookAndFeel::makeTooltipParagraph(lf.menuTextCache, "item " + std::to_string(i), 0);
    EXPECT_EQ(lf.menuTextCache.size(), 20u);
    EXPECT_FALSE(lf.menuTextCache.contains("item 0", tooltip));
    EXPECT_TRUE(lf.menuTextCache.contains("item 1", tooltip));

    // 100,000 characters lay out in one go, wrapped at 300.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // 12500 repeats of 8 characters make the 100,000. The width limit of 310 is the wrap width of
    // 300 plus 10, and the time limit of 30 seconds is wide enough that only a stall should exceed
    // it.
    const auto longTip = lf.getTooltipBounds(juce::String::repeatedString("tremolo ", 12500), {0, 0}, {0, 0, 4000, 4000});
    EXPECT_LE(longTip.getWidth(), 310);
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 30000);
}

TEST(QelLookAndFeelText, MenuItemColoursAndEmptyImages)
{
    QelLookAndFeel lf;
    juce::PopupMenu::Item disabled("Bypass");
    disabled.isEnabled = false;
    disabled.colour = juce::Colour(0xD9000000);
    TestImage image(200, 24);
    // The highlight is asked for although the item is disabled. The text colour is checked through
    // the cache and not through pixels: drawing leaves a paragraph stored under the text and its
    // final style, so finding that key proves which colour was used.
    lf.drawMenuItem(image.canvas(), {0, 0, 200, 24}, true, disabled, false);
    EXPECT_TRUE(lf.menuTextCache.contains("Bypass", QelTextStyle(0, 0x6C000000, 0, 0xFF111111, 0, 14)))
        << "217 x 0.5 rounds to 108 = 0x6C";
    EXPECT_EQ(image.rgba(100, 1)[3], 0) << "a disabled item is not highlighted";

    juce::PopupMenu::Item enabled("Bypass");
    // The image is not cleared between the two draws. The check above has just shown this pixel to
    // be empty, so the alpha found next comes from this draw alone.
    lf.drawMenuItem(image.canvas(), {0, 0, 200, 24}, true, enabled, false);
    EXPECT_EQ(image.rgba(100, 1)[3], 0x4C) << "the highlight fills the item inside a 1-pixel margin";
    EXPECT_EQ(image.rgba(100, 0)[3], 0);

    juce::Image target(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(target);
    bool called = false;
    drawSkiaIntoGraphics(g, [&](SkCanvas*) { called = true; }, {0, 0}, {0, 10});
    EXPECT_FALSE(called) << "width 0 makes no image";
    // The callback has to run before the function returns, because called is a local captured by
    // reference and is tested on the next line.
    drawSkiaIntoGraphics(g, [&](SkCanvas* c) { called = c != nullptr; }, {0, 0}, {3, 3});
    EXPECT_TRUE(called);
}

TEST(QelLookAndFeelText, PopupItemsAndTooltipWindow)
{
    const auto wrapper = QelLookAndFeelWrapper::getShared();
    auto& lf = wrapper->lookAndFeel;
    // Without bounds the drawing adds nothing to the size, which leaves the 16-pixel inset as the
    // width and 0 as the height.
    QelDrawableCustomComponent bare({}, box(0, 0, 10, 10, 0xFF00FF00, false), {});
    int w = -1, h = -1;
    bare.getIdealSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(16, 0));

    juce::PopupMenu::Item item("Harmonic");
    QelDrawableCustomComponent drawable(item, box(2, 3, 20.5f, 10, 0xFF00FF00), box(2, 3, 20.5f, 10, 0xFFFF0000));
    drawable.getIdealSize(w, h);
    // The size runs from the origin to the far edges of the bounds: 2 + 20.5 = 22.5 becomes 23
    // before the inset of 16 is added, and 3 + 10 gives 13.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(23 + 16, 13));
    drawable.setLookAndFeel(&lf);
    drawable.setSize(60, 20);
    const auto normal = paintComponent(drawable);
    // x = 21 is 5 past the inset, inside the box's span of 2 to 22.5. Layer 1 is red and would
    // give green 0 here. The pixel at (5, 8) would be green if the inset were not applied.
    EXPECT_EQ(normal.getPixelAt(16 + 5, 8).getGreen(), 255) << "layer 0, 16 pixels in";
    EXPECT_EQ(normal.getPixelAt(5, 8).getGreen(), 0);
    // JUCE components do not own their look-and-feel, so the component lets go of it before
    // wrapper can release it.
    drawable.setLookAndFeel(nullptr);

    QelTooltipWindow tooltip(nullptr, 700);
    tooltip.setSize(100, 40);
    // A border around the tooltip ignores the mouse: in a window 100 wide, x = 5 and x = 88 miss
    // while (12, 12) hits.
    EXPECT_FALSE(tooltip.hitTest(5, 20));
    EXPECT_TRUE(tooltip.hitTest(12, 12));
    EXPECT_FALSE(tooltip.hitTest(88, 20));

    QelPopupMenu::CustomComponent custom;
    auto content = std::make_unique<juce::Component>();
    content->setSize(120, 30);
    // Ownership of the content passes to the menu component, which then reports the content's own
    // size as its ideal size.
    custom.setContent(std::move(content));
    custom.getIdealSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(120, 30));
}

TEST(QelLayoutComponent, RebuildsOnlyTheLayersWhoseInputsChanged)
{
    QelLayoutComponent layout(0, 0, false);
    TestImage image(822, 404);
    // Clearing first means that image.pixels holds a single paint, which the comparisons between
    // languages below depend on.
    auto paint = [&] {
        image.canvas()->clear(SK_ColorTRANSPARENT);
        layout.paintSkia(image.canvas());
    };
    paint();
    EXPECT_EQ(std::make_pair(layout.backgroundBuilds(), layout.labelsBuilds()), std::make_pair(1, 1));
    paint();
    EXPECT_EQ(std::make_pair(layout.backgroundBuilds(), layout.labelsBuilds()), std::make_pair(1, 1)) << "cached";

    layout.data.staged.language = 4; // French, from the installed translations
    layout.data.publish();
    paint();
    // The language goes into the labels only, so the background count stays at 1. The hidden set,
    // changed next, goes into both layers and raises both counts.
    EXPECT_EQ(std::make_pair(layout.backgroundBuilds(), layout.labelsBuilds()), std::make_pair(1, 2));

    layout.data.staged.hidden = {3};
    layout.data.publish();
    paint();
    EXPECT_EQ(std::make_pair(layout.backgroundBuilds(), layout.labelsBuilds()), std::make_pair(2, 3));

    // A language the drawing has no labels for: the English labels, not a
    // panel without any.
    layout.data.staged = {2, 0, {}};
    layout.data.publish();
    paint();
    const auto japanese = image.pixels;
    layout.data.staged = {0, 0, {}};
    layout.data.publish();
    paint();
    EXPECT_EQ(japanese, image.pixels);
    // Equal pixels would also result if both languages had drawn no labels at all. Drawing the
    // background by itself and finding a difference rules that out.
    TestImage background(822, 404);
    background.canvas()->clear(SK_ColorTRANSPARENT);
    const auto document = QeDrawingJSON::getShared()->document();
    QeDrawingLayer::fromJSON((*document)["bg"], "default", {}).draw(background.canvas());
    EXPECT_NE(japanese, background.pixels);
}

TEST(QelPopupMenu, AnEmptySubmenuIsAsEnabledAsItsItemSays)
{
    for (const bool enabled : {true, false})
    {
        std::vector<QelMenuItem> items(1);
        items[0].text = "Mapped (0) ";
        // The flag alone makes this a submenu; its list stays empty, yet the JUCE item must still
        // carry a menu. JUCE's own addSubMenu disables an item whose submenu is empty and which
        // has no id, so the enabled case does not follow from JUCE's defaults.
        items[0].isSubMenu = true;
        items[0].enabled = enabled;
        const juce::PopupMenu menu = QelPopupMenu::toPopupMenu(items);
        juce::PopupMenu::MenuItemIterator it(menu);
        ASSERT_TRUE(it.next());
        ASSERT_NE(it.getItem().subMenu, nullptr);
        EXPECT_EQ(it.getItem().subMenu->getNumItems(), 0);
        EXPECT_EQ(it.getItem().isEnabled, enabled);
    }
}

TEST(QelPopupMenu, ItemListsBecomeMenusWithHeadersSubmenusAndActionIds)
{
    // The two actions add 1 and 10, so the final 11 shows that each ran exactly once and that
    // neither was wired to the other's item.
    int cleared = 0;
    std::vector<QelMenuItem> items(5);
    items[0].isHeader = true;
    items[0].text = "General";
    items[1].id = menuItemId(MenuAction::ToggleMidiLearn, 0);
    items[1].text = "MIDI Learn\xE2\x80\xA6";
    items[1].ticked = true;
    items[1].enabled = false;
    items[2].isSeparator = true;
    items[3].text = "Mapped (1) ";
    items[3].isSubMenu = true;
    items[3].subMenu.resize(1);
    items[3].subMenu[0].text = "CC #74: Depth";
    items[3].subMenu[0].action = [&] { ++cleared; };
    items[4].text = "Clear All";
    items[4].action = [&] { cleared += 10; };

    const juce::PopupMenu menu = QelPopupMenu::toPopupMenu(items);
    // The pointers refer to items owned by menu, so menu has to stay alive and unchanged while
    // they are used.
    std::vector<const juce::PopupMenu::Item*> seen;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        seen.push_back(&it.getItem());
    ASSERT_EQ(seen.size(), 5u);

    // Headers take -1, which is why the ids for action items start at -2.
    EXPECT_EQ(seen[0]->itemID, -1);
    EXPECT_NE(dynamic_cast<QelPopupMenu::Header*>(seen[0]->customComponent.get()), nullptr);
    EXPECT_EQ(seen[0]->text, "General");

    EXPECT_EQ(seen[1]->itemID, 435);
    // fromUTF8 is needed because JUCE's constructor from a plain char pointer expects ASCII, and
    // the ellipsis here is three bytes.
    EXPECT_EQ(seen[1]->text, juce::String::fromUTF8("MIDI Learn\xE2\x80\xA6"));
    EXPECT_TRUE(seen[1]->isTicked);
    EXPECT_FALSE(seen[1]->isEnabled);

    EXPECT_TRUE(seen[2]->isSeparator);

    // Action items get ids of their own below -1, across submenus, so JUCE
    // can trigger each and no handler mistakes one for an editor action.
    ASSERT_NE(seen[3]->subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator sub(*seen[3]->subMenu);
    ASSERT_TRUE(sub.next());
    const juce::PopupMenu::Item& mapped = sub.getItem();
    // Ids are handed out in list order, entering a submenu before going on to the next sibling:
    // the nested item gets -2 and "Clear All", which follows it, gets -3.
    EXPECT_EQ(mapped.itemID, -2);
    EXPECT_EQ(seen[4]->itemID, -3);
    mapped.action();
    seen[4]->action();
    EXPECT_EQ(cleared, 11);
}
