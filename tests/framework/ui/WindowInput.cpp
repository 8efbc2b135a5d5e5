/*
 * Sends keys, buttons and pointer moves to the X server through the XTest extension, on a
 * connection separate from JUCE's, so that they return to the windows as ordinary server events. A
 * key first waits until the server's focus is on the window, and a press at a window point waits
 * until JUCE has seen the pointer there. Those waits go through dispatchUntil, because JUCE learns
 * of an event only while its message loop runs. The requests sit in Xlib's buffer until an XFlush
 * or a call that needs a reply, so each sequence ends with a flush.
 */
#include "WindowInput.h"

#include "GLTestWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
Display* display()
{
    // Opened at the first call and kept for the whole process. A failed open is not tried again:
    // the null stays, and the public functions then do nothing or return false.
    static Display* const d = XOpenDisplay(nullptr);
    return d;
}

::Window peerWindowOf(juce::Component& window)
{
    // A component has a peer only while it is on the desktop; 0 stands for no window.
    return window.getPeer() != nullptr ? ::Window(window.getPeer()->getNativeHandle()) : ::Window(0);
}

// Gives up after five rounds of up to 2000 ms, about 10 s, with a message only: the caller sends
// its key all the same.
void waitForWindowFocus(juce::Component& window)
{
    Display* d = display();
    const auto peerWindow = peerWindowOf(window);
    if (peerWindow == 0)
        return;
    const auto focused = [&] { return WindowInput::hasServerFocus(window); };
    // Without a window manager nobody gives the focus back when a window of
    // an earlier test goes: the test asks for it again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (dispatchUntil(focused, 2000))
            return;
        // The server refuses this with an error while the window is not viewable; the handler set
        // in main ignores it and the next round asks again.
        XSetInputFocus(d, peerWindow, RevertToParent, CurrentTime);
        XFlush(d);
    }
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    std::fprintf(stderr, "the X focus stays on window 0x%lx, not on the test window 0x%lx\n", focus, peerWindow);
}

// Needs an open display and leaves the flush to the caller. The event names no window: it goes
// wherever the server's focus is.
void sendKey(KeySym sym, bool down)
{
    Display* d = display();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
}

// Presses the modifiers' keys, or releases them in the reverse order.
void holdModifiers(int modifiers, bool down)
{
    // For shift | alt (1 + 4 = 5) the order is Shift down, Alt down, and later Alt up, Shift up.
    const std::pair<int, KeySym> keys[] = {{WindowInput::shift, XK_Shift_L},
                                           {WindowInput::ctrl, XK_Control_L},
                                           {WindowInput::alt, XK_Alt_L}};
    if (down)
    {
        for (const auto& [flag, sym] : keys)
            if (modifiers & flag)
                sendKey(sym, true);
    }
    else
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
            if (modifiers & k->first)
                sendKey(k->second, false);
}

// Moves the X pointer to a point of the window and waits until JUCE has seen
// it there: a press counts for the component JUCE last saw under the pointer.
void pointerTo(juce::Component& window, juce::Point<int> local)
{
    Display* d = display();
    const auto at = window.localPointToGlobal(local);
    // The request needs the server's coordinates, while the wait below compares in JUCE's, so both
    // points are kept.
    const auto server = serverPoint(at);
    XTestFakeMotionEvent(d, -1, server.x, server.y, CurrentTime);
    XFlush(d);
    dispatchUntil([&] {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == at;
    });
}
} // namespace

bool WindowInput::hasServerFocus(juce::Component& window)
{
    Display* d = display();
    const auto peerWindow = peerWindowOf(window);
    if (d == nullptr || peerWindow == 0)
        return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // A focus of None is 0 as well, so a window without a peer must be turned away above or it
    // would count as focused.
    return focus == peerWindow;
}

void WindowInput::key(juce::Component& window, unsigned long keySym, int modifiers)
{
    Display* d = display();
    if (d == nullptr)
        return;
    waitForWindowFocus(window);
    holdModifiers(modifiers, true);
    sendKey(KeySym(keySym), true);
    sendKey(KeySym(keySym), false);
    holdModifiers(modifiers, false);
    XFlush(d);
    // The modifier state JUCE keeps must follow before the next key.
    dispatchUntil([] { return false; }, 30);
}

