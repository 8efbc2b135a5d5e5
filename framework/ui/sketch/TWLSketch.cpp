/*
 * Draws a sketch as a stack of cached layers and keeps the state that decides what is drawn again.
 * Layers are first defined with a draw callback; drawLayers then refreshes the ones that need it
 * into raster surfaces of their own and composes the stack in index order onto the target canvas.
 * redrawAll, each layer's state and the metering switch select the work, while a change of dimming
 * only requests a new composition. Several input and event operations are defaults that do nothing
 * until a subclass overrides them. The free functions cover backing placement, hit testing, colour
 * mixing through HSL and integer powers.
 */
#include "framework/ui/sketch/TWLSketch.h"

#include "framework/ui/gl/QelTexture.h"
#include "framework/widgets/controls/QelSketchControl.h"

#include <algorithm>
#include <cmath>

namespace
{
bool rectInside(const ProductRect& r, const ProductRect& area)
{
    return r.x >= area.x && r.x + r.width <= area.x + area.width && r.y >= area.y
        && r.y + r.height <= area.y + area.height;
}
} // namespace

void SkiaCanvasWithBackingTexture::release()
{
    surface.reset();
    if (texture)
    {
        texture->release();
        texture.reset();
    }
    pixels.freeArray();
}

bool SkiaCanvasWithBackingTexture::isValid() const
{
    return texture != nullptr && surface != nullptr && surface->getCanvas() != nullptr && !pixels.empty();
}

// Snaps the origin down to a whole device pixel and keeps the remainder as the fraction. With x
// 10.3, width 20 and scale 1.5 the left edge is 15.45, so the origin is 15, the fraction 0.45, the
// extent 30.45 and the texture width 31.
BackingGeometry backingGeometryFor(const ProductRect& bounds, float s)
{
    BackingGeometry g;
    if (!(std::isfinite(s) && s > 0.0f))
        return g;
    g.originX = std::floor(bounds.x * s);
    g.originY = std::floor(bounds.y * s);
    g.fractionX = bounds.x * s - g.originX;
    g.fractionY = bounds.y * s - g.originY;
    g.extentW = bounds.width * s + g.fractionX;
    g.extentH = bounds.height * s + g.fractionY;
    const float w = std::ceil(bounds.x * s + bounds.width * s - g.originX);
    const float h = std::ceil(bounds.y * s + bounds.height * s - g.originY);
    // A rectangle beyond any sane texture size is as unusable as an empty one.
    if (w > 0.0f && h > 0.0f && w <= 16384.0f && h <= 16384.0f)
    {
        g.width = int(w);
        g.height = int(h);
    }
    return g;
}

TWLSketch::SkiaDrawLayer::SkiaDrawLayer()
{
    // The lambdas capture this, so a layer must stay at its address; that is why it cannot be
    // copied and why the layers live in a deque, which grows at its end without moving elements.
    drawSurface = [this](SkCanvas* canvas, SkPaint* p, SkSamplingOptions samplingOptions) {
        if (!surface)
            return;
        canvas->save();
        // The layer's pixels were already drawn through the target's matrix, so they are copied
        // one to one in device pixels; keeping the matrix would apply it twice.
        canvas->resetMatrix();
        surface->draw(canvas, 0, 0, samplingOptions, p);
        canvas->restore();
    };
    compose = [this](SkCanvas* canvas, CanvasDrawFunction& function) {
        function(canvas, usePaint ? &paint : nullptr, sampling);
    };
}

TWLSketch::TWLSketch(int layoutIdIn, bool animatedOnly) : TWLSketch(sketchLayouts.at(layoutIdIn), animatedOnly) {}

// insideSidebarArea reads bounds through the layout member, so layout must stay declared before it
// in the class.
TWLSketch::TWLSketch(const SketchLayout& record, bool animatedOnly)
    : layoutId(record.id)
    , animatedLayersOnly(animatedOnly)
    , layout(&record)
    , insideSidebarArea(rectInside(layout->bounds, sidebarBounds))
{
}

