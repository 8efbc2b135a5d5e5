/*
 * Drives the processor's undo history and its A/B slots through the calls a mouse drag or a preset
 * load makes, then checks parameter values and step counts. The fixture builds a processor whose
 * undo clock reads a member that tests advance by hand, so the grouping of changes into steps does
 * not depend on real time. A test edits through drag(), moves the clock when it wants a separate
 * step, then calls undo, redo or switchAB and compares values in real units.
 */
#include "PresetFixture.h"

#include "product/TWLParamConversion.h"

using nlohmann::json;

namespace
{
struct Undo : PresetFixture
{
    int64_t now = 1'000'000;
    std::unique_ptr<QelAudioProcessor> processor;

    void SetUp() override { start(); }

    // Also called inside tests to get a processor with an empty history; now keeps its value
    // across restarts.
    void start()
    {
        processor = makeProcessor();
        // Reads now at each call, so advancing it takes effect at once. now belongs to the fixture
        // and is declared before processor, so it outlives the lambda.
        processor->undoManager->clock = [this] { return now; };
    }

    QelAudioParameter& parameter(int i) { return processor->getParameterAt(size_t(i)); }
    float real(int i) { return parameter(i).getRealValue(); }

    // Takes real units and converts each to 0..1, which the host-facing setter expects. The begin
    // and end calls make all the values one gesture.
    void drag(int i, std::initializer_list<float> reals)
    {
        parameter(i).beginGesture(QelAudioParameter::sourceMouse);
        for (float r : reals)
            parameter(i).setValueNotifyingHost(convertTo0to1(uint32_t(i), r));
        parameter(i).endGesture(QelAudioParameter::sourceMouse);
    }

