/*
 * Checks the arithmetic that ties a scroll bar's range to its thumb, and the way a viewport keeps
 * its content and its bars in step. The bar tests set bounds, limit and visible range, then read
 * the thumb in pixels or send made-up mouse events. The viewport tests move the view by call,
 * wheel or bar and compare the content's position, which is the negative of the view's. Much of
 * the weight lies on the limits: short bars, empty or huge ranges, and requests beyond either end.
 * The limit is set before the range, because a range is constrained to the limit in force.
 */
#include "WidgetTestSupport.h"

#include "framework/widgets/QelScrollBar.h"
#include "framework/widgets/QelViewport.h"

#include <gtest/gtest.h>

namespace
{

struct Moves : QelSignals::Trackable
{
    // Keeps the reported positions in order, so a test can see a missing signal or one too many.
    // Which bar sent it is ignored.
    void moved(QelScrollBar*, double start) { starts.push_back(start); }
    std::vector<double> starts;
};

TEST(QelScrollBar, ShortBarHasNoThumbAndPaintsNothing)
{
    struct Case
    {
        int length;
        bool thumb;
    };
    // Thickness 8: a bar shorter than 2 x 8 + 32 = 48 pixels has no thumb.
    for (const Case c : {Case{47, false}, Case{48, true}, Case{200, true}})
    {
        QelScrollBar bar(true);
        bar.setBounds(0, 0, 8, c.length);
        bar.setRangeLimit(1000);
        bar.setCurrentRange(0, 100);
        // A thumb area of 0 is how the bar says that it has no thumb.
        EXPECT_EQ(bar.getThumbAreaSize() > 0, c.thumb) << c.length;
        const auto image = paintNode(*bar.painter, *bar.scaffold, 8, c.length);
        // No pixel may have any alpha, so a short bar must not paint a track either.
        const auto drawn = pixelBounds(image, [](auto p) { return p[3] > 0; });
        EXPECT_EQ(!drawn.isEmpty(), c.thumb) << c.length;
    }
}

TEST(QelScrollBar, ThumbFollowsTheRangeAndDegenerateRangesNeverDivideByZero)
{
    QelScrollBar bar(QelScrollBar::verticalBar);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimit(1000);
    bar.setCurrentRange(0, 100);
    // 100 of 1000 units are visible, so the thumb takes 20 of the 200 pixels. That leaves 180
    // pixels of travel for 900 units.
    EXPECT_EQ(bar.getThumbSize(), 20);
    EXPECT_EQ(bar.getThumbStart(), 0);
    bar.setCurrentRange(900, 100);
    EXPECT_EQ(bar.getThumbStart(), 180);
    bar.setCurrentRange(5000, 100); // constrained to the end
    // The last start that still fills the page is 1000 - 100 = 900.
    EXPECT_EQ(bar.getCurrentRangeStart(), 900);

    struct Case
    {
        double limit, start, length;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 100, "a scroll range of 0"},
        {1000, 0, -50, "a negative page size"},
        {double(1 << 24) * 4, 0, 100, "content larger than 2^24 pixels"},
        {1e300, 1e299, 100, "an absurd range"},
    };
    for (const auto& c : cases)
    {
        // A fresh bar for each case, so no range left by the case before can hide a bad result.
        QelScrollBar b(true);
        b.setBounds(0, 0, 8, 200);
        b.setRangeLimit(c.limit);
        b.setCurrentRange(c.start, c.length);
        // These limits hold for any input: the thumb is never negative, never larger than its area
        // and never past the 200 pixels of the bar.
        EXPECT_GE(b.getThumbSize(), 0) << c.what;
        EXPECT_LE(b.getThumbSize(), b.getThumbAreaSize()) << c.what;
        EXPECT_GE(b.getThumbStart(), 0) << c.what;
        EXPECT_LE(b.getThumbStart() + b.getThumbSize(), 200) << c.what;
        // The picture is not examined; painting only has to get through with such a range.
        paintNode(*b.painter, *b.scaffold, 8, 200);
    }
    // Huge content: the thumb is clamped to its minimum of twice the thickness.
    QelScrollBar huge(true);
    huge.setBounds(0, 0, 8, 200);
    huge.setRangeLimit(double(1 << 24) * 4);
    huge.setCurrentRange(0, 100);
    // In proportion the thumb would be far below one pixel: 200 x 100 / 67108864. The minimum of 2
    // x 8 = 16 keeps it large enough to grab.
    EXPECT_EQ(huge.getThumbSize(), 16);
}

