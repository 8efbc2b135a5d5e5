/*
 * Runs the frames and input of an editor made of many child sketches. On each frame,
 * pollParameters reads the parameter cells into target and smoothed values, prepareCurrent picks
 * the children to show and gives them surfaces, drawBackings redraws the dirty ones into their own
 * pixel buffers, and the composite methods blend those buffers in child order. advanceTransition
 * ends the frame: it clears forceRedraw, so it has to follow the drawing. A child that throws
 * while updating or drawing has its id put in failedSketches, which keeps it out of later frames.
 * Mouse events go to the topmost child hit, and a handled press can set focusedChild, which the
 * key methods start from.
 */
#include "framework/ui/sketch/QelSketchAbstract.h"

#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/QelSeriesExp.h"
#include "framework/ui/gl/GLStateSaver.h"
#include "framework/ui/gl/QelBlend.h"
#include "framework/ui/gl/QelTexture.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelSketchControl.h"
#include "product/TWLParamConversion.h"
#include "vector/vTWL_dazftzSentry.h"
#include "vector/vTWL_vector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

using namespace juce::gl;

namespace
{
// A fixed step: the update calls receive this value however much time really passed between
// frames.
constexpr float frameTime = 1.0f / 60.0f;
// A quarter of a 60 Hz frame, 16.667 ms / 4, compared with each child's averaged draw time.
constexpr float drawBudgetMs = 4.1666665f;

// Normalised values from a cell: NaN leaves the mirror where it is, anything
// else is held to 0..1.
float sanitised(float v, float fallback) { return std::isnan(v) ? fallback : std::clamp(v, 0.0f, 1.0f); }
} // namespace

QelSketchAbstract::QelSketchAbstract(const Config& configIn) : config(configIn)
{
    // Has to be set before setTransitionMs, which raises it to the power of the step.
    transitionTarget = seriesExp(-5.0f);
    setTransitionMs(150.0f);
    setTransitionMs(100.0f);
    lastForcedRedraw = now();
    targetParams.reserve(numParams);
    smoothedParams.reserve(numParams);
    for (int i = 0; i < numParams; ++i)
    {
        // These entries point at the array elements that pollParameters writes, so a reader of
        // targetParams or smoothedParams sees new values without the lists being rebuilt.
        targetParams.push_back({&targetReal[size_t(i)], &targetChanged[i], &increased[i], &decreased[i]});
        smoothedParams.push_back(
            {&smoothedReal[size_t(i)], &smoothedChanged[i], &smoothedIncreased[i], &smoothedDecreased[i]});
    }
}

QelSketchAbstract::~QelSketchAbstract() = default;

// Uses frameRate as it stands at the call, so a later change of frame rate takes effect here only
// when this is called again.
void QelSketchAbstract::setTransitionMs(float ms)
{
    transitionMs = ms;
    // In double: 60 frames of 100 ms give a step of exactly the float nearest 1/6, so six steps reach 1.
    const float step = float(1.0 / (double(frameRate.load()) * double(ms) * 0.001));
    transitionStep = step;
    // The share of the distance to the target that a smoothed value keeps per frame. Over 1 / step
    // frames the shares multiply up to transitionTarget: with a step of 1/6, six frames give
    // transitionTarget to the power 6/6.
    transitionCoefficient = std::pow(transitionTarget.load(), step);
}

void QelSketchAbstract::setSketchControls(std::vector<std::shared_ptr<QelSketchControl>>) {}

void QelSketchAbstract::updateSketch(float) {}
void QelSketchAbstract::postUpdate(float) {}
// The position is dropped here and only the tempo is passed on.
void QelSketchAbstract::setHostPosition(double, double bpm) { setHostTempo(bpm); }
void QelSketchAbstract::setHostTempo(double) {}
bool QelSketchAbstract::isInterestedInFileDrag(const juce::StringArray&) { return false; }
void QelSketchAbstract::filesDropped(const juce::StringArray&, int, int, std::vector<TWLSketch::ParameterChange>*) {}
void QelSketchAbstract::darkModeChanged() {}
void QelSketchAbstract::advancedPaneChanged() {}

void QelSketchAbstract::reset()
{
    for (auto& child : children)
        child->reset();
    forceRedraw = true;
    lastForcedRedraw = now();
}

