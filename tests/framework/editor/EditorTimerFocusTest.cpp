// The editor's timer (Tempo Sync, DSP configuration) and keyboard focus
// (traversal in control order, the ring).

#include "EditorWindowFixture.h"
#include "GLTestWindow.h"

#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/widgets/controls/QelSlider.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

using EditorTimer = EditorFixture;

// Three sources meet in this control: the Tempo parameter, the host's tempo and the TempoSync
// switch. The test first checks what a newly opened editor shows, then moves the switch and the
// host tempo under an open one, calling timerCallback by hand so that each step is one known tick.
TEST_F(EditorTimer, TempoFollowsTheHostExactlyWhileSyncIsOn)
{
    // The parameters are set before open(), and the test calls no timerCallback here, so the
    // control has to be right from opening. With sync on it shows 120 although Tempo holds 100: no
    // host tempo has been reported yet.
    for (const bool syncAtOpening : {false, true})
    {
        setReal(TempoSync, syncAtOpening ? 1.0f : 0.0f);
        setReal(Tempo, 100.0f);
        auto& e = open();
        QelControl* tempo = e.controlFor(Tempo);
        ASSERT_NE(tempo, nullptr);
        EXPECT_EQ(tempo->hostDriven.load(), syncAtOpening);
        EXPECT_EQ(tempo->isEnabled(), !syncAtOpening);
        EXPECT_FLOAT_EQ(convertFrom0to1(Tempo, tempo->displayValue.load()), syncAtOpening ? 120.0f : 100.0f);
        editor.reset();
    }

    setReal(TempoSync, 1.0f);
    auto& e = open();
    QelControl* tempo = e.controlFor(Tempo);
    e.hostTempoChanged(0.0, 90.0);
    e.timerCallback();
    // The normalized position and the converted 90 are both checked, so an error that cancels out
    // between the two conversions still shows.
    EXPECT_FLOAT_EQ(tempo->displayValue.load(), 4.0f / 11.0f);
    EXPECT_FLOAT_EQ(convertFrom0to1(Tempo, tempo->displayValue.load()), 90.0f);
    EXPECT_TRUE(tempo->hostDriven.load());

    // The loop reset only the editor, so the processor still holds its Tempo of 100. Getting 100
    // back proves that the host's 90 was only displayed and never written to the parameter.
    setReal(TempoSync, 0.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ(convertFrom0to1(Tempo, tempo->displayValue.load()), 100.0f);
    EXPECT_FALSE(tempo->hostDriven.load());

    // No new hostTempoChanged call comes before this tick: the 90 reported earlier has to survive
    // the time sync was off.
    setReal(TempoSync, 1.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ(convertFrom0to1(Tempo, tempo->displayValue.load()), 90.0f);
    EXPECT_TRUE(tempo->hostDriven.load());
}

TEST_F(EditorTimer, TempoReachesTheDisplayWithZeroWhileSyncedAndOneOtherwise)
{
    setReal(Tempo, 100.0f);
    setReal(TempoSync, 1.0f);
    auto& e = open();
    // Reads the cell afresh on each call. The first half is the normalized tempo, the second tells
    // whose tempo it is: 0 for the host's, 1 for the parameter's own.
    auto tempoCell = [&] { return unpackFloatPair(e.productSketch.cells[Tempo].load()); };
    auto& tempo = processor->getParameterAt(Tempo);

    e.hostTempoChanged(0.0, 90.0);
    e.timerCallback();
    EXPECT_FLOAT_EQ(tempoCell().first, 4.0f / 11.0f);
    EXPECT_EQ(tempoCell().second, 0.0f) << "the host's tempo";

    // Only the switch moves here. An update that wrote the cell just when Tempo changed would
    // leave the host's 4/11 and 0 in it.
    setReal(TempoSync, 0.0f); // Tempo itself unchanged
    e.timerCallback();
    EXPECT_EQ(tempoCell().first, tempo.getValue());
    EXPECT_EQ(tempoCell().second, 1.0f) << "the parameter's own value";

    setReal(Tempo, 150.0f);
    e.timerCallback();
    EXPECT_EQ(tempoCell().first, tempo.getValue());
    EXPECT_EQ(tempoCell().second, 1.0f) << "not the value before the change";
}

TEST_F(EditorTimer, OnlyADifferentDspRecordRerunsAvailability)
{
    auto& e = open();
    QelControl* depth = e.controlFor(Depth);
    ASSERT_NE(depth, nullptr);
    // Fills the whole record with the same values every time except the latency, publishes it and
    // runs one tick, so two calls with equal latency give equal records.
    auto publish = [&](int latency) {
        auto& record = processor->paramsForTimer.staged;
        record.hostBlockSize = record.internalBlockSize = 512;
        record.hostSampleRate = record.internalSampleRate = 44100.0;
        record.numInputChannels = record.numOutputChannels = 2;
        record.latencySamples = latency;
        processor->paramsForTimer.publish();
        e.timerCallback();
    };
    publish(0);
    EXPECT_TRUE(depth->isEnabled());

    // The flag is written directly, which by itself tells the editor nothing. The control can
    // follow it only when a tick runs the availability pass again, so its enabled state shows
    // whether that pass ran.
    auto& parameter = processor->getParameterAt(Depth);
    parameter.enabled = false;
    publish(0); // equal: nothing is re-run
    EXPECT_TRUE(depth->isEnabled());
    publish(64); // only the latency differs
    EXPECT_FALSE(depth->isEnabled());
    EXPECT_TRUE(depth->disabledBy[Depth].load());
    // The reverse direction: the parameter is enabled again, but the record still has latency 64,
    // so the control keeps its outdated disabled state.
    parameter.enabled = true;
    publish(64);
    EXPECT_FALSE(depth->isEnabled());
}

TEST_F(EditorTimer, ParametersReachTheControlsAndTheDisplayCells)
{
    auto& e = open();
    setReal(Depth, 25.0f);
    e.timerCallback();
    const float n = processor->getParameterAt(Depth).getValue();
    EXPECT_FLOAT_EQ(e.controlFor(Depth)->displayValue.load(), n);
    EXPECT_FLOAT_EQ(unpackFloatPair(e.productSketch.cells[Depth].load()).first, n);
    EXPECT_TRUE(e.productSketch.pollFlag.load());
}

// A slider's thumb eases toward a new value one step per tick: a control
// visited twice in a tick would ease at twice its speed (each step covers the
// same share of what is left, so three positions tell the step without
// knowing where the thumb ends).
TEST_F(EditorTimer, ControlsEaseOneStepPerTick)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    e.timerCallback();
    const auto found = std::find_if(e.controls.begin(), e.controls.end(), [](const auto& c) {
        return dynamic_cast<QelSlider*>(c.get()) != nullptr && c->isShowing();
    });
    ASSERT_NE(found, e.controls.end());
    auto& slider = dynamic_cast<QelSlider&>(**found);
    auto& easing = slider.painter->animations[0];
    // Picks the target on the far side, so the thumb has at least 0.4 of the range to travel and
    // both steps are large enough to measure.
    slider.setDisplayValue(slider.displayValue.load() < 0.5f ? 0.9f : 0.1f);
    std::vector<juce::Point<float>> thumb{slider.getThumbCentre()};
    // The frames these ticks ask for move the easing's progress on by a sixth
    // each at most: it stays short of its end.
    for (int tick = 1; tick <= 2; ++tick)
    {
        e.timerCallback();
        // The ratio below holds only for steps inside the run, as the one after its end jumps to
        // the target.
        ASSERT_TRUE(easing.running.load() && easing.progress.load() < 1.0f);
        thumb.push_back(slider.getThumbCentre());
    }
    // With distance D to go and a share c left after each step, the steps are (1 - c)D and c(1 -
    // c)D, so their ratio is c. For c = 0.8 and D = 10 they are 2 and 1.6. Two visits per tick
    // would give c squared, 0.64. The check on the first step also keeps the division from
    // dividing by zero.
    const float first = thumb[1].getDistanceFrom(thumb[0]), second = thumb[2].getDistanceFrom(thumb[1]);
    ASSERT_GT(first, 0.0f);
    EXPECT_NEAR(second / first, easing.coefficient.load(), 1e-3f);
}

// Once its run is over a thumb rests on its value: the eased steps stop a
// little short, and the step after the run's end lands on the target.
TEST_F(EditorTimer, AnEasedThumbComesToRestOnItsValue)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    auto* depth = dynamic_cast<QelSlider*>(e.controlFor(Depth));
    ASSERT_NE(depth, nullptr);
    auto& slider = *depth;
    auto& easing = slider.painter->animations[0];
    // Waits for any easing from the opening to end, so that the run seen below is the one this
    // test starts.
    ASSERT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 2 && !easing.running.load(); }));
    slider.setDisplayValue(slider.displayValue.load() < 0.5f ? 1.0f : 0.0f);
    ASSERT_TRUE(dispatchUntil([&] { return easing.running.load(); }));
    // The running flag alone is not enough: while finishedFlag is set, the step that lands on the
    // target is still to come.
    ASSERT_TRUE(dispatchUntil([&] { return !easing.running.load() && !easing.finishedFlag.load(); }));
    const auto rest = slider.getThumbCentre();
    // One more step after the end must not move the thumb. Had it stopped short of its value, this
    // step would shift it.
    slider.updateAnimation(true, true);
    EXPECT_EQ(slider.getThumbCentre(), rest);
}

