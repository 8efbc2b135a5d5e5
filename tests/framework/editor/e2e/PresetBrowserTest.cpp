// The preset browser of a hosted editor, driven through the X server: rows
// browsed by click, arrow keys and drag, every dialog ended by its action,
// its Cancel button and Escape, a damaged and a read-only user file, and a
// second instance changing the user file under an open browser.

#include "PresetBrowserE2E.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
using namespace PresetBrowserE2E;

const std::vector<std::string> standardUser = {"Slow Pulse||20", "Chop||80", "Deep Throb||65"};

struct PresetBrowser : HostedEditorFixture
{
    void SetUp() override
    {
        // Nothing may reach the real home, music or configuration folders.
        const juce::File root = temporary.folder;
        environment.set("HOME", root.getFullPathName().toStdString());
        environment.set("XDG_MUSIC_DIR", root.getChildFile("Music").getFullPathName().toStdString());
        environment.set("XDG_CONFIG_HOME", root.getChildFile("config").getFullPathName().toStdString());
        writeStandardFiles();
        HostedEditorFixture::SetUp();
    }
    void TearDown() override
    {
        MenuWindows::closeAll();
        HostedEditorFixture::TearDown();
    }

    // A user section of three, a factory section of one; Depth differs in each.
    void writeStandardFiles()
    {
        writeText(userFile, file({section("My Presets", {preset("Slow Pulse", "s", {{Depth, 20.0}}),
                                                         preset("Chop", "c", {{Depth, 80.0}}),
                                                         preset("Deep Throb", "d", {{Depth, 65.0}})})})
                                .dump());
        writeText(factoryFile, file({section("Factory", {preset("Vintage", "v", {{Depth, 35.0}})})}).dump());
    }

    // Depth moved by the host as automation is: inside a gesture.
    void automateDepth(float real)
    {
        auto& p = processor->getParameterAt(Depth);
        p.beginChangeGesture();
        setReal(Depth, real);
        p.endChangeGesture();
    }

    bool depthIs(float expected) const { return std::abs(real(Depth) - expected) < 1e-3f; }

    // The browser's list as rebuilt after the last reload.
    bool listSettled() { return dispatchUntil([&] { return !editor->presetView->isUpdatePending(); }); }

    ScopedEnvironment environment;
};

// ---- browsing ----

enum class Act
{
    click,
    key,
    drag, // one place down
};

struct BrowseStep
{
    Act act;
    std::string row;   // clicked or dragged
    unsigned long key; // pressed
    std::string current;
    float depth;
    std::vector<std::string> user;
};

TEST_F(PresetBrowser, ClicksKeysAndDragsBrowseAndReorder)
{
    const std::vector<std::string> reordered = {"Chop||80", "Slow Pulse||20", "Deep Throb||65"};
    const std::vector<BrowseStep> steps = {
        {Act::click, "Chop", 0, "c", 80.0f, standardUser},
        {Act::key, "", XK_Down, "d", 65.0f, standardUser},
        // Past the end of the user section into the factory one.
        {Act::key, "", XK_Down, "v", 35.0f, standardUser},
        {Act::key, "", XK_Up, "d", 65.0f, standardUser},
        {Act::key, "", XK_Left, "c", 80.0f, standardUser},
        {Act::key, "", XK_Right, "d", 65.0f, standardUser},
        // The press applies the dragged row; the drop writes the new order.
        {Act::drag, "Slow Pulse", 0, "s", 20.0f, reordered},
        {Act::key, "", XK_Up, "c", 80.0f, reordered},
        {Act::click, "Deep Throb", 0, "d", 65.0f, reordered},
    };
    ASSERT_TRUE(showAndWait());
    ASSERT_TRUE(openBrowser(*editor));
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.current + " " + std::to_string(int(step.act)));
        ASSERT_TRUE(listSettled());
        const auto reached = [&] {
            return lastPresetInState(*processor) == step.current && depthIs(step.depth)
                   && userPresets(userFile) == step.user;
        };
        if (step.act == Act::key)
        {
            EXPECT_TRUE(WindowInput::keyUntil(*editor, step.key, 0, reached));
            continue;
        }
        QelPresetElement* row = rowNamed(*editor, step.row);
        ASSERT_NE(row, nullptr);
        const auto area = editor->getLocalArea(row, row->getLocalBounds());
        if (step.act == Act::click)
        {
            bool done = false;
            for (int attempt = 0; attempt < 5 && !done; ++attempt)
            {
                WindowInput::click(*editor, area.getCentre(), 1);
                done = dispatchUntil(reached, 5000);
            }
            EXPECT_TRUE(done);
            continue;
        }
        const auto start = juce::Point<int>(area.getX() + 60, area.getCentreY());
        const int distance = area.getHeight() * 14 / 10;
        WindowInput::drag(*editor, {start, start.translated(0, distance / 3), start.translated(0, 2 * distance / 3),
                                    start.translated(0, distance)});
        EXPECT_TRUE(dispatchUntil(reached));
    }
    EXPECT_TRUE(gesturesClosed());
}

