// The task-button column: what the product's table builds and where, a table
// with the prerelease button, clicks as the editor receives them and the
// column's animation rule.

#include "EditorTestSupport.h"

#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/ui/QelFontId.h"

#include <gtest/gtest.h>

namespace
{
using MK = juce::ModifierKeys;
using EditorTest::click;

} // namespace

TEST(QelTaskButtons, TheProductTableBuildsThreeButtonsInTheColumn)
{
    // The column takes the editor's coordinates, so the expected boxes below are measured from its
    // own left edge at 472.
    QelTaskButtons column;
    column.setBounds(472, 0, 62, 404);
    struct Expected
    {
        QeTaskButtonId id;
        juce::Rectangle<int> bounds;
        unsigned states;
        std::string glyph;
        int font;
        float size;
        const char* tooltip;
        bool oneShot;
    };
    // One row differs from the other two: advancedControls has two states, cycles and is a circle,
    // while the oneShot rows have one state, a rounded rectangle and the hand cursor.
    const Expected expected[] = {
        {advancedControls, {11, 282, 40, 40}, 2, qelGlyph(0xE118), QelSymbols, 26, "Advanced Controls", false},
        {pluginOptions, {4, 364, 54, 38}, 1, "D", QelPluginSymbols, 46, "Show Plugin Options", true},
        {currentSettings, {0, 0, 62, 62}, 1, "A", QelPluginSymbols, 62, "Get Current Settings", true},
    };
    ASSERT_EQ(column.buttons.size(), 3u);
    EXPECT_EQ(column.getNumChildComponents(), 3);
    for (const Expected& e : expected)
    {
        // Asserting the count first turns a lost button into a readable failure; at() in the next
        // step would throw instead.
        ASSERT_EQ(column.buttons.count(e.id), 1u) << e.id;
        const QelTextButton& b = *column.buttons.at(e.id);
        EXPECT_EQ(b.getId(), int(e.id));
        EXPECT_EQ(b.getBounds(), e.bounds) << e.id;
        EXPECT_EQ(b.getStateCount(), e.states) << e.id;
        EXPECT_EQ(labelText(b), e.glyph) << e.id;
        // The loaded pointer must outlive the checks, because style refers into the content it
        // holds.
        const auto content = std::atomic_load(&b.painter->content);
        const QelTextStyle& style = content->text->runs.front().style;
        EXPECT_EQ(style.fontId, e.font) << e.id;
        EXPECT_EQ(style.size, e.size) << e.id;
        EXPECT_EQ(style.colour, 0xFFFFFFFFu) << e.id;
        EXPECT_EQ(style.outlineWidth, 0) << e.id;
        EXPECT_EQ(b.getTooltipText(), e.tooltip) << e.id;
        EXPECT_EQ(b.cyclesOnClick, !e.oneShot) << e.id;
        EXPECT_EQ(b.showsHandCursor, e.oneShot) << e.id;
        EXPECT_EQ(b.painter->data.read().shape,
                  e.oneShot ? QelTextButton::roundedRectangle : QelTextButton::circle) << e.id;
        EXPECT_FALSE(b.painter->data.read().shadow) << e.id;
        EXPECT_FALSE(b.getWantsKeyboardFocus()) << e.id;
    }
    // An id without a recipe here gives an empty text, not an error.
    EXPECT_EQ(QelTaskButtons::getTooltip(undoButton), "");
}

