// The editor's menus read as data, and what their results do: the plug-in
// menu's sections, the Preferences menu, and the result handler's actions on
// a real processor and editor (no window shown).

#include "EditorWindowFixture.h"

#include "framework/processor/QelPresetController.h"
#include "framework/processor/QelSettingsUrl.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <optional>

namespace
{
using Editor = QelAudioProcessorEditor;

// Flattens one level of a menu to its labels in menu order, so a whole section can be compared
// with one expected vector. A separator becomes "---"; a submenu gives its own title and its
// entries are not listed.
std::vector<std::string> texts(const std::vector<QelMenuItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.isSeparator ? "---" : item.text);
    return out;
}

// Searches depth first and returns the first match. A submenu's own id is skipped but its entries
// are searched, so a leaf is found at whatever depth it sits. The pointer aims into the list
// passed in: used on a temporary list, as in findId(menuAt(background), 3)->enabled, it is good
// until the end of that full expression and no longer.
const QelMenuItem* findId(const std::vector<QelMenuItem>& items, int32_t id)
{
    for (const auto& item : items)
    {
        if (!item.isSubMenu && !item.isSeparator && item.id == id)
            return &item;
        // Runs for plain items too; an item with an empty subMenu gives null at once and the loop
        // goes on to the next sibling.
        if (const QelMenuItem* inner = findId(item.subMenu, id))
            return inner;
    }
    return nullptr;
}

// Looks at the top level alone, unlike findId, so null means that the text is no entry of this
// very menu, even if a submenu holds it. The pointer is bound to the list's lifetime in the same
// way.
const QelMenuItem* findText(const std::vector<QelMenuItem>& items, const std::string& text)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.text == text; });
    return found != items.end() ? &*found : nullptr;
}

// Content coordinates: the middle of Depth, the HUD's noise switch.
const juce::Point<int> onDepth{223, 161}, onHud{490, 140};
} // namespace

// Runs the menu code without a popup: a test builds the item list, reads it, and hands an id to
// the static result handler as a closing menu would. open() builds the editor, so presets, stored
// preferences and a replaced processor have to be in place before it is called.
struct Menus : EditorFixture
{
    // The plug-in menu as a popup click at a content point would build it.
    std::vector<QelMenuItem> menuAt(juce::Point<int> point)
    {
        return editor->pluginMenuItems(editor->findMenuTarget(point, editor->contentComponent.get()));
    }

    // Sets the parameter index and leaves the other fields as constructed. Tests pass {} instead
    // where the click was on no parameter.
    Editor::PopupInfo parameterInfo(int index)
    {
        Editor::PopupInfo info;
        info.parameterIndex.set(index);
        return info;
    }

    // Writes one section with two presets: "d" sets Depth 20 and Wave 30, "o" sets Depth 80 alone.
    // Callers make a new processor afterwards, so that the file exists when that processor is
    // built.
    void writeFactoryPresets()
    {
        writeText(factoryFile, file({section("Factory", {preset("Default", "d", {{Depth, 20.0}, {Wave, 30.0}}),
                                                         preset("Other", "o", {{Depth, 80.0}})})},
                                    "d")
                                   .dump());
    }
};

TEST_F(Menus, IdsDecodeToTheirActionsAndTheInfoItemDoesNothing)
{
    // Each id packs an action and a value into one number. The five pairs agree with (a + v)(a + v
    // + 1) / 2 + v: {9, 0} gives 9 * 10 / 2 = 45, {25, 1} gives 26 * 27 / 2 + 1 = 352, and {26, 0}
    // gives 351. Neighbouring ids can therefore belong to different actions.
    const std::pair<int32_t, DecodedMenuItem> cases[] = {
        {45, {9, 0}}, {36, {8, 0}}, {300, {24, 0}}, {352, {25, 1}}, {351, {26, 0}},
    };
    for (const auto& [id, decoded] : cases)
        EXPECT_EQ(decodeMenuItemId(id), decoded) << id;

    auto& e = open();
    // Both values are taken before the handler runs, since the check is that id 351 leaves them
    // exactly as they were.
    const float depth = processor->getParameterAt(Depth).getValue();
    const int dark = int(e.prefs.darkMode.value);
    Editor::pluginMenuResult(351, &e, parameterInfo(Depth));
    EXPECT_EQ(processor->getParameterAt(Depth).getValue(), depth);
    EXPECT_EQ(int(e.prefs.darkMode.value), dark);
}