// Only panel 4 slides, so the children of other panels stay at their layout position.
float QelSketchAbstract::horizontalOffsetOf(const TWLSketch& child) const
{
    return child.layout->panel == 4 ? advancedPaneOffset.load() : 0.0f;
}

// Children outside the advanced pane pass at once, and those inside need it open. Panel 4 children
// must also overlap the pane's width at the current scroll offset.
bool QelSketchAbstract::paneAllows(const TWLSketch& child) const
{
    const SketchLayout& l = *child.layout;
    if (!l.inAdvancedPane)
        return true;
    if (!advancedPaneOpen.load())
        return false;
    if (l.panel != 4)
        return true;
    // The child's left edge relative to the pane. With bounds.x 620, width 100, pane x 600 and
    // offset 0 it is 20, so the child shows; at offset -200 it is -180, its right edge is at -80,
    // and it is left out.
    const float x = l.bounds.x + (advancedPaneOffset.load() - advancedPaneBounds.x);
    return x + l.bounds.width > 0.0f && x < advancedPaneBounds.width;
}

// Does nothing unless the given context is the one current on the calling thread, since the work
// below creates GL textures.
void QelSketchAbstract::prepare(juce::OpenGLContext* context, bool rebuild)
{
    if (context == nullptr || juce::OpenGLContext::getCurrentContext() != context)
        return;
    prepareCurrent(float(context->getRenderingScale()), rebuild);
}

// The order matters: the scale is settled before backings are made, updateSketch runs before
// visibility is decided, and children update only once they have been given a backing. Without
// rebuild, the scale and the render context stay as they are.
void QelSketchAbstract::prepareCurrent(float renderingScale, bool rebuild)
{
    if (rebuild)
    {
        const float scale = renderingScale * uiScale;
        // Backings are sized in pixels from this scale, so the old ones are let go; the loop
        // further down makes a new one for any shown child whose backing is not valid.
        if (scale != backingScale)
        {
            for (auto& child : children)
                child->releaseSurfaces();
            backingScale = scale;
        }
        if (!renderContext)
            renderContext = std::make_unique<QelRenderContext>();
        renderContext->setScales(backingScale, 1.0f);
    }

    const vTWL_dazftzSentry denormals;
    const auto time = now();
    // At least a second apart, a forced frame also lets through layers that are waiting in
    // children which otherwise redraw only their animated layers.
    if (time - lastForcedRedraw >= std::chrono::seconds(1))
    {
        forceRedraw = true;
        lastForcedRedraw = time;
    }

    updateSketch(frameTime);

    // Rebuilt every frame in the order of children, which is therefore also the order of drawing
    // and blending.
    visibleChildren.clear();
    for (auto& child : children)
    {
        const bool shown = paneAllows(*child) && failedSketches.count(child->layoutId) == 0;
        if (shown)
        {
            visibleChildren.push_back(child);
            if (!child->visible)
            {
                child->visible = true;
                child->visibilityChanged();
                // The callback can change visible itself, so the flag is read again before a full
                // redraw is asked for.
                if (child->visible)
                    child->redrawAll = true;
            }
        }
        else
        {
            // On other frames a hidden child keeps its surfaces, so it can be shown again without
            // making new ones.
            if (rebuild)
                child->releaseSurfaces();
            if (child->visible)
            {
                child->visible = false;
                child->visibilityChanged();
                // True only if the callback turned visible back on; the child is still missing
                // from visibleChildren for this frame.
                if (child->visible)
                    child->redrawAll = true;
            }
        }
    }

    for (auto& child : visibleChildren)
    {
        if (!child->backing || !child->backing->isValid())
        {
            makeBacking(*child);
            child->redrawAll = true;
        }
        // A sketch that fails is dropped for good, as one whose drawing fails.
        try
        {
            child->updateFrame(frameTime);
        }
        catch (...)
        {
            // The child stays in visibleChildren until the next frame, but drawsInto checks this
            // set, so it is not drawn in the meantime. The key is the layout id, so children
            // sharing that id drop out together.
            failedSketches.insert(child->layoutId);
        }
    }
    postUpdate(frameTime);
}

