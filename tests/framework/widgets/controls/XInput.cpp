/*
 * Sends key presses and pointer moves through the X server, so that they reach a window as real
 * input would. Both functions share one connection, opened on first use and separate from JUCE's
 * own, and do nothing if no display can be opened.
 */
#include "XInput.h"

#include "GLTestWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* xDisplay()
{
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}
} // namespace

void xPressKeyWith(juce::Component& window, std::initializer_list<unsigned long> modifiers, unsigned long keySym)
{
    Display* display = xDisplay();
    if (display == nullptr)
        return;
    const auto peerWindow = window.getPeer() != nullptr ? ::Window(window.getPeer()->getNativeHandle()) : ::Window(0);
    // Fake keys go to whichever window has the focus, so sending them earlier could lose them.
    dispatchUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return peerWindow != 0 && focus == peerWindow;
    });
    for (unsigned long m : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, KeySym(m)), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, KeySym(keySym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (unsigned long m : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, KeySym(m)), False, CurrentTime);
    XFlush(display);
}

void xMovePointer(juce::Component& window, juce::Point<int> local)
{
    Display* display = xDisplay();
    if (display == nullptr)
        return;
    const auto at = window.localPointToGlobal(local);
    XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
    // Xlib buffers requests; without the flush the wait below could run before the server gets the
    // move.
    XFlush(display);
    dispatchUntil([&] {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == at;
    }, 6000);
}
