// QelHUDControl built from the product's HUD table, its emissions written to a
// real processor's parameter as the editor writes them (no gesture) and the
// parameter's value routed back as the editor's polling does; then the same
// in a real window under the test display, clicked through the X server.

#include "ControlTestSupport.h"
#include "GLTestWindow.h"

#include "framework/processor/QelLanguage.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/widgets/controls/QelHUDControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

const juce::String emDash = juce::String::fromUTF8(" \xE2\x80\x94 ");

// The editor's side of the HUD: an emission sets the parameter and tells the
// host, without a gesture; polling hands the parameter's value back.
struct HudEditor : QelSignals::Trackable
{
    HudEditor(QelAudioProcessor& p, QelHUDControl& h) : processor(p), hud(h)
    {
        hud.valueChanged.connect(&HudEditor::setParameterFromHud, this);
    }
    void setParameterFromHud(unsigned index, float normalised)
    {
        emitted.push_back({index, normalised});
        QelAudioParameter& parameter = processor.getParameterAt(index);
        parameter.setValue(normalised);
        parameter.sendValueChangedMessageToListeners(normalised);
    }
    void poll(unsigned index = TubeNoiseGain)
    {
        hud.parameterChanged(index, processor.getParameterAt(index).getValue());
    }

    QelAudioProcessor& processor;
    QelHUDControl& hud;
    std::vector<std::pair<unsigned, float>> emitted;
};

struct HudFixture : ::testing::Test
{
    QelAudioProcessor processor;
    QelHUDControl hud{hudSpec};
    HudEditor editor{processor, hud};

    QelTextButton& button() { return *hud.buttons.at(0); }
    float noise() { return processor.getParameterAt(TubeNoiseGain).getRealValue(); }
    // Host automation: the parameter changes, the editor's poll follows.
    void automate(float real)
    {
        processor.getParameterAt(TubeNoiseGain).setValue(convertTo0to1(TubeNoiseGain, real));
        editor.poll();
    }
    void click()
    {
        button().mouseDown(mouseEventAt(button(), {20, 10}, juce::ModifierKeys::leftButtonModifier, 0));
        editor.poll();
    }
    juce::String tooltip() { return button().getTooltipText(); }
};

} // namespace

TEST_F(HudFixture, NoiseSwitchGoesOffAndBackToTheLevelItLeft)
{
    EXPECT_EQ(button().getStateCount(), 2u);
    EXPECT_EQ(button().getBounds(), juce::Rectangle<int>(0, 0, 46, 26)) << "the item fills the HUD";
    HostListener host(processor.getParameterAt(TubeNoiseGain));
    automate(-12);
    EXPECT_EQ(button().getState(), 0u);
    EXPECT_EQ(tooltip(), "Tube Noise Gain" + emDash + "Noise On");

    click();
    ASSERT_EQ(editor.emitted.size(), 1u);
    EXPECT_EQ(editor.emitted[0].first, unsigned(TubeNoiseGain));
    EXPECT_FLOAT_EQ(editor.emitted[0].second, 0.0f);
    EXPECT_EQ(noise(), -96.0f);
    EXPECT_EQ(button().getState(), 1u);
    EXPECT_EQ(tooltip(), "Tube Noise Gain" + emDash + "Noise Off");
    EXPECT_EQ(hud.lastValues.at(0), -12.0f) << "the off value is not a level to return to";

    click();
    ASSERT_EQ(editor.emitted.size(), 2u);
    EXPECT_FLOAT_EQ(editor.emitted[1].second, 0.7f);
    EXPECT_FLOAT_EQ(noise(), -12.0f) << "back to the level, not to 0 dB";
    EXPECT_EQ(button().getState(), 0u);
    EXPECT_EQ(tooltip(), "Tube Noise Gain" + emDash + "Noise On");

    ASSERT_EQ(host.values.size(), 2u) << "both clicks reached the host";
    EXPECT_FLOAT_EQ(host.values[1], 0.7f);
    EXPECT_TRUE(host.gestures.empty()) << "the HUD's writes open no gesture";
}