// Reuses the child's backing object and replaces what it holds. With no render context, an empty
// size or a failed texture it returns early, leaving the backing without a new surface;
// prepareCurrent tries again on a later frame while the backing is not valid.
void QelSketchAbstract::makeBacking(TWLSketch& child)
{
    if (!child.backing)
    {
        child.backing = std::make_shared<SkiaCanvasWithBackingTexture>();
        child.backing->gpu = false;
    }
    if (!renderContext)
        return;
    auto& b = *child.backing;
    b.release();
    const BackingGeometry g = backingGeometryFor(child.layout->bounds, renderContext->totalScale());
    b.origin[0] = g.originX;
    b.origin[1] = g.originY;
    b.extent[0] = g.extentW;
    b.extent[1] = g.extentH;
    if (g.width == 0 || g.height == 0)
        return;
    auto texture = std::make_shared<QelTexture>(g.width, g.height);
    if (!texture->isValid())
        return;
    texture->x = g.originX;
    texture->y = g.originY;
    b.texture = std::move(texture);
    // The surface draws straight into this memory and does not own it, so the buffer must be
    // allocated first and outlive the surface. At 200 by 100 pixels it is 80000 bytes, in rows of
    // 800.
    b.pixels.allocateArray(unsigned(g.width * g.height * 4));
    b.surface = SkSurface::MakeRasterDirect(
        SkImageInfo::Make(g.width, g.height, kRGBA_8888_SkColorType, kPremul_SkAlphaType), b.pixels.data(),
        size_t(g.width) * 4);
    if (b.surface)
    {
        SkCanvas* canvas = b.surface->getCanvas();
        // Translating before scaling keeps the fraction in pixels. With fraction 0.6 and scale 2,
        // editor x 10 lands on pixel 20.6; the other way round it would land on 21.2.
        canvas->translate(g.fractionX, g.fractionY);
        canvas->scale(renderContext->totalScale(), renderContext->totalScale());
    }
}

// Redraws one child and uploads the result. The redraw flags are cleared only once that has
// worked; if the child throws, the canvas state is restored and the exception goes on to
// drawBackings.
void QelSketchAbstract::drawIntoBacking(TWLSketch& child)
{
    if (!child.backing || !child.backing->isValid())
        return;
    // A child that is too slow skips this draw, and its average decays until it fits the budget
    // again. With an average of 6 ms and a smoothing of 0.8, two calls are skipped (6 to 4.8, then
    // 3.84) and the third draws. Its redraw flags stay set meanwhile.
    if (child.drawTimeMs >= drawBudgetMs)
    {
        child.drawTimeMs *= child.drawTimeSmoothing;
        return;
    }
    auto& b = *child.backing;
    SkCanvas* canvas = b.surface->getCanvas();
    const int saved = canvas->save();
    // Cleared in device space: the canvas is scaled to editor units.
    canvas->resetMatrix();
    // Source mode overwrites the pixels; blending a fully transparent colour over them would
    // change nothing.
    canvas->drawColor(SkColor4f{0, 0, 0, 0}, SkBlendMode::kSrc);
    canvas->restoreToCount(saved);
    const auto start = now();
    // The restore above brought the stack back to the depth in saved, so the same number serves
    // again below and also unwinds any saves the layers left open.
    canvas->save();
    try
    {
        child.drawLayers(canvas, forceRedraw.load());
    }
    catch (...)
    {
        canvas->restoreToCount(saved);
        throw;
    }
    canvas->flush();
    // Reads the pixel buffer directly, so it has to come after the drawing. The time measured next
    // includes this upload but not the clearing.
    b.texture->upload(b.pixels.data(), b.origin[0], b.origin[1]);
    const float dt = std::chrono::duration<float, std::milli>(now() - start).count();
    // A running average. With an old value of 2, a new time of 6 and a smoothing of 0.75 it
    // becomes (2 - 6) * 0.75 + 6 = 3.
    child.drawTimeMs = (child.drawTimeMs - dt) * child.drawTimeSmoothing + dt;
    child.redrawAll = false;
    child.recomposite = false;
    canvas->restoreToCount(saved);
}

// Panel 4 children belong to a pass with an explicit target, the others to a pass with a null one.
// Both order limits are inclusive. The visible flag is not tested, so callers go through
// visibleChildren.
bool QelSketchAbstract::drawsInto(const TWLSketch& child, const QelRenderTarget* target, int minOrder,
                                  int maxOrder) const
{
    return failedSketches.count(child.layoutId) == 0 && child.order >= minOrder && child.order <= maxOrder
           && (child.layout->panel == 4) == (target != nullptr) && child.backing != nullptr;
}

