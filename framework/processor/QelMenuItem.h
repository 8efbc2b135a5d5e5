#pragma once

// A popup menu as data: the processor side builds the menus whose content it
// owns, the editor shows them.

#include <cmath>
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
    bool isHeader = false; // a section title: not selectable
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

// The editor's menu actions; the argument of each is given beside it. An id
// that decodes to a number missing here (4, 10, 30 and above) does nothing.
enum class MenuAction : int32_t
{
    CopyUrl = 1,
    PasteUrl = 2,
    ResetAll = 3,
    ResetToPreset = 5,
    CreatePreset = 6,
    UpdatePreset = 7,
    ResetToDefault = 8,
    ShowInManual = 9,
    SetAdvancedPaneDefault = 11, // 0 closed, 1 open
    SetKeyboardFocus = 12,       // 0 single-click, 1 double-click
    ToggleMetering = 13,
    ToggleScrolling = 14,
    ToggleTooltips = 15,
    SetGranularity = 16, // 0 standard, 1 coarse
    ToggleHoverMarkers = 17,
    WindowSize80 = 18,
    WindowSize100 = 19,
    WindowSize120 = 20,
    WindowSize140 = 21,
    WindowSize200 = 22,
    SetLanguage = 23, // a QelLanguage::Language
    ToggleParameterLock = 24,
    SetDarkMode = 25, // 0 off, 1 on, 2 automatic
    InfoItem = 26,    // the diagnostics item: selecting it does nothing
    ReadManual = 27,
    SetGPUAcceleration = 28, // 0 reduced, 1 enabled
    ToggleMidiLearn = 29,
};

constexpr int32_t menuItemId(MenuAction action, int32_t argument)
{
    return menuItemId(int32_t(action), argument);
}

struct DecodedMenuItem
{
    int32_t action = 0;
    int32_t argument = 0;
    bool operator==(const DecodedMenuItem& other) const
    {
        return action == other.action && argument == other.argument;
    }
};

// The inverse of menuItemId for an id above 0 ({0, 0}, no action, for the
// others). The square root only estimates the diagonal a + g; integer steps
// make it exact for any id.
inline DecodedMenuItem decodeMenuItemId(int32_t id)
{
    if (id <= 0) return {};
    int64_t w = int64_t((std::sqrt(8.0 * double(id) + 1.0) - 1.0) * 0.5);
    while (w > 0 && w * (w + 1) / 2 > id)
        --w;
    while ((w + 1) * (w + 2) / 2 <= id)
        ++w;
    const int64_t argument = id - w * (w + 1) / 2;
    return {int32_t(w - argument), int32_t(argument)};
}
