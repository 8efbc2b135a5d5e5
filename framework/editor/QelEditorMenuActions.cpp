// What the editor's menus do when they close: the one result handler for
// every menu, its actions grouped by menu section.

#include "framework/editor/QelEditorMenus.h"

#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelCPUUsage.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>

namespace
{
// Pages open only from product constants, parameter keys and element anchors:
// the opener runs through a shell.
void openWebPage(const std::string& address)
{
    juce::URL(juce::String(address)).launchInDefaultBrowser();
}

// The parameters an action of the section acts on: the element's, or the
// section's own.
std::vector<int32_t> sectionParameters(const QelEditorMenus::PopupInfo& info)
{
    // An element can stand for several parameters, so callers loop over the result; without an
    // element the list holds exactly one index.
    if (info.elementId.isValid())
        return sketchElement(info.elementId.get()).parameters;
    return {info.parameterIndex.get()};
}
} // namespace

// Runs for every closed menu, chosen item or not. The clean-up comes before the action, so an
// action that opens a dialog or a page starts with the menu already marked closed and the load
// measurements stopped.
void QelEditorMenus::menuClosed(int result, const PopupInfo& info)
{
    stopLoadMeasurements();
    editor.setMenuOpen(false);
    if (editor.bannerToolbar)
        editor.bannerToolbar->resetMenuButtons();
    // A menu can be opened without a control, as the plugin options button does, so there may be
    // nothing to reset.
    if (info.component != nullptr)
        info.component->resetHoverState();
    // JUCE reports 0 for a menu dismissed without a choice; only positive results are item ids.
    if (result > 0)
        performMenuAction(result, info);
}

void QelEditorMenus::performMenuAction(int result, const PopupInfo& info)
{
    // The diagnostics item, and numbers no item produces, do nothing.
    const DecodedMenuItem decoded = decodeMenuItemId(result);
    // One item id carries both an action and its argument; the argument goes only to the
    // preference and general groups.
    const auto action = MenuAction(decoded.action);
    // A chain that stops at the first group returning true. True means that the group knows the
    // action, not that anything changed. No action has a case in two groups, so the order of the
    // calls does not affect the outcome; a new action needs a case in just one of them.
    performSettingsAction(action) || performPresetAction(action) || performSectionAction(action, info)
        || performPreferenceAction(action, decoded.argument) || performGeneralAction(action, decoded.argument);
}

bool QelEditorMenus::performSettingsAction(MenuAction action)
{
    switch (action)
    {
        case MenuAction::CopyUrl:
            juce::SystemClipboard::copyTextToClipboard(makeSettingsUrl(editor.processor));
            return true;
        case MenuAction::PasteUrl:
            pasteSettingsUrl(editor.processor, juce::SystemClipboard::getTextFromClipboard());
            return true;
        case MenuAction::ResetAll:
            editor.resetAllToDefaults();
            return true;
        default:
            return false;
    }
}

bool QelEditorMenus::performPresetAction(MenuAction action)
{
    switch (action)
    {
        case MenuAction::ResetToPreset:
            // Nothing when the recorded preset has gone meanwhile.
            editor.presetController->reselectLastRecordedPreset();
            return true;
        case MenuAction::CreatePreset:
            editor.setModalState(2, true, QelModalSettings::forPresetDialog(0));
            return true;
        case MenuAction::UpdatePreset:
        {
            // Updating uses the same modal state as creating; the number given to forPresetDialog
            // tells them apart. This one also passes on the last recorded preset as entry 3, so
            // that string must be read before the dialog is shown.
            QelModalSettings settings = QelModalSettings::forPresetDialog(1);
            settings.set(3, editor.presetController->getLastPresetRecorded().toStdString());
            editor.setModalState(2, true, settings);
            return true;
        }
        default:
            return false;
    }
}

bool QelEditorMenus::performSectionAction(MenuAction action, const PopupInfo& info)
{
    switch (action)
    {
        case MenuAction::ResetToDefault:
            // Written without a gesture: the reset makes no undo step.
            for (const int32_t index : sectionParameters(info))
            {
                // The descriptor holds the default in the parameter's own units, while setValue
                // takes 0 to 1. The checked access throws for an index outside the table before
                // that parameter is touched; those earlier in the loop are already reset.
                const float normalised = convertTo0to1(uint32_t(index), paramDescriptors.at(size_t(index)).defaultValue);
                auto& parameter = editor.processor.getParameterAt(size_t(index));
                // In JUCE setValue alone tells no listener, so the message after it is needed for
                // the host and other listeners to learn of the reset.
                parameter.setValue(normalised);
                parameter.sendValueChangedMessageToListeners(normalised);
            }
            return true;
        case MenuAction::ShowInManual:
            if (info.elementId.isValid())
            {
                const char* anchor = sketchElement(info.elementId.get()).manualAnchor;
                // An element without an anchor, null or empty, opens no page at all rather than
                // the top of the manual. The action still counts as handled.
                if (anchor != nullptr && *anchor != '\0')
                    openWebPage(manualUrl + "#" + anchor);
            }
            else
                openWebPage(manualUrl + "#" + paramDescriptors.at(size_t(info.parameterIndex.get())).key);
            return true;
        case MenuAction::ToggleParameterLock:
            for (const int32_t index : sectionParameters(info))
                editor.toggleParameterLock(unsigned(index));
            return true;
        default:
            return false;
    }
}