TEST(QelScrollBar, PageClicksStopAtTheEndsAndTheWheelMovesAtLeastOneStep)
{
    QelScrollBar bar(true);
    Moves moves;
    // Connected before the range is set, so the first move to 150 is recorded too. The list is
    // cleared after that check.
    bar.scrolled.connect(&Moves::moved, &moves);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimit(1000);
    bar.setSingleStepSize(1);
    bar.setCurrentRange(150, 100);
    EXPECT_EQ(moves.starts, std::vector<double>{150});
    moves.starts.clear();
    // Above the thumb: back one page, never before 0.
    bar.mouseDown(mouseEventAt(bar, {4, 1}, {}));
    // At 150 the thumb covers pixels 30 to 50, so y = 1 lies above it. A page is the visible
    // length, and 150 - 100 = 50.
    EXPECT_EQ(bar.getCurrentRangeStart(), 50);
    bar.mouseDown(mouseEventAt(bar, {4, 1}, {}));
    EXPECT_EQ(bar.getCurrentRangeStart(), 0);
    bar.mouseDown(mouseEventAt(bar, {4, 1}, {}));
    EXPECT_EQ(bar.getCurrentRangeStart(), 0);
    // The third click finds the thumb at the top, under the pointer, and the range does not
    // change. No change means no signal, so there are two entries for three clicks.
    EXPECT_EQ(moves.starts, (std::vector<double>{50, 0}));
    // Below the thumb: forward one page.
    bar.mouseDown(mouseEventAt(bar, {4, 190}, {}));
    EXPECT_EQ(bar.getCurrentRangeStart(), 100);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.01f;
    bar.mouseWheelMove(mouseEventAt(bar, {4, 50}, {}), wheel);
    // So small a turn would round to nothing, so it counts as one whole step of 1. A negative
    // delta moves forward.
    EXPECT_EQ(bar.getCurrentRangeStart(), 101);
    wheel.deltaY = 0.01f;
    bar.mouseWheelMove(mouseEventAt(bar, {4, 50}, {}), wheel);
    EXPECT_EQ(bar.getCurrentRangeStart(), 100);
}

TEST(QelScrollBar, DraggingTheThumbScrollsProportionally)
{
    QelScrollBar bar(true);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimit(1000);
    bar.setCurrentRange(0, 100); // thumb 20 of 200
    bar.mouseDown(mouseEventAt(bar, {4, 10}, {}));
    bar.mouseDrag(mouseEventAt(bar, {4, 28}, {}, 1, true));
    // The drag is measured from where the thumb was grabbed: 28 - 10 = 18 pixels at 900 / 180 = 5
    // units each give 90.
    EXPECT_DOUBLE_EQ(bar.getCurrentRangeStart(), 18.0 * 900.0 / 180.0);
    bar.mouseDrag(mouseEventAt(bar, {4, 400}, {}, 1, true));
    // The pointer is far below the bar, but the range stops at its end.
    EXPECT_DOUBLE_EQ(bar.getCurrentRangeStart(), 900.0);
    bar.mouseUp(mouseEventAt(bar, {4, 400}, {}, 1, true));
}

std::shared_ptr<juce::Component> contentOfSize(int w, int h)
{
    auto c = std::make_shared<juce::Component>();
    c->setSize(w, h);
    return c;
}

