// The editor's popup menus: the plug-in menu and the menus toolbar buttons open.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/widgets/controls/QelGuarded.h"

void QelAudioProcessorEditor::showPluginMenu(juce::Point<int>, juce::Component*)
{
    // Counted until the plug-in menu is built.
    ++pluginMenuRequests;
}

void QelAudioProcessorEditor::showToolbarMenu(QeTaskButtonId) {}
