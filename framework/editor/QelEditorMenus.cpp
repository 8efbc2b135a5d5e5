/*
 * Builds the editor's popup menus as lists of QelMenuItem, converts them to JUCE menus and shows
 * them asynchronously. For the plug-in menu, findMenuTarget works out what lies under the mouse,
 * pluginMenuItems turns that into entries, and showMenu opens the result; toolbar buttons go
 * straight from their entry list to showMenu. An entry's id combines an action with an argument,
 * and the chosen id comes back through pluginMenuResult together with the PopupInfo given at
 * opening. Callbacks can run after the editor has gone, so they hold a SafePointer instead of a
 * plain reference. The editor's own menu methods at the end forward to this object.
 */
#include "framework/editor/QelEditorMenus.h"

#include "framework/editor/QelParameterPresenter.h"
#include "framework/editor/QelToolbar.h"
#include "framework/editor/diagnostics/QelDiagnostic.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelCPUUsage.h"
#include "framework/processor/QelLanguageSelection.h"
#include "framework/processor/QelMidiLearnMenu.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>

namespace
{
// Controls whose descriptor has this kind belong to a sketch element, which may own several
// parameters; findMenuTarget treats them apart from plain controls.
constexpr int sketchControlKind = 12;

QelMenuItem item(int32_t id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    QelMenuItem entry;
    entry.id = id;
    entry.text = text.toStdString();
    entry.enabled = enabled;
    entry.ticked = ticked;
    return entry;
}

QelMenuItem header(const juce::String& text)
{
    QelMenuItem entry;
    entry.id = -1;
    entry.text = text.toStdString();
    entry.isHeader = true;
    return entry;
}

QelMenuItem separator()
{
    QelMenuItem entry;
    entry.isSeparator = true;
    return entry;
}

// One action can serve several choices, because the argument becomes part of the id: SetDarkMode
// with 0, 1 and 2 gives three separate entries.
QelMenuItem choice(MenuAction action, int argument, const std::string& text, bool ticked)
{
    QelMenuItem entry;
    entry.id = menuItemId(action, argument);
    entry.text = text;
    entry.ticked = ticked;
    return entry;
}

// Takes the entries by value and moves them in, so a caller can hand over a finished list without
// a copy. No id is set here: the entries inside carry their own.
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
    // The enum holds a family bit with a version number added to it, so the mask finds the family
    // and >= compares versions within it. Plain MacOSX has no version part and is smaller than
    // MacOSX_10_14, hence the separate equality test.
    if ((os & OS::MacOSX) != 0)
        return os == OS::MacOSX || os >= OS::MacOSX_10_14;
    if ((os & OS::Windows) != 0)
        return os >= OS::Windows10;
    return false;
}

// A cheap, case-sensitive substring test that decides whether Paste is enabled. Text that merely
// contains one of the words passes too, so a true result does not mean the clipboard parses as
// settings.
bool clipboardMayHoldSettingsUrl()
{
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    return std::any_of(urlPathWords.begin(), urlPathWords.end(),
                       [&](const std::string& word) { return text.contains(juce::String(word)); });
}

// pluginMenuItems names the empty submenu with this text and showPluginMenu finds it again by the
// same text, so both must use this constant.
const char* const diagnosticsTitle = "Diagnostics";
} // namespace


bool QelEditorMenus::isShownInWindow(const juce::Component& component) const
{
    // As isShowing, short of the desktop: a control of the closed pane is
    // hidden with its panel.
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
    {
        // The walk ends here before the editor's own visible flag is read, so an editor that is
        // not on screen still counts its controls as shown. A component outside the editor runs
        // out of parents and gives false.
        if (c == &editor)
            return true;
        if (!c->isVisible())
            return false;
    }
    return false;
}

// ---- the plug-in menu -----------------------------------------------------

