// The render thread's side of a Skia component's render node: size and
// scale, the texture and render target, the repaint decision and the
// composition of the subtree. The node is made and released here too: that
// builds and drops its copy of the render-tree children, whose type its
// header only declares.

#include "framework/ui/QelPainterBase.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelRenderNode.h"
#include "framework/ui/gl/QelTargetScissor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace juce::gl;
using Scaffold = QelSkiaComponent::Scaffold;

Scaffold::Scaffold() : lookAndFeel(QelLookAndFeelWrapper::getShared()) {}

Scaffold::~Scaffold()
{
    children.clear();
    if (auto t = texture.lock())
        t->markedForRelease = true;
    if (auto r = renderTarget.lock())
        r->markedForRelease = true;
}

void Scaffold::updateFromNode(const QelRenderNode& node)
{
    bool same = node.children.size() == children.size();
    for (size_t i = 0; same && i < children.size(); ++i)
        same = node.children[i].scaffold == children[i].scaffold;
    if (!same)
        changed = childListChanged = true;
    nodeData = node;
    children = node.children;
    for (const auto& child : node.children)
        if (child.scaffold)
            child.scaffold->updateFromNode(child);
}

void Scaffold::renderTree(QelRenderContext* context)
{
    if (context == nullptr)
        return;
    // A fault of one painter (a malformed record, pixel memory that cannot be
    // had) must not end the host's process from the render callback: the node
    // sits this frame out and is tried again in the next.
    try
    {
        renderNode(context);
    }
    catch (...)
    {
        failedThisFrame = true;
        dirty = true;
        if (surface == nullptr)
            dropGPUResources();
    }
    for (const auto& child : children)
        if (child.scaffold)
            child.scaffold->renderTree(context);
}

void Scaffold::dropGPUResources()
{
    if (auto t = texture.lock())
        t->markedForRelease = true;
    if (auto r = renderTarget.lock())
        r->markedForRelease = true;
    texture.reset();
    renderTarget.reset();
}

void Scaffold::renderNode(QelRenderContext* context)
{
    failedThisFrame = false;
    const float s = context->totalScale();
    const Size size{nodeData.boundsInParent.getWidth(), nodeData.boundsInParent.getHeight()};

    auto tex = texture.lock();
    auto target = renderTarget.lock();
    bool surfaceIsNew = false;

    if (tex == nullptr || size != madeSize || s != madeScale)
    {
        const bool drawable = size.width > 0 && size.height > 0 && s > 0.0f && std::isfinite(s);
        // Nothing to drop and nothing to make: no change to report either.
        if (!drawable && tex == nullptr && target == nullptr && surface == nullptr)
            return;
        changed = true;
        madeSize = size;
        madeScale = s;
        dirty = true;
        surface.reset();
        if (!drawable)
        {
            pixels.freeArray();
            dropGPUResources();
            return;
        }

        const auto w = std::ceil(float(size.width) * s + 1.0f);
        const auto h = std::ceil(float(size.height) * s + 1.0f);
        if (double(w) * double(h) * 4.0 > double(std::numeric_limits<unsigned int>::max()))
            throw std::bad_alloc();
        const int W = int(w), H = int(h);

        if (tex)
            tex->markedForRelease = true;
        auto made = std::make_shared<QelTexture>(W, H);
        context->own(made);
        if (!made->isValid())
        {
            // No texture this frame (out of memory, lost context); the next
            // frame tries again.
            made->markedForRelease = true;
            texture.reset();
            failedThisFrame = true;
            return;
        }
        tex = made;
        texture = made;

        if (target)
        {
            target->width = float(W);
            target->height = float(H);
            target->make();
        }

        pixels.allocateArray(unsigned(W) * unsigned(H) * 4u);
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(W, H, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                              pixels.data(), size_t(W) * 4);
        surfaceIsNew = true;
        if (surface == nullptr || surface->getCanvas() == nullptr)
            return;
    }

    const float opacity = nodeData.opacity;
    if ((surfaceIsNew && target == nullptr) || opacity != madeOpacity || (target && !target->isValid()))
    {
        changed = true;
        madeOpacity = opacity;
        const bool wanted = opacity < 1.0f || useRenderTarget.load();
        if (wanted && (target == nullptr || !target->isValid()))
        {
            if (target)
                target->markedForRelease = true;
            auto made = context->makeRenderTarget(tex->x, tex->y, float(tex->width), float(tex->height));
            if (!made->isValid())
            {
                made->markedForRelease = true;
                renderTarget.reset();
                // Decide again next frame.
                madeOpacity = std::numeric_limits<float>::quiet_NaN();
                failedThisFrame = true;
                return;
            }
            renderTarget = made;
            target = made;
        }
        else if (!wanted && target)
        {
            target->markedForRelease = true;
            renderTarget.reset();
            target.reset();
        }
    }

    if (surface == nullptr || surface->getCanvas() == nullptr)
        return;

    const bool wasDirty = dirty.exchange(false);
    const bool clipChanged = !lastClip.isValid() || lastClip.get() != nodeData.clip;
    lastClip.set(nodeData.clip);
    const auto devicePos = nodeData.positionInEditor * context->renderScale.load();
    SkCanvas& canvas = *surface->getCanvas();

    if (!devicePosition.isValid() || devicePosition.get() != devicePos)
    {
        devicePosition.set(devicePos);
        if (wasDirty || clipChanged)
            repaintSurface(context, *tex, target.get(), canvas, devicePos, surfaceIsNew);
        else
        {
            // Only moved: the old picture at the new, possibly fractional,
            // place until it has stood still for three frames.
            changed = true;
            const auto at = devicePos - paintedFraction.get();
            tex->x = at.x;
            tex->y = at.y;
            if (target)
                target->moveTo(at.x, at.y);
            pendingRepaint = 1;
        }
    }
    else if (wasDirty || clipChanged)
        repaintSurface(context, *tex, target.get(), canvas, devicePos, surfaceIsNew);
    else if (pendingRepaint > 0)
    {
        if (pendingRepaint < 3)
            ++pendingRepaint;
        else
            repaintSurface(context, *tex, target.get(), canvas, devicePos, surfaceIsNew);
    }

    if (target && target->colourTexture)
        target->colourTexture->extraAlpha = madeOpacity;
}

