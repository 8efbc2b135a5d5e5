// Every parameter control of the editor driven as a musician drives it:
// pointer and keys through the X server, into the editor a host made, with
// audio running. Each row is a control with the steps its kind takes; after
// each step the host reads the parameter's value, and every gesture that
// changed something left exactly one undo step.

#include "HostedEditor.h"

#include "framework/widgets/controls/QelSlider.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace
{
using WindowInput::ctrl;
using WindowInput::shift;

struct Step
{
    enum Kind
    {
        click,       // at a point of the control
        doubleClick, // two presses at one place, well within the double-click time
        drag,        // from the point, by `by` pixels in five moves
        wheelUp,
        wheelDown,
        key,  // `keySym` with `modifiers`
        text, // typed characters
    };
    Kind kind;
    juce::Point<float> at{0.5f, 0.5f}; // fractions of the control's size
    juce::Point<int> by{};
    int modifiers = 0;
    unsigned long keySym = 0;
    std::string typed{};
    // Expected after the step.
    float value = 0;     // real units
    bool focused = true; // the control owns the keyboard focus
    int undo = 0;        // undo steps the step added
};

struct Row
{
    unsigned index;
    float start; // real value the host sets first
    std::vector<Step> steps;
    bool scrolling = true; // the preference the editor opened with
};

Step drag(juce::Point<int> by, int modifiers, float value, int undo = 1)
{
    Step s{Step::drag};
    s.by = by;
    s.modifiers = modifiers;
    s.value = value;
    s.undo = undo;
    return s;
}
Step key(unsigned long sym, int modifiers, float value, int undo, bool focused = true)
{
    Step s{Step::key};
    s.keySym = sym;
    s.modifiers = modifiers;
    s.value = value;
    s.undo = undo;
    s.focused = focused;
    return s;
}
Step typed(const std::string& text, float value)
{
    Step s{Step::text};
    s.typed = text;
    s.value = value;
    return s;
}
Step pointer(Step::Kind kind, juce::Point<float> at, float value, int undo)
{
    Step s{kind};
    s.at = at;
    s.value = value;
    s.undo = undo;
    return s;
}

// Typing a value and Return, then "1/0", whose slash the entry refuses as it
// is typed (Return commits the 10 that is left), and Escape, from a focused
// control whose value is `start`.
std::vector<Step> typedEntry(const std::string& text, float start, float entered)
{
    return {typed(text, start), key(XK_Return, 0, entered, 1), typed("1/0", entered),
            key(XK_Return, 0, 10.0f, 1), key(XK_Escape, 0, 10.0f, 0, false)};
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    const juce::Point<float> centre{0.5f, 0.5f};
    auto add = [&](unsigned index, float start, std::vector<Step> steps, bool scrolling = true) {
        table.push_back({index, start, std::move(steps), scrolling});
    };
    auto then = [](std::vector<Step> a, const std::vector<Step>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The wheel takes the focus as a click does.
    auto wheel = [&](bool up, float value, int undo) {
        return pointer(up ? Step::wheelUp : Step::wheelDown, centre, value, undo);
    };
    // A press and release on a slider's thumb: the focus, no change.
    auto press = [](float value) { return drag({0, 0}, 0, value, 0); };
    // A slider's track: a 50-pixel drag is a quarter of Depth's range; with
    // Ctrl every 20-pixel move adds five fine steps.
    add(Depth, 50.0f,
        then({drag({0, -50}, 0, 75.0f), drag({0, -50}, shift, 100.0f), drag({0, 100}, ctrl, 75.0f),
              pointer(Step::doubleClick, centre, 100.0f, 1), key(XK_Tab, 0, 100.0f, 0, false),
              key(XK_Tab, shift, 100.0f, 0)},
             typedEntry("25", 100.0f, 25.0f)));
    // The other sliders: a double click on the thumb resets, then typed entry.
    auto resetAndType = [&](unsigned index, float start, const std::string& text, float entered) {
        const float standard = paramSpecs[index].defaultValue;
        add(index, start, then({pointer(Step::doubleClick, centre, standard, 1)}, typedEntry(text, standard, entered)));
    };
    resetAndType(Wave, 30.0f, "75", 75.0f);
    resetAndType(Symmetry, 30.0f, "40", 40.0f);
    resetAndType(Bias, 70.0f, "40", 40.0f);
    resetAndType(TubeColor, 50.0f, "150", 150.0f);
    resetAndType(Swing, 20.0f, "-30", -30.0f);
    resetAndType(PhaseOffset, 90.0f, "180", 180.0f);
    resetAndType(StereoPhase, 90.0f, "45", 45.0f);
    // Switches: a click turns them over and back.
    add(MasterOnOff, 1.0f, {pointer(Step::click, centre, 0.0f, 1), pointer(Step::click, centre, 1.0f, 1)});
    add(HQMode, 0.0f, {pointer(Step::click, centre, 1.0f, 1), pointer(Step::click, centre, 0.0f, 1)});
    add(TempoSync, 1.0f, {pointer(Step::click, centre, 0.0f, 1), pointer(Step::click, centre, 1.0f, 1)});
    add(Wave, 50.0f, {wheel(true, 53.0f, 1), wheel(false, 50.0f, 1)});
    // Without Scrolling the wheel neither moves nor focuses the control.
    Step ignored = wheel(true, 50.0f, 0);
    ignored.focused = false;
    add(Wave, 50.0f, {ignored}, false);
    add(InputTrim, 0.0f,
        then({wheel(true, 1.5f, 1)}, typedEntry("-6.5", 1.5f, -6.5f)));
    add(RateMultiplier, 2.0f, {wheel(true, 3.0f, 1), press(3.0f)});
    return table;
}

using EveryControl = HostedEditorFixture;

std::string describe(const Row& row, size_t step)
{
    return std::string(paramDescriptors.at(row.index).name) + ", step " + std::to_string(step + 1);
}
} // namespace

TEST_F(EveryControl, EachStepMovesTheParameterAndEachGestureIsOneUndoStep)
{
    // Every control shows, at the size its drags are measured in: the
    // advanced pane open, the window at 100 %.
    processor->pluginState.setAdvancedPaneOpen(true);
    setUIScale(100);
    const auto apart = unsigned(juce::MouseEvent::getDoubleClickTimeout() + 100);
    for (const Row& row : rows())
    {
        if (editor == nullptr || row.scrolling != (editor->prefs.scrolling.value != QelUserPrefs::Toggle::off))
        {
            close();
            QelUserPrefs().scrolling.set(row.scrolling ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
            ASSERT_TRUE(showAndWait());
        }
        // Host automation moves the value and records no undo step.
        const int before = undoSteps();
        processor->getParameterAt(row.index).setValueNotifyingHost(convertTo0to1(row.index, row.start));
        ASSERT_EQ(undoSteps(), before) << paramDescriptors.at(row.index).name;
        QelControl& control = *editor->controlFor(row.index);
        ASSERT_TRUE(dispatchUntil([&] {
            return std::abs(control.displayValue.load() - processor->getParameterAt(row.index).getValue()) < 1e-6f;
        })) << "the control never showed the host's value";
        for (size_t i = 0; i < row.steps.size(); ++i)
        {
            const Step& step = row.steps[i];
            const std::string what = describe(row, i);
            const int undoBefore = undoSteps();
            const int ups = seen.ups.load(), wheels = seen.wheels.load();
            // A slider's drags and double clicks start on its thumb (a press
            // beside it moves the thumb there), once the thumb has come to
            // rest (it glides to a new value over a few frames).
            auto at = pointOf(row.index, step.at);
            auto* slider = dynamic_cast<QelSlider*>(&control);
            if (slider != nullptr && (step.kind == Step::drag || step.kind == Step::doubleClick))
            {
                auto thumb = slider->getThumbCentre();
                int frame = editor->framesCompleted.load(), still = 0;
                ASSERT_TRUE(dispatchUntil([&] {
                    if (editor->framesCompleted.load() == frame)
                        return false;
                    frame = editor->framesCompleted.load();
                    const auto now = slider->getThumbCentre();
                    still = now == thumb ? still + 1 : 0;
                    thumb = now;
                    return still >= 5;
                })) << what << ": the thumb never came to rest";
                at = editor->getLocalPoint(slider->getParentComponent(), thumb).roundToInt();
            }
            switch (step.kind)
            {
                case Step::click: WindowInput::click(*editor, at, 1, apart); break;
                case Step::doubleClick:
                    WindowInput::click(*editor, at, 1, apart);
                    WindowInput::click(*editor, at, 1, 0);
                    break;
                case Step::drag:
                {
                    std::vector<juce::Point<int>> path{at};
                    for (int part = 1; part <= 5; ++part)
                        path.push_back(at + step.by * part / 5);
                    WindowInput::drag(*editor, path, step.modifiers, apart);
                    break;
                }
                case Step::wheelUp:
                case Step::wheelDown: WindowInput::wheel(*editor, at, step.kind == Step::wheelDown); break;
                case Step::key: WindowInput::key(*editor, step.keySym, step.modifiers); break;
                case Step::text: WindowInput::type(*editor, step.typed); break;
            }
            const int clicks = step.kind == Step::doubleClick ? 2 : 1;
            const bool pointerStep = step.kind <= Step::drag;
            const bool wheelStep = step.kind == Step::wheelUp || step.kind == Step::wheelDown;
            const bool done = dispatchUntil([&] {
                return (!pointerStep || seen.ups.load() >= ups + clicks) && (!wheelStep || seen.wheels.load() > wheels)
                       && gesturesClosed() && real(row.index) == step.value
                       && control.hasKeyboardFocus(true) == step.focused && undoSteps() == undoBefore + step.undo;
            });
            EXPECT_TRUE(done) << what << ": value " << real(row.index) << " (expected " << step.value << "), focus "
                              << control.hasKeyboardFocus(true) << ", undo steps " << undoSteps() - undoBefore
                              << " (expected " << step.undo << ")";
            if (!done)
                break;
        }
    }
}
