#pragma once

// What the plug-in tests ask of the X server about windows they do not own:
// the plug-in's windows inside a host's, what the screen shows, a window
// manager's moves, resizes and focus, and a user's pointer through XTest.
// Plain Xlib: the JUCE test programs and the small command-line client of the
// host scripts share it. Xlib's own header stays out of this one: its macros
// clash with names in JUCE and GoogleTest.

#include <cstddef>

typedef struct _XDisplay Display;
typedef unsigned long Window; // an XID

namespace x11
{

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0; // x and y on the root window
    bool operator==(const Geometry& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// A connection to $DISPLAY of the process's own, opened on first use;
// nullptr without a display.
Display* sharedDisplay();

// The window's place on the screen and its size, as the server has them.
Geometry geometry(Display* display, Window window);

// Distinct colours in an area of the screen as the server shows it.
size_t coloursOnScreen(Display* display, Geometry area);

// Whether the window has a viewable descendant of that size.
bool hasViewableDescendantOfSize(Display* display, Window window, int width, int height);

// A window manager that follows the EWMH conventions runs on the display.
bool windowManagerRunning(Display* display);

// Requests to the window manager, as a pager or a task bar sends them: the
// top-level window's frame moved and its client area resized; the window
// raised and given the focus.
void requestMoveResize(Display* display, Window window, Geometry to);
void requestActivation(Display* display, Window window);

// The window that has the input focus, or the top-level ancestor holding it.
bool focusIsWithin(Display* display, Window window);

// XTest: the pointer to a point of the root window; a left-button click at a
// point of the window; a left-button drag from one point of the window to
// another in `steps` motion events.
void movePointer(Display* display, int x, int y);
void click(Display* display, Window window, int x, int y);
void drag(Display* display, Window window, int x0, int y0, int x1, int y1, int steps);

} // namespace x11
