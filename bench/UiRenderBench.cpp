// One frame of the render tree at the editor's size (822 x 404, 40 nodes),
// at render scale 1 and 2, with nothing dirty and with every node dirty.
// Needs an X display with GLX: xvfb-run -a -s "-screen 0 3840x2160x24 +extension GLX".
// Time is the render thread's CPU time. With finish:1 the frame ends with
// glFinish and, run with LP_NUM_THREADS=0, llvmpipe rasterises on that
// thread: the frame's whole cost on one core. With finish:0 it ends with
// glFlush; run with llvmpipe's own threads, that is the render thread's own
// work (painting, uploads, building the commands), rasterised beside it as a
// GPU would.

#include "framework/ui/QelPainterBase.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelRenderNode.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"

#include "GLBenchWindow.h"

#include <benchmark/benchmark.h>

using namespace juce::gl;

namespace
{

// A control-like picture: a rounded plate, an outline and a bar.
class PlatePainter : public QelSkiaComponent::PainterBase
{
public:
    struct Data
    {
        uint32_t argb = 0xFF20B2AA;
        float width = 0, height = 0;
    };
    void paint(SkCanvas* canvas) override
    {
        const Data& d = data.read();
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(d.argb);
        canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeWH(d.width, d.height), 6, 6), fill);
        SkPaint line;
        line.setAntiAlias(true);
        line.setStyle(SkPaint::kStroke_Style);
        line.setStrokeWidth(1.5f);
        line.setColor(0xD9000000);
        canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(1, 1, d.width - 2, d.height - 2), 5, 5), line);
        canvas->drawRect(SkRect::MakeXYWH(6, d.height - 8, d.width * 0.6f, 3), line);
    }
    TWLDataMover<Data> data;
};

QelRenderNode plateNode(juce::Rectangle<int> bounds, juce::Point<float> inEditor)
{
    QelRenderNode node;
    node.scaffold = std::make_shared<QelSkiaComponent::Scaffold>();
    auto painter = std::make_shared<PlatePainter>();
    painter->data.staged = {0xFF20B2AA, float(bounds.getWidth()), float(bounds.getHeight())};
    painter->data.publish();
    std::atomic_store(&node.scaffold->painter, std::shared_ptr<QelSkiaComponent::PainterBase>(painter));
    node.boundsInParent = bounds;
    node.positionInEditor = inEditor;
    node.clip = bounds.withZeroOrigin().toFloat();
    node.visible = true;
    return node;
}

// Background, a toolbar group composited through its own target with 7
// buttons, and 31 controls in a grid: 40 nodes.
std::vector<QelRenderNode> editorTree()
{
    std::vector<QelRenderNode> roots;
    roots.push_back(plateNode({0, 0, 822, 404}, {0, 0}));
    auto toolbar = plateNode({0, 0, 822, 36}, {0, 0});
    toolbar.scaffold->useRenderTarget = true;
    for (int i = 0; i < 7; ++i)
        toolbar.children.push_back(plateNode({8 + i * 60, 4, 52, 28}, {float(8 + i * 60), 4}));
    roots.push_back(toolbar);
    for (int i = 0; i < 31; ++i)
    {
        const int x = 12 + (i % 8) * 100, y = 48 + (i / 8) * 88;
        roots.push_back(plateNode({x, y, 88, 76}, {float(x), float(y)}));
    }
    return roots;
}

void markDirty(const std::vector<QelRenderNode>& nodes)
{
    for (const auto& n : nodes)
    {
        n.scaffold->dirty = true;
        markDirty(n.children);
    }
}

void BM_RenderTreeFrame(benchmark::State& state)
{
    const float renderScale = float(state.range(0));
    const bool allDirty = state.range(1) != 0;
    const bool rasterised = state.range(2) != 0;
    const auto roots = editorTree();
    // The window at the render scale, offscreen so that its size is exact.
    QelRenderTarget screen;
    benchWindow->context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            glGenFramebuffers(1, &screen.framebuffer);
            screen.ownsFramebuffer = true;
            screen.width = 822 * renderScale;
            screen.height = 404 * renderScale;
            screen.make();
        },
        true);

    const auto frame = [&](QelRenderContext& context) {
        context.setScales(renderScale, 1.0f);
        context.pushRenderTarget(&screen);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        compositeRenderTree(context, roots);
        context.popRenderTarget();
        if (rasterised)
            glFinish();
        else
            glFlush();
    };
    benchWindow->context.executeOnGLThread([&](juce::OpenGLContext&) { frame(*benchWindow->renderContext); }, true);

    for (auto _ : state)
    {
        if (allDirty)
            markDirty(roots);
        double seconds = 0;
        benchWindow->context.executeOnGLThread(
            [&](juce::OpenGLContext&) {
                const double start = threadSeconds();
                frame(*benchWindow->renderContext);
                seconds = threadSeconds() - start;
            },
            true);
        state.SetIterationTime(seconds);
    }
    benchWindow->context.executeOnGLThread([&](juce::OpenGLContext&) { screen.release(); }, true);
}
BENCHMARK(BM_RenderTreeFrame)
    ->ArgNames({"scale", "dirty", "finish"})
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
