// The display's keyboard: arrow keys reach the controls a focused sketch
// lists, their release reaches the same controls, and losing focus releases
// held keys.

#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"

#include <gtest/gtest.h>

namespace
{
// Lists Depth and Wave for every arrow key.
struct ArrowSketch : TWLSketch
{
    ArrowSketch() : TWLSketch(1) {}
    void collectArrowKeyControls(const juce::KeyPress&, std::vector<int>& indices) override
    {
        indices.push_back(Depth);
        indices.push_back(Wave);
    }
    bool mouseEvent(int, const juce::MouseEvent&, std::vector<ParameterChange>*) override { return true; }
};

struct Keys : ::testing::Test
{
    Keys()
    {
        for (int index : {int(Depth), int(Wave)})
            controls[index] = std::make_unique<QelBlankControl>(&processor.getParameterAt(size_t(index)), unsigned(index));
    }
    int keyboardGestures(int index) const
    {
        return processor.getParameterAt(size_t(index)).getGestureCount(QelAudioParameter::sourceKeyboard);
    }

    QelAudioProcessor processor;
    std::map<int, std::unique_ptr<QelControl>> controls;
};
} // namespace

TEST_F(Keys, ArrowReachesEachListedControlOnceAndItsReleaseTheSame)
{
    QelSketchAbstract host(QelSketchAbstract::Config{});
    host.children.push_back(std::make_shared<ArrowSketch>());
    host.controlLookup = [this](unsigned index) -> QelControl* {
        const auto found = controls.find(int(index));
        return found != controls.end() ? found->second.get() : nullptr;
    };
    bool upHeld = true;
    host.keyIsDown = [&upHeld](int) { return upHeld; };

    EXPECT_FALSE(host.QelKeyHandler::keyPressed(juce::KeyPress(juce::KeyPress::upKey), nullptr))
        << "no sketch has focus";
    host.focusedChild = 0;
    const float before = processor.getParameterAt(Wave).getValue();
    EXPECT_TRUE(host.QelKeyHandler::keyPressed(juce::KeyPress(juce::KeyPress::upKey), nullptr));
    EXPECT_EQ(keyboardGestures(Depth), 1);
    EXPECT_EQ(keyboardGestures(Wave), 1);
    EXPECT_GT(processor.getParameterAt(Wave).getValue(), before);
    ASSERT_EQ(host.heldKeys.count(juce::KeyPress::upKey), 1u);
    EXPECT_EQ(host.heldKeys[juce::KeyPress::upKey], (std::vector<int>{Depth, Wave}));

    // Wave's control went away meanwhile: its release reaches Depth only.
    auto wave = std::move(controls[Wave]);
    controls.erase(Wave);
    upHeld = false;
    EXPECT_TRUE(host.QelKeyHandler::keyStateChanged(false, nullptr));
    EXPECT_EQ(keyboardGestures(Depth), 0);
    EXPECT_EQ(keyboardGestures(Wave), 1);
    EXPECT_TRUE(host.heldKeys.empty());
    processor.getParameterAt(Wave).endGesture(QelAudioParameter::sourceKeyboard);

    // Keys other than the arrows are not taken.
    EXPECT_FALSE(host.QelKeyHandler::keyPressed(juce::KeyPress('a'), nullptr));
}

TEST_F(Keys, FocusLossAndMouseDownReleaseHeldArrowKeys)
{
    QelSketchPublic component(processor, true);
    component.controlsByIndex[Depth] = controls[Depth].get();
    component.controlsByIndex[Wave] = controls[Wave].get();
    QelAudioProcessor::AudioParamsForUI params;
    params.internalBlockSize = params.hostBlockSize = 256;
    params.internalSampleRate = params.hostSampleRate = 48000;
    params.numInputChannels = params.numOutputChannels = 2;
    component.updateAudioParams({}, params);
    auto* display = component.getDisplay();
    ASSERT_NE(display, nullptr);
    display->children.push_back(std::make_shared<ArrowSketch>());
    display->keyIsDown = [](int) { return true; };
    display->focusedChild = int(display->children.size()) - 1;

    EXPECT_TRUE(component.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(keyboardGestures(Depth), 1);
    component.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(keyboardGestures(Depth), 0);
    EXPECT_EQ(keyboardGestures(Wave), 0);
    EXPECT_EQ(display->focusedChild.load(), -1);
    EXPECT_FALSE(component.focusRing->get().valid);

    // A mouse down on a sketch releases them too.
    display->focusedChild = int(display->children.size()) - 1;
    EXPECT_TRUE(component.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_EQ(keyboardGestures(Wave), 1);
    auto& source = *juce::Desktop::getInstance().getMouseSource(0);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down(source, {480, 70}, {}, 0, 0, 0, 0, 0, &component, &component, now, {480, 70}, now, 1,
                                false);
    component.handleMouse(TWLSketch::mouseDown, down);
    EXPECT_EQ(keyboardGestures(Wave), 0);
}

TEST_F(Keys, FocusRingIsInsetForTheDisplay)
{
    QelSketchPublic component(processor, false);
    EXPECT_FLOAT_EQ(component.focusRing->get().inset, 2.5f);
    EXPECT_FALSE(component.focusRing->get().valid);
}
