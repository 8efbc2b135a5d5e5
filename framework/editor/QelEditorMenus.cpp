// The editor's popup menus: the plug-in menu, the menus toolbar buttons open,
// and the one result handler that performs the actions of all of them.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/diagnostics/QelDiagnostic.h"
#include "framework/processor/QelLanguageSelection.h"
#include "framework/processor/QelMidiLearnMenu.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>

namespace
{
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

QelMenuItem subMenu(const juce::String& text, std::vector<QelMenuItem> items)
{
    QelMenuItem entry;
    entry.text = text.toStdString();
    entry.isSubMenu = true;
    entry.subMenu = std::move(items);
    return entry;
}

bool clipboardMayHoldSettingsUrl()
{
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    return std::any_of(urlPathWords.begin(), urlPathWords.end(),
                       [&](const std::string& word) { return text.contains(juce::String(word)); });
}

// Pages open only from product constants, parameter keys and element anchors:
// the opener runs through a shell.
void openWebPage(const std::string& address)
{
    juce::URL(juce::String(address)).launchInDefaultBrowser();
}

// The parameters an action of the section acts on: the element's, or the
// section's own.
std::vector<int32_t> sectionParameters(const QelAudioProcessorEditor::PopupInfo& info)
{
    if (info.elementId.isValid())
        return sketchElement(info.elementId.get()).parameters;
    return {info.parameterIndex.get()};
}

const char* const diagnosticsTitle = "Diagnostics";
} // namespace

bool QelAudioProcessorEditor::isShownInWindow(const juce::Component& component) const
{
    // As isShowing, short of the desktop: a control of the closed pane is
    // hidden with its panel.
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == this)
            return true;
        if (!c->isVisible())
            return false;
    }
    return false;
}

// ---- the plug-in menu -----------------------------------------------------

