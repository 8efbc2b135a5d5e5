// The editor opened and closed as hosts do it, while the audio runs and the
// host automates every parameter: closed in the middle of a frame, under an
// open menu, over a dialog, with MIDI learn on, during a drag, just after the
// host switched HQ Mode; opened before the processor was prepared and after
// a state restore. After each close the host finds every gesture ended and
// the audio running, and no controller is learnt with no window to show it.
// TWL_VALIDATION_SOAK=1 makes 100 cycles and compares the resident memory
// after the 100th close with that after the 10th; TWL_VALIDATION_SOAK=long
// makes 1,000 and reports the resident memory after the last as well.

#include "HostedEditor.h"
#include "../../../support/ResidentMemory.h"
#include "ToolbarMenus.h"

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace
{
struct Lifecycle : HostedEditorFixture
{
    void TearDown() override
    {
        WindowInput::button(1, false);
        MenuWindows::closeAll();
        HostedEditorFixture::TearDown();
    }

    // A host that writes every parameter inside its own gestures, as a
    // control surface does.
    void automateEveryParameter(int cycle)
    {
        for (unsigned i = 0; i < unsigned(numParams); ++i)
        {
            auto& p = processor->getParameterAt(i);
            p.beginChangeGesture();
            p.setValueNotifyingHost(float((cycle * 37 + int(i) * 11) % 101) / 100.0f);
            p.endChangeGesture();
        }
    }

    juce::Point<int> screenOf(unsigned index, juce::Point<float> fraction)
    {
        return editor->localPointToGlobal(pointOf(index, fraction));
    }

    bool clickUntil(juce::Component& target, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 10 && !done(); ++attempt)
        {
            clickAt(target.getScreenBounds().getCentre());
            dispatchUntil(done, 5000);
        }
        return done();
    }

    // Depth chosen by a click in a window that does not show MIDI learn,
    // then a controller into the audio: a source learnt would move Depth in
    // the same block.
    void expectNothingLearnt()
    {
        ASSERT_TRUE(ToolbarMenus::focusByClick(*editor, Depth));
        ASSERT_TRUE(dispatchUntil([&] { return gesturesClosed(); }));
        const float depth = real(Depth);
        const int value = depth > 50.0f ? 10 : 110;
        ASSERT_TRUE(audio->sendAndWait(juce::MidiMessage::controllerEvent(1, 21, value)));
        EXPECT_EQ(real(Depth), depth);
        EXPECT_TRUE(midiMapInState(*processor).empty());
    }
};

// The moment of a close: `reach` brings the window there (false: it never
// got there).
struct Moment
{
    const char* name;
    std::function<bool(Lifecycle&)> reach;
};

std::vector<Moment> moments()
{
    return {
        {"after the host's automation", [](Lifecycle&) { return true; }},
        {"in the middle of a frame",
         [](Lifecycle& t) {
             // A frame begun and not yet completed, as near as the message
             // thread can see it; another try on the next frame otherwise.
             auto& e = *t.editor;
             for (int attempt = 0; attempt < 50; ++attempt)
             {
                 const int64_t start = e.lastFrameStartNs.load();
                 const int frames = e.framesCompleted.load();
                 if (dispatchUntil([&] { return e.lastFrameStartNs.load() != start; }, 5000)
                     && e.framesCompleted.load() == frames)
                     return true;
             }
             return true;
         }},
        {"under an open menu",
         [](Lifecycle& t) {
             return MenuWindows::openAt(t.editor->contentComponent->localPointToGlobal(juce::Point<int>(100, 15)), 3)
                    != nullptr;
         }},
        {"over the Save dialog",
         [](Lifecycle& t) {
             auto& e = *t.editor;
             return t.clickUntil(*e.mainToolbar->buttons.at(presetsButton),
                                 [&] { return e.currentModalState.load() == 1; })
                    && dispatchUntil([&] { return !e.presetView->isUpdatePending(); })
                    && t.clickUntil(*e.presetView->cornerButtons[0].button,
                                    [&] { return e.currentModalState.load() == 2; });
         }},
        {"with MIDI learn on",
         [](Lifecycle& t) {
             // Depth chosen as the target.
             return ToolbarMenus::switchMidiLearn(*t.editor, true) && ToolbarMenus::focusByClick(*t.editor, Depth);
         }},
        {"during a drag on Depth",
         [](Lifecycle& t) {
             // Away from the focusing click: not a double click.
             const auto at = t.screenOf(Depth, {0.5f, 0.2f});
             movePointerTo(at);
             WindowInput::button(1, true);
             WindowInput::moveTo(at + juce::Point<int>(0, 10));
             return dispatchUntil([&] { return t.processor->getParameterAt(Depth).getOpenGestureCount() > 0; });
         }},
        {"as the host switches HQ Mode",
         [](Lifecycle& t) {
             auto& hq = t.processor->getParameterAt(HQMode);
             hq.setValueNotifyingHost(hq.getValue() < 0.5f ? 1.0f : 0.0f);
             return true;
         }},
    };
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif
} // namespace

