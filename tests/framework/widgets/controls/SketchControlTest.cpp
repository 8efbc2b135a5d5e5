// QelSketchControl on synthetic rows (the product draws no parameter in a
// sketch): options by value kind, the hit shape the display gives it, the
// value text drawn where and at the angle the display says, and in a real
// window a control that takes keys before it is placed and whose clicks reach
// the host at the same screen point or pass to what lies below.

#include "ControlTestSupport.h"
#include "GLTestWindow.h"
#include "GoldenImage.h"
#include "WindowInput.h"

#include "framework/widgets/controls/QelSketchControl.h"

#include "framework/processor/QelParameterValues.h"

#include <gtest/gtest.h>

#include <cmath>

#include <X11/keysym.h>

namespace
{

// A product row drawn by sketch element 1.
ParamDescriptor sketchRow(unsigned index)
{
    ParamDescriptor row = paramDescriptors.at(index);
    row.controlKind = 12;
    row.sketchId = 1;
    return row;
}

// Value kinds 1 (Depth), 0 (Trem Type), 5 (Rate, a tap factor of 1) and
// 6 (Tempo, a tap factor of 60).
const std::map<unsigned, ParamDescriptor>& sketchRows()
{
    static const std::map<unsigned, ParamDescriptor> rows{{Depth, sketchRow(Depth)},
                                                          {TremType, sketchRow(TremType)},
                                                          {Rate, sketchRow(Rate)},
                                                          {Tempo, sketchRow(Tempo)}};
    return rows;
}

// Records the mouse events that reach the sketch host.
struct RecordingHost : juce::Component
{
    void mouseDown(const juce::MouseEvent& e) override { downs.push_back(e); }
    void mouseUp(const juce::MouseEvent& e) override { ups.push_back(e); }
    std::vector<juce::MouseEvent> downs, ups;
};

struct SketchControlFixture : ::testing::Test
{
    QelAudioProcessor processor;
    RecordingHost host;

    std::unique_ptr<QelSketchControl> make(unsigned index)
    {
        auto control = std::make_unique<QelSketchControl>(&processor.getParameterAt(index), index, &host,
                                                          sketchRows().at(index));
        control->setSize(150, 100);
        return control;
    }
};

// The pixels a paint left with some coverage.
std::vector<juce::Point<int>> covered(const TestImage& image)
{
    std::vector<juce::Point<int>> points;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba(x, y)[3] > 0)
                points.push_back({x, y});
    return points;
}

} // namespace

TEST_F(SketchControlFixture, OptionsFollowTheValueKindAndTheTapFactor)
{
    struct Case
    {
        unsigned index;
        int entryMode;
        bool wrapAround, taps;
    };
    const Case cases[] = {{Depth, QelControl::entryNumber, false, false},
                          {TremType, QelControl::entrySingleKeystroke, true, false},
                          {Rate, QelControl::entryNumberOrNote, false, true},
                          {Tempo, QelControl::entryNumber, false, true}};
    for (const Case& c : cases)
    {
        const auto control = make(c.index);
        const QelControl::Options& o = control->options;
        EXPECT_TRUE(control->isSketchControl);
        EXPECT_EQ(o.entryMode, c.entryMode) << c.index;
        EXPECT_EQ(o.wrapAround, c.wrapAround) << c.index;
        EXPECT_TRUE(o.gestureOnPress);
        EXPECT_FALSE(o.invertWheel);
        EXPECT_EQ(o.ignoreKeyRepeat, c.taps) << c.index;
        EXPECT_EQ(o.tapTempo, c.taps) << c.index;
        EXPECT_EQ(o.tapOnClick, c.taps) << "not a slider: a click taps too, " << c.index;
    }
}

