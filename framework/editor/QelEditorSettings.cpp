// The preference operations the open window follows at once: language, colour scheme, granularity, keyboard focus, parameter
// locks and "Reset All to Defaults".

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelPresetController.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>

// The stored preference can differ from the language in use, so everything below is given the
// resolved value rather than the argument. The two layout components must exist by now, as they
// are used without a check; the HUD control may be absent.
void QelAudioProcessorEditor::setLanguage(QelLanguage::Language language)
{
    prefs.language.set(language);
    const QelLanguage::Language resolved = resolveLanguage();
    productSketch.language.post(int32_t(resolved));
    for (auto* layout : {layoutComponent.get(), advancedLayoutComponent.get()})
    {
        layout->data.staged.language = int32_t(resolved);
        layout->data.publish();
    }
    if (hudControl)
        hudControl->updateLabels(int(resolved));
    // updateStyle() takes language and scheme as a pair, so the current scheme is read again
    // although only the language changes.
    const int scheme = colourScheme();
    const bool hoverMarkers = prefs.hoverMarkers.value != QelUserPrefs::Toggle::off;
    for (auto& c : controls)
        c->updateStyle({int(resolved), scheme}, hoverMarkers);
    layoutDirty = true;
}

void QelAudioProcessorEditor::setGranularity(int value)
{
    prefs.granularity.set(QelUserPrefs::GranularityValue(value));
    // Controls know only 0 and 1: a value of 2 would give them 0, while the sketch below is still
    // posted the 2.
    for (auto& c : controls)
        c->granularityPref = value == 1 ? 1 : 0;
    productSketch.granularity.post(value);
}

void QelAudioProcessorEditor::setDoubleClickKeyEntry(int value)
{
    prefs.doubleClickKeyEntry.set(QelUserPrefs::KeyEntryValue(value));
    const bool doubleClick = value == 1;
    if (doubleClick)
    {
        // JUCE keeps one focused component for the whole process, so the focus is given up only
        // when it lies in this editor or below it.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && (focused == this || isParentOf(focused)))
            focused->giveAwayKeyboardFocus();
    }
    setWantsKeyboardFocus(!doubleClick);
    for (auto& c : controls)
    {
        // Must be set before applyFocusOnClick(), which reads it back from the control.
        c->doubleClickEntry = value;
        applyFocusOnClick(*c);
    }
    productSketch.doubleClickKeyEntry.post(value);
    productSketch.setMouseClickGrabsKeyboardFocus(!doubleClick);
}

void QelAudioProcessorEditor::applyScrolling(QelControl& control) const
{
    // Kinds other than 0, 6 and 13 stay without scrolling whatever the preference says.
    const int kind = control.descriptor.controlKind;
    control.scrollingEnabled = prefs.scrolling.value != QelUserPrefs::Toggle::off
                               && (kind == 0 || kind == 6 || kind == 13);
}

void QelAudioProcessorEditor::applyFocusOnClick(QelControl& control)
{
    // A click leaves the focus alone in double-click mode for every control, and during MIDI learn
    // for the HQMode control as well.
    const bool noFocusOnClick = control.doubleClickEntry == 1 || (control.midiLearnActive && control.index == HQMode);
    control.setMouseClickGrabsKeyboardFocus(!noFocusOnClick);
}

void QelAudioProcessorEditor::toggleParameterLock(unsigned index)
{
    QelControl* control = controlsByIndex.at(index);
    // Master On/Off, a control that follows the previous one and one the host
    // drives at the moment have no lock.
    if (control == nullptr || control->index == 0 || control->descriptor.momentary == 1 || control->hostDriven.load())
        return;
    QelParameterLocks locks = processor.pluginState.getParameterLockStates();
    // The change is made on a local copy, which has to be written back before the controls are
    // brought in line with it.
    locks.at(index) = !locks.at(index);
    processor.pluginState.setParameterLockStates(locks);
    applyParameterLockStates(locks);
}

void QelAudioProcessorEditor::resetAllToDefaults()
{
    presetController->applyPreset(presetController->defaultIndex, 1, true);
    processor.pluginState.setParameterLockStates({});
    // The locks are read back from the plugin state, so the controls follow what is stored there.
    applyParameterLockStates(processor.pluginState.getParameterLockStates());
}