QelEditorMenus::MenuTarget QelEditorMenus::findMenuTarget(juce::Point<int> position,
                                                          juce::Component* eventComponent) const
{
    // Returned as it is, without a parameter index, this target stands for the plug-in menu with
    // no parameter section.
    MenuTarget target;
    if (eventComponent == nullptr)
        return target;
    // From the last control in display order to the first: what lies on top
    // is found before what lies under it.
    for (auto order = parametersInDisplayOrder.rbegin(); order != parametersInDisplayOrder.rend(); ++order)
    {
        // A parameter may have no control, and one on a hidden panel must not catch a click meant
        // for what is visible, so both are passed over.
        QelControl* control = editor.controlFor(unsigned(*order));
        if (control == nullptr || !isShownInWindow(*control))
            continue;
        // The position belongs to eventComponent; each control tests it in its own coordinates.
        const auto local = control->getLocalPoint(eventComponent, position);
        const bool inside = control->getLocalBounds().contains(local);
        const auto& descriptor = paramDescriptors.at(control->index);
        if (descriptor.controlKind == sketchControlKind)
        {
            const auto& element = sketchElement(descriptor.sketchId);
            // An element without parameters has no section to offer.
            if (element.parameters.empty())
                continue;
            // An exact hit on the control ends the search. The section is then titled after this
            // control's parameter, while the lock still goes by the element's first parameter.
            if (control->hitTest(local.x, local.y))
            {
                target.info.parameterIndex.set(int(control->index));
                target.info.elementId.set(element.id);
                target.title = descriptor.name;
                target.lockIndex = element.parameters.at(0);
                break;
            }
            // Inside the bounds but off the control's shape, the element as a whole is only a
            // provisional find. The loop goes on, and a control found later, exact or plain,
            // replaces it.
            if (inside)
            {
                target.info.parameterIndex.set(element.parameters.at(0));
                target.info.elementId.set(element.id);
                target.title = element.name;
                target.lockIndex = element.parameters.at(0);
            }
            continue;
        }
        if (inside)
        {
            target.info.parameterIndex.set(int(control->index));
            // An earlier pass may have left an element here as a provisional find; without this,
            // the plain control's menu would be treated as that element's.
            target.info.elementId.invalidate();
            target.title = descriptor.name;
            target.lockIndex = int(control->index);
            return target;
        }
    }
    // Reached after an exact hit on a sketch control or with a provisional element. HUD items are
    // looked at only when no control matched.
    if (target.info.parameterIndex.isValid())
        return target;

    const auto p = position.toFloat();
    for (const auto& hud : hudSpec.items)
    {
        const auto& r = hud.bounds;
        // The left and top edges count as inside, the right and bottom ones do not: x = 10 with
        // width 20 covers 10 up to just below 30, so two items that touch cannot both match.
        if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height)
        {
            target.info.parameterIndex.set(hud.parameterIndex);
            target.title = paramDescriptors.at(size_t(hud.parameterIndex)).name;
            target.lockIndex = hud.parameterIndex;
            break;
        }
    }
    return target;
}