// ---- the dialogs ----

enum class Ending
{
    commit, // Return
    cancel, // the Cancel button
    escape,
};

struct DialogCase
{
    std::string label;
    std::string menuRow;  // right-clicked; "" opens Save by the "+" button
    std::string menuItem; // chosen from that row's menu
    std::string name;     // typed into the name field, over what it held
    std::string note;     // typed into the notes field
    bool replaces;        // Return on Save first asks for Replace: the ending goes to Replace
    Ending ending;
    std::vector<std::string> user;
    std::string favourite;
    int state; // 1 the browser, 2 a dialog of `kind`
    int kind;
    std::string message; // part of the message row's text
};

TEST_F(PresetBrowser, EachDialogEndedEachWayLeavesTheFileAndValuesAsAUserExpects)
{
    const std::vector<std::string> plusKeys = {"Slow Pulse||20", "Chop||80", "Deep Throb||65", "Keys|soft|60"};
    const std::vector<DialogCase> cases = {
        {"save", "", "", "Keys", "soft", false, Ending::commit, plusKeys, "", 1, -1, ""},
        {"save", "", "", "Keys", "soft", false, Ending::cancel, standardUser, "", 1, -1, ""},
        {"save", "", "", "Keys", "soft", false, Ending::escape, standardUser, "", 1, -1, ""},
        {"save unnamed", "", "", "", "soft", false, Ending::commit, standardUser, "", 2, 0, "name is required"},
        {"edit", "Chop", "Edit", "Chopped", "dry", false, Ending::commit,
         {"Slow Pulse||20", "Chopped|dry|80", "Deep Throb||65"}, "", 1, -1, ""},
        {"edit", "Chop", "Edit", "Chopped", "dry", false, Ending::cancel, standardUser, "", 1, -1, ""},
        {"edit", "Chop", "Edit", "Chopped", "dry", false, Ending::escape, standardUser, "", 1, -1, ""},
        {"edit to a taken name", "Chop", "Edit", "Slow Pulse", "", false, Ending::commit, standardUser, "", 2, 2,
         "exists already"},
        {"update", "Chop", "Update", "", "", false, Ending::commit, {"Slow Pulse||20", "Chop||60", "Deep Throb||65"},
         "", 1, -1, ""},
        {"update", "Chop", "Update", "", "", false, Ending::cancel, standardUser, "", 1, -1, ""},
        {"update", "Chop", "Update", "", "", false, Ending::escape, standardUser, "", 1, -1, ""},
        {"delete", "Chop", "Delete", "", "", false, Ending::commit, {"Slow Pulse||20", "Deep Throb||65"}, "", 1, -1,
         ""},
        {"delete", "Chop", "Delete", "", "", false, Ending::cancel, standardUser, "", 1, -1, ""},
        {"delete", "Chop", "Delete", "", "", false, Ending::escape, standardUser, "", 1, -1, ""},
        // Replace keeps the user preset's place and note, takes the values.
        {"replace user", "", "", "Chop", "", true, Ending::commit, {"Slow Pulse||20", "Chop||60", "Deep Throb||65"},
         "", 1, -1, ""},
        // Replace ended without writing goes back to the Save dialog.
        {"replace user", "", "", "Chop", "", true, Ending::cancel, standardUser, "", 2, 0, ""},
        {"replace user", "", "", "Chop", "", true, Ending::escape, standardUser, "", 2, 0, ""},
        // Over a factory name: a user copy; the factory file stays as it was.
        {"replace factory", "", "", "Vintage", "", true, Ending::commit,
         {"Slow Pulse||20", "Chop||80", "Deep Throb||65", "Vintage||60"}, "", 1, -1, ""},
        {"replace factory", "", "", "Vintage", "", true, Ending::escape, standardUser, "", 2, 0, ""},
        {"make default", "Deep Throb", "Make Default", "", "", false, Ending::commit, standardUser, "d", 1, -1, ""},
    };
    ASSERT_TRUE(showAndWait());
    const std::string factoryBytes = readText(factoryFile);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label + " " + std::to_string(int(c.ending)));
        ASSERT_TRUE(closeLayers(*editor));
        writeStandardFiles();
        automateDepth(60.0f);
        ASSERT_TRUE(openBrowser(*editor));

        const bool menuOnly = c.menuItem == "Make Default";
        const int kind = c.menuRow.empty() ? 0 : c.menuItem == "Edit" ? 2 : c.menuItem == "Update" ? 1 : 3;
        if (c.menuRow.empty())
        {
            juce::Component& plus = *editor->presetView->cornerButtons[0].button;
            bool shown = false;
            for (int attempt = 0; attempt < 5 && !shown; ++attempt)
            {
                clickAt(plus.getScreenBounds().getCentre());
                shown = dispatchUntil([&] { return dialogShows(*editor, 0); }, 5000);
            }
            ASSERT_TRUE(shown);
        }
        else
        {
            ASSERT_TRUE(chooseFromRowMenu(*editor, c.menuRow, c.menuItem, [&] {
                return menuOnly ? favouriteIn(userFile) == c.favourite && MenuWindows::showing().empty()
                                : dialogShows(*editor, kind);
            }));
        }
        if (!menuOnly)
        {
            if (kind == 0 || kind == 2)
            {
                if (kind == 2)
                    WindowInput::key(*editor, XK_a, WindowInput::ctrl);
                WindowInput::type(*editor, c.name);
                WindowInput::key(*editor, XK_Tab);
                WindowInput::type(*editor, c.note);
            }
            if (c.replaces)
            {
                ASSERT_TRUE(WindowInput::keyUntil(*editor, XK_Return, 0, [&] { return dialogShows(*editor, 4); }));
            }
            const auto ended = [&] {
                return editor->currentModalState.load() == c.state
                       && (c.state != dialogState || dialogKind(*editor) == c.kind)
                       && (c.message.empty() || dialogMessage(*editor).find(c.message) != std::string::npos);
            };
            if (c.ending == Ending::cancel)
            {
                std::shared_ptr<QelTextButtonRow> buttons;
                for (const auto& component : dialogOf(*editor)->components)
                    if (auto row = std::dynamic_pointer_cast<QelTextButtonRow>(component))
                        buttons = row;
                ASSERT_NE(buttons, nullptr);
                const auto centre = buttons->buttons.at(1)->getScreenBounds().getCentre();
                bool done = false;
                for (int attempt = 0; attempt < 5 && !done; ++attempt)
                {
                    clickAt(centre);
                    done = dispatchUntil(ended, 5000);
                }
                EXPECT_TRUE(done);
            }
            else
            {
                EXPECT_TRUE(
                    WindowInput::keyUntil(*editor, c.ending == Ending::commit ? XK_Return : XK_Escape, 0, ended));
            }
        }
        EXPECT_EQ(userPresets(userFile), c.user);
        EXPECT_EQ(favouriteIn(userFile), c.favourite);
        EXPECT_TRUE(depthIs(60.0f)) << "a dialog moved a value to " << real(Depth);
        EXPECT_EQ(readText(factoryFile), factoryBytes);
        EXPECT_TRUE(gesturesClosed());
    }
}