QelAudioProcessorEditor::MenuTarget QelAudioProcessorEditor::findMenuTarget(juce::Point<int> position,
                                                                            juce::Component* eventComponent)
{
    MenuTarget target;
    if (eventComponent == nullptr)
        return target;
    // From the last control in display order to the first: what lies on top
    // is found before what lies under it.
    for (auto order = parametersInDisplayOrder.rbegin(); order != parametersInDisplayOrder.rend(); ++order)
    {
        QelControl* control = controlFor(unsigned(*order));
        if (control == nullptr || !isShownInWindow(*control))
            continue;
        const auto local = control->getLocalPoint(eventComponent, position);
        const bool inside = control->getLocalBounds().contains(local);
        const auto& descriptor = paramDescriptors.at(control->index);
        if (descriptor.controlKind == sketchControlKind)
        {
            const auto& element = sketchElement(descriptor.sketchId);
            // An element without parameters has no section to offer.
            if (element.parameters.empty())
                continue;
            if (control->hitTest(local.x, local.y))
            {
                target.info.parameterIndex.set(int(control->index));
                target.info.elementId.set(element.id);
                target.title = descriptor.name;
                target.lockIndex = element.parameters.at(0);
                break;
            }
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
            target.info.elementId.invalidate();
            target.title = descriptor.name;
            target.lockIndex = int(control->index);
            return target;
        }
    }
    if (target.info.parameterIndex.isValid())
        return target;

    const auto p = position.toFloat();
    for (const auto& hud : hudSpec.items)
    {
        const auto& r = hud.bounds;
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

std::vector<QelMenuItem> QelAudioProcessorEditor::pluginMenuItems(const MenuTarget& target)
{
    std::vector<QelMenuItem> items;
    const bool hasParameter = target.info.parameterIndex.isValid();
    if (hasParameter)
    {
        const unsigned index = unsigned(target.info.parameterIndex.get());
        QelControl* control = controlsByIndex.at(index);
        items.push_back(header(target.title));
        items.push_back(item(menuItemId(MenuAction::ShowInManual, 0), "Show in Plugin Manual"));
        const bool several = target.info.elementId.isValid()
                             && sketchElement(target.info.elementId.get()).parameters.size() > 1;
        items.push_back(item(menuItemId(MenuAction::ResetToDefault, 0),
                             juce::String("Reset to Factory Default Value") + (several ? "s" : ""),
                             control != nullptr && control->isEnabled()));
        if (control != nullptr && control->index != 0 && control->descriptor.momentary != 1
            && !control->hostDriven.load())
        {
            const auto locks = processor.pluginState.getParameterLockStates();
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
    const juce::String name = addCurlyQuotes(presetController->getLastRecordedPresetName());
    const bool modified = presetController->modified;
    const auto& presets = presetController->presets;
    const bool currentIsFactory = presetController->hasCurrent && presetController->currentIndex < presets.size()
                                  && presets[presetController->currentIndex].isUser == 0;
    items.push_back(item(menuItemId(MenuAction::ResetToPreset, 0), "Reset to " + name + " Preset", modified));
    items.push_back(item(menuItemId(MenuAction::UpdatePreset, 0), "Update " + name + " Preset",
                         modified && !currentIsFactory));
    items.push_back(item(menuItemId(MenuAction::CreatePreset, 0), "Create New Preset"));

    if (hasParameter)
        return items;
    items.push_back(separator());
    items.push_back(header("General"));
    if (supportedLanguages.size() > 1)
        items.push_back(subMenu(prefs.language.getName(), buildLanguageMenu()));
    items.push_back(subMenu("Preferences", preferencesMenuItems()));
    // Filled when the menu is shown: its item is a live component.
    items.push_back(subMenu(diagnosticsTitle, {}));
    items.push_back(subMenu("MIDI Learn", buildMidiLearnMenu()));
    items.push_back(separator());
    items.push_back(item(menuItemId(MenuAction::ReadManual, 0), "Read " + juce::String(productName) + " Manual"));
    return items;
}

void QelAudioProcessorEditor::addMenuHeader(juce::PopupMenu& menu, const juce::String& title)
{
    QelPopupMenu::addHeader(menu, title);
}

std::vector<QelMenuItem> QelAudioProcessorEditor::buildLanguageMenu()
{
    return QelLanguage::buildLanguageMenu(resolveLanguage());
}

std::vector<QelMenuItem> QelAudioProcessorEditor::buildMidiLearnMenu()
{
    // The clearing items run after the menu has closed, when the editor may
    // be gone.
    juce::Component::SafePointer<QelAudioProcessorEditor> safe(this);
    return ::buildMidiLearnMenu(midiMap, midiLearnOn, [safe](std::vector<QelMidiKey> sources) {
        qelGuarded([&] {
            if (safe != nullptr)
                safe->midiClearMap(sources);
        });
    });
}

namespace
{
QelDiagnosticsSources diagnosticsSources(const QelAudioProcessorEditor& editor)
{
    QelDiagnosticsSources sources(editor.processor);
    if (editor.dspInfo.valid)
        sources.dspInfo.set(editor.dspInfo.fields);
    sources.scaleFactor = editor.hostScale.load();
    sources.prefs = &editor.prefs.registry;
    return sources;
}
} // namespace

std::map<std::string, juce::String> QelAudioProcessorEditor::collectDiagnostics(bool brief)
{
    return ::collectDiagnostics(diagnosticsSources(*this), brief);
}

juce::PopupMenu QelAudioProcessorEditor::buildDiagnosticsMenu()
{
    // The copy runs from the menu item's click, when the editor may be gone.
    juce::Component::SafePointer<QelAudioProcessorEditor> safe(this);
    return QelDiagnostic::getPopupMenu(collectDiagnostics(true), dspLoad, gpuLoad, lookAndFeel->lookAndFeel, [safe] {
        if (safe != nullptr)
            safe->copyDiagnosticsToClipboard();
    });
}

void QelAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    ::copyDiagnosticsToClipboard(diagnosticsSources(*this));
}

// ---- showing ------------------------------------------------------------

namespace
{
juce::PopupMenu::Options menuOptions(juce::Component& content, juce::Point<int> position)
{
    const auto screen = content.localPointToGlobal(position);
    return juce::PopupMenu::Options()
        .withTargetComponent(&content)
        .withTargetScreenArea({screen.x, screen.y, 0, 0})
        .withMaximumNumColumns(1)
        .withStandardItemHeight(22);
}
} // namespace

void QelAudioProcessorEditor::showPluginMenu(juce::Point<int> position, juce::Component* eventComponent)
{
    ++pluginMenuRequests;
    juce::PopupMenu::dismissAllActiveMenus();
    const MenuTarget target = findMenuTarget(position, eventComponent);
    juce::PopupMenu menu = QelPopupMenu::toPopupMenu(pluginMenuItems(target));
    if (!target.info.parameterIndex.isValid())
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            auto& entry = it.getItem();
            if (entry.subMenu != nullptr && entry.text == diagnosticsTitle)
                entry.subMenu = std::make_unique<juce::PopupMenu>(buildDiagnosticsMenu());
        }

    PopupInfo info = target.info;
    info.component = dynamic_cast<QelComponent*>(eventComponent);
    setMenuOpen(true);
    menu.setLookAndFeel(&lookAndFeel->lookAndFeel);
    menu.showMenuAsync(menuOptions(*contentComponent, position).withMinimumWidth(30),
                       juce::ModalCallbackFunction::forComponent(pluginMenuResult, this, info));
}

void QelAudioProcessorEditor::showSubMenu(juce::Point<int> position, juce::PopupMenu menu)
{
    juce::PopupMenu::dismissAllActiveMenus();
    setMenuOpen(true);
    menu.setLookAndFeel(&lookAndFeel->lookAndFeel);
    menu.showMenuAsync(menuOptions(*contentComponent, position),
                       juce::ModalCallbackFunction::forComponent(pluginMenuResult, this, PopupInfo{}));
}

void QelAudioProcessorEditor::showToolbarMenu(QeTaskButtonId id)
{
    const auto& bounds = buttonLayouts.at(int32_t(id)).bounds;
    const juce::Point<int> at(int(bounds.x), int(bounds.y));
    switch (id)
    {
        case preferencesMenu:
            showSubMenu(at, buildPreferencesMenu());
            break;
        case diagnosticsMenu:
            showSubMenu(at, buildDiagnosticsMenu());
            break;
        case languageMenu:
            showSubMenu(at, QelPopupMenu::toPopupMenu(buildLanguageMenu()));
            break;
        case midiLearnMenu:
            showSubMenu(at, QelPopupMenu::toPopupMenu(buildMidiLearnMenu()));
            break;
        default:
            break;
    }
}

// ---- results ------------------------------------------------------------

void QelAudioProcessorEditor::pluginMenuResult(int result, QelAudioProcessorEditor* editor, PopupInfo info)
{
    if (editor == nullptr)
        return;
    qelGuarded([&] {
        editor->stopLoadMeasurements();
        editor->setMenuOpen(false);
        if (editor->bannerToolbar)
            editor->bannerToolbar->resetMenuButtons();
        if (info.component != nullptr)
            info.component->resetHoverState();
        if (result > 0)
            editor->performMenuAction(result, info);
    });
}

void QelAudioProcessorEditor::performMenuAction(int result, const PopupInfo& info)
{
    const DecodedMenuItem decoded = decodeMenuItemId(result);
    const int argument = decoded.argument;
    auto flip = [](QelUserPrefs::TogglePref& pref) {
        pref.set(pref.value == QelUserPrefs::Toggle::off ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
        return pref.value == QelUserPrefs::Toggle::on;
    };
    switch (MenuAction(decoded.action))
    {
        case MenuAction::CopyUrl:
            juce::SystemClipboard::copyTextToClipboard(makeSettingsUrl(processor));
            break;
        case MenuAction::PasteUrl:
            pasteSettingsUrl(processor, juce::SystemClipboard::getTextFromClipboard());
            break;
        case MenuAction::ResetAll:
            resetAllToDefaults();
            break;
        case MenuAction::ResetToPreset:
            // Nothing when the recorded preset has gone meanwhile.
            presetController->reselectLastRecordedPreset();
            break;
        case MenuAction::CreatePreset:
            setModalState(2, true, QelModalSettings::forPresetDialog(0));
            break;
        case MenuAction::UpdatePreset:
        {
            QelModalSettings settings = QelModalSettings::forPresetDialog(1);
            settings.set(3, presetController->getLastPresetRecorded().toStdString());
            setModalState(2, true, settings);
            break;
        }
        case MenuAction::ResetToDefault:
            // Written without a gesture: the reset makes no undo step.
            for (const int32_t index : sectionParameters(info))
            {
                const float normalised = convertTo0to1(uint32_t(index), paramDescriptors.at(size_t(index)).defaultValue);
                auto& parameter = processor.getParameterAt(size_t(index));
                parameter.setValue(normalised);
                parameter.sendValueChangedMessageToListeners(normalised);
            }
            break;
        case MenuAction::ShowInManual:
            if (info.elementId.isValid())
            {
                const char* anchor = sketchElement(info.elementId.get()).manualAnchor;
                if (anchor != nullptr && *anchor != '\0')
                    openWebPage(manualUrl + "#" + anchor);
            }
            else
                openWebPage(manualUrl + "#" + paramDescriptors.at(size_t(info.parameterIndex.get())).key);
            break;
        case MenuAction::SetAdvancedPaneDefault:
            prefs.alwaysOpenAdvPane.set(argument != 0 ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
            break;
        case MenuAction::SetKeyboardFocus:
            setDoubleClickKeyEntry(argument);
            break;
        case MenuAction::ToggleMetering:
            productSketch.metering.post(flip(prefs.metering));
            break;
        case MenuAction::ToggleScrolling:
        {
            flip(prefs.scrolling);
            for (auto& c : controls)
                applyScrolling(*c);
            break;
        }
        case MenuAction::ToggleTooltips:
        {
            const bool on = flip(prefs.tooltips);
            for (auto& c : controls)
                c->tooltipsEnabled = on;
            if (hudControl)
                for (auto& button : hudControl->buttons)
                    button->tooltipsEnabled = on;
            for (auto* buttons : {mainToolbar ? &mainToolbar->buttons : nullptr,
                                  bannerToolbar ? &bannerToolbar->buttons : nullptr,
                                  taskButtons ? &taskButtons->buttons : nullptr})
                if (buttons != nullptr)
                    for (auto& [id, button] : *buttons)
                        button->tooltipsEnabled = on;
            if (modalViewer)
                modalViewer->closeButton->tooltipsEnabled = on;
            break;
        }
        case MenuAction::SetGranularity:
            setGranularity(argument);
            break;
        case MenuAction::ToggleHoverMarkers:
        {
            const bool on = flip(prefs.hoverMarkers);
            for (auto& c : controls)
                c->updateStyle({int(resolveLanguage()), colourScheme()}, on);
            break;
        }
        case MenuAction::WindowSize80:
        case MenuAction::WindowSize100:
        case MenuAction::WindowSize120:
        case MenuAction::WindowSize140:
        case MenuAction::WindowSize200:
        {
            static constexpr float sizes[] = {80, 100, 120, 140, 200};
            setWindowScale(sizes[decoded.action - int32_t(MenuAction::WindowSize80)]);
            break;
        }
        case MenuAction::SetLanguage:
        {
            const auto language = QelLanguage::Language(argument);
            if (std::find(supportedLanguages.begin(), supportedLanguages.end(), language) != supportedLanguages.end())
                setLanguage(language);
            break;
        }
        case MenuAction::ToggleParameterLock:
            for (const int32_t index : sectionParameters(info))
                toggleParameterLock(unsigned(index));
            break;
        case MenuAction::SetDarkMode:
            setDarkMode(argument);
            break;
        case MenuAction::ReadManual:
            openWebPage(manualUrl);
            break;
        case MenuAction::SetGPUAcceleration:
            prefs.gpuAcceleration.set(argument != 0 ? QelUserPrefs::GPUValue::enabled : QelUserPrefs::GPUValue::reduced);
            break;
        case MenuAction::ToggleMidiLearn:
            toggleMidiLearn();
            break;
        default:
            // The diagnostics item, and numbers no item produces.
            break;
    }
}

void QelAudioProcessorEditor::stopLoadMeasurements()
{
    for (auto* load : {dspLoad.get(), gpuLoad.get()})
        if (load != nullptr)
        {
            load->enabled.store(false);
            load->percent.store(-1.0f);
        }
}