TEST_F(SketchControlFixture, HitShapeIsTheRoundedHitRectangleWhileShown)
{
    const auto control = make(Depth);
    auto& p = control->sketchPainter();
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 150; x += 3)
            ASSERT_FALSE(control->hitTest(x, y)) << "never placed: never hit, " << x << ", " << y;

    p.hitRect.store({10, 10, 60, 40});
    p.cornerRadius = 8;
    struct Case
    {
        int x, y;
        bool hit;
    };
    const Case cases[] = {{40, 30, true}, {12, 30, true},  {40, 48, true},  {11, 11, false},
                          {68, 48, false}, {9, 30, false}, {71, 30, false}, {40, 51, false}};
    for (const Case& c : cases)
        EXPECT_EQ(control->hitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;

    p.hidden = true;
    EXPECT_FALSE(control->hitTest(40, 30)) << "hidden: no clicks";
    control->hiddenBlocksHits = false;
    EXPECT_TRUE(control->hitTest(40, 30)) << "unless hidden controls keep their clicks";
}

TEST_F(SketchControlFixture, ValueTextStaysInTheRotatedClipAndTheDisplayDrawsFirst)
{
    processor.getParameterAt(Depth).setValue(0.5f);
    const auto control = make(Depth);
    control->updateStyle({0, 0}, false);
    control->updateAnimation(true);
    auto& p = control->sketchPainter();
    const auto paint = [&] {
        TestImage image(150, 100, kRGBA_8888_SkColorType);
        image.canvas()->clear(0);
        p.paintControl(image.canvas(), control->painter->mover.staged);
        return image;
    };
    ASSERT_NE(control->painter->mover.staged.textData, nullptr);
    EXPECT_FALSE(control->painter->mover.staged.textData->secondary.runs.empty()) << "the unit in its own list";
    EXPECT_TRUE(covered(paint()).empty()) << "never placed: nothing drawn";

    // A wide rectangle: the text lies inside it.
    p.drawRect.store({20, 35, 110, 30});
    const TestImage flatImage = paint();
    const auto flat = covered(flatImage);
    ASSERT_FALSE(flat.empty());
    for (const auto& pt : flat)
        ASSERT_TRUE(pt.x >= 19 && pt.x <= 130 && pt.y >= 34 && pt.y <= 65) << pt.x << ", " << pt.y;

    // A quarter turn about its centre (75, 50): every firmly drawn pixel is
    // one of the unturned picture turned a quarter back, and the picture is
    // not the same as before.
    p.angle = juce::MathConstants<float>::halfPi;
    const TestImage turnedImage = paint();
    int firm = 0, matched = 0, changed = 0;
    for (const auto& pt : covered(turnedImage))
    {
        if (turnedImage.rgba(pt.x, pt.y)[3] < 128)
            continue;
        ++firm;
        changed += flatImage.rgba(pt.x, pt.y)[3] == 0 ? 1 : 0;
        const int lx = int(std::floor(75.0f + (float(pt.y) + 0.5f - 50.0f)));
        const int ly = int(std::floor(50.0f - (float(pt.x) + 0.5f - 75.0f)));
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx)
            {
                const int x = lx + dx, y = ly + dy;
                found = x >= 0 && y >= 0 && x < 150 && y < 100 && flatImage.rgba(x, y)[3] > 0;
            }
        matched += found ? 1 : 0;
    }
    ASSERT_GT(firm, 20);
    EXPECT_EQ(matched, firm);
    EXPECT_GT(changed, firm / 4);

    int hookCalls = 0;
    p.setDrawHook([&](SkCanvas*, QelSketchControl::ControlPainter* painter) {
        ++hookCalls;
        EXPECT_EQ(painter, &p);
    });
    paint();
    EXPECT_EQ(hookCalls, 1);
    p.hidden = true;
    EXPECT_TRUE(covered(paint()).empty()) << "hidden: nothing drawn";
    EXPECT_EQ(hookCalls, 1) << "nor the display's own drawing";
}

TEST_F(SketchControlFixture, TooltipCarriesTheValueTextWhenAsked)
{
    processor.getParameterAt(Depth).setValue(0.25f);
    const auto control = make(Depth);
    control->updateAnimation(true);
    EXPECT_EQ(control->getTooltipText(), "Depth");
    control->tooltipShowsValue = true;
    control->updateAnimation(true);
    EXPECT_EQ(control->getTooltipText(), "Depth: " + juce::String(getValueTextWithUnit(Depth, 25.0f)));
}