// ---- dialogs opened from a menu ----

struct MenuDialogCase
{
    std::string label;
    std::string row;  // whose menu opens the dialog; "" for the plug-in menu of the panel
    std::string item; // the menu item
    int kind;
    std::string name; // typed over what the name field held
    std::vector<std::string> user;
};

TEST_F(PresetBrowser, ADialogOpenedFromAMenuHasTheKeyboard)
{
    const std::vector<MenuDialogCase> cases = {
        {"plug-in menu", "", "Create New Preset", 0, "Keys",
         {"Slow Pulse||20", "Chop||80", "Deep Throb||65", "Keys||60"}},
        {"row menu", "Chop", "Edit", 2, "Chopped", {"Slow Pulse||20", "Chopped||80", "Deep Throb||65"}},
    };
    ASSERT_TRUE(showAndWait());
    for (const auto& c : cases)
        for (const auto ending : {Ending::escape, Ending::commit})
        {
            SCOPED_TRACE(c.label + " " + std::to_string(int(ending)));
            ASSERT_TRUE(closeLayers(*editor));
            writeStandardFiles();
            automateDepth(60.0f);
            const int before = c.row.empty() ? 0 : browserState;
            if (c.row.empty())
            {
                juce::Component* menu = MenuWindows::openAt(editor->contentComponent->localPointToGlobal(juce::Point<int>(490, 140)), 3);
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(MenuWindows::choose(*menu, MenuWindows::indexOf(*menu, c.item),
                                                [&] { return dialogKind(*editor) == c.kind; }));
            }
            else
            {
                ASSERT_TRUE(openBrowser(*editor));
                ASSERT_TRUE(chooseFromRowMenu(*editor, c.row, c.item, [&] { return dialogKind(*editor) == c.kind; }));
            }
            // Typed as a user types, once the menu has gone: the first key
            // proves where the keyboard went.
            ASSERT_TRUE(dispatchUntil([&] {
                return MenuWindows::showing().empty() && WindowInput::hasServerFocus(*editor);
            }));
            WindowInput::key(*editor, XK_a, WindowInput::ctrl);
            WindowInput::type(*editor, c.name);
            auto* dialog = dialogOf(*editor);
            ASSERT_NE(dialog, nullptr);
            auto* name = dynamic_cast<QelTextEditor*>(dialog->focusOrder.at(0).get());
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(dispatchUntil([&] { return name->getText() == juce::String(c.name); }, 5000))
                << name->getText();
            WindowInput::key(*editor, ending == Ending::commit ? XK_Return : XK_Escape);
            EXPECT_TRUE(dispatchUntil([&] { return editor->currentModalState.load() == before; }, 5000));
            EXPECT_EQ(userPresets(userFile), ending == Ending::commit ? c.user : standardUser);
        }
}

