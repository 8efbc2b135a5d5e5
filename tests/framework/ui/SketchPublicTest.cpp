// The public sketch component on one thread: display lifetime, the meter
// channel, the settings mailbox, control states and mouse input with gestures.

#include "dsp/MeterMessaging.h"
#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/ui/sketch/TWL0004QelSketch.h"

#include <gtest/gtest.h>

namespace
{
// The layout index is 0 for one channel and 1 for any other count, so paramsFor(0, 2) carries
// layout index 1 next to zero input channels. The lifetime test uses that combination as its
// invalid case.
QelAudioProcessor::AudioParamsForUI paramsFor(int inputs, int outputs, int block = 256)
{
    QelAudioProcessor::AudioParamsForUI p;
    p.internalBlockSize = p.hostBlockSize = block;
    p.internalSampleRate = p.hostSampleRate = 48000.0;
    p.numInputChannels = inputs;
    p.numOutputChannels = outputs;
    p.inputLayoutIndex = inputs == 1 ? 0 : 1;
    p.outputLayoutIndex = outputs == 1 ? 0 : 1;
    return p;
}

TWL0004QelSketch& productDisplay(QelSketchPublic& component)
{
    // There is no null check, so a call to updateAudioParams() with valid parameters must come
    // first. A display of another type makes the reference cast throw std::bad_cast.
    return dynamic_cast<TWL0004QelSketch&>(*component.getDisplay());
}

// A sketch over the sidebar that asks for a Depth change on every drag.
struct DepthDragger : TWLSketch
{
    DepthDragger() : TWLSketch(1) {}
    bool mouseEvent(int type, const juce::MouseEvent& e, std::vector<ParameterChange>* changes) override
    {
        // Only a drag asks for a change. Press and release are accepted without one, which lets
        // the gesture test tell an opened gesture from a mere press. The position is relative to
        // the sketch: x = 500 in the component arrives as 500 - 476 = 24, giving 24 / 54.
        if (type == mouseDrag)
            changes->push_back({uint32_t(Depth), e.position.x / 54.0f, e.mods.getRawFlags(), true});
        return true;
    }
};

juce::MouseEvent eventAt(juce::Component& on, float x, float y, juce::ModifierKeys mods = {})
{
    auto& source = *juce::Desktop::getInstance().getMouseSource(0);
    const auto now = juce::Time::getCurrentTime();
    // The press point equals the current point and both times are the same, so JUCE sees no drag
    // distance even in a drag event. Sketches under test can only go by the position.
    return juce::MouseEvent(source, {x, y}, mods, 0, 0, 0, 0, 0, &on, &on, now, {x, y}, now, 1, false);
}

struct Fixture : ::testing::Test
{
    QelAudioProcessor processor;
    // Built from the processor, so it has to be declared after it. Members are destroyed in
    // reverse order, and the processor goes last.
    QelSketchPublic component{processor, true};
    std::shared_ptr<MeterMessaging> channel = std::make_shared<MeterMessaging>(2);
};
} // namespace

TEST_F(Fixture, SameParametersAndChannelBuildNoNewDisplayANewChannelDoes)
{
    EXPECT_EQ(component.getDisplay(), nullptr);
    component.updateAudioParams(channel, paramsFor(2, 2));
    ASSERT_NE(component.getDisplay(), nullptr);
    EXPECT_FALSE(component.gpu) << "raster whatever the preference";
    EXPECT_TRUE(channel->isListening());
    EXPECT_FALSE(channel->isDetached());
    const auto* first = component.getDisplay();
    component.updateAudioParams(channel, paramsFor(2, 2));
    // A new display could land at the address of a freed one, so the pointer alone proves little.
    // The build count settles it.
    EXPECT_EQ(component.getDisplay(), first);
    EXPECT_EQ(component.displaysBuilt.load(), 1);

    auto swapped = std::make_shared<MeterMessaging>(2);
    component.updateAudioParams(swapped, paramsFor(2, 2));
    EXPECT_EQ(component.displaysBuilt.load(), 2);
    EXPECT_TRUE(channel->isDetached()) << "the old channel gets no more pushes";
    EXPECT_FALSE(swapped->isDetached());

    // A channel whose engine went away counts as none, and the display is rebuilt.
    std::weak_ptr<MeterMessaging> gone;
    {
        // This is the sole owner. It ends with the block, so the weak pointer has expired before
        // the component gets it.
        const auto expired = std::make_shared<MeterMessaging>(2);
        gone = expired;
    }
    component.updateAudioParams(gone, paramsFor(2, 2));
    EXPECT_EQ(component.displaysBuilt.load(), 3);
    EXPECT_EQ(component.getMeterChannel(), nullptr);

    // Invalid parameters remove the display.
    component.updateAudioParams(channel, paramsFor(0, 2));
    // The channel passed here is alive, so it is the zero input count that removes the display.
    EXPECT_EQ(component.getDisplay(), nullptr);
}