namespace
{
// Empty for a backing that is not valid, which getUnion then ignores.
juce::Rectangle<float> areaOf(const SkiaCanvasWithBackingTexture& backing)
{
    if (!backing.isValid())
        return {};
    const auto& t = *backing.texture;
    return {t.x, t.y, t.drawWidth, t.drawHeight};
}
} // namespace

// Returns the area whose pixels may differ from the last call, in the coordinates of the textures,
// or an empty one if nothing changed. It only fills the backings; putting them on screen is left
// to the composite methods.
juce::Rectangle<float> QelSketchAbstract::drawBackings(const QelRenderTarget* target, int minOrder, int maxOrder)
{
    juce::Rectangle<float> changed;
    if (!renderContext)
        return changed;
    const bool force = forceRedraw.load();
    for (auto& child : visibleChildren)
    {
        if (!drawsInto(*child, target, minOrder, maxOrder))
            continue;
        bool dirty = child->redrawAll || child->recomposite;
        for (auto& layer : child->layers)
        {
            // A meter layer while metering is off changes no pixel.
            if (!child->layerShown(layer))
                continue;
            if (layer.animatesContinuously && layer.animatesContinuously())
                layer.state = 2;
            // The condition groups as (force or not animatedLayersOnly), then picks a test. A
            // layer in state 1 inside an animatedLayersOnly child thus waits for a forced frame,
            // while one in state 2 counts at once.
            if (force || !child->animatedLayersOnly ? layer.state != 0 : layer.state == 2)
                dirty = true;
        }
        if (!dirty)
            continue;
        // A sketch that fails is left out from now on: where it stood changes too.
        changed = changed.getUnion(areaOf(*child->backing));
        try
        {
            drawIntoBacking(*child);
        }
        catch (...)
        {
            failedSketches.insert(child->layoutId);
            continue;
        }
        changed = changed.getUnion(areaOf(*child->backing));
    }

    // A sketch shown, hidden, moved or resized: where it stood and where it stands.
    placed.clear();
    // Collected after the drawing loop, so a child that failed just now is already missing and its
    // old area is reported below.
    for (const auto& child : visibleChildren)
        if (drawsInto(*child, target, minOrder, maxOrder))
            placed.emplace_back(child.get(), areaOf(*child->backing));
    // The comparison is with the previous call, whatever target and order range that call had.
    if (placed != placedBefore)
        for (const auto* list : {&placed, &placedBefore})
            for (const auto& entry : *list)
                changed = changed.getUnion(entry.second);
    std::swap(placed, placedBefore);
    return changed;
}

// Blends the valid backings of the pass over the destination without clearing it first, so what is
// already there shows through.
void QelSketchAbstract::compositeBackings(const QelRenderTarget* target, int minOrder, int maxOrder)
{
    if (!renderContext)
        return;
    GLStateSaver framebufferSaver({GL_FRAMEBUFFER_BINDING});
    QelRenderTarget destination;
    if (target != nullptr)
    {
        destination.framebuffer = target->framebuffer;
        destination.width = target->width;
        destination.height = target->height;
    }
    else
    {
        // The window, or whatever stands for it: the bound framebuffer.
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        destination.framebuffer = GLuint(framebuffer);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        destination.x = float(viewport[0]);
        destination.y = float(viewport[1]);
        destination.width = float(viewport[2]);
        destination.height = float(viewport[3]);
    }
    renderContext->pushRenderTarget(&destination);
    for (auto& child : visibleChildren)
    {
        if (!drawsInto(*child, target, minOrder, maxOrder))
            continue;
        // The pixels are premultiplied, so the source factor is one. Half-transparent white is
        // stored as 0.5 and gives 0.5 over black; multiplying by alpha again would give 0.25.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (child->backing->isValid())
            renderContext->quad->draw(*child->backing->texture);
    }
    renderContext->popRenderTarget();
}