TEST_F(Menus, SectionsWithAndWithoutAParameter)
{
    auto& e = open();
    const auto general = menuAt(background);
    // The whole list is compared, so a new, moved or renamed entry has to be entered here too. The
    // quotes hold the recorded preset's name: with preset "o" recorded, a later test reads "Other"
    // between them.
    EXPECT_EQ(texts(general),
              (std::vector<std::string>{"Plugin Settings", "Copy as URL to Clipboard", "Paste From Clipboard",
                                        "Reset All to Defaults", "---", "Presets",
                                        "Reset to \xE2\x80\x9C\xE2\x80\x9D Preset", // empty typographic quotes
                                        "Update \xE2\x80\x9C\xE2\x80\x9D Preset", "Create New Preset", "---",
                                        "General", "Language", "Preferences", "Diagnostics", "MIDI Learn", "---",
                                        "Read Ondalis Manual"}));
    EXPECT_TRUE(general[0].isHeader);
    EXPECT_EQ(general[0].id, -1);
    // This size follows supportedLanguages, so a new language needs no change here. The 10 below
    // is fixed and has to agree with the names listed in PreferencesEntriesInNameOrder.
    EXPECT_EQ(findText(general, "Language")->subMenu.size(), supportedLanguages.size());
    EXPECT_EQ(findText(general, "Preferences")->subMenu.size(), 10u);
    EXPECT_EQ(findId(general, 378)->text, "Read Ondalis Manual");

    const auto depth = menuAt(onDepth);
    // Stops the test before the indexing below, which reaches depth[3].
    ASSERT_GE(depth.size(), 4u);
    EXPECT_EQ(texts(depth)[0], "Depth");
    EXPECT_TRUE(depth[0].isHeader);
    EXPECT_EQ(depth[1].id, 45);
    EXPECT_EQ(depth[2].id, 36);
    EXPECT_EQ(depth[2].text, "Reset to Factory Default Value");
    EXPECT_EQ(depth[3].id, 300);
    // A click on a parameter replaces the general part of the menu. findText sees the top level
    // alone, which is where these two titles stand in the background menu.
    EXPECT_EQ(findText(depth, "General"), nullptr);
    EXPECT_EQ(findText(depth, "Diagnostics"), nullptr);

    // The HUD's switch is no ordinary control hit, yet it has to resolve to a parameter with its
    // title, and without an element id.
    const auto target = e.findMenuTarget(onHud, e.contentComponent.get());
    ASSERT_TRUE(target.info.parameterIndex.isValid());
    EXPECT_EQ(target.info.parameterIndex.get(), 19);
    EXPECT_EQ(target.title, "Tube Noise Gain");
    EXPECT_FALSE(target.info.elementId.isValid());

    // The task button's menu: no search, no parameter section.
    EXPECT_FALSE(e.findMenuTarget(onDepth, nullptr).info.parameterIndex.isValid());
}

TEST_F(Menus, PasteIsEnabledOnlyByTheProductsPathWord)
{
    open();
    struct Case
    {
        const char* clipboard;
        bool enabled;
    };
    const Case cases[] = {
        {"https://www.tarnwell.audio/ondalis/settings?v=3.15.0&rmd=40", true},
        {"ondalis", true},
        {"Ondalis", false},
        {"some notes", false},
        {"", false},
    };
    // Enabling is decided while the list is built, so the clipboard is filled first and the menu
    // built anew for each case. The match is case-sensitive: "ondalis" on its own enables the
    // item, "Ondalis" does not.
    for (const Case& c : cases)
    {
        juce::SystemClipboard::copyTextToClipboard(c.clipboard);
        EXPECT_EQ(findId(menuAt(background), 3)->enabled, c.enabled) << c.clipboard;
    }
}

