// The editor's modal layers: the preset browser, dialogs stacked over it and
// the modal viewer that shows them, on a real processor and editor.

#include "EditorWindowFixture.h"
#include "GLTestWindow.h"
#include "WindowInput.h"

#include "framework/editor/QelEditorModalStack.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/processor/QelSettingsUrl.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <X11/keysym.h>

namespace
{
juce::MouseEvent leftClickOn(juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0, &component,
                            &component, now, {2.0f, 2.0f}, now, 1, false);
}

// A dialog of the test's own: its commit goes back as many levels as it was
// made for, from inside its own handler, and then still reads its members;
// its keys are recorded.
class TestDialog : public QelPresetModal
{
public:
    TestDialog(const QelModalSettings& settings_, unsigned levels_) : settings(settings_), levels(levels_) {}

    void commit() override
    {
        dismissed.emit(levels);
        // Freed by now if the viewer released it at once.
        committedAfterDismiss = settings.values.size();
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.push_back(key.getKeyCode());
        return QelPresetModal::keyPressed(key);
    }

    const QelModalSettings settings;
    const unsigned levels;
    size_t committedAfterDismiss = 0;
    std::vector<int> keys;
};

// What a button reported, as (id, state), and how often a signal came.
struct ClickLog : QelSignals::Trackable
{
    void record(unsigned state, unsigned id) { clicks.emplace_back(id, state); }
    void count() { ++counted; }
    std::vector<std::pair<unsigned, unsigned>> clicks;
    int counted = 0;
};

// A plain component that records the keys it is given.
struct KeyRecorder : juce::Component
{
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.push_back(key.getKeyCode());
        return true;
    }
    std::vector<int> keys;
};

struct ModalLayers : EditorFixture
{
    // Opens the editor with dialogs of the test's own: a replace
    // confirmation (kind 4) goes back two levels, every other kind one.
    QelAudioProcessorEditor& openWithDialogs()
    {
        auto& e = open();
        e.presetDialogBuilder = [this](std::shared_ptr<QelPresetController> controller, const juce::String& url,
                                       const QelModalSettings& settings, const std::array<float, numParams>& values) {
            EXPECT_EQ(controller, processor->presetController);
            EXPECT_EQ(url, encodeSettingsUrl(values));
            const int kind = settings.values.count(0) != 0 ? int(settings.values.at(0)) : -1;
            auto dialog = std::make_shared<TestDialog>(settings, kind == 4 ? 2u : 1u);
            dialogs.push_back(dialog);
            return dialog;
        };
        return e;
    }

    QelTextButton& presetsToolbarButton() { return *editor->mainToolbar->buttons.at(presetsButton); }

    std::vector<unsigned> dimmedIndices() const
    {
        std::vector<unsigned> out;
        for (const auto& c : editor->controls)
            if (c->isDimmed())
                out.push_back(c->index);
        return out;
    }

    std::vector<unsigned> mainPanelIndices() const
    {
        std::vector<unsigned> out;
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            if (paramDescriptors.at(i).panel == 0)
                out.push_back(i);
        return out;
    }

    std::vector<unsigned> allIndices() const
    {
        std::vector<unsigned> out;
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            out.push_back(i);
        return out;
    }

    bool browserShown() const { return editor->presetView->isVisible() && !editor->modalViewer->isVisible(); }

    std::vector<std::weak_ptr<TestDialog>> dialogs;
};

QelModalSettings dialogSettings(int kind)
{
    return QelModalSettings::forPresetDialog(kind);
}
} // namespace

