#include "framework/ui/gl/QelRetainedFrame.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelRenderContext.h"

using namespace juce::gl;

bool QelRetainedFrame::begin(QelRenderContext& context, int width, int height)
{
    if (picture && picture->framebuffer != 0 && picture->isValid() && int(picture->width) == width && int(picture->height) == height)
        return true;
    release();
    if (width <= 0 || height <= 0)
        return false;
    picture = context.makeRenderTarget(0.0f, 0.0f, float(width), float(height));
    if (picture->framebuffer != 0 && picture->isValid())
        return true;
    // Out of memory or a lost context: the window alone, tried again next frame.
    picture->markedForRelease = true;
    picture.reset();
    return false;
}

void QelRetainedFrame::addTree(const std::vector<QelRenderNode>& roots)
{
    bool same = roots.size() == lastRoots.size();
    for (size_t i = 0; same && i < roots.size(); ++i)
        same = lastRoots[i].lock() == roots[i].scaffold;
    if (!same)
    {
        lastRoots.resize(roots.size());
        for (size_t i = 0; i < roots.size(); ++i)
            lastRoots[i] = roots[i].scaffold;
        whole = true;
        return;
    }
    for (const auto& root : roots)
        if (root.scaffold && !root.scaffold->changedArea(changed))
            whole = true;
}

TWLChecked<juce::Rectangle<float>> QelRetainedFrame::area() const
{
    if (whole || picture == nullptr)
        return {};
    return changed;
}

void QelRetainedFrame::present(QelRenderContext& context)
{
    whole = false;
    changed = {};
    if (picture == nullptr || picture->colourTexture == nullptr)
        return;
    // A copy, not a blend: the picture's alpha is whatever blending left.
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_BLEND);
    context.quad->draw(*picture->colourTexture);
    if (blending)
        glEnable(GL_BLEND);
}

void QelRetainedFrame::release()
{
    if (picture)
        picture->markedForRelease = true;
    picture.reset();
    lastRoots.clear();
    whole = true;
    changed = {};
}