// The engine pushes two channels although the input is mono, so a store sized by the input count
// alone would be too narrow for the right channel.
TEST_F(Fixture, OneInputTwoOutputsSizesTheBlockStoreForTheWork)
{
    component.updateAudioParams(channel, paramsFor(1, 2, 512));
    ASSERT_NE(component.getDisplay(), nullptr);
    // Two channels of a full-scale block, as the engine pushes them.
    std::vector<float> left(512, 0.0f), right(512, 0.0f);
    // The one non-zero sample is on the right, so the expected 0 dB can only come from the second
    // channel. It also shows a peak reading: an RMS over 512 samples would give about -27 dB.
    right[100] = 1.0f;
    const float* channels[] = {left.data(), right.data()};
    channel->push(TWL0004QelSketch::inputKey, channels, 2, 512);
    channel->processMessages();
    EXPECT_NEAR(productDisplay(component).levelMeter->targetLevel, 0.0f, 1e-5f);
}

TEST_F(Fixture, MeterDrainFeedsPhaseAndLevel)
{
    component.updateAudioParams(channel, paramsFor(2, 2));
    channel->push(TWL0004QelSketch::phaseKey, 0.375f);
    channel->processMessages();
    EXPECT_FLOAT_EQ(productDisplay(component).sidebar->lfoPhase, 0.375f);
}

TEST_F(Fixture, ThrowingListenerLosesItsItemOnceAndOtherStoresStillDrain)
{
    component.updateAudioParams(channel, paramsFor(2, 2));
    // A store of the wrong payload under the block key: the level meter's
    // listener throws std::bad_cast on every item it gets.
    int seen = 0;
    // release() gives up the unique_ptr's ownership to the channel. The listener refers to a local
    // of this test while the channel lives on in the fixture, so nothing may drain the channel
    // after the test body ends.
    channel->attachStore(TWL0004QelSketch::inputKey,
                         channel->makeStore(SharedMeterTypes::DataPoint<float>()).release(),
                         [&seen](const MeterData&) { ++seen; });
    channel->push(TWL0004QelSketch::inputKey, 1.0f);
    channel->push(TWL0004QelSketch::phaseKey, 0.5f);
    EXPECT_NO_THROW(channel->processMessages());
    EXPECT_EQ(productDisplay(component).sidebar->lfoPhase, 0.5f);
    EXPECT_EQ(seen, 1);
    // Only a phase value is pushed this time. Were the faulty item still queued, the next drain
    // would raise the count to 2.
    channel->push(TWL0004QelSketch::phaseKey, 0.25f);
    channel->processMessages();
    EXPECT_EQ(seen, 1) << "the item was not delivered again";
    EXPECT_EQ(productDisplay(component).sidebar->lfoPhase, 0.25f);
}

TEST_F(Fixture, LanguageDarkModeAndMeteringRedrawEverything)
{
    component.updateAudioParams(channel, paramsFor(2, 2));
    auto& display = productDisplay(component);
    const auto clearFlags = [&] {
        for (auto& child : display.children)
            child->redrawAll = false;
    };
    const std::function<void()> changes[] = {[&] { component.language.post(3); },
                                             [&] { component.darkMode.post(1); },
                                             [&] { component.metering.post(true); }};
    for (const auto& change : changes)
    {
        // Takes in whatever is still pending, from the build or from the previous round, before
        // the flags are cleared. The flags found set afterwards then come from this one change.
        component.update(nullptr);
        clearFlags();
        change();
        component.update(nullptr);
        for (auto& child : display.children)
            EXPECT_TRUE(child->redrawAll) << child->layoutId;
    }
    EXPECT_EQ(display.sidebar->language, 3);
    EXPECT_FALSE(display.sidebar->darkColours) << "inside the sidebar area: light colours in dark mode";
    EXPECT_TRUE(display.levelMeter->darkColours);
    EXPECT_TRUE(display.levelMeter->meteringEnabled);

    // Metering on also resets the sketches.
    display.levelMeter->targetLevel = display.levelMeter->displayLevel = 0.0f;
    // Metering is already on from the loop, so this shows that posting an unchanged value still
    // acts: the level set to 0 above falls back to -96.
    component.metering.post(true);
    component.update(nullptr);
    EXPECT_EQ(display.levelMeter->displayLevel, -96.0f);
    EXPECT_TRUE(display.forceRedraw.load());

    component.metering.post(false);
    component.update(nullptr);
    EXPECT_FALSE(display.sidebar->meteringEnabled);
}