// A press that arrives late is followed by another, so the key must be harmless when repeated.
// Five attempts of up to 3000 ms each.
bool WindowInput::keyUntil(juce::Component& window, unsigned long keySym, int modifiers, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        key(window, keySym, modifiers);
        if (dispatchUntil(done, 3000))
            return true;
    }
    return false;
}

bool WindowInput::focusWindow(juce::Component& window)
{
    // Shift alone types nothing, so repeating it is harmless. The focus may also be on a child of
    // the window.
    return keyUntil(window, XK_Shift_L, 0, [&] { return window.hasKeyboardFocus(true); });
}

void WindowInput::type(juce::Component& window, const std::string& text)
{
    // The keysym of an ASCII character equals its code. A capital is sent as its small letter with
    // Shift held: 'C' gives 'C' - 'A' + 'a' = 'c'.
    for (const char c : text)
    {
        if (c == ' ')
            key(window, XK_space);
        else if (c >= 'A' && c <= 'Z')
            key(window, KeySym(c - 'A' + 'a'), shift);
        else
            key(window, KeySym(c));
    }
}

void WindowInput::click(juce::Component& window, juce::Point<int> local, unsigned button, unsigned long pressDelayMs)
{
    Display* d = display();
    if (d == nullptr)
        return;
    pointerTo(window, local);
    XTestFakeButtonEvent(d, button, True, pressDelayMs);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XFlush(d);
}

void WindowInput::button(unsigned button, bool down)
{
    if (Display* d = display())
    {
        XTestFakeButtonEvent(d, button, down ? True : False, CurrentTime);
        XFlush(d);
    }
}

void WindowInput::moveTo(juce::Point<int> screen)
{
    if (Display* d = display())
    {
        XTestFakeMotionEvent(d, -1, screen.x, screen.y, CurrentTime);
        XFlush(d);
    }
}

void WindowInput::drag(juce::Component& window, const std::vector<juce::Point<int>>& path, int modifiers,
                       unsigned long pressDelayMs)
{
    Display* d = display();
    if (d == nullptr || path.empty())
        return;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    holdModifiers(modifiers, true);
    pointerTo(window, path.front());
    XTestFakeButtonEvent(d, 1, True, pressDelayMs);
    XFlush(d);
    // The moves count as a drag only once JUCE has seen the button go down.
    dispatchUntil([&] { return source.isDragging(); });
    for (size_t i = 1; i < path.size(); ++i)
        pointerTo(window, path[i]);
    // The button goes up before the modifiers, so the release event still carries them.
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    holdModifiers(modifiers, false);
    XFlush(d);
    dispatchUntil([&] { return !source.isDragging(); });
}

void WindowInput::wheel(juce::Component& window, juce::Point<int> local, bool down)
{
    // X reports wheel steps as clicks of button 4 (up) and button 5 (down).
    click(window, local, down ? 5 : 4);
}

void WindowInput::drag(juce::Component& window, juce::Point<int> from, juce::Point<int> to, int steps)
{
    std::vector<juce::Point<int>> path{from};
    // Multiplying before the integer division makes the last point exactly `to`: from 0 to 10 in 4
    // steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        path.push_back(from + (to - from) * i / steps);
    drag(window, path);
}

std::string WindowInput::runShell(const std::string& command, int timeoutMs)
{
    const auto out = juce::File::createTempFile("twl-shell-out");
    // The parentheses make the redirection cover the whole command, even several joined by
    // semicolons.
    const std::string full = "(" + command + ") > '" + out.getFullPathName().toStdString() + "' 2>/dev/null";
    juce::ChildProcess process;
    if (!process.start(juce::StringArray{"/bin/sh", "-c", juce::String(full)}, 0))
        return {};
    const bool ended = dispatchUntil([&] { return !process.isRunning(); }, timeoutMs);
    if (!ended)
        process.kill();
    std::ifstream in(out.getFullPathName().toStdString(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    out.deleteFile();
    // After a timeout the partial output is dropped; the command's exit status is not looked at.
    return ended ? bytes.str() : std::string();
}
