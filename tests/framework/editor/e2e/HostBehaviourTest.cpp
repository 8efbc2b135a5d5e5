// What a host does beside the musician: automation while a drag, a menu or
// a typed entry is open, counted as a host counts gestures (its
// juce::AudioProcessorListener); and the transport's tempo, which the Tempo
// control follows, not editable, exactly while Tempo Sync is on.

#include "HostedEditor.h"
#include "MenuWindows.h"

#include "framework/widgets/controls/QelSlider.h"

#include <X11/keysym.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The gestures a host hears of, per parameter.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { ++begins.at(size_t(index)); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { ++ends.at(size_t(index)); }
    std::array<int, numParams> begins{}, ends{};
};

struct HostBehaviour : HostedEditorFixture
{
    void SetUp() override
    {
        HostedEditorFixture::SetUp();
        processor->addListener(&log);
    }
    void TearDown() override
    {
        MenuWindows::closeAll();
        processor->removeListener(&log);
        HostedEditorFixture::TearDown();
    }

    // Automation as a host plays it back: values, no gesture, each one
    // polled by the editor's timer before the next.
    void automate(unsigned index, std::initializer_list<float> reals)
    {
        for (const float value : reals)
        {
            setReal(index, value);
            const int ticks = editor->ticks.load();
            EXPECT_TRUE(dispatchUntil([&] { return editor->ticks.load() > ticks + 1; }));
        }
    }

    juce::Point<int> screenOf(unsigned index, juce::Point<float> fraction)
    {
        return editor->localPointToGlobal(pointOf(index, fraction));
    }

    // The Depth slider's thumb on the screen, once it has come to rest.
    juce::Point<int> depthThumb()
    {
        auto& slider = dynamic_cast<QelSlider&>(*editor->controlFor(Depth));
        auto thumb = slider.getThumbCentre();
        int frame = editor->framesCompleted.load(), still = 0;
        dispatchUntil([&] {
            if (editor->framesCompleted.load() == frame)
                return false;
            frame = editor->framesCompleted.load();
            still = slider.getThumbCentre() == thumb ? still + 1 : 0;
            thumb = slider.getThumbCentre();
            return still >= 5;
        });
        return slider.getParentComponent()->localPointToGlobal(thumb).roundToInt();
    }

    GestureLog log;
};

// One way of holding Depth open while the host automates it: `open` starts
// it, `finish` ends it; the host hears `gestures` begins and as many ends,
// and Depth ends at `depth` (negative: wherever the host left it).
struct Interaction
{
    const char* name;
    std::function<bool(HostBehaviour&)> open;
    std::function<bool(HostBehaviour&)> finish;
    int gestures;
    float depth;
};

std::vector<Interaction> interactions()
{
    return {
        {"drag",
         [](HostBehaviour& t) {
             const auto at = t.depthThumb();
             movePointerTo(at);
             WindowInput::button(1, true);
             WindowInput::moveTo(at + juce::Point<int>(0, -20));
             return dispatchUntil([&] { return t.log.begins[Depth] == 1 && t.real(Depth) != 50.0f; });
         },
         [](HostBehaviour& t) {
             const auto at = t.depthThumb();
             WindowInput::moveTo(at + juce::Point<int>(0, 10));
             WindowInput::moveTo(at + juce::Point<int>(0, 20));
             WindowInput::button(1, false);
             return dispatchUntil([&] { return t.gesturesClosed() && t.log.ends[Depth] >= 1; });
         },
         1, -1.0f},
        {"menu",
         [](HostBehaviour& t) { return MenuWindows::openAt(t.screenOf(Depth, {0.5f, 0.5f}), 3) != nullptr; },
         // A click beside the menu, on the title strip, dismisses it.
         [](HostBehaviour& t) {
             clickAt(t.editor->contentComponent->localPointToGlobal(juce::Point<int>(100, 15)));
             return dispatchUntil([&] { return MenuWindows::showing().empty() && !t.editor->menuOpen; });
         },
         0, 70.0f},
        {"typed entry",
         [](HostBehaviour& t) {
             QelControl& depth = *t.editor->controlFor(Depth);
             WindowInput::click(*t.editor, t.pointOf(Depth, {0.5f, 0.9f}), 1);
             if (!dispatchUntil([&] { return depth.hasKeyboardFocus(true) && t.gesturesClosed(); }))
                 return false;
             WindowInput::type(*t.editor, "25");
             return true;
         },
         [](HostBehaviour& t) {
             return WindowInput::keyUntil(*t.editor, XK_Return, 0, [&] { return t.real(Depth) == 25.0f; })
                    && dispatchUntil([&] { return t.gesturesClosed(); });
         },
         // The press that focused the control, then the entry's commit.
         2, 25.0f},
    };
}
} // namespace

