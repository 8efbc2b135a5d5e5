// The Preferences menu and the preference operations the open window follows
// at once: language, colour scheme, granularity, keyboard focus, parameter
// locks and "Reset All to Defaults".

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/processor/QelPresetController.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>

namespace
{
QelMenuItem choice(MenuAction action, int argument, const std::string& text, bool ticked)
{
    QelMenuItem entry;
    entry.id = menuItemId(action, argument);
    entry.text = text;
    entry.ticked = ticked;
    return entry;
}

QelMenuItem subMenu(const std::string& text, std::vector<QelMenuItem> items)
{
    QelMenuItem entry;
    entry.text = text;
    entry.isSubMenu = true;
    entry.subMenu = std::move(items);
    return entry;
}

// Whether the system has a dark appearance of its own to follow: macOS from
// 10.14 (JUCE names versions newer than those it knows plain MacOSX) and
// Windows from 10. Elsewhere the menu offers a single switch.
bool systemOffersDarkAppearance()
{
    using OS = juce::SystemStats::OperatingSystemType;
    const OS os = juce::SystemStats::getOperatingSystemType();
    if ((os & OS::MacOSX) != 0)
        return os == OS::MacOSX || os >= OS::MacOSX_10_14;
    if ((os & OS::Windows) != 0)
        return os >= OS::Windows10;
    return false;
}
} // namespace

std::vector<QelMenuItem> QelAudioProcessorEditor::preferencesMenuItems()
{
    using Toggle = QelUserPrefs::Toggle;
    std::vector<QelMenuItem> items;

    const int pane = int(prefs.alwaysOpenAdvPane.value);
    items.push_back(subMenu(prefs.alwaysOpenAdvPane.getName(),
                            {choice(MenuAction::SetAdvancedPaneDefault, 0, prefs.alwaysOpenAdvPane.getValueText(0), pane == 0),
                             choice(MenuAction::SetAdvancedPaneDefault, 1, prefs.alwaysOpenAdvPane.getValueText(1), pane != 0)}));

    const int granularity = int(prefs.granularity.value);
    items.push_back(subMenu(prefs.granularity.getName(),
                            {choice(MenuAction::SetGranularity, 0, prefs.granularity.getValueText(0), granularity == 0),
                             choice(MenuAction::SetGranularity, 1, prefs.granularity.getValueText(1), granularity == 1)}));

    const int keyEntry = int(prefs.doubleClickKeyEntry.value);
    items.push_back(subMenu(prefs.doubleClickKeyEntry.getName(),
                            {choice(MenuAction::SetKeyboardFocus, 0, prefs.doubleClickKeyEntry.getValueText(0), keyEntry == 0),
                             choice(MenuAction::SetKeyboardFocus, 1, prefs.doubleClickKeyEntry.getValueText(1), keyEntry == 1)}));

    const int dark = int(prefs.darkMode.value);
    if (systemOffersDarkAppearance())
        items.push_back(subMenu(prefs.darkMode.getName(), {choice(MenuAction::SetDarkMode, 0, "Off", dark == 0),
                                                           choice(MenuAction::SetDarkMode, 1, "On", dark == 1),
                                                           choice(MenuAction::SetDarkMode, 2, "Auto", dark == 2)}));
    else
        items.push_back(choice(MenuAction::SetDarkMode, dark == 1 ? 0 : 1, "Enable " + prefs.darkMode.getName(), dark == 1));

    const std::pair<MenuAction, QelUserPrefs::TogglePref*> toggles[] = {
        {MenuAction::ToggleMetering, &prefs.metering},
        {MenuAction::ToggleScrolling, &prefs.scrolling},
        {MenuAction::ToggleTooltips, &prefs.tooltips},
        {MenuAction::ToggleHoverMarkers, &prefs.hoverMarkers},
    };
    for (const auto& [action, pref] : toggles)
        items.push_back(choice(action, 0, pref->getName(), pref->value == Toggle::on));

    // The ticked choice is what the next window will use; this one keeps the
    // acceleration it opened with.
    const int gpu = int(prefs.gpuAcceleration.value);
    auto gpuChoice = [&](int value) {
        std::string text = prefs.gpuAcceleration.getValueText(value);
        if (gpu == value && gpu != gpuAcceleration)
            text += " (Reopen to Update)";
        return choice(MenuAction::SetGPUAcceleration, value, text, gpu == value);
    };
    items.push_back(subMenu(prefs.gpuAcceleration.getName(), {gpuChoice(1), gpuChoice(0)}));

    static constexpr std::pair<MenuAction, int> sizes[] = {
        {MenuAction::WindowSize80, 80},   {MenuAction::WindowSize100, 100}, {MenuAction::WindowSize120, 120},
        {MenuAction::WindowSize140, 140}, {MenuAction::WindowSize200, 200},
    };
    const int scale = prefs.uiScale.value;
    std::vector<QelMenuItem> windowSizes;
    for (const auto& [action, percent] : sizes)
        windowSizes.push_back(choice(action, 0, prefs.uiScale.getValueText(percent), scale == percent));
    if (std::none_of(std::begin(sizes), std::end(sizes), [&](const auto& size) { return size.second == scale; }))
    {
        QelMenuItem separator;
        separator.isSeparator = true;
        windowSizes.push_back(std::move(separator));
        QelMenuItem custom; // information only
        custom.id = -1;
        custom.text = prefs.uiScale.getValueText(scale);
        custom.enabled = false;
        custom.ticked = true;
        windowSizes.push_back(std::move(custom));
    }
    items.push_back(subMenu(prefs.uiScale.getName(), std::move(windowSizes)));

    std::stable_sort(items.begin(), items.end(), [](const QelMenuItem& a, const QelMenuItem& b) {
        return juce::String::fromUTF8(a.text.c_str()).compareNatural(juce::String::fromUTF8(b.text.c_str()), false) < 0;
    });
    return items;
}