TWLSketch::~TWLSketch()
{
    layers.clear();
    backing.reset();
    controls.clear();
}

void TWLSketch::updateFrame(float) {}

// The layers keep their pixel memory for reuse and their state. A clean layer therefore shows
// again only after redrawAll or a dirty state has had it drawn anew.
void TWLSketch::releaseSurfaces()
{
    if (backing)
        backing->release();
    for (auto& layer : layers)
        layer.surface.reset();
}

TWLSketch::FocusRing TWLSketch::getFocusRing() { return {}; }

bool TWLSketch::mouseEvent(int, const juce::MouseEvent&, std::vector<ParameterChange>*) { return false; }

void TWLSketch::collectArrowKeyControls(const juce::KeyPress&, std::vector<int>&) {}

TWLSketch::FocusControl TWLSketch::getFocusControl() { return {layout->focusParameter, layout->inFocusOrder}; }

bool TWLSketch::keyPressed(const juce::KeyPress&, juce::Component*) { return false; }

bool TWLSketch::keyStateChanged(bool, juce::Component*) { return false; }

TWLChecked<juce::MouseCursor> TWLSketch::getMouseCursor() { return {}; }

// Creates the surface only when there is none, so a change of canvas size or matrix takes effect
// only after releaseSurfaces has dropped the old one.
void TWLSketch::ensureLayerSurface(SkiaDrawLayer& layer, SkCanvas& target)
{
    if (layer.surface)
        return;
    // Raster whatever surfaceKind says: the canvas never has a GPU context.
    const SkISize size = target.getBaseLayerSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const auto info = SkImageInfo::Make(size.width(), size.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
    const size_t rowBytes = size_t(size.width()) * 4;
    if (layer.pixels.size() != rowBytes * size_t(size.height()))
        layer.pixels.allocateArray(unsigned(rowBytes * size_t(size.height())));
    // The surface writes straight into layer.pixels without owning them, so that memory must not
    // be freed or reallocated while the surface is in use.
    layer.surface = SkSurface::MakeRasterDirect(info, layer.pixels.data(), rowBytes);
    if (!layer.surface)
        return;
    SkCanvas* canvas = layer.surface->getCanvas();
    // Gives the draw callback the same coordinates as the target canvas.
    canvas->setMatrix(target.getLocalToDevice().asM33());
    canvas->drawColor(SkColor4f{0, 0, 0, 0}, SkBlendMode::kSrc);
}

// Works in two passes: the first redraws layers into their own surfaces, the second composes all
// shown layers, including those whose cached content was kept.
void TWLSketch::drawLayers(SkCanvas* canvas, bool force)
{
    for (auto& layer : layers)
    {
        // An animated-only sketch without force redraws only state 2; a layer in state 1 stays
        // dirty until a forced call or redrawAll.
        const bool dirty = (animatedLayersOnly && !force) ? layer.state == 2 : layer.state != 0;
        if (!layer.draw)
            continue;
        // redrawAll overrides both the state and the metering check. It is not cleared here, so it
        // holds until the caller resets it.
        if (!(redrawAll || (dirty && layerShown(layer))))
            continue;
        // Without a canvas the callback still runs, with a null argument it must accept, and the
        // layer counts as clean although no pixels were made.
        if (canvas == nullptr)
        {
            layer.draw(nullptr);
            layer.state = 0;
            continue;
        }
        ensureLayerSurface(layer, *canvas);
        // The state is left as it was, so a dirty layer is tried again on the next call.
        if (!layer.surface)
            continue;
        SkCanvas* layerCanvas = layer.surface->getCanvas();
        layerCanvas->drawColor(SkColor4f{0, 0, 0, 0}, SkBlendMode::kSrc);
        layer.draw(layerCanvas);
        layer.state = 0;
    }
    if (canvas == nullptr)
        return;

    int saved = 0;
    if (dimmed)
    {
        saved = canvas->save();
        // The whole stack is dimmed as one group at 102/255, which is 40 percent opacity; dimming
        // each layer separately would let lower layers show through upper ones.
        canvas->saveLayerAlpha(nullptr, 102);
    }
    for (auto& layer : layers)
    {
        // Hidden layers are left out only here; the first pass still draws them.
        if (!layer.surface || layer.surface->getCanvas() == nullptr || layer.hidden)
            continue;
        if (!layerShown(layer))
            continue;
        layer.compose(canvas, layer.drawSurface);
    }
    if (dimmed)
        canvas->restoreToCount(saved);
}

void TWLSketch::reset() {}
void TWLSketch::visibilityChanged() {}
void TWLSketch::darkModeChanged() {}
void TWLSketch::setFocusedParameter(int index) { focusedParameter = index; }
void TWLSketch::meteringChanged() {}

// dimmed is the OR of two independent requests. If the control state already dims the sketch,
// setting the owner's flag changes nothing visible and asks for no recomposition.
void TWLSketch::setDimmed(bool dimmedIn)
{
    if (dimmedIn == dimmedByOwner)
        return;
    dimmedByOwner = dimmedIn;
    const bool now = dimmedByOwner || dimmedByControlState;
    if (now != dimmed)
    {
        dimmed = now;
        recomposite = true;
    }
}

bool TWLSketch::setDimmedByControlState(bool dimmedByState)
{
    if (dimmedByState == dimmedByControlState)
        return false;
    dimmedByControlState = dimmedByState;
    const bool now = dimmedByOwner || dimmedByControlState;
    if (now == dimmed)
        return false;
    dimmed = now;
    recomposite = true;
    return true;
}

// The point is relative to the rectangle's own top left, so bounds.x and bounds.y play no part:
// for a 100 by 20 rectangle at x 300, the point (100, 20) hits and (300, 5) misses.
bool hitsRectangle(const ProductRect& bounds, float x, float y)
{
    const float w = bounds.width, h = bounds.height;
    if (!(w > 0.0f) || !(h > 0.0f))
        return false;
    return x >= 0.0f && x <= w && y >= 0.0f && y <= h;
}

bool TWLSketch::hitTest(float x, float y) { return hitsRectangle(layout->bounds, x, y); }

void TWLSketch::attachControls(const std::vector<std::shared_ptr<juce::Component>>& components)
{
    const auto& listed = layout->parameters;
    for (const auto& component : components)
    {
        auto control = std::dynamic_pointer_cast<QelSketchControl>(component);
        // The cast gives null for other component types. Matches are appended, and controls
        // attached earlier stay in the list.
        if (control && std::find(listed.begin(), listed.end(), int32_t(control->index)) != listed.end())
            controls.push_back(std::move(control));
    }
}

void TWLSketch::setLayersHidden(bool hidden)
{
    for (auto& layer : layers)
        layer.hidden = hidden;
    redrawAll = true;
}

void TWLSketch::defineSkiaDrawLayer(unsigned n, std::function<void(SkCanvas*)> draw)
{
    // Defining layer 2 first also creates layers 0 and 1, which drawLayers skips while they have
    // no draw callback.
    while (layers.size() < size_t(n) + 1)
        layers.emplace_back();
    auto& layer = layers[n];
    // State 2 gets the new content drawn even in an animated-only sketch.
    layer.state = 2;
    layer.meterLayer = layout->meteringOnly;
    layer.draw = std::move(draw);
}

void TWLSketch::defineSkiaDrawLayerAnimatesContinuously(unsigned n, std::function<bool()> when)
{
    // An index without a layer is ignored, so the layer has to exist before this call.
    if (n < layers.size())
        layers[n].animatesContinuously = when ? std::move(when) : [] { return true; };
}

void TWLSketch::setNumSkiaDrawLayers(unsigned n)
{
    while (layers.size() < n)
        layers.emplace_back();
    while (layers.size() > n)
        layers.pop_back();
    for (auto& layer : layers)
        layer.meterLayer = layout->meteringOnly;
}

TWLHSL rgbToHSL(float r, float g, float b)
{
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float c = mx - mn;
    TWLHSL out;
    out.l = (mx + mn) * 0.5f;
    if (c == 0.0f)
        return out;
    float h;
    // Negative when blue exceeds green: for (1, 0, 0.5) it is -0.5, which makes -30 degrees and is
    // moved to 330 below.
    if (mx == r)
        h = std::fmod((g - b) / c, 6.0f);
    else if (mx == g)
        h = (b - r) / c + 2.0f;
    else
        h = (r - g) / c + 4.0f;
    out.h = 60.0f * h;
    if (out.h < 0.0f)
        out.h += 360.0f;
    const float denominator = 1.0f - std::fabs(2.0f * out.l - 1.0f);
    out.s = denominator > 0.0f ? c / denominator : 0.0f;
    return out;
}

SkColor4f hslToRGB(const TWLHSL& hsl, float alpha)
{
    const float c = (1.0f - std::fabs(2.0f * hsl.l - 1.0f)) * hsl.s;
    const float x = c * (1.0f - std::fabs(std::fmod(hsl.h / 60.0f, 2.0f) - 1.0f));
    const float m = hsl.l - c * 0.5f;
    float r = 0, g = 0, b = 0;
    const float h = hsl.h;
    // 360 is accepted as red because adding 360 to a tiny negative hue can round to exactly 360.
    if ((h >= 0.0f && h < 60.0f) || h == 360.0f)
        r = c, g = x;
    else if (h >= 60.0f && h < 120.0f)
        r = x, g = c;
    else if (h >= 120.0f && h < 180.0f)
        g = c, b = x;
    else if (h >= 180.0f && h < 240.0f)
        g = x, b = c;
    else if (h >= 240.0f && h < 300.0f)
        r = x, b = c;
    else if (h >= 300.0f && h < 360.0f)
        r = c, b = x;
    else
        return {m, m, m, alpha}; // NaN or out of range: no chroma
    return {r + m, g + m, b + m, alpha};
}

SkColor4f interpolateColourHSL(const SkColor4f& a, const SkColor4f& b, float t)
{
    TWLHSL ha = rgbToHSL(a.fR, a.fG, a.fB);
    TWLHSL hb = rgbToHSL(b.fR, b.fG, b.fB);
    // A grey has no hue of its own and reports 0; without borrowing the other hue, a fade from
    // grey to blue would pass through unrelated colours.
    if (ha.s == 0.0f)
        ha.h = hb.h;
    if (hb.s == 0.0f)
        hb.h = ha.h;
    TWLHSL mixed;
    // Raising the smaller hue by a full turn makes the mix cross 0: 350 and 10 become 350 and 370,
    // so t 0.25 gives 355 and t 0.5 gives 360, which wraps to 0.
    if (std::fabs(ha.h - hb.h) > 180.0f)
    {
        if (ha.h < hb.h)
            ha.h += 360.0f;
        else
            hb.h += 360.0f;
        mixed.h = std::fmod(ha.h * (1.0f - t) + hb.h * t, 360.0f);
    }
    else
        mixed.h = ha.h * (1.0f - t) + hb.h * t;
    mixed.s = ha.s * (1.0f - t) + hb.s * t;
    mixed.l = ha.l * (1.0f - t) + hb.l * t;
    return hslToRGB(mixed, a.fA * (1.0f - t) + b.fA * t);
}

// Squares the result for half the exponent and multiplies by base once more when the exponent is
// odd: 3 to the 5 is 9 * 9 * 3 = 243.
int intPow(int base, unsigned exponent)
{
    if (exponent == 0)
        return 1;
    if (exponent == 1)
        return base;
    const unsigned p = unsigned(intPow(base, exponent / 2));
    const unsigned odd = (exponent & 1u) != 0 ? unsigned(base) : 1u;
    return int(p * p * odd); // unsigned: wraps instead of overflowing
}
