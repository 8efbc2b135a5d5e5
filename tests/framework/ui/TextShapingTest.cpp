// Shaping single lines into runs and laying out paragraphs with the product
// fonts: features per font id, bounds, alignment, drawing order, fallback
// scripts and the paragraph's build-once rule.

#include "GoldenImage.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/text/QelParagraph.h"
#include "framework/ui/text/TextRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The outline width is 0, so text in this style is drawn as fill only.
QelTextStyle style(int fontId, int alignment = 0, float size = 20, uint32_t colour = 0xFF000000)
{
    return QelTextStyle(fontId, colour, alignment, 0xFF111111, 0, size);
}

// Collects the x position of each glyph, not its width: callers subtract neighbouring entries to
// get an advance. The run must have a blob, so the text has to be shaped and not empty.
std::vector<float> advances(const TextRun& run)
{
    std::vector<float> x;
    for (const auto& r : run.blob->runs())
        for (const auto& p : r.positions)
            x.push_back(p.fX);
    return x;
}

// A run without a blob gives an empty list, so this also works for text that shaped to nothing.
std::vector<SkGlyphID> glyphs(const TextRun& run)
{
    std::vector<SkGlyphID> g;
    if (run.blob)
        for (const auto& r : run.blob->runs())
            g.insert(g.end(), r.glyphs.begin(), r.glyphs.end());
    return g;
}

// Joins the text stored with each run of the blob, which must exist. Comparing the result with the
// input shows whether splitting into fallback fonts lost or reordered any bytes.
std::string utf8Of(const TextRun& run)
{
    std::string text;
    for (const auto& r : run.blob->runs())
        text += r.utf8;
    return text;
}
} // namespace

TEST(TextRun, FeaturesFollowTheFontId)
{
    const SkFourByteTag ss01 = SkSetFourByteTag('s', 's', '0', '1'), tnum = SkSetFourByteTag('t', 'n', 'u', 'm'),
                        kern = SkSetFourByteTag('k', 'e', 'r', 'n');
    // A text length of 2000 exceeds the ranges, so the ends show their limits: 100 for the
    // stylistic set and the tabular figures, 1000 for kerning.
    const auto narrow = TextRun::featuresFor(QelNumbersNarrow, 2000);
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].tag, ss01);
    EXPECT_EQ(narrow[0].end, 100u);
    const auto numbers = TextRun::featuresFor(QelNumbers, 2000);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].tag, tnum);
    EXPECT_EQ(numbers[0].end, 100u);
    EXPECT_EQ(numbers[1].tag, kern);
    EXPECT_EQ(numbers[1].end, 1000u);

    // The stylistic set changes the narrow id's glyphs of the same font.
    TextRun plain, alternate;
    plain.shape("0123456789", style(QelNumbers), {0, 0});
    alternate.shape("0123456789", style(QelNumbersNarrow), {0, 0});
    EXPECT_NE(glyphs(plain), glyphs(alternate));
}

TEST(TextRun, TabularFiguresOnlyInTheFirstHundredBytes)
{
    // Ones and zeros are as wide as each other only with tabular figures.
    const std::string digits = std::string(50, '1') + std::string(50, '0') + std::string(50, '1') + std::string(50, '0');
    TextRun run;
    run.shape(digits, style(QelTextRegular), {0, 0});
    const auto x = advances(run);
    // One glyph per byte is what lets a glyph index stand for a byte offset in the checks below.
    ASSERT_EQ(x.size(), digits.size());
    // Entries 0 and 50 begin the ones and the zeros of the first hundred bytes; 100 and 150 do the
    // same for the second hundred. Each difference is the advance of one digit inside its block.
    EXPECT_NEAR(x[1] - x[0], x[51] - x[50], 1e-3) << "tabular in the first 100 bytes";
    EXPECT_GT(std::abs((x[101] - x[100]) - (x[151] - x[150])), 0.5) << "proportional beyond";
}

TEST(TextRun, BoundsAndBadInput)
{
    TextRun run;
    run.shape("Rate 440", style(QelTextRegular), {10, 50});
    // The position passed in is the bottom left corner of the bounds, which extend upwards and to
    // the right from it.
    EXPECT_FLOAT_EQ(run.bounds.fLeft, 10);
    EXPECT_FLOAT_EQ(run.bounds.fBottom, 50);
    EXPECT_GT(run.bounds.height(), 5);
    EXPECT_GT(run.bounds.width(), 40);

    TextRun empty;
    empty.shape("", style(QelTextRegular), {0, 0});
    EXPECT_EQ(empty.blob, nullptr);
    EXPECT_TRUE(empty.bounds.isEmpty());
    EXPECT_FLOAT_EQ(empty.bounds.width(), 0);

    TextRun invalid;
    invalid.shape("a\xFF\xC0z", style(QelTextRegular), {0, 0});
    ASSERT_NE(invalid.blob, nullptr);
    EXPECT_EQ(glyphs(invalid).size(), 4u) << "each bad byte is one replacement character";
}

