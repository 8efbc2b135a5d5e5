/*
 * Drives a button through its handlers and checks what comes out: the signals it emits, the data
 * it stages for its painter, and the pixels painted from that data. State changes swap the
 * painter's content pointer, which is read atomically. Animations take two steps in a fixed order:
 * the painter's advanceAnimations moves the record on, then the button's updateAnimation turns the
 * progress into staged values. Most tests call the handlers directly without a window; those about
 * keyboard focus need a shown window and poll with dispatchUntil.
 */
#include "WidgetTestSupport.h"
#include "GLTestWindow.h"

#include "framework/ui/QelFontId.h"
#include "framework/widgets/QelTextButton.h"
#include "framework/widgets/QelTextEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using MK = juce::ModifierKeys;

// Turns each signal into a line of text, so a single vector comparison checks kind, arguments,
// order and count together. Signals sent before listen is called are not recorded.
struct Recorder : QelSignals::Trackable
{
    void state(unsigned s, unsigned id) { events.push_back("state " + std::to_string(s) + " id " + std::to_string(id)); }
    void alt(unsigned id) { events.push_back("alt " + std::to_string(id)); }
    void command(unsigned id) { events.push_back("command " + std::to_string(id)); }
    void flash(unsigned id) { events.push_back("flash " + std::to_string(id)); }
    void listen(QelTextButton& b)
    {
        b.stateChanged.connect(&Recorder::state, this);
        b.altClicked.connect(&Recorder::alt, this);
        b.commandClicked.connect(&Recorder::command, this);
        b.flashFinished.connect(&Recorder::flash, this);
    }
    std::vector<std::string> events;
};

TEST(QelTextButton, ClicksAdvanceAndReportAsTheTableSays)
{
    struct Case
    {
        const char* what;
        // Passed to the constructor as it stands; 0 is raised to 1, which the check against
        // max(1u, states) confirms.
        unsigned states;
        bool cycles;
        std::vector<int> modifiers; // one click each
        std::vector<std::string> events;
        unsigned finalState;
    };
    const int none = 0;
    // The number after "state" is the state reached by the click. With 3 states the cycle is (0 +
    // 1) % 3 = 1, then 2, then 3 % 3 = 0, then 1 again. Command and alt clicks emit their own
    // signal in place of stateChanged and leave the state at 0, unless shift is held too.
    const Case cases[] = {
        {"0 states give 1: a click keeps 0 and reports it", 0, true, {none}, {"state 0 id 7"}, 0},
        {"3 states cycle 1, 2, 0, 1", 3, true, {none, none, none, none},
         {"state 1 id 7", "state 2 id 7", "state 0 id 7", "state 1 id 7"}, 1},
        {"without cycling the state is kept and reported", 3, false, {none, none}, {"state 0 id 7", "state 0 id 7"}, 0},
        {"command alone", 2, true, {MK::commandModifier}, {"command 7"}, 0},
        {"alt alone", 2, true, {MK::altModifier}, {"alt 7"}, 0},
        {"command with shift is a plain click", 2, true, {MK::commandModifier | MK::shiftModifier}, {"state 1 id 7"}, 1},
        {"alt with shift is a plain click", 2, true, {MK::altModifier | MK::shiftModifier}, {"state 1 id 7"}, 1},
        {"shift is a plain click", 2, true, {MK::shiftModifier}, {"state 1 id 7"}, 1},
        {"the mouse button does not count", 2, true, {MK::leftButtonModifier | MK::altModifier}, {"alt 7"}, 0},
    };
    for (const auto& c : cases)
    {
        // A new button and recorder for each case, so neither state nor events carry over.
        QelTextButton button(7, c.states);
        button.cyclesOnClick = c.cycles;
        button.setSize(80, 24);
        Recorder r;
        r.listen(button);
        // The left button bit is added to each click, as JUCE sets it for the button held during a
        // real mouse down.
        for (int m : c.modifiers)
            button.mouseDown(mouseEventAt(button, {10, 10}, MK(m | MK::leftButtonModifier)));
        EXPECT_EQ(r.events, c.events) << c.what;
        EXPECT_EQ(button.getState(), c.finalState) << c.what;
        EXPECT_EQ(button.getStateCount(), std::max(1u, c.states)) << c.what;
    }
}