// Orders the sections as parameter, plug-in settings, presets, general. The first appears only
// with a valid parameter index and the last only without one, so a parameter's menu stays short.
std::vector<QelMenuItem> QelEditorMenus::pluginMenuItems(const MenuTarget& target) const
{
    std::vector<QelMenuItem> items;
    const bool hasParameter = target.info.parameterIndex.isValid();
    if (hasParameter)
    {
        const unsigned index = unsigned(target.info.parameterIndex.get());
        // The entry may be null for a parameter without a control; Reset is then shown disabled
        // and the lock entry is left out. An index beyond the table throws from at().
        QelControl* control = editor.controlsByIndex.at(index);
        items.push_back(header(target.title));
        items.push_back(item(menuItemId(MenuAction::ShowInManual, 0), "Show in Plugin Manual"));
        // An element with two or more parameters is reset as a group, so the text becomes
        // "Values"; a plain control or a one-parameter element keeps "Value".
        const bool several = target.info.elementId.isValid()
                             && sketchElement(target.info.elementId.get()).parameters.size() > 1;
        items.push_back(item(menuItemId(MenuAction::ResetToDefault, 0),
                             juce::String("Reset to Factory Default Value") + (several ? "s" : ""),
                             control != nullptr && control->isEnabled()));
        // No lock is offered for parameter index 0, for momentary controls or while the control is
        // marked as host-driven.
        if (control != nullptr && control->index != 0 && control->descriptor.momentary != 1
            && !control->hostDriven.load())
        {
            const auto locks = editor.processor.pluginState.getParameterLockStates();
            // The tick reads lockIndex, not the parameter index. For a sketch element that is its
            // first parameter, so the entry shows the same state whichever of its controls was
            // clicked.
            items.push_back(item(menuItemId(MenuAction::ToggleParameterLock, 0), "Lock When Switching Presets", true,
                                 locks.at(size_t(target.lockIndex))));
        }
    }

    // A menu never starts with a separator (JUCE would drop it).
    if (!items.empty())
        items.push_back(separator());
    items.push_back(header("Plugin Settings"));
    items.push_back(item(menuItemId(MenuAction::CopyUrl, 0), "Copy as URL to Clipboard"));
    items.push_back(item(menuItemId(MenuAction::PasteUrl, 0), "Paste From Clipboard", clipboardMayHoldSettingsUrl()));
    items.push_back(item(menuItemId(MenuAction::ResetAll, 0), "Reset All to Defaults"));

    items.push_back(separator());
    items.push_back(header("Presets"));
    const QelPresetController& presets = *editor.presetController;
    const juce::String name = addCurlyQuotes(presets.getLastRecordedPresetName());
    const bool modified = presets.modified;
    // The index is checked against the list before it is used. With no current preset this is
    // false, so a modified state still leaves Update enabled; on a factory preset Update stays
    // disabled even when modified, while Reset is available.
    const bool currentIsFactory = presets.hasCurrent && presets.currentIndex < presets.presets.size()
                                  && presets.presets[presets.currentIndex].isUser == 0;
    items.push_back(item(menuItemId(MenuAction::ResetToPreset, 0), "Reset to " + name + " Preset", modified));
    items.push_back(item(menuItemId(MenuAction::UpdatePreset, 0), "Update " + name + " Preset",
                         modified && !currentIsFactory));
    items.push_back(item(menuItemId(MenuAction::CreatePreset, 0), "Create New Preset"));

    // A menu opened on a parameter ends after the presets.
    if (hasParameter)
        return items;
    items.push_back(separator());
    items.push_back(header("General"));
    if (supportedLanguages.size() > 1)
        items.push_back(subMenu(editor.prefs.language.getName(), languageMenuItems()));
    items.push_back(subMenu("Preferences", preferencesMenuItems()));
    // Filled when the menu is shown: its item is a live component.
    items.push_back(subMenu(diagnosticsTitle, {}));
    items.push_back(subMenu("MIDI Learn", midiLearnMenuItems()));
    items.push_back(separator());
    items.push_back(item(menuItemId(MenuAction::ReadManual, 0), "Read " + juce::String(productName) + " Manual"));
    return items;
}

// ---- the menus of the toolbar buttons ------------------------------------

std::vector<QelMenuItem> QelEditorMenus::preferencesMenuItems() const
{
    using Toggle = QelUserPrefs::Toggle;
    const QelUserPrefs& prefs = editor.prefs;
    std::vector<QelMenuItem> items;

    // Any value but 0 ticks the second choice, so one of the two is ticked whatever is stored. The
    // two preferences below compare with 1 exactly and would show no tick for another value.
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

    // Pointers, so that the preferences are read in place. These entries carry no argument; the
    // action alone names the switch.
    const std::pair<MenuAction, const QelUserPrefs::TogglePref*> toggles[] = {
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
        // Only the ticked choice gets the note. If the window opened with 1 and the preference is
        // now 0, the entry for 0 is ticked and asks for reopening, while the entry for 1 stays
        // plain.
        if (gpu == value && gpu != editor.gpuAcceleration)
            text += " (Reopen to Update)";
        return choice(MenuAction::SetGPUAcceleration, value, text, gpu == value);
    };
    items.push_back(subMenu(prefs.gpuAcceleration.getName(), {gpuChoice(1), gpuChoice(0)}));

    // Each size has an action of its own, so the argument stays 0 and the percentage serves just
    // the text and the tick.
    static constexpr std::pair<MenuAction, int> sizes[] = {
        {MenuAction::WindowSize80, 80},   {MenuAction::WindowSize100, 100}, {MenuAction::WindowSize120, 120},
        {MenuAction::WindowSize140, 140}, {MenuAction::WindowSize200, 200},
    };
    const int scale = prefs.uiScale.value;
    std::vector<QelMenuItem> windowSizes;
    for (const auto& [action, percent] : sizes)
        windowSizes.push_back(choice(action, 0, prefs.uiScale.getValueText(percent), scale == percent));
    // A scale outside the table, such as 110, would leave the submenu without a tick. It is added
    // below a separator as a ticked, disabled row; at 120 nothing is added.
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

    // Sorts by the displayed names, ignoring case and comparing digits by value, so the order
    // follows the texts and not the code above. Submenus keep their inner order, which leaves the
    // window sizes ascending.
    std::stable_sort(items.begin(), items.end(), [](const QelMenuItem& a, const QelMenuItem& b) {
        return juce::String::fromUTF8(a.text.c_str()).compareNatural(juce::String::fromUTF8(b.text.c_str()), false) < 0;
    });
    return items;
}


