// The toolbars without a window: which buttons a group builds, their looks
// across a colour-scheme change, clicks as the editor receives them, the zoom
// buttons and the menu buttons.

#include "EditorTestSupport.h"

#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelToolbar.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelLookAndFeel.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{
using MK = juce::ModifierKeys;
using EditorTest::click;

// Ids come out in the container's own order, so comparing with a list checks the order as well as
// the set.
std::vector<int> idsOf(const QelToolbar& toolbar)
{
    std::vector<int> ids;
    for (const auto& [id, button] : toolbar.buttons)
        ids.push_back(int(id));
    return ids;
}


// The look-and-feel is shared by the whole process, so a scheme left behind would colour later
// tests. Tests that change it start from scheme 0 here and leave scheme 2 behind.
struct SchemeFixture : ::testing::Test
{
    std::shared_ptr<QelLookAndFeelWrapper> look = QelLookAndFeelWrapper::getShared();
    void SetUp() override { look->lookAndFeel.setColourScheme(0); }
    void TearDown() override { look->lookAndFeel.setColourScheme(2); }
};

} // namespace

TEST(QelToolbar, EachGroupBuildsItsRowsOfTheLayoutTable)
{
    // The argument picks the group of table rows to build. Group 3 has none, which must give an
    // empty toolbar and not a failure.
    QelToolbar main(1), none(3);
    QelBannerToolbar banner;
    EXPECT_EQ(idsOf(main), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(idsOf(banner), (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_TRUE(none.buttons.empty());
    // The cast gives both list entries one pointer type, without which the element type could not
    // be deduced.
    for (QelToolbar* t : {&main, static_cast<QelToolbar*>(&banner)})
    {
        EXPECT_EQ(t->getNumChildComponents(), int(t->buttons.size()));
        for (const auto& [id, button] : t->buttons)
        {
            EXPECT_EQ(button->getId(), int(id));
            EXPECT_EQ(button->getStateCount(), 2u);
            EXPECT_FALSE(button->getWantsKeyboardFocus()) << id;
            EXPECT_EQ(button->getTooltipText().toStdString(), t->getTooltip(id)) << id;
        }
    }
    // The copy button has no fixed text, because its direction depends on the active slot;
    // QelMainToolbar fills it in, as the scheme test below shows.
    EXPECT_EQ(main.getTooltip(copyAB), "");

    // Placed from the table, relative to where the editor puts each toolbar.
    main.setBounds(0, 352, 472, 30);
    // Table rows are in editor coordinates and come out relative to the toolbar, so these bounds
    // must match the editor's for the boxes below to hold.
    banner.setBounds(0, 382, 472, 22);
    EXPECT_EQ(main.buttons.at(presetsButton)->getBounds(), juce::Rectangle<int>(85, 0, 298, 30));
    EXPECT_EQ(main.buttons.at(slotB)->getBounds(), juce::Rectangle<int>(447, 3, 21, 24));
    // The zoom buttons touch: zoomOut covers 420 to 444 and zoomIn starts at 444.
    EXPECT_EQ(banner.buttons.at(zoomIn)->getBounds(), juce::Rectangle<int>(444, 0, 24, 22));
    EXPECT_EQ(banner.buttons.at(zoomOut)->getBounds(), juce::Rectangle<int>(420, 0, 24, 22));
}

TEST_F(SchemeFixture, ASchemeChangeRebuildsTheLabelsAndKeepsStatesAndChildren)
{
    // Here the argument is the active slot, not a group: 1 makes B active, which the slot states
    // and the copy tooltip below rely on.
    QelMainToolbar main(1);
    main.setModified(false);
    main.setPresetName("Init", false);
    // Undo is available and redo is not, so one label is at full alpha and the other dimmed to
    // 0x59, about 35 percent. Both must survive the scheme change.
    main.setUndoRedoState(true, false);
    main.buttons.at(presetsButton)->setState(1, false);
    const uint32_t lightText = main.scaffold->getColour(QelColourId::text);
    EXPECT_EQ(labelColour(*main.buttons.at(undoButton)), qelWithAlpha(lightText, 0xFF));
    EXPECT_EQ(labelColour(*main.buttons.at(redoButton)), qelWithAlpha(lightText, 0x59));
    // Raw addresses, kept to prove that the rebuild reuses the buttons; replacing them would drop
    // their listeners and states.
    std::map<int, QelTextButton*> identities;
    for (auto& [id, b] : main.buttons)
        identities[id] = b.get();
    // Holding the old content keeps its memory in use, so new content cannot land at the same
    // address and pass for the old one.
    const auto nameBefore = std::atomic_load(&main.buttons.at(presetsButton)->painter->content);

    look->lookAndFeel.setColourScheme(1);
    // Setting the scheme changes only the shared colours. The toolbar is told by hand, and this
    // call is what makes it rebuild its labels.
    main.sendLookAndFeelChange();

    const uint32_t darkText = main.scaffold->getColour(QelColourId::text);
    // Were the two colours equal, the label checks below would pass without any rebuild.
    ASSERT_NE(darkText, lightText);
    // Still eight, so the rebuild added no second set of children.
    EXPECT_EQ(main.getNumChildComponents(), 8);
    for (auto& [id, b] : main.buttons)
        EXPECT_EQ(identities[id], b.get()) << "button " << id << " kept its identity";
    EXPECT_EQ(main.buttons.at(undoButton)->getState(), 1u);
    EXPECT_EQ(main.buttons.at(redoButton)->getState(), 0u);
    EXPECT_EQ(main.buttons.at(presetsButton)->getState(), 1u);
    EXPECT_EQ(main.buttons.at(slotA)->getState(), 0u) << "B stays active";
    EXPECT_EQ(main.buttons.at(slotB)->getState(), 1u);
    EXPECT_EQ(labelColour(*main.buttons.at(undoButton)), qelWithAlpha(darkText, 0xFF));
    EXPECT_EQ(labelColour(*main.buttons.at(slotB)), darkText);
    EXPECT_EQ(labelColour(*main.buttons.at(copyAB)), darkText);
    // The text names the active slot as the source, so with B active it copies B to A.
    EXPECT_EQ(main.buttons.at(copyAB)->getTooltipText(), "Copy B to A");
    const auto nameAfter = std::atomic_load(&main.buttons.at(presetsButton)->painter->content);
    ASSERT_NE(nameAfter, nullptr);
    EXPECT_NE(nameAfter, nameBefore) << "the unchanged name is drawn again in the new colour";
    EXPECT_NE(nameAfter->paragraph, nullptr);
}

TEST_F(SchemeFixture, ASchemeChangeKeepsTheZoomStepsInTheTooltips)
{
    QelBannerToolbar banner;
    // The zoom texts are worked out here, not taken from a table, so a rebuild that only reapplied
    // the fixed tooltips would lose them. From 100 the neighbours are 120 and 80.
    banner.updateZoomButtons(100, 100, 2000, 534);
    look->lookAndFeel.setColourScheme(1);
    banner.sendLookAndFeelChange();
    EXPECT_EQ(banner.buttons.at(zoomIn)->getTooltipText(), "Zoom: 1.2x");
    EXPECT_EQ(banner.buttons.at(zoomOut)->getTooltipText(), "Zoom: 0.8x");
    EXPECT_EQ(banner.buttons.at(midiLearnMenu)->getTooltipText(), "MIDI Learn");
}

TEST(QelToolbar, ClicksReachTheOwnerAsIdAndState)
{
    QelMainToolbar main(0);
    main.setUndoRedoState(false, false);
    ClickRecorder r;
    r.listen(main.buttons);
    // Both start true, so the false results for the undo button have to be written by the call.
    bool self = true, children = true;

    // Undo without history: dimmed and deaf to the mouse.
    main.buttons.at(undoButton)->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    main.setUndoRedoState(true, false);
    main.buttons.at(undoButton)->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    click(*main.buttons.at(undoButton));
    click(*main.buttons.at(presetsButton));
    click(*main.buttons.at(presetsButton));
    click(*main.buttons.at(slotA));
    click(*main.buttons.at(nextPreset));
    // Unlike in the task column, a modified click is heard here, but on a separate path: it lands
    // in others and must not appear among the plain clicks.
    click(*main.buttons.at(nextPreset), MK::commandModifier);
    click(*main.buttons.at(slotB), MK::altModifier);
    // Undo reports 1 because that state means history is available, and a click does not use it
    // up. Presets goes to 1 and back to 0, while A is already active and stays at 1.
    const std::vector<std::pair<int, int>> expected{{4, 1}, {7, 1}, {7, 0}, {9, 1}, {8, 0}};
    EXPECT_EQ(r.clicks, expected) << "undo keeps its state, Presets cycles, A does not";
    EXPECT_EQ(r.others, (std::vector<std::string>{"command 8", "alt 11"}));
}

TEST(QelToolbar, ZoomButtonsFollowTheStepsThatFit)
{
    QelBannerToolbar banner;
    QelTextButton& in = *banner.buttons.at(zoomIn);
    QelTextButton& out = *banner.buttons.at(zoomOut);
    struct Case
    {
        const char* what;
        int current, minWidth, maxWidth, baseWidth;
        unsigned inState, outState;
        const char *inTooltip, *outTooltip;
    };
    // A step fits when baseWidth times its factor lies within the limits: 534 at 1.2 is about 641,
    // inside 100 to 2000. At the third row even 2.0 gives only 1068, below 3000. A button with no
    // step to offer goes to state 0 and shows the current zoom.
    const Case cases[] = {
        {"100 %, every step fits", 100, 100, 2000, 534, 1, 1, "Zoom: 1.2x", "Zoom: 0.8x"},
        {"the largest step", 200, 100, 2000, 822, 0, 1, "Zoom: 2.0x", "Zoom: 1.4x"},
        {"no step fits", 100, 3000, 4000, 534, 0, 0, "Zoom: 1.0x", "Zoom: 1.0x"},
        {"negative widths fit nothing", 100, -5, -1, 534, 0, 0, "Zoom: 1.0x", "Zoom: 1.0x"},
    };
    for (const Case& c : cases)
    {
        // One banner runs through the rows in order, so a button lit by an earlier row must also
        // go dark again.
        banner.updateZoomButtons(c.current, c.minWidth, c.maxWidth, c.baseWidth);
        EXPECT_EQ(in.getState(), c.inState) << c.what;
        EXPECT_EQ(out.getState(), c.outState) << c.what;
        EXPECT_EQ(in.getTooltipText(), c.inTooltip) << c.what;
        EXPECT_EQ(out.getTooltipText(), c.outTooltip) << c.what;
        bool self = false, children = false;
        in.getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, c.inState == 1) << c.what << ": a dimmed zoom button takes no clicks";
    }

    // A tooltip on screen takes the new text at once.
    in.mouseEnter(mouseEventAt(in, {2, 2}, MK()));
    ASSERT_TRUE(in.isTooltipShown());
    // From 120 the next step up is 140, about 748 wide, so the open tooltip has to change from the
    // text of the last row.
    banner.updateZoomButtons(120, 100, 2000, 534);
    EXPECT_EQ(in.getTooltip(), "Zoom: 1.4x");
    in.mouseExit(mouseEventAt(in, {2, 2}, MK()));

    // A numeric locale with a decimal comma does not reach the tooltip.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The call returns null where the locale is not installed, and the check is then skipped. The
    // earlier name was copied into a string because a later setlocale may overwrite the buffer it
    // came from.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
    {
        banner.updateZoomButtons(100, 100, 2000, 534);
        EXPECT_EQ(in.getTooltipText(), "Zoom: 1.2x");
        // The locale belongs to the process, so it is put back before other tests format numbers.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }

    QelToolbar main(1);
    // The call is valid on a group without zoom buttons, and must not create them either.
    main.updateZoomButtons(100, 100, 2000, 534); // no zoom buttons: nothing happens
    EXPECT_EQ(main.buttons.count(zoomIn), 0u);
}

TEST(QelToolbar, MenuButtonsCycleUntilResetAndMidiLearnPulsesWithoutEnd)
{
    QelBannerToolbar banner;
    ClickRecorder r;
    r.listen(banner.buttons);
    for (const QeTaskButtonId id : {preferencesMenu, diagnosticsMenu, manualButton, languageMenu, settingsUrl,
                                    midiLearnMenu})
        click(*banner.buttons.at(id));
    // The menu buttons go to 1 and stay there while their menu is open; the manual and settings
    // buttons, 14 and 16, open no menu and report 0.
    const std::vector<std::pair<int, int>> expected{{12, 1}, {13, 1}, {14, 0}, {15, 1}, {16, 0}, {19, 1}};
    EXPECT_EQ(r.clicks, expected);
    // A click alone leaves a menu button at 1, so the owner has to call this to bring the buttons
    // back to 0.
    banner.resetMenuButtons();
    for (auto& [id, button] : banner.buttons)
        EXPECT_EQ(button->getState(), 0u) << id;

    // The pulse runs as the render thread would advance it: one second a
    // cycle, still running after many cycles.
    auto& pulse = banner.buttons.at(midiLearnMenu)->flashAnimation();
    EXPECT_EQ(pulse.durationMs.load(), 1000.0f);
    pulse.freshStart = false;
    pulse.start();
    for (int frame = 0; frame < 60 * 10; ++frame)
        pulse.advance();
    // An animation with an end would have stopped within these 600 steps; the pulse must neither
    // stop nor report that it finished.
    EXPECT_TRUE(pulse.running.load());
    EXPECT_FALSE(pulse.finishedFlag.load());
}