TEST_F(Menus, TheLockItemIsMissingWhereNoLockApplies)
{
    // Set before the editor opens, so that Tempo's control starts out driven by the host; the
    // assertion below confirms it before the lock rule is tested.
    setReal(TempoSync, 1.0f);
    auto& e = open();
    ASSERT_TRUE(e.controlFor(Tempo)->hostDriven.load());
    // A copy of the item: the menu's list ends with the call.
    auto lockItemOn = [&](unsigned index) -> std::optional<QelMenuItem> {
        QelControl* control = e.controlFor(index);
        // menuAt expects content coordinates, while a control's bounds are its own, hence the
        // conversion before the centre is taken.
        const auto centre = e.contentComponent->getLocalArea(control, control->getLocalBounds()).getCentre();
        const auto items = menuAt(centre);
        // Proves that the point hit the intended control. Without it, a neighbour's menu could
        // make a missing lock item look right.
        EXPECT_EQ(items.at(0).text, paramDescriptors.at(index).name) << index;
        if (const QelMenuItem* item = findId(items, 300))
            return *item;
        return std::nullopt;
    };
    EXPECT_FALSE(lockItemOn(MasterOnOff).has_value());
    EXPECT_FALSE(lockItemOn(Tempo).has_value());
    ASSERT_TRUE(lockItemOn(Depth).has_value());
    EXPECT_FALSE(lockItemOn(Depth)->ticked);

    // The lock item toggles the stored flag; a host-driven Tempo stays unlocked.
    Editor::pluginMenuResult(300, &e, parameterInfo(Depth));
    EXPECT_TRUE(processor->pluginState.getParameterLockStates()[Depth]);
    EXPECT_TRUE(lockItemOn(Depth)->ticked);
    EXPECT_TRUE(e.controlFor(Depth)->isLockShown());
    // Called directly, past the menu that hides the item, to show that toggleParameterLock itself
    // refuses these two parameters.
    e.toggleParameterLock(Tempo);
    e.toggleParameterLock(MasterOnOff);
    EXPECT_FALSE(processor->pluginState.getParameterLockStates()[Tempo]);
    EXPECT_FALSE(processor->pluginState.getParameterLockStates()[MasterOnOff]);
}

TEST_F(Menus, EveryResultClosesTheMenuStateDismissalIncluded)
{
    auto& e = open();
    // 0 is what JUCE reports for a menu dismissed without a choice, 351 is the item that does
    // nothing, and -1 is the id carried by headers.
    for (const int result : {0, 351, -1})
    {
        // The open state is built up again for each result, as the previous round has cleared it.
        e.menuOpen = true;
        // The braces copy two pointers, not the records, so these writes reach the processor's own
        // load figures. 12 is an arbitrary valid reading that makes the return to -1 visible.
        for (const auto& load : {processor->cpuUsage, processor->gpuUsage})
        {
            load->enabled = true;
            load->percent = 12.0f;
        }
        for (const QeTaskButtonId id : {preferencesMenu, diagnosticsMenu, languageMenu, midiLearnMenu})
            e.bannerToolbar->buttons.at(id)->setState(1, false);

        Editor::pluginMenuResult(result, &e, {});
        EXPECT_FALSE(e.menuOpen) << result;
        for (const auto& load : {processor->cpuUsage, processor->gpuUsage})
        {
            EXPECT_FALSE(load->enabled.load()) << result;
            EXPECT_EQ(load->percent.load(), -1.0f) << result;
        }
        for (const QeTaskButtonId id : {preferencesMenu, diagnosticsMenu, languageMenu, midiLearnMenu})
            EXPECT_EQ(e.bannerToolbar->buttons.at(id)->getState(), 0u) << result << " button " << int(id);
    }
}

