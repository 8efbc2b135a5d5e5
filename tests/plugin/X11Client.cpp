/*
 * Lets a test observe and operate windows through Xlib as another client would. Queries read
 * geometry, pixels, the window tree and the focus from the server. Requests to the window manager
 * go as client messages to the root window, and pointer input is faked through XTest in root
 * coordinates, which drag works out from the window's position. The window manager answers
 * requests in its own time, so a caller has to wait for their effect.
 */
#include "tests/plugin/X11Client.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <set>

namespace x11
{

// Opened at the first call and kept for the program's life. A failed open is kept too: later calls
// return the same null.
Display* sharedDisplay()
{
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

Geometry geometry(Display* display, Window window)
{
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, window, &a) == 0)
        return {};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// Reads the root window, so anything covering the area is counted as well. A uniformly painted
// area gives 1, and 0 means the image could not be read.
size_t coloursOnScreen(Display* display, Geometry area)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                              unsigned(area.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
}

// Searches depth first and stops at the first match. The window itself is not tested, and
// IsViewable also demands that all its ancestors are mapped.
bool hasViewableDescendantOfSize(Display* display, Window window, int width, int height)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes a{};
        found = (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable
                 && a.width == width && a.height == height)
                || hasViewableDescendantOfSize(display, children[i], width, height);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool windowManagerRunning(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The call returns Success even when the property is absent, with no items, so the item count
    // decides.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data)
                           == Success
                       && items == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

namespace
{
// The message format holds five longs, so at most five values may be passed; the rest stay zero
// from the event's initialisation.
void sendToRoot(Display* display, Window window, const char* message, std::initializer_list<long> values)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long v : values)
        event.xclient.data.l[i++] = v;
    // These masks direct the event to the client that manages the root's children, the window
    // manager. The window meant travels inside the event.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

// The source field of the requests: 2, a pager acting for the user, whose
// requests a window manager grants as the user's own.
constexpr long fromPager = 2;
} // namespace

void requestMoveResize(Display* display, Window window, Geometry to)
{
    // Gravity 0 (the window's own), and x, y, width and height all given.
    const long flags = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (fromPager << 12);
    sendToRoot(display, window, "_NET_MOVERESIZE_WINDOW", {flags, to.x, to.y, to.width, to.height});
}

namespace
{
// The server's time now, read from the property change it reports on a
// window of this client's own.
Time serverTime(Display* display)
{
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // An InputOnly window needs depth and border 0 and is never mapped, so nothing appears on
    // screen. Its event mask is set at creation, before the change it has to report.
    const Window probe = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, nullptr,
                                       CWEventMask, &attributes);
    const Atom name = XInternAtom(display, "_TWL_TIME", False);
    // Appending no data leaves the property's content alone but still raises the event that
    // carries the time.
    XChangeProperty(display, probe, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    // Blocks until the event arrives, and takes only this window's, leaving other events queued.
    XWindowEvent(display, probe, PropertyChangeMask, &event);
    XDestroyWindow(display, probe);
    XFlush(display);
    return event.xproperty.time;
}
} // namespace

void requestActivation(Display* display, Window window)
{
    // With the server's time: a window manager sets the focus with the
    // request's time, and the server ignores a focus change older than the
    // last one (the editor's own, for one), so a request without a time could
    // be lost for good.
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", {fromPager, long(serverTime(display)), 0});
}

// Climbs from the focused window towards the root, so focus in a nested child counts for each
// window around it. A focus of none or PointerRoot belongs to no window and gives false.
bool focusIsWithin(Display* display, Window window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    while (focus != 0 && focus != PointerRoot)
    {
        if (focus == window)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        // The walk ends below the root, which would otherwise be an ancestor of everything.
        focus = parent == root ? 0 : parent;
    }
    return false;
}

void movePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void click(Display* display, Window window, int x, int y)
{
    // With zero steps the drag is a press and release on one spot, without motion between.
    drag(display, window, x, y, x, y, 0);
}

// Steps must be at least 1 for the pointer to reach the end point; with 0 the button is released
// at the start.
void drag(Display* display, Window window, int x0, int y0, int x1, int y1, int steps)
{
    // Read once, so the path stays fixed on the screen even if the drag moves the window.
    const auto at = geometry(display, window);
    movePointer(display, at.x + x0, at.y + y0);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // Multiplying before dividing makes the last step land exactly: from 10 to 20 in 4 steps gives
    // 12, 15, 17, 20.
    for (int i = 1; i <= steps; ++i)
        XTestFakeMotionEvent(display, -1, at.x + x0 + (x1 - x0) * i / steps, at.y + y0 + (y1 - y0) * i / steps,
                             CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

} // namespace x11
