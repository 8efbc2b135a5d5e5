#pragma once

#include "framework/ui/gl/GLStateSaver.h"
#include "framework/ui/gl/QelTexture.h"
#include "framework/ui/gl/SingleQuadRender.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

// The render tree's state of one GL context: the stack of render targets,
// the GPU resources the tree made (the only strong references to them), and
// the scales. Render thread only, with the context current.
class QelRenderContext
{
public:
    QelRenderContext();

    // Pair every push with a pop. The outermost push saves the vertex-array
    // and texture bindings; the outermost pop puts them back and releases the
    // resources marked during the frame, so no GL object dies mid-frame.
    void pushRenderTarget(QelRenderTarget* target);
    void popRenderTarget();

    // When the GL context closes: every GL object of this context.
    void releaseAll();

    void own(std::shared_ptr<QelGPUReleasable> resource) { owned.push_back(std::move(resource)); }
    // A target with a framebuffer of its own and a colour texture of that
    // size, its origin at (x, y), owned here. Check isValid().
    std::shared_ptr<QelRenderTarget> makeRenderTarget(float x, float y, float width, float height);

    void setScales(float render, float ui)
    {
        renderScale = render;
        uiScale = ui;
        quad->scale = render * ui;
    }
    float totalScale() const { return renderScale.load() * uiScale.load(); }

    std::shared_ptr<SingleQuadRender> quad;
    std::deque<QelRenderTarget*> stack;
    std::vector<std::shared_ptr<QelGPUReleasable>> owned;
    GLStateSaver savedState;
    // Atomic: a reader on another thread (diagnostics, a window sizing) sees
    // whole values. Written on the render thread.
    std::atomic<float> renderScale{1.0f};
    std::atomic<float> uiScale{1.0f};

private:
    void makeCurrent(const QelRenderTarget& target);
};