juce::PopupMenu QelAudioProcessorEditor::buildPreferencesMenu()
{
    return QelPopupMenu::toPopupMenu(preferencesMenuItems());
}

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
    const int scheme = colourScheme();
    const bool hoverMarkers = prefs.hoverMarkers.value != QelUserPrefs::Toggle::off;
    for (auto& c : controls)
        c->updateStyle({int(resolved), scheme}, hoverMarkers);
    layoutDirty = true;
}

void QelAudioProcessorEditor::setGranularity(int value)
{
    prefs.granularity.set(QelUserPrefs::GranularityValue(value));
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
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && (focused == this || isParentOf(focused)))
            focused->giveAwayKeyboardFocus();
    }
    setWantsKeyboardFocus(!doubleClick);
    for (auto& c : controls)
    {
        c->doubleClickEntry = value;
        applyFocusOnClick(*c);
    }
    productSketch.doubleClickKeyEntry.post(value);
    productSketch.setMouseClickGrabsKeyboardFocus(!doubleClick);
}

void QelAudioProcessorEditor::applyScrolling(QelControl& control) const
{
    const int kind = control.descriptor.controlKind;
    control.scrollingEnabled = prefs.scrolling.value != QelUserPrefs::Toggle::off
                               && (kind == 0 || kind == 6 || kind == 13);
}

void QelAudioProcessorEditor::applyFocusOnClick(QelControl& control)
{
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
    locks.at(index) = !locks.at(index);
    processor.pluginState.setParameterLockStates(locks);
    applyParameterLockStates(locks);
}

void QelAudioProcessorEditor::resetAllToDefaults()
{
    presetController->applyPreset(presetController->defaultIndex, 1, true);
    processor.pluginState.setParameterLockStates({});
    applyParameterLockStates(processor.pluginState.getParameterLockStates());
}
