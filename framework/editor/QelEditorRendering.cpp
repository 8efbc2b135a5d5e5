// The editor's side of the OpenGL render thread: the layout image, the
// product display and the composite of the render tree the timer published.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "dsp/MeterMessaging.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelRenderTreeRecord.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelCPUUsage.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelGLExtensions.h"
#include "framework/ui/gl/QelGLVersion.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelRetainedFrame.h"
#include "framework/ui/gl/QelTargetScissor.h"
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
    layoutImage = {};
    retainedFrame.release();
    productSketch.releaseGLResources();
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

void QelAudioProcessorEditor::newOpenGLContextCreated()
{
    qelGuarded([this] {
        releaseGPUResources();
        QelGLExtensions extensions;
        resolveGLExtensions(extensions);
        if (auto* display = productSketch.getDisplay())
            display->backingScale = 0.0f;
        renderContext = std::make_unique<QelRenderContext>();
        const float ui = uiScale.load();
        renderContext->setScales(renderScaleOf(glContext, hostScale.load()), ui);
        layoutDirty = true;
        contextCreated = true;
    });
}

void QelAudioProcessorEditor::openGLContextClosing()
{
    contextCreated = false;
    qelGuarded([this] {
        releaseGPUResources();
        renderContext.reset();
    });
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

void QelAudioProcessorEditor::renderOpenGL()
{
    // Nothing may leave the render callback.
    qelGuarded([this] { frame(); });
}

void QelAudioProcessorEditor::frame()
{
    lastFrameStartNs = steadyNowNs();
    if (gpuLoad)
        gpuLoad->start();

    processor.renderRing.markConsumerAlive();
    processor.renderRing.drain(this);

    const auto* before = processor.paramsForRender.getCurrent();
    const auto& record = processor.paramsForRender.read();
    // The empty record published at construction counts as none.
    if (record.hostSampleRate > 0 && (&record != before || !renderHasDspInfo))
    {
        renderHasDspInfo = true;
        productSketch.updateAudioParams(record.meterMessaging, record);
    }

    if (productSketch.getDisplay() == nullptr)
    {
        // From the seventh frame on, a display even without a prepared processor.
        if (framesWithoutDisplay++ >= 6)
            productSketch.updateAudioParams({}, defaultDspInfo());
    }
    else
        framesWithoutDisplay = 0;

    if (MeterMessaging* channel = productSketch.getMeterChannel())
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
        std::lock_guard<std::recursive_mutex> lock(productSketch.mutex);
        if (auto* display = productSketch.getDisplay())
            display->advancedPaneOffset = advancedPaneOffset.load();
    }

    const GLStatus statusAtStart = glStatus.load();
    if (statusAtStart != GLStatus::ready)
    {
        const bool usable = renderContext != nullptr && juce::OpenGLHelpers::isContextActive()
                            && glContext.isAttached() && contextCreated.load()
                            && glVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        if (!usable)
        {
            glStatus = GLStatus::failed;
            return;
        }
    }

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    const float r = renderScaleOf(glContext, hostScale.load());
    const float ui = uiScale.load();
    renderContext->setScales(r, ui);

    QelRenderTarget window;
    window.width = float(w);
    window.height = float(h);
    renderContext->pushRenderTarget(&window);
    const juce::ScopeGuard popWindow{[this] { renderContext->popRenderTarget(); }};
    glEnable(GL_MULTISAMPLE);
    const auto clear = [] {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };

    auto* frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(layoutImage);
    if (frameBuffer == nullptr)
        layoutDirty = true;
    if (layoutDirty.exchange(false) || w != lastViewportWidth || h != lastViewportHeight || r != lastRenderScale)
    {
        lastViewportWidth = w;
        lastViewportHeight = h;
        lastRenderScale = r;
        if (frameBuffer != nullptr && layoutImage.getWidth() == w && layoutImage.getHeight() == h)
            layoutImage.clear(layoutImage.getBounds());
        else
            layoutImage = juce::Image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true,
                                      juce::OpenGLImageType());
        frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(layoutImage);
        if (frameBuffer == nullptr)
        {
            clear();
            glStatus = GLStatus::failed;
            return;
        }
        const float s = ui * r;
        paintLayoutIntoImage(*advancedLayoutComponent, layoutImage, s);
        paintLayoutIntoImage(*layoutComponent, layoutImage, s);
        productSketch.rebuild = true;
        renderContext->quad->viewportWidth = w;
        renderContext->quad->viewportHeight = h;
        ++layoutPaints;
        retainedFrame.invalidateBackdrop();
    }

    // The display waits for the frame after the first successful check, and
    // rests while a dialog covers it.
    const bool drawDisplay = statusAtStart == GLStatus::ready && !modalViewer->showing.load();

    const RenderTreeRecord& tree = renderTree.read();
    if (!tree.valid)
    {
        clear();
        retainedFrame.invalidate();
        return;
    }

    // The display scales its surfaces by the context's rendering scale alone:
    // the host's part of the scale travels with the window's.
    const float contextScale = float(glContext.getRenderingScale());
    productSketch.setUIScale(contextScale > 0 ? ui * (r / contextScale) : ui);
    juce::Rectangle<float> displayChanged;
    if (drawDisplay)
    {
        productSketch.update(&glContext);
        displayChanged = productSketch.drawBackings();
    }

    focusRingParent->takeFrameData(tree.focusData);
    prepareRenderTree(*renderContext, tree.nodes);

    // What this frame draws again: what the display and the render tree
    // change; everything when the display comes, goes or is replaced.
    const bool retained = retainedFrame.begin(*renderContext, w, h);
    const void* display = drawDisplay ? productSketch.getDisplay() : nullptr;
    if (display != displayDrawn)
        retainedFrame.invalidate();
    displayDrawn = display;
    retainedFrame.add(displayChanged);
    retainedFrame.addTree(tree.nodes);

    // The panel drawing over the background, once into the backdrop while
    // they stand, else into the window every frame.
    const auto drawLayout = [&] {
        clear();
        if (frameBuffer->getTextureID() != 0)
        {
            glBindTexture(GL_TEXTURE_2D, frameBuffer->getTextureID());
            glContext.copyTexture({0, 0, w, h}, {0, 0, w, h}, w, h, false);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    };
    if (retained && retainedFrame.backdropStale())
    {
        renderContext->pushRenderTarget(retainedFrame.backdrop());
        {
            const QelTargetScissor whole(*retainedFrame.backdrop(), {});
            drawLayout();
        }
        renderContext->popRenderTarget();
        retainedFrame.backdropDrawn();
        retainedFrame.invalidate();
    }

    renderContext->pushRenderTarget(retained ? retainedFrame.target() : &window);
    retainedFrame.drawChanged(retained ? *retainedFrame.target() : window, [&] {
        if (retained)
            retainedFrame.copyBackdrop();
        else
            drawLayout();
        glEnable(GL_BLEND);
        if (drawDisplay)
            productSketch.composite();

        drawRenderTree(*renderContext, tree.nodes);
    });
    renderContext->popRenderTarget();
    if (retained)
        retainedFrame.present();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStatus = GLStatus::ready;
    ++framesCompleted;
    if (gpuLoad)
        gpuLoad->end(1, 60.0);
}
