// The preset dialogs in a real window under Xvfb, shown as the editor shows
// them (534 x 404 over the translucent backdrop, under a stand-in for the
// modal viewer that takes Escape), driven through XTest and grabbed in light
// and dark against reviewed references.

#include "GLTestWindow.h"
#include "PresetDialogFixture.h"
#include "WindowInput.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace
{
using WindowInput::ctrl;
using WindowInput::shift;

// The editor's window colour under the modal backdrop at alpha 0.925.
class Backdrop : public QelComponent
{
public:
    // Painter works for one scaffold node and reads everything it needs from that node at paint
    // time, so a change of colour scheme shows on the next paint without building a new painter.
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override
        {
            // Only the width and height of these bounds are used; the rectangle starts at 0, 0
            // because painting happens in the node's own coordinates.
            const auto b = node->nodeData.boundsInParent;
            const auto area = SkRect::MakeWH(float(b.getWidth()), float(b.getHeight()));
            SkPaint paint;
            paint.setColor(node->getColour(QelColourId::window));
            canvas->drawRect(area, paint);
            paint.setColor(node->getColour(QelColourId::modalBackdrop));
            // The alpha is set after the colour because setColor also writes the alpha; in the
            // other order the backdrop would cover the window colour with whatever alpha its own
            // colour carries.
            paint.setAlphaf(0.925f);
            canvas->drawRect(area, paint);
        }
    };
    Backdrop()
    {
        // Neither the backdrop nor a child of it takes mouse clicks.
        setInterceptsMouseClicks(false, false);
        setPainter(std::make_shared<Painter>(scaffold.get()));
    }
};

// Where the editor's modal viewer sits: Escape closes it.
class Viewer : public juce::Component
{
public:
    // Clicks pass through the viewer itself but still reach its children, so a shown dialog gets
    // them.
    Viewer() { setInterceptsMouseClicks(false, true); }
    // A key the focused component does not take climbs through its parents and arrives here after
    // the dialog. Escape ends its journey with true; other keys are passed on with false.
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::escapeKey)
            return false;
        ++escapes;
        return true;
    }
    // A running count, so a test can note it before a key and wait for it to grow.
    int escapes = 0;
};