TEST_F(HudFixture, AutomationToOffSwitchesWithoutAFlashAndKeepsTheLevel)
{
    automate(-12);
    // The pointer rests on the button: its tooltip is shown.
    button().mouseEnter(mouseEventAt(button(), {20, 10}, {}, 0));
    ASSERT_EQ(button().getTooltip(), "Tube Noise Gain" + emDash + "Noise On");
    button().pressAnimation().freshStart = false;
    button().pressAnimation().running = false;
    automate(-96);
    EXPECT_EQ(button().getState(), 1u);
    EXPECT_FALSE(button().pressAnimation().running.load()) << "no flash for a value from the host";
    EXPECT_EQ(hud.lastValues.at(0), -12.0f);
    EXPECT_EQ(tooltip(), "Tube Noise Gain" + emDash + "Noise Off");
    EXPECT_EQ(button().getTooltip(), tooltip()) << "the shown tooltip follows";
    EXPECT_TRUE(editor.emitted.empty()) << "following the parameter emits nothing";

    click();
    EXPECT_FLOAT_EQ(noise(), -12.0f);

    // Any level but the off value is remembered, 0 dB and above included.
    automate(6);
    EXPECT_EQ(hud.lastValues.at(0), 6.0f);
    automate(-96);
    click();
    EXPECT_FLOAT_EQ(noise(), 6.0f);
}

TEST_F(HudFixture, BeforeAnyLevelWasSeenSwitchingOnGivesZeroDecibels)
{
    EXPECT_EQ(hud.lastValues.at(0), 0.0f) << "the first state's value";
    automate(-96);
    click();
    ASSERT_EQ(editor.emitted.size(), 1u);
    EXPECT_FLOAT_EQ(editor.emitted[0].second, convertTo0to1(TubeNoiseGain, 0.0f));
    EXPECT_EQ(noise(), 0.0f);
}

TEST_F(HudFixture, OtherParametersAndForeignButtonIdsAreIgnored)
{
    automate(-12);
    hud.parameterChanged(Depth, 0.0f);
    hud.parameterChanged(99, 0.0f);
    EXPECT_EQ(button().getState(), 0u);
    EXPECT_EQ(hud.lastValues.at(0), -12.0f);
    button().stateChanged.emit(1, 5);
    EXPECT_TRUE(editor.emitted.empty());
}