TEST_F(EditorTimer, OnlyAShownChangeOfAHiddenAdvancedControlFlashesThePaneButton)
{
    auto& e = open();
    ASSERT_FALSE(e.advancedPaneOpen);
    const int before = e.paneTaskButtonFlashes;
    setReal(Swing, 20.0f);
    e.timerCallback();
    EXPECT_EQ(e.paneTaskButtonFlashes, before + 1);
    // The same value again: nothing new is shown.
    e.parameterValueChanged(Swing, processor->getParameterAt(Swing).getValue(), 0);
    EXPECT_EQ(e.paneTaskButtonFlashes, before + 1);
    // With the pane open the Swing control is in view, so its change must leave the count alone.
    e.setAdvancedPaneOpen(true, false);
    setReal(Swing, -20.0f);
    e.timerCallback();
    EXPECT_EQ(e.paneTaskButtonFlashes, before + 1);
    // A main-panel control never flashes it.
    e.setAdvancedPaneOpen(false, false);
    // The pane is closed again by now, so an unchanged count is due to the panel Depth belongs to,
    // not to an open pane.
    setReal(Depth, 10.0f);
    e.timerCallback();
    EXPECT_EQ(e.paneTaskButtonFlashes, before + 1);
}

namespace
{
// The control at a position of the control order.
unsigned at(unsigned position)
{
    // The focus table counts in positions of this order, while controlFor takes parameter indices;
    // this converts the first to the second.
    return unsigned(parametersInDisplayOrder.at(position));
}
} // namespace