// The toggling actions ignore the argument and invert the stored preference; the Set actions take
// their new value from it. Several cases also pass the change on to live components, which would
// otherwise keep the value they were given when the window was built.
bool QelEditorMenus::performPreferenceAction(MenuAction action, int argument)
{
    QelUserPrefs& prefs = editor.prefs;
    // Returns the new state, so callers can store and pass on in one step: off becomes on and
    // gives true. Anything other than off becomes off and gives false, which matches the window
    // builder, where every value but off counts as on.
    auto flip = [](QelUserPrefs::TogglePref& pref) {
        pref.set(pref.value == QelUserPrefs::Toggle::off ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
        return pref.value == QelUserPrefs::Toggle::on;
    };
    switch (action)
    {
        case MenuAction::SetAdvancedPaneDefault:
            prefs.alwaysOpenAdvPane.set(argument != 0 ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
            return true;
        case MenuAction::SetKeyboardFocus:
            editor.setDoubleClickKeyEntry(argument);
            return true;
        case MenuAction::ToggleMetering:
            editor.productSketch.metering.post(flip(prefs.metering));
            return true;
        case MenuAction::ToggleScrolling:
            flip(prefs.scrolling);
            // applyScrolling is handed only the control and not the new state, so the preference
            // is flipped before this loop.
            for (auto& c : editor.controls)
                editor.applyScrolling(*c);
            return true;
        case MenuAction::ToggleTooltips:
            setTooltips(flip(prefs.tooltips));
            return true;
        case MenuAction::SetGranularity:
            editor.setGranularity(argument);
            return true;
        case MenuAction::ToggleHoverMarkers:
        {
            const bool on = flip(prefs.hoverMarkers);
            // updateStyle takes language, colour scheme and markers together, so the two unchanged
            // values are looked up and passed again.
            for (auto& c : editor.controls)
                c->updateStyle({int(editor.resolveLanguage()), editor.colourScheme()}, on);
            return true;
        }
        case MenuAction::WindowSize80:
        case MenuAction::WindowSize100:
        case MenuAction::WindowSize120:
        case MenuAction::WindowSize140:
        case MenuAction::WindowSize200:
        {
            static constexpr float sizes[] = {80, 100, 120, 140, 200};
            // The offset from the first size action is the array index: WindowSize120 is 2 places
            // on and gives 120. This relies on the five enumerators being consecutive and in the
            // array's order, so a new size has to be added at the same place in both, and as a
            // case above.
            editor.setWindowScale(sizes[int32_t(action) - int32_t(MenuAction::WindowSize80)]);
            return true;
        }
        case MenuAction::SetDarkMode:
            editor.setDarkMode(argument);
            return true;
        case MenuAction::SetGPUAcceleration:
            // Zero selects reduced rather than switching acceleration off; any other argument
            // selects enabled.
            prefs.gpuAcceleration.set(argument != 0 ? QelUserPrefs::GPUValue::enabled : QelUserPrefs::GPUValue::reduced);
            return true;
        default:
            return false;
    }
}

// Each component keeps its own flag, so a change must be handed to all of them. The preference
// itself is already flipped by the caller.
void QelEditorMenus::setTooltips(bool on)
{
    for (auto& c : editor.controls)
        c->tooltipsEnabled = on;
    if (editor.hudControl)
        for (auto& button : editor.hudControl->buttons)
            button->tooltipsEnabled = on;
    // The null test comes before the address is taken, as a toolbar that does not exist has no
    // button map to point to. The lists share one type, which lets a single loop serve all three.
    for (auto* buttons : {editor.mainToolbar ? &editor.mainToolbar->buttons : nullptr,
                          editor.bannerToolbar ? &editor.bannerToolbar->buttons : nullptr,
                          editor.taskButtons ? &editor.taskButtons->buttons : nullptr})
        if (buttons != nullptr)
            for (auto& [id, button] : *buttons)
                button->tooltipsEnabled = on;
    if (editor.modalViewer)
        editor.modalViewer->closeButton->tooltipsEnabled = on;
}

bool QelEditorMenus::performGeneralAction(MenuAction action, int argument)
{
    switch (action)
    {
        case MenuAction::SetLanguage:
        {
            // The cast accepts any number, so the result is looked up among the supported
            // languages before use. An unsupported one changes nothing yet is reported as handled.
            const auto language = QelLanguage::Language(argument);
            if (std::find(supportedLanguages.begin(), supportedLanguages.end(), language) != supportedLanguages.end())
                editor.setLanguage(language);
            return true;
        }
        case MenuAction::ReadManual:
            openWebPage(manualUrl);
            return true;
        case MenuAction::ToggleMidiLearn:
            editor.toggleMidiLearn();
            return true;
        default:
            return false;
    }
}

// Called whenever a menu closes, whether or not that menu had started a measurement; repeating it
// does no more than store the same values again.
void QelEditorMenus::stopLoadMeasurements()
{
    for (auto* load : {editor.dspLoad.get(), editor.gpuLoad.get()})
        if (load != nullptr)
        {
            load->enabled.store(false);
            // A negative number cannot be a real percentage, so the last reading is not left
            // behind looking current.
            load->percent.store(-1.0f);
        }
}
