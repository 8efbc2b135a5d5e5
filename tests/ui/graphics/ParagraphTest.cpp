/*
 * Checks paragraph layout in two ways: one test paints three paragraphs on an image and compares
 * its pixels with a stored reference, the others ask laid-out paragraphs for line counts, sizes,
 * boxes and text positions. The paragraphs come from build(), which takes its fonts from the
 * single collection made by collection() and calls layout() before returning, so a test can paint
 * or query the result at once. Text goes in as UTF-8, while the positions that come back count
 * UTF-16 units.
 */
#include "GoldenImage.h"
#include "TextTestSupport.h"

#include "textlayout/Paragraph.h"

#include <gtest/gtest.h>

namespace tl = skia::textlayout;

namespace
{
sk_sp<tl::FontCollection> collection()
{
    // The lambda runs on the first call only; later paragraphs share this collection, so the font
    // file is opened once.
    static sk_sp<tl::FontCollection> fc = [] {
        auto provider = sk_make_sp<tl::TypefaceFontProvider>();
        // The alias has to be the string build() passes to setFontFamilies(), or the lookup would
        // miss this typeface and the widths and reference pixels would be those of another font.
        provider->registerTypeface(SkTypeface::MakeFromFile(kDejaVuSans), SkString("QelTextRegular"));
        auto c = sk_make_sp<tl::FontCollection>();
        c->setDefaultFontManager(SkFontMgr::RefDefault());
        c->setAssetFontManager(provider);
        return c;
    }();
    return fc;
}

std::unique_ptr<tl::Paragraph> build(const std::string& text, tl::TextAlign align, bool ellipsis, float width,
                                     SkColor colour = 0xFF111111, float size = 14)
{
    tl::ParagraphStyle ps;
    // An ellipsis without a line limit keeps the text on one line, cut at the layout width;
    // without it the text wraps.
    if (ellipsis) ps.setEllipsis(u"\u2026");
    auto builder = tl::ParagraphBuilder::make(ps, collection());
    tl::TextStyle ts;
    ts.setFontFamilies({SkString("QelTextRegular")});
    ts.setColor(colour);
    ts.setFontSize(size);
    ts.addFontFeature(SkString("tnum"), 1);
    builder->pushStyle(ts);
    builder->addText(text);
    builder->pop();
    auto p = builder->Build();
    // Set before layout(), so that the single layout pass already places the lines by it.
    p->updateTextAlign(align);
    p->layout(width);
    return p;
}

TEST(ParagraphPixels, EllipsisCentreAndRightAlignmentMatchReference)
{
    TestImage image(128, 128);
    SkCanvas* c = image.canvas();
    c->clear(SK_ColorWHITE);
    SkPaint guide;
    guide.setColor(0xFFB0C8E0);
    guide.setStyle(SkPaint::kStroke_Style);
    // The half-pixel origin puts the hairline on pixel centres, 4.5 to 123.5, so the frame falls
    // on whole pixels.
    c->drawRect(SkRect::MakeXYWH(4.5f, 4.5f, 119, 119), guide);

    // The three paragraphs are 112 wide from x = 8, so they end at 120, inside the frame.
    build("A preset name far too long for its button", tl::TextAlign::kLeft, true, 112)->paint(c, 8, 8);
    build("Centred words wrap onto lines", tl::TextAlign::kCenter, false, 112)->paint(c, 8, 30);
    build("Right-aligned text\nwith a break", tl::TextAlign::kRight, false, 112, 0xFF2050A0)->paint(c, 8, 82);
    c->flush();
    const GoldenResult r = compareWithReference(image, "paragraph_ellipsis_centre_right");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(Paragraph, HeightLongestLineAndEllipsisFollowTheWidth)
{
    auto one = build("Tremolo", tl::TextAlign::kLeft, false, 1000);
    EXPECT_EQ(one->lineNumber(), 1u);
    EXPECT_GT(one->getLongestLine(), 20);
    EXPECT_LT(one->getLongestLine(), 80);

    auto wrapped = build("Tremolo rate and depth", tl::TextAlign::kLeft, false, 60);
    EXPECT_GE(wrapped->lineNumber(), 3u);
    // Lines are equally high, so three wrapped lines are three times the height of the single line
    // above.
    EXPECT_NEAR(wrapped->getHeight(), one->getHeight() * float(wrapped->lineNumber()), 1e-3);
    EXPECT_LE(wrapped->getLongestLine(), 60.001f);

    auto cut = build("Tremolo rate and depth", tl::TextAlign::kLeft, true, 60);
    EXPECT_EQ(cut->lineNumber(), 1u);
    EXPECT_LE(cut->getLongestLine(), 60.001f);
    EXPECT_NEAR(cut->getHeight(), one->getHeight(), 1e-3);

    // Empty text has no height at all, not that of one blank line.
    auto empty = build("", tl::TextAlign::kLeft, false, 100);
    EXPECT_EQ(empty->getHeight(), 0);
    EXPECT_EQ(empty->getLongestLine(), 0);
}

// A character's box and the position found at its centre agree: the left half of
// a character gives its own index, the right half the next one.
TEST(Paragraph, RectsForRangeAndGlyphPositionAgree)
{
    const std::string text = "Rate Depth\nWave";
    for (tl::TextAlign align : {tl::TextAlign::kLeft, tl::TextAlign::kCenter, tl::TextAlign::kRight})
    {
        auto p = build(text, align, false, 200);
        for (unsigned i = 0; i < text.size(); ++i)
        {
            // The line break at index 10 is not a drawn character with a box to probe.
            if (text[i] == '\n') continue;
            const auto boxes = p->getRectsForRange(i, i + 1, tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
            ASSERT_EQ(boxes.size(), 1u) << i;
            const SkRect r = boxes[0].rect;
            // Probing at a quarter and three quarters stays clear of the middle, where the answer
            // changes: in a box 8 wide, 2 gives i and 6 gives i + 1.
            const auto left = p->getGlyphPositionAtCoordinate(r.left() + r.width() * 0.25f, r.centerY());
            const auto right = p->getGlyphPositionAtCoordinate(r.left() + r.width() * 0.75f, r.centerY());
            EXPECT_EQ(left.position, int32_t(i)) << i;
            EXPECT_EQ(left.affinity, tl::kDownstream);
            EXPECT_EQ(right.position, int32_t(i + 1)) << i;
        }
        const auto whole = p->getRectsForRange(0, unsigned(text.size()), tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
        // One box for each line, and the two touch with no gap between.
        ASSERT_EQ(whole.size(), 2u);
        EXPECT_FLOAT_EQ(whole[0].rect.bottom(), whole[1].rect.top());
    }
}

TEST(Paragraph, WordBoundaryAndUtf16Positions)
{
    auto p = build("Rate Depth", tl::TextAlign::kLeft, false, 200);
    // Ranges are half open: offset 1 lies in "Rate", [0, 4), and offset 7 in "Depth", [5, 10).
    EXPECT_EQ(p->getWordBoundary(1), (tl::SkRange<size_t>{0, 4}));
    EXPECT_EQ(p->getWordBoundary(7), (tl::SkRange<size_t>{5, 10}));

    // 'é' is two UTF-8 bytes but one UTF-16 unit; a character outside the BMP is two units.
    auto q = build("\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5x", tl::TextAlign::kLeft, false, 400);
    // The first word is five bytes but three units, so a range counted in bytes would end at 5.
    EXPECT_EQ(q->getWordBoundary(1), (tl::SkRange<size_t>{0, 3}));
    // The first word and the space take units 0 to 3 and the next character 4 and 5, so 'x' is
    // unit 6, though it is byte 10.
    const auto after = q->getRectsForRange(6, 7, tl::RectHeightStyle::kTight, tl::RectWidthStyle::kTight);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(q->getGlyphPositionAtCoordinate(after[0].rect.left() + 0.1f, after[0].rect.centerY()).position, 6);

    // Invalid UTF-8 lays out as replacement characters.
    auto bad = build("ab\xFF\xFE" "cd", tl::TextAlign::kLeft, false, 400);
    EXPECT_EQ(bad->lineNumber(), 1u);
    EXPECT_GT(bad->getLongestLine(), 0);
}
} // namespace