TEST(QelTextButton, PlainClicksFlashButCommandAndAltClicksDoNot)
{
    QelTextButton button(1, 2);
    // Both flags are cleared by hand, so that running can become true only through a click below.
    button.pressAnimation().freshStart = false;
    button.pressAnimation().running = false;
    button.mouseDown(mouseEventAt(button, {1, 1}, MK(MK::commandModifier | MK::leftButtonModifier)));
    EXPECT_FALSE(button.pressAnimation().running.load());
    button.mouseDown(mouseEventAt(button, {1, 1}, MK(MK::leftButtonModifier)));
    EXPECT_TRUE(button.pressAnimation().running.load());
    EXPECT_TRUE(button.painter->data.staged.on);
}

class ParentCounter : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    int downs = 0;
};

TEST(QelTextButton, RightClickReachesTheParentAndChangesNothing)
{
    ParentCounter parent;
    QelTextButton button(1, 2);
    parent.addAndMakeVisible(button);
    Recorder r;
    r.listen(button);
    // JUCE does not pass a mouse down on to the parent by itself, so a count of 1 shows that the
    // button forwards it.
    button.mouseDown(mouseEventAt(button, {1, 1}, MK(MK::rightButtonModifier)));
    EXPECT_EQ(parent.downs, 1);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(button.getState(), 0u);
}

TEST(QelTextButton, StatesOutsideTheCountAreIgnored)
{
    QelTextButton button(1, 2);
    button.pressAnimation().freshStart = false;
    button.pressAnimation().running = false;
    // With 2 states the valid ones are 0 and 1, so 2 is the first value out of range. The request
    // to flash is dropped together with the state.
    button.setState(2, true);
    EXPECT_EQ(button.getState(), 0u);
    EXPECT_FALSE(button.pressAnimation().running.load());

    // The current state with flash restarts the press and changes nothing else.
    button.setState(0, true);
    EXPECT_TRUE(button.pressAnimation().running.load());
    EXPECT_EQ(button.getState(), 0u);

    // Held in a shared_ptr so that the checks below can recognise this very object in the painter
    // by its pointer.
    auto data = std::make_shared<QelTextButton::ButtonData>();
    button.setStateData(5, data, false); // ignored: no state 5
    EXPECT_EQ(std::atomic_load(&button.painter->content), nullptr);
    button.setStateLabel(2, "x", QelTextStyle(), false);
    // Data for state 1 is kept while state 0 is showing; it reaches the painter when setState(1)
    // makes that state current.
    button.setStateData(1, data, false);
    EXPECT_EQ(std::atomic_load(&button.painter->content), nullptr); // not the current state
    button.setState(1, false);
    EXPECT_EQ(std::atomic_load(&button.painter->content), data);

    // setLabel after setStateLabel replaces every state's content.
    button.setStateLabel(0, "zero", QelTextStyle(), false);
    button.setLabel("all", QelTextStyle(), false);
    const auto shown = std::atomic_load(&button.painter->content);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->text, nullptr);
    EXPECT_EQ(shown->text->runs.at(0).text, "all");
    button.setState(0, false);
    // The same pointer is seen in state 1 and in state 0, so setLabel shares one content object
    // between the states instead of building one for each.
    EXPECT_EQ(std::atomic_load(&button.painter->content), shown);
}

TEST(QelTextButton, StateZeroUnclickableFollowsTheState)
{
    QelTextButton button(1, 2);
    button.ignoreClicksInStateZero();
    // Both start as true, the opposite of what state 0 must give, so a false can only have been
    // written by the call.
    bool self = true, children = true;
    button.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    button.setState(1, false);
    button.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_TRUE(children);
    button.setStateZeroUnclickable();
    // ignoreClicksInStateZero and setStateZeroUnclickable have both been called by now, and the
    // list still holds a single 0.
    EXPECT_EQ(button.noClickStates, std::vector<int>{0});
}

