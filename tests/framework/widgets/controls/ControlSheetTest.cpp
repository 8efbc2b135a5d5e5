// The product's controls on their panels in a real window under the test
// display, at 100 % and 200 %: the window as the server shows it against
// reviewed pictures in light and dark, and pointer input through the X
// server (XTest) read back from the processor's parameters.

#include "ControlSheet.h"
#include "GLTestWindow.h"
#include "WindowInput.h"

#include "product/TWLParamConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Sets the global scale for the life of a window, back to 1 afterwards.
struct ScaleFactor
{
    explicit ScaleFactor(float scale) { juce::Desktop::getInstance().setGlobalScaleFactor(scale); }
    ~ScaleFactor() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

// The real values each parameter took, in order, without repeats.
struct ValueTrail : juce::AudioProcessorParameter::Listener
{
    explicit ValueTrail(QelAudioProcessor& p) : processor(p)
    {
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            processor.getParameterAt(i).addListener(this);
    }
    ~ValueTrail() override
    {
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            processor.getParameterAt(i).removeListener(this);
    }
    void parameterValueChanged(int index, float) override
    {
        auto& trail = values.at(size_t(index));
        const float real = processor.getParameterAt(unsigned(index)).getRealValue();
        if (trail.empty() || trail.back() != real)
            trail.push_back(real);
    }
    void parameterGestureChanged(int, bool) override {}

    QelAudioProcessor& processor;
    std::array<std::vector<float>, numParams> values;
};

// One step of a scenario, at a point of a control (its own coordinates).
struct Step
{
    enum Kind
    {
        click,
        taps, // two clicks at one place, the second press held back delayMs after the first release
        drag,
        wheelUp,
    };
    Kind kind;
    unsigned control;
    juce::Point<float> at;    // where the pointer starts
    bool fromThumb = false;   // at is measured from the slider's thumb centre
    std::vector<juce::Point<float>> moves{}; // a drag's further points, relative to its start
    int modifiers = 0;
    // The server holds the press back this long after the event before it;
    // 0: long enough that two presses at one place are no double click.
    unsigned long delayMs = 0;
};

struct Expected
{
    unsigned index;
    float value; // real units
    float tolerance = 0;
    std::vector<float> trail{}; // when given: every value the parameter took, in order
};

struct Scenario
{
    const char* name;
    std::vector<std::pair<unsigned, float>> before; // real values set first
    std::vector<Step> steps;
    std::vector<Expected> expected;
};

// A move of the same length in equal parts, each one event.
std::vector<juce::Point<float>> straight(juce::Point<float> by, int parts)
{
    std::vector<juce::Point<float>> moves;
    for (int i = 1; i <= parts; ++i)
        moves.push_back(by * (float(i) / float(parts)));
    return moves;
}

const std::vector<Scenario>& scenarios()
{
    using WindowInput::ctrl;
    using WindowInput::shift;
    // The Note grid's bottom row (values 0, 3, ... 15) at the middle of each
    // button, from the first.
    std::vector<juce::Point<float>> noteRow;
    for (int column = 1; column < 6; ++column)
        noteRow.push_back({float(column) * 83.0f / 3.0f, 0.0f});
    static const std::vector<Scenario> table{
        // 50 pixels of the 199-pixel track: a quarter of the range.
        {"Depth dragged up 50 pixels", {{Depth, 50.0f}},
         {{Step::drag, Depth, {}, true, straight({0, -50}, 5)}},
         {{Depth, 75.0f}}},
        {"Depth dragged up 50 pixels with Shift, on the coarse grid", {{Depth, 50.0f}},
         {{Step::drag, Depth, {}, true, straight({0, -50}, 5), shift}},
         {{Depth, 80.0f}}},
        // A step is 2 pixels; every 10-pixel event adds round(10 / 4) steps.
        {"Depth dragged up 50 pixels with Ctrl, in whole fine steps", {{Depth, 50.0f}},
         {{Step::drag, Depth, {}, true, straight({0, -50}, 5), ctrl}},
         {{Depth, 65.0f}}},
        // 31 of the 124 pixels that span the range (a quarter of it: 69 BPM
        // on Tempo's curve), then two taps 500 ms apart in the server's time
        // (both queued at once). The server's timer can still wake late on a
        // loaded machine, which only lengthens the interval: 6 BPM is 26 ms
        // of it, and any tempo that near 120 came from the taps.
        {"Tempo dragged and tapped", {{Tempo, 30.0f}},
         {{Step::drag, Tempo, {47, 23}, false, straight({31, 0}, 4)},
          {Step::taps, Tempo, {47, 23}, false, {}, 0, 500}},
         {{Tempo, 120.0f, 6.0f, {69.0f}}}},
        {"Note dragged along the bottom row of the grid", {{Note, 1.0f}},
         {{Step::drag, Note, {25, 76}, false, noteRow}},
         {{Note, 15.0f, 0, {0.0f, 3.0f, 6.0f, 9.0f, 12.0f, 15.0f}}}},
        // A notch is a 5-pixel drag on the control's grid (2.5 % of Wave's
        // track, 1.45 dB of Input Trim's span) and a whole step where that
        // drag falls short of half a step (Rate Multiplier's 138 pixels).
        {"A wheel notch over sliders and over a number box", {{Wave, 50.0f}, {InputTrim, 0.0f}, {RateMultiplier, 2.0f}},
         {{Step::wheelUp, Wave, {35, 125}}, {Step::wheelUp, InputTrim, {60, 34}},
          {Step::wheelUp, RateMultiplier, {94, 28}}},
         {{Wave, 53.0f}, {InputTrim, 1.5f}, {RateMultiplier, 3.0f}}},
    };
    return table;
}

// The pointer events that reached the sheet, for waiting until an injected
// click, drag or wheel step has been handled.
struct PointerEvents : juce::MouseListener
{
    explicit PointerEvents(juce::Component& s) : sheet(s) {}
    void mouseMove(const juce::MouseEvent& e) override { lastMove = e.getEventRelativeTo(&sheet).getPosition(); }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    juce::Component& sheet;
    juce::Point<int> lastMove;
    int ups = 0, wheels = 0;
};

struct ControlSheetWindow : ::testing::TestWithParam<float>
{
    QelAudioProcessor processor;
    ScaleFactor scale{GetParam()};
    std::unique_ptr<GLTestWindow> window = std::make_unique<GLTestWindow>(int(editorWidth), int(editorHeight));
    ControlSheet sheet{processor};
    PointerEvents seen{sheet};

