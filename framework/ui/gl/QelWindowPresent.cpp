// Compiled into the JUCE library: its link option wraps JUCE's call of
// glXSwapBuffers (--wrap), so that the wrapper below stands between JUCE's
// render loop and the window.

#include "framework/ui/gl/QelWindowPresent.h"

#if defined(__linux__)

// With the X headers, for the display lock JUCE's windows share.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

extern "C" void __real_glXSwapBuffers(Display* display, GLXDrawable drawable);

namespace
{
// Per render thread: a context's frame and the swap after it run on the
// thread that renders it, which JUCE may share between contexts. Swaps are
// counted per window, an entry for each context open on the thread.
thread_local bool swapSkipped = false;
thread_local std::vector<std::pair<GLXDrawable, unsigned>> swapCounts;

unsigned& swapsOf(GLXDrawable window)
{
    const auto found = std::find_if(swapCounts.begin(), swapCounts.end(),
                                    [window](const auto& entry) { return entry.first == window; });
    if (found != swapCounts.end())
        return found->second;
    return swapCounts.emplace_back(window, 0u).second;
}

// The window's size as the X server has it; false when it is gone.
bool windowSize(Display* display, GLXDrawable window, int& width, int& height)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (juce::X11Symbols::getInstance()->xGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// The back buffer's first drawing after a swap, which changes no pixel: the
// rasteriser sizes the buffer there, asking the X server the window's size.
void touchBackBuffer()
{
    using BindFramebuffer = void (*)(GLenum, GLuint);
    static const auto bind = reinterpret_cast<BindFramebuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glBindFramebuffer")));
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0 && bind == nullptr)
        return;
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (bound != 0)
        bind(GL_DRAW_FRAMEBUFFER, 0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (bound != 0)
        bind(GL_DRAW_FRAMEBUFFER, GLuint(bound));
}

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
    ++swapsOf(drawable);
    __real_glXSwapBuffers(display, drawable);
}

unsigned QelWindowPresent::swapsMade()
{
    return swapsOf(glXGetCurrentDrawable());
}

bool QelWindowPresent::sizeBackBuffer(BackBuffer& buffer, int width, int height)
{
    const GLXDrawable window = glXGetCurrentDrawable();
    unsigned& swaps = swapsOf(window);
    const bool swappedSince = buffer.window != window || buffer.swapsWhenSized != swaps;
    if (!swappedSince && buffer.width == width && buffer.height == height)
        return true;
    // Our round trips and the rasteriser's hold the display lock, as in
    // presentBox: the rasteriser's own, taken at its first drawing after a
    // swap, could otherwise read an error reply meant for the message
    // thread's request (JUCE's window property reads meet such errors) and
    // wait for the lock that thread holds while it waits for that reply.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Display* display = glXGetCurrentDisplay();
    int w = 0, h = 0;
    if (display == nullptr || window == 0 || !windowSize(display, window, w, h))
        return false;
    if (!swappedSince)
    {
        if (w != width || h != height)
            return false;
        // The window took the frame's size after the buffer was sized.
        __real_glXSwapBuffers(display, window);
        ++swaps;
    }
    touchBackBuffer();
    buffer = {window, swaps, w, h};
    return w == width && h == height;
}

void QelWindowPresent::forgetWindow()
{
    const GLXDrawable window = glXGetCurrentDrawable();
    swapCounts.erase(std::remove_if(swapCounts.begin(), swapCounts.end(),
                                    [window](const auto& entry) { return entry.first == window; }),
                     swapCounts.end());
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

bool QelWindowPresent::sizeBackBuffer(BackBuffer&, int, int)
{
    return false;
}

void QelWindowPresent::forgetWindow() {}

#endif