TEST(QelTextButton, BounceAmountComesFromTheAreaAndIsZeroWithout)
{
    QelTextButton button(1, 1);
    struct Case
    {
        int w, h;
        float bounce;
    };
    // The amount is 5 / sqrt(width x height): 80 x 24 = 1920, whose root is about 43.8, which
    // gives about 0.114. With a side of 0 the area is 0 and the division would give infinity, so
    // the amount must be 0 there.
    for (const Case c : {Case{80, 24, 5.0f / std::sqrt(1920.0f)}, Case{0, 24, 0}, Case{80, 0, 0}, Case{0, 0, 0}})
    {
        button.setSize(c.w, c.h);
        // A further resized at the same size must give the same amount, since it depends on the
        // size alone and does not add up.
        button.resized();
        EXPECT_FLOAT_EQ(button.painter->data.staged.bounceAmount, c.bounce) << c.w << "x" << c.h;
        EXPECT_TRUE(std::isfinite(button.painter->data.staged.bounceAmount));
    }
}

TEST(QelTextButton, TooltipShowsOnlyWhileEnabled)
{
    QelTextButton button(1, 1);
    button.setTooltipText("Undo");
    button.mouseEnter(mouseEventAt(button, {1, 1}, {}));
    EXPECT_EQ(button.getTooltip(), "Undo");
    button.mouseExit(mouseEventAt(button, {1, 1}, {}));
    EXPECT_EQ(button.getTooltip(), "");
    button.tooltipsEnabled = false;
    button.mouseEnter(mouseEventAt(button, {1, 1}, {}));
    EXPECT_EQ(button.getTooltip(), "");
    // tooltipsEnabled holds back the text only; the hover still reaches the staged data that the
    // painter draws from.
    EXPECT_TRUE(button.painter->data.staged.hovered);
}

TEST(QelTextButton, FlashPublishesItsDipAndReportsItsEnd)
{
    QelTextButton button(4, 1);
    Recorder r;
    r.listen(button);
    button.flashAnimation().start();
    // Half way through is the bottom of the dip, where the alpha is 0.35.
    button.flashAnimation().progress = 0.5f;
    EXPECT_TRUE(button.updateAnimation(false));
    EXPECT_NEAR(button.painter->data.staged.flashAlpha, 0.35f, 1e-6f);
    // The render thread runs the record to its end.
    for (int i = 0; i < 100 && button.flashAnimation().running.load(); ++i)
        button.painter->advanceAnimations();
    // The loop above stops as soon as the record does, and its bound of 100 keeps a flash that
    // never ends from hanging the test. This update must then leave the alpha at exactly 1, with
    // the end reported once.
    button.updateAnimation(false);
    EXPECT_EQ(button.painter->data.staged.flashAlpha, 1.0f);
    EXPECT_EQ(r.events, std::vector<std::string>{"flash 4"});
}