TEST_F(ModalLayers, ThePresetsButtonOpensTheBrowserOverTheDimmedMainPanelAndClosesItAgain)
{
    auto& e = open();
    ASSERT_NE(e.presetView, nullptr);
    EXPECT_FALSE(e.presetView->isVisible());
    EXPECT_FALSE(e.modalViewer->isVisible());
    // Above the panels, under the toolbars; the viewer topmost.
    auto& content = *e.contentComponent;
    EXPECT_GT(content.getIndexOfChildComponent(e.presetView.get()), content.getIndexOfChildComponent(e.mainPanel.get()));
    EXPECT_LT(content.getIndexOfChildComponent(e.presetView.get()),
              content.getIndexOfChildComponent(e.mainToolbar.get()));
    EXPECT_EQ(content.getIndexOfChildComponent(e.modalViewer.get()), content.getNumChildComponents() - 1);
    EXPECT_EQ(e.presetView->getBounds(), juce::Rectangle<int>(0, 0, 472, 352));

    ClickLog log;
    QelTextButton& button = presetsToolbarButton();
    button.stateChanged.connect(&ClickLog::record, &log);
    const auto& reported = log.clicks;

    button.mouseDown(leftClickOn(button));
    EXPECT_EQ(reported.back(), std::make_pair(7u, 1u));
    EXPECT_EQ(e.currentModalState.load(), 1);
    EXPECT_TRUE(browserShown());
    EXPECT_EQ(dimmedIndices(), mainPanelIndices());
    EXPECT_EQ(mainPanelIndices().size(), 12u);
    EXPECT_EQ(e.modalStack.size(), 1u);

    button.mouseDown(leftClickOn(button));
    EXPECT_EQ(reported.back(), std::make_pair(7u, 0u));
    EXPECT_EQ(e.currentModalState.load(), 0);
    EXPECT_FALSE(e.presetView->isVisible());
    EXPECT_TRUE(dimmedIndices().empty());
    EXPECT_TRUE(e.modalStack.empty());

    // Closed from the browser itself: state 0 sets the button back.
    button.mouseDown(leftClickOn(button));
    ASSERT_EQ(button.getState(), 1u);
    e.presetView->closeRequested.emit();
    EXPECT_EQ(e.currentModalState.load(), 0);
    EXPECT_EQ(button.getState(), 0u);
    EXPECT_TRUE(dimmedIndices().empty());
}

TEST_F(ModalLayers, DialogsStackOverTheBrowserAndGoBackToIt)
{
    auto& e = openWithDialogs();
    QelModalViewer& viewer = *e.modalViewer;
    e.presetsButtonClicked(1);

    // Create from the browser: the Save dialog over every control dimmed.
    QelTextButton& create = *e.presetView->cornerButtons[0].button;
    create.mouseDown(leftClickOn(create));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(e.currentModalState.load(), 2);
    EXPECT_FALSE(e.presetView->isVisible());
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.showing.load());
    EXPECT_FLOAT_EQ(viewer.painter->alpha.load(), 0.925f);
    EXPECT_EQ(viewer.modalComponent, dialogs[0].lock());
    EXPECT_EQ(viewer.modalComponent->getBounds(), juce::Rectangle<int>(0, 0, 534, 404));
    EXPECT_TRUE(viewer.closeButton->isVisible());
    EXPECT_EQ(viewer.closeButton->getBounds(), juce::Rectangle<int>(502, 4, 28, 28));
    EXPECT_EQ(dimmedIndices(), allIndices());
    ASSERT_EQ(e.modalStack.size(), 2u);
    EXPECT_EQ(e.modalStack[0].state, 0);
    EXPECT_EQ(e.modalStack[1].state, 1);

    // Escape: back to the browser, main panel dimmed, the rest bright.
    EXPECT_TRUE(viewer.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(e.currentModalState.load(), 1);
    EXPECT_TRUE(browserShown());
    EXPECT_FALSE(viewer.showing.load());
    EXPECT_EQ(dimmedIndices(), mainPanelIndices());
    EXPECT_EQ(e.modalStack.size(), 1u);

    // Save asks for a confirmation, whose commit goes back two levels.
    e.setAdvancedPaneOpen(true, false);
    e.presetView->dialogRequested.emit(dialogSettings(0));
    auto save = dialogs.back().lock();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(viewer.closeButton->getBounds(), juce::Rectangle<int>(790, 4, 28, 28));
    QelModalSettings confirm = dialogSettings(4);
    confirm.set(1, "Chop");
    save->dialogRequested.emit(confirm);
    EXPECT_EQ(e.currentModalState.load(), 2);
    EXPECT_EQ(e.currentModalSettings, confirm);
    ASSERT_EQ(e.modalStack.size(), 3u);
    EXPECT_EQ(e.modalStack[2].settings, dialogSettings(0));
    save.reset();

    // Only the viewer holds the confirmation while it closes itself.
    std::weak_ptr<TestDialog> confirmation = dialogs.back();
    TestDialog* closing = confirmation.lock().get();
    closing->commit();
    EXPECT_EQ(closing->committedAfterDismiss, confirm.values.size());
    EXPECT_EQ(e.currentModalState.load(), 1);
    EXPECT_TRUE(browserShown());
    EXPECT_EQ(e.modalStack.size(), 1u);
    // Returning through the Save dialog built a new one; all of them go
    // with the next asynchronous update.
    EXPECT_EQ(dialogs.size(), 4u);
    EXPECT_FALSE(confirmation.expired());
    EXPECT_TRUE(dispatchUntil([&] {
        return std::all_of(dialogs.begin(), dialogs.end(), [](const auto& d) { return d.expired(); });
    }));
}