// Keyboard focus needs a component that is showing, so the editor is placed as a child in a real
// desktop window.
struct EditorFocus : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        window = std::make_unique<juce::Component>();
        window->setSize(2000, 1000);
        window->addToDesktop(0);
        window->setVisible(true);
    }
    void TearDown() override
    {
        // The window holds the editor as a child without owning it, so it is detached first and
        // the window is destroyed last.
        if (editor)
            window->removeChildComponent(editor.get());
        EditorFixture::TearDown();
        window.reset();
    }
    QelAudioProcessorEditor& show(bool paneOpen)
    {
        // Has to be stored before open(), so that the editor finds the pane's state when it is
        // built.
        processor->pluginState.setAttribute("AdvancedPaneOpen", paneOpen ? "1" : "0");
        auto& e = open();
        window->addAndMakeVisible(e);
        return e;
    }
    std::unique_ptr<juce::Component> window;
};

TEST_F(EditorFocus, TabAndShiftTabFollowTheControlOrder)
{
    // Both ends wrap, and the pane decides where: Shift+Tab from position 0 lands on 22 with the
    // pane open, but on 12 with it closed.
    struct Case
    {
        bool paneOpen;
        bool forward;
        int fromPosition; // -1: no control focused
        int toPosition;   // -1: none
    };
    // Every kind of this product's controls that the window builds takes
    // part; positions whose kind builds none are passed over like disabled ones.
    const Case cases[] = {
        {true, true, 11, 12},  {true, false, 0, 22},  {false, true, 12, 0},  {false, false, 0, 12},
        {true, true, -1, 0},   {true, false, -1, 22}, {false, false, -1, -1}, {true, true, 22, 0},
        {false, true, 5, 6},   {false, false, 6, 5},
    };
    for (const bool paneOpen : {false, true})
    {
        auto& e = show(paneOpen);
        auto traverser = e.createKeyboardFocusTraverser();
        auto* focus = dynamic_cast<QelKeyboardFocusTraverser*>(traverser.get());
        ASSERT_NE(focus, nullptr);
        for (const Case& c : cases)
        {
            if (c.paneOpen != paneOpen)
                continue;
            auto expected = [&](int position) -> juce::Component* {
                // The nearest position in the direction that can take the focus.
                if (position < 0)
                    return nullptr;
                for (int k = 0; k < numParams; ++k)
                {
                    // Adding 2 * numParams keeps the sum positive, since % keeps the sign of a
                    // negative operand. Going back one from position 0 gives (0 - 1 + 2 *
                    // numParams) % numParams, the last position.
                    const unsigned p = unsigned((position + (c.forward ? k : -k) + 2 * numParams) % numParams);
                    if (focus->canFocus(p))
                        return e.controlFor(at(p));
                    // Without a focused control only the listed position is tried and there is no
                    // walk to a neighbour.
                    if (c.fromPosition < 0)
                        return nullptr;
                }
                return nullptr;
            };
            juce::Component* from = c.fromPosition < 0 ? nullptr : e.controlFor(at(unsigned(c.fromPosition)));
            // A null start would ask a different question, the one for no focused control, so a
            // row whose starting control was not built is left out.
            if (c.fromPosition >= 0 && from == nullptr)
                continue;
            juce::Component* got = c.forward ? focus->getNextComponent(from) : focus->getPreviousComponent(from);
            EXPECT_EQ(got, expected(c.toPosition))
                << "pane " << paneOpen << (c.forward ? " Tab" : " Shift+Tab") << " from " << c.fromPosition;
        }
        // The table's landing positions are the ones the design names.
        if (paneOpen && e.controlFor(MasterOnOff) != nullptr && e.controlFor(at(11)) != nullptr)
        {
            // Checked without the helper above, which relies on the traverser's own canFocus and
            // would share a mistake in it.
            EXPECT_EQ(focus->getNextComponent(e.controlFor(at(11))), e.controlFor(MasterOnOff));
        }
        window->removeChildComponent(editor.get());
        editor.reset();
    }
}