std::vector<QelMenuItem> QelEditorMenus::languageMenuItems() const
{
    return QelLanguage::buildLanguageMenu(editor.resolveLanguage());
}

std::vector<QelMenuItem> QelEditorMenus::midiLearnMenuItems() const
{
    // The clearing items run after the menu has closed, when the editor may
    // be gone.
    juce::Component::SafePointer<QelAudioProcessorEditor> safe(&editor);
    return ::buildMidiLearnMenu(editor.midiMap, editor.midiLearnOn, [safe](std::vector<QelMidiKey> sources) {
        qelGuarded([&] {
            if (safe != nullptr)
                safe->midiClearMap(sources);
        });
    });
}

namespace
{
// Gathers the editor's state afresh for each report. The preferences are passed as a pointer into
// the editor, so the result must not outlive it; both callers use it up at once.
QelDiagnosticsSources diagnosticsSources(const QelAudioProcessorEditor& editor)
{
    QelDiagnosticsSources sources(editor.processor);
    const auto& dspInfo = editor.presenter->dspInfo;
    // Left unset when the presenter holds no valid DSP information.
    if (dspInfo.valid)
        sources.dspInfo.set(dspInfo.fields);
    sources.scaleFactor = editor.hostScale.load();
    sources.prefs = &editor.prefs.registry;
    return sources;
}
} // namespace

std::map<std::string, juce::String> QelEditorMenus::collectDiagnostics(bool brief) const
{
    // The leading :: selects the free function; without it the name would find this member and the
    // arguments would not fit.
    return ::collectDiagnostics(diagnosticsSources(editor), brief);
}

juce::PopupMenu QelEditorMenus::diagnosticsPopupMenu() const
{
    // The copy runs from the menu item's click, when the editor may be gone.
    juce::Component::SafePointer<QelAudioProcessorEditor> safe(&editor);
    // The click handler captures the SafePointer and not this, because this object is owned by the
    // editor and goes with it. It reaches the menus again through the editor after the check.
    return QelDiagnostic::getPopupMenu(collectDiagnostics(true), editor.dspLoad, editor.gpuLoad,
                                       editor.lookAndFeel->lookAndFeel, [safe] {
                                           if (safe != nullptr)
                                               safe->menus->copyDiagnosticsToClipboard();
                                       });
}

void QelEditorMenus::copyDiagnosticsToClipboard() const
{
    ::copyDiagnosticsToClipboard(diagnosticsSources(editor));
}

// ---- showing ------------------------------------------------------------

namespace
{
juce::PopupMenu::Options menuOptions(juce::Component& content, juce::Point<int> position)
{
    const auto screen = content.localPointToGlobal(position);
    // The screen area must be set after the target component, since withTargetComponent sets the
    // area to that component's bounds. The empty rectangle makes the menu open at the point
    // itself.
    return juce::PopupMenu::Options()
        .withTargetComponent(&content)
        .withTargetScreenArea({screen.x, screen.y, 0, 0})
        .withMaximumNumColumns(1)
        .withStandardItemHeight(22);
}
} // namespace

