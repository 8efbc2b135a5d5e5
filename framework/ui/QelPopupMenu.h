#pragma once

#include "framework/processor/QelMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace QelPopupMenu
{
// A section header of a menu: painted by the look-and-feel in the header
// style; clicking it does nothing.
class Header : public juce::PopupMenu::CustomComponent
{
public:
    explicit Header(const juce::String& text);
    void paint(juce::Graphics& g) override;
    void getIdealSize(int& width, int& height) override;
};

// Appends a section header (a custom item with id -1) showing the text.
void addHeader(juce::PopupMenu& menu, const juce::String& text);

// A menu item hosting a live child component, repainted by its timer; a press
// on it can close every open menu after a delay, so that what the content
// shows on the click stays visible that long.
class CustomComponent : public juce::PopupMenu::CustomComponent, private juce::Timer
{
public:
    CustomComponent();
    ~CustomComponent() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void getIdealSize(int& width, int& height) override;
    virtual void refresh() { repaint(); }

    // Takes the content, adds it as a visible child and keeps its size as the ideal size.
    void setContent(std::unique_ptr<juce::Component> newContent);
    void startRefreshing(int intervalMs) { startTimer(intervalMs); }

    std::unique_ptr<juce::Component> content;
    int idealWidth = 0, idealHeight = 0;
    int dismissDelayMs = 0; // 0: the item never closes the menus itself

private:
    void timerCallback() override { refresh(); }
};

// The menu of a list of items, submenus included. An item that runs an action
// instead of reporting an id gets a negative id of its own (JUCE triggers no
// item of id 0): the action runs when it is chosen, and a result handler that
// acts on ids above 0 only passes it by.
juce::PopupMenu toPopupMenu(const std::vector<QelMenuItem>& items);
} // namespace QelPopupMenu

// The editor's tooltip window: its outer 12-pixel border takes no clicks.
class QelTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;
    bool hitTest(int x, int y) override;
};
