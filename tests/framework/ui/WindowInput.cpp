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
    static Display* const d = XOpenDisplay(nullptr);
    return d;
}

void waitForWindowFocus(juce::Component& window)
{
    Display* d = display();
    const auto peerWindow = window.getPeer() != nullptr ? ::Window(window.getPeer()->getNativeHandle()) : ::Window(0);
    if (peerWindow == 0)
        return;
    const auto focused = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == peerWindow;
    };
    // Without a window manager nobody gives the focus back when a window of
    // an earlier test goes: the test asks for it again.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (dispatchUntil(focused, 2000))
            return;
        XSetInputFocus(d, peerWindow, RevertToParent, CurrentTime);
        XFlush(d);
    }
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    std::fprintf(stderr, "the X focus stays on window 0x%lx, not on the test window 0x%lx\n", focus, peerWindow);
}

void sendKey(KeySym sym, bool down)
{
    Display* d = display();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
}
} // namespace

void WindowInput::key(juce::Component& window, unsigned long keySym, int modifiers)
{
    Display* d = display();
    if (d == nullptr)
        return;
    waitForWindowFocus(window);
    if (modifiers & shift)
        sendKey(XK_Shift_L, true);
    if (modifiers & ctrl)
        sendKey(XK_Control_L, true);
    if (modifiers & alt)
        sendKey(XK_Alt_L, true);
    sendKey(KeySym(keySym), true);
    sendKey(KeySym(keySym), false);
    if (modifiers & alt)
        sendKey(XK_Alt_L, false);
    if (modifiers & ctrl)
        sendKey(XK_Control_L, false);
    if (modifiers & shift)
        sendKey(XK_Shift_L, false);
    XFlush(d);
    // The modifier state JUCE keeps must follow before the next key.
    dispatchUntil([] { return false; }, 30);
}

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

void WindowInput::type(juce::Component& window, const std::string& text)
{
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

void WindowInput::click(juce::Component& window, juce::Point<int> local, unsigned button)
{
    Display* d = display();
    if (d == nullptr)
        return;
    const auto at = window.localPointToGlobal(local);
    XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
    XFlush(d);
    // The press counts for the component JUCE last saw under the pointer.
    dispatchUntil([&] {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == at;
    });
    XTestFakeButtonEvent(d, button, True, CurrentTime);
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

void WindowInput::wheel(juce::Component& window, juce::Point<int> local, bool down)
{
    click(window, local, down ? 5 : 4);
}

void WindowInput::drag(juce::Component& window, juce::Point<int> from, juce::Point<int> to, int steps)
{
    Display* d = display();
    if (d == nullptr)
        return;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto moveTo = [&](juce::Point<int> local) {
        const auto at = window.localPointToGlobal(local);
        XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
        XFlush(d);
        dispatchUntil([&] { return source.getScreenPosition().roundToInt() == at; });
    };
    moveTo(from);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    dispatchUntil([&] { return source.isDragging(); });
    for (int i = 1; i <= steps; ++i)
        moveTo(from + (to - from) * i / steps);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    dispatchUntil([&] { return !source.isDragging(); });
}

std::string WindowInput::runShell(const std::string& command, int timeoutMs)
{
    const auto out = juce::File::createTempFile("twl-shell-out");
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
    return ended ? bytes.str() : std::string();
}