TEST_F(HostBehaviour, AutomationDuringADragAMenuOrATypedEntryLeavesTheHostsGesturesBalanced)
{
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    ASSERT_TRUE(showAndWait());
    for (const Interaction& interaction : interactions())
    {
        SCOPED_TRACE(interaction.name);
        setReal(Depth, 50.0f);
        QelControl& control = *editor->controlFor(Depth);
        ASSERT_TRUE(dispatchUntil([&] { return convertFrom0to1(Depth, control.displayValue.load()) == 50.0f; }));
        log.begins = {};
        log.ends = {};
        ASSERT_TRUE(interaction.open(*this));
        automate(Depth, {30.0f, 80.0f, 70.0f});
        ASSERT_TRUE(interaction.finish(*this));
        // Every gesture over: the host heard each begin and its end once, and
        // nothing of the parameters the user did not touch.
        EXPECT_EQ(log.begins[Depth], interaction.gestures);
        EXPECT_EQ(log.ends[Depth], interaction.gestures);
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            if (i != Depth)
            {
                EXPECT_EQ(log.begins[i] + log.ends[i], 0) << paramDescriptors.at(i).name;
            }
        EXPECT_TRUE(gesturesClosed());
        if (interaction.depth >= 0)
        {
            EXPECT_EQ(real(Depth), interaction.depth);
        }
        // The control shows what the host reads.
        EXPECT_TRUE(dispatchUntil([&] {
            return std::abs(control.displayValue.load() - processor->getParameterAt(Depth).getValue()) < 1e-6f;
        }));
        ASSERT_TRUE(MenuWindows::closeAll());
        // Nothing keeps the focus into the next row.
        WindowInput::click(*editor, {100, 15}, 1);
        ASSERT_TRUE(dispatchUntil([&] { return !control.hasKeyboardFocus(true) && gesturesClosed(); }));
    }
}

TEST_F(HostBehaviour, TheTempoControlFollowsTheHostTempoAndTakesNoInputExactlyWhileSynced)
{
    setUIScale(100);
    QelUserPrefs().scrolling.set(QelUserPrefs::Toggle::on);
    setReal(Tempo, 120.0f);
    ASSERT_TRUE(showAndWait());
    QelControl& tempo = *editor->controlFor(Tempo);
    ASSERT_TRUE(tempo.isShowing());
    auto shown = [&] { return convertFrom0to1(Tempo, tempo.displayValue.load()); };

    struct Step
    {
        float sync;     // Tempo Sync as the host sets it
        double bpm;     // the transport's tempo
        float expected; // the Tempo control shows
    };
    const Step steps[] = {
        {1.0f, 100.0, 100.0f}, {1.0f, 140.0, 140.0f}, {0.0f, 140.0, 120.0f},
        {0.0f, 90.0, 120.0f},  {1.0f, 90.0, 90.0f},   {0.0f, 90.0, 120.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "sync " << step.sync << ", " << step.bpm << " BPM");
        // Tempo's own value back at 120 by the host, Sync and the transport.
        setReal(Tempo, 120.0f);
        setReal(TempoSync, step.sync);
        audio->playHead.bpm = step.bpm;
        EXPECT_TRUE(dispatchUntil([&] { return shown() == step.expected; })) << shown();
        const bool synced = step.sync == 1.0f;
        EXPECT_TRUE(dispatchUntil([&] { return tempo.isEnabled() != synced; }));

        // A wheel step moves Tempo's value only while it is not synced; the
        // host's parameter is Tempo's own either way.
        const int wheels = seen.wheels.load();
        WindowInput::wheel(*editor, pointOf(Tempo, {0.5f, 0.5f}), false);
        // JUCE hands wheel steps to disabled components too; the editor's
        // listener hears of the step after the control has had it.
        ASSERT_TRUE(dispatchUntil([&] { return seen.wheels.load() > wheels; }));
        if (synced)
        {
            EXPECT_EQ(real(Tempo), 120.0f);
            EXPECT_EQ(shown(), step.expected);
        }
        else
        {
            EXPECT_NE(real(Tempo), 120.0f);
            EXPECT_TRUE(dispatchUntil([&] { return shown() == real(Tempo); }));
        }
        EXPECT_TRUE(gesturesClosed());
    }
}
