// What the toolbar buttons, the task buttons and a control's A/B request do.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "product/TWLPanelLayout.h"

void QelAudioProcessorEditor::toolbarButtonClicked(QeTaskButtonId id, int state)
{
    qelGuarded([&] {
        switch (id)
        {
            case presetsButton:
                presetsButtonClicked(state);
                break;
            case preferencesMenu:
            case diagnosticsMenu:
            case languageMenu:
            case midiLearnMenu:
                showToolbarMenu(id);
                break;
            default:
                break;
        }
    });
}

void QelAudioProcessorEditor::toolbarButtonAltClicked(QeTaskButtonId) {}

void QelAudioProcessorEditor::toolbarButtonCommandClicked(QeTaskButtonId) {}

void QelAudioProcessorEditor::taskButtonClicked(QeTaskButtonId id, int state)
{
    qelGuarded([&] {
        if (id == advancedControls)
            setAdvancedPaneOpen(state == 1, false);
        else if (id == pluginOptions)
        {
            // Below the button, without a parameter section.
            const auto& r = buttonLayouts.at(int32_t(pluginOptions)).bounds;
            showPluginMenu({int(r.x), int(r.y + r.height)}, nullptr);
        }
    });
}