TEST_F(Menus, ResetToDefaultWritesTheDefaultWithoutAnUndoStep)
{
    auto& e = open();
    setReal(Tempo, 150.0f);
    // Counted after setReal, so whatever that call recorded is already included and the comparison
    // below covers the reset alone.
    const auto undoSets = processor->undoManager->sets.size();
    Editor::pluginMenuResult(36, &e, parameterInfo(Tempo));
    const float d = paramDescriptors[Tempo].defaultValue;
    // The expected value is the default carried to the 0..1 scale by Tempo's curve, written out
    // here instead of calling the product's conversion. The curve gives 0 for 30, (60 - 240) /
    // (-240 - 120) = 0.5 for 120, and 1 for 300.
    EXPECT_FLOAT_EQ(processor->getParameterAt(Tempo).getValue(), (60.0f - 2.0f * d) / (-240.0f - d));
    EXPECT_EQ(processor->undoManager->sets.size(), undoSets);
    // Without a parameter the action has nothing to act on: nothing leaves
    // the handler.
    EXPECT_NO_THROW(Editor::pluginMenuResult(36, &e, {}));
    EXPECT_NO_THROW(Editor::pluginMenuResult(45, &e, {}));
}

TEST_F(Menus, AStaleRecordedPresetMakesResetToPresetDoNothing)
{
    writeFactoryPresets();
    processor = makeProcessor();
    // Names a preset that the factory file lacks. The item is still enabled below, so the action
    // has to cope with a failed lookup by itself.
    processor->pluginState.setLastPresetRecorded("gone-uuid");
    auto& e = open();
    setReal(Depth, 55.0f);
    processor->presetController->modified = true;
    EXPECT_TRUE(findId(menuAt(background), 15)->enabled);
    const float depth = processor->getParameterAt(Depth).getValue();
    EXPECT_NO_THROW(e.performMenuAction(15, {}));
    // Exact equality is right here, as nothing may be written. The check for 80 further down needs
    // a tolerance because the value passes through the 0..1 scale and back.
    EXPECT_EQ(processor->getParameterAt(Depth).getValue(), depth);

    // A preset that exists is selected again, its values with it.
    processor->pluginState.setLastPresetRecorded("o");
    e.performMenuAction(15, {});
    EXPECT_NEAR(convertFrom0to1(Depth, processor->getParameterAt(Depth).getValue()), 80.0f, 0.01f);
    const auto items = menuAt(background);
    EXPECT_EQ(findId(items, 15)->text, "Reset to \xE2\x80\x9COther\xE2\x80\x9D Preset");
}

TEST_F(Menus, PreferencesEntriesInNameOrder)
{
    auto& e = open();
    // The order is alphabetical by the English titles, so a new entry goes where its name falls,
    // not at the end.
    EXPECT_EQ(texts(e.preferencesMenuItems()),
              (std::vector<std::string>{"Advanced Pane", "Control Granularity", "Enable Dark Mode", "Enable Hover Markers",
                                        "Enable Metering", "Enable Scroll Input", "Enable Tooltips", "GPU Acceleration",
                                        "Keyboard Focus", "Window Size"}));

    // A pending acceleration choice is marked on the ticked item.
    ASSERT_EQ(e.gpuAcceleration, 1);
    Editor::pluginMenuResult(406, &e, {});
    // Copies the submenu out, because the list returned by preferencesMenuItems ends with this
    // statement and a pointer into it would dangle.
    const auto gpu = findText(e.preferencesMenuItems(), "GPU Acceleration")->subMenu;
    EXPECT_EQ(texts(gpu), (std::vector<std::string>{"Enabled", "Reduced (Reopen to Update)"}));
    EXPECT_FALSE(gpu[0].ticked);
    EXPECT_TRUE(gpu[1].ticked);
}