TEST(HudControl, UnusableItemsAreRefusedWhenTheControlIsBuilt)
{
    const ProductRect r{0, 0, 40, 20};
    struct Case
    {
        const char* what;
        HUDSpec::Item item;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"a switch without states", {true, TubeNoiseGain, r, {}}, "keeps its last value but has 0 state(s)"},
        {"a switch with only an on state", {true, TubeNoiseGain, r, {{0, "On"}}}, "has 1 state(s)"},
        {"a parameter past the last", {false, 23, r, {{0, "A"}}}, "parameter index 23"},
        {"a negative parameter", {false, -1, r, {{0, "A"}}}, "parameter index -1"},
        {"a plain item with one state", {false, TremType, r, {{0, "A"}}}, ""},
        {"a plain item without states", {false, TremType, r, {}}, ""},
    };
    for (const Case& c : cases)
    {
        const HUDSpec spec{r, {c.item}};
        if (*c.message == 0)
        {
            EXPECT_NO_THROW(QelHUDControl{spec}) << c.what;
            continue;
        }
        try
        {
            QelHUDControl hud(spec);
            ADD_FAILURE() << c.what << ": accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Items that show the parameter's integer value as their state: a value with
// no state keeps the button and names the parameter alone.
TEST(HudControl, PlainItemsFollowTheIntegerValueAndNeverReadPastTheirStates)
{
    QelAudioProcessor processor;
    const ProductRect area{100, 50, 90, 20};
    const HUDSpec spec{area,
                       {{false, TremType, {100, 50, 40, 20}, {{0, "Standard"}, {1, nullptr}, {2, ""}}},
                        {false, Depth, {150, 50, 40, 20}, {}}}};
    QelHUDControl hud(spec);
    HudEditor editor(processor, hud);
    QelTextButton& trem = *hud.buttons.at(0);
    EXPECT_EQ(hud.buttons.at(1)->getBounds(), juce::Rectangle<int>(50, 0, 40, 20)) << "placed inside the HUD";
    EXPECT_EQ(hud.lastValues, (std::vector<float>{0, 0}));
    const juce::String name = "Trem Type";
    struct Case
    {
        float real;
        unsigned state;
        juce::String tooltip;
    };
    const Case cases[] = {{0, 0, name + emDash + "Standard"},
                          {1, 1, name},
                          {2, 2, name},
                          {5, 2, name}, // no state 5: the button keeps state 2
                          {8, 2, name},
                          {0, 0, name + emDash + "Standard"}};
    for (const Case& c : cases)
    {
        hud.parameterChanged(TremType, convertTo0to1(TremType, c.real));
        EXPECT_EQ(trem.getState(), c.state) << c.real;
        EXPECT_EQ(trem.getTooltipText(), c.tooltip) << c.real;
    }

    // A click steps to the next state and emits that state's own value.
    trem.mouseDown(mouseEventAt(trem, {5, 5}, juce::ModifierKeys::leftButtonModifier, 0));
    ASSERT_EQ(editor.emitted.size(), 1u);
    EXPECT_EQ(editor.emitted[0].first, unsigned(TremType));
    EXPECT_FLOAT_EQ(editor.emitted[0].second, convertTo0to1(TremType, 1.0f));

    // The item without states has a one-state button whose click has no
    // value to emit.
    QelTextButton& depth = *hud.buttons.at(1);
    depth.mouseDown(mouseEventAt(depth, {5, 5}, juce::ModifierKeys::leftButtonModifier, 0));
    EXPECT_EQ(editor.emitted.size(), 1u);
    hud.parameterChanged(Depth, 0.5f);
    EXPECT_EQ(depth.getTooltipText(), "Depth");
}

TEST(HudControl, LabelsComeFromTheDrawingInTheLanguageOrInEnglish)
{
    QelHUDControl hud(hudSpec);
    QelTextButton& button = *hud.buttons.at(0);
    auto shown = [&] { return std::atomic_load(&button.painter->content); };

    hud.updateLabels(QelLanguage::English);
    for (unsigned state : {1u, 0u})
    {
        button.setState(state, false);
        const auto content = shown();
        ASSERT_NE(content, nullptr) << state;
        ASSERT_NE(content->drawing, nullptr) << state;
        ASSERT_FALSE(content->drawing->empty()) << "English label of state " << state;
        EXPECT_EQ(content->text, nullptr);
    }
    // Another language shows its own label, or the English one where the
    // installed translations have none (or are missing): never a blank button.
    for (int language : {int(QelLanguage::French), int(QelLanguage::Hebrew)})
    {
        hud.updateLabels(language);
        const auto content = shown();
        ASSERT_NE(content, nullptr);
        ASSERT_NE(content->drawing, nullptr);
        EXPECT_FALSE(content->drawing->empty()) << "language " << language;
    }
    // "none" (follow the system) and a value outside the languages have no
    // entry of their own: the labels become empty drawings.
    for (int language : {int(QelLanguage::None), 42})
    {
        hud.updateLabels(language);
        const auto content = shown();
        ASSERT_NE(content, nullptr);
        ASSERT_NE(content->drawing, nullptr);
        EXPECT_TRUE(content->drawing->empty()) << "language " << language;
    }
}

namespace
{

// The panel's background drawing in a colour scheme, shifted so that the
// HUD's place in the editor lands where the test puts the HUD.
class PanelBackdrop : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        Painter(int scheme, juce::Point<float> shift_)
            : layer(QeDrawingLayer::fromJSON(QeDrawingJSON::getShared()->document()->at("bg"),
                                             scheme == 1 ? "dark" : "default", {}))
            , shift(shift_)
        {
        }
        void paint(SkCanvas* canvas) override
        {
            canvas->translate(shift.x, shift.y);
            layer.draw(canvas);
        }
        const QeDrawingLayer layer;
        const juce::Point<float> shift;
    };
    PanelBackdrop(int scheme, juce::Point<float> shift)
    {
        setInterceptsMouseClicks(false, false);
        setPainter(std::make_shared<Painter>(scheme, shift));
    }
};

// The HUD at (40, 20) of a small window over the panel as the editor shows
// it there, its emissions written to the processor's parameter.
struct HudWindow
{
    static constexpr int left = 40, top = 20;

    explicit HudWindow(int scheme)
        : backdrop(scheme, {float(left) - hudSpec.bounds.x, float(top) - hudSpec.bounds.y})
    {
        window.addAndMakeVisible(backdrop);
        backdrop.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(hud);
        hud.setBounds(left, top, int(hudSpec.bounds.width), int(hudSpec.bounds.height));
        hud.updateLabels(QelLanguage::English);
    }

    QelTextButton& button() { return *hud.buttons.at(0); }
    float noise() { return processor.getParameterAt(TubeNoiseGain).getRealValue(); }

    // One editor tick: the parameter's value comes back, animations step,
    // the tree goes to the render thread.
    bool tick()
    {
        editor.poll();
        hud.updateAnimation(false);
        window.publishTree();
        return window.renderFrames(2);
    }

    // A click through the X server on the HUD's middle, repeated only while
    // none has arrived (the first input to a new window may be dropped).
    bool clickUntilEmitted(size_t count)
    {
        for (int attempt = 0; attempt < 10 && editor.emitted.size() < count; ++attempt)
        {
            window.click({left + 23, top + 13});
            dispatchUntil([&] { return editor.emitted.size() >= count; }, 5000);
        }
        return editor.emitted.size() == count;
    }

    // The pointer away from the HUD and the press bounce over.
    bool settle()
    {
        movePointerTo(window.localPointToGlobal(juce::Point<int>(2, 2)));
        const bool settled = dispatchUntil([&] {
            tick();
            return !button().painter->data.staged.hovered && !button().pressAnimation().running.load();
        });
        tick();
        return settled;
    }

    // The server's picture of the HUD with a margin of 8 pixels: the
    // sidebar's full width around it.
    TestImage grabHud()
    {
        const TestImage grab = window.grabWindow();
        TestImage out(62, 42, grab.type);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels[size_t(y * out.width + x)] = grab.pixels[size_t((top - 8 + y) * grab.width + left - 8 + x)];
        return out;
    }

    QelAudioProcessor processor;
    GLTestWindow window{126, 66};
    PanelBackdrop backdrop;
    QelHUDControl hud{hudSpec};
    HudEditor editor{processor, hud};
};

} // namespace