TEST(TextRun, LanguageNamesShapeInReadingOrder)
{
    struct Case
    {
        const char* text;
        bool rightToLeft;
    };
    // Arabic, Hebrew, Korean, Japanese, Chinese.
    for (const Case& c : {Case{"\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9", true},
                          Case{"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", true}, Case{"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", false},
                          Case{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false}, Case{"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87", false}})
    {
        SCOPED_TRACE(c.text);
        TextRun run;
        run.shape(c.text, style(QelTextRegular), {0, 0});
        ASSERT_NE(run.blob, nullptr);
        EXPECT_EQ(utf8Of(run), c.text);
        for (SkGlyphID g : glyphs(run))
            EXPECT_NE(g, 0) << "a fallback font has every character";
        // Clusters fall along the pen in reading order: left to right they rise,
        // right to left they fall.
        const auto& r = run.blob->runs().front();
        // With a single cluster front and back would be the same entry, and neither direction
        // could be told.
        ASSERT_GE(r.clusters.size(), 2u);
        if (c.rightToLeft)
            EXPECT_GT(r.clusters.front(), r.clusters.back());
        else
            EXPECT_LT(r.clusters.front(), r.clusters.back());
    }
}

TEST(TextRun, DrawAlignsInTheBoxAndPutsTheOutlineUnderTheFill)
{
    TextRun run;
    run.shape("Hz", QelTextStyle(QelTextBold, 0xFF0000FF, 0, 0xFFFF0000, 6, 40), {0, 0});
    // The sizes are taken from the run itself, so the placements below hold whatever font metrics
    // are in use.
    const float w = run.bounds.width(), h = run.bounds.height();

    // An empty or inverted box leaves the position as it is.
    const SkRect placed = run.draw(nullptr, {5, 7}, SkRect::MakeLTRB(10, 10, 5, 5));
    // With a null canvas nothing is drawn, but the placed bounds are still returned, so placement
    // can be tested without pixels.
    EXPECT_FLOAT_EQ(placed.fLeft, 5 + run.bounds.fLeft);
    EXPECT_FLOAT_EQ(placed.fTop, 7 + run.bounds.fTop);

    struct Case
    {
        int alignment;
        float left;
    };
    const SkRect box = SkRect::MakeXYWH(20, 30, 200, 60);
    // The box spans 20 to 220, so its centre is 120. Alignment 0 starts at the left edge, 2 ends
    // at the right edge, and 1 centres; 7 shows that another value centres too. Vertically the
    // text is centred in each case, around 30 + 60 / 2 = 60.
    for (const Case& c : {Case{0, 20}, Case{2, 220 - w}, Case{1, 120 - w / 2}, Case{7, 120 - w / 2}})
    {
        TextRun aligned = run;
        // draw reads the alignment from the style, so no new shaping is needed. Working on a copy
        // leaves run with its own alignment for the pixel checks.
        aligned.style.alignment = c.alignment;
        const SkRect r = aligned.draw(nullptr, {0, 0}, box);
        EXPECT_NEAR(r.fLeft, c.left, 1e-3) << c.alignment;
        EXPECT_NEAR(r.fTop, 60 - h / 2, 1e-3) << c.alignment;
        EXPECT_NEAR(r.width(), w, 1e-3);
    }

    // A never-shaped run draws nothing but still places its bounds.
    TextRun unshaped;
    unshaped.bounds = SkRect::MakeLTRB(0, -10, 30, 0);
    const SkRect moved = unshaped.draw(nullptr, {4, 50}, {});
    // The bounds are shifted by the position: 0 + 4 and 30 + 4 across, -10 + 50 and 0 + 50 down.
    EXPECT_EQ(moved, SkRect::MakeLTRB(4, 40, 34, 50));

    // Pixel read: the stroke shows around the glyph, the fill inside it.
    TestImage image(120, 70);
    image.canvas()->clear(SK_ColorWHITE);
    const SkRect drawn = run.draw(image.canvas(), {10, 55}, {});
    int red = 0, blue = 0;
    // Skia centres a stroke on the glyph's edge, so half of the outline width of 6 can lie
    // outside. The scan goes 3 pixels past the bounds to take it in.
    for (int y = int(drawn.fTop) - 3; y < int(drawn.fBottom) + 3; ++y)
        for (int x = int(drawn.fLeft) - 3; x < int(drawn.fRight) + 3; ++x)
        {
            const auto p = image.rgba(x, y);
            red += p[0] > 200 && p[2] < 50;
            blue += p[2] > 200 && p[0] < 50;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50) << "the fill is drawn over the outline";

    TestImage noOutline(120, 70);
    noOutline.canvas()->clear(SK_ColorWHITE);
    TextRun fillOnly = run;
    fillOnly.style.outlineWidth = 0;
    fillOnly.draw(noOutline.canvas(), {10, 55}, {});
    // White has equal red and blue and the blue fill has less red than blue, so a large surplus of
    // red could come only from an outline.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_LT(noOutline.rgba(x, y)[0] - noOutline.rgba(x, y)[2], 100) << "no red without an outline";
}