TEST(QelViewport, NarrowContentStaysAtZeroAndPositionsAreClamped)
{
    QelViewport viewport;
    viewport.setBounds(0, 0, 200, 100);
    auto content = contentOfSize(150, 1000);
    viewport.setViewedComponent(content);
    EXPECT_TRUE(viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE(viewport.getHorizontalScrollBar().isVisible());
    // The vertical bar takes 8 of the 200 pixels.
    EXPECT_EQ(viewport.getViewWidth(), 192);

    struct Case
    {
        int x, y;
        juce::Point<int> content;
    };
    const Case cases[] = {
        {0, 0, {0, 0}},
        {50, 300, {0, -300}},   // narrower than the holder: x stays 0
        {-20, -40, {0, 0}},     // never before 0
        {0, 5000, {0, -900}},   // never past the end
        {INT32_MAX, INT32_MIN, {0, 0}},
    };
    // The cases run on one viewport. Each asks for an absolute position, so the result must not
    // depend on the case before.
    for (const auto& c : cases)
    {
        // The return value is the content's new position, not the view's: the lowest one is 100 -
        // 1000 = -900. The last case uses the extreme integers, where careless adding or negating
        // would overflow before the clamp.
        EXPECT_EQ(viewport.setViewPosition(c.x, c.y), c.content) << c.x << "," << c.y;
        EXPECT_EQ(content->getPosition(), c.content) << c.x << "," << c.y;
        EXPECT_EQ(viewport.getViewArea().getY(), -c.content.y);
        EXPECT_EQ(viewport.getVerticalScrollBar().getCurrentRangeStart(), -c.content.y);
    }
    EXPECT_EQ(viewport.getViewArea().getHeight(), 100);
}

TEST(QelViewport, ContentTallerThan2To24PixelsScrollsToItsEnd)
{
    QelViewport viewport;
    viewport.setBounds(0, 0, 200, 100);
    // 33554432 pixels. Above 2^24 a float can no longer hold every whole number, so the exact
    // comparisons below would fail if a position passed through one.
    const int height = (1 << 24) * 2;
    auto content = contentOfSize(192, height);
    viewport.setViewedComponent(content);
    EXPECT_EQ(viewport.setViewPosition(0, height), juce::Point<int>(0, 100 - height));
    auto& bar = viewport.getVerticalScrollBar();
    EXPECT_EQ(bar.getThumbSize(), 16); // clamped to twice the thickness
    // Even with its size clamped, the thumb has to touch the bottom edge when the view is at the
    // end.
    EXPECT_EQ(bar.getThumbStart() + bar.getThumbSize(), 100);
    EXPECT_EQ(viewport.getViewArea(), juce::Rectangle<int>(0, height - 100, 192, 100));
}

TEST(QelViewport, WheelScrollsAtLeastOnePixelAndShiftScrollsSideways)
{
    QelViewport viewport;
    viewport.setBounds(0, 0, 200, 100);
    auto content = contentOfSize(1000, 1000);
    viewport.setViewedComponent(content);
    ASSERT_TRUE(viewport.getHorizontalScrollBar().isVisible());
    ASSERT_TRUE(viewport.getVerticalScrollBar().isVisible());

    juce::MouseWheelDetails wheel{};
    // With the factor of 224 this comes to a hundredth of a pixel, which still has to move the
    // content by a whole one.
    wheel.deltaY = -0.01f / 224.0f;
    viewport.mouseWheelMove(mouseEventAt(viewport, {50, 50}, {}), wheel);
    EXPECT_EQ(content->getPosition(), juce::Point<int>(0, -1));

    wheel.deltaY = -0.5f;
    viewport.mouseWheelMove(mouseEventAt(viewport, {50, 50}, juce::ModifierKeys::shiftModifier), wheel);
    // 0.5 x 224 = 112 pixels, sideways because of Shift. The vertical position keeps its -1.
    EXPECT_EQ(content->getPosition(), juce::Point<int>(-112, -1));
    EXPECT_EQ(viewport.getHorizontalScrollBar().getCurrentRangeStart(), 112);

    // Only the vertical bar allowed: the wheel no longer moves sideways,
    // Shift or not.
    viewport.setScrollBarsAllowed(true, false);
    EXPECT_FALSE(viewport.getHorizontalScrollBar().isVisible());
    // The hidden horizontal bar gives its 8 pixels back to the view.
    EXPECT_EQ(viewport.getViewHeight(), 100);
    viewport.mouseWheelMove(mouseEventAt(viewport, {50, 50}, juce::ModifierKeys::shiftModifier), wheel);
    EXPECT_EQ(content->getX(), -112);
    // The same Shift event now scrolls down: -1 - 112 = -113.
    EXPECT_EQ(content->getY(), -113);
}

TEST(QelViewport, BarsFollowTheContentAndItsSize)
{
    QelViewport viewport;
    viewport.setBounds(0, 0, 200, 100);
    // Without content: holder and bars only, bar movements ignored.
    viewport.scrollBarMoved(&viewport.getVerticalScrollBar(), 40);
    auto content = contentOfSize(100, 50);
    viewport.setViewedComponent(content);
    EXPECT_FALSE(viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE(viewport.getHorizontalScrollBar().isVisible());
    content->setSize(100, 400); // the listener lays out again
    EXPECT_TRUE(viewport.getVerticalScrollBar().isVisible());
    viewport.getVerticalScrollBar().setCurrentRange(120, 100);
    // The other direction of the link: moving the bar moves the content.
    EXPECT_EQ(content->getY(), -120);
    content->setSize(100, 150);
    // The view stood at 120, but content of 150 in a view of 100 allows 50 at most, so shrinking
    // pulls the content back.
    EXPECT_EQ(content->getY(), -50);
    viewport.setViewedComponent(nullptr);
    // Passing null detaches the content; the test still holds it and can ask for its parent.
    EXPECT_EQ(content->getParentComponent(), nullptr);
}

} // namespace