TEST(QelTaskButtons, APrereleaseRowAddsItsButtonAndIdsAreBuiltOnce)
{
    // auto copies the product's table, so the extra row stays within this test and other tests
    // still see three buttons.
    auto table = buttonLayouts;
    // The row is in editor coordinates: x 476 less the column's 472 gives the 4 expected in the
    // bounds below, and y stays 320.
    table[20] = ButtonLayout{20, {476, 320, 54, 38}, 40, 0};
    QelTaskButtons column(table);
    column.setBounds(472, 0, 62, 404);
    ASSERT_EQ(column.buttons.count(prereleaseVersion), 1u);
    QelTextButton& pre = *column.buttons.at(prereleaseVersion);
    EXPECT_EQ(labelText(pre), "G");
    EXPECT_EQ(pre.getTooltipText(), "Prerelease Version");
    EXPECT_EQ(pre.scaffold->getColour(QelTextButton::fillOff), 0x1A000000u);
    EXPECT_EQ(pre.getBounds(), juce::Rectangle<int>(4, 320, 54, 38));

    QelTextButton* first = column.buttons.at(advancedControls).get();
    // Adding an id again must leave the built button in place, since pointers and listeners may
    // already refer to it. The count therefore stays at three product buttons plus the prerelease
    // one.
    column.addButton(advancedControls);
    column.addButton(undoButton); // a row without a recipe
    EXPECT_EQ(column.buttons.at(advancedControls).get(), first);
    EXPECT_EQ(column.buttons.size(), 4u);
    EXPECT_EQ(column.getNumChildComponents(), 4);
    // A recipe alone is not enough: with an empty table there is no layout row to look up, and the
    // lookup throws.
    EXPECT_THROW(QelTaskButtons(std::map<int32_t, ButtonLayout>{}).addButton(advancedControls), std::out_of_range);
}

TEST(QelTaskButtons, ButtonZeroTogglesAndTheOthersReportStateZero)
{
    QelTaskButtons column;
    ClickRecorder r;
    r.listen(column.buttons, true);
    click(*column.buttons.at(advancedControls));
    click(*column.buttons.at(advancedControls));
    click(*column.buttons.at(pluginOptions));
    click(*column.buttons.at(currentSettings));
    // Pairs are id and the state after the click. Button 0 goes to 1 and back to 0; buttons 2 and
    // 3 have a single state and so can report only 0.
    const std::vector<std::pair<int, int>> expected{{0, 1}, {0, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(r.clicks, expected) << "open, close, then the one-shot buttons";

    // Command- and alt-clicks change no state and reach nobody.
    for (auto& [id, button] : column.buttons)
    {
        click(*button, MK::commandModifier);
        click(*button, MK::altModifier);
        EXPECT_EQ(button->getState(), 0u) << id;
    }
    EXPECT_EQ(r.clicks.size(), expected.size());
    EXPECT_TRUE(r.others.empty());

    // The editor sets the pane's state without the press animation.
    QelTextButton& zero = *column.buttons.at(advancedControls);
    // The clicks above may have left a press running, so it is stopped first; otherwise the last
    // check could not tell that from one started by setState.
    stopPress(zero);
    zero.setState(1, false);
    EXPECT_FALSE(zero.pressAnimation().running.load());
}

TEST(QelTaskButtons, TheColumnNeverAsksForARepaintButAnAnimatingButtonDoes)
{
    QelTaskButtons column;
    QelTextButton& zero = *column.buttons.at(advancedControls);
    column.updateAnimation(false); // takes the repaints of construction
    // Cleared so that the flag found set at the end can come only from the update under test.
    zero.scaffold->dirty = false;
    zero.pressAnimation().freshStart = false;
    zero.pressAnimation().start();
    // The return value speaks for the column alone. The running press shows in the button's own
    // dirty flag, so a caller that looks only at this result would miss it.
    EXPECT_FALSE(column.updateAnimation(false));
    EXPECT_TRUE(zero.scaffold->dirty.load());
}

TEST(QelTaskButtons, APopupClickGoesUpToTheOwnerAndTheGapsTakeNoClicks)
{
    // Stands in for the editor and counts the presses that its child column passes up.
    struct Owner : juce::Component
    {
        void mouseDown(const juce::MouseEvent&) override { ++downs; }
        int downs = 0;
    } owner;
    QelTaskButtons column;
    owner.addAndMakeVisible(column);
    ClickRecorder r;
    r.listen(column.buttons, true);
    QelTextButton& zero = *column.buttons.at(advancedControls);
    // The handler is called directly, which needs no window. The button must hand the event to its
    // parents and neither report a click nor change state.
    zero.mouseDown(mouseEventAt(zero, {2, 2}, MK(MK::rightButtonModifier)));
    EXPECT_EQ(owner.downs, 1);
    EXPECT_TRUE(r.clicks.empty());
    EXPECT_EQ(column.buttons.at(advancedControls)->getState(), 0u);
    // Both start as the opposite of what is expected, so the call has to write them for the checks
    // to pass.
    bool self = true, children = false;
    column.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}