// The CPU counterpart of compositeBackings for the pass without a target. The box holds height
// rows of width pixels, its first pixel standing at left, top. All backings are checked before any
// is blended, so false means the box is untouched.
bool QelSketchAbstract::compositeBackingsInto(uint32_t* box, int left, int top, int width, int height) const
{
    const auto drawn = [this](const TWLSketch& child) {
        return drawsInto(child, nullptr, INT32_MIN, INT32_MAX) && child.backing->isValid();
    };
    for (const auto& child : visibleChildren)
    {
        if (!drawn(*child))
            continue;
        const auto& b = *child->backing;
        const auto& t = *b.texture;
        // The copy below maps one texture pixel to one box pixel, so scaling, flipping, a source
        // offset, extra alpha or a fractional position cannot be handled here.
        if (t.drawWidth != float(t.width) || t.drawHeight != float(t.height) || t.extraAlpha != 1.0f
            || t.srcX != 0.0f || t.srcY != 0.0f || t.flipped || t.x != std::floor(t.x) || t.y != std::floor(t.y)
            || b.pixels.size() < size_t(t.width) * size_t(t.height) * 4)
            return false;
    }
    for (const auto& child : visibleChildren)
    {
        if (!drawn(*child))
            continue;
        const auto& b = *child->backing;
        const auto& t = *b.texture;
        // Clips the texture to the box. With left 100, width 50 and a texture at x 90 that is 30
        // wide, x runs from 100 to 119 and reading starts 10 pixels into the row. Without overlap
        // the loops do not run.
        const int x0 = std::max(left, int(t.x)), x1 = std::min(left + width, int(t.x) + t.width);
        const int y0 = std::max(top, int(t.y)), y1 = std::min(top + height, int(t.y) + t.height);
        for (int y = y0; y < y1; ++y)
        {
            const auto* from = reinterpret_cast<const uint8_t*>(b.pixels.data())
                             + (size_t(y - int(t.y)) * size_t(t.width) + size_t(x0 - int(t.x))) * 4;
            uint32_t* to = box + size_t(y - top) * size_t(width) + size_t(x0 - left);
            // The buffer stores red, green, blue, alpha, while the call takes blue first, hence
            // the indices 2, 1, 0, 3.
            for (int x = x0; x < x1; ++x, from += 4, ++to)
                *to = compositePremultiplied(*to, from[2], from[1], from[0], from[3]);
        }
    }
    return true;
}

// For callers that do not need the changed area, which is dropped here.
void QelSketchAbstract::renderPass(const QelRenderTarget* target, int minOrder, int maxOrder)
{
    drawBackings(target, minOrder, maxOrder);
    compositeBackings(target, minOrder, maxOrder);
}