TEST_F(ModalLayers, EqualStatesAreNoOpsAndOddRequestsEndSafely)
{
    auto& e = openWithDialogs();
    e.setModalState(1, true, {});
    e.setModalState(1, true, {});
    EXPECT_EQ(e.modalStack.size(), 1u);

    e.setModalState(2, true, dialogSettings(1));
    e.setModalState(2, true, dialogSettings(1));
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(e.modalStack.size(), 2u);

    // A dialog asking for more levels than the stack holds ends in state 0.
    e.popModalStates(5);
    EXPECT_EQ(e.currentModalState.load(), 0);
    EXPECT_TRUE(e.modalStack.empty());
    EXPECT_FALSE(e.presetView->isVisible());
    EXPECT_FALSE(e.modalViewer->isVisible());
    EXPECT_TRUE(dimmedIndices().empty());

    // A state outside the table is stored and shows nothing.
    e.setModalState(7, true, {});
    EXPECT_EQ(e.currentModalState.load(), 7);
    EXPECT_FALSE(e.presetView->isVisible());
    EXPECT_FALSE(e.modalViewer->isVisible());
    e.popModalState();
    EXPECT_EQ(e.currentModalState.load(), 0);
}

TEST_F(ModalLayers, ADialogThatCannotBeMadeChangesNothing)
{
    // The editor's own factory: no dialog for a kind outside 0..4.
    auto& e = open();
    e.presetsButtonClicked(1);
    e.setModalState(2, true, dialogSettings(9));
    EXPECT_EQ(e.currentModalState.load(), 1);
    EXPECT_EQ(e.modalStack.size(), 1u);
    EXPECT_TRUE(browserShown());
    EXPECT_EQ(dimmedIndices(), mainPanelIndices());

    // Nor does one whose making fails, and nothing leaves the handler that
    // asked for it (here the browser's new-preset button).
    e.presetDialogBuilder = [](auto&&...) -> std::shared_ptr<QelPresetModal> {
        throw std::runtime_error("TWLChecked: value not valid");
    };
    QelTextButton& create = *e.presetView->cornerButtons[0].button;
    EXPECT_NO_THROW(create.mouseDown(leftClickOn(create)));
    EXPECT_EQ(e.currentModalState.load(), 1);
    EXPECT_EQ(e.modalStack.size(), 1u);
    EXPECT_TRUE(browserShown());
}