    ~ControlSheetWindow() override { sheet.removeMouseListener(&seen); }

    void SetUp() override
    {
        sheet.addMouseListener(&seen, true);
        window->addAndMakeVisible(sheet);
        ASSERT_TRUE(window->waitUntilRendering()) << "no OpenGL 3.2 window on this display";
        window->toFront(true);
        ASSERT_TRUE(pointerLandsWhereAimed()) << "the window is not where JUCE places it";
        settle();
    }

    // The server places the window where JUCE believes it only some time
    // after showing it (at 200 % JUCE moves and sizes it once more): until
    // then a press lands elsewhere. Aims moves at the main panel until one
    // arrives where it was aimed.
    bool pointerLandsWhereAimed()
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            const juce::Point<int> aim(4 + attempt % 2, 4);
            movePointerTo(window->localPointToGlobal(aim));
            if (dispatchUntil([&] { return seen.lastMove == aim; }, 2000))
                return true;
        }
        return false;
    }
    // Editor ticks and frames until no control animates any more.
    void settle()
    {

        dispatchUntil([&] {
            const bool animating = sheet.tick();
            window->publishTree();
            window->renderFrames(1);
            return !animating;
        });
        window->publishTree();
        window->renderFrames(2);
    }

    juce::Point<int> startOf(const Step& step)
    {
        juce::Point<float> at = step.at;
        if (step.fromThumb)
        {
            auto& slider = dynamic_cast<QelSlider&>(sheet.control(step.control));
            at += slider.getLocalPoint(slider.getParentComponent(), slider.getThumbCentre());
        }
        return sheet.pointOf(step.control, at);
    }

    // Injects the step and waits until the sheet has handled its last event.
    bool run(const Step& step)
    {
        const juce::Point<int> start = startOf(step);
        const int ups = seen.ups, wheels = seen.wheels;
        // Long enough that two presses at one place are no double click.
        const auto apart = unsigned(juce::MouseEvent::getDoubleClickTimeout() + 100);
        const unsigned long delay = step.delayMs != 0 ? step.delayMs : apart;
        int clicks = 1;
        switch (step.kind)
        {
            case Step::click: WindowInput::click(*window, start, 1, delay); break;
            case Step::taps:
                WindowInput::click(*window, start, 1, apart);
                WindowInput::click(*window, start, 1, delay);
                clicks = 2;
                break;
            case Step::wheelUp: WindowInput::wheel(*window, start, false); break;
            case Step::drag:
            {
                std::vector<juce::Point<int>> path{start};
                for (const auto& move : step.moves)
                    path.push_back(start + move.roundToInt());
                WindowInput::drag(*window, path, step.modifiers, delay);
                break;
            }
        }
        return dispatchUntil(
            [&] { return step.kind == Step::wheelUp ? seen.wheels > wheels : seen.ups >= ups + clicks; });
    }

    bool gesturesClosed()
    {
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            if (processor.getParameterAt(i).getOpenGestureCount() != 0)
                return false;
        return true;
    }
};

} // namespace

