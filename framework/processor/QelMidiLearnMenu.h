#pragma once

// The MIDI Learn menu built from the editor's copy of the MIDI map.

#include "framework/processor/QelMenuItem.h"
#include "framework/processor/QelMidiMap.h"

#include <functional>
#include <vector>

// Item id of the learn switch: the toggle-MIDI-learn action.
constexpr int32_t midiLearnItemId = menuItemId(MenuAction::ToggleMidiLearn, 0);

// "Clear All" (when the map is not empty), the "Mapped (n) " submenu with one
// ticked item per source ("CC #74: Depth"), a separator, and the learn switch,
// ticked while learning. The clearing items call `clear` with their sources.
std::vector<QelMenuItem> buildMidiLearnMenu(const QelMidiMap& map, bool learnActive,
                                            const std::function<void(std::vector<QelMidiKey>)>& clear);