struct PresetDialogWindow : PresetDialogFixture
{
    // Replaces the base SetUp and does not call it: presets A, B, G and H are not written here,
    // and the uuids a test can use are s, c, v and t.
    void SetUp() override
    {
        // Nothing a window test does may reach the real home folder.
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        // The last argument of 1 overwrites a HOME that is already set. Both variables are changed
        // before useFiles loads a processor, so that load already sees the temporary folder.
        setenv("HOME", temporary.folder.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_MUSIC_DIR", temporary.folder.getChildFile("Music").getFullPathName().toRawUTF8(), 1);

        nlohmann::json pulse = preset("Slow Pulse", "s");
        pulse["note"] = "for pads and keys";
        useFiles(file({section("My Presets", {pulse, preset("Chop", "c")})}),
                 file({section("Factory", {preset("Vintage", "v"), preset("Stutter", "t")})}));

        // Later children lie in front, so the backdrop has to be added before the viewer that
        // holds the dialog.
        window.addAndMakeVisible(backdrop);
        backdrop.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(viewer);
        viewer.setBounds(window.getLocalBounds());
    }

    void TearDown() override
    {
        if (dialog != nullptr)
            viewer.removeChildComponent(dialog.get());
        // The look and feel is shared by the whole process. Without this, a test that ended in
        // scheme 1 would leave the next one dark.
        QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(0);
        if (!savedHome.empty())
            setenv("HOME", savedHome.c_str(), 1);
    }

    // Shows the dialog in place of the last one and gives it the focus, as
    // the editor does.
    bool show(int kind, const std::string& uuid = {}, const std::string& name = {})
    {
        // The old dialog leaves the viewer while this pointer still owns it; the assignment below
        // may destroy it.
        if (dialog != nullptr)
            viewer.removeChildComponent(dialog.get());
        dialog = open(kind, uuid, name);
        // open gives null for a kind that has no dialog. Returning false lets the ASSERT_TRUE of
        // the caller stop the test before anything dereferences it.
        if (dialog == nullptr)
            return false;
        viewer.addAndMakeVisible(*dialog);
        dialog->setBounds(viewer.getLocalBounds());
        // Waiting for the renderer and raising the window happen once per test; later dialogs
        // reuse the window that is already up.
        if (!started)
        {
            if (!window.waitUntilRendering())
                return false;
            window.toFront(true);
            started = true;
        }
        // Comes after the dialog is in the visible window, since a component that is not showing
        // cannot take the focus. The dialog's focus traverser then decides which child receives
        // it.
        dialog->grabKeyboardFocus();
        return render();
    }

    // Needs a shown dialog. Backdrop and dialog are both marked dirty, the tree is published, and
    // only then are three frames waited for, so a grab taken afterwards shows the present state.
    bool render()
    {
        backdrop.scaffold->dirty = true;
        dialog->markAllDirty();
        dialog->updateAnimation(true);
        window.publishTree();
        return window.renderFrames(3);
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }
    // Returns a condition instead of an answer: the helpers that dispatch messages call it again
    // and again until the focus has moved.
    static std::function<bool()> focusIs(juce::Component* c)
    {
        return [c] { return focused() == c; };
    }

    // Converts the centre from c's own coordinates to the window's, which is what a click on the
    // window needs.
    juce::Point<int> centreOf(juce::Component& c)
    {
        return window.getLocalPoint(&c, c.getLocalBounds().getCentre());
    }

    GLTestWindow window{534, 404};
    Backdrop backdrop;
    Viewer viewer;
    // Null until the first show; show and TearDown test for that, render does not.
    std::shared_ptr<QelPresetModal> dialog;
    bool started = false;
    std::string savedHome;
};

TEST_F(PresetDialogWindow, EachDialogMatchesItsReferencesInLightAndDark)
{
    struct Case
    {
        const char* name;
        int kind;
        std::string uuid, replaceName;
    };
    const std::vector<Case> cases{
        {"save", 0, "", ""},      {"update", 1, "s", ""},         {"edit", 2, "s", ""},
        {"delete", 3, "c", ""},   {"replace", 4, "v", "Vintage"},
    };
    for (const auto& c : cases)
        for (const int scheme : {0, 1})
        {
            // Five dialogs in two schemes give ten references, for example
            // "preset_dialog_save_light" and "preset_dialog_save_dark".
            const std::string reference = std::string("preset_dialog_") + c.name + (scheme == 1 ? "_dark" : "_light");
            SCOPED_TRACE(reference);
            // Set before show, so each dialog is built and laid out under the scheme it is
            // compared in.
            QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(scheme);
            ASSERT_TRUE(show(c.kind, c.uuid, c.replaceName));
            // The caret of a focused field shows from a fresh blink.
            if (auto* field = dynamic_cast<QelTextEditor*>(focused()); field != nullptr && !field->readOnly)
                field->moveCaretTo(field->getCaretPosition(), false);
            // show has rendered already; this second pass brings the caret's fresh state into the
            // frame that is grabbed.
            ASSERT_TRUE(render());
            const auto result = compareWithReference(window.grabWindow(), reference);
            EXPECT_TRUE(result.ok) << result.message;
        }
}

TEST_F(PresetDialogWindow, TypingANameAndReturnSavesIt)
{
    ASSERT_TRUE(show(0));
    auto& save = dynamic_cast<QelPresetSaveModal&>(*dialog);
    auto& name = *save.nameField->editor;
    ASSERT_TRUE(dispatchUntil(focusIs(&name))) << "the name field has the focus first";
    // The first key into a new window can be lost on a loaded machine.
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_l, shift, [&] { return name.getText() == "L"; }));
    WindowInput::type(window, "ive Take");
    // The "L" is in the field already, so the remaining keys complete it to "Live Take". Return
    // must wait for this, or a shorter name could be saved.
    ASSERT_TRUE(dispatchUntil([&] { return name.getText() == "Live Take"; })) << name.getText();
    WindowInput::key(window, XK_Return);
    ASSERT_TRUE(dispatchUntil([&] { return recorder.dismissals == std::vector<unsigned>{1}; }));
    // userPreset reads the file from disk, so this proves the write and not just the controller's
    // list.
    EXPECT_FALSE(userPreset("Live Take").is_null());
}

