// The main toolbar's displays: the preset name (flash, the late italic), the
// A/B buttons and the order in which the owner may set name and flag.

#include "EditorTestSupport.h"
#include "GLTestWindow.h"
#include "PresetFixture.h"

#include "framework/editor/QelMainToolbar.h"
#include "framework/processor/QelParameterManager.h"

using nlohmann::json;

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<QelTextButton::ButtonData> nameLabel(QelMainToolbar& toolbar)
{
    return std::atomic_load(&toolbar.buttons.at(presetsButton)->painter->content);
}
} // namespace

TEST(QelMainToolbar, NothingIsShownUntilBothNameAndFlagAreKnown)
{
    // A colour-scheme change before the owner set anything, then the name
    // before the flag: neither may throw, and the label waits for both.
    QelMainToolbar toolbar(0);
    EXPECT_NO_THROW(toolbar.sendLookAndFeelChange());
    EXPECT_NO_THROW(toolbar.refresh(true));
    EXPECT_NO_THROW(toolbar.setPresetName("Init", false));
    EXPECT_FALSE(toolbar.shown);
    EXPECT_EQ(nameLabel(toolbar)->paragraph, nullptr);
    EXPECT_EQ(labelText(*toolbar.buttons.at(presetsButton)), "");

    toolbar.setModified(false);
    EXPECT_TRUE(toolbar.shown);
    EXPECT_EQ(toolbar.shownName, "Init");
    const auto label = nameLabel(toolbar);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->paragraph, nullptr);
    EXPECT_TRUE(label->paragraph->hasCurrentLayout());
    // Every state shows the name: closing the browser keeps it.
    toolbar.buttons.at(presetsButton)->setState(1, false);
    EXPECT_EQ(nameLabel(toolbar), label);
}

TEST(QelMainToolbar, ANewPresetNameFlashesAndTheSameNameDoesNot)
{
    QelMainToolbar toolbar(0);
    QelTextButton& presets = *toolbar.buttons.at(presetsButton);
    toolbar.setModified(false);
    toolbar.setPresetName("Init", false);

    stopPress(presets);
    toolbar.setPresetName("Deep Harmonic", true);
    EXPECT_TRUE(presets.pressAnimation().running.load()) << "a new preset flashes";
    EXPECT_EQ(toolbar.shownName, "Deep Harmonic");
    const auto label = nameLabel(toolbar);

    stopPress(presets);
    toolbar.setPresetName("Deep Harmonic", true);
    EXPECT_FALSE(presets.pressAnimation().running.load()) << "the same name again does not";
    EXPECT_EQ(nameLabel(toolbar), label);
}

TEST(QelMainToolbar, ALongNameEndsInAnEllipsisWithinTheButton)
{
    QelMainToolbar toolbar(0);
    toolbar.setModified(false);
    toolbar.setPresetName("Short", false);
    const float oneLine = nameLabel(toolbar)->paragraph->getHeight();
    toolbar.setPresetName(juce::String::repeatedString("Very Long Preset Name ", 12), false);
    const auto& paragraph = *nameLabel(toolbar)->paragraph;
    EXPECT_LE(paragraph.getLongestLine(), 298.0f - 20.0f);
    EXPECT_EQ(paragraph.getHeight(), oneLine) << "cut, not wrapped";
}