TEST(QelTextButton, FlashWithRepeatCountOneAndStepZeroPulsesUntilFinishedNow)
{
    QelTextButton button(19, 2);
    Recorder r;
    r.listen(button);
    auto& flash = button.flashAnimation();
    // A cycle of 1000 ms takes 60 frames at 60 frames a second, so the 600 frames below cover ten
    // cycles.
    flash.setDuration(1000.0f);
    flash.repeatCount = 1;
    // A step of 0 never uses up the repeat count, so the flash goes on until it is told to finish.
    flash.repeatStep = 0;
    flash.start();
    float lowest = 1.0f;
    for (int frame = 0; frame < 600; ++frame) // ten cycles at 60 frames a second
    {
        // The record moves first and the button reads it afterwards; the other way round the
        // staged alpha would lag one frame behind.
        button.painter->advanceAnimations();
        button.updateAnimation(false);
        // Keeps the lowest alpha of all frames. With 60 samples a cycle one of them falls at or
        // near the middle, hence the tolerance of 0.01.
        lowest = std::min(lowest, button.painter->data.staged.flashAlpha);
    }
    EXPECT_TRUE(flash.running.load());
    EXPECT_NEAR(lowest, 0.35f, 0.01f);
    EXPECT_TRUE(r.events.empty());
    // finishNow is a request; it takes the next advance and update to stop the record, restore the
    // alpha to 1 and send the one signal.
    flash.finishNow = true;
    button.painter->advanceAnimations();
    button.updateAnimation(false);
    EXPECT_FALSE(flash.running.load());
    EXPECT_EQ(button.painter->data.staged.flashAlpha, 1.0f);
    EXPECT_EQ(r.events, std::vector<std::string>{"flash 19"});
}

// A processor that does nothing, for an editor window around the buttons.
class NullProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "null"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // No editor comes from here, because the focus test builds its NullEditor itself and passes in
    // the processor.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// Stands in the focus test as the editor around the buttons, the component to which a toolbar
// click gives the focus. It keeps a reference to its processor, so the processor must outlive it.
class NullEditor : public juce::AudioProcessorEditor
{
public:
    explicit NullEditor(NullProcessor& p) : AudioProcessorEditor(p) {}
    void paint(juce::Graphics&) override {}
};

TEST(QelTextButton, ToolbarClickMovesFocusToTheEditorAndDialogClickLeavesIt)
{
    // The order of these declarations matters. Locals are destroyed in reverse, so the buttons and
    // the field go first, then the editor, then the window, and the processor last.
    // addAndMakeVisible takes no ownership, so each component here remains the test's own.
    NullProcessor processor;
    GLTestWindow window(300, 200);
    NullEditor editor(processor);
    window.addAndMakeVisible(editor);
    editor.setBounds(0, 0, 300, 200);
    editor.setWantsKeyboardFocus(true);
    QelTextEditor field;
    QelTextButton toolbarButton(1, 1), dialogButton(2, 1);
    // The one difference set up between the two buttons: the dialog button wants the keyboard
    // focus and the toolbar button is left as built.
    dialogButton.setWantsKeyboardFocus(true);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&field, &toolbarButton, &dialogButton})
        editor.addAndMakeVisible(*c);
    field.setBounds(10, 10, 192, 26);
    toolbarButton.setBounds(10, 50, 80, 24);
    dialogButton.setBounds(100, 50, 80, 24);
    ASSERT_TRUE(window.waitUntilRendering());
    // The window itself must be active before a component in it can hold the keyboard focus.
    window.toFront(true);

    // Puts the focus into the field and waits for it to arrive, since the window system may answer
    // only after some messages. It runs again before the last part, because the toolbar click has
    // moved the focus by then.
    const auto focusField = [&] {
        field.grabKeyboardFocus();
        return dispatchUntil([&] { return field.hasKeyboardFocus(false); });
    };
    ASSERT_TRUE(focusField());
    // Calling mouseDown directly goes past the focus change JUCE makes for a real click, so a
    // change of focus here comes from the button's own code.
    dialogButton.mouseDown(mouseEventAt(dialogButton, {5, 5}, MK(MK::leftButtonModifier)));
    EXPECT_TRUE(field.hasKeyboardFocus(false)) << "a dialog button leaves the focus in the field";

    toolbarButton.mouseDown(mouseEventAt(toolbarButton, {5, 5}, MK(MK::leftButtonModifier)));
    EXPECT_TRUE(dispatchUntil([&] { return editor.hasKeyboardFocus(false); })) << "the editor takes the focus";

    ASSERT_TRUE(focusField());
    editor.setWantsKeyboardFocus(false);
    toolbarButton.mouseDown(mouseEventAt(toolbarButton, {5, 5}, MK(MK::leftButtonModifier)));
    EXPECT_TRUE(dispatchUntil([&] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }))
        << "nobody keeps the focus when the editor does not want it";
}

