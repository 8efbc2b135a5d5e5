#pragma once

// Input through the X server for the widget window tests: keys with Shift,
// Ctrl and Alt held, wheel steps, and a second X client (xclip) that reads
// and sets the CLIPBOARD selection while JUCE's message loop keeps serving it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace WindowInput
{
enum Modifier
{
    shift = 1,
    ctrl = 2,
    alt = 4,
};

// Whether the server sends the keyboard to the window now; the other
// helpers give the window the focus first, as a window manager would, which
// a test of who keeps the focus must not rely on.
bool hasServerFocus(juce::Component& window);
// Presses and releases the key (an X keysym) with the modifiers held, once
// the server has focused the window.
void key(juce::Component& window, unsigned long keySym, int modifiers = 0);
// Presses the key until the condition holds (a key into a new window is
// seldom dropped on a loaded machine); false when it never did.
bool keyUntil(juce::Component& window, unsigned long keySym, int modifiers, const std::function<bool()>& done);
// Gives the window the server's focus and waits until JUCE has heard of it
// (a window that has not may hand a control's focus to itself when it does):
// Shift is pressed until the window holds the keyboard focus, a key event
// following the focus event on JUCE's connection. False when it never did.
bool focusWindow(juce::Component& window);
// Types the text (ASCII letters, digits and space), Shift for capitals.
void type(juce::Component& window, const std::string& text);
// One half of a click, for drags: the button goes down or up where the
// pointer is; moveTo sends the pointer to a screen point.
void button(unsigned button, bool down);
void moveTo(juce::Point<int> screen);
// A click of an X pointer button (1 left, 3 right) at a point of the window;
// the server holds the press back `pressDelayMs` after the event before it,
// which sets the distance of two clicks in the events' times.
void click(juce::Component& window, juce::Point<int> local, unsigned button, unsigned long pressDelayMs = 0);
// A left-button drag along the points of the window with the modifiers held:
// a press at the first, a move to each of the others and the release at the
// last, each seen by JUCE before the next; the press held back as a click's
// is.
void drag(juce::Component& window, const std::vector<juce::Point<int>>& path, int modifiers = 0,
          unsigned long pressDelayMs = 0);
// One wheel step at a point of the window, down (towards the end) or up.
void wheel(juce::Component& window, juce::Point<int> local, bool down);
// A left-button drag between two points of the window in `steps` equal moves.
void drag(juce::Component& window, juce::Point<int> from, juce::Point<int> to, int steps = 4);

// Runs the shell command to its end while JUCE's message loop runs (an
// xclip asking this process for the clipboard needs JUCE to answer);
// returns what it wrote to standard output, or nothing after the timeout.
std::string runShell(const std::string& command, int timeoutMs = 60000);
} // namespace WindowInput