TEST_F(ModalLayers, TheViewerForwardsKeysAndEscapeClosesOnlyAClosableComponent)
{
    auto& e = open();
    QelModalViewer& viewer = *e.modalViewer;
    EXPECT_FALSE(viewer.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey))) << "nothing shown";

    ClickLog closes;
    viewer.closeRequested.connect(&ClickLog::count, &closes);

    auto plain = std::make_shared<KeyRecorder>();
    e.applyModalState(plain, {});
    EXPECT_FALSE(viewer.closeButton->isVisible());
    EXPECT_EQ(viewer.getIndexOfChildComponent(viewer.closeButton.get()), -1);
    EXPECT_TRUE(viewer.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(viewer.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(plain->keys, (std::vector<int>{juce::KeyPress::escapeKey, 'a'}));
    EXPECT_EQ(closes.counted, 0);
    EXPECT_EQ(dimmedIndices(), allIndices());

    // Closable: Escape and the close button ask to close; the component
    // hears no Escape. The first child fills the viewer when it resizes.
    auto closable = std::make_shared<KeyRecorder>();
    e.applyModalState(closable, {true, {}});
    EXPECT_EQ(viewer.getChildComponent(0), closable.get());
    EXPECT_EQ(viewer.getChildComponent(1), viewer.closeButton.get());
    viewer.setSize(300, 200);
    EXPECT_EQ(closable->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    EXPECT_TRUE(viewer.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    viewer.closeButton->mouseDown(leftClickOn(*viewer.closeButton));
    EXPECT_EQ(closes.counted, 2);
    EXPECT_TRUE(closable->keys.empty());

    // Cleared: the component waits in the pending list until the update.
    std::weak_ptr<KeyRecorder> gone = closable;
    closable.reset();
    plain.reset();
    viewer.clearModal();
    EXPECT_EQ(viewer.getNumChildComponents(), 0);
    EXPECT_TRUE(viewer.children.empty());
    EXPECT_EQ(viewer.settings, QelModalSettings{});
    EXPECT_FALSE(gone.expired());
    viewer.releasePending();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(viewer.pending.empty());
}

TEST(ModalBackdrop, AlphaIsScaledRoundedAndHeldInRange)
{
    struct Case
    {
        float alpha;
        uint32_t expected;
    };
    const Case cases[] = {
        {0.925f, 0xEC188580u}, {0.5f, 0x80188580u}, {0.0f, 0x00188580u},  {-1.0f, 0x00188580u},
        {1.0f, 0xFF188580u},   {3.0f, 0xFF188580u}, {NAN, 0x00188580u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QelModalViewer::Painter::backdropColour(0x33188580u, c.alpha), c.expected) << c.alpha;
}

namespace
{
// The editor as a host shows it, over preset files of the test's own, with
// nothing reaching the real home folder.
struct ModalWindow : ModalLayers
{
    void SetUp() override
    {
        ModalLayers::SetUp();
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        setenv("HOME", temporary.folder.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_MUSIC_DIR", temporary.folder.getChildFile("Music").getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        ModalLayers::TearDown();
        QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(0);
        if (!savedHome.empty())
            setenv("HOME", savedHome.c_str(), 1);
    }

    QelAudioProcessorEditor& show(QelAudioProcessorEditor& e)
    {
        e.addToDesktop(0);
        e.setTopLeftPosition(40, 40);
        e.setVisible(true);
        return e;
    }

    bool framesPass(int count)
    {
        const int frames = editor->framesCompleted.load();
        return dispatchUntil([&] { return editor->framesCompleted.load() >= frames + count; });
    }

    std::string savedHome;
};
} // namespace

TEST_F(ModalWindow, TheProductDisplayRestsWhileADialogShows)
{
    auto& e = show(openWithDialogs());
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; }));
    ASSERT_TRUE(framesPass(2));

    // A setting posted to the display is taken by its next update: it stays
    // untaken while the dialog shows, and is taken once it went.
    e.setModalState(2, true, dialogSettings(0));
    ASSERT_TRUE(e.modalViewer->showing.load());
    ASSERT_TRUE(framesPass(2)) << "a frame that began before the dialog may still update the display";
    auto& language = e.productSketch.language;
    language.post(language.value.load());
    ASSERT_TRUE(framesPass(6));
    EXPECT_TRUE(language.changed.load());
    e.popModalState();
    EXPECT_FALSE(e.modalViewer->showing.load());
    EXPECT_TRUE(dispatchUntil([&] { return !language.changed.load(); }));
}

TEST_F(ModalWindow, TheBrowserOverTheEditorMatchesItsReferencesInLightAndDark)
{
    nlohmann::json noted = preset("Slow Pulse", "s");
    noted["note"] = "for pads and keys";
    writeText(userFile, file({section("My Presets", {noted, preset("Chop", "c"), preset("Deep Throb", "d")})}).dump());
    writeText(factoryFile, file({section("Factory", {preset("Vintage", "v"), preset("Stutter", "t")})}).dump());
    processor = makeProcessor();
    ASSERT_TRUE(processor->presetController->applyPreset(1, 1, true));

    for (const int scheme : {0, 1})
    {
        SCOPED_TRACE(scheme);
        QelUserPrefs prefs;
        prefs.darkMode.set(scheme == 1 ? QelUserPrefs::DarkModeValue::on : QelUserPrefs::DarkModeValue::off);
        auto& e = show(open());
        ASSERT_TRUE(waitUntilViewable(e));
        ASSERT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; }));
        ASSERT_TRUE(framesPass(2));

        // The Presets button as a user presses it (the first input to a new
        // window may be lost: pressed again until the browser shows).
        QelTextButton& button = presetsToolbarButton();
        const auto centre = button.getScreenBounds().getCentre();
        for (int attempt = 0; attempt < 10 && e.currentModalState.load() != 1; ++attempt)
        {
            clickAt(centre);
            dispatchUntil([&] { return e.currentModalState.load() == 1; }, 5000);
        }
        ASSERT_EQ(e.currentModalState.load(), 1);
        ASSERT_EQ(button.getState(), 1u);
        // No hover highlight or press flash in the picture, and the list
        // rebuilt after the browser read the files again.
        movePointerTo(e.getScreenBounds().getBottomRight() + juce::Point<int>(200, 200));
        ASSERT_TRUE(dispatchUntil([&] {
            return !button.stagedData().hovered && !button.flashAnimation().running.load() &&
                   !button.pressAnimation().running.load() && !e.presetView->isUpdatePending();
        }));
        ASSERT_TRUE(framesPass(6));

        const TestImage grab = grabScreen(e.getScreenBounds());
        const auto result =
            compareWithReference(grab, std::string("editor_preset_browser_") + (scheme == 1 ? "dark" : "light"), 8);
        EXPECT_TRUE(result.ok) << result.message;
        editor.reset();
    }
}

