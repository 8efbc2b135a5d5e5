// MIDI learn as a musician uses it: switched on from the toolbar's menu,
// a control chosen by a click, a controller moved on the keyboard (events
// in the host's audio blocks); the mapping read in the menu, the control
// following the controller, the mapping cleared again. HQ Mode is never a
// target.

#include "HostedEditor.h"
#include "ToolbarMenus.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace
{
struct MidiLearn : HostedEditorFixture
{
    void TearDown() override
    {
        MenuWindows::closeAll();
        HostedEditorFixture::TearDown();
    }

    juce::Component* openLearnMenu() { return ToolbarMenus::open(*editor, midiLearnMenu); }

    // The menu's "Mapped (n) " submenu; null when it did not open.
    juce::Component* openMapped(juce::Component& menu)
    {
        const auto texts = MenuWindows::itemTexts(menu);
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind("Mapped (", 0) == 0)
                return MenuWindows::openSubMenu(menu, int(i));
        return nullptr;
    }

    // The mappings the menu lists (an empty submenu does not open).
    std::vector<std::string> mappedItems()
    {
        juce::Component* menu = openLearnMenu();
        if (menu == nullptr)
            return {"no menu"};
        if (MenuWindows::indexOf(*menu, "Mapped (0) ") >= 0 && MenuWindows::indexOf(*menu, "Clear All") < 0)
        {
            MenuWindows::closeAll();
            return {};
        }
        juce::Component* mapped = openMapped(*menu);
        auto texts = mapped != nullptr ? MenuWindows::itemTexts(*mapped) : std::vector<std::string>{"no submenu"};
        MenuWindows::closeAll();
        return texts;
    }

    bool switchLearn(bool on) { return ToolbarMenus::switchMidiLearn(*editor, on); }
    bool focusByClick(unsigned index) { return ToolbarMenus::focusByClick(*editor, index); }

    bool controller(int number, int value)
    {
        return audio->sendAndWait(juce::MidiMessage::controllerEvent(1, number, value));
    }
};
} // namespace

TEST_F(MidiLearn, AControllerLearntOnDepthMovesItUntilCleared)
{
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    ASSERT_TRUE(showAndWait());
    setReal(Depth, 40.0f);

    ASSERT_TRUE(switchLearn(true));
    // A click chooses the control and moves nothing.
    ASSERT_TRUE(focusByClick(Depth));
    ASSERT_TRUE(dispatchUntil([&] { return gesturesClosed(); }));
    EXPECT_EQ(real(Depth), 40.0f);
    ASSERT_TRUE(controller(74, 64));
    const QelMidiMap learnt{{{QelMidiMessageType::controller, 74}, Depth}};
    EXPECT_TRUE(dispatchUntil([&] { return midiMapInState(*processor) == learnt; }));
    EXPECT_TRUE(dispatchUntil([&] { return real(Depth) == 50.0f; })) << real(Depth);
    EXPECT_EQ(mappedItems(), std::vector<std::string>({"CC #74: Depth"}));

    // Learning off, Depth follows the controller; other controllers move
    // nothing.
    ASSERT_TRUE(switchLearn(false));
    struct Move
    {
        int number, value;
        float depth;
    };
    for (const Move& move : {Move{74, 0, 0.0f}, Move{74, 127, 100.0f}, Move{75, 0, 100.0f}, Move{74, 32, 25.0f}})
    {
        ASSERT_TRUE(controller(move.number, move.value));
        EXPECT_TRUE(dispatchUntil([&] { return real(Depth) == move.depth; }))
            << "CC " << move.number << " = " << move.value << ": Depth " << real(Depth);
    }
    EXPECT_EQ(midiMapInState(*processor), learnt);

    // The mapping's own item clears it: the controller moves nothing more.
    juce::Component* menu = openLearnMenu();
    ASSERT_NE(menu, nullptr);
    juce::Component* mapped = openMapped(*menu);
    ASSERT_NE(mapped, nullptr);
    ASSERT_TRUE(MenuWindows::choose(*mapped, MenuWindows::indexOf(*mapped, "CC #74: Depth"),
                                    [&] { return midiMapInState(*processor).empty(); }));
    ASSERT_TRUE(controller(74, 127));
    EXPECT_EQ(real(Depth), 25.0f);
    EXPECT_EQ(mappedItems(), std::vector<std::string>{});
}

TEST_F(MidiLearn, HQModeNeverLearns)
{
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    ASSERT_TRUE(showAndWait());
    ASSERT_TRUE(switchLearn(true));
    QelControl& hq = *editor->controlFor(HQMode);
    const float before = real(HQMode);

    // A click neither switches it nor chooses it.
    const int ups = seen.ups.load();
    WindowInput::click(*editor, pointOf(HQMode, {0.5f, 0.5f}), 1);
    ASSERT_TRUE(dispatchUntil([&] { return seen.ups.load() > ups && gesturesClosed(); }));
    EXPECT_FALSE(hq.hasKeyboardFocus(true));
    EXPECT_EQ(real(HQMode), before);

    // Reached with Tab from Depth it holds the focus, and still learns
    // nothing.
    ASSERT_TRUE(focusByClick(Depth));
    for (int step = 0; step < numParams && !hq.hasKeyboardFocus(true); ++step)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        WindowInput::key(*editor, XK_Tab);
        ASSERT_TRUE(dispatchUntil([&] { return juce::Component::getCurrentlyFocusedComponent() != focused; }));
    }
    ASSERT_TRUE(hq.hasKeyboardFocus(true));
    // The editor hears of a focus change a message later, and only then
    // names HQ Mode to the audio thread in place of the control before it.
    ASSERT_TRUE(dispatchUntil([&] { return processor->midiLearnTarget.load() == int(HQMode); }));
    ASSERT_TRUE(controller(75, 127));
    ASSERT_TRUE(controller(75, 0));
    EXPECT_TRUE(midiMapInState(*processor).empty());
    EXPECT_EQ(real(HQMode), before);
    EXPECT_EQ(mappedItems(), std::vector<std::string>{});
}