TEST(TextRun, DrawTextInRectCentresForVerticalAlignmentZeroAsForOne)
{
    const QelTextStyle s = style(QelTextRegular, 1, 18);
    TestImage zero(160, 60), one(160, 60), bottom(160, 60);
    for (TestImage* image : {&zero, &one, &bottom})
        image->canvas()->clear(SK_ColorWHITE);
    drawTextInRect(zero.canvas(), "Depth 50%", s, 0, SkRect::MakeXYWH(0, 0, 160, 60));
    drawTextInRect(one.canvas(), "Depth 50%", s, 1, SkRect::MakeXYWH(0, 0, 160, 60));
    drawTextInRect(bottom.canvas(), "Depth 50%", s, 2, SkRect::MakeXYWH(0, 0, 160, 60));
    EXPECT_EQ(zero.pixels, one.pixels);
    // Equality alone would also hold if the vertical setting were ignored; the difference from 2
    // shows that it has an effect.
    EXPECT_NE(zero.pixels, bottom.pixels);
}

TEST(TextRunList, AppendTotalsTheRunWidths)
{
    TextRunList list;
    list.append("440", style(QelNumbers));
    list.append("\xEE\xA0\x82", style(QelSymbols)); // the Hz unit glyph
    ASSERT_EQ(list.runs.size(), 2u);
    const float first = list.runs[0].bounds.width(), second = list.runs[1].bounds.width();
    EXPECT_GT(second, 0);
    // append places each run after the ones before it, so the second run's bounds start at the
    // first run's width and not at 0.
    EXPECT_FLOAT_EQ(list.runs[1].bounds.fLeft, first);
    EXPECT_FLOAT_EQ(list.totalWidth, first + second);
}

TEST(QelParagraph, BuildsOncePerWidthAndThrowsWhenPaintedStale)
{
    QelParagraph p;
    p.reset(false);
    TestImage image(200, 100);
    p.paint(image.canvas(), 0, 0, SkRect::MakeWH(200, 100)); // empty: nothing
    p.addText("Tremolo depth and rate", style(QelTextRegular, 0, 14));
    EXPECT_NO_THROW(p.paint(image.canvas(), 0, 0, SkRect::MakeWH(200, 100))) << "never laid out: nothing";
    p.layout(200);
    p.layout(200);
    // A repeated layout at the same width reuses the result, while a change of 1 in the width
    // builds again.
    EXPECT_EQ(p.buildCount(), 1);
    p.layout(201);
    EXPECT_EQ(p.buildCount(), 2);
    EXPECT_GT(p.getLongestLine(), 0);
    EXPECT_GT(p.getHeight(), 0);
    EXPECT_NO_THROW(p.paint(image.canvas(), 1, 1, SkRect::MakeWH(200, 100)));

    // Text added after a layout makes that layout stale, and paint then throws instead of drawing
    // the old lines. This differs from the two paints above, where no layout existed yet and
    // nothing was drawn.
    p.addText(" more", style(QelTextRegular, 0, 14));
    try
    {
        p.paint(image.canvas(), 0, 0, SkRect::MakeWH(200, 100));
        // FAIL records the failure and returns from the test by default, so the catch below sees
        // only what paint throws.
        FAIL() << "painting text added after the layout must throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "TWLChecked: value not valid");
    }
    p.layout(201);
    EXPECT_EQ(p.buildCount(), 3) << "new text rebuilds at the same width";
}

TEST(QelParagraph, LongTextWrapsWithinTheWidthWithoutStalling)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "tremolo ";
    text.resize(100000);
    QelParagraph p;
    p.reset(false);
    p.addText(text, style(QelTextRegular, 0, 14));
    p.layout(300);
    EXPECT_LE(p.getLongestLine(), 300);
    // The line count guards against a layout that keeps to the width by dropping most of the text.
    EXPECT_GT(p.getParagraph()->lineNumber(), 100u);
}