TEST(HudControlWindow, ClicksSwitchTheNoiseOffAndBackToItsLevelInLightAndDark)
{
    struct Case
    {
        int scheme;
        const char* reference;
    };
    for (const Case c : {Case{0, "controls_hud_light"}, Case{1, "controls_hud_dark"}})
    {
        HudWindow w(c.scheme);
        w.processor.getParameterAt(TubeNoiseGain).setValue(convertTo0to1(TubeNoiseGain, -12.0f));
        ASSERT_TRUE(w.window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
        w.window.toFront(true);
        ASSERT_TRUE(w.tick());

        ASSERT_TRUE(w.settle());
        const TestImage on = w.grabHud();
        ASSERT_TRUE(w.clickUntilEmitted(1));
        EXPECT_EQ(w.noise(), -96.0f) << "the first click switches the noise off";
        ASSERT_TRUE(w.settle());
        const TestImage off = w.grabHud();
        EXPECT_EQ(w.button().getState(), 1u);
        ASSERT_TRUE(w.clickUntilEmitted(2));
        EXPECT_FLOAT_EQ(w.noise(), -12.0f) << "the second click restores the level";
        EXPECT_EQ(w.processor.getParameterAt(TubeNoiseGain).getOpenGestureCount(), 0);

        // "Noise" bright while on, faint while off, side by side.
        TestImage both(124, 42, on.type);
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 62; ++x)
            {
                both.pixels[size_t(y * 124 + x)] = on.pixels[size_t(y * 62 + x)];
                both.pixels[size_t(y * 124 + 62 + x)] = off.pixels[size_t(y * 62 + x)];
            }
        const auto result = compareWithReference(both, c.reference, 8);
        EXPECT_TRUE(result.ok) << result.message;
    }
}
