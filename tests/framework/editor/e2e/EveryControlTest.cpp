// Every parameter control of the editor driven as a musician drives it:
// pointer and keys through the X server, into the editor a host made, with
// audio running. Each row is a control with the steps its kind takes; after
// each step the host reads the parameter's value, and every gesture that
// changed something left exactly one undo step.

#include "HostedEditor.h"

#include "framework/widgets/controls/QelHUDControl.h"
#include "framework/widgets/controls/QelSlider.h"

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using WindowInput::alt;
using WindowInput::ctrl;
using WindowInput::shift;

struct Step
{
    enum Kind
    {
        click,       // at a point of the control, with `modifiers` held
        doubleClick, // two presses at one place, well within the double-click time
        drag,        // from the point, by `by` pixels in five moves
        wheelUp,
        wheelDown,
        key,      // `keySym` with `modifiers`
        text,     // typed characters
        tap,      // "t" until the value moves: a tap measures the wall time since the one before
        hudClick, // on the HUD switch of the row's parameter
        menu,     // a click that opens the control's menu, then a click on item `item`
    };
    Kind kind;
    juce::Point<float> at{0.5f, 0.5f}; // fractions of the control's size
    juce::Point<int> by{};
    int modifiers = 0;
    unsigned long keySym = 0;
    std::string typed{};
    int item = 0;
    // Expected after the step.
    float value = 0;     // real units; for a tap, any value but the one before
    bool focused = true; // the control owns the keyboard focus
    int undo = 0;        // undo steps the step added
};