void QelEditorMenus::showMenu(juce::PopupMenu menu, juce::PopupMenu::Options options, const PopupInfo& info)
{
    editor.setMenuOpen(true);
    menu.setLookAndFeel(&editor.lookAndFeel->lookAndFeel);
    // forComponent keeps a safe pointer to the editor and passes null if it was deleted meanwhile.
    // The info is stored by value with the callback, so it still describes the original target
    // when the menu closes.
    menu.showMenuAsync(options,
                       juce::ModalCallbackFunction::forComponent(&QelAudioProcessorEditor::pluginMenuResult, &editor, info));
}

void QelEditorMenus::showPluginMenu(juce::Point<int> position, juce::Component* eventComponent)
{
    ++editor.pluginMenuRequests;
    juce::PopupMenu::dismissAllActiveMenus();
    const MenuTarget target = findMenuTarget(position, eventComponent);
    juce::PopupMenu menu = QelPopupMenu::toPopupMenu(pluginMenuItems(target));
    // The live Diagnostics submenu is built only here, because creating it switches the load
    // measurements on; pluginMenuItems can thus be called for its data without that effect. A
    // parameter's menu has no such entry to fill.
    if (!target.info.parameterIndex.isValid())
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            auto& entry = it.getItem();
            if (entry.subMenu != nullptr && entry.text == diagnosticsTitle)
                entry.subMenu = std::make_unique<juce::PopupMenu>(diagnosticsPopupMenu());
        }

    PopupInfo info = target.info;
    // Null when the click came from a component of another type, or from none.
    info.component = dynamic_cast<QelComponent*>(eventComponent);
    showMenu(std::move(menu), menuOptions(*editor.contentComponent, position).withMinimumWidth(30), info);
}

// Builds the menu for one button and opens it at the button's top left corner, with the position
// cut to whole pixels.
void QelEditorMenus::showToolbarMenu(QeTaskButtonId id)
{
    const auto& bounds = buttonLayouts.at(int32_t(id)).bounds;
    const juce::Point<int> at(int(bounds.x), int(bounds.y));
    juce::PopupMenu menu;
    switch (id)
    {
        case preferencesMenu:
            menu = QelPopupMenu::toPopupMenu(preferencesMenuItems());
            break;
        case diagnosticsMenu:
            menu = diagnosticsPopupMenu();
            break;
        case languageMenu:
            menu = QelPopupMenu::toPopupMenu(languageMenuItems());
            break;
        case midiLearnMenu:
            menu = QelPopupMenu::toPopupMenu(midiLearnMenuItems());
            break;
        default:
            // A button without a menu returns before the dismissal below, so a menu that is
            // already open stays open.
            return;
    }
    juce::PopupMenu::dismissAllActiveMenus();
    // An empty info: these menus concern no parameter.
    showMenu(std::move(menu), menuOptions(*editor.contentComponent, at), PopupInfo{});
}

// ---- the editor's entry points ----------------------------------------

QelAudioProcessorEditor::MenuTarget QelAudioProcessorEditor::findMenuTarget(juce::Point<int> position,
                                                                            juce::Component* eventComponent)
{
    return menus->findMenuTarget(position, eventComponent);
}

void QelAudioProcessorEditor::addMenuHeader(juce::PopupMenu& menu, const juce::String& title)
{
    QelPopupMenu::addHeader(menu, title);
}

std::vector<QelMenuItem> QelAudioProcessorEditor::pluginMenuItems(const MenuTarget& target)
{
    return menus->pluginMenuItems(target);
}

// Receives the result of each menu shown by showMenu, with 0 for a dismissal. A null editor means
// it was deleted while the menu was open, and the result is dropped.
void QelAudioProcessorEditor::pluginMenuResult(int result, QelAudioProcessorEditor* editor, PopupInfo info)
{
    if (editor != nullptr)
        qelGuarded([&] { editor->menus->menuClosed(result, info); });
}

void QelAudioProcessorEditor::stopLoadMeasurements()
{
    menus->stopLoadMeasurements();
}

void QelAudioProcessorEditor::performMenuAction(int result, const PopupInfo& info)
{
    menus->performMenuAction(result, info);
}

std::vector<QelMenuItem> QelAudioProcessorEditor::preferencesMenuItems()
{
    return menus->preferencesMenuItems();
}

// Gives the entries as data, without opening a menu.
std::vector<QelMenuItem> QelAudioProcessorEditor::buildMidiLearnMenu()
{
    return menus->midiLearnMenuItems();
}
