#pragma once

// A popup menu as data: the processor side builds the menus whose content it
// owns, the editor shows them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QelMenuItem
{
    int32_t id = 0; // 0: an item that runs its action instead of reporting an id
    std::string text;
    bool enabled = true;
    bool ticked = false;
    bool isSeparator = false;
    std::vector<QelMenuItem> subMenu; // not empty, or isSubMenu: a submenu
    bool isSubMenu = false;
    std::function<void()> action;
};

// The item id of the editor's menu action a with argument g:
// (a + g)(a + g + 1) / 2 + g, so every (action, argument) pair has its own id.
constexpr int32_t menuItemId(int32_t action, int32_t argument)
{
    return (action + argument) * (action + argument + 1) / 2 + argument;
}

namespace QelMenuAction
{
constexpr int32_t copySettingsUrl = 1;
constexpr int32_t pasteSettingsUrl = 2;
constexpr int32_t chooseLanguage = 23;
constexpr int32_t toggleMidiLearn = 29;
} // namespace QelMenuAction
