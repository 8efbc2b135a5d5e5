#include "GLTestWindow.h"

#include "framework/ui/gl/QelGLExtensions.h"
#include "framework/ui/gl/QelGLVersion.h"
#include "MessageLoop.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>

using namespace juce::gl;

namespace
{
// One connection of the tests' own to the X server, for grabs and XTest.
Display* testDisplay()
{
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// JUCE reads its X connection when the socket becomes readable. Events that
// Xlib took in while the message thread waited for a reply of its own (JUCE
// asks the server for the pointer position on timers) sit in Xlib's queue
// until more data arrives, which in a test that injected one move may be
// never. Changing a property no one reads on a JUCE window makes the server
// write to JUCE's socket, and JUCE then drains the whole queue.
void wakeToolkitEventLoop()
{
    Display* display = testDisplay();
    if (display == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return;
    static const Atom wake = XInternAtom(display, "TWL_TEST_WAKE", False);
    static long counter = 0;
    ++counter;
    XChangeProperty(display, ::Window(juce::ComponentPeer::getPeer(0)->getNativeHandle()), wake, XA_INTEGER, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&counter), 1);
    XFlush(display);
}
} // namespace

bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; !condition(); ++round)
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        if (round % 8 == 7)
            wakeToolkitEventLoop();
        dispatchMessagesFor(2);
    }
    return true;
}

bool waitUntilViewable(juce::Component& window)
{
    Display* display = testDisplay();
    return dispatchUntil([&] {
        auto* peer = window.getPeer();
        if (display == nullptr || peer == nullptr)
            return false;
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, ::Window(peer->getNativeHandle()), &attributes) != 0
               && attributes.map_state == IsViewable;
    });
}

// Components' screen coordinates are divided by the global scale factor;
// JUCE's displays convert the undivided ones to the server's pixels.
juce::Point<int> serverPoint(juce::Point<int> screen)
{
    const auto& desktop = juce::Desktop::getInstance();
    return desktop.getDisplays().logicalToPhysical(screen.toFloat() * desktop.getGlobalScaleFactor()).roundToInt();
}

TestImage grabScreen(juce::Rectangle<int> logicalArea)
{
    Display* display = testDisplay();
    const auto& desktop = juce::Desktop::getInstance();
    const auto area = desktop.getDisplays()
                          .logicalToPhysical(logicalArea.toFloat() * desktop.getGlobalScaleFactor())
                          .toNearestInt();
    TestImage image(area.getWidth(), area.getHeight(), kBGRA_8888_SkColorType);
    if (display == nullptr)
        return image;
    XSync(display, False);
    XImage* grab = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                             unsigned(area.getWidth()), unsigned(area.getHeight()), AllPlanes, ZPixmap);
    if (grab == nullptr)
        return image;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.pixels[size_t(y) * size_t(area.getWidth()) + size_t(x)] = 0xFF000000u | uint32_t(XGetPixel(grab, x, y));
    XDestroyImage(grab);
    return image;
}

namespace
{
// Largest channel difference between the grab and the component's own
// paint, premultiplied as the server keeps a window without alpha.
int maxDifference(const TestImage& grab, const juce::Image& image)
{
    if (grab.width != image.getWidth() || grab.height != image.getHeight())
        return 256;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
        {
            const auto expected = pixels.getPixelColour(x, y).getPixelARGB();
            const auto got = grab.rgba(x, y);
            worst = std::max({worst, std::abs(got[0] - expected.getRed()), std::abs(got[1] - expected.getGreen()),
                              std::abs(got[2] - expected.getBlue())});
        }
    return worst;
}
} // namespace

bool waitUntilShown(juce::Component& window, TestImage& grab)
{
    if (!waitUntilViewable(window))
        return false;
    return dispatchUntil([&] {
        const auto own = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
        grab = grabScreen(window.getScreenBounds());
        return maxDifference(grab, own) <= 2;
    });
}

void movePointerTo(juce::Point<int> screen)
{
    Display* display = testDisplay();
    if (display == nullptr)
        return;
    const auto at = serverPoint(screen);
    XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
    XFlush(display);
    // A press counts for the component JUCE last saw under the pointer.
    dispatchUntil([&] {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == screen;
    });
}

void clickAt(juce::Point<int> screen, unsigned int button)
{
    Display* display = testDisplay();
    if (display == nullptr)
        return;
    movePointerTo(screen);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
}