    size_t steps() const { return processor->undoManager->sets.size(); }
};

// Sees what the host would: every value notification.
struct HostListener : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float v) override { changes.emplace_back(i, v); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST_F(Undo, DragIsOneStepAndClickWithoutChangeNone)
{
    // Depth already stands at 100, so this gesture changes nothing and must leave no step.
    drag(Depth, {100.0f});
    EXPECT_EQ(steps(), 0u);
    drag(Depth, {60.0f, 65.0f, 70.0f});
    EXPECT_EQ(steps(), 1u);
    HostListener host;
    processor->addListener(&host);
    EXPECT_TRUE(processor->undoManager->undo());
    EXPECT_EQ(real(Depth), 100.0f);
    ASSERT_FALSE(host.changes.empty());
    // The host sees normalised values: a Depth of 100 arrives as 1.0.
    EXPECT_EQ(host.changes.back(), std::make_pair(int(Depth), 1.0f));
    EXPECT_TRUE(processor->undoManager->redo());
    EXPECT_EQ(real(Depth), 70.0f);
    processor->removeListener(&host);
    EXPECT_FALSE(processor->undoManager->redo());
}

TEST_F(Undo, DragsJoinWithinHalfASecondOfTheSetsCreation)
{
    struct Case
    {
        int64_t gap;
        size_t expectedSteps;
    };
    // The limit is exclusive: a gap of 499 still joins, 500 opens a second step.
    for (const Case& c : {Case{400, 1}, Case{499, 1}, Case{500, 2}, Case{600, 2}})
    {
        start();
        drag(Depth, {50.0f});
        now += c.gap;
        drag(Depth, {40.0f});
        EXPECT_EQ(steps(), c.expectedSteps) << c.gap;
        processor->undoManager->undo();
        // One joined step takes back both drags, so Depth returns to 100 and not to 50.
        if (c.expectedSteps == 1)
            EXPECT_EQ(real(Depth), 100.0f);
    }
    // Counted from the set's creation, not from its last action.
    start();
    drag(Depth, {50.0f});
    now += 300;
    drag(Depth, {40.0f});
    now += 300;
    // This drag comes 300 after the second but 600 after the set was created, so it opens a new
    // step.
    drag(Depth, {30.0f});
    EXPECT_EQ(steps(), 2u);
}

TEST_F(Undo, NewChangeAfterUndoKillsRedo)
{
    drag(Depth, {50.0f});
    now += 1000;
    processor->undoManager->undo();
    drag(Wave, {20.0f});
    EXPECT_FALSE(processor->undoManager->redo());
    EXPECT_EQ(real(Depth), 100.0f);
    // The first undo may succeed, the second must not: the Wave drag is the only step left.
    EXPECT_FALSE(processor->undoManager->undo() && processor->undoManager->undo());
}

TEST_F(Undo, EndChangeActionWithoutBeginDoesNothing)
{
    processor->parameterManager->endChangeAction("x");
    EXPECT_EQ(steps(), 0u);
    parameter(Depth).beginGesture(QelAudioParameter::sourceMouse);
    parameter(Depth).setValueNotifyingHost(0.3f);
    processor->parameterManager->endChangeAction("x"); // a gesture is open: not ours to close
    parameter(Depth).endGesture(QelAudioParameter::sourceMouse);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(Undo, PresetChangeUndoesAllValuesAndTheCurrentPreset)
{
    // The file has to be in place before start(), since the processor built there picks up its
    // presets.
    writeText(factoryFile,
              file({section("F", {preset("Soft", "p1", {{Depth, 40.0}, {Rate, 2.0}}),
                                  preset("Hard", "p2", {{Depth, 90.0}, {Rate, 8.0}, {TremType, 3.0}, {Swing, 20.0}})})})
                  .dump());
    start();
    QelPresetController& c = *processor->presetController;
    ASSERT_EQ(c.presets[c.currentIndex].uuid, "p1");
    drag(Depth, {10.0f});
    c.updateModifiedState({}, {});
    ASSERT_TRUE(c.modified);
    std::array<float, numParams> before{};
    for (int i = 0; i < numParams; ++i)
        before[size_t(i)] = real(i);

    // Moves past the joining time, so the preset load becomes a step of its own beside the drag.
    now += 1000;
    ASSERT_TRUE(c.applyPreset(1, 1, true));
    EXPECT_EQ(real(TremType), 3.0f);
    EXPECT_FALSE(c.modified);
    EXPECT_EQ(steps(), 2u);

    ASSERT_TRUE(processor->undoManager->undo());
    // Compares every parameter, including TremType and Swing, which only the second preset names.
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ(real(i), before[size_t(i)]) << i;
    EXPECT_EQ(c.presets[c.currentIndex].uuid, "p1");
    EXPECT_TRUE(c.modified);
    EXPECT_EQ(processor->pluginState.getLastPresetRecorded(), "p1");

    ASSERT_TRUE(processor->undoManager->redo());
    EXPECT_EQ(c.presets[c.currentIndex].uuid, "p2");
    EXPECT_FALSE(c.modified);
    EXPECT_EQ(real(Swing), 20.0f);
}

TEST_F(Undo, ABSlotsStoreAndSwap)
{
    auto& manager = *processor->parameterManager;
    drag(Depth, {30.0f});
    EXPECT_EQ(manager.switchAB("", false), 1); // stores A; B never stored: nothing applied
    EXPECT_EQ(real(Depth), 30.0f);
    drag(Depth, {80.0f});
    const size_t before = steps();
    EXPECT_EQ(manager.switchAB("", false), 0); // stores B, applies A
    EXPECT_EQ(real(Depth), 30.0f);
    EXPECT_EQ(manager.switchAB("", false), 1);
    EXPECT_EQ(real(Depth), 80.0f);
    EXPECT_EQ(steps(), before); // switching records nothing

    EXPECT_EQ(manager.switchAB("", true), 0);
    // Changes slot A alone after the copy; switching to B must still give the copied 80.
    drag(Depth, {10.0f});
    EXPECT_EQ(manager.switchAB("", false), 1);
    EXPECT_EQ(real(Depth), 80.0f); // both slots held the state of the copy
}
} // namespace
