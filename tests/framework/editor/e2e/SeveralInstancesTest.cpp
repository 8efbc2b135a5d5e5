// Three instances of the plug-in in one host process, each with its audio
// and its window open at once: edited in turn, their values, presets and
// MIDI maps stay their own; closed in every order, the windows left keep
// drawing (the look-and-feel, the drawing and the typeface cache are
// shared by the process).

#include "HostedEditor.h"
#include "ToolbarMenus.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
// Three processors are opened side by side, changed one at a time through their windows or their
// audio, and the others are compared with snapshots taken before. The first test compares whole
// saved states, so a leak into a parameter it never names still shows. The second compares screen
// grabs of Depth's control as the windows close one by one. Processor and audio outlive the
// window: close() drops only the editor and its host, and openThree() then builds a new editor on
// the same processor.
struct Instance
{
    // Declared before the audio, which is built on a reference to it: members are destroyed in
    // reverse order, so the audio goes first.
    std::unique_ptr<QelAudioProcessor> processor;
    std::unique_ptr<RealTimeAudio> audio;
    std::unique_ptr<QelAudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> host;

    // In the parameter's own units, not the 0 to 1 the host sees: the preset "Deep" reads 90 here.
    float real(unsigned index) const
    {
        return convertFrom0to1(index, processor->getParameters()[int(index)]->getValue());
    }
    // The state a host would save. Two blocks are equal only if size and bytes are, so one
    // comparison covers values, preset and MIDI map.
    juce::MemoryBlock chunk() const
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return block;
    }
    // The editor goes before the window that hosts it. A second call finds null pointers and does
    // nothing, so TearDown can close what a test has closed already.
    void close()
    {
        editor.reset();
        host.reset();
    }
    // Depth's control on the screen.
    juce::Rectangle<int> depthArea() const { return editor->controlFor(Depth)->getScreenBounds(); }
};

struct SeveralInstances : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // In place before openThree() makes the first processor.
        writeText(factoryFile, file({section("Factory", {preset("Shallow", "s", {{Depth, 20.0}}),
                                                         preset("Deep", "d", {{Depth, 90.0}})})})
                                   .dump());
        setUIScale(100);
    }
    void TearDown() override
    {
        MenuWindows::closeAll();
        for (auto& i : instances)
        {
            // Editors first, then the audio, while the processor both refer to is still alive.
            i.close();
            i.audio.reset();
        }
        EditorFixture::TearDown();
    }

    // Three instances side by side, each window showing and drawing.
    bool openThree()
    {
        for (size_t k = 0; k < instances.size(); ++k)
        {
            auto& i = instances[k];
            // Only on the first call. Later calls keep the processor, and with it the values the
            // last round left.
            if (i.processor == nullptr)
            {
                i.processor = makeProcessor();
                i.audio = std::make_unique<RealTimeAudio>(*i.processor);
            }
            i.editor.reset(dynamic_cast<QelAudioProcessorEditor*>(i.processor->createEditor()));
            i.host = std::make_unique<HostWindow>();
            // Left edges at 40, 640 and 1240. On failure the instances opened so far stay open for
            // TearDown.
            if (!showInHostWindow(*i.editor, *i.host, 1.0f, {40 + 600 * int(k), 40}))
                return false;
        }
        return true;
    }

    // A drag up Depth's thumb by `pixels` in the instance's window.
    static bool dragDepth(Instance& i, int pixels)
    {
        // False if the value never moves, so Depth needs room above it before the call.
        auto& control = *i.editor->controlFor(Depth);
        const float before = i.real(Depth);
        const auto at = i.editor->getLocalArea(&control, control.getLocalBounds()).getCentre();
        WindowInput::drag(*i.editor, {at, at + juce::Point<int>(0, -pixels / 2), at + juce::Point<int>(0, -pixels)});
        // The value already changes during the drag; a gesture count of zero shows that the
        // release has arrived too and the value is final.
        return dispatchUntil([&] {
            return i.real(Depth) != before && i.processor->getParameterAt(Depth).getOpenGestureCount() == 0;
        });
    }

    std::array<Instance, 3> instances;
};

// Pixels whose colour moved by more than 40 (sum over the channels).
int changedPixels(const TestImage& a, const TestImage& b)
{
    // Only the area both images share is compared, and alpha is ignored. Channel differences of
    // 10, 15 and 15 add up to 40 and do not count; one more would.
    int changed = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
        {
            const auto p = a.rgba(x, y), q = b.rgba(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40;
        }
    return changed;
}
} // namespace