// Each cell packs a current and a previous value. The first call takes over all values without
// easing, whatever poll says; later calls read the cells only when poll is set, but the easing
// moves on in either case while a transition is active.
void QelSketchAbstract::pollParameters(bool poll, ParameterCell cells[numParams])
{
    // The flags describe this call only, so readers must look at them before the next one.
    for (int i = 0; i < numParams; ++i)
        targetChanged[i] = smoothedChanged[i] = increased[i] = decreased[i] = smoothedIncreased[i] =
            smoothedDecreased[i] = false;

    // The direction flags add up within a call, so after two changes both increased and decreased
    // can be set. They compare against the old target and must be worked out before it is
    // overwritten.
    const auto apply = [this](int i, float v) {
        const auto k = size_t(i);
        increased[i] = increased[i] || v > targetNormalised[k];
        decreased[i] = decreased[i] || v < targetNormalised[k];
        smoothedIncreased[i] = increased[i];
        smoothedDecreased[i] = decreased[i];
        targetNormalised[k] = v;
        targetReal[k] = convertFrom0to1(uint32_t(i), v);
        targetChanged[i] = true;
    };

    if (firstPoll)
    {
        for (int i = 0; i < numParams; ++i)
        {
            const auto k = size_t(i);
            const float v = sanitised(unpackFloatPair(cells[i].load()).first, 0.0f);
            targetNormalised[k] = smoothedNormalised[k] = v;
            targetReal[k] = smoothedReal[k] = convertFrom0to1(uint32_t(i), v);
            targetChanged[i] = smoothedChanged[i] = true;
        }
        firstPoll = false;
    }
    else if (poll)
    {
        for (int i = 0; i < numParams; ++i)
        {
            uint64_t word = cells[i].load();
            const auto [rawValue, rawPrevious] = unpackFloatPair(word);
            const float value = sanitised(rawValue, targetNormalised[size_t(i)]);
            // Compared as packed words because NaN differs from itself as a float: a cell holding
            // NaN twice would otherwise count as changed on every poll.
            if (packFloatPair(rawValue, rawPrevious) != packFloatPair(rawValue, rawValue))
            {
                // The previous value is applied first so that a brief move is not lost. With
                // target 0.2, previous 0.9 and current 0.2, the target rises to 0.9 and falls back
                // to 0.2, leaving the changed flag and both direction flags set.
                const float previous = sanitised(rawPrevious, targetNormalised[size_t(i)]);
                if (previous != targetNormalised[size_t(i)])
                    apply(i, previous);
                // A newer write wins and is read next frame.
                cells[i].compare_exchange_strong(word, packFloatPair(rawValue, rawValue));
            }
            if (value != targetNormalised[size_t(i)])
                apply(i, value);
        }
        // Every poll restarts the easing, even if no value differs. With snapNext set, progress
        // starts at 1 and the smoothed values jump to their targets in this same call.
        transitionActive = true;
        transitionProgress = snapNext.load() ? 1.0f : 0.0f;
    }

    // advanceTransition sets this flag, so listeners hear of the end on the following call, on the
    // thread that polls.
    if (transitionNotify.exchange(false))
        transitionFinished.emit();
    snapNext = false;

    if (transitionActive.load())
    {
        // Worked out before the values move, so the frame on which a value lands on its target
        // still reports a change.
        for (int i = 0; i < numParams; ++i)
            smoothedChanged[i] = targetNormalised[size_t(i)] != smoothedNormalised[size_t(i)];
        // Easing only closes a share of the gap each time, so the last step copies the targets to
        // end exactly on them.
        if (transitionProgress.load() >= 1.0f)
            smoothedNormalised = targetNormalised;
        else
        {
            const float c = transitionCoefficient.load();
            // With c 0.5, a target of 1 and a start of 0, the smoothed value goes 0.5, 0.75,
            // 0.875.
            vTWL_vsMulsMulAdd(targetNormalised.data(), 1.0f - c, smoothedNormalised.data(), c,
                              smoothedNormalised.data(), numParams);
        }
        for (int i = 0; i < numParams; ++i)
        {
            if (!smoothedChanged[i])
                continue;
            const auto k = size_t(i);
            // On arrival the same conversion as for targetReal is used, so both real values end up
            // equal; values on the way go through the formula instead.
            smoothedReal[k] = smoothedNormalised[k] != targetNormalised[k]
                                  ? formulaFrom0to1(uint32_t(i), smoothedNormalised[k])
                                  : convertFrom0to1(uint32_t(i), smoothedNormalised[k]);
        }
    }
}

// Progress reaches 1 in one call and the transition is switched off only in the next, so
// pollParameters runs once in between and copies the targets. With a step of 0.5, progress goes 0,
// 0.5, 1, and the third call ends it.
void QelSketchAbstract::advanceTransition()
{
    if (transitionActive.load() && transitionProgress.load() < 1.0f)
        transitionProgress = std::min(1.0f, transitionProgress.load() + transitionStep.load());
    else if (transitionActive.load())
    {
        transitionActive = false;
        transitionNotify = true;
    }
    forceRedraw = false;
}

// A sketch is dimmed if at least one of its entries is true, so an empty inner map undims it.
// Sketches that are not listed keep their state.
void QelSketchAbstract::applyControlStates(const std::map<int, std::map<int, bool>>& states)
{
    for (const auto& [sketchId, byParameter] : states)
    {
        bool dimmedNow = false;
        for (const auto& entry : byParameter)
            dimmedNow = dimmedNow || entry.second;
        for (auto& child : children)
            if (child->layoutId == sketchId)
                child->setDimmedByControlState(dimmedNow);
    }
}

// After this, drawing and compositing do nothing until prepareCurrent runs with rebuild set and
// makes a new render context.
void QelSketchAbstract::releaseGPUResources()
{
    for (auto& child : children)
        child->releaseSurfaces();
    if (renderContext)
    {
        renderContext->releaseAll();
        renderContext.reset();
    }
}

juce::Point<float> QelSketchAbstract::childOrigin(const TWLSketch& child) const
{
    return {child.layout->bounds.x + horizontalOffsetOf(child), child.layout->bounds.y};
}

