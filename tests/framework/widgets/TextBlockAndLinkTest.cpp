/*
 * Follows text from a widget's setter to the painted result: through a link that opens a URL, a
 * block that gathers text into a paragraph, and the run handler that places shaped glyph runs. The
 * widget tests call setters, then hand the painter and scaffold to paintNode and judge pixels or
 * the painter's own counters. A block's text becomes visible only after setText, layout and
 * publishParagraph, in that order. The handler tests need no widget; they feed runs by hand or
 * through TextRun and compare positions and bounds.
 */
#include "WidgetTestSupport.h"
#include "FakeBrowser.h"
#include "GLTestWindow.h"

#include "framework/ui/QelFontId.h"
#include "framework/ui/text/QelSkTextBlobBuilderRunHandler.h"
#include "framework/widgets/QelClickableLink.h"
#include "framework/widgets/QelTextBlock.h"

#include <gtest/gtest.h>

namespace
{

TEST(QelClickableLink, TextSetTwiceBeforeAFrameIsShapedOnce)
{
    QelClickableLink link;
    link.setLink("first", "https://ondalis.example/faq#copypaste");
    link.setLink("?", "https://ondalis.example/faq#copypaste");
    EXPECT_TRUE(link.scaffold->dirty);
    // Neither setLink call shapes; that waits for the paint, so one paint after two texts counts 1
    // and the run holds the second text.
    const auto image = paintNode(*link.painter, *link.scaffold, 30, 24);
    EXPECT_EQ(link.painter->shapes.load(), 1);
    EXPECT_EQ(link.painter->run.text, "?");
    paintNode(*link.painter, *link.scaffold, 30, 24);
    EXPECT_EQ(link.painter->shapes.load(), 1);
    // The underline: white at a third, 3 px under the baseline.
    const auto underline = pixelBounds(image, [](auto p) { return p[3] > 0 && p[3] < 0x60; });
    // A third of full alpha is 85, just under the filter's limit of 0x60, which is 96.
    EXPECT_FALSE(underline.isEmpty());
}

TEST(QelClickableLink, AnEmptyUrlIgnoresClicksAndAnotherOpensExactlyItself)
{
    FakeBrowser browser;
    QelClickableLink link;
    link.setSize(30, 24);
    link.setLink("?", "");
    link.mouseDown(mouseEventAt(link, {10, 10}, juce::ModifierKeys::leftButtonModifier));
    // The condition never holds, so the dispatch uses up its whole limit and a launch that comes
    // late would still be noticed.
    dispatchUntil([] { return false; }, 500);
    EXPECT_FALSE(browser.opened());

    const juce::String url = "https://ondalis.example/faq#copypaste";
    link.setLink("?", url.toStdString());
    link.mouseDown(mouseEventAt(link, {10, 10}, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE(dispatchUntil([&] { return browser.opened(); }, 20000));
    EXPECT_EQ(browser.arguments(), juce::StringArray(url));
}

TEST(QelTextBlock, TextsAppendUntilALayoutAndStartAfreshAfterIt)
{
    // Gives the longest line after a last layout; at a width of 1000 the short texts fit on one
    // line, so the width shows whether they were joined.
    const auto widthOf = [](std::initializer_list<const char*> texts, bool layoutBetween) {
        QelTextBlock block;
        for (const char* t : texts)
        {
            block.setText(t);
            if (layoutBetween)
                block.layout(1000);
        }
        block.layout(1000);
        return block.getParagraph()->getLongestLine();
    };
    const float one = widthOf({"Hello"}, false);
    ASSERT_GT(one, 0.0f);
    EXPECT_NEAR(widthOf({"Hello", "Hello"}, false), 2 * one, 1.0f);
    EXPECT_NEAR(widthOf({"Hello", "Hello"}, true), one, 0.01f);
}

TEST(QelTextBlock, PaintsOnlyWhatItsOwnerLaidOutAndPublished)
{
    QelTextBlock block;
    auto drawn = [&] {
        const auto image = paintNode(*block.painter, *block.scaffold, 200, 40);
        return !pixelBounds(image, [](auto p) { return p[3] > 0; }).isEmpty();
    };
    EXPECT_FALSE(drawn());
    block.setText("Copy and paste this URL");
    EXPECT_FALSE(drawn());
    block.publishParagraph(); // published before its layout: still nothing, and no throw
    EXPECT_FALSE(drawn());
    block.layout(200);
    block.publishParagraph();
    EXPECT_TRUE(drawn());
    // A new text is a new paragraph: the published one is never changed.
    const auto published = std::atomic_load(&block.painter->paragraph);
    block.setText("Another");
    EXPECT_NE(block.getParagraph(), published);
    EXPECT_TRUE(published->hasCurrentLayout());
}

TEST(QelSkTextBlobBuilderRunHandler, EachRunStartsWherePositionHasReachedAndEachLineAtTheOrigin)
{
    const QelTextStyle style(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 20);
    QelSkTextBlobBuilderRunHandler handler("abc");
    // The two runs cover the bytes "ab" and "c", with advances of (12, 0) and (5, 1).
    const SkShaper::RunHandler::RunInfo first{style.font, 0, {12, 0}, 2, {0, 2}};
    const SkShaper::RunHandler::RunInfo second{style.font, 0, {5, 1}, 1, {2, 1}};
    // A stale position, so that the zero after beginLine proves a reset.
    handler.position = {40, 40};
    handler.beginLine();
    EXPECT_EQ(handler.position, SkPoint::Make(0, 0));
    EXPECT_EQ(handler.runBuffer(first).point, SkPoint::Make(0, 0));
    handler.commitRunBuffer(first);
    EXPECT_EQ(handler.runBuffer(second).point, SkPoint::Make(12, 0));
    handler.commitRunBuffer(second);
    // Each commit adds the run's advance: 12 + 5 = 17 across and 0 + 1 = 1 down.
    EXPECT_EQ(handler.position, SkPoint::Make(17, 1));
}

TEST(QelSkTextBlobBuilderRunHandler, BoundsOfTextWithoutCapitalsStillReachTheCapHeight)
{
    const QelTextStyle style(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 20);
    TextRun dots, capital;
    dots.shape("...", style, {0, 0});
    capital.shape("H", style, {0, 0});
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    ASSERT_GT(metrics.fCapHeight, 0.0f);
    // Skia's y axis points down, so a top above the baseline is negative.
    EXPECT_FLOAT_EQ(dots.bounds.fTop, -metrics.fCapHeight);
    EXPECT_FLOAT_EQ(dots.bounds.fTop, capital.bounds.fTop);
    EXPECT_EQ(dots.bounds.fBottom, 0.0f);
}

} // namespace