void Scaffold::repaintSurface(QelRenderContext*, QelTexture& tex, QelRenderTarget* target, SkCanvas& canvas,
                              juce::Point<float> devicePos, bool surfaceIsNew)
{
    changed = true;
    const juce::Point<float> intPos(std::trunc(devicePos.x), std::trunc(devicePos.y));
    const auto fraction = devicePos - intPos;
    const bool fractionChanged = !paintedFraction.isValid() || paintedFraction.get() != fraction;
    if (fractionChanged)
        paintedFraction.set(fraction);
    if (fractionChanged || surfaceIsNew)
    {
        canvas.resetMatrix();
        canvas.translate(fraction.x, fraction.y);
        canvas.scale(madeScale, madeScale);
    }
    pendingRepaint = 0;

    const int saveCount = canvas.save();
    canvas.drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    const auto& c = nodeData.clip;
    canvas.clipRect(SkRect::MakeXYWH(c.getX(), c.getY(), c.getWidth(), c.getHeight()), SkClipOp::kIntersect, true);
    try
    {
        if (const auto p = std::atomic_load(&painter))
            p->paint(&canvas);
    }
    catch (...)
    {
        canvas.restoreToCount(saveCount);
        throw;
    }
    canvas.restoreToCount(saveCount);

    // Containers paint nothing of their own: a blank texture is never drawn.
    const size_t bytes = size_t(tex.width) * size_t(tex.height) * 4u;
    const char* p = pixels.data();
    paintedBlank = bytes == 0 || (p[0] == 0 && std::memcmp(p, p + 1, bytes - 1) == 0);
    tex.upload(pixels.data(), intPos.x, intPos.y);
    if (target)
        target->moveTo(intPos.x, intPos.y);
}

bool Scaffold::subtreeChanged() const
{
    if (changed)
        return true;
    for (const auto& child : children)
        if (child.scaffold && child.scaffold->subtreeChanged())
            return true;
    return false;
}

namespace
{
juce::Rectangle<float> areaOf(const QelTexture& texture)
{
    return {texture.x, texture.y, texture.drawWidth, texture.drawHeight};
}
} // namespace