TEST(QelTextButton, ReturnOnADisabledButtonIsNotUsedWhileTabStillMoves)
{
    GLTestWindow window(300, 100);
    // Disabling a JUCE component disables its children as well, so one call on the panel switches
    // both buttons off without touching their own flags.
    juce::Component panel;
    window.addAndMakeVisible(panel);
    panel.setBounds(window.getLocalBounds());
    QelTextButton a(0, 2), b(1, 2);
    for (auto* button : {&a, &b})
    {
        button->setWantsKeyboardFocus(true);
        panel.addAndMakeVisible(*button);
    }
    a.setBounds(0, 0, 80, 24);
    b.setBounds(100, 0, 80, 24);
    ASSERT_TRUE(window.waitUntilRendering());
    window.toFront(true);
    a.grabKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return a.hasKeyboardFocus(false); }));

    Recorder r;
    r.listen(a);
    // Return acts like a plain click: the state goes from 0 to 1 and the key counts as used.
    EXPECT_TRUE(a.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(r.events, std::vector<std::string>{"state 1 id 0"});
    panel.setEnabled(false);
    // False lets JUCE offer the key to the parents; the event count of 1 below shows that no click
    // was made.
    EXPECT_FALSE(a.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, MK::shiftModifier, 0)));
    EXPECT_EQ(r.events.size(), 1u);
    panel.setEnabled(true);
    // The focus is asked for again, in case it was lost while the panel was disabled.
    a.grabKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return a.hasKeyboardFocus(false); }));
    EXPECT_TRUE(a.keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_TRUE(dispatchUntil([&] { return b.hasKeyboardFocus(false); }));
    EXPECT_TRUE(b.keyPressed(juce::KeyPress(juce::KeyPress::tabKey, MK::shiftModifier, 0)));
    EXPECT_TRUE(dispatchUntil([&] { return a.hasKeyboardFocus(false); }));
    // A key the button has no use for is refused, so it can travel on.
    EXPECT_FALSE(a.keyPressed(juce::KeyPress('q')));
}

// ---- painter pixels -------------------------------------------------------

TEST(QelTextButtonPainter, CheckboxGeometryFollowsItsHeight)
{
    QelTextButton box(0, 2);
    box.setShape(QelTextButton::checkbox);
    box.scaffold->setColour(0x01006502, 0xFFFF0000); // tick red
    box.scaffold->setColour(0x01000205, 0xFF0000FF); // outline blue
    // At four times the size a tolerance of 0.5 covers 2 device pixels. The measured bounds are
    // divided by the scale to compare them in layout units.
    const float scale = 4;

    // The tick alone: it fills the rectangle at (4.5, 9.75) of 8.5 x 6.5.
    box.setState(1, false);
    auto image = paintNode(*box.painter, *box.scaffold, 192, 26, scale);
    auto tick = pixelBounds(image, [](auto p) { return p[0] > 128 && p[3] > 128; });
    // The tick shares its centre with the box: 4.5 + 8.5 / 2 = 8.75 equals 0.5 + 16.5 / 2, and
    // 9.75 + 6.5 / 2 = 13 is half the height of 26.
    EXPECT_NEAR(tick.fLeft / scale, 4.5, 0.5);
    EXPECT_NEAR(tick.fTop / scale, 9.75, 0.5);
    EXPECT_NEAR(tick.fRight / scale, 4.5 + 8.5, 0.5);
    EXPECT_NEAR(tick.fBottom / scale, 9.75 + 6.5, 0.5);

    // The outline alone: the box from (0.5, 4.75) to (17, 21.25), D = 16.5.
    box.setState(0, false);
    box.setOutline(true);
    image = paintNode(*box.painter, *box.scaffold, 192, 26, scale);
    auto outline = pixelBounds(image, [](auto p) { return p[2] > 128 && p[3] > 128; });
    EXPECT_NEAR(outline.fLeft / scale, 0.5, 0.6);
    // The box is centred vertically: (26 - 16.5) / 2 = 4.75 at the top, and 4.75 + 16.5 = 21.25 at
    // the bottom.
    EXPECT_NEAR(outline.fTop / scale, 4.75, 0.6);
    EXPECT_NEAR(outline.fRight / scale, 17.0, 0.6);
    EXPECT_NEAR(outline.fBottom / scale, 21.25, 0.6);

    // Focused, the outline is 2 px wide in the focused colour.
    box.scaffold->setColour(0x01000206, 0xFF00FF00);
    // The last argument paints the node as focused.
    image = paintNode(*box.painter, *box.scaffold, 192, 26, scale, 1);
    EXPECT_TRUE(pixelBounds(image, [](auto p) { return p[2] > 128; }).isEmpty());
    const auto focused = pixelBounds(image, [](auto p) { return p[1] > 128 && p[3] > 128; });
    // The wider stroke reaches further out, which moves the left edge from about 0.5 to about 0.
    EXPECT_NEAR(focused.fLeft / scale, 0.0, 0.6);

    // Below about 12.1 px the tick has no height.
    box.setOutline(false);
    box.setState(1, false);
    image = paintNode(*box.painter, *box.scaffold, 192, 12, scale);
    // Any alpha above 0 counts here, so even a faint trace of the tick would fail the check.
    EXPECT_TRUE(pixelBounds(image, [](auto p) { return p[3] > 0; }).isEmpty());
}

