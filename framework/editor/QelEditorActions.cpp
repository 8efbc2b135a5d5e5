// What the toolbar buttons, the task buttons and a control's A/B request do.

#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/editor/QelEditorMenus.h"
#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelZoomSteps.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelParameterManager.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/processor/QelUndoManager.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLProductIdentity.h"

namespace
{
// On Linux JUCE hands the address to `/bin/sh -c` inside double quotes: only
// product constants and formatted numbers may make it, never text a user or
// another program supplied.
void openInBrowser(const juce::String& address)
{
    juce::URL(address).launchInDefaultBrowser();
}

// The page of the prerelease build: the product code from its third character.
juce::String prereleaseAddress()
{
    // substr throws std::out_of_range for a code shorter than two characters; one of exactly two
    // gives an empty last path part.
    return juce::String(productPageUrl + "/prerelease/" + pluginCode.substr(2));
}
} // namespace

// Also the path for a control's A/B request, by way of performABAction. Only the presets button
// uses the state; an id without a case does nothing.
void QelAudioProcessorEditor::toolbarButtonClicked(QeTaskButtonId id, int state)
{
    qelGuarded([&] {
        switch (id)
        {
            case undoButton:
                processor.undoManager->undo();
                break;
            case redoButton:
                processor.undoManager->redo();
                break;
            case previousPreset:
                stepPreset(-1);
                break;
            case presetsButton:
                presetsButtonClicked(state);
                break;
            case nextPreset:
                stepPreset(1);
                break;
            case slotA:
            case slotB:
            case copyAB:
            {
                // The three buttons share one call, and only copyAB sets its flag, so slotA and
                // slotB act alike whichever was clicked. The toolbar is then set from the slot
                // that comes back, not from the button id, so it follows the parameter manager.
                const int32_t slot = processor.parameterManager->switchAB(presetController->getLastPresetRecorded(),
                                                                          id == copyAB);
                mainToolbar->setABState(slot != 0);
                break;
            }
            case preferencesMenu:
            case diagnosticsMenu:
            case languageMenu:
            case midiLearnMenu:
                menus->showToolbarMenu(id);
                break;
            case manualButton:
                openInBrowser(juce::String(manualUrl));
                break;
            case settingsUrl:
                openInBrowser(makeSettingsUrl(processor));
                break;
            case zoomIn:
            case zoomOut:
            {
                // The steps are worked out from the design width now in use, so opening or closing
                // the advanced pane can change which sizes come next.
                const int base = advancedPaneOpen ? widthOpen : widthClosed;
                const auto bounds = widthBounds();
                const ZoomSteps steps = zoomSteps(prefs.uiScale.value, unsigned(bounds.getX()),
                                                  unsigned(bounds.getWidth()), unsigned(base));
                setWindowScale(id == zoomIn ? steps.larger : steps.smaller);
                break;
            }
            default:
                break;
        }
    });
}

// Moves to the neighbouring preset and wraps at both ends; a negative direction goes back, any
// other goes forward.
void QelAudioProcessorEditor::stepPreset(int direction)
{
    const auto count = presetController->presets.size();
    // Also covers the empty list: with a count of 0 every index is out of range, so the remainder
    // below never divides by zero.
    if (!presetController->hasCurrent || presetController->currentIndex >= count)
        return;
    const auto current = presetController->currentIndex;
    // With 5 presets, stepping back from 0 gives 4 and stepping forward from 4 gives 0. Zero is
    // tested first because the unsigned subtraction would otherwise wrap to a huge index. With a
    // single preset both directions apply that preset again.
    const auto index = direction < 0 ? (current == 0 ? count - 1 : current - 1) : (current + 1) % count;
    presetController->applyPreset(unsigned(index), 1, true);
}

// The alternative click returns to a known state: either zoom button asks for 100 %, and the
// presets button goes back to the preset last recorded.
void QelAudioProcessorEditor::toolbarButtonAltClicked(QeTaskButtonId id)
{
    qelGuarded([&] {
        if (id == zoomIn || id == zoomOut)
            setWindowScale(100.0f);
        else if (id == presetsButton)
            // A preset deleted or rewritten since it was recorded: nothing.
            presetController->reselectLastRecordedPreset();
    });
}

// The zoom buttons jump to fixed sizes here instead of going one step, and settingsUrl copies the
// address that a plain click opens in the browser.
void QelAudioProcessorEditor::toolbarButtonCommandClicked(QeTaskButtonId id)
{
    qelGuarded([&] {
        // 80 % asks for 0.01 × 80 in single precision, 0.79999995, as every
        // size from a percentage does.
        if (id == zoomOut)
            setWindowScale(80.0f);
        else if (id == zoomIn)
            setWindowScale(200.0f);
        else if (id == settingsUrl)
            juce::SystemClipboard::copyTextToClipboard(makeSettingsUrl(processor));
    });
}

void QelAudioProcessorEditor::taskButtonClicked(QeTaskButtonId id, int state)
{
    qelGuarded([&] {
        switch (id)
        {
            case advancedControls:
                // Only state 1 asks for an open pane; every other state asks for a closed one.
                setAdvancedPaneOpen(state == 1, false);
                break;
            case pluginOptions:
            {
                // Below the button, without a parameter section.
                const auto& r = buttonLayouts.at(int32_t(pluginOptions)).bounds;
                // The sum is truncated, not its parts: y 10.6 with height 20.6 gives 31, where
                // truncating first would give 30.
                menus->showPluginMenu({int(r.x), int(r.y + r.height)}, nullptr);
                break;
            }
            case currentSettings:
                openInBrowser(makeSettingsUrl(processor));
                break;
            case prereleaseVersion:
                openInBrowser(prereleaseAddress());
                break;
            default:
                break;
        }
    });
}

// Goes through the toolbar handler so that the toolbar's A/B display is updated as after a click.
// slotA can stand for either slot because that handler does not tell the two apart. Other actions
// are ignored.
void QelAudioProcessorEditor::performABAction(int action)
{
    if (QelControl::ABAction(action) == QelControl::ABAction::switchAB)
        toolbarButtonClicked(slotA, 0);
    else if (QelControl::ABAction(action) == QelControl::ABAction::second)
        toolbarButtonClicked(copyAB, 0);
}
