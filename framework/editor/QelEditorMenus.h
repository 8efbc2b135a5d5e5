#pragma once

// The editor's popup menus: the plug-in menu, the menus toolbar buttons open
// (preferences, diagnostics, language, MIDI learn) and the one result handler
// that performs the actions of all of them. Every menu is asynchronous; the
// editor owns this object and hands its menu entry points to it. Message
// thread only.

#include "framework/editor/QelAudioProcessorEditor.h"

#include <map>
#include <string>
#include <vector>

class QelEditorMenus
{
public:
    using PopupInfo = QelAudioProcessorEditor::PopupInfo;
    using MenuTarget = QelAudioProcessorEditor::MenuTarget;

    explicit QelEditorMenus(QelAudioProcessorEditor& editor) : editor(editor) {}

    // The control, display element or HUD button under a point given in the
    // coordinates of `eventComponent` (null: no parameter section).
    MenuTarget findMenuTarget(juce::Point<int> position, juce::Component* eventComponent) const;
    // The plug-in menu as data, the Diagnostics submenu left empty.
    std::vector<QelMenuItem> pluginMenuItems(const MenuTarget& target) const;
    std::vector<QelMenuItem> preferencesMenuItems() const;
    std::vector<QelMenuItem> languageMenuItems() const;
    std::vector<QelMenuItem> midiLearnMenuItems() const;
    // Switches the load measurements on; a click on its item copies the full
    // report.
    juce::PopupMenu diagnosticsPopupMenu() const;
    // The diagnostics report of the window: brief, the keys the menu shows;
    // else all of them. Both run the preferences test.
    std::map<std::string, juce::String> collectDiagnostics(bool brief) const;
    void copyDiagnosticsToClipboard() const;

    // Shows the plug-in menu; the position is in content coordinates.
    void showPluginMenu(juce::Point<int> position, juce::Component* eventComponent);
    // The menus that toolbar buttons open at the button.
    void showToolbarMenu(QeTaskButtonId id);

    // A menu's closing, also a dismissal (result 0).
    void menuClosed(int result, const PopupInfo& info);
    void performMenuAction(int result, const PopupInfo& info);
    // Switches off the block and frame load measurements the Diagnostics
    // menu switched on (percent -1: no data).
    void stopLoadMeasurements();

private:
    // Visible with every parent up to the window.
    bool isShownInWindow(const juce::Component& component) const;
    void showMenu(juce::PopupMenu menu, juce::PopupMenu::Options options, const PopupInfo& info);

    // The actions by menu section; each returns false for an action of
    // another section.
    bool performSettingsAction(MenuAction action);
    bool performPresetAction(MenuAction action);
    bool performSectionAction(MenuAction action, const PopupInfo& info);
    bool performPreferenceAction(MenuAction action, int argument);
    bool performGeneralAction(MenuAction action, int argument);
    void setTooltips(bool on);

    QelAudioProcessorEditor& editor;
};