TEST_F(SeveralInstances, EachKeepsItsOwnValuesPresetAndMidiMap)
{
    ASSERT_TRUE(openThree());
    for (auto& i : instances)
        i.processor->getParameterAt(Depth).setValueNotifyingHost(0.5f);

    // A drag on Depth in each, each by its own amount.
    std::array<float, 3> depth{};
    // Drags of 20, 40 and 60 pixels. After each, the instances dragged earlier must still hold
    // exactly what they held.
    for (size_t k = 0; k < instances.size(); ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_TRUE(dragDepth(instances[k], 20 + 20 * int(k)));
        depth[k] = instances[k].real(Depth);
        for (size_t other = 0; other < k; ++other)
            EXPECT_EQ(instances[other].real(Depth), depth[other]);
    }
    EXPECT_TRUE(depth[0] < depth[1] && depth[1] < depth[2]);

    // "Deep" applied from the second one's browser.
    auto& second = instances[1];
    const auto before0 = instances[0].chunk(), before2 = instances[2].chunk();
    auto& e = *second.editor;
    auto* presets = e.mainToolbar->buttons.at(presetsButton).get();
    // The state is checked before each click, so an open browser is not clicked again.
    for (int attempt = 0; attempt < 10 && e.currentModalState.load() != 1; ++attempt)
    {
        clickAt(presets->getScreenBounds().getCentre());
        dispatchUntil([&] { return e.currentModalState.load() == 1; }, 5000);
    }
    ASSERT_EQ(e.currentModalState.load(), 1);
    // The row pointer below belongs to the list, so it is looked up only once no rebuild is
    // pending.
    ASSERT_TRUE(dispatchUntil([&] { return !e.presetView->isUpdatePending(); }));
    QelPresetElement* deep = nullptr;
    for (const auto& header : e.presetView->list->headers)
        for (const auto& row : header->rows)
            if (row->name == "Deep")
                deep = row.get();
    ASSERT_NE(deep, nullptr);
    for (int attempt = 0; attempt < 10 && second.real(Depth) != 90.0f; ++attempt)
    {
        clickAt(deep->getScreenBounds().getCentre());
        dispatchUntil([&] { return second.real(Depth) == 90.0f; }, 5000);
    }
    EXPECT_EQ(second.real(Depth), 90.0f);
    EXPECT_TRUE(instances[0].chunk() == before0) << "the first instance's state changed";
    EXPECT_TRUE(instances[2].chunk() == before2) << "the third instance's state changed";

    // CC 74 learnt on Depth in the first one: its own map only, and the
    // others do not follow the controller.
    auto& first = *instances[0].editor;
    // Taken after the preset was applied; before0 is not used again, as the first instance is
    // about to change.
    const auto before1 = second.chunk();
    ASSERT_TRUE(ToolbarMenus::switchMidiLearn(first, true));
    ASSERT_TRUE(ToolbarMenus::focusByClick(first, Depth));
    ASSERT_TRUE(instances[0].audio->sendAndWait(juce::MidiMessage::controllerEvent(1, 74, 127)));
    const QelMidiMap learnt{{{QelMidiMessageType::controller, 74}, Depth}};
    EXPECT_TRUE(dispatchUntil([&] { return midiMapInState(*instances[0].processor) == learnt; }));
    // The message that is learnt also moves the parameter: 127 is the controller's top, 100 is
    // Depth's.
    EXPECT_EQ(instances[0].real(Depth), 100.0f);
    ASSERT_TRUE(ToolbarMenus::switchMidiLearn(first, false));
    for (size_t k : {1u, 2u})
    {
        // Zero is far from the Depth of both, so following the controller would show in their
        // states.
        ASSERT_TRUE(instances[k].audio->sendAndWait(juce::MidiMessage::controllerEvent(1, 74, 0)));
        EXPECT_TRUE(midiMapInState(*instances[k].processor).empty()) << k;
    }
    EXPECT_TRUE(second.chunk() == before1) << "the second instance's state changed";
    EXPECT_TRUE(instances[2].chunk() == before2) << "the third instance's state changed";
    EXPECT_EQ(instances[2].real(Depth), depth[2]);
}

TEST_F(SeveralInstances, InEveryCloseOrderTheWindowsLeftKeepDrawing)
{
    // Must start sorted: next_permutation then passes through all six orders before it returns
    // false.
    std::array<size_t, 3> order{0, 1, 2};
    do
    {
        SCOPED_TRACE(testing::Message() << "closed in the order " << order[0] << order[1] << order[2]);
        ASSERT_TRUE(openThree());
        // A round leaves the instance closed second at 0.9 and the other two at 0.5; this gives
        // each round the same start.
        for (auto& i : instances)
            i.processor->getParameterAt(Depth).setValueNotifyingHost(0.5f);
        // No hover in the pictures.
        movePointerTo({3000, 2000});
        std::array<TestImage, 3> shown{TestImage(1, 1), TestImage(1, 1), TestImage(1, 1)};
        for (size_t k = 0; k < instances.size(); ++k)
            shown[k] = settledGrab(*instances[k].editor, instances[k].depthArea());

        // Two windows are checked after the first close and one after the second; the last close
        // only has to succeed.
        for (size_t closing = 0; closing < order.size(); ++closing)
        {
            instances[order[closing]].close();
            for (size_t later = closing + 1; later < order.size(); ++later)
            {
                auto& i = instances[order[later]];
                SCOPED_TRACE(testing::Message() << "instance " << order[later] << " after closing " << closing + 1);
                // It still draws Depth as it did, and draws a new value.
                int changed = 0;
                // Fewer than 10 differing pixels pass as the same picture, more than 50 below as a
                // new one. Grabs are repeated until the limit is met.
                EXPECT_TRUE(dispatchUntil([&] {
                    changed = changedPixels(shown[order[later]], grabAfterFrames(*i.editor, i.depthArea()));
                    return changed < 10;
                })) << changed << " pixels differ";
                const float normalised = i.processor->getParameterAt(Depth).getValue();
                i.processor->getParameterAt(Depth).setValueNotifyingHost(normalised == 0.5f ? 0.9f : 0.5f);
                EXPECT_TRUE(dispatchUntil([&] {
                    changed = changedPixels(shown[order[later]], grabAfterFrames(*i.editor, i.depthArea()));
                    return changed > 50;
                })) << "Depth not redrawn: " << changed << " pixels differ";
                // The value has moved, so the next close is compared with this picture rather than
                // the old one.
                shown[order[later]] = settledGrab(*i.editor, i.depthArea());
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}