TEST(QelTextButtonPainter, FullFlashWithoutShadowOpensNoLayer)
{
    QelTextButton button(0, 1);
    button.setLabel("Save", QelTextStyle(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 14), false);
    paintNode(*button.painter, *button.scaffold, 80, 24);
    // layersOpened is a running total over the painter's life, so the later checks expect 1 after
    // the paint with a shadow and 2 after the paint at half alpha.
    EXPECT_EQ(button.painter->layersOpened.load(), 0);
    button.setShadow(true);
    paintNode(*button.painter, *button.scaffold, 80, 24);
    EXPECT_EQ(button.painter->layersOpened.load(), 1);
    button.setShadow(false);
    button.stagedData().flashAlpha = 0.5f;
    // Changing the staged data is not enough by itself; publishData hands it to the painter.
    button.publishData();
    paintNode(*button.painter, *button.scaffold, 80, 24);
    EXPECT_EQ(button.painter->layersOpened.load(), 2);
}

TEST(QelTextButtonPainter, PressBounceOfAn80By24ButtonPeaksAtAbout11Percent)
{
    QelTextButton button(0, 1);
    button.setSize(80, 24);
    button.setLabel("MM", QelTextStyle(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 12), false);
    const float scale = 4;
    // Width of the label in device pixels. The ratio of two such widths does not depend on the
    // scale, and a larger scale makes an error of one pixel count for less.
    const auto width = [&] {
        const auto image = paintNode(*button.painter, *button.scaffold, 80, 24, scale);
        const auto r = pixelBounds(image, [](auto p) { return p[3] > 100; });
        return float(r.width());
    };
    const float rest = width();
    // At progress 1/3 the bounce sin(sin(pi/6) pi) is 1: the peak.
    auto& press = button.pressAnimation();
    // A third of the way is pi/6 inside the inner sine, which gives 0.5, and sin(0.5 pi) is 1. The
    // label should then be wider by the full bounce amount, 1 + 0.114 times its width at rest.
    press.running = true;
    press.progress = 1.0f / 3.0f;
    press.rate = 0.0f; // held at the peak while painting
    const float peak = width();
    EXPECT_NEAR(peak / rest, 1.0f + 5.0f / std::sqrt(1920.0f), 0.02f);
    EXPECT_NEAR(5.0f / std::sqrt(1920.0f), 0.114f, 0.001f);
}

