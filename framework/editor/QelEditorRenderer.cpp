#include "framework/editor/QelEditorRenderer.h"

#include "dsp/MeterMessaging.h"
#include "framework/editor/QelAudioProcessorEditor.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelCPUUsage.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelGLExtensions.h"
#include "framework/ui/gl/QelGLVersion.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelRenderNode.h"
#include "framework/ui/gl/QelTargetScissor.h"
#include "framework/ui/gl/QelWindowPresent.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelGuarded.h"

using namespace juce::gl;

namespace
{
// What the display is built from when the processor never published any.
QelAudioProcessor::AudioParamsForUI defaultDspInfo()
{
    QelAudioProcessor::AudioParamsForUI p;
    p.internalBlockSize = p.hostBlockSize = 256;
    p.internalSampleRate = p.hostSampleRate = 48000.0;
    p.numInputChannels = p.numOutputChannels = 2;
    p.latencySamples = 0;
    p.inputLayoutIndex = p.outputLayoutIndex = 1;
    return p;
}

int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

QelEditorRenderer::QelEditorRenderer(QelAudioProcessorEditor& editor) : editor(editor) {}

// Out of line: the render context is complete here.
QelEditorRenderer::~QelEditorRenderer() = default;

void QelEditorRenderer::releaseGPUResources()
{
    layoutImage = {};
    retainedFrame.release();
    editor.productSketch.releaseGLResources();
    if (renderContext)
        renderContext->releaseAll();
}

namespace
{
// Device pixels per logical pixel of the editor. The host's scale factor is a
// transform on the editor: the context's viewport covers the scaled area, but
// outside Windows (where the context derives its scale from that area) the
// context's rendering scale leaves the transform out.
float renderScaleOf(const juce::OpenGLContext& context, float hostScale)
{
    const float scale = float(context.getRenderingScale());
#if JUCE_WINDOWS
    juce::ignoreUnused(hostScale);
    return scale;
#else
    return hostScale > 0 && std::isfinite(hostScale) ? scale * hostScale : scale;
#endif
}
} // namespace

void QelEditorRenderer::contextCreated()
{
    releaseGPUResources();
    QelGLExtensions extensions;
    resolveGLExtensions(extensions);
    if (auto* display = editor.productSketch.getDisplay())
        display->backingScale = 0.0f;
    renderContext = std::make_unique<QelRenderContext>();
    const float ui = editor.uiScale.load();
    renderContext->setScales(renderScaleOf(editor.glContext, editor.hostScale.load()), ui);
    editor.layoutDirty = true;
}

void QelEditorRenderer::contextClosing()
{
    QelWindowPresent::forgetWindow();
    backBuffer = {};
    releaseGPUResources();
    renderContext.reset();
}

void QelEditorRenderer::publishRenderTree()
{
    std::vector<QelRenderNode> nodes;
    editor.collectRenderNodes(nodes, editor);
    if (editor.glStatus.load() == QelAudioProcessorEditor::GLStatus::failed)
    {
        // For good: the window stays blank while the timer goes on.
        if (editor.glContext.isAttached())
            editor.glContext.detach();
        return;
    }
    // A record like the last one is not published again once frames complete;
    // a new one is owed a frame until one is asked for after it.
    const bool ready = editor.glStatus.load() == QelAudioProcessorEditor::GLStatus::ready;
    auto focusData = editor.focusRingParent->getFocusData();
    if (!ready || !lastPublished.valid || focusData != lastPublished.focusData
        || !sameRenderTree(nodes, lastPublished.nodes))
    {
        lastPublished.valid = true;
        lastPublished.nodes = std::move(nodes);
        lastPublished.focusData = focusData;
        renderTree.staged = lastPublished;
        renderTree.publish();
        treeOwedFrame = true;
    }

    // A frame only when it would change the window: a new record, a node
    // whose painter waits to run, the display's news, what the last frame
    // left moving, or a frame asked for that has not run yet (the render
    // thread may have let the request go, a context it could not make
    // current, and the window is not current until a frame has run).
    if (!treeOwedFrame && ready && !moreFramesWanted.load() && !editor.layoutDirty.load()
        && !renderTreeDirty(lastPublished.nodes) && !editor.productSketch.wantsFrame() && !frameAsked.load())
    {
        ++editor.framesCompleted;
        return;
    }
    if (steadyNowNs() - editor.lastFrameStartNs.load() >= 4000000 && editor.glContext.isAttached()
        && editor.contextCreated.load())
    {
        frameAsked = true;
        treeOwedFrame = false;
        editor.glContext.triggerRepaint();
    }
}

void QelEditorRenderer::takeDisplayRecord()
{
    QelSketchPublic& sketch = editor.productSketch;
    const auto* before = editor.processor.paramsForRender.getCurrent();
    const auto& record = editor.processor.paramsForRender.read();
    // The empty record published at construction counts as none.
    if (record.hostSampleRate > 0 && (&record != before || !renderHasDspInfo))
    {
        renderHasDspInfo = true;
        sketch.updateAudioParams(record.meterMessaging, record);
    }

    if (sketch.getDisplay() == nullptr)
    {
        // From the seventh frame on, a display even without a prepared processor.
        if (framesWithoutDisplay++ >= 6)
            sketch.updateAudioParams({}, defaultDspInfo());
    }
    else
        framesWithoutDisplay = 0;

    if (MeterMessaging* channel = sketch.getMeterChannel())
    {
        try
        {
            channel->processMessages();
        }
        catch (...)
        {
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(sketch.mutex);
        if (auto* display = sketch.getDisplay())
            display->advancedPaneOffset = editor.advancedPaneOffset.load();
    }
}

bool QelEditorRenderer::contextUsable() const
{
    return renderContext != nullptr && juce::OpenGLHelpers::isContextActive() && editor.glContext.isAttached()
           && editor.contextCreated.load()
           && glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

namespace
{
void clearWindow()
{
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
} // namespace

bool QelEditorRenderer::refreshLayoutImage(int w, int h, float r, float ui)
{
    auto* frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(layoutImage);
    if (frameBuffer == nullptr)
        editor.layoutDirty = true;
    if (!(editor.layoutDirty.exchange(false) || w != lastViewportWidth || h != lastViewportHeight
          || r != lastRenderScale))
        return true;
    lastViewportWidth = w;
    lastViewportHeight = h;
    lastRenderScale = r;
    if (frameBuffer != nullptr && layoutImage.getWidth() == w && layoutImage.getHeight() == h)
        layoutImage.clear(layoutImage.getBounds());
    else
        layoutImage = juce::Image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true, juce::OpenGLImageType());
    if (juce::OpenGLImageType::getFrameBufferFrom(layoutImage) == nullptr)
        return false;
    const float s = ui * r;
    QelAudioProcessorEditor::paintLayoutIntoImage(*editor.advancedLayoutComponent, layoutImage, s);
    QelAudioProcessorEditor::paintLayoutIntoImage(*editor.layoutComponent, layoutImage, s);
    editor.productSketch.rebuild = true;
    renderContext->quad->viewportWidth = w;
    renderContext->quad->viewportHeight = h;
    ++editor.layoutPaints;
    retainedFrame.invalidateBackdrop();
    return true;
}

void QelEditorRenderer::drawLayout(int w, int h)
{
    clearWindow();
    auto* frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(layoutImage);
    if (frameBuffer->getTextureID() != 0)
    {
        glBindTexture(GL_TEXTURE_2D, frameBuffer->getTextureID());
        editor.glContext.copyTexture({0, 0, w, h}, {0, 0, w, h}, w, h, false);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void QelEditorRenderer::frame()
{
    using GLStatus = QelAudioProcessorEditor::GLStatus;
    editor.lastFrameStartNs = steadyNowNs();
    const bool asked = frameAsked.exchange(false);
    auto& gpuLoad = editor.gpuLoad;
    if (gpuLoad)
        gpuLoad->start();

    editor.processor.renderRing.markConsumerAlive();
    editor.processor.renderRing.drain(&editor);

    takeDisplayRecord();

    const GLStatus statusAtStart = editor.glStatus.load();
    if (statusAtStart != GLStatus::ready && !contextUsable())
    {
        editor.glStatus = GLStatus::failed;
        return;
    }

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    const float r = renderScaleOf(editor.glContext, editor.hostScale.load());
    const float ui = editor.uiScale.load();
    renderContext->setScales(r, ui);
    const bool refitted = fitBackBuffer(w, h);

    QelRenderTarget window;
    window.width = float(w);
    window.height = float(h);
    renderContext->pushRenderTarget(&window);
    const juce::ScopeGuard popWindow{[this] { renderContext->popRenderTarget(); }};
    glEnable(GL_MULTISAMPLE);

    if (!refreshLayoutImage(w, h, r, ui))
    {
        clearWindow();
        editor.glStatus = GLStatus::failed;
        return;
    }

    // The display waits for the frame after the first successful check, and
    // rests while a dialog covers it.
    const bool drawDisplay = statusAtStart == GLStatus::ready && !editor.modalViewer->showing.load();

    const QelRenderTreeRecord& tree = renderTree.read();
    if (!tree.valid)
    {
        clearWindow();
        retainedFrame.invalidate();
        return;
    }

    const bool displayMoved = compose(tree, window, w, h, r, ui, drawDisplay, asked);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The display's picture moved (it will likely move again), it waits for
    // the frame after the first check, or a node came to rest without its
    // repaint yet.
    moreFramesWanted =
        displayMoved || statusAtStart != GLStatus::ready || renderTreeSettling(tree.nodes) || refitted;
    editor.glStatus = GLStatus::ready;
    ++editor.framesCompleted;
    if (gpuLoad)
        gpuLoad->end(1, 60.0);
}

bool QelEditorRenderer::fitBackBuffer(int w, int h)
{
    const bool fitted = backBufferFits;
    backBufferFits = QelWindowPresent::sizeBackBuffer(backBuffer, w, h) || !QelWindowPresent::canPresentBoxes();
    // While the window has yet to take the frame's size (a resize on its way
    // to the X server) a frame lands off its place; the frame after it draws
    // the whole picture again.
    if (!fitted || !backBufferFits)
        retainedFrame.invalidate();
    return fitted && !backBufferFits;
}

bool QelEditorRenderer::composeOnCpu(const QelRenderTreeRecord& tree, const QelRenderTarget& window, int h)
{
    if (!retainedFrame.changedBoxes(cpuBoxes) || cpuBoxes.empty())
        return false;
    const std::vector<uint32_t>* backdrop = retainedFrame.backdropPixels();
    if (backdrop == nullptr)
        return false;
    const auto* under = retainedFrame.backdrop();
    const int pictureWidth = int(under->width);
    cpuPixels.resize(cpuBoxes.size());
    for (size_t i = 0; i < cpuBoxes.size(); ++i)
    {
        const auto& box = cpuBoxes[i];
        const int left = box[0], top = h - box[1] - box[3], width = box[2], height = box[3];
        const juce::Rectangle<float> area{float(left), float(top), float(width), float(height)};
        for (const auto& root : tree.nodes)
            if (root.scaffold && root.scaffold->drawsWithin(area))
                return false;
        auto& pixels = cpuPixels[i];
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(backdrop->data() + size_t(top + y) * size_t(pictureWidth) + size_t(left), size_t(width),
                        pixels.data() + size_t(y) * size_t(width));
        if (!editor.productSketch.compositeInto(pixels.data(), left, top, width, height))
            return false;
    }
    for (size_t i = 0; i < cpuBoxes.size(); ++i)
        retainedFrame.putBox(cpuPixels[i].data(), cpuBoxes[i]);
    // The tree's bookkeeping runs as for a frame that draws nothing of it.
    const QelTargetScissor none(window, TWLChecked<juce::Rectangle<float>>(juce::Rectangle<float>()));
    drawRenderTree(*renderContext, tree.nodes);
    return true;
}

void QelEditorRenderer::presentRetained(bool asked, bool boxes, bool intoWindow)
{
    // A frame that a tick asked for and that changed nothing leaves the
    // window as it is: JUCE's swap of the whole window is left out. Where the
    // window takes boxes, an asked-for frame puts the whole picture there
    // once that way, and the frames after draw into the window and put only
    // their changed boxes on it. Any other frame (an expose, a resize, a new
    // context) presents the whole picture with JUCE's swap.
    if (asked && retainedFrame.changesNothing() && QelWindowPresent::skipSwap())
    {
        retainedFrame.presentNothing();
        return;
    }
    if (intoWindow && QelWindowPresent::skipSwap())
    {
        retainedFrame.presentWindow();
        ++editor.framesIntoWindow;
    }
    else if (boxes && QelWindowPresent::skipSwap())
        retainedFrame.presentKept();
    else
        retainedFrame.present();
    ++editor.framesPresented;
}

bool QelEditorRenderer::compose(const QelRenderTreeRecord& tree, QelRenderTarget& window, int w, int h, float r,
                                float ui, bool drawDisplay, bool asked)
{
    QelSketchPublic& sketch = editor.productSketch;
    // The display scales its surfaces by the context's rendering scale alone:
    // the host's part of the scale travels with the window's.
    const float contextScale = float(editor.glContext.getRenderingScale());
    sketch.setUIScale(contextScale > 0 ? ui * (r / contextScale) : ui);
    juce::Rectangle<float> displayChanged;
    if (drawDisplay)
    {
        sketch.update(&editor.glContext);
        displayChanged = sketch.drawBackings();
    }

    editor.focusRingParent->takeFrameData(tree.focusData);
    prepareRenderTree(*renderContext, tree.nodes);

    // What this frame draws again: what the display and the render tree
    // change; everything when the display comes, goes or is replaced.
    const bool retained = retainedFrame.begin(*renderContext, w, h);
    const bool boxes = retained && asked && backBufferFits && QelWindowPresent::canPresentBoxes();
    const bool intoWindow = retained && retainedFrame.drawsIntoWindow(boxes);
    const void* display = drawDisplay ? sketch.getDisplay() : nullptr;
    if (display != displayDrawn)
        retainedFrame.invalidate();
    displayDrawn = display;
    retainedFrame.add(displayChanged);
    retainedFrame.addTree(tree.nodes);

    // The panel drawing over the background, once into the backdrop while
    // they stand, else into the window every frame.
    if (retained && retainedFrame.backdropStale())
    {
        renderContext->pushRenderTarget(retainedFrame.backdrop());
        {
            const QelTargetScissor whole(*retainedFrame.backdrop(), {});
            drawLayout(w, h);
        }
        renderContext->popRenderTarget();
        retainedFrame.backdropDrawn();
        retainedFrame.invalidate();
    }

    QelRenderTarget& into = retained && !intoWindow ? *retainedFrame.target() : window;
    renderContext->pushRenderTarget(&into);
    if (intoWindow && drawDisplay && composeOnCpu(tree, window, h))
        ++editor.framesComposedOnCpu;
    else
    retainedFrame.drawChanged(into, [&] {
        if (intoWindow)
            retainedFrame.drawBackdrop(*renderContext);
        else if (retained)
            retainedFrame.copyBackdrop();
        else
            drawLayout(w, h);
        glEnable(GL_BLEND);
        if (drawDisplay)
            sketch.composite();

        drawRenderTree(*renderContext, tree.nodes);
    });
    renderContext->popRenderTarget();
    if (retained)
        presentRetained(asked, boxes, intoWindow);
    else
        ++editor.framesPresented;
    return !displayChanged.isEmpty();
}

// ---- the editor's entry points ----------------------------------------

void QelAudioProcessorEditor::collectRenderNodes(std::vector<QelRenderNode>& out, juce::Component& parent)
{
    ::collectRenderNodes(out, parent);
}

void QelAudioProcessorEditor::paintLayoutIntoImage(juce::Component& layout, juce::Image& image, float scale)
{
    juce::Graphics g(image);
    g.saveState();
    g.addTransform(juce::AffineTransform::scale(scale));
    layout.paintEntireComponent(g, false);
    g.restoreState();
}

void QelAudioProcessorEditor::releaseGPUResources()
{
    renderer->releaseGPUResources();
}

void QelAudioProcessorEditor::newOpenGLContextCreated()
{
    qelGuarded([this] {
        renderer->contextCreated();
        contextCreated = true;
    });
}

void QelAudioProcessorEditor::openGLContextClosing()
{
    contextCreated = false;
    qelGuarded([this] { renderer->contextClosing(); });
}

void QelAudioProcessorEditor::renderOpenGL()
{
    // Nothing may leave the render callback.
    qelGuarded([this] { renderer->frame(); });
}

void QelAudioProcessorEditor::publishRenderTree()
{
    renderer->publishRenderTree();
}

void QelAudioProcessorEditor::hostPlayStateChanged(bool playing)
{
    if (auto* display = productSketch.getDisplay(); display != nullptr && playing)
    {
        display->forceRedraw = true;
        display->lastForcedRedraw = display->now();
    }
}

void QelAudioProcessorEditor::hostPlayPositionChanged(double ppqPosition, double bpm)
{
    productSketch.setPlayPosition(ppqPosition, bpm);
}

void QelAudioProcessorEditor::displayReset()
{
    if (auto* display = productSketch.getDisplay())
        display->reset();
    productSketch.initializeSketch();
}
