// The preset browser view: keeping the current preset in view, the preset
// menu's items and results, the shortcuts and the coalesced rebuild.

#include "GLTestWindow.h"
#include "PresetUiFixture.h"

#include "framework/editor/QelPresetView.h"

namespace
{
// Runs the preset browser view on a user file long enough to scroll, and checks the viewport
// position, the menu contents, the requests it sends and which list object it holds. Applying a
// preset moves the viewport at once, whereas a reload only queues a rebuild, so the reload tests
// run the message loop before they expect a new list. Menu choices and shortcuts send dialog
// settings through signals, which Requests records. Some tests set the controller's hasCurrent
// flag or its record reader directly to reach states without a usable preset.
struct View : PresetUiFixture
{
    // Forty user presets, one factory section.
    void writeLongFiles()
    {
        // The number in a uuid equals the preset's index, so "u30" is index 30. The entry with an
        // empty uuid comes last, at index 40.
        nlohmann::json many = nlohmann::json::array();
        for (int i = 0; i < 40; ++i)
            many.push_back(preset("Preset " + std::to_string(i), "u" + std::to_string(i)));
        many.push_back(preset("No uuid", ""));
        writeText(userFile, file({section("Mine", many)}).dump());
        writeText(factoryFile, file({section("Factory", {preset("G", "g"), preset("H", "h")})}).dump());
    }

    std::unique_ptr<QelPresetView> makeView()
    {
        auto view = std::make_unique<QelPresetView>(controller);
        // At 352 high the view cannot show all 41 user rows: even at 14 pixels a row they would
        // need 574. That leaves presets above and below the visible part to scroll to.
        view->setBounds(0, 0, 472, 352);
        return view;
    }

    // Keeps the requests in the order they came, so a test can tell from an unchanged count that a
    // call asked for nothing.
    struct Requests : QelSignals::Trackable
    {
        std::vector<QelModalViewer::ModalSettings> dialogs;
        int closes = 0;
        void dialog(QelModalViewer::ModalSettings s) { dialogs.push_back(std::move(s)); }
        void close() { ++closes; }
    };

    // Lists a menu as pairs of text and enabled state. An item with id -1 is entered as "header",
    // which leaves its real text out of the comparisons.
    static std::vector<std::pair<juce::String, bool>> items(const juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, bool>> out;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            out.emplace_back(it.getItem().itemID == -1 ? "header" : it.getItem().text, it.getItem().isEnabled);
        return out;
    }
};

// Gives a row's area in the list's coordinates, which the viewport's view area uses too. Row
// bounds count from their header, so the header's y is added. An index without a row gives an
// empty rectangle at 0, 0.
juce::Rectangle<int> rowArea(QelPresetView& view, unsigned index)
{
    for (const auto& header : view.list->headers)
        for (const auto& row : header->rows)
            if (row->presetIndex == int32_t(index))
                return row->getBounds().translated(0, header->getY());
    return {};
}
} // namespace

TEST_F(View, TheCurrentRowScrollsIntoViewFromBelowAndAboveAndStaysWhenInside)
{
    writeLongFiles();
    load();
    controller->applyPreset(0, 1, true);
    auto view = makeView();
    EXPECT_EQ(view->viewport.getViewArea().getY(), 0);

    ASSERT_TRUE(controller->applyPreset(30, 1, true)); // below
    // The view scrolls no further than needed: for a row below it, the two lower edges meet.
    EXPECT_EQ(view->viewport.getViewArea().getBottom(), rowArea(*view, 30).getBottom());
    const int afterBelow = view->viewport.getViewArea().getY();
    EXPECT_GT(afterBelow, 0);

    ASSERT_TRUE(controller->applyPreset(28, 1, true)); // inside
    EXPECT_EQ(view->viewport.getViewArea().getY(), afterBelow);

    ASSERT_TRUE(controller->applyPreset(2, 1, true)); // above
    // For a row above the view the upper edges meet instead.
    EXPECT_EQ(view->viewport.getViewArea().getY(), rowArea(*view, 2).getY());

    view->scrollToPreset(1000); // no such row: the top
    EXPECT_EQ(view->viewport.getViewArea().getY(), 0);

    // A rebuild shows the current row; without a current preset it stays at the top.
    ASSERT_TRUE(controller->applyPreset(30, 1, true));
    view->refreshList(false);
    EXPECT_EQ(view->viewport.getViewArea().getBottom(), rowArea(*view, 30).getBottom());
    // currentIndex is still 30 here, so the flag alone has to keep the new list from scrolling to
    // that row.
    controller->hasCurrent = false;
    view->refreshList(false);
    EXPECT_EQ(view->viewport.getViewArea().getY(), 0);
    controller->hasCurrent = true;
}