TEST_F(EditorFocus, NoControlThatCanTakeFocusEndsTheSearchAtOnce)
{
    auto& e = show(true);
    auto traverser = e.createKeyboardFocusTraverser();
    ASSERT_FALSE(e.controls.empty());
    QelControl* first = e.controls.front().get();
    // The starting control is disabled too, so the search may not come back round to it either.
    for (auto& c : e.controls)
        c->setEnabled(false);
    EXPECT_EQ(traverser->getNextComponent(first), nullptr);
    EXPECT_EQ(traverser->getPreviousComponent(first), nullptr);
    for (auto& c : e.controls)
    {
        // Enabled again, so that dimming alone is what refuses the focus.
        c->setEnabled(true);
        c->setDimmed(true);
    }
    EXPECT_EQ(traverser->getNextComponent(first), nullptr);
    EXPECT_EQ(traverser->getNextComponent(nullptr), nullptr);
}

TEST_F(EditorFocus, TheRingFollowsTheFocusAndGoesWhenItLeaves)
{
    auto& e = show(true);
    QelControl* depth = e.controlFor(Depth);
    ASSERT_NE(depth, nullptr);
    depth->grabKeyboardFocus();
    ASSERT_TRUE(depth->hasKeyboardFocus(false));
    // The ring is brought up to date by the tick, not by the focus change itself.
    e.timerCallback();
    EXPECT_EQ(e.focusRingParent->getFocusData(), depth->focusRing->load());
    // The desktop tells its focus listeners asynchronously.
    EXPECT_TRUE(dispatchUntil([&] { return processor->midiLearnTarget.load() == int(Depth); }));
    const auto ring = e.focusRingParent->getBounds();
    // The control's area is converted to the content component's coordinates, in which the ring's
    // bounds are given. The ring reaches 8 pixels past each side: a control of 100 by 20 gets one
    // of 116 by 36.
    const auto control = e.contentComponent->getLocalArea(depth, depth->getLocalBounds());
    EXPECT_EQ(ring, control.expanded(8));

    depth->giveAwayKeyboardFocus();
    e.timerCallback();
    EXPECT_EQ(e.focusRingParent->getFocusData(), nullptr);
    EXPECT_TRUE(dispatchUntil([&] { return processor->midiLearnTarget.load() == -1; }));
    // Repainted once more after the ring went, then left alone.
    EXPECT_FALSE(e.focusRingParent->updateAnimation(false));
}
