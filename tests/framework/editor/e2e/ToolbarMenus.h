#pragma once

// The banner toolbar's menus of an editor in a real window, reached as a
// user reaches them: the button clicked through the X server.

#include "MenuWindows.h"

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/editor/QelToolbar.h"
#include "framework/widgets/controls/QelControl.h"

#include <string>

namespace ToolbarMenus
{
// The MIDI Learn menu's switch, with its single ellipsis character.
inline const std::string learnItem = "MIDI Learn\xE2\x80\xA6";

// The button's menu, once it shows; null when it never did.
inline juce::Component* open(QelAudioProcessorEditor& editor, QeTaskButtonId id)
{
    MenuWindows::closeAll();
    return MenuWindows::openAt(editor.bannerToolbar->buttons.at(id)->getScreenBounds().getCentre());
}

// MIDI learn switched on or off by its item in the MIDI Learn menu.
inline bool switchMidiLearn(QelAudioProcessorEditor& editor, bool on)
{
    juce::Component* menu = open(editor, midiLearnMenu);
    return menu != nullptr
           && MenuWindows::choose(*menu, MenuWindows::indexOf(*menu, learnItem),
                                  [&] {
                                      return (editor.midiLearnOverlay != nullptr) == on && !editor.menuOpen
                                             && MenuWindows::showing().empty();
                                  });
}

// Clicks a control of the editor, its window focused first (a focus that
// arrives later would move the keyboard focus again), until it holds the
// keyboard focus and JUCE's asynchronous focus callback has made it the
// processor's learn target.
inline bool focusByClick(QelAudioProcessorEditor& editor, unsigned index)
{
    QelControl& control = *editor.controlFor(index);
    const auto focused = [&] {
        return control.hasKeyboardFocus(true) && editor.processor.midiLearnTarget.load() == int(index);
    };
    if (!WindowInput::focusWindow(editor))
        return false;
    for (int attempt = 0; attempt < 5 && !focused(); ++attempt)
    {
        clickAt(control.getScreenBounds().getCentre());
        dispatchUntil(focused, 5000);
    }
    return focused();
}
} // namespace ToolbarMenus