TEST(ControlSheet, BuildsTheKindEachDescriptorNames)
{
    QelAudioProcessor processor;
    ControlSheet sheet(processor);
    for (const ParamDescriptor& d : paramDescriptors)
    {
        const unsigned i = unsigned(d.index);
        SCOPED_TRACE(d.name);
        switch (d.controlKind)
        {
            case 0: EXPECT_NE(dynamic_cast<QelSlider*>(sheet.controls.at(i).get()), nullptr); break;
            case 6: EXPECT_NE(dynamic_cast<QelNumberControl*>(sheet.controls.at(i).get()), nullptr); break;
            case 7:
            case 8: EXPECT_NE(dynamic_cast<QelToggle*>(sheet.controls.at(i).get()), nullptr); break;
            default: break;
        }
        if (!sheet.has(i))
            continue;
        // Inside its panel, where the descriptor puts it in the editor.
        QelControl& c = sheet.control(i);
        EXPECT_EQ(sheet.getLocalArea(c.getParentComponent(), c.getBounds()),
                  juce::Rectangle<float>(d.bounds.x, d.bounds.y, d.bounds.width, d.bounds.height).toNearestInt());
        EXPECT_TRUE(c.getParentComponent()->getLocalBounds().contains(c.getBounds()));
    }
}

TEST_P(ControlSheetWindow, LightAndDarkMatchTheReviewedPictures)
{
    const int percent = int(std::lround(GetParam() * 100));
    for (const int scheme : {0, 1})
    {
        sheet.setColourScheme(scheme);
        settle();
        const std::string name = std::string("control_sheet_") + (scheme == 1 ? "dark_" : "light_")
                                 + std::to_string(percent);
        const TestImage grab = window->grabWindow();
        EXPECT_EQ(grab.width, int(editorWidth * GetParam()));
        const auto result = compareWithReference(grab, name, 8);
        EXPECT_TRUE(result.ok) << name << ": " << result.message;
    }
}

TEST_P(ControlSheetWindow, PointerScenariosMoveTheParameters)
{
    for (const Scenario& scenario : scenarios())
    {
        SCOPED_TRACE(scenario.name);
        for (const auto& [index, real] : scenario.before)
            processor.getParameterAt(index).setValue(convertTo0to1(index, real));
        settle();
        ValueTrail trail(processor);
        for (const Step& step : scenario.steps)
        {
            ASSERT_TRUE(run(step)) << "the sheet never saw the input's last event";
            // The control takes up the value, as the editor's timer does,
            // before the next step reads the thumb or the box.
            ASSERT_TRUE(dispatchUntil([&] { return gesturesClosed(); })) << "a gesture stays open";
            settle();
        }
        for (const Expected& e : scenario.expected)
        {
            const float got = processor.getParameterAt(e.index).getRealValue();
            if (e.tolerance == 0)
                EXPECT_EQ(got, e.value) << paramDescriptors.at(e.index).name;
            else
                EXPECT_NEAR(got, e.value, e.tolerance) << paramDescriptors.at(e.index).name;
            if (!e.trail.empty())
            {
                const auto& seen = trail.values.at(e.index);
                EXPECT_TRUE(std::search(seen.begin(), seen.end(), e.trail.begin(), e.trail.end()) != seen.end())
                    << paramDescriptors.at(e.index).name << " passed through "
                    << ::testing::PrintToString(seen);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlSheetWindow, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return std::to_string(int(info.param * 100)) + "Percent"; });