// The real dialogs over the browser, as a user reaches them: "+" opens Save,
// a new name and Return writes it and goes back to the browser; an existing
// name opens Replace over Save, whose Return writes and goes back past Save;
// Escape leaves a dialog without writing.
TEST_F(ModalWindow, SaveAndReplaceFromTheBrowserWriteTheUserFileAndReturnToIt)
{
    writeText(userFile, file({section("My Presets", {preset("Chop", "c")})}).dump());
    writeText(factoryFile, file({section("Factory", {preset("Vintage", "v")})}).dump());
    processor = makeProcessor();
    auto& e = show(open());
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(framesPass(2));

    QelTextButton& presets = presetsToolbarButton();
    for (int attempt = 0; attempt < 10 && e.currentModalState.load() != 1; ++attempt)
    {
        clickAt(presets.getScreenBounds().getCentre());
        dispatchUntil([&] { return e.currentModalState.load() == 1; }, 5000);
    }
    ASSERT_EQ(e.currentModalState.load(), 1);
    ASSERT_TRUE(dispatchUntil([&] { return !e.presetView->isUpdatePending(); }));

    const auto openSave = [&] {
        clickAt(e.presetView->cornerButtons[0].button->getScreenBounds().getCentre());
        return dispatchUntil([&] {
            return e.currentModalState.load() == 2 && e.modalViewer->modalComponent != nullptr &&
                   e.modalViewer->modalComponent->hasKeyboardFocus(true);
        });
    };
    const auto userNames = [&] {
        std::vector<std::string> names;
        const nlohmann::json json = readJson(userFile);
        for (const auto& s : json["OD3Q"]["sections"])
            for (const auto& p : s["presets"])
                names.push_back(p["name"]);
        return names;
    };

    // Escape: back to the browser, nothing written, also after a click on
    // the backdrop beside the dialog's rows.
    ASSERT_TRUE(openSave());
    clickAt(e.getScreenBounds().getBottomLeft() + juce::Point<int>(20, -20));
    ASSERT_TRUE(dispatchUntil([&] { return e.modalViewer->modalComponent->hasKeyboardFocus(true); }));
    ASSERT_TRUE(WindowInput::keyUntil(e, XK_Escape, 0, [&] { return e.currentModalState.load() == 1; }));
    EXPECT_EQ(userNames(), std::vector<std::string>({"Chop"}));

    // A new name.
    ASSERT_TRUE(openSave());
    WindowInput::type(e, "Keys");
    ASSERT_TRUE(WindowInput::keyUntil(e, XK_Return, 0, [&] { return e.currentModalState.load() == 1; }));
    EXPECT_EQ(userNames(), std::vector<std::string>({"Chop", "Keys"}));
    EXPECT_EQ(e.modalStack.size(), 1u) << "only what the browser was opened over";

    // An existing name: Replace over Save, then back to the browser.
    ASSERT_TRUE(openSave());
    WindowInput::type(e, "Chop");
    ASSERT_TRUE(WindowInput::keyUntil(e, XK_Return, 0, [&] {
        return e.currentModalSettings.values.count(0) != 0 && int(e.currentModalSettings.values.at(0)) == 4 &&
               e.modalViewer->modalComponent != nullptr && e.modalViewer->modalComponent->hasKeyboardFocus(true);
    }));
    EXPECT_EQ(e.modalStack.size(), 3u) << "the browser and the Save dialog wait below";
    ASSERT_TRUE(WindowInput::keyUntil(e, XK_Return, 0, [&] { return e.currentModalState.load() == 1; }));
    EXPECT_EQ(e.modalStack.size(), 1u);
    EXPECT_EQ(userNames(), std::vector<std::string>({"Chop", "Keys"})) << "replaced in place";
}
