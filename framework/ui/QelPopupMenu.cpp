/*
 * Turns a tree of plain item records into a JUCE menu and supplies the custom items such a menu
 * can hold: painted section headers and a host for a live child component. The conversion recurses
 * through submenus with one shared id counter, so that ids stay distinct across the whole tree.
 * Headers keep their text as the component name, from which both painting and measuring read it.
 * The tooltip window's hit test stands apart from the menus.
 */
#include "framework/ui/QelPopupMenu.h"

#include "framework/ui/QelLookAndFeel.h"

#include <algorithm>
#include <memory>

namespace QelPopupMenu
{
Header::Header(const juce::String& text) : juce::PopupMenu::CustomComponent(false) { setName(text); }

void Header::paint(juce::Graphics& g)
{
    auto* lookAndFeel = dynamic_cast<QelLookAndFeel*>(&getLookAndFeel());
    if (lookAndFeel == nullptr) return;
    juce::PopupMenu::Item item(getName());
    drawSkiaIntoGraphics(
        g, [&](SkCanvas* canvas) { lookAndFeel->drawMenuItem(canvas, {0, 0, getWidth(), getHeight()}, false, item, true); },
        {0, 0}, {float(getWidth()), float(getHeight())});
}

void Header::getIdealSize(int& width, int& height)
{
    // Under a look-and-feel of another class the sizes are left as the caller passed them, just as
    // paint then draws nothing.
    if (auto* lookAndFeel = dynamic_cast<QelLookAndFeel*>(&getLookAndFeel()))
        lookAndFeel->getIdealMenuItemSize(getName(), false, -1, width, height, juce::PopupMenu::Options(), true);
}

void addHeader(juce::PopupMenu& menu, const juce::String& text)
{
    menu.addCustomItem(-1, std::make_unique<Header>(text), nullptr, text);
}

CustomComponent::CustomComponent() : juce::PopupMenu::CustomComponent(false) {}

CustomComponent::~CustomComponent()
{
    // The content goes first, while this object is still a complete parent that the child can
    // detach from.
    content.reset();
    stopTimer();
}

void CustomComponent::setContent(std::unique_ptr<juce::Component> newContent)
{
    content = std::move(newContent);
    // Null content removes the old child but leaves the ideal size as it was. The size is read
    // once here, so content must have its final size before it is handed over.
    if (content == nullptr) return;
    idealWidth = content->getWidth();
    idealHeight = content->getHeight();
    addAndMakeVisible(*content);
}

void CustomComponent::mouseDown(const juce::MouseEvent&)
{
    // The callback captures nothing, so it can still run after this item has been deleted along
    // with its menu.
    if (dismissDelayMs != 0) juce::Timer::callAfterDelay(dismissDelayMs, [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

void CustomComponent::paint(juce::Graphics& g)
{
    if (!isItemHighlighted()) return;
    g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
    // The highlight is inset by one pixel on each side; the clamp keeps an item under 2 pixels
    // wide or high from giving a negative size.
    g.fillRect(juce::Rectangle<int>(1, 1, std::max(getWidth() - 2, 0), std::max(getHeight() - 2, 0)));
}

void CustomComponent::getIdealSize(int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

namespace
{
// The counter is passed by reference so that submenus draw from the same sequence: an action in a
// submenu that takes -2 leaves -3 for the next one in the parent.
juce::PopupMenu toPopupMenu(const std::vector<QelMenuItem>& items, int& nextActionId)
{
    juce::PopupMenu menu;
    for (const QelMenuItem& item : items)
    {
        const juce::String text = juce::String::fromUTF8(item.text.c_str());
        if (item.isSeparator)
            menu.addSeparator();
        else if (item.isHeader)
            addHeader(menu, text);
        else if (item.isSubMenu || !item.subMenu.empty())
        {
            // Not addSubMenu: it disables a submenu without items, and an
            // empty submenu is as enabled as its item says.
            juce::PopupMenu::Item entry(text);
            entry.subMenu = std::make_unique<juce::PopupMenu>(toPopupMenu(item.subMenu, nextActionId));
            entry.isEnabled = item.enabled;
            entry.isTicked = item.ticked;
            menu.addItem(std::move(entry));
        }
        else
        {
            juce::PopupMenu::Item entry(text);
            // A nonzero id is kept as given, even when the item also carries an action.
            entry.itemID = item.id != 0 ? item.id : nextActionId--;
            entry.isEnabled = item.enabled;
            entry.isTicked = item.ticked;
            entry.action = item.action;
            menu.addItem(std::move(entry));
        }
    }
    return menu;
}
} // namespace

juce::PopupMenu toPopupMenu(const std::vector<QelMenuItem>& items)
{
    int nextActionId = -2; // -1 is the headers' id
    return toPopupMenu(items, nextActionId);
}
} // namespace QelPopupMenu

bool QelTooltipWindow::hitTest(int x, int y)
{
    // The upper bounds are exclusive: in a window 100 pixels wide, x from 12 to 87 passes. A
    // window 24 pixels or less in either direction takes no hits.
    if (!(x >= 12 && x < getWidth() - 12 && y >= 12 && y < getHeight() - 12)) return false;
    return juce::TooltipWindow::hitTest(x, y);
}