// Passes the event on in the child's own coordinates and returns the child's answer.
bool QelSketchAbstract::sendMouse(int i, int type, const juce::MouseEvent& event,
                                  std::vector<TWLSketch::ParameterChange>* changes)
{
    auto& child = *children[size_t(i)];
    const auto origin = childOrigin(child);
    const auto translated = event.withNewPosition(event.position - origin);
    // The press position is moved by the same origin as the current one, so the drag distance a
    // child works out stays the same.
    const juce::MouseEvent moved(event.source, translated.position, event.mods, event.pressure, event.orientation,
                                 event.rotation, event.tiltX, event.tiltY, event.eventComponent,
                                 event.originalComponent, event.eventTime, event.mouseDownPosition - origin,
                                 event.mouseDownTime, event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown());
    if (type == TWLSketch::mouseDown)
        releaseAllKeys();
    const bool handled = child.mouseEvent(type, moved, changes);
    // A sketch control that forwarded the press has settled the keyboard
    // focus itself.
    if (handled && type == TWLSketch::mouseDown
        && dynamic_cast<const QelSketchControl*>(event.originalComponent) == nullptr)
    {
        // With doubleClickKeyEntry off, one click takes the focus. With it on, a double click is
        // needed; a single click on the focused child keeps the focus, and one on another child
        // clears it.
        if (!doubleClickKeyEntry.load())
            focusedChild = i;
        else if (event.getNumberOfClicks() >= 2)
            focusedChild = i;
        else if (focusedChild.load() != i)
            focusedChild = -1;
    }
    return handled;
}

// Finds the child under the pointer, adds the enter and exit events it needs, and turns parameter
// changes into gesture records. For a press it returns the child's answer, for other events
// whether a child was hit.
bool QelSketchAbstract::dispatchMouse(int type, const juce::MouseEvent& event,
                                      std::vector<TWLSketch::ParameterChange>* changes,
                                      std::vector<GestureRecord>* gestures)
{
    int target = -1;
    // Goes backwards because later children are blended over earlier ones, so the first hit is the
    // topmost.
    for (int i = int(children.size()) - 1; i >= 0 && target < 0; --i)
    {
        const auto& child = *children[size_t(i)];
        if (child.layout->hasParameter || !paneAllows(child))
            continue;
        bool anyShown = child.layers.empty();
        for (const auto& layer : child.layers)
            anyShown = anyShown || !layer.hidden;
        if (!anyShown)
            continue;
        const auto origin = childOrigin(child);
        if (children[size_t(i)]->hitTest(event.position.x - origin.x, event.position.y - origin.y))
            target = i;
    }

    bool result = false;
    if (target >= 0)
    {
        const int i = target;
        bool answer = true;
        const auto sendEvent = [&] { answer = sendMouse(i, type, event, changes); };
        if (!mouseCapture.active)
        {
            sendMouse(i, TWLSketch::mouseEnter, event, changes);
            if (type != TWLSketch::mouseEnter)
                sendEvent();
        }
        else if (mouseCapture.child == i)
            sendEvent();
        else
        {
            // If child 1 had the mouse and a press lands on child 3, child 1 gets an exit, then
            // child 3 an enter and the press.
            sendMouse(mouseCapture.child, TWLSketch::mouseExit, event, changes);
            if (type == TWLSketch::mouseEnter)
                sendMouse(i, TWLSketch::mouseEnter, event, changes);
            else if (type != TWLSketch::mouseExit)
            {
                sendMouse(i, TWLSketch::mouseEnter, event, changes);
                sendEvent();
            }
        }
        if (type == TWLSketch::mouseExit)
            mouseCapture.active = false;
        else
            mouseCapture = {i, type, true};
        result = type == TWLSketch::mouseDown ? answer : true;
    }
    else if (mouseCapture.active)
    {
        sendMouse(mouseCapture.child, TWLSketch::mouseExit, event, changes);
        mouseCapture.active = false;
    }

    // A gesture begins with the first change of a parameter and stays open across calls until
    // mouse up. Changes to 7, 7 and 9 open 7 and 9 once each, and mouse up closes both, even when
    // no child is under the pointer.
    if (changes != nullptr && gestures != nullptr)
    {
        for (const auto& change : *changes)
            if (std::find(openGestures.begin(), openGestures.end(), change.parameterIndex) == openGestures.end())
            {
                gestures->push_back({change.parameterIndex, true});
                openGestures.push_back(change.parameterIndex);
            }
        if (type == TWLSketch::mouseUp)
        {
            for (const unsigned index : openGestures)
                gestures->push_back({index, false});
            openGestures.clear();
        }
    }
    return result;
}