TEST(QelTextButtonPainter, FocusTintsARoundedRectangleLikeHover)
{
    QelTextButton button(0, 2);
    button.setShape(QelTextButton::roundedRectangle);
    button.setOutline(true);
    button.scaffold->setColour(QelTextButton::fillOff, 0xFF336699);
    button.scaffold->setColour(QelTextButton::outlineOff, 0xFFFFFFFF);
    button.scaffold->setColour(QelTextButton::outlineHoverOverlay, 0x80000000);
    const auto plain = paintNode(*button.painter, *button.scaffold, 80, 24);
    const auto focused = paintNode(*button.painter, *button.scaffold, 80, 24, 1.0f, 1);
    button.stagedData().hovered = true;
    button.publishData();
    const auto hovered = paintNode(*button.painter, *button.scaffold, 80, 24);
    // Without this check a painter that ignored both focus and hover would pass the comparison
    // below.
    EXPECT_FALSE(samePixels(plain, focused));
    EXPECT_TRUE(samePixels(focused, hovered));
    // 0x1A000000 over 0xFF336699 in the middle.
    const auto mid = hovered.rgba(40, 12);
    // The overlay is black at alpha 0x1A, which is 26, so 1 - 26 / 255 = 0.898 of the fill
    // remains: red 51 becomes about 46 and blue 153 about 137. The tolerance of 1 allows for
    // rounding in the blend.
    EXPECT_NEAR(mid[0], std::lround(0x33 * (1 - 0x1A / 255.0)), 1);
    EXPECT_NEAR(mid[2], std::lround(0x99 * (1 - 0x1A / 255.0)), 1);
}

TEST(QelTextButtonPainter, ContentlessAndUnlaidParagraphButtonsPaintTheShapeOnly)
{
    QelTextButton button(0, 1);
    button.setShape(QelTextButton::rectangle);
    // Transparent fill and outline: nothing visible at all.
    auto image = paintNode(*button.painter, *button.scaffold, 40, 20);
    EXPECT_TRUE(pixelBounds(image, [](auto p) { return p[3] > 0; }).isEmpty());

    auto data = std::make_shared<QelTextButton::ButtonData>();
    data->paragraph = std::make_unique<QelParagraph>();
    data->paragraph->reset(false);
    data->paragraph->addText("never laid out", QelTextStyle());
    button.setStateData(0, data, false);
    // The rectangle paints nothing visible, as just checked, so a visible pixel could come only
    // from the paragraph, which has text but no layout.
    EXPECT_NO_THROW(image = paintNode(*button.painter, *button.scaffold, 40, 20));
    EXPECT_TRUE(pixelBounds(image, [](auto p) { return p[3] > 0; }).isEmpty());
}

TEST(QelTextButtonPainter, ToSkPathKeepsEverySubPathAndElementKind)
{
    juce::Path path;
    path.startNewSubPath(0, 0);
    path.lineTo(10, 0);
    path.quadraticTo(10, 10, 0, 10);
    path.closeSubPath();
    path.startNewSubPath(20, 20);
    path.cubicTo(25, 20, 30, 25, 30, 30);
    const SkPath converted = toSkPath(path);
    // The corner (0, 0) belongs to the first sub-path and (30, 30) to the second, so losing either
    // would change the bounds.
    EXPECT_EQ(converted.getBounds(), SkRect::MakeLTRB(0, 0, 30, 30));
    EXPECT_EQ(converted.countVerbs(), 6); // move, line, quad, close, move, cubic
    const SkPath tick = toSkPath(QelTextButton::Painter::tickPath());
    const SkRect b = tick.getBounds();
    // In its own coordinates the tick is 13.6618 - 6.33815, about 7.32, wide; the 8.5 of the
    // checkbox test is reached by scaling.
    EXPECT_NEAR(b.fLeft, 6.33815, 1e-4);
    EXPECT_NEAR(b.fRight, 13.6618, 1e-4);
    EXPECT_NEAR(b.fBottom, 10.0, 1e-4);
}

} // namespace
