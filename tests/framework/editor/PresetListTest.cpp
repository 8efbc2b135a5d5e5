// The preset list: sections and their heights, the arrow keys, and drag
// reordering of user presets, checked in the user file.

#include "PresetUiFixture.h"

namespace
{
using List = PresetUiFixture;

// Builds a preset list from files the fixture writes, drives it with synthetic key and mouse
// events, and compares the result with the controller and with the user file read back from disk.
// The usual order is to write the files, load them, build a list on the controller and lay it out.
// Drags depend on that order, since their distances are multiples of a laid-out row's height.
// Headers stand in file order with the three user sections first, so an index below 3 names the
// same section in the list and in the user file.
int rowsHeight(const QelHeaderElement& header)
{
    int sum = 0;
    for (const auto& row : header.rows)
        sum += row->getHeight();
    return sum;
}
} // namespace

TEST_F(List, NoPresetsGiveNoHeadersAndNoHeight)
{
    load();
    auto list = std::make_shared<QelPresetComponent>(controller);
    // The height of 50 is there to be overwritten: with no sections the layout has to bring it
    // down to 0.
    list->setBounds(0, 0, 300, 50);
    list->layoutSections();
    EXPECT_TRUE(list->headers.empty());
    EXPECT_EQ(list->getHeight(), 0);
}

TEST_F(List, OnlyTheCurrentSectionStartsOpenAndReloadsKeepWhatTheUserOpened)
{
    writeStandardFiles();
    load();
    auto list = std::make_shared<QelPresetComponent>(controller);
    list->setBounds(0, 0, 300, 0);
    list->layoutSections();
    ASSERT_EQ(list->headers.size(), 5u);
    const unsigned currentSection = controller->presets[controller->currentIndex].sectionIndex;
    int total = 0;
    for (const auto& header : list->headers)
    {
        const bool open = header->sectionIndex == currentSection;
        EXPECT_EQ(header->isOpen(), open);
        // An open section is 22 pixels plus its rows. A closed one is 21 whatever it holds,
        // because its rows still exist but are hidden.
        EXPECT_EQ(header->getHeight(), open ? 22 + rowsHeight(*header) : 21);
        EXPECT_EQ(header->getWidth(), 300);
        EXPECT_EQ(header->getY(), total);
        for (const auto& row : header->rows)
        {
            EXPECT_EQ(row->isVisible(), open);
            if (open)
                EXPECT_EQ(row->getWidth(), 300);
        }
        // Sections stack without gaps, so the next header starts where this one ends: after a
        // closed header at 0 it starts at 21.
        total += header->getHeight();
    }
    EXPECT_EQ(list->getHeight(), total);

    // The user opens "Single" by its title bar, then the files are read again.
    const unsigned single = 4;
    list->headers[single]->mouseDown(rowEvent(*list->headers[single], 0, false));
    EXPECT_TRUE(list->headers[single]->isOpen());
    EXPECT_EQ(list->headers[single]->getHeight(), 22 + rowsHeight(*list->headers[single]));
    // The reload comes before the new list is built, so the open state has to survive in the
    // controller and not in the old headers. The new list is not laid out here; construction alone
    // must restore the state.
    controller->loadPresets();
    auto rebuilt = std::make_shared<QelPresetComponent>(controller);
    EXPECT_TRUE(rebuilt->headers[single]->isOpen());
    // The expand button follows the section, not its own clicks.
    EXPECT_EQ(rebuilt->headers[single]->expandButton.getState(), 1u);
    rebuilt->headers[single]->toggleOpen();
    EXPECT_EQ(rebuilt->headers[single]->expandButton.getState(), 0u);
}