TEST(QelMainToolbar, TheItalicNameComesLateAndNotAtAllWhenTheFlagClearsFirst)
{
    QelMainToolbar toolbar(0);
    toolbar.setModified(false);
    toolbar.setPresetName("Init", false);
    const auto plain = nameLabel(toolbar);

    // The flag set: nothing changes yet; the one-shot timer shows it.
    const double start = juce::Time::getMillisecondCounterHiRes();
    toolbar.setModified(true);
    EXPECT_FALSE(toolbar.shownModified);
    EXPECT_EQ(nameLabel(toolbar), plain);
    ASSERT_TRUE(toolbar.refreshTimer.isTimerRunning());
    EXPECT_EQ(toolbar.refreshTimer.getTimerInterval(), 300);
    ASSERT_TRUE(dispatchUntil([&] { return toolbar.shownModified; }));
    // The timer counts whole milliseconds: it may fire up to one early.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, 298.0);
    EXPECT_NE(nameLabel(toolbar), plain);

    // Cleared (the preset applied again): the plain name at once.
    toolbar.setModified(false);
    EXPECT_FALSE(toolbar.shownModified);
    const auto cleared = nameLabel(toolbar);

    // Set and cleared again before the timer fires (nothing runs the
    // message loop between the two calls): the timer's run changes nothing.
    toolbar.setModified(true);
    toolbar.setModified(false);
    ASSERT_TRUE(toolbar.refreshTimer.isTimerRunning());
    ASSERT_TRUE(dispatchUntil([&] { return !toolbar.refreshTimer.isTimerRunning(); }));
    EXPECT_FALSE(toolbar.shownModified);
    EXPECT_EQ(nameLabel(toolbar), cleared);
}

TEST(QelMainToolbar, TheActiveSlotSetsTheAbButtonsAndTheCopyDirection)
{
    struct Case
    {
        int slot;
        unsigned a, b;
        juce::juce_wchar glyph;
        const char* tooltip;
    };
    for (const Case& c : {Case{1, 0, 1, 0xE208, "Copy B to A"}, Case{0, 1, 0, 0xE207, "Copy A to B"}})
    {
        QelMainToolbar toolbar(c.slot);
        EXPECT_EQ(toolbar.buttons.at(slotA)->getState(), c.a);
        EXPECT_EQ(toolbar.buttons.at(slotB)->getState(), c.b);
        EXPECT_EQ(labelText(*toolbar.buttons.at(copyAB)), qelGlyph(c.glyph));
        EXPECT_EQ(toolbar.buttons.at(copyAB)->getTooltipText(), c.tooltip);
        // Switching and back.
        toolbar.setABState(c.slot == 0);
        toolbar.setABState(c.slot != 0);
        EXPECT_EQ(toolbar.buttons.at(slotA)->getState(), c.a);
        EXPECT_EQ(toolbar.buttons.at(copyAB)->getTooltipText(), c.tooltip);
    }
}

namespace
{
struct Nothing : QelUndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

using MainToolbarWiring = PresetFixture;
} // namespace

TEST_F(MainToolbarWiring, TheToolbarFollowsThePresetControllerAndTheUndoHistory)
{
    writeText(userFile, file(json::array({section("User", json::array({preset("Init", "u-1"),
                                                                     preset("Deep", "u-2", {{7, 80.0}})}))}))
                            .dump());
    auto processor = makeProcessor();
    QelPresetController& controller = *processor->presetController;
    ASSERT_EQ(controller.presets.size(), 2u);
    QelUndoManager& undo = *processor->undoManager;
    undo.addAction(std::make_shared<Nothing>(), true);

    QelMainToolbar toolbar(processor->parameterManager->abSlot);
    toolbar.follow(controller, undo);
    EXPECT_TRUE(toolbar.shown);
    EXPECT_EQ(toolbar.shownName, controller.getPresetName(controller.getLastPresetRecorded()).get());
    EXPECT_EQ(toolbar.buttons.at(undoButton)->getState(), 1u) << "the history at the time of wiring";
    EXPECT_EQ(toolbar.buttons.at(redoButton)->getState(), 0u);

    QelTextButton& presets = *toolbar.buttons.at(presetsButton);
    stopPress(presets);
    ASSERT_TRUE(controller.selectPreset("u-2"));
    EXPECT_EQ(toolbar.shownName, "Deep");
    EXPECT_TRUE(presets.pressAnimation().running.load()) << "an applied preset flashes its name";

    // Applying the preset was recorded as a step of its own.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(toolbar.buttons.at(undoButton)->getState(), undo.position > 0 ? 1u : 0u);
    EXPECT_EQ(toolbar.buttons.at(redoButton)->getState(), 1u);
    while (undo.undo())
    {
    }
    EXPECT_EQ(toolbar.buttons.at(undoButton)->getState(), 0u);
}