TEST_F(View, MenuItemsFollowThePresetAndUnusableActionsAreDisabled)
{
    writeLongFiles();
    load();
    auto view = makeView();
    std::string actsOn;
    const auto factory = items(view->buildPresetMenu(std::string("g"), actsOn));
    // A factory preset has no editing entries at all, while a uuid that cannot be resolved, as
    // below, keeps them but disabled.
    EXPECT_EQ(factory, (std::vector<std::pair<juce::String, bool>>{{"header", true}, {"Make Default", true}}));

    ASSERT_TRUE(controller->applyPreset(3, 1, true));
    const auto user = items(view->buildPresetMenu(std::string("u3"), actsOn));
    EXPECT_EQ(user, (std::vector<std::pair<juce::String, bool>>{
                        {"header", true}, {"Make Default", true}, {"Edit", true}, {"Update", true}, {"Delete", true}}));

    using Items = std::vector<std::pair<juce::String, bool>>;
    const Items none{{"header", true}, {"Make Default", false}, {"Edit", false}, {"Update", false}, {"Delete", false}};
    // The user file does hold a preset with an empty uuid, and the empty string must not find it.
    EXPECT_EQ(items(view->buildPresetMenu(std::string(""), actsOn)), none);        // uuid-less
    EXPECT_EQ(items(view->buildPresetMenu(std::string("gone"), actsOn)), none);    // names nothing
    // Without a uuid the menu is about the current preset, so the flag is cleared before the call.
    controller->hasCurrent = false;
    EXPECT_EQ(items(view->buildPresetMenu(TWLChecked<std::string>(), actsOn)), none); // no current preset
    controller->hasCurrent = true;
}

TEST_F(View, MenuResultsAskForDialogsOnlyForPresetsThatStillExist)
{
    writeLongFiles();
    load();
    auto view = makeView();
    Requests requests;
    view->dialogRequested.connect(&Requests::dialog, &requests);
    auto& button = *view->cornerButtons[0].button;

    // The hover flag tells the outcomes apart: result 0, which JUCE reports for a dismissed menu,
    // leaves it set, and choosing Edit clears it.
    button.stagedData().hovered = true;
    QelPresetView::presetMenuResult(0, view.get(), "u3"); // dismissed
    EXPECT_TRUE(button.stagedData().hovered);
    EXPECT_TRUE(requests.dialogs.empty());

    QelPresetView::presetMenuResult(QelPresetView::edit, view.get(), "u3");
    ASSERT_EQ(requests.dialogs.size(), 1u);
    // The first value is the kind of dialog: 2 for edit here, 1 for update and 3 for delete in the
    // shortcut test. The fourth is the uuid, which still names the preset if a reload shifts the
    // indices.
    EXPECT_EQ(int(requests.dialogs[0].values.at(0)), 2);
    EXPECT_EQ(requests.dialogs[0].values.at(3).toString(), "u3");
    EXPECT_FALSE(button.stagedData().hovered);

    // A menu answers later, when the preset or even the view may be gone. These three calls have
    // to return without adding a dialog.
    QelPresetView::presetMenuResult(QelPresetView::remove, view.get(), "gone");
    QelPresetView::presetMenuResult(QelPresetView::update, view.get(), "g"); // factory
    QelPresetView::presetMenuResult(QelPresetView::remove, nullptr, "u3");   // view deleted
    EXPECT_EQ(requests.dialogs.size(), 1u);

    // Unlike update, making a preset the default works for factory presets too.
    QelPresetView::presetMenuResult(QelPresetView::makeDefault, view.get(), "g");
    EXPECT_EQ(controller->presets[controller->defaultIndex].uuid, "g");
    // An empty uuid leaves the default at "g" and does not pick the preset stored without one.
    QelPresetView::presetMenuResult(QelPresetView::makeDefault, view.get(), "");
    EXPECT_EQ(controller->presets[controller->defaultIndex].uuid, "g");
}

