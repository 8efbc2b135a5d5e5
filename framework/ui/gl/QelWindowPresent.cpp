// Compiled into the JUCE library: its link option wraps JUCE's call of
// glXSwapBuffers (--wrap), so that the wrapper below stands between JUCE's
// render loop and the window.

#include "framework/ui/gl/QelWindowPresent.h"

#if defined(__linux__)

// With the X headers, for the display lock JUCE's windows share.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

#include <cstring>

extern "C" void __real_glXSwapBuffers(Display* display, GLXDrawable drawable);

namespace
{
// Per render thread: each OpenGL context renders and swaps on its own thread.
thread_local bool swapSkipped = false;
thread_local unsigned swaps = 0;

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

bool hasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* p = list != nullptr ? std::strstr(list, name) : nullptr; p != nullptr; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

CopySubBuffer copySubBuffer(Display* display)
{
    if (display == nullptr || !hasExtension(glXQueryExtensionsString(display, DefaultScreen(display)),
                                            "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// The entry point of the current display, looked up once per display;
// the caller holds the display lock.
CopySubBuffer currentCopySubBuffer()
{
    thread_local Display* lookedUp = nullptr;
    thread_local CopySubBuffer entry = nullptr;
    Display* display = glXGetCurrentDisplay();
    if (display != lookedUp)
    {
        lookedUp = display;
        entry = copySubBuffer(display);
    }
    return entry;
}
} // namespace

extern "C" void __wrap_glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    if (swapSkipped)
    {
        swapSkipped = false;
        return;
    }
    ++swaps;
    __real_glXSwapBuffers(display, drawable);
}

unsigned QelWindowPresent::swapsMade()
{
    return swaps;
}

bool QelWindowPresent::canPresentBoxes()
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return currentCopySubBuffer() != nullptr;
}

void QelWindowPresent::presentBox(int x, int y, int width, int height)
{
    // The copy and the lookup before it talk to the X server on the display
    // the message thread uses: they hold JUCE's display lock, as its own swap
    // does. Without it an X error met in the copy (Mesa probes its shared
    // memory that way) left Xlib deadlocked against the message thread's
    // next round trip.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (auto* copy = currentCopySubBuffer())
        copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

bool QelWindowPresent::skipSwap()
{
    swapSkipped = true;
    return true;
}

#else

bool QelWindowPresent::canPresentBoxes()
{
    return false;
}

void QelWindowPresent::presentBox(int, int, int, int) {}

bool QelWindowPresent::skipSwap()
{
    return false;
}

unsigned QelWindowPresent::swapsMade()
{
    return 0;
}

#endif
