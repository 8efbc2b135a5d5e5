#pragma once

// The editor's popup menus as a user meets them in a real window: the menu
// windows JUCE puts on the desktop, items pointed at and clicked through the
// X server, and each item's text as assistive technology reads it.

#include "GLTestWindow.h"
#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace MenuWindows
{
inline bool isMenuWindow(juce::Component& c)
{
    return juce::String(typeid(c).name()).contains("MenuWindow");
}

// The menu windows on the desktop that are showing, oldest first.
inline std::vector<juce::Component*> showing()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c != nullptr && c->isShowing() && isMenuWindow(*c))
            windows.push_back(c);
    return windows;
}

// The newest menu window once the server shows it: JUCE shows it first, and
// on a loaded machine a click sent before the server has mapped it reaches
// the window below, which dismisses the menu.
inline juce::Component* newest()
{
    juce::Component* menu = showing().back();
    waitUntilViewable(*menu);
    return menu;
}

// Clicks the button (1 left, 3 right) at a screen point until a menu shows
// (on a loaded machine the first input to a new window is seldom dropped);
// the new menu window, or null.
inline juce::Component* openAt(juce::Point<int> screen, unsigned button = 1)
{
    const size_t before = showing().size();
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        clickAt(screen, button);
        if (dispatchUntil([&] { return showing().size() > before; }, 6000))
            return newest();
    }
    return nullptr;
}

// Points at an item until its submenu opens; the new menu window, or null.
inline juce::Component* openSubMenu(juce::Component& menu, int index)
{
    const size_t before = showing().size();
    juce::Component* item = menu.getChildComponent(index);
    for (int attempt = 0; attempt < 10 && item != nullptr; ++attempt)
    {
        movePointerTo(item->getScreenBounds().getCentre() + juce::Point<int>(0, attempt % 2));
        if (dispatchUntil([&] { return showing().size() > before; }, 3000))
            return newest();
        clickAt(item->getScreenBounds().getCentre());
        if (dispatchUntil([&] { return showing().size() > before; }, 3000))
            return newest();
    }
    return nullptr;
}

// Clicks an item until `done` holds.
inline bool choose(juce::Component& menu, int index, const std::function<bool()>& done)
{
    juce::Component::SafePointer<juce::Component> item(menu.getChildComponent(index));
    for (int attempt = 0; attempt < 10 && item != nullptr; ++attempt)
    {
        const auto centre = item->getScreenBounds().getCentre();
        movePointerTo(centre);
        // JUCE takes no click in the first 250 ms of a menu window.
        dispatchMessagesFor(300);
        clickAt(centre);
        if (dispatchUntil(done, 6000))
            return true;
    }
    return done();
}

// The items' texts, top to bottom ("" for a separator), as JUCE gives them
// to assistive technology (which it tells to skip an item without an
// action, such as an empty submenu, but still names).
inline std::vector<std::string> itemTexts(juce::Component& menu)
{
    std::vector<std::string> texts;
    for (auto* item : menu.getChildren())
    {
        auto* handler = item->getAccessibilityHandler();
        texts.push_back(handler != nullptr ? handler->getTitle().toStdString() : "");
    }
    return texts;
}

// The index of the item with the text, -1 without one.
inline int indexOf(juce::Component& menu, const std::string& text)
{
    const auto texts = itemTexts(menu);
    const auto found = std::find(texts.begin(), texts.end(), text);
    return found != texts.end() ? int(found - texts.begin()) : -1;
}

// Whether the item with the text shows its tick, as assistive technology
// reads it; false without such an item.
inline bool isTicked(juce::Component& menu, const std::string& text)
{
    const int index = indexOf(menu, text);
    juce::Component* item = index >= 0 ? menu.getChildComponent(index) : nullptr;
    auto* handler = item != nullptr ? item->getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getCurrentState().isChecked();
}

// The texts of the ticked items, top to bottom.
inline std::vector<std::string> tickedItems(juce::Component& menu)
{
    std::vector<std::string> ticked;
    for (const std::string& text : itemTexts(menu))
        if (!text.empty() && isTicked(menu, text))
            ticked.push_back(text);
    return ticked;
}

// Points at the submenu items along the path, each in the menu the one
// before opened; the last menu, or null when one did not open.
inline juce::Component* openPath(juce::Component* menu, const std::vector<std::string>& path)
{
    for (const std::string& title : path)
    {
        const int index = menu != nullptr ? indexOf(*menu, title) : -1;
        menu = index >= 0 ? openSubMenu(*menu, index) : nullptr;
    }
    return menu;
}

inline bool closeAll()
{
    juce::PopupMenu::dismissAllActiveMenus();
    return dispatchUntil([] { return showing().empty(); }, 5000);
}
} // namespace MenuWindows