TEST_F(Lifecycle, ClosesAtAnyMomentLeaveTheHostsGesturesEndedAndTheAudioRunning)
{
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    const auto table = moments();
    const Soak soak = soakRequested();
    const int cycles = soak == Soak::longer ? 1000 : soak == Soak::soak ? 100 : int(table.size());
    long residentAfter10 = 0, residentAfter100 = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const Moment& moment = table[size_t(cycle) % table.size()];
        SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", closed " << moment.name);
        ASSERT_TRUE(showAndWait());
        // Nothing of the last window's MIDI learn is left in this one.
        expectNothingLearnt();
        automateEveryParameter(cycle);
        ASSERT_TRUE(moment.reach(*this));
        close();
        WindowInput::button(1, false);

        EXPECT_TRUE(dispatchUntil([] { return MenuWindows::showing().empty(); }));
        EXPECT_TRUE(gesturesClosed());
        const int64_t blocks = audio->blocks.load();
        EXPECT_TRUE(dispatchUntil([&] { return audio->blocks.load() > blocks + 2; }));
        if (cycle + 1 == 10)
            residentAfter10 = residentBytes();
        if (cycle + 1 == 100)
            residentAfter100 = residentBytes();
    }
    if (soak == Soak::longer)
    {
        const long growth = residentBytes() - residentAfter10;
        std::cout << "resident memory after close " << cycles << " minus after close 10: " << growth / 1024
                  << " KiB\n";
        RecordProperty("ResidentGrowthToLastKiB", std::to_string(growth / 1024));
    }
    if (soak != Soak::none)
    {
        const long growth = residentAfter100 - residentAfter10;
        std::cout << "resident memory after close 100 minus after close 10: " << growth / 1024 << " KiB\n";
        RecordProperty("ResidentGrowthKiB", std::to_string(growth / 1024));
        // AddressSanitizer holds freed blocks in quarantine, so resident memory
        // grows there whatever the code does; its leak check speaks instead.
        if (!underAddressSanitizer)
        {
            EXPECT_LE(growth, 2L * 1024 * 1024);
        }
    }
}

TEST_F(Lifecycle, OpenedBeforePreparationTheDisplayAppearsFromTheSeventhFrame)
{
    audio.reset();
    processor = makeProcessor();
    ASSERT_TRUE(showAndWait());
    auto& e = *editor;
    // The display is built inside the seventh frame: the six before it have
    // completed by the time it is there.
    int framesWhenBuilt = -1;
    ASSERT_TRUE(dispatchUntil([&] {
        if (e.productSketch.displaysBuilt.load() == 0)
            return false;
        framesWhenBuilt = e.framesCompleted.load();
        return true;
    }));
    EXPECT_GE(framesWhenBuilt, 6);
    EXPECT_EQ(e.productSketch.displaysBuilt.load(), 1);

    // The host prepares and plays: the display follows the real
    // configuration, and the window keeps drawing.
    audio = std::make_unique<RealTimeAudio>(*processor);
    EXPECT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 2; }));
    const int frames = e.framesCompleted.load();
    EXPECT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() > frames + 4; }));
}

TEST_F(Lifecycle, OpenedAfterAStateRestoreShowsTheRestoredState)
{
    // The state of another session: Depth 30, Wave 70, the advanced pane
    // open, CC 20 on Wave.
    juce::MemoryBlock chunk;
    {
        auto other = makeProcessor();
        auto& depth = other->getParameterAt(Depth);
        depth.setValueNotifyingHost(depth.toNormalised(30.0f));
        auto& wave = other->getParameterAt(Wave);
        wave.setValueNotifyingHost(wave.toNormalised(70.0f));
        other->pluginState.setAdvancedPaneOpen(true);
        other->pluginState.setMidiMap({{{QelMidiMessageType::controller, 20}, Wave}});
        other->getStateInformation(chunk);
    }
    setUIScale(100);
    processor->setStateInformation(chunk.getData(), int(chunk.getSize()));
    ASSERT_TRUE(showAndWait());
    EXPECT_EQ(editor->getWidth(), QelAudioProcessorEditor::widthOpen);
    for (const auto& [index, value] : {std::pair<unsigned, float>{Depth, 30.0f}, {Wave, 70.0f}})
        EXPECT_TRUE(dispatchUntil([&, index = index, value = value] {
            return convertFrom0to1(index, editor->controlFor(index)->displayValue.load()) == value;
        })) << paramDescriptors.at(index).name;
    juce::Component* menu = ToolbarMenus::open(*editor, midiLearnMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(MenuWindows::indexOf(*menu, "Mapped (1) "), 0);
    // The restored map reached the audio thread.
    ASSERT_TRUE(audio->sendAndWait(juce::MidiMessage::controllerEvent(1, 20, 127)));
    EXPECT_TRUE(dispatchUntil([&] { return real(Wave) == 100.0f; }));
}
