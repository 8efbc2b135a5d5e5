// The five preset dialogs against real preset files: what each commit writes,
// the default rule, the Replace road through the dialogs' signals, and every
// refusal of the preset controller shown in the dialog, which stays open.

#include "PresetDialogFixture.h"

#include "framework/processor/QelSettingsUrl.h"

#include <gtest/gtest.h>

namespace
{
using Dialogs = PresetDialogFixture;

TEST_F(Dialogs, EachKindBuildsItsDialogWithItsTitleAndOthersBuildNone)
{
    struct Case
    {
        int kind;
        std::string uuid, title;
    };
    // The Replace case opens with an empty name, yet its title says B: the title comes from the
    // preset with that uuid, not from the name in the settings. A uuid that matches nothing gives
    // the word None in Delete.
    const std::vector<Case> cases{
        {0, "", "Create New Preset"},
        {1, "a", "Update \u201C" "A\u201D"},
        {2, "a", "Edit \u201C" "A\u201D"},
        {3, "g", "Delete \u201CG\u201D?"},
        {4, "b", "Replace \u201C" "B\u201D?"},
        // A uuid no preset has is not an error where nothing needs the preset.
        {3, "gone", "Delete \u201CNone\u201D?"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        auto d = open(c.kind, c.uuid);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(titleOf(*d), c.title);
        EXPECT_NE(d->message, nullptr) << "every dialog can show a refusal";
    }
    // An unknown kind yields null and does not throw, unlike the missing values tested below.
    for (const int kind : {-1, 5, 99})
        EXPECT_EQ(buildPresetDialog(controller, url, QelModalSettings::forPresetDialog(kind), values), nullptr);

    // True only for the one expected message. No exception, or a runtime_error with another text,
    // gives false; an exception of another type leaves the lambda and fails the test.
    const auto throwsNotValid = [&](const QelModalSettings& s) {
        try
        {
            buildPresetDialog(controller, url, s, values);
        }
        catch (const std::runtime_error& e)
        {
            return std::string(e.what()) == "TWLChecked: value not valid";
        }
        return false;
    };
    // With an empty value map there is not even a kind to choose a dialog by, so building throws
    // before it could return null.
    EXPECT_TRUE(throwsNotValid(QelModalSettings{true, {}})) << "no kind";
    EXPECT_TRUE(throwsNotValid(QelModalSettings::forPresetDialog(1))) << "Update without a uuid";
    // Edit fills its fields from the preset, so a uuid without one already throws while the dialog
    // is built. Delete with the same uuid opened above.
    EXPECT_TRUE(throwsNotValid(settingsFor(2, "gone"))) << "Edit of a preset that is not there";
}

TEST_F(Dialogs, SaveWritesTheValuesOfItsOpeningAndGoesBackOneLevel)
{
    auto d = open(0);
    auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
    // The field shows the URL made when the files were loaded, from the same values the dialog was
    // given.
    EXPECT_EQ(save.urlField->editor->getText(), url);
    // Automation after the dialog opened is not what gets saved.
    processor->getParameterAt(7).setValueNotifyingHost(0.9f);
    save.nameField->editor->setText("Snapshot");
    save.notesField->editor->setText("kept");
    save.commit();

    // One level back closes just this dialog.
    EXPECT_EQ(recorder.dismissals, std::vector<unsigned>{1});
    const auto written = userPreset("Snapshot");
    ASSERT_FALSE(written.is_null());
    EXPECT_EQ(written.at("note"), "kept");
    EXPECT_EQ(written.at("url"), url.toStdString());
    // Parameter 7 has moved to 0.9 by now, so a match with values[7] shows that the opening
    // snapshot was written. Values are stored under the parameter index as a text key.
    EXPECT_FLOAT_EQ(written.at("values").at("7").get<float>(), values[7]);
    // Saving also selects the new preset: currentIndex points at it in the controller's list.
    EXPECT_EQ(controller->presets[controller->currentIndex].name, "Snapshot");

    // Update writes the same snapshot, under the preset's own name and note.
    auto u = open(1, "a");
    // Moved again, to 0.1, between opening and commit, so Update cannot match by reading the live
    // parameter.
    processor->getParameterAt(7).setValueNotifyingHost(0.1f);
    u->commit();
    EXPECT_EQ(recorder.dismissals, (std::vector<unsigned>{1, 1}));
    EXPECT_FLOAT_EQ(userPreset("A").at("values").at("7").get<float>(), values[7]);
    // Update changes the preset in place; a new uuid would break references to it, such as the
    // default.
    EXPECT_EQ(userPreset("A").at("uuid"), "a");
}

TEST_F(Dialogs, SaveTakesNamesAsTypedAndRefusesOnlyAnEmptyOne)
{
    auto d = open(0);
    auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
    const std::string before = readText(userFile);
    // The name field is still empty here, so this commit must stop before it reaches the file.
    save.commit();
    EXPECT_EQ(save.message->getText(), "Preset name is required");
    EXPECT_TRUE(recorder.dismissals.empty());
    EXPECT_TRUE(recorder.requests.empty());
    // Comparing the whole text also catches a rewrite that would leave the presets equal but
    // change the bytes.
    EXPECT_EQ(readText(userFile), before);

    // Spaces only, right-to-left, CJK and emoji: saved as they are; a name
    // differing from an existing one only in case is another name.
    for (const std::string name : {"   ", "\u0646\u063A\u0645\u0629 \u0647\u0627\u062F\u0626\u0629",
                                   "\u6CE2\u52D5 \u30C8\u30EC\u30E2\u30ED", "Pulse \U0001F3B8\u2728", "a"})
    {
        SCOPED_TRACE(name);
        auto again = open(0);
        auto& s = dynamic_cast<QelPresetSaveModal&>(*again);
        // The literals are UTF-8 bytes; constructing a juce::String from the plain char pointer
        // would not decode them.
        s.nameField->editor->setText(juce::String::fromUTF8(name.c_str()));
        s.commit();
        // A request would mean the name was taken for an existing one. This matters for "a", which
        // must not be matched with the fixture's "A".
        EXPECT_TRUE(recorder.requests.empty());
        EXPECT_FALSE(userPreset(name).is_null());
        EXPECT_EQ(controller->presets[controller->currentIndex].name.toStdString(), name);
    }

    // A name pasted with line breaks arrives on one line.
    auto pasted = open(0);
    auto& p = dynamic_cast<QelPresetSaveModal&>(*pasted);
    juce::SystemClipboard::copyTextToClipboard("Two\nLines\nHere");
    // Goes through the field's own key handling, because setText would bypass the paste path where
    // line breaks become spaces. A true result means that the field used the key.
    ASSERT_TRUE(p.nameField->editor->keyPressed(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 'v')));
    EXPECT_EQ(p.nameField->editor->getText(), "Two Lines Here");
    p.commit();
    EXPECT_FALSE(userPreset("Two Lines Here").is_null());
}

TEST_F(Dialogs, AnExistingNameGoesThroughReplace)
{
    struct Case
    {
        std::string name, uuid;
        bool makeDefault;
    };
    // A user preset, and a factory preset whose user copy gets its own uuid.
    for (const Case& c : {Case{"B", "b", false}, Case{"G", "g", true}})
    {
        SCOPED_TRACE(c.name);
        // A fresh recorder empties both lists, so the counts below start from zero in each case.
        recorder = {};
        auto d = open(0);
        auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
        save.nameField->editor->setText(c.name);
        save.notesField->editor->setText("replaced");
        save.makeDefaultBox->child->setState(c.makeDefault ? 1u : 0u, false);
        const std::string before = readText(userFile);
        save.commit();
        // With a taken name Save only sends a request; the write is left to Replace.
        EXPECT_EQ(readText(userFile), before) << "Save itself writes nothing";
        EXPECT_TRUE(recorder.dismissals.empty());
        // An ASSERT, because the next line reads element 0 and may not run on an empty list.
        ASSERT_EQ(recorder.requests.size(), 1u);
        const QelModalSettings request = recorder.requests[0];
        // The request carries its data by key: 0 is the dialog kind, 1 the name, 2 the note, 3 the
        // uuid of the preset to be replaced and 4 the default box.
        EXPECT_EQ(int(request.values.at(0)), 4);
        EXPECT_EQ(request.getText(3).get(), c.uuid);
        EXPECT_EQ(request.getText(1).get(), c.name);
        EXPECT_EQ(request.getText(2).get(), "replaced");
        EXPECT_EQ(bool(request.values.at(4)), c.makeDefault);

        // The editor opens what was asked for; its commit goes back past Save.
        auto replace = buildPresetDialog(controller, url, request, values);
        ASSERT_NE(dynamic_cast<QelPresetReplaceModal*>(replace.get()), nullptr);
        EXPECT_EQ(titleOf(*replace), "Replace \u201C" + c.name + "\u201D?");
        recorder.watch(*replace);
        replace->commit();
        // Two levels: Replace itself and the Save dialog under it, whose work is done as well.
        EXPECT_EQ(recorder.dismissals, std::vector<unsigned>{2});
        const auto written = userPreset(c.name);
        ASSERT_FALSE(written.is_null());
        EXPECT_EQ(written.at("note"), "replaced");
        const juce::String copy = juce::String(written.at("uuid").get<std::string>());
        // Both sides must agree. For B the user preset is overwritten and keeps uuid b, so both
        // are true; for G the new user preset has a uuid other than g, so both are false.
        EXPECT_EQ(copy == juce::String(c.uuid), c.name == "B");
        // Looked up by uuid and not by name, since after the second case a user preset and a
        // factory preset are both called G.
        const unsigned copyIndex = controller->findPresetIndex(copy).get();
        EXPECT_EQ(controller->currentIndex, copyIndex);
        // For B the box was clear, so the default must be another preset; for G it was ticked, so
        // the default must be the new user copy and not the factory G.
        EXPECT_EQ(controller->defaultIndex == copyIndex, c.makeDefault) << "the default follows the box";
    }
    // The factory preset is still there to select.
    EXPECT_EQ(controller->presets[controller->findPresetIndex("g").get()].isUser, 0);

    // Cancelling Replace goes back one level, to a Save dialog built afresh.
    recorder = {};
    auto replace = open(4, "a", "A");
    replace->cancel();
    // One level only, against the two of a commit: the user returns to Save and can choose another
    // name.
    EXPECT_EQ(recorder.dismissals, std::vector<unsigned>{1});
    auto fresh = open(0);
    EXPECT_TRUE(dynamic_cast<QelPresetSaveModal&>(*fresh).nameField->editor->getText().isEmpty());
}

TEST_F(Dialogs, TheMakeDefaultBoxFollowsTheDefaultRule)
{
    struct Case
    {
        const char* what;
        int kind;
        std::string uuid;
        // A uuid, made the default before the dialog opens.
        std::string defaultBefore;
        bool boxShown; // Edit: the box as the dialog opens
        bool ticked;
        // A uuid as well, except for "New", which stands for the name of the preset just saved.
        std::string defaultAfter;
    };
    // Clearing the box on the default preset hands the default to the first factory preset, g.
    // Clearing it on a preset that is not the default changes nothing, so b stays. When g itself
    // is cleared, the rule leads back to g.
    const std::vector<Case> cases{
        {"new preset made default", 0, "", "g", false, true, "New"},
        {"edit: box cleared on the default", 2, "a", "a", true, false, "g"},
        {"edit: box cleared elsewhere", 2, "a", "b", false, false, "b"},
        {"edit: box ticked", 2, "b", "a", false, true, "b"},
        {"edit: first factory preset stays default", 2, "g", "g", true, false, "g"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before open, because Edit sets its box from the default that holds at that
        // moment. It also makes the cases independent of the default the previous one left.
        ASSERT_TRUE(controller->setDefaultPreset(controller->findPresetIndex(juce::String(c.defaultBefore)).get()).wasOk());
        auto d = open(c.kind, c.uuid);
        QelTextButton* box = nullptr;
        if (auto* edit = dynamic_cast<QelPresetEditModal*>(d.get()))
        {
            box = edit->makeDefaultBox->child.get();
            EXPECT_EQ(box->getState() == 1, c.boxShown);
        }
        else
        {
            auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
            // Save needs a name, or the commit would be refused and the default never touched.
            save.nameField->editor->setText("New");
            box = save.makeDefaultBox->child.get();
        }
        box->setState(c.ticked ? 1u : 0u, false);
        d->commit();
        // A refusal would show its text here. Checking it separates a refused commit from a
        // default that rightly stayed the same.
        EXPECT_EQ(d->message->getText(), "");
        const auto& preset = controller->presets[controller->defaultIndex];
        // The uuid of a newly saved preset is not known in advance, so that case compares the name
        // and the others the uuid.
        EXPECT_EQ(c.defaultAfter == "New" ? preset.name.toStdString() : preset.uuid.toStdString(), c.defaultAfter);
    }
}

TEST_F(Dialogs, EditAndDeleteChangeOnlyTheirPreset)
{
    auto d = open(2, "a");
    auto& edit = dynamic_cast<QelPresetEditModal&>(*d);
    EXPECT_EQ(edit.nameField->editor->getText(), "A");
    EXPECT_EQ(edit.notesField->editor->getText(), "note of a");
    // Filling the field must not leave the caret at the end or the text selected, where the first
    // key would replace the name.
    EXPECT_EQ(edit.nameField->editor->getCaretPosition(), 0);
    EXPECT_TRUE(edit.nameField->editor->getHighlightedRegion().isEmpty());

    edit.nameField->editor->setText("");
    edit.commit();
    // The same dialog is used again below: a refusal leaves it open and ready for a corrected
    // name.
    EXPECT_EQ(edit.message->getText(), "Preset name is required");

    // Arabic and emoji in name and note come back as written.
    const juce::String name = juce::String::fromUTF8("\u0646\u0628\u0636 \U0001F30A");
    const juce::String note = juce::String::fromUTF8("\u6162\u3044 \u2014 line one\nline two");
    edit.nameField->editor->setText(name);
    edit.notesField->editor->setText(note);
    edit.commit();
    EXPECT_EQ(recorder.dismissals, std::vector<unsigned>{1});
    // The preset is found under its new name with its old uuid, so this was a rename and not a new
    // preset. If it were not found, at would throw on the null value and fail the test.
    EXPECT_EQ(userPreset(name.toStdString()).at("uuid"), "a");
    EXPECT_EQ(userPreset(name.toStdString()).at("note"), note.toStdString()) << "line breaks in a note are kept";
    auto reopened = open(2, "a");
    EXPECT_EQ(dynamic_cast<QelPresetEditModal&>(*reopened).nameField->editor->getText(), name);

    // The temporary shared pointer lives until the end of this statement, so the dialog outlasts
    // its own commit. The recorder was connected in open and keeps the dismissal.
    open(3, "b")->commit();
    EXPECT_EQ(recorder.dismissals, (std::vector<unsigned>{1, 1}));
    EXPECT_TRUE(userPreset("B").is_null());
    // Deleting B must leave the renamed preset in the file.
    EXPECT_FALSE(userPreset(name.toStdString()).is_null());

    // A preset that went meanwhile: nothing to delete, the dialog goes back.
    const std::string before = readText(userFile);
    open(3, "b")->commit();
    // The dialog is dismissed as after a successful delete, since the preset is gone either way.
    EXPECT_EQ(recorder.dismissals, (std::vector<unsigned>{1, 1, 1}));
    // There was nothing to remove, so the file must not be written again.
    EXPECT_EQ(readText(userFile), before);
}

// Every writing dialog, committed with settings the controller refuses.
struct Refused
{
    const char* what;
    int kind;
    std::string uuid;
    // Prepares the opened dialog for its commit, before the file is spoiled.
    std::function<void(QelPresetModal&)> fill;
};

// Five rows, one for each dialog kind, each one a commit that would succeed on a good file. That
// way a refusal can be put down to the state of the file.
std::vector<Refused> writingDialogs()
{
    // Makes a fill function from a text. It tries both dialog types with a name field and does
    // nothing for the rest, so the empty name given to Update, Delete and Replace has no effect.
    // The captured pointers refer to string literals and stay valid.
    const auto name = [](const char* text) {
        return [text](QelPresetModal& d) {
            if (auto* save = dynamic_cast<QelPresetSaveModal*>(&d))
                save->nameField->editor->setText(text);
            if (auto* edit = dynamic_cast<QelPresetEditModal*>(&d))
                edit->nameField->editor->setText(text);
        };
    };
    return {
        {"save", 0, "", name("Brand New")}, {"update", 1, "a", name("")}, {"edit", 2, "a", name("A renamed")},
        {"delete", 3, "a", name("")},       {"replace", 4, "a", name("")},
    };
}

TEST_F(Dialogs, ARefusedWriteIsShownAndTheDialogStaysOpen)
{
    // The content SetUp wrote; each round starts from it, and the damaged state is undone with it.
    const std::string good = readText(userFile);
    struct FileState
    {
        const char* what;
        // make spoils the file and undo restores it. They run as a pair within one round, or the
        // next round could not write its starting content.
        std::function<void()> make, undo;
    };
    // Declared before the table, because the functions in it hold it by reference.
    ReadOnlyFolder readOnly(userFile);
    // The damaged text breaks off inside an array, so it cannot be parsed. The unwritable state
    // leaves the content whole and stops only the writing.
    const std::vector<FileState> states{
        {"damaged", [&] { writeText(userFile, "{\"OD3Q\": {\"sections\": [ {\"section\": "); },
         [&] { writeText(userFile, good); }},
        {"unwritable", [&] { readOnly.engage(); }, [&] { readOnly.release(); }},
    };
    for (const auto& state : states)
        for (const auto& c : writingDialogs())
        {
            SCOPED_TRACE(std::string(state.what) + " file, " + c.what);
            // A round must not depend on the one before: the good file is put back and the
            // controller reads it again before the dialog is built.
            writeText(userFile, good);
            controller->loadPresets();
            recorder = {};
            // The name A is used by the Replace row alone; open ignores it for other kinds.
            auto d = open(c.kind, c.uuid, "A");
            c.fill(*d);
            // Spoiled only after the dialog is open, so the refusal arises in the commit and not
            // in loading or building.
            state.make();
            // Read after make, so for the damaged state this is the broken text. The commit may
            // not replace that either, as it could still be rescued by hand.
            const std::string before = readText(userFile);
            EXPECT_NO_THROW(d->commit());
            // The message and the file are read before undo changes the file. The checks come
            // after undo, so the file is restored whatever they find.
            const std::string shown = d->message->getText();
            const std::string after = readText(userFile);
            state.undo();
            EXPECT_FALSE(shown.empty()) << "no message";
            EXPECT_TRUE(recorder.dismissals.empty());
            EXPECT_TRUE(recorder.requests.empty());
            EXPECT_EQ(after, before);
            // Only this state left the good content in place throughout the commit, so a new
            // processor must find the full list.
            if (std::string(state.what) == "unwritable")
            {
                // Still there for every instance to load.
                auto other = makeProcessor();
                EXPECT_EQ(names(*other->presetController), (std::vector<std::string>{"A", "B", "G", "H"}));
            }
        }
}

TEST_F(Dialogs, OtherControllerRefusalsAreShownToo)
{
    struct Case
    {
        const char* what;
        int kind;
        std::string uuid;
        std::string newName;
        // Only a fragment is compared, so the wording around it can change without breaking the
        // test.
        std::string shown; // a part of the message
    };
    // Update with a uuid that is gone still opens and is refused at its commit, whereas Edit would
    // throw while being built; that is why the missing preset is tried with Update.
    const std::vector<Case> cases{
        {"update of a factory preset", 1, "g", "", "factory preset"},
        {"update of a preset that went", 1, "gone", "", "no longer in the list"},
        {"rename onto another user preset", 2, "a", "B", "exists already"},
        {"rename of a factory preset", 2, "g", "G2", "factory preset"},
        {"delete of a factory preset", 3, "g", "", "factory preset"},
    };
    // Read once for the whole table: as no case may write, the same text has to hold after each of
    // them.
    const std::string before = readText(userFile);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        recorder = {};
        auto d = open(c.kind, c.uuid);
        // newName counts for Edit only; in the other rows it is empty and unused.
        if (auto* edit = dynamic_cast<QelPresetEditModal*>(d.get()))
            edit->nameField->editor->setText(c.newName);
        d->commit();
        EXPECT_NE(d->message->getText().find(c.shown), std::string::npos) << d->message->getText();
        EXPECT_TRUE(recorder.dismissals.empty());
        EXPECT_EQ(readText(userFile), before);
    }
}

TEST_F(Dialogs, ALongMessagePushesTheButtonsDownInsteadOfRunningOverThem)
{
    auto d = open(3, "a");
    d->setBounds(0, 0, 534, 404);
    // Relies on the button row being the last component of the dialog.
    auto& buttons = *d->components.back();
    // Reads the position anew on each call, so it shows the layout after the latest message.
    const auto buttonTop = [&] { return buttons.getBoundsInParent().getY(); };
    // The position without a message is the reference for the one-line case.
    const int emptyTop = buttonTop();
    d->showMessage("Preset name is required");
    EXPECT_EQ(buttonTop(), emptyTop) << "one line fits the space the row held";
    d->showMessage("The user preset file /home/someone/Music/Tarnwell/TwlUserPresets.json is damaged (not valid "
                   "JSON). It was left unchanged.");
    const auto message = d->message->getBoundsInParent();
    // The long text needs several lines at this width. The row may start exactly where the message
    // ends, hence greater or equal.
    EXPECT_GE(buttonTop(), message.getBottom());
}

TEST_F(Dialogs, TheFocusOrderIsTheFieldsThenTheButtonsAndWraps)
{
    const auto buttonsOf = [](QelPresetModal& dialog) {
        std::vector<juce::Component*> found;
        for (const auto& component : dialog.components)
            if (auto* row = dynamic_cast<QelTextButtonRow*>(component.get()))
                for (const auto& button : row->buttons)
                    found.push_back(button.get());
        return found;
    };
    auto d = open(0);
    auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
    std::vector<juce::Component*> order{save.nameField->editor.get(), save.notesField->editor.get(),
                                        save.makeDefaultBox->child.get(), save.urlField->editor.get()};
    const auto buttons = buttonsOf(save);
    // Ends the test here if a button is missing, since both are used by index further down.
    ASSERT_EQ(buttons.size(), 2u);
    order.insert(order.end(), buttons.begin(), buttons.end());
    // Sizes are compared first so that the loop cannot run past the end of focusOrder.
    ASSERT_EQ(d->focusOrder.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(d->focusOrder[i].get(), order[i]);

    auto t = d->createKeyboardFocusTraverser();
    EXPECT_EQ(t->getDefaultComponent(d.get()), order[0]);
    // Index 3 is the URL field, the last one before the buttons, so the next stop is the action
    // button.
    EXPECT_EQ(t->getNextComponent(order[3]), buttons[0]);
    EXPECT_EQ(t->getNextComponent(buttons[1]), order[0]);
    EXPECT_EQ(t->getPreviousComponent(order[0]), buttons[1]);
    // The dialog is the container and not an entry in the order; a start that is not found counts
    // as before the first.
    EXPECT_EQ(t->getNextComponent(d.get()), order[0]) << "from outside the list: the first";
    EXPECT_EQ(t->getAllComponents(d.get()), order);

    // Nothing that can take the focus: it stays where it is.
    for (auto* c : order)
        c->setEnabled(false);
    // With all six disabled the search passes once round the list and returns the component it
    // started from, rather than null or an endless loop.
    EXPECT_EQ(t->getNextComponent(order[1]), order[1]);

    // Without fields the dialog opens on its action button.
    auto del = open(3, "a");
    const auto delButtons = buttonsOf(*del);
    auto onlyButtons = del->createKeyboardFocusTraverser();
    EXPECT_EQ(onlyButtons->getDefaultComponent(del.get()), delButtons.at(0));
    EXPECT_EQ(onlyButtons->getNextComponent(delButtons.at(0)), delButtons.at(1));
    // The dialog does not want the focus for itself, so giving it the focus leads to the
    // traverser's default component.
    EXPECT_FALSE(del->getWantsKeyboardFocus());
    // An empty order has no default: the result is null and not the container that was passed in.
    EXPECT_EQ(QelPresetModal::PresetKeyboardFocusTraverser({}).getDefaultComponent(del.get()), nullptr);
}

TEST_F(Dialogs, ReturnCommitsAndOtherKeysTravelOn)
{
    auto d = open(0);
    auto& save = dynamic_cast<QelPresetSaveModal&>(*d);
    // A is taken, so each commit ends in a request and leaves the dialog open. Three Returns can
    // then be counted as three requests.
    save.nameField->editor->setText("A");
    for (const auto& mods : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::shiftModifier),
                             juce::ModifierKeys(juce::ModifierKeys::commandModifier)})
        EXPECT_TRUE(d->keyPressed(juce::KeyPress(juce::KeyPress::returnKey, mods, 0)));
    EXPECT_EQ(recorder.requests.size(), 3u);
    // False means the dialog did not use the key, so it climbs on to the parent.
    EXPECT_FALSE(d->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(d->keyPressed(juce::KeyPress('a', 0, 'a')));

    // Fields and the box pass Return and Escape on rather than taking them.
    for (auto* field : {save.nameField->editor.get(), save.notesField->editor.get(), save.urlField->editor.get()})
        for (const int key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
            EXPECT_FALSE(field->keyPressed(juce::KeyPress(key)));
    // Only Escape is tried on the box, because Return is a key it uses itself to change its tick.
    EXPECT_FALSE(save.makeDefaultBox->child->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
}

TEST_F(Dialogs, TheUrlFieldOnlySelectsAndCopies)
{
    auto d = open(1, "a");
    auto& field = *dynamic_cast<QelPresetUpdateModal&>(*d).urlField->editor;
    EXPECT_EQ(field.getText(), url);
    // A false result alone would not show that the text stayed, so the content is compared after
    // all the refused keys.
    EXPECT_FALSE(field.keyPressed(juce::KeyPress('x', 0, 'x')));
    EXPECT_FALSE(field.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    // The clipboard gets text the field could accept, so an unchanged field means the paste was
    // refused and not that there was nothing to paste.
    juce::SystemClipboard::copyTextToClipboard("pasted");
    EXPECT_FALSE(field.keyPressed(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 'v')));
    EXPECT_EQ(field.getText(), url);
    EXPECT_TRUE(field.keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 'a')));
    // The range runs from 0 up to, but not including, the length, which covers the whole text.
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, url.length()));
    EXPECT_TRUE(field.keyPressed(juce::KeyPress('c', juce::ModifierKeys::commandModifier, 'c')));
    // The clipboard held "pasted" until now, so finding the URL there proves the copy. It depends
    // on the selection made just before.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), url);
}