TEST_F(View, ShortcutsActOnUserPresetsAndPassTheRestOn)
{
    writeLongFiles();
    load();
    auto view = makeView();
    Requests requests;
    view->dialogRequested.connect(&Requests::dialog, &requests);
    view->closeRequested.connect(&Requests::close, &requests);
    juce::String recorded;
    // The capture is by reference, so assigning recorded further down changes what the controller
    // reads without setting the function again.
    controller->readLastPresetRecorded = [&] { return recorded; };

    // A factory preset is current: e, u and Delete pass on.
    recorded = "g";
    controller->applyPreset(controller->findPresetIndex("g").get(), 1, true);
    ASSERT_EQ(controller->presets[controller->currentIndex].uuid, "g");
    for (const auto& key : {juce::KeyPress('e', {}, 'e'), juce::KeyPress('u', {}, 'u'),
                            juce::KeyPress(juce::KeyPress::deleteKey), juce::KeyPress(juce::KeyPress::backspaceKey)})
        EXPECT_FALSE(view->keyPressed(key));
    EXPECT_TRUE(requests.dialogs.empty());

    recorded = "u5";
    ASSERT_TRUE(controller->applyPreset(5, 1, true));
    // Plain n is taken below; with Shift the same key is passed on.
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('N', juce::ModifierKeys::shiftModifier, 'N')));
    EXPECT_TRUE(view->keyPressed(juce::KeyPress('u', {}, 'u')));
    EXPECT_TRUE(view->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_TRUE(view->keyPressed(juce::KeyPress('n', {}, 'n')));
    ASSERT_EQ(requests.dialogs.size(), 3u);
    // The dialogs lie in the order of the keys: update, delete, then the one n asks for.
    EXPECT_EQ(int(requests.dialogs[0].values.at(0)), 1);
    EXPECT_EQ(int(requests.dialogs[1].values.at(0)), 3);
    EXPECT_EQ(requests.dialogs[2], QelModalViewer::ModalSettings::forPresetDialog(0));

    // The record names no preset any more: nothing is asked for.
    recorded = "gone";
    // The current preset is still "u5", which could be edited, so the refusal shows that e goes by
    // the record and not by currentIndex.
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('e', {}, 'e')));
    // f counts as handled even now, yet it adds no dialog.
    EXPECT_TRUE(view->keyPressed(juce::KeyPress('f', {}, 'f')));
    EXPECT_EQ(requests.dialogs.size(), 3u);

    controller->hasCurrent = false;
    // Escape needs no current preset, while e is passed on without one.
    EXPECT_TRUE(view->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(requests.closes, 1);
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('e', {}, 'e')));
    controller->hasCurrent = true;
}

TEST_F(View, ReloadsInABurstRebuildTheListOnce)
{
    writeLongFiles();
    load();
    auto view = makeView();
    // Holding the old list keeps it alive, so a new list cannot get the same address and the
    // pointer comparisons stay meaningful.
    const auto first = view->list;
    for (int i = 0; i < 3; ++i)
        controller->loadPresets();
    EXPECT_EQ(view->list, first); // not before the message loop runs
    std::shared_ptr<QelPresetComponent> rebuilt;
    bool marked = false;
    // Messages run in the order they were posted. This one comes after a rebuild queued by the
    // reloads, so once it has run that rebuild is done.
    juce::MessageManager::callAsync([&] { marked = true; });
    ASSERT_TRUE(dispatchUntil([&] { return marked; }));
    rebuilt = view->list;
    EXPECT_NE(rebuilt, first);
    // A second round catches a further rebuild that was queued while the first one ran.
    bool again = false;
    juce::MessageManager::callAsync([&] { again = true; });
    ASSERT_TRUE(dispatchUntil([&] { return again; }));
    EXPECT_EQ(view->list, rebuilt);
}

TEST_F(View, ShowingTheBrowserReadsTheFilesAgain)
{
    writeLongFiles();
    load();
    auto view = makeView();
    view->setVisible(false);
    // Written while the view is hidden and without telling the controller, so showing the view is
    // what has to bring the change in.
    writeText(userFile, file({section("Mine", {preset("Written elsewhere", "w")})}).dump());
    view->setVisible(true);
    // Taken after setVisible, which works because the rebuild waits for the message loop: at this
    // point the view still holds the old list.
    const auto before = view->list;
    ASSERT_TRUE(dispatchUntil([&] { return view->list != before; }));
    // One section from the new user file and one from the factory file, which was left as it was.
    ASSERT_EQ(view->list->headers.size(), 2u);
    EXPECT_EQ(view->list->headers[0]->rows[0]->name, "Written elsewhere");
}