TEST_F(Menus, ACustomWindowSizeIsShownAndMenuSizesRound)
{
    // 110 is none of the five offered sizes, which is what adds the separator and the custom
    // entry: 5 + 1 + 1 = 7. The scale is stored before open(), so the editor starts with it.
    setUIScale(110);
    auto& e = open();
    const auto sizes = findText(e.preferencesMenuItems(), "Window Size")->subMenu;
    ASSERT_EQ(sizes.size(), 7u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(sizes[i].ticked) << sizes[i].text;
    EXPECT_EQ(sizes[0].id, 171);
    EXPECT_EQ(sizes[4].id, 253);
    EXPECT_TRUE(sizes[5].isSeparator);
    EXPECT_EQ(sizes[6].text, "Custom (1.1x)");
    // The custom entry reports the current size and cannot be chosen: it is ticked but disabled,
    // and has the same id of -1 as a header.
    EXPECT_EQ(sizes[6].id, -1);
    EXPECT_FALSE(sizes[6].enabled);
    EXPECT_TRUE(sizes[6].ticked);

    struct Case
    {
        float asked;
        int stored, width;
    };
    // The scale is rounded to the nearest whole percent before it is stored: 99.5 gives 100 and
    // 119.5 gives 120, where cutting off the fraction would give 99 and 119. The width has to
    // match the stored figure, not the one asked for.
    for (const Case c : {Case{99.5f, 100, 534}, Case{100.4f, 100, 534}, Case{119.5f, 120, 640}})
    {
        e.setWindowScale(c.asked);
        EXPECT_EQ(e.prefs.uiScale.value, c.stored) << c.asked;
        EXPECT_EQ(e.getWidth(), c.width) << c.asked;
        // The look and feel keeps its own atomic copy of the scale, which has to change along with
        // the preference.
        EXPECT_EQ(e.lookAndFeel->lookAndFeel.uiScalePercent.load(), c.stored) << c.asked;
    }
    Editor::pluginMenuResult(253, &e, {});
    EXPECT_EQ(e.prefs.uiScale.value, 200);
    EXPECT_TRUE(findText(e.preferencesMenuItems(), "Window Size")->subMenu[4].ticked);
}

TEST_F(Menus, TheDarkModeSwitchTurnsAutoOn)
{
    {
        // A separate preferences object stores the automatic mode and is gone before the editor
        // opens, so the editor finds the value already stored.
        QelUserPrefs prefs;
        prefs.darkMode.set(QelUserPrefs::DarkModeValue::automatic);
    }
    auto& e = open();
    // The items live as long as the list they were found in.
    auto items = e.preferencesMenuItems();
    const QelMenuItem* item = findText(items, "Enable Dark Mode");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->ticked);
    // Uses the item's own id, as the id depends on the current mode: once dark mode is on, the
    // same entry carries 325, which switches it off.
    Editor::pluginMenuResult(item->id, &e, {});
    EXPECT_EQ(e.prefs.darkMode.value, QelUserPrefs::DarkModeValue::on);
    EXPECT_EQ(QelUserPrefs().darkMode.value, QelUserPrefs::DarkModeValue::on) << "stored for the next window";
    EXPECT_EQ(e.colourScheme(), 1);
    // Assigning a new list invalidates the old item pointer, so the entry is looked up again
    // before it is used.
    items = e.preferencesMenuItems();
    item = findText(items, "Enable Dark Mode");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ticked);
    EXPECT_EQ(item->id, 325);
    Editor::pluginMenuResult(325, &e, {});
    EXPECT_EQ(e.colourScheme(), 0);
}

TEST_F(Menus, ResetAllKeepsLockedValuesAndClearsTheLocks)
{
    writeFactoryPresets();
    processor = makeProcessor();
    auto& e = open();
    // Both values differ from the "Default" preset's 20 and 30. After the reset, the locked Depth
    // must still read 70 while Wave goes from 90 to 30.
    setReal(Depth, 70.0f);
    setReal(Wave, 90.0f);
    e.toggleParameterLock(Depth);
    ASSERT_TRUE(processor->pluginState.getParameterLockStates()[Depth]);
    processor->presetController->modified = true;
    Editor::pluginMenuResult(6, &e, {});
    EXPECT_NEAR(convertFrom0to1(Depth, processor->getParameterAt(Depth).getValue()), 70.0f, 0.01f);
    EXPECT_NEAR(convertFrom0to1(Wave, processor->getParameterAt(Wave).getValue()), 30.0f, 0.01f);
    // The lock protects its value during this one reset and is then released, in the stored flags
    // as well as on the control.
    const auto locks = processor->pluginState.getParameterLockStates();
    EXPECT_EQ(std::count(locks.begin(), locks.end(), true), 0);
    EXPECT_FALSE(e.controlFor(Depth)->isLockShown());
}

