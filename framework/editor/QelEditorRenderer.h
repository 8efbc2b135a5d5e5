#pragma once

// The editor's side of the OpenGL render thread: the layout image, the
// product display and the composite of the render tree the timer published,
// drawn again only where the display or the tree changed (the retained
// frame). The editor owns this object and hands its OpenGL callbacks to it.
// Everything here but publishRenderTree runs on the render thread; the two
// threads meet in the render tree's data mover and the editor's atomics.

#include "framework/editor/QelRenderTreeRecord.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/gl/QelRetainedFrame.h"
#include "framework/ui/gl/QelWindowPresent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

class QelAudioProcessorEditor;
class QelRenderContext;

class QelEditorRenderer
{
public:
    explicit QelEditorRenderer(QelAudioProcessorEditor& editor);
    ~QelEditorRenderer();

    void contextCreated();
    void contextClosing();
    void frame();
    void releaseGPUResources();

    // Message thread: one tick's render tree for the next frame; asks for a
    // frame when it would change the window, unless one started within the
    // last 4 ms.
    void publishRenderTree();

    TWLDataMover<QelRenderTreeRecord> renderTree;
    // Set by the tick that asks for a frame, taken by the frame: a frame
    // nobody here asked for (an expose, a resize) presents the whole window.
    std::atomic<bool> frameAsked{false};
    // After a frame: the display moves, or a node waits to be repainted
    // where it came to rest; the next tick asks for another frame.
    std::atomic<bool> moreFramesWanted{true};

private:
    // The steps of a frame.
    void takeDisplayRecord();
    // False when the context cannot draw (the status is then failed).
    bool contextUsable() const;
    // Paints the panel drawing into the layout image again when it is stale;
    // false when no image could be made.
    bool refreshLayoutImage(int w, int h, float renderScale, float uiScale);
    // The panel drawing over the background, with the display and the render
    // tree over it; only what changed when the frame is retained. `asked`:
    // whether a tick asked for this frame. True when the display's picture
    // moved.
    bool compose(const QelRenderTreeRecord& tree, QelRenderTarget& window, int w, int h, float renderScale,
                 float uiScale, bool drawDisplay, bool asked);
    // Before anything is drawn: whether the window's back buffer has the
    // frame's size (see QelWindowPresent::sizeBackBuffer). True when it has
    // not and it had before: one more frame, whole, is wanted.
    bool fitBackBuffer(int w, int h);
    void drawLayout(int w, int h);
    // The retained picture onto the window: nothing, the changed boxes or the
    // whole of it (see QelWindowPresent). `boxes`: the frame was asked for
    // and the window takes boxes; `intoWindow`: the frame drew straight into
    // the window (see QelRetainedFrame).
    void presentRetained(bool asked, bool boxes, bool intoWindow);
    // For a frame drawn into the window: when its changed boxes hold only the
    // backdrop and the display, composes them on the CPU and puts them into
    // the window's back buffer, which a software rasteriser does without a
    // pass of its threads. False, with nothing drawn, when a render-tree node
    // draws within a box or the display needs the quads.
    bool composeOnCpu(const QelRenderTreeRecord& tree, const QelRenderTarget& window, int h);

    QelAudioProcessorEditor& editor;
    // The record last published (message thread): a tick whose tree equals
    // it, with no node waiting for its painter, asks for no frame.
    QelRenderTreeRecord lastPublished;
    bool treeOwedFrame = false;
    juce::Image layoutImage;
    bool renderHasDspInfo = false;
    int lastViewportWidth = 0, lastViewportHeight = 0;
    float lastRenderScale = 0;
    int framesWithoutDisplay = 0;
    std::unique_ptr<QelRenderContext> renderContext;
    // The window's picture between frames, and the display it last showed.
    QelRetainedFrame retainedFrame;
    std::vector<std::array<int, 4>> cpuBoxes;
    std::vector<std::vector<uint32_t>> cpuPixels;
    const void* displayDrawn = nullptr;
    // Whether the window's back buffer has this frame's size, where the
    // window takes boxes (always elsewhere: the platform's swap fits it).
    QelWindowPresent::BackBuffer backBuffer;
    bool backBufferFits = true;
};
