// The display's keyboard: arrow keys reach the controls a focused sketch
// lists, their release reaches the same controls, and losing focus releases
// held keys; Tab, Shift+Tab and the backtick move the focus among the
// editor's controls from the sketch's own, and Escape hands it to the editor.
// Sketch controls: a sketch keeps those of the parameters its layout lists,
// hears their keys and their presses, and leaves them their keyboard focus.

#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelSketchControl.h"
#include "product/TWLParamDescriptors.h"
#include "GLTestWindow.h"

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

// Stands for the Wave control when the keyboard moves on from it.
struct WaveFocusSketch : ArrowSketch
{
    FocusControl getFocusControl() override { return {Wave, true}; }
};

// A focused sketch whose ring has the given style.
struct RingSketch : TWLSketch
{
    explicit RingSketch(int32_t ringStyle) : TWLSketch(1), style(ringStyle) {}
    FocusRing getFocusRing() override { return {0x80FF4000, 10, 20, 30, 40, style}; }
    int32_t style;
};

// Depth drawn by a sketch (the product draws none).
const ParamDescriptor& sketchDepthRow()
{
    static const ParamDescriptor row = [] {
        ParamDescriptor r = paramDescriptors.at(Depth);
        r.controlKind = 12;
        r.sketchId = 9;
        return r;
    }();
    return row;
}

// An element at (300, 40), 100 x 80, that edits Depth.
const SketchLayout& depthElement()
{
    static const SketchLayout layout = [] {
        SketchLayout l = sketchLayouts.at(1);
        l.id = 9;
        l.bounds = {300, 40, 100, 80};
        l.meteringOnly = false;
        l.parameters = {Depth};
        l.focusParameter = Depth;
        return l;
    }();
    return layout;
}

// Takes presses (asking for Depth at 0.8) and keys, and records them.
struct DepthElement : TWLSketch
{
    DepthElement() : TWLSketch(depthElement()) {}
    bool mouseEvent(int type, const juce::MouseEvent& e, std::vector<ParameterChange>* changes) override
    {
        if (type == mouseDown)
        {
            downs.push_back(e.position);
            changes->push_back({uint32_t(Depth), 0.8f, 0, false});
        }
        return true;
    }
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override
    {
        keys.push_back({key.getKeyCode(), origin});
        return true;
    }
    std::vector<juce::Point<float>> downs;
    std::vector<std::pair<int, juce::Component*>> keys;
};