GLTestWindow::GLTestWindow(int width, int height)
{
    setOpaque(true);
    setBounds(40, 40, width, height);
    addToDesktop(0);
    setVisible(true);
    context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    context.setRenderer(this);
    context.setComponentPaintingEnabled(false);
    context.setContinuousRepainting(false);
    context.attachTo(*this);
}

GLTestWindow::~GLTestWindow()
{
    context.detach();
}

bool GLTestWindow::waitUntilRendering()
{
    // Input goes to the window under the pointer only once the server shows it.
    return waitUntilViewable(*this) && renderFrames(1) && !glFailed;
}

void GLTestWindow::publishTree()
{
    tree.staged.roots.clear();
    collectRenderNodes(tree.staged.roots, *this);
    tree.staged.valid = true;
    tree.publish();
}

bool GLTestWindow::renderFrames(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const int target = framesRendered + 1;
        // A repaint asked for while a frame is running may be folded into it.
        if (!dispatchUntil([&] {
                context.triggerRepaint();
                return framesRendered >= target;
            }))
            return false;
    }
    return true;
}

bool GLTestWindow::runOnGLThread(std::function<void(QelRenderContext&)> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    context.executeOnGLThread(
        [this, work, done](juce::OpenGLContext&) {
            if (renderContext)
                work(*renderContext);
            *done = true;
        },
        false);
    return dispatchUntil([&] { return done->load(); });
}

TestImage GLTestWindow::readFrame()
{
    readDone = false;
    readRequested = true;
    if (!dispatchUntil([&] {
            context.triggerRepaint();
            return readDone.load();
        }))
        return TestImage(1, 1, kRGBA_8888_SkColorType);
    TestImage image(readWidth, readHeight, kRGBA_8888_SkColorType);
    for (int y = 0; y < readHeight; ++y)
        std::memcpy(&image.pixels[size_t(y) * size_t(readWidth)],
                    &readPixels[size_t(readHeight - 1 - y) * size_t(readWidth) * 4], size_t(readWidth) * 4);
    return image;
}

TestImage GLTestWindow::grabWindow()
{
    // The frame after the one read has started, so the one read was swapped.
    renderFrames(2);
    return grabScreen(getScreenBounds());
}

void GLTestWindow::click(juce::Point<int> local)
{
    clickAt(localPointToGlobal(local));
}

void GLTestWindow::pressKey(unsigned long keySym)
{
    Display* display = testDisplay();
    if (display == nullptr)
        return;
    // Keys go to the window the server has focused: JUCE asks for the focus
    // on its own connection, which need not have reached the server yet.
    const auto peerWindow = getPeer() != nullptr ? ::Window(getPeer()->getNativeHandle()) : ::Window(0);
    dispatchUntil([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return peerWindow != 0 && focus == peerWindow;
    });
    const KeyCode code = XKeysymToKeycode(display, KeySym(keySym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void GLTestWindow::newOpenGLContextCreated()
{
    QelGLExtensions extensions;
    resolveGLExtensions(extensions);
    renderContext = std::make_unique<QelRenderContext>();
}

void GLTestWindow::openGLContextClosing()
{
    if (renderContext)
        renderContext->releaseAll();
    renderContext.reset();
}

void GLTestWindow::renderOpenGL()
{
    // Nothing may leave the render callback, whatever the tree does.
    try
    {
        if (renderContext == nullptr || !glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION))))
        {
            glFailed = true;
            return;
        }
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        renderContext->setScales(float(context.getRenderingScale()), 1.0f);

        QelRenderTarget window;
        window.width = float(viewport[2]);
        window.height = float(viewport[3]);
        renderContext->pushRenderTarget(&window);
        const juce::ScopeGuard popWindow{[this] { renderContext->popRenderTarget(); }};
        glEnable(GL_MULTISAMPLE);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        const Record& record = tree.read();
        if (record.valid)
            compositeRenderTree(*renderContext, record.roots);
        if (frameWork)
            frameWork(*renderContext);

        if (readRequested.exchange(false))
        {
            readWidth = viewport[2];
            readHeight = viewport[3];
            readPixels.resize(size_t(readWidth) * size_t(readHeight) * 4);
            glReadPixels(0, 0, readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE, readPixels.data());
            readDone = true;
        }
        drewTree = drewTree || record.valid;
    }
    catch (...)
    {
    }
    ++framesRendered;
}