TEST_F(List, ArrowsStepAcrossSectionsAndStopAtTheEnds)
{
    writeStandardFiles();
    load();
    auto list = std::make_shared<QelPresetComponent>(controller);
    list->setBounds(0, 0, 300, 0);
    list->layoutSections();
    const size_t count = controller->presets.size();

    controller->applyPreset(0, 1, true);
    ASSERT_EQ(controller->currentIndex, 0u);
    // False tells JUCE the key was not used, so it goes on to the parent component. The selection
    // must not wrap round to the last preset.
    EXPECT_FALSE(list->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_FALSE(list->keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(controller->currentIndex, 0u);

    // From the last of "Mine" into the closed "Live", which opens.
    ASSERT_TRUE(controller->applyPreset(3, 1, true));
    ASSERT_FALSE(list->headers[1]->isOpen());
    // Index 3 is "D" and index 4 is "E", the first preset of the next section. Shift is held to
    // show that a modifier does not stop the step.
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(controller->currentIndex, 4u);
    EXPECT_TRUE(list->headers[1]->isOpen());
    EXPECT_EQ(list->headers[1]->getHeight(), 22 + rowsHeight(*list->headers[1]));
    // A row's height is its text height plus 3, so anything above 3 means that the rows of this
    // section, closed until now, had their text laid out on opening.
    EXPECT_GT(list->headers[1]->rows[0]->getHeight(), 3);
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(controller->currentIndex, 3u);

    ASSERT_TRUE(controller->applyPreset(unsigned(count - 1), 1, true));
    EXPECT_FALSE(list->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(list->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_EQ(controller->currentIndex, unsigned(count - 1));
    EXPECT_FALSE(list->keyPressed(juce::KeyPress('a')));

    // Rows and headers pass keys on.
    EXPECT_FALSE(list->headers[0]->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(list->headers[0]->rows[0]->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
}

TEST_F(List, ClosedSectionsAreTitleBarsAndFactoryOrSingleRowsNeverDrag)
{
    writeStandardFiles();
    load();
    auto list = openList();
    list->headers[0]->toggleOpen();
    EXPECT_EQ(list->headers[0]->getHeight(), 21);
    for (const auto& row : list->headers[0]->rows)
        EXPECT_FALSE(row->isVisible());

    for (const unsigned s : {3u, 4u}) // "Factory", "Single"
    {
        auto& header = *list->headers[s];
        auto& row = *header.rows[0];
        row.mouseDown(rowEvent(row, 0, false));
        // In a user section of two rows this drag would swap them: the row's upper edge would
        // stand at 1.2 row heights, past half a row and short of the last row's centre at 1.5.
        row.mouseDrag(rowEvent(row, float(row.getHeight()) * 1.2f, true));
        EXPECT_FALSE(header.overlay->dragging);
        EXPECT_FALSE(header.overlay->isVisible());
        // The press still applies the preset; it is the dragging alone that these rows refuse.
        EXPECT_EQ(controller->currentIndex, unsigned(row.presetIndex));
        row.mouseUp(rowEvent(row, float(row.getHeight()) * 1.2f, true, juce::ModifierKeys()));
        EXPECT_EQ(header.overlay->getParentComponent(), nullptr);
    }
    // A single user row: the overlay refuses to drag.
    QelHeaderElement::DraggableElement single({list->headers[0]->rows[0]});
    single.startDrag(0);
    EXPECT_FALSE(single.dragging);
}

// Each case drags one row of a user section by a multiple of the row height.
struct ReorderCase
{
    const char* what;
    unsigned section;
    // Counts the rows shown, not the presets in the file: in "Filtered" row 2 is "R", the fourth
    // preset there, as "X" has no row.
    unsigned row;
    float rows; // the drag in row heights, down positive
    // The names expected in the file afterwards, including presets without a row. Dragging "P"
    // below "Q" gives X, Q, P, R: the hidden "X" keeps its place among the presets that were not
    // dragged.
    std::vector<std::string> order;
};

TEST_F(List, DraggingReordersTheUserFile)
{
    const std::vector<std::string> mine{"A", "B", "C", "D"};
    // Results change at half rows. "A" dragged by 0.6 has its lower edge at 1.6, past the centre
    // of "B" at 1.5; at 1.45 it is still short of the centre of "C" at 2.5, and 1.6 passes it. At
    // the end of the section the upper edge decides: "B" dragged by 2.4 stands at 3.4, before the
    // centre of "D" at 3.5, and lands last, while "C" dragged by 3.0 stands at 5.0 and stays where
    // it was.
    const std::vector<ReorderCase> cases{
        {"less than half a row down", 0, 0, 0.4f, mine},
        {"just over half a row down", 0, 0, 0.6f, {"B", "A", "C", "D"}},
        {"almost one and a half rows down", 0, 0, 1.45f, {"B", "A", "C", "D"}},
        {"past one and a half rows", 0, 0, 1.6f, {"B", "C", "A", "D"}},
        {"into the last slot", 0, 1, 2.4f, {"A", "C", "D", "B"}},
        {"past the last row's centre", 0, 2, 3.0f, mine},
        {"less than half a row up", 0, 3, -0.4f, mine},
        {"over half a row up", 0, 3, -0.6f, {"A", "B", "D", "C"}},
        {"to the top", 0, 3, -2.6f, {"D", "A", "B", "C"}},
        {"second user section", 1, 0, 0.6f, {"F", "E"}},
        {"filtered: to the top", 2, 2, -1.6f, {"R", "P", "X", "Q"}},
        {"filtered: down one", 2, 0, 0.6f, {"X", "Q", "P", "R"}},
        {"filtered: past the end", 2, 1, 1.4f, {"P", "X", "R", "Q"}},
    };
    for (const ReorderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The drag of the previous case changed the user file, so each case starts from rewritten
        // files and a new processor.
        writeStandardFiles();
        load();
        auto list = openList();
        std::vector<std::vector<std::string>> others;
        for (size_t s = 0; s < 3; ++s)
            others.push_back(userOrder(s));
        auto& row = *list->headers[c.section]->rows[c.row];
        const float h = float(row.getHeight());
        dragRow(row, c.rows * h);
        EXPECT_EQ(userOrder(c.section), c.order);
        for (size_t s = 0; s < 3; ++s)
            if (s != c.section)
                EXPECT_EQ(userOrder(s), others[s]);
        EXPECT_FALSE(list->headers[c.section]->overlay->dragging);
        EXPECT_FALSE(list->headers[c.section]->overlay->isVisible());
    }
}

TEST_F(List, RowsOfAnOutdatedListMoveNothing)
{
    writeStandardFiles();
    load();
    // Another instance rewrites the file: the old list's rows name other presets.
    auto stale = openList();
    // The old list still has "A" as row 0, while the first preset is now "B". A drop that trusted
    // the index would move the wrong preset.
    writeText(userFile, file({section("Mine", {preset("B", "b"), preset("C", "c"), preset("D", "d")})}).dump());
    controller->loadPresets();
    // Read after the reload, so a difference at the end can come only from the drags.
    const auto before = readText(userFile);
    auto& first = *stale->headers[0]->rows[0];
    EXPECT_NO_THROW(dragRow(first, float(first.getHeight()) * 1.6f));
    // This is "B", which still exists but went from index 1 to 0. The drag takes it above "A",
    // which is gone, so finding the dragged preset is not enough to allow a move.
    auto& second = *stale->headers[0]->rows[1];
    EXPECT_NO_THROW(dragRow(second, float(second.getHeight()) * -0.6f));
    EXPECT_EQ(readText(userFile), before);
}

TEST_F(List, TheIndicatorShowsWhereTheRowWouldLand)
{
    writeStandardFiles();
    load();
    auto list = openList();
    auto& header = *list->headers[0];
    auto& row = *header.rows[0];
    const float h = float(row.getHeight());
    row.mouseDown(rowEvent(row, 0, false));
    // At 0.4 the row would fall back into its own slot, so the drag is running but there is no
    // landing place to show.
    row.mouseDrag(rowEvent(row, 0.4f * h, true));
    EXPECT_TRUE(header.overlay->dragging);
    EXPECT_TRUE(header.overlay->isVisible());
    EXPECT_FALSE(header.overlay->painter->indicatorShown.load());
    row.mouseDrag(rowEvent(row, 1.6f * h, true));
    EXPECT_TRUE(header.overlay->painter->indicatorShown.load());
    // At 1.6 the row passes "B" and "C", so the gap is above "D", the fourth row. The row's y
    // counts from the header and the indicator's from the overlay, hence the subtraction.
    EXPECT_EQ(header.overlay->painter->indicatorY.load(), header.rows[3]->getY() - header.overlay->getY());
    // The upper edge would be at 3.7 and the last centre is at 3.5. A release here moves nothing,
    // so the indicator shown a moment ago has to disappear again.
    row.mouseDrag(rowEvent(row, 3.7f * h, true)); // past the last row's centre
    EXPECT_FALSE(header.overlay->painter->indicatorShown.load());
    row.mouseUp(rowEvent(row, 3.7f * h, true, juce::ModifierKeys()));
    EXPECT_FALSE(header.overlay->isVisible());
}