TEST_F(Fixture, ControlStatesReachTheSketchesAndUnchangedOnesPublishNothing)
{
    component.updateAudioParams(channel, paramsFor(2, 2));
    auto& display = productDisplay(component);
    component.setControlState(1, Depth, true);
    EXPECT_TRUE(component.controlStatesPending());
    component.update(nullptr);
    EXPECT_TRUE(display.sidebar->dimmed);
    EXPECT_FALSE(component.controlStatesPending());
    // The same state as before is dropped on entry, so nothing is left for update() to hand over.
    component.setControlState(1, Depth, true);
    EXPECT_FALSE(component.controlStatesPending());
    // Depth alone dimmed the sidebar above and Wave alone does so below. Both must be false before
    // it is expected to be undimmed.
    component.setControlState(1, Wave, false);
    component.setControlState(1, Depth, false);
    component.update(nullptr);
    EXPECT_FALSE(display.sidebar->dimmed);

    // A rebuilt display starts from the newest states.
    component.setControlState(1, Wave, true);
    // Hands the state to the current display first. Nothing is pending when the new channel forces
    // a rebuild, so the new display must take the state from what the component has kept, without
    // another update().
    component.update(nullptr);
    component.updateAudioParams(std::make_shared<MeterMessaging>(2), paramsFor(2, 2));
    EXPECT_TRUE(productDisplay(component).sidebar->dimmed);
}

TEST(SketchGranularity, ModifiersAndPreference)
{
    using M = juce::ModifierKeys;
    // Outside macOS, JUCE's commandModifier is the same bit as ctrlModifier, so the command rows
    // also cover the Ctrl drag in the gesture test.
    const int shift = M::shiftModifier, command = M::commandModifier, alt = M::altModifier;
    const int left = M::leftButtonModifier;
    const struct
    {
        int modifiers;
        bool useGranularity;
        int preference;
        // Without granularity the mode is 0. With it, preference 0 gives 1 and preference 1 gives
        // 2, and Shift swaps these two. Command alone gives 0 under either preference, while Shift
        // with Command under preference 0 gives 1. The left button and Alt change nothing.
        int mode;
    } cases[] = {
        {shift, false, 0, 0},        {0, true, 0, 1},         {left, true, 0, 1},
        {shift | left, true, 0, 2},  {shift, true, 1, 1},     {command, true, 0, 0},
        {command, true, 1, 0},       {0, true, 1, 2},         {shift | command, true, 0, 1},
        {alt, true, 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QelSketchPublic::granularityModeFor(c.modifiers, c.useGranularity, c.preference), c.mode)
            << c.modifiers << " " << c.useGranularity << " " << c.preference;
}

TEST_F(Fixture, DragOpensOneGestureAndAppliesQuantisedValues)
{
    component.setBounds(0, 0, 822, 404);
    component.updateAudioParams(channel, paramsFor(2, 2));
    // Has to follow updateAudioParams(), since the sketch belongs to this display and would be
    // lost with a rebuild.
    component.getDisplay()->children.push_back(std::make_shared<DepthDragger>());
    std::vector<int> modes;
    // Returns the value untouched, so the parameter can be checked against the mouse position
    // while the modes are recorded.
    component.quantizeValue = [&modes](unsigned, int mode, float v) {
        modes.push_back(mode);
        return v;
    };
    // No update() follows, yet the Shift drag must already see this preference: it expects mode 1,
    // where preference 0 would give 2.
    component.granularity.post(1); // Coarse
    auto& depth = processor.getParameterAt(Depth);
    EXPECT_TRUE(component.handleMouse(TWLSketch::mouseDown, eventAt(component, 480, 70)));
    EXPECT_TRUE(component.handleMouse(TWLSketch::mouseDrag, eventAt(component, 503, 70, juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ(depth.getOpenGestureCount(), 1);
    // The modifier changes in mid-drag. The mode is chosen anew for each change, but the gesture
    // opened by the first drag stays the only one.
    EXPECT_TRUE(component.handleMouse(TWLSketch::mouseDrag, eventAt(component, 500, 70, juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(depth.getOpenGestureCount(), 1);
    EXPECT_NEAR(depth.getValue(), 24.0f / 54.0f, 0.01f);
    EXPECT_TRUE(component.handleMouse(TWLSketch::mouseUp, eventAt(component, 500, 70)));
    EXPECT_EQ(depth.getOpenGestureCount(), 0);
    EXPECT_EQ(modes, (std::vector<int>{1, 0})) << "Shift with Coarse: standard; Ctrl: fine";
}

TEST_F(Fixture, DragDuringMidiLearnChangesNothingAndOpensNoGesture)
{
    component.setBounds(0, 0, 822, 404);
    component.updateAudioParams(channel, paramsFor(2, 2));
    component.getDisplay()->children.push_back(std::make_shared<DepthDragger>());
    component.midiLearnActive = true;
    auto& depth = processor.getParameterAt(Depth);
    const float before = depth.getValue();
    component.handleMouse(TWLSketch::mouseDown, eventAt(component, 480, 70));
    component.handleMouse(TWLSketch::mouseDrag, eventAt(component, 490, 70));
    EXPECT_EQ(depth.getOpenGestureCount(), 0);
    EXPECT_EQ(depth.getValue(), before);
    // The release has no gesture to close, and the count must stay at 0.
    component.handleMouse(TWLSketch::mouseUp, eventAt(component, 490, 70));
    EXPECT_EQ(depth.getOpenGestureCount(), 0);
}