TEST_F(SketchControlFixture, UnplacedControlTakesKeysAndPlacedOneSendsItsClicksToTheHost)
{
    GLTestWindow window{400, 300};
    processor.getParameterAt(Depth).setValue(0.5f);
    const auto control = make(Depth);
    control->setBounds(20, 20, 150, 100);
    host.setBounds(220, 150, 150, 100);
    window.addAndMakeVisible(host);
    window.addAndMakeVisible(*control);
    ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
    window.toFront(true);

    // Never placed: the keyboard still reaches it.
    auto& depth = processor.getParameterAt(Depth);
    const float before = depth.getValue();
    control->grabKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return control->hasKeyboardFocus(false); }));
    ASSERT_TRUE(WindowInput::keyUntil(window, XK_Up, 0, [&] { return depth.getValue() > before; }));
    ASSERT_TRUE(dispatchUntil([&] { return depth.getGestureCount(QelAudioParameter::sourceKeyboard) == 0; }));

    // Placed: a click inside the hit shape goes to the host at its own
    // screen point; one outside it reaches the window below.
    control->sketchPainter().hitRect.store({10, 10, 60, 40});
    control->sketchPainter().cornerRadius = 8;
    const auto inside = control->localPointToGlobal(juce::Point<int>(40, 30));
    bool reached = false;
    for (int attempt = 0; attempt < 5 && !reached; ++attempt)
    {
        clickAt(inside);
        reached = dispatchUntil([&] { return !host.ups.empty(); }, 5000);
    }
    ASSERT_TRUE(reached);
    ASSERT_EQ(host.downs.size(), host.ups.size());
    const juce::MouseEvent& down = host.downs.back();
    EXPECT_EQ(down.getScreenPosition(), inside);
    EXPECT_EQ(down.eventComponent, &host);
    EXPECT_EQ(down.originalComponent, control.get());
    EXPECT_EQ(window.clicks.load(), 0);
    EXPECT_TRUE(control->hasKeyboardFocus(false)) << "a single click focuses the control";
    EXPECT_EQ(depth.getOpenGestureCount(), 0) << "the host decides what a click does";

    const size_t reachedHost = host.downs.size();
    for (const auto local : {juce::Point<int>(100, 60), juce::Point<int>(11, 11)})
    {
        const int clicks = window.clicks.load();
        clickAt(control->localPointToGlobal(local));
        ASSERT_TRUE(dispatchUntil([&] { return window.clicks.load() == clicks + 1; })) << local.x << ", " << local.y;
    }
    EXPECT_EQ(host.downs.size(), reachedHost);
    window.removeChildComponent(control.get());
}

TEST_F(SketchControlFixture, WithDoubleClickEntryOnlyASecondClickFocusesTheControl)
{
    // An editor holding the control, as the editor sets it up for
    // DoubleClickKeyEntry: a click alone does not take the focus.
    struct Panel : juce::AudioProcessorEditor
    {
        explicit Panel(QelAudioProcessor& p) : juce::AudioProcessorEditor(p) { setWantsKeyboardFocus(true); }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } panel(processor);
    panel.setBounds(40, 40, 400, 300);
    const auto control = make(Depth);
    control->setBounds(20, 20, 150, 100);
    control->doubleClickEntry = 1;
    control->setMouseClickGrabsKeyboardFocus(false);
    panel.addAndMakeVisible(*control);
    panel.addToDesktop(0);
    panel.setVisible(true);
    ASSERT_TRUE(waitUntilViewable(panel));

    // The window takes the focus asynchronously once the server gave it.
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    control->mouseDown(mouseEventAt(*control, {40, 30}, left, 0, 1));
    EXPECT_TRUE(dispatchUntil([&] { return panel.hasKeyboardFocus(false); })) << "a single click: the editor";
    control->mouseDown(mouseEventAt(*control, {40, 30}, left, 1000, 2));
    EXPECT_TRUE(dispatchUntil([&] { return control->hasKeyboardFocus(false); })) << "a double click: typed entry";
    EXPECT_EQ(host.downs.size(), 2u) << "both reach the host";
    panel.removeChildComponent(control.get());
}