enum class MenuClose
{
    choice, // Make Default, which opens no dialog
    escape,
};

TEST_F(PresetBrowser, AfterARowMenuTheListHasTheKeyboard)
{
    ASSERT_TRUE(showAndWait());
    for (const auto close : {MenuClose::choice, MenuClose::escape})
    {
        SCOPED_TRACE(int(close));
        ASSERT_TRUE(closeLayers(*editor));
        writeStandardFiles();
        ASSERT_TRUE(openBrowser(*editor));
        QelPresetElement* chop = rowNamed(*editor, "Chop");
        ASSERT_NE(chop, nullptr);
        bool current = false;
        for (int attempt = 0; attempt < 5 && !current; ++attempt)
        {
            clickAt(chop->getScreenBounds().getCentre());
            current = dispatchUntil([&] { return lastPresetInState(*processor) == "c"; }, 5000);
        }
        ASSERT_TRUE(current);
        if (close == MenuClose::choice)
            ASSERT_TRUE(chooseFromRowMenu(*editor, "Deep Throb", "Make Default",
                                          [&] { return favouriteIn(userFile) == "d"; }));
        else
        {
            QelPresetElement* other = rowNamed(*editor, "Deep Throb");
            ASSERT_NE(other, nullptr);
            ASSERT_NE(MenuWindows::openAt(other->getScreenBounds().getCentre(), 3), nullptr);
            WindowInput::key(*editor, XK_Escape);
        }
        ASSERT_TRUE(dispatchUntil([&] {
            return MenuWindows::showing().empty() && !editor->menuOpen && WindowInput::hasServerFocus(*editor);
        }));
        // No click between: Delete asks to delete the current preset.
        WindowInput::key(*editor, XK_Delete);
        EXPECT_TRUE(dispatchUntil([&] { return dialogShows(*editor, 3); }, 5000));
        EXPECT_EQ(editor->currentModalSettings.getText(3).get(), "c");
    }
}