// The dialog's button row: its action button and "Cancel".
QelTextButtonRow& buttonRowOf(QelPresetModal& dialog)
{
    for (const auto& component : dialog.components)
        if (auto* row = dynamic_cast<QelTextButtonRow*>(component.get()))
            return *row;
    // Throwing fails the calling test with a message, where a null reference would crash it.
    throw std::runtime_error("no button row");
}

TEST_F(PresetDialogWindow, TabWalksTheFieldsAndButtonsAndWrapsAndReturnActsOnEach)
{
    enum OnReturn
    {
        commits,
        ticks,
        cancels,
    };
    struct Stop
    {
        juce::Component* component;
        OnReturn onReturn;
    };
    ASSERT_TRUE(show(0));
    auto& save = dynamic_cast<QelPresetSaveModal&>(*dialog);
    auto& buttons = buttonRowOf(save);
    QelTextButton& box = *save.makeDefaultBox->child;
    const std::vector<Stop> order{{save.nameField->editor.get(), commits}, {save.notesField->editor.get(), commits},
                                  {&box, ticks},                          {save.urlField->editor.get(), commits},
                                  {buttons.buttons.at(0).get(), commits}, {buttons.buttons.at(1).get(), cancels}};
    ASSERT_TRUE(dispatchUntil(focusIs(order[0].component)));
    // "Chop" is the user preset c. Committing that name sends a request and leaves the dialog
    // open, so Return can be tried at each stop of the same dialog.
    save.nameField->editor->setText("Chop"); // taken: a commit asks for Replace

    for (size_t i = 0; i < order.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(focused(), order[i].component);
        // Both counts are taken before the key is sent; acted compares against them, so results of
        // earlier stops do not count.
        const size_t asked = recorder.requests.size();
        const unsigned ticked = box.getState();
        const auto acted = [&] {
            switch (order[i].onReturn)
            {
                case commits: return recorder.requests.size() > asked;
                case ticks: return box.getState() != ticked;
                case cancels: return !recorder.dismissals.empty();
            }
            return false;
        };
        ASSERT_TRUE(WindowInput::keyUntil(window, XK_Return, 0, acted));
        EXPECT_EQ(recorder.requests.size() - asked, order[i].onReturn == commits ? 1u : 0u);
        // Cancel is the last stop, so no dismissal may exist before it. The recorder only notes
        // the signal, which is why the dialog is still there for the Escape and Tab below.
        EXPECT_EQ(recorder.dismissals.size(), order[i].onReturn == cancels ? 1u : 0u);
        const int escapes = viewer.escapes;
        // Escape has to get past the focused component and the dialog to the viewer, and must not
        // move the focus.
        ASSERT_TRUE(WindowInput::keyUntil(window, XK_Escape, 0, [&] { return viewer.escapes > escapes; }));
        EXPECT_EQ(focused(), order[i].component);
        // The modulo makes the wrap part of the loop: with six stops, Tab from index 5 must lead
        // to index 0.
        ASSERT_TRUE(WindowInput::keyUntil(window, XK_Tab, 0, focusIs(order[(i + 1) % order.size()].component)));
    }
    EXPECT_EQ(box.getState(), 1u) << "Return on the box ticked it";
    // The loop ended on the first stop, so Shift+Tab wraps back to Cancel and the next Tab wraps
    // forward again.
    EXPECT_TRUE(WindowInput::keyUntil(window, XK_Tab, shift, focusIs(order.back().component)));
    EXPECT_TRUE(WindowInput::keyUntil(window, XK_Tab, 0, focusIs(order.front().component)));
}

