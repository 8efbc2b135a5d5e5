/*
 * Keeps a stack of render targets for one GL context and ties the release of GPU resources to it.
 * Pushing binds a target and sets the quad's origin and viewport to match; popping returns to the
 * one below. When the stack runs empty, the saved bindings go back and marked resources are
 * released.
 */
#include "framework/ui/gl/QelRenderContext.h"

#include "framework/ui/gl/QelGLObjectCounts.h"

#include <algorithm>

using namespace juce::gl;

QelRenderContext::QelRenderContext() : quad(std::make_shared<SingleQuadRender>()) {}

std::shared_ptr<QelRenderTarget> QelRenderContext::makeRenderTarget(float x, float y, float width, float height)
{
    auto made = std::make_shared<QelRenderTarget>();
    glGenFramebuffers(1, &made->framebuffer);
    made->ownsFramebuffer = true;
    if (made->framebuffer != 0)
        ++QelGLObjectCounts::live().framebuffers;
    made->x = x;
    made->y = y;
    made->width = width;
    made->height = height;
    made->make();
    // The list keeps the target alive even if the caller drops its pointer, until it is marked and
    // a frame ends.
    own(made);
    return made;
}

void QelRenderContext::makeCurrent(const QelRenderTarget& target)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, int(target.width), int(target.height));
    quad->originX = target.x;
    quad->originY = target.y;
    quad->viewportWidth = int(target.width);
    quad->viewportHeight = int(target.height);
}

void QelRenderContext::pushRenderTarget(QelRenderTarget* target)
{
    // Captured on the outermost push only, since an inner one would record the tree's own
    // bindings.
    if (stack.empty())
        savedState.capture({GL_VERTEX_ARRAY_BINDING, GL_TEXTURE_BINDING_2D});
    if (target != nullptr)
        makeCurrent(*target);
    // A null target binds nothing but is still stacked, so that pushes and pops stay paired.
    stack.push_back(target);
}

void QelRenderContext::popRenderTarget()
{
    if (stack.empty())
        return;
    stack.pop_back();
    if (!stack.empty())
    {
        if (stack.back() != nullptr)
            makeCurrent(*stack.back());
        return;
    }
    savedState.restore();
    // Empties the saver, so the old bindings cannot be restored a second time.
    savedState.capture({});
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [](const std::shared_ptr<QelGPUReleasable>& r) {
                                   if (!r->markedForRelease.load())
                                       return false;
                                   r->release();
                                   return true;
                               }),
                owned.end());
}

// Releases resources whether marked or not. The quad object itself stays, as setScales uses it
// without a null test.
void QelRenderContext::releaseAll()
{
    for (auto& resource : owned)
        resource->release();
    owned.clear();
    if (quad)
        quad->release();
}