TEST_F(Dialogs, TheHelpLinkOpensTheProductsFaqAndFloatsBesideTheUrlField)
{
    // Save and Update are the two kinds whose help link is checked here. They share no type that
    // exposes it, so each is cast separately below.
    for (const int kind : {0, 1})
    {
        auto d = open(kind, "a");
        // The positions checked at the end exist only once the dialog has a size and has laid out
        // its children.
        d->setBounds(0, 0, 534, 404);
        QelClickableLink* link = nullptr;
        QelTextEditorWithLabel* urlRow = nullptr;
        if (auto* save = dynamic_cast<QelPresetSaveModal*>(d.get()))
            link = save->helpLink.get(), urlRow = save->urlField.get();
        if (auto* update = dynamic_cast<QelPresetUpdateModal*>(d.get()))
            link = update->helpLink.get(), urlRow = update->urlField.get();
        // Also stops the test if neither cast matched, in which case urlRow would be null as well.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->getURL().toString(true), "https://www.tarnwell.audio/ondalis/faq#copypaste");
        const auto row = urlRow->getBoundsInParent(), placed = link->getBoundsInParent();
        // The link starts exactly at the right edge of the URL row and sits 6 below its top. Both
        // bounds are in the dialog's coordinates, so they can be compared directly.
        EXPECT_EQ(placed.getX(), row.getRight());
        EXPECT_EQ(placed.getY(), row.getY() + 6);
    }
}
} // namespace