// Converts the child's ring to editor coordinates; with no focused child the result is a default
// ring.
TWLSketch::FocusRing QelSketchAbstract::getFocusRing()
{
    const int i = focusedChild.load();
    if (i < 0 || size_t(i) >= children.size())
        return {};
    auto& child = *children[size_t(i)];
    auto ring = child.getFocusRing();
    const auto origin = childOrigin(child);
    ring.x += origin.x;
    ring.y += origin.y;
    return ring;
}

bool QelSketchAbstract::hasFocusedControl() { return focusedChild.load() != -1; }

// Returns whether the key was used. Tab reports false when there is no control to move to, while
// escape and the backtick are taken even if the focus could not be moved.
bool QelSketchAbstract::keyPressed(const KeyRecord& record)
{
    const int child = focusedChild.load();
    if (child < 0 || size_t(child) >= children.size())
        return false;
    const juce::KeyPress& key = record.key;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        return moveFocus(child, !key.getModifiers().isShiftDown());
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        auto* editor = record.origin != nullptr
                           ? record.origin->findParentComponentOfClass<juce::AudioProcessorEditor>()
                           : nullptr;
        if (editor != nullptr)
        {
            if (editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        }
        return true;
    }
    // The backtick steps backwards like shift and tab, and gives up the focus when there is
    // nothing before the current control.
    if (key.getTextCharacter() == juce::juce_wchar(0x60))
    {
        if (!moveFocus(child, false) && record.origin != nullptr)
            record.origin->giveAwayKeyboardFocus();
        return true;
    }
    return handleArrowKey(child, record);
}

// The sketch itself holds no JUCE focus, so its parameter index is turned into a control and the
// search starts there.
bool QelSketchAbstract::moveFocus(int child, bool forward)
{
    const auto control = children[size_t(child)]->getFocusControl();
    if (!control.valid || !controlLookup || control.parameterIndex < 0)
        return false;
    QelControl* from = controlLookup(unsigned(control.parameterIndex));
    if (from == nullptr)
        return false;
    const auto traverser = from->createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return false;
    juce::Component* next = forward ? traverser->getNextComponent(from) : traverser->getPreviousComponent(from);
    if (next == nullptr)
        return false;
    next->grabKeyboardFocus();
    return true;
}

bool QelSketchAbstract::handleArrowKey(int child, const KeyRecord& record)
{
    const int code = record.key.getKeyCode();
    if (!qelIsArrowKey(code))
        return false;
    std::vector<int> listed;
    children[size_t(child)]->collectArrowKeyControls(record.key, listed);
    // Creates an empty entry if the key has none, which is why it is erased again below when no
    // control took the key. Key repeat comes through here too, but each index is stored once, so a
    // control gets one key up per release.
    auto& held = heldKeys[code];
    bool anyTook = false;
    for (const int index : listed)
    {
        QelControl* control = controlLookup && index >= 0 ? controlLookup(unsigned(index)) : nullptr;
        if (control == nullptr)
            continue;
        control->handleArrowKey(record);
        anyTook = true;
        if (std::find(held.begin(), held.end(), index) == held.end())
            held.push_back(index);
    }
    if (held.empty())
        heldKeys.erase(code);
    return anyTook;
}

bool QelSketchAbstract::keyReleased(const KeyRecord& record)
{
    const auto entry = heldKeys.find(record.key.getKeyCode());
    if (entry == heldKeys.end())
        return false;
    // Taken out of the map before the controls are called, so a handler that changes heldKeys
    // cannot disturb this loop. Controls are looked up afresh, as one may have gone since the
    // press.
    const std::vector<int> indices = std::move(entry->second);
    heldKeys.erase(entry);
    for (const int index : indices)
        if (QelControl* control = controlLookup ? controlLookup(unsigned(index)) : nullptr)
            control->handleKeyUp(record);
    return true;
}