// ---- damaged and read-only files ----

struct DamagedCase
{
    std::string label;
    std::string bytes; // the user file; "" for the standard one
    bool readOnly;
    std::string listed; // a row the browser shows and a click applies
    float depth;        // its Depth
    std::string message;
};

TEST_F(PresetBrowser, ADamagedOrReadOnlyUserFileIsReportedAndKeptByteForByte)
{
    const std::vector<DamagedCase> cases = {
        // Cut off mid-write: the factory presets still load.
        {"damaged", "{\"OD3Q\": {\"sections\": [{\"section\": \"My Presets\", \"presets\": [", false, "Vintage", 35.0f,
         "damaged"},
        // Protected by its owner: still read, never written.
        {"read-only", "", true, "Chop", 80.0f, "read-only"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        writeStandardFiles();
        if (!c.bytes.empty())
            writeText(userFile, c.bytes);
        ::chmod(userFile.getFullPathName().toRawUTF8(), c.readOnly ? 0444 : 0644);
        const std::string before = readText(userFile);
        close();
        audio.reset();
        processor = makeProcessor();
        audio = std::make_unique<RealTimeAudio>(*processor);
        ASSERT_TRUE(showAndWait());
        ASSERT_TRUE(openBrowser(*editor));

        QelPresetElement* row = rowNamed(*editor, c.listed);
        ASSERT_NE(row, nullptr);
        bool applied = false;
        for (int attempt = 0; attempt < 5 && !applied; ++attempt)
        {
            clickAt(row->getScreenBounds().getCentre());
            applied = dispatchUntil([&] { return depthIs(c.depth); }, 5000);
        }
        EXPECT_TRUE(applied);

        // Save: refused with the reason in the dialog, which stays; Escape
        // leaves it.
        clickAt(editor->presetView->cornerButtons[0].button->getScreenBounds().getCentre());
        ASSERT_TRUE(dialogReady(*editor, 0));
        WindowInput::type(*editor, "Keys");
        EXPECT_TRUE(WindowInput::keyUntil(*editor, XK_Return, 0, [&] {
            return dialogMessage(*editor).find(c.message) != std::string::npos;
        })) << dialogMessage(*editor);
        EXPECT_EQ(dialogKind(*editor), 0);
        ASSERT_TRUE(WindowInput::keyUntil(*editor, XK_Escape, 0,
                                          [&] { return editor->currentModalState.load() == browserState; }));
        // Make Default from a row's menu: nothing written either.
        ASSERT_TRUE(listSettled());
        ASSERT_TRUE(chooseFromRowMenu(*editor, c.listed, "Make Default", [] { return MenuWindows::showing().empty(); }));

        EXPECT_EQ(readText(userFile), before);
        struct stat status{};
        ASSERT_EQ(::stat(userFile.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.readOnly ? 0444u : 0644u);
        ASSERT_TRUE(closeLayers(*editor));
        ::chmod(userFile.getFullPathName().toRawUTF8(), 0644);
    }
}

// ---- a second instance on the same files ----

TEST_F(PresetBrowser, ASecondInstanceChangingTheUserFileUnderAnOpenBrowserLosesNothing)
{
    ASSERT_TRUE(showAndWait());
    ASSERT_TRUE(openBrowser(*editor));
    ASSERT_NE(rowNamed(*editor, "Chop"), nullptr);

    // The second instance, beside the first, saves a preset and deletes one.
    auto other = makeProcessor();
    RealTimeAudio otherAudio(*other);
    std::unique_ptr<QelAudioProcessorEditor> otherEditor(dynamic_cast<QelAudioProcessorEditor*>(other->createEditor()));
    HostWindow otherHost;
    ASSERT_TRUE(showInHostWindow(*otherEditor, otherHost, 1.0f, {1400, 40}));
    ASSERT_TRUE(openBrowser(*otherEditor));
    auto& otherDepth = other->getParameterAt(Depth);
    otherDepth.beginChangeGesture();
    otherDepth.setValueNotifyingHost(otherDepth.toNormalised(50.0f));
    otherDepth.endChangeGesture();
    clickAt(otherEditor->presetView->cornerButtons[0].button->getScreenBounds().getCentre());
    ASSERT_TRUE(dialogReady(*otherEditor, 0));
    WindowInput::type(*otherEditor, "From B");
    ASSERT_TRUE(WindowInput::keyUntil(*otherEditor, XK_Return, 0,
                                      [&] { return otherEditor->currentModalState.load() == browserState; }));
    ASSERT_TRUE(dispatchUntil([&] { return !otherEditor->presetView->isUpdatePending(); }));
    ASSERT_TRUE(chooseFromRowMenu(*otherEditor, "Chop", "Delete", [&] { return dialogShows(*otherEditor, 3); }));
    ASSERT_TRUE(WindowInput::keyUntil(*otherEditor, XK_Return, 0,
                                      [&] { return otherEditor->currentModalState.load() == browserState; }));
    const std::vector<std::string> afterOther = {"Slow Pulse||20", "Deep Throb||65", "From B||50"};
    ASSERT_EQ(userPresets(userFile), afterOther);

    // The first still lists what it read; an edit of the preset gone is
    // refused with a message and writes nothing.
    ASSERT_NE(rowNamed(*editor, "Chop"), nullptr);
    ASSERT_TRUE(chooseFromRowMenu(*editor, "Chop", "Edit", [&] { return dialogShows(*editor, 2); }));
    WindowInput::key(*editor, XK_a, WindowInput::ctrl);
    WindowInput::type(*editor, "Chopped");
    EXPECT_TRUE(WindowInput::keyUntil(*editor, XK_Return, 0, [&] {
        return dialogMessage(*editor).find("changed elsewhere") != std::string::npos;
    })) << dialogMessage(*editor);
    EXPECT_EQ(userPresets(userFile), afterOther);
    ASSERT_TRUE(WindowInput::keyUntil(*editor, XK_Escape, 0,
                                      [&] { return editor->currentModalState.load() == browserState; }));

    // A save from the first keeps the second's work, and its list shows it.
    automateDepth(40.0f);
    clickAt(editor->presetView->cornerButtons[0].button->getScreenBounds().getCentre());
    ASSERT_TRUE(dialogReady(*editor, 0));
    WindowInput::type(*editor, "From A");
    ASSERT_TRUE(WindowInput::keyUntil(*editor, XK_Return, 0,
                                      [&] { return editor->currentModalState.load() == browserState; }));
    EXPECT_EQ(userPresets(userFile),
              (std::vector<std::string>{"Slow Pulse||20", "Deep Throb||65", "From B||50", "From A||40"}));
    ASSERT_TRUE(listSettled());
    EXPECT_NE(rowNamed(*editor, "From B"), nullptr);
    EXPECT_EQ(rowNamed(*editor, "Chop"), nullptr);

    // The second's browser, opened again, shows the first's save.
    ASSERT_TRUE(closeLayers(*otherEditor));
    ASSERT_TRUE(openBrowser(*otherEditor));
    EXPECT_NE(rowNamed(*otherEditor, "From A"), nullptr);
    otherEditor.reset();
}
} // namespace
