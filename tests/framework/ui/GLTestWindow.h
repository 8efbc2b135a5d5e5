#pragma once

// A real top-level window under the test display with an OpenGL 3.2 context
// whose render thread composites a render tree, as the editor does; pixel
// read-back from the render callback and from the X server, and input
// injected through the X server (XTest) so that it takes a user's path.

#include "framework/ui/TWLDataMover.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelRenderNode.h"
#include "GoldenImage.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Waits for the condition while running JUCE's message loop; false when it
// did not hold within the bound, which is generous for a loaded machine.
bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// The X server's side of any window: whether it is mapped and viewable, and
// an area of the screen as it shows it (opaque BGRA, top row first). Areas
// and points are JUCE's logical screen coordinates: with a global scale
// factor the server's pixels are that many times as many.
bool waitUntilViewable(juce::Component& window);
TestImage grabScreen(juce::Rectangle<int> area);
juce::Point<int> serverPoint(juce::Point<int> screen);

// XTest: moves the pointer to a screen point and waits until the server has it
// there (JUCE reads the position from the server; the events of the move may
// still be on their way to it); a press and release of a button (1 left, 3
// right) at that point.
void movePointerTo(juce::Point<int> screen);
// JUCE paints a window and hands the pixels to the server in its own time:
// waits until the server shows what the window paints now (within 2 per
// channel), and returns that grab.
bool waitUntilShown(juce::Component& window, TestImage& grab);
void clickAt(juce::Point<int> screen, unsigned int button = 1);

class GLTestWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    GLTestWindow(int width, int height);
    ~GLTestWindow() override;

    // False when the window or its context did not come up in time.
    bool waitUntilRendering();

    // Publishes the render tree of this window's children to the render thread.
    void publishTree();
    // Renders until `frames` more frames have completed.
    bool renderFrames(int frames);
    // Runs `work` on the render thread with the context current and waits for it.
    bool runOnGLThread(std::function<void(QelRenderContext&)> work);

    // The composited frame as the render callback left it, read with
    // glReadPixels, top row first, premultiplied RGBA.
    TestImage readFrame();
    // The window as the X server shows it.
    TestImage grabWindow();

    // XTest: a left click at a point of this window; a key press and release.
    void click(juce::Point<int> local);
    void pressKey(unsigned long keySym);

    void mouseDown(const juce::MouseEvent&) override { ++clicks; }
    std::atomic<int> clicks{0};

    // Render thread's: more work for every frame after the tree, as an
    // editor's render callback does; set and cleared through runOnGLThread.
    std::function<void(QelRenderContext&)> frameWork;

    std::atomic<bool> glFailed{false};
    std::atomic<int> framesRendered{0};
    // Set by the render thread once a frame has composited a published tree.
    std::atomic<bool> drewTree{false};
    juce::OpenGLContext context;

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    struct Record
    {
        bool valid = false;
        std::vector<QelRenderNode> roots;
    };
    TWLDataMover<Record> tree;
    std::unique_ptr<QelRenderContext> renderContext;

    std::atomic<bool> readRequested{false};
    std::atomic<bool> readDone{false};
    std::vector<uint8_t> readPixels; // bottom row first
    int readWidth = 0, readHeight = 0;
};