juce::Rectangle<float> Scaffold::drawnArea() const
{
    if (failedThisFrame)
        return {};
    if (const auto target = renderTarget.lock(); target && target->colourTexture)
        return areaOf(*target->colourTexture);
    if (const auto tex = texture.lock(); tex && tex->isValid() && !paintedBlank)
        return areaOf(*tex);
    return {};
}

bool Scaffold::drawsWithin(juce::Rectangle<float> area) const
{
    // A target of its own is cleared before its subtree is drawn into it: it
    // holds nothing but what its own texture and its children draw. A pixel
    // more all round, for a target that stands at a fraction of a pixel.
    if (failedThisFrame)
        return false;
    if (const auto tex = texture.lock(); tex && tex->isValid() && !paintedBlank
                                         && areaOf(*tex).intersects(area.expanded(1.0f)))
        return true;
    for (const auto& child : children)
        if (child.scaffold && child.scaffold->drawsWithin(area))
            return true;
    return false;
}

juce::Rectangle<float> Scaffold::subtreeArea() const
{
    auto area = drawnArea();
    if (compositedArea.isValid())
        area = area.getUnion(compositedArea.get());
    for (const auto& child : children)
        if (child.scaffold)
            area = area.getUnion(child.scaffold->subtreeArea());
    return area;
}

bool Scaffold::collectChangedArea(juce::Rectangle<float>& area) const
{
    if (childListChanged)
        return false;
    // A node with a target of its own is one picture here, whatever changed
    // below it; a changed node may have moved its whole subtree.
    const auto target = renderTarget.lock();
    if (changed || failedThisFrame || (target && target->colourTexture && subtreeChanged()))
    {
        area = area.getUnion(subtreeArea());
        return true;
    }
    if (target && target->colourTexture)
        return true;
    for (const auto& child : children)
        if (child.scaffold && !child.scaffold->collectChangedArea(area))
            return false;
    return true;
}

TWLChecked<juce::Rectangle<float>> Scaffold::recompositeArea(const QelRenderTarget& target) const
{
    TWLChecked<juce::Rectangle<float>> area;
    if (changed || failedThisFrame || composedInto.lock() != target.colourTexture)
        return area;
    juce::Rectangle<float> changedArea;
    for (const auto& child : children)
        if (child.scaffold && !child.scaffold->collectChangedArea(changedArea))
            return area;
    area.set(changedArea);
    return area;
}

bool Scaffold::changedArea(juce::Rectangle<float>& area) const
{
    const auto target = renderTarget.lock();
    if (target && target->colourTexture && !changed && !failedThisFrame)
    {
        if (!subtreeChanged())
            return true;
        // The target's picture changes only where its partial recomposite
        // draws. One pixel more all round: a target standing at a fraction of
        // a pixel spreads each of its pixels over two of this target's.
        if (const auto inside = recompositeArea(*target); inside.isValid())
        {
            area = area.getUnion(inside.get().expanded(1.0f));
            return true;
        }
    }
    return collectChangedArea(area);
}

void Scaffold::compositeTree(QelRenderContext* context)
{
    if (context == nullptr)
        return;
    const auto drawOwnTexture = [&] {
        if (failedThisFrame || paintedBlank)
            return;
        if (const auto tex = texture.lock(); tex && tex->isValid())
            context->quad->draw(*tex);
    };
    const auto compositeChildren = [&] {
        for (const auto& child : children)
            if (child.scaffold)
                child.scaffold->compositeTree(context);
    };

    if (const auto target = renderTarget.lock(); target && target->colourTexture)
    {
        if (subtreeChanged())
        {
            // Pixels outside what changed are what a full composite would
            // give again: only the changed area is cleared and drawn, unless
            // the node itself, its target or a child list changed.
            const auto area = recompositeArea(*target);
            context->pushRenderTarget(target.get());
            {
                const QelTargetScissor scissor(*target, area);
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                drawOwnTexture();
                changed = childListChanged = false;
                compositeChildren();
            }
            context->popRenderTarget();
            composedInto = target->colourTexture;
        }
        if (!failedThisFrame)
            context->quad->draw(*target->colourTexture);
        compositedArea.set(drawnArea());
        return;
    }
    drawOwnTexture();
    changed = childListChanged = false;
    compositedArea.set(drawnArea());
    compositeChildren();
}