// An editor that takes the keyboard focus.
struct Panel : juce::AudioProcessorEditor
{
    explicit Panel(QelAudioProcessor& p) : juce::AudioProcessorEditor(p) { setWantsKeyboardFocus(true); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

struct Keys : ::testing::Test
{
    Keys()
    {
        for (int index : {int(Depth), int(Wave), int(Rate)})
            controls[index] = std::make_unique<QelBlankControl>(&processor.getParameterAt(size_t(index)), unsigned(index));
    }
    int keyboardGestures(int index) const
    {
        return processor.getParameterAt(size_t(index)).getGestureCount(QelAudioParameter::sourceKeyboard);
    }

    // The component's display for a stereo layout at 48 kHz, without a meter channel.
    static QelSketchAbstract* stereoDisplay(QelSketchPublic& component)
    {
        QelAudioProcessor::AudioParamsForUI params;
        params.internalBlockSize = params.hostBlockSize = 256;
        params.internalSampleRate = params.hostSampleRate = 48000;
        params.numInputChannels = params.numOutputChannels = 2;
        component.updateAudioParams({}, params);
        return component.getDisplay();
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
    auto* display = stereoDisplay(component);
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

TEST_F(Keys, FocusRingTakesTheSketchStyleAndLiftsTheLineShapes)
{
    QelSketchPublic component(processor, false);
    auto* display = stereoDisplay(component);
    ASSERT_NE(display, nullptr);
    component.hasFocus = true;
    const std::pair<int32_t, float> cases[] = {{0, 0.0f}, {1, -1.0f}, {2, 0.0f}, {3, -1.0f}}; // style, y offset
    for (const auto& [style, offset] : cases)
    {
        display->children.push_back(std::make_shared<RingSketch>(style));
        display->focusedChild = int(display->children.size()) - 1;
        const TWLSketch::FocusRing ring = display->getFocusRing();
        component.drawBackings();
        const QelFocusRing::Data d = component.focusRing->get();
        EXPECT_TRUE(d.valid) << style;
        EXPECT_EQ(d.shape, style);
        EXPECT_EQ(std::make_pair(d.x, d.y), std::make_pair(ring.x, ring.y + offset)) << style;
        EXPECT_EQ(std::make_pair(d.w, d.h), std::make_pair(30.0f, 40.0f)) << style;
        EXPECT_EQ(d.colour, (std::array<float, 4>{1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f})) << style;
    }
}

TEST_F(Keys, TabBacktickAndEscapeMoveTheFocusFromTheSketchControl)
{
    // An editor with three controls in a row and the display below them, in a
    // real window: the keyboard focus only goes to what is showing.
    Panel panel(processor);
    panel.setBounds(40, 40, 600, 240);
    QelSketchPublic component(processor, false);
    int x = 0;
    for (int index : {int(Depth), int(Wave), int(Rate)})
    {
        controls[index]->setBounds(x, 0, 100, 40);
        panel.addAndMakeVisible(*controls[index]);
        component.controlsByIndex[index] = controls[index].get();
        x += 100;
    }
    component.setBounds(0, 60, 600, 180);
    panel.addAndMakeVisible(component);
    auto* display = stereoDisplay(component);
    ASSERT_NE(display, nullptr);
    display->children.push_back(std::make_shared<WaveFocusSketch>());
    const int sketch = int(display->children.size()) - 1;

    panel.addToDesktop(0);
    panel.setVisible(true);
    ASSERT_TRUE(waitUntilViewable(panel));
    panel.toFront(true);
    const auto focusOn = [&](juce::Component& target) {
        target.grabKeyboardFocus();
        return dispatchUntil([&] { return target.hasKeyboardFocus(false); });
    };
    const auto pressFromSketch = [&](const juce::KeyPress& key) {
        if (!focusOn(component))
            return false;
        display->focusedChild = sketch;
        return component.keyPressed(key);
    };

    ASSERT_TRUE(pressFromSketch(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_TRUE(controls[Rate]->hasKeyboardFocus(false)) << "Tab: the control after Wave";
    ASSERT_TRUE(pressFromSketch(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(controls[Depth]->hasKeyboardFocus(false)) << "Shift+Tab: the control before Wave";
    ASSERT_TRUE(pressFromSketch(juce::KeyPress('`', {}, '`')));
    EXPECT_TRUE(controls[Depth]->hasKeyboardFocus(false)) << "the backtick goes back like Shift+Tab";
    ASSERT_TRUE(pressFromSketch(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(panel.hasKeyboardFocus(false)) << "Escape: the editor";

    // Without a focused sketch the display takes none of these keys.
    ASSERT_TRUE(focusOn(component));
    display->focusedChild = -1;
    EXPECT_FALSE(component.keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    for (int index : {int(Depth), int(Wave), int(Rate)})
        panel.removeChildComponent(controls[index].get());
}

TEST_F(Keys, SketchKeepsTheListedSketchControlsAndHearsTheirKeys)
{
    QelSketchPublic component(processor, false);
    auto depth = std::make_shared<QelSketchControl>(&processor.getParameterAt(Depth), unsigned(Depth), &component,
                                                    sketchDepthRow());
    ParamDescriptor waveRow = paramDescriptors.at(Wave);
    waveRow.controlKind = 12;
    auto wave = std::make_shared<QelSketchControl>(&processor.getParameterAt(Wave), unsigned(Wave), &component, waveRow);
    auto blank = std::make_shared<QelBlankControl>(&processor.getParameterAt(Depth), unsigned(Depth));
    auto element = std::make_shared<DepthElement>();
    element->attachControls({blank, wave, nullptr, depth});
    ASSERT_EQ(element->controls.size(), 1u) << "only the sketch control of a listed parameter";
    EXPECT_EQ(element->controls.front(), depth);

    // The editor's key forwarder passes a key from that control to the sketch.
    auto* display = stereoDisplay(component);
    ASSERT_NE(display, nullptr);
    display->children.push_back(element);
    const juce::KeyPress key('x', {}, 'x');
    EXPECT_TRUE(component.keyForwarder.keyPressed(key, depth.get()));
    EXPECT_FALSE(component.keyForwarder.keyPressed(key, wave.get())) << "not held by any sketch";
    ASSERT_EQ(element->keys.size(), 1u);
    EXPECT_EQ(element->keys.front().second, depth.get());
}

TEST_F(Keys, PressThroughASketchControlLeavesItTheFocusAndAPressBesideItFocusesTheSketch)
{
    Panel panel(processor);
    panel.setBounds(40, 40, 600, 240);
    QelSketchPublic component(processor, false);
    component.setBounds(0, 60, 600, 180);
    panel.addAndMakeVisible(component);
    // The control lies over the element's left half and is hit only there.
    auto control = std::make_shared<QelSketchControl>(&processor.getParameterAt(Depth), unsigned(Depth), &component,
                                                      sketchDepthRow());
    control->setBounds(300, 100, 100, 80);
    control->sketchPainter().hitRect.store({0, 0, 50, 80});
    panel.addAndMakeVisible(*control);
    component.sketchControls.push_back(control);
    auto* display = stereoDisplay(component);
    ASSERT_NE(display, nullptr);
    auto element = std::make_shared<DepthElement>();
    element->attachControls({control});
    display->children.push_back(element);
    const int sketch = int(display->children.size()) - 1;

    panel.addToDesktop(0);
    panel.setVisible(true);
    ASSERT_TRUE(waitUntilViewable(panel));
    panel.toFront(true);
    auto& parameter = processor.getParameterAt(Depth);

    // Through the control: the element hears the press at the same point,
    // the change is made inside a closed gesture, and the focus stays on the
    // control.
    // The first input to a new window may be dropped: the click is repeated
    // until it arrived.
    bool reached = false;
    for (int attempt = 0; attempt < 5 && !reached; ++attempt)
    {
        clickAt(control->localPointToGlobal(juce::Point<int>(20, 30)));
        reached = dispatchUntil([&] { return !element->downs.empty() && parameter.getOpenGestureCount() == 0; }, 5000);
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ(element->downs.front(), juce::Point<float>(20, 30));
    EXPECT_FLOAT_EQ(parameter.getValue(), 0.8f);
    EXPECT_TRUE(control->hasKeyboardFocus(false));
    EXPECT_EQ(display->focusedChild.load(), -1);

    // Beside it, on the element itself: the element takes the focus.
    const size_t pressed = element->downs.size();
    clickAt(component.localPointToGlobal(juce::Point<int>(370, 70)));
    ASSERT_TRUE(dispatchUntil([&] { return element->downs.size() > pressed && component.hasKeyboardFocus(false); }));
    EXPECT_EQ(element->downs.back(), juce::Point<float>(70, 30));
    EXPECT_EQ(display->focusedChild.load(), sketch);
    panel.removeChildComponent(control.get());
}