TEST_F(PresetDialogWindow, TheUrlFieldTakesOnlySelectAllAndCopy)
{
    ASSERT_TRUE(show(1, "s"));
    auto& field = *dynamic_cast<QelPresetUpdateModal&>(*dialog).urlField->editor;
    ASSERT_TRUE(dispatchUntil(focusIs(&field))) << "Update starts in its URL field";
    const juce::Range<int> all(0, url.length());

    // A click places no caret.
    field.moveCaretTo(0, false);
    for (int attempt = 0; attempt < 3; ++attempt)
        window.click(centreOf(field));
    // The condition is never true, so this spends the whole time limit dispatching messages. A
    // click that does nothing leaves nothing else to wait for.
    dispatchUntil([] { return false; }, 300);
    EXPECT_EQ(field.getCaretPosition(), 0);
    EXPECT_TRUE(field.getHighlightedRegion().isEmpty());

    ASSERT_TRUE(WindowInput::keyUntil(window, XK_a, ctrl, [&] { return field.getHighlightedRegion() == all; }));
    // A known other text goes in first; otherwise a URL left on the clipboard by an earlier copy
    // would pass for a working Ctrl+C.
    juce::SystemClipboard::copyTextToClipboard("-");
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_c, ctrl,
                                      [&] { return juce::SystemClipboard::getTextFromClipboard() == url; }));
    WindowInput::type(window, "x");
    WindowInput::key(window, XK_BackSpace);
    // Tab stays here: the field is the dialog's only one.
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Tab, 0, focusIs(&field)));
    EXPECT_EQ(field.getText(), url);
    EXPECT_TRUE(recorder.dismissals.empty());
}

TEST_F(PresetDialogWindow, DeleteOpensOnItsButtonAndTabReachesCancel)
{
    ASSERT_TRUE(show(3, "c"));
    auto& buttons = buttonRowOf(*dialog);
    QelTextButton* remove = buttons.buttons.at(0).get();
    QelTextButton* cancel = buttons.buttons.at(1).get();
    ASSERT_TRUE(dispatchUntil(focusIs(remove)));
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Tab, 0, focusIs(cancel)));
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Tab, shift, focusIs(remove)));
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Return, 0, [&] { return !recorder.dismissals.empty(); }));
    EXPECT_EQ(recorder.dismissals, std::vector<unsigned>{1});
    EXPECT_TRUE(userPreset("Chop").is_null());
}

TEST_F(PresetDialogWindow, AReadOnlyUserFileShowsTheRefusalAndNothingIsLost)
{
    ASSERT_TRUE(show(0));
    auto& save = dynamic_cast<QelPresetSaveModal&>(*dialog);
    ASSERT_TRUE(dispatchUntil(focusIs(save.nameField->editor.get())));
    // Read before the folder is locked, as the content the file must still have at the end.
    const std::string before = readText(userFile);
    ReadOnlyFolder readOnly(userFile);
    readOnly.engage();
    // "N" belongs to no preset, so Return attempts a real write instead of asking for Replace.
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_n, shift, [&] { return save.nameField->editor->getText() == "N"; }));
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Return, 0, [&] { return !save.message->getText().empty(); }));
    // Released ahead of the checks, so the new processor below loads from a folder in its normal
    // state.
    readOnly.release();
    ASSERT_TRUE(render());
    EXPECT_TRUE(recorder.dismissals.empty());
    EXPECT_EQ(readText(userFile), before);
    // A second processor reads the files afresh: both user presets first, then both factory
    // presets.
    EXPECT_EQ(names(*makeProcessor()->presetController),
              (std::vector<std::string>{"Slow Pulse", "Chop", "Vintage", "Stutter"}));
}
} // namespace
