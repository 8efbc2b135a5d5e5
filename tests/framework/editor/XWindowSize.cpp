/*
 * Asks the X server for a component's window size, giving an empty rectangle when that fails.
 */
#include "XWindowSize.h"

#include <X11/Xlib.h>

juce::Rectangle<int> serverWindowSize(juce::Component& window)
{
    // Opened on the first call, then reused.
    static Display* const display = XOpenDisplay(nullptr);
    auto* peer = window.getPeer();
    XWindowAttributes a{};
    if (display == nullptr || peer == nullptr
        || XGetWindowAttributes(display, ::Window(peer->getNativeHandle()), &a) == 0)
        return {};
    return {0, 0, a.width, a.height};
}