struct Row
{
    unsigned index;
    float start; // real value the host sets first
    std::vector<Step> steps;
    // The preferences the editor opened with.
    bool scrolling = true;
    bool doubleClickEntry = false; // Keyboard Focus "Double-Click"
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
Step typed(const std::string& text, float value, int undo = 0)
{
    Step s{Step::text};
    s.typed = text;
    s.value = value;
    s.undo = undo;
    return s;
}
Step pointer(Step::Kind kind, juce::Point<float> at, float value, int undo, int modifiers = 0)
{
    Step s{kind};
    s.at = at;
    s.value = value;
    s.undo = undo;
    s.modifiers = modifiers;
    return s;
}

// Typing a value and Return, then "1/0" and Return, then Escape, from a
// focused control whose value is `start`. A number entry refuses the slash
// as it is typed, so Return commits the 10 that is left (within the range);
// a control that takes note values keeps the slash, and Return then commits
// nothing.
std::vector<Step> typedEntry(unsigned index, const std::string& text, float start, float entered)
{
    const auto& d = paramDescriptors.at(index);
    const bool ratio = index == Rate;
    const float ten = ratio ? entered : std::clamp(10.0f, d.minValue, d.maxValue);
    return {typed(text, start), key(XK_Return, 0, entered, 1), typed("1/0", entered),
            key(XK_Return, 0, ten, ratio ? 0 : 1), key(XK_Escape, 0, ten, 0, false)};
}

// Points of a control from its design geometry, as fractions of its size.
juce::Point<float> pixel(unsigned index, float x, float y)
{
    const auto& b = paramDescriptors.at(index).bounds;
    return {x / b.width, y / b.height};
}
// The middle of a slider's tick label for a value, half way across.
juce::Point<float> tick(unsigned index, float value)
{
    const auto& d = paramDescriptors.at(index);
    for (const auto& mark : d.scaleMarks)
        if (mark.value == value)
        {
            const float along = (mark.start + mark.end) / 2;
            return d.horizontal ? juce::Point<float>(along / d.bounds.width, 0.5f)
                                : juce::Point<float>(0.5f, along / d.bounds.height);
        }
    ADD_FAILURE() << d.name << " has no tick at " << value;
    return {};
}
// The middle of a toggle's button.
juce::Point<float> button(unsigned index, size_t i)
{
    const auto& d = paramDescriptors.at(index);
    const auto& r = d.valueRects.at(i);
    return pixel(index, r.x - d.bounds.x + r.width / 2, r.y - d.bounds.y + r.height / 2);
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    const juce::Point<float> centre{0.5f, 0.5f};
    auto add = [&](unsigned index, float start, std::vector<Step> steps, bool scrolling = true,
                   bool doubleClickEntry = false) {
        table.push_back({index, start, std::move(steps), scrolling, doubleClickEntry});
    };
    auto then = [](std::vector<Step> a, const std::vector<Step>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The wheel takes the focus as a click does.
    auto wheel = [&](bool up, float value, int undo) {
        return pointer(up ? Step::wheelUp : Step::wheelDown, centre, value, undo);
    };
    // A press and release without a move (on a slider's thumb): the focus,
    // no change.
    auto press = [](float value) { return drag({0, 0}, 0, value, 0); };
    auto click = [&](juce::Point<float> at, float value, int modifiers = 0) {
        return pointer(Step::click, at, value, 1, modifiers);
    };
    auto tap = [] {
        Step s{Step::tap};
        s.keySym = XK_t;
        s.undo = 1;
        return s;
    };
    auto hud = [](float value) {
        Step s{Step::hudClick};
        s.value = value;
        s.focused = false;
        return s;
    };
    auto menu = [](int item) {
        Step s{Step::menu};
        s.item = item;
        s.value = float(item);
        s.undo = 1;
        s.focused = false;
        return s;
    };
    // A grave accent with nothing typed hands the focus to the control before.
    auto backtick = [](float value) { return key(XK_grave, 0, value, 0, false); };

    // A slider's track: a 50-pixel drag is a quarter of Depth's range; with
    // Ctrl every 20-pixel move adds five fine steps.
    add(Depth, 50.0f,
        then({drag({0, -50}, 0, 75.0f), drag({0, -50}, shift, 100.0f), drag({0, 100}, ctrl, 75.0f),
              pointer(Step::doubleClick, centre, 100.0f, 1), key(XK_Tab, 0, 100.0f, 0, false),
              key(XK_Tab, shift, 100.0f, 0)},
             typedEntry(Depth, "25", 100.0f, 25.0f)));
    // Arrows: one standard step, Shift a coarse one, Ctrl a fine one; Up and
    // Right go up. At the top an arrow changes nothing and leaves no step.
    add(Depth, 100.0f,
        {press(100.0f), key(XK_Down, 0, 99.0f, 1), key(XK_Up, 0, 100.0f, 1), key(XK_Up, 0, 100.0f, 0),
         key(XK_Down, shift, 90.0f, 1), key(XK_Down, ctrl, 89.0f, 1), key(XK_Left, 0, 88.0f, 1),
         key(XK_Right, 0, 89.0f, 1), backtick(89.0f)});
    // A tick label sets its value; Alt-click resets; Alt-Shift-click negates
    // where the range has negative values.
    add(Depth, 50.0f,
        {click(tick(Depth, 25.0f), 25.0f), click(centre, 100.0f, alt), click(tick(Depth, 0.0f), 0.0f),
         click(centre, 100.0f, alt | shift)});
    add(Swing, 30.0f, {click(centre, -30.0f, alt | shift), click(centre, 0.0f, alt)});
    // The other sliders: a double click on the thumb resets, then typed entry.
    auto resetAndType = [&](unsigned index, float start, const std::string& text, float entered) {
        const float standard = paramSpecs[index].defaultValue;
        add(index, start,
            then({pointer(Step::doubleClick, centre, standard, 1)}, typedEntry(index, text, standard, entered)));
    };
    resetAndType(Wave, 30.0f, "75", 75.0f);
    resetAndType(Symmetry, 30.0f, "40", 40.0f);
    resetAndType(Bias, 70.0f, "40", 40.0f);
    resetAndType(TubeColor, 50.0f, "150", 150.0f);
    resetAndType(Swing, 20.0f, "-30", -30.0f);
    resetAndType(PhaseOffset, 90.0f, "180", 180.0f);
    resetAndType(StereoPhase, 90.0f, "45", 45.0f);
    // Rate: its ticks, arrows on a decade grid, a tapped rate and typed
    // entry, where "1/0" is a note value of no length.
    add(Rate, 4.0f,
        then({press(4.0f), click(tick(Rate, 10.0f), 10.0f), key(XK_Up, 0, 10.1f, 1), key(XK_Up, ctrl, 10.11f, 1),
              key(XK_Down, shift, 10.0f, 1)},
             then(typedEntry(Rate, "2.5", 10.0f, 2.5f), {press(2.5f), tap()})));
    // Switches: a click turns them over and back, so does any arrow and Return.
    auto flips = [&](float on, float off) {
        return std::vector<Step>{click(centre, off), click(centre, on), key(XK_Up, 0, off, 1),
                                 key(XK_Right, 0, on, 1), key(XK_Return, 0, off, 1)};
    };
    add(MasterOnOff, 1.0f, flips(1.0f, 0.0f));
    add(HQMode, 0.0f, flips(0.0f, 1.0f));
    add(TempoSync, 1.0f, flips(1.0f, 0.0f));
    // Trem Type: the arrow zones step and wrap round, the arrow keys run
    // down the list (Down to the next type), a digit picks a type and
    // Alt-click resets.
    const auto& trem = paramDescriptors.at(TremType).bounds;
    add(TremType, 0.0f,
        {click(pixel(TremType, trem.width - 5, trem.height / 2), 1.0f),
         click(pixel(TremType, 5, trem.height / 2), 0.0f), click(pixel(TremType, 5, trem.height / 2), 8.0f),
         key(XK_Down, 0, 0.0f, 1), key(XK_Up, 0, 8.0f, 1), key(XK_Right, 0, 0.0f, 1), key(XK_Left, 0, 8.0f, 1),
         typed("3", 2.0f, 1), click(centre, 0.0f, alt), backtick(0.0f)});
    // Rate Mode and Volume Comp: a click on the other button selects it, a
    // click on the selected one flips it, so does any arrow; a digit picks
    // the value it counts.
    for (const unsigned index : {unsigned(RateMode), unsigned(VolumeComp)})
        add(index, 1.0f,
            {click(button(index, 0), 0.0f), click(button(index, 0), 1.0f), key(XK_Up, 0, 0.0f, 1),
             key(XK_Left, 0, 1.0f, 1), typed("1", 0.0f, 1), click(button(index, 0), 1.0f, alt),
             key(XK_Return, 0, 0.0f, 1)});
    // Note: a click picks a button; arrows step, Shift within the note
    // family (three apart); two digits wait for a third that never comes.
    add(Note, 6.0f,
        {click(button(Note, 3), 3.0f), key(XK_Up, 0, 4.0f, 1), key(XK_Right, 0, 5.0f, 1), key(XK_Down, 0, 4.0f, 1),
         key(XK_Left, 0, 3.0f, 1), key(XK_Up, shift, 6.0f, 1), typed("12", 11.0f, 1), key(XK_Return, 0, 12.0f, 1),
         click(button(Note, 0), 6.0f, alt)});
    add(Wave, 50.0f, {wheel(true, 53.0f, 1), wheel(false, 50.0f, 1)});
    // Without Scrolling the wheel neither moves nor focuses the control.
    Step ignored = wheel(true, 50.0f, 0);
    ignored.focused = false;
    add(Wave, 50.0f, {ignored}, false);
    // With Scrolling on the wheel still moves only sliders and number boxes:
    // it neither changes nor focuses a switch, a button toggle or a choice.
    auto unmoved = [&](float value) {
        std::vector<Step> steps{wheel(true, value, 0), wheel(false, value, 0)};
        for (Step& s : steps)
            s.focused = false;
        return steps;
    };
    // Each from the value its rows above left, which the rows below expect.
    for (const auto& [index, value] : std::vector<std::pair<unsigned, float>>{
             {MasterOnOff, 0.0f}, {TempoSync, 0.0f}, {HQMode, 1.0f}, {TremType, 0.0f}, {RateMode, 0.0f},
             {Note, 6.0f}, {VolumeComp, 0.0f}})
        add(index, value, unmoved(value));
    // With Keyboard Focus "Double-Click" from the start a click still works
    // the control but leaves the keyboard where it was.
    auto unfocused = [](Step s) {
        s.focused = false;
        return s;
    };
    add(Depth, 50.0f, {unfocused(press(50.0f)), unfocused(click(tick(Depth, 25.0f), 25.0f))}, true, true);
    add(MasterOnOff, 1.0f, {unfocused(click(centre, 0.0f))}, true, true);
    // Number boxes: 124 pixels of drag cover the range; arrows as on a
    // slider, on the box's own grid.
    add(InputTrim, 0.0f, then({wheel(true, 1.5f, 1)}, typedEntry(InputTrim, "-6.5", 1.5f, -6.5f)));
    add(InputTrim, 1.5f,
        {press(1.5f), key(XK_Up, 0, 2.0f, 1), key(XK_Down, 0, 1.5f, 1), key(XK_Up, shift, 3.0f, 1),
         key(XK_Down, ctrl, 2.9f, 1), key(XK_Right, 0, 3.0f, 1), key(XK_Left, 0, 2.5f, 1), click(centre, 0.0f, alt),
         backtick(0.0f)});
    add(OutputTrim, 0.0f,
        then({drag({31, 0}, 0, 9.0f), pointer(Step::doubleClick, centre, 0.0f, 1)}, typedEntry(OutputTrim, "-3", 0.0f, -3.0f)));
    add(PreprocessInputGain, 0.0f,
        then({drag({0, -31}, 0, 15.0f), wheel(true, 17.5f, 1), pointer(Step::doubleClick, centre, 0.0f, 1)},
             typedEntry(PreprocessInputGain, "-12.5", 0.0f, -12.5f)));
    add(PostprocessOutputGain, 0.0f,
        {drag({0, 31}, 0, -15.0f), key(XK_Down, 0, -15.5f, 1), click(centre, 15.5f, alt | shift),
         click(centre, 0.0f, alt)});
    // Tempo: a click taps, so a double click does not reset; the arrows step
    // by a beat per minute, and "t" taps too.
    add(Tempo, 120.0f,
        then({press(120.0f), drag({31, 0}, 0, 192.0f), key(XK_Down, 0, 191.0f, 1), key(XK_Up, ctrl, 191.1f, 1),
              key(XK_Up, shift, 200.0f, 1)},
             then(typedEntry(Tempo, "90", 200.0f, 90.0f), {press(30.0f), tap()})));
    // The HUD switch turns the tube noise off and back on to its level; the
    // host is told of no gesture, so it leaves no undo step.
    add(TubeNoiseGain, -12.0f, {hud(-96.0f), hud(-12.0f), press(-12.0f), key(XK_Up, 0, -11.5f, 1)});
    add(RateMultiplier, 2.0f, {wheel(true, 3.0f, 1), press(3.0f), key(XK_Right, 0, 4.0f, 1)});
    // Trem Type's middle opens the menu of types. The menu's window takes
    // the keyboard focus and, without a window manager, nobody gives it back
    // to the host's window: this row comes last.
    add(TremType, 0.0f, {menu(4), menu(0)});
    return table;
}

using EveryControl = HostedEditorFixture;

// Item `i` of the open popup menu, once it shows.
juce::Component* menuItem(int i)
{
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr || !menu->isShowing())
        return nullptr;
    std::vector<juce::Component*> items;
    std::function<void(juce::Component&)> collect = [&](juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (dynamic_cast<juce::PopupMenu::CustomComponent*>(child) != nullptr)
                items.push_back(child);
            collect(*child);
        }
    };
    collect(*menu);
    return i < int(items.size()) && items[size_t(i)]->isShowing() ? items[size_t(i)] : nullptr;
}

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
    // Presses further apart than JUCE chains clicks (a double click right
    // after a drag from the same spot would count three).
    const auto apart = unsigned(2 * juce::MouseEvent::getDoubleClickTimeout() + 100);
    // The longer soak drives every control many times: the whole table again
    // and again, each time in a new window (the last row leaves the keyboard
    // focus with a menu's window that has gone).
    const auto once = rows();
    std::vector<Row> table;
    for (int round = 0, rounds = soakRequested() == Soak::longer ? 20 : 1; round < rounds; ++round)
        table.insert(table.end(), once.begin(), once.end());
    for (size_t r = 0; r < table.size(); ++r)
    {
        const Row& row = table[r];
        if (r % once.size() == 0 || row.scrolling != (editor->prefs.scrolling.value != QelUserPrefs::Toggle::off)
            || row.doubleClickEntry
                   != (editor->prefs.doubleClickKeyEntry.value == QelUserPrefs::KeyEntryValue::doubleClick))
        {
            close();
            QelUserPrefs prefs;
            prefs.scrolling.set(row.scrolling ? QelUserPrefs::Toggle::on : QelUserPrefs::Toggle::off);
            prefs.doubleClickKeyEntry.set(row.doubleClickEntry ? QelUserPrefs::KeyEntryValue::doubleClick
                                                               : QelUserPrefs::KeyEntryValue::singleClick);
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
            const float valueBefore = real(row.index);
            switch (step.kind)
            {
                case Step::click: WindowInput::drag(*editor, {at}, step.modifiers, apart); break;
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
                case Step::tap:
                    // The first tap after another source only starts a run;
                    // a tap after too long a pause starts one again.
                    for (int attempt = 0; attempt < 5 && real(row.index) == valueBefore; ++attempt)
                    {
                        WindowInput::key(*editor, step.keySym);
                        dispatchUntil([&] { return real(row.index) != valueBefore; }, 1000);
                    }
                    break;
                case Step::menu:
                    WindowInput::click(*editor, at, 1, apart);
                    dispatchUntil([&] { return menuItem(step.item) != nullptr; });
                    // JUCE's menu ignores the release of the click that
                    // opened it and takes a click on an item once the
                    // pointer has been over it: clicked until it closes.
                    for (int attempt = 0; attempt < 10 && menuItem(step.item) != nullptr; ++attempt)
                    {
                        juce::Component* item = menuItem(step.item);
                        WindowInput::click(*item, item->getLocalBounds().getCentre(), 1);
                        dispatchUntil([&] { return menuItem(step.item) == nullptr; }, 1000);
                    }
                    break;
                case Step::hudClick:
                {
                    const auto& hud = *editor->hudControl;
                    WindowInput::click(*editor, editor->getLocalArea(&hud, hud.getLocalBounds()).getCentre(), 1, apart);
                    break;
                }
            }
            const int clicks = step.kind == Step::doubleClick ? 2 : 1;
            const bool pointerStep = step.kind <= Step::drag || step.kind >= Step::hudClick;
            const bool wheelStep = step.kind == Step::wheelUp || step.kind == Step::wheelDown;
            // Within a float's reach of the expected value over the range.
            const auto& d = paramDescriptors.at(row.index);
            const auto valueIsRight = [&] {
                const float now = real(row.index);
                return step.kind == Step::tap ? now != valueBefore
                                              : std::abs(now - step.value) <= 1e-5f * (d.maxValue - d.minValue);
            };
            const bool done = dispatchUntil([&] {
                return (!pointerStep || seen.ups.load() >= ups + clicks) && (!wheelStep || seen.wheels.load() > wheels)
                       && gesturesClosed() && valueIsRight() && control.hasKeyboardFocus(true) == step.focused
                       && undoSteps() == undoBefore + step.undo;
            });
            EXPECT_TRUE(done) << what << ": value " << real(row.index) << " (expected "
                              << (step.kind == Step::tap ? "a tapped one" : std::to_string(step.value)) << "), focus "
                              << control.hasKeyboardFocus(true) << ", undo steps " << undoSteps() - undoBefore
                              << " (expected " << step.undo << ")";
            if (!done)
                break;
        }
    }
}