TEST_F(Menus, ResultsChangeTheirPreferenceAndTheWindowFollows)
{
    auto& e = open();
    using Toggle = QelUserPrefs::Toggle;
    // The ids below lead to fixed expectations, so the starting values are checked first;
    // otherwise an "off" could have been there from the beginning.
    ASSERT_EQ(e.prefs.metering.value, Toggle::on);
    ASSERT_EQ(e.prefs.tooltips.value, Toggle::on);

    Editor::pluginMenuResult(91, &e, {});
    EXPECT_EQ(e.prefs.metering.value, Toggle::off);

    // The same id is sent twice. The first result turns the stored preference off; after the
    // second, scrolling is enabled on controls of kinds 0, 6 and 13 and disabled on the others.
    Editor::pluginMenuResult(105, &e, {});
    EXPECT_EQ(e.prefs.scrolling.value, Toggle::off);
    Editor::pluginMenuResult(105, &e, {});
    for (auto& c : e.controls)
    {
        const int kind = c->descriptor.controlKind;
        EXPECT_EQ(c->scrollingEnabled.load(), kind == 0 || kind == 6 || kind == 13) << c->index;
    }

    // One preference has to reach four separate holders: the panel controls, the banner's buttons,
    // the task buttons and the dialogs' close button. Each has its own flag.
    Editor::pluginMenuResult(120, &e, {});
    EXPECT_FALSE(e.controlFor(Depth)->tooltipsEnabled.load());
    EXPECT_FALSE(e.bannerToolbar->buttons.at(zoomIn)->tooltipsEnabled);
    EXPECT_FALSE(e.taskButtons->buttons.at(advancedControls)->tooltipsEnabled);
    EXPECT_FALSE(e.modalViewer->closeButton->tooltipsEnabled) << "the dialogs' close button";

    Editor::pluginMenuResult(154, &e, {});
    EXPECT_EQ(e.prefs.granularity.value, QelUserPrefs::GranularityValue::coarse);
    EXPECT_EQ(e.controlFor(Depth)->granularityPref.load(), 1);

    // Key entry by double click also gives up keyboard focus, in the editor and on clicks at a
    // control, so both are checked along with the preference.
    Editor::pluginMenuResult(92, &e, {});
    EXPECT_EQ(e.prefs.doubleClickKeyEntry.value, QelUserPrefs::KeyEntryValue::doubleClick);
    EXPECT_FALSE(e.getWantsKeyboardFocus());
    EXPECT_EQ(e.controlFor(Depth)->doubleClickEntry, 1);
    EXPECT_FALSE(e.controlFor(Depth)->getMouseClickGrabsKeyboardFocus());

    Editor::pluginMenuResult(79, &e, {});
    EXPECT_EQ(e.prefs.alwaysOpenAdvPane.value, Toggle::on);

    // menuItemId builds the id from action and value, the reverse of decodeMenuItemId, so the test
    // does not depend on a language's number.
    Editor::pluginMenuResult(menuItemId(MenuAction::SetLanguage, QelLanguage::French), &e, {});
    EXPECT_EQ(e.resolveLanguage(), QelLanguage::French);
    // A language the product does not offer is ignored.
    Editor::pluginMenuResult(menuItemId(MenuAction::SetLanguage, QelLanguage::Hebrew), &e, {});
    EXPECT_EQ(e.prefs.language.value, QelLanguage::French);

    Editor::pluginMenuResult(435, &e, {});
    EXPECT_TRUE(processor->midiLearnArmed.load());
    EXPECT_NE(e.midiLearnOverlay, nullptr);
}

TEST(EditorMenuHeader, IsATitledItemWithoutAnAction)
{
    juce::PopupMenu menu;
    Editor::addMenuHeader(menu, "Plugin Settings");
    // Reads the finished JUCE menu back, which shows what addMenuHeader really added: one item,
    // and nothing after it.
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, -1);
    EXPECT_EQ(it.getItem().text, "Plugin Settings");
    // The cast gives null for any other component type, so the assertion below also covers a
    // header drawn by the wrong class.
    auto* header = dynamic_cast<QelPopupMenu::Header*>(it.getItem().customComponent.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getName(), "Plugin Settings");
    EXPECT_FALSE(it.next());
}
