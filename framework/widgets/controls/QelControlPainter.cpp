// QelControl::Painter: the parts every parameter control draws.

#include "framework/widgets/controls/QelControl.h"

#include "framework/processor/QelLanguage.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "product/TWLPanelLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

QelControl::Painter::Painter(QelControl* control, unsigned animationCount, const ParamDescriptor* descriptor_,
                             float initialValue)
    : PainterBase(animationCount, control != nullptr ? control->scaffold.get() : nullptr)
    , descriptor(descriptor_)
    , drawing(QeDrawingJSON::getShared())
{
    // The initial value is staged and published before the first paint, so the painter starts from
    // it and not from a default.
    mover.staged.value = initialValue;
    publish();
    // Indices up to 6 are used by the shared drawing code, so painters created with fewer
    // animations skip this setup, and paint() makes the same size check before using 5 or 6.
    if (animations.size() >= 7)
    {
        animations[5].setDuration(500.0f);
        animations[1].animateProgress = false;
        animations[3].animateProgress = false;
    }
    for (auto& a : animations)
        a.start();
}

void QelControl::Painter::publish()
{
    mover.publish();
    publications.fetch_add(1);
}

void QelControl::Painter::rebuildStyleLayers(const Data& d)
{
    StyleCache& c = styleCache;
    // The layers depend only on language, colour scheme and hover markers, so a change of value or
    // lock state reuses them.
    if (c.built && c.language == d.language && c.colourScheme == d.colourScheme && c.hoverMarkers == d.hoverMarkers)
        return;
    c.language = d.language;
    c.colourScheme = d.colourScheme;
    c.hoverMarkers = d.hoverMarkers;
    // Marked as built before the document is looked up. Without a document both layers stay empty,
    // and the lookup is not repeated until one of the three keys changes.
    c.built = true;
    styleBuilds.fetch_add(1);
    const std::string variant = d.colourScheme == 1 ? "dark" : "default";
    const std::string key = std::to_string(descriptor->index);
    backgroundsLayer = {};
    labelsLayer = {};
    if (!drawing || !drawing->document())
        return;
    if (d.language != 0)
        drawing->mergeTranslationsOnce();
    // Fetched after the translations are merged, so that the label lookup below sees them.
    const auto document = drawing->document();
    backgroundsLayer = QeDrawingLayer::fromJSON(jsonMember(jsonMember(*document, "param-bgs"), key), variant, {});
    const std::string code = d.language == 0 ? "en" : QelLanguage::languageCode(QelLanguage::Language(d.language));
    labelsLayer = QeDrawingLayer::fromJSON(languageMember(jsonMember(jsonMember(*document, "param-labels"), key), code),
                                           variant, {});
}

void QelControl::Painter::buildLockPattern()
{
    // Set before the early return below, so a sketch parameter that draws no marker keeps its
    // empty path and does not search the layouts again on each paint.
    lockPatternBuilt = true;
    lockPattern = SkPath();
    const ParamDescriptor& d = *descriptor;
    if (d.controlKind == 12)
    {
        // Only the first parameter of a sketch element draws the marker.
        const auto found = sketchLayouts.find(d.sketchId);
        if (found == sketchLayouts.end() || found->second.parameters.empty()
            || found->second.parameters.front() != d.index)
            return;
    }
    const float W = d.lockMarkerArea.present ? d.lockMarkerArea.rect.width : d.bounds.width;
    const float H = d.lockMarkerArea.present ? d.lockMarkerArea.rect.height : d.bounds.height;
    const ProductRect& t = d.activeArea;
    // The depth of the border follows the free margin around the active area: the smaller margin
    // per axis, then the larger of the two, held between 3 and 6. With W = 40 and a track from 4
    // to 34, mx is min(4, 6) = 4; if my is 2, the depth is 4.
    const float mx = std::min(t.x, W - (t.x + t.width));
    const float my = std::min(t.y, H - (t.y + t.height));
    const float depth = std::clamp(std::max(mx, my), 3.0f, 6.0f);
    lockDepth = depth;
    SkPath& p = lockPattern;
    // The spacing is rounded so that a whole number of gaps of about 2.5 fits between the corners.
    // With H = 40 and depth 4, 32 / 2.5 = 12.8 rounds to 13 gaps, hence 12 ticks per side. Fewer
    // than two gaps leave no ticks.
    const long ny = std::lround((H - 2 * depth) / 2.5f);
    if (ny >= 2)
        for (long i = 1; i < ny; ++i)
        {
            const float y = depth + float(i) * (H - 2 * depth) / float(ny);
            p.moveTo(0, y).lineTo(depth, y);
            p.moveTo(W - depth, y).lineTo(W, y);
        }
    const long nx = std::lround((W - 2 * depth) / 2.5f);
    if (nx >= 2)
        for (long i = 1; i < nx; ++i)
        {
            const float x = depth + float(i) * (W - 2 * depth) / float(nx);
            p.moveTo(x, 0).lineTo(x, depth);
            p.moveTo(x, H - depth).lineTo(x, H);
        }
    // Fills the four corners with nested right angles, working inwards from the depth: depth 6
    // gives them at 5.5 and 3, depth 3 just one at 2.5.
    for (float e = depth - 0.5f; e >= 2.0f; e -= 2.5f)
    {
        p.moveTo(e, 0).lineTo(e, e).lineTo(0, e);
        p.moveTo(W - e, 0).lineTo(W - e, e).lineTo(W, e);
        p.moveTo(e, H).lineTo(e, H - e).lineTo(0, H - e);
        p.moveTo(W - e, H).lineTo(W - e, H - e).lineTo(W, H - e);
    }
}

void QelControl::Painter::paint(SkCanvas* canvas)
{
    // Asked before read() takes the data, so the text opacity is recomputed only for a new
    // publication.
    const bool fresh = !mover.isConsumed();
    const Data& d = mover.read();
    if (fresh && d.textData)
    {
        textOpacity = 1.0f - 0.25f * d.inactiveAmount;
        // The lists' opacity is the one field of a published text that
        // changes: only this thread writes or reads it, and every kind's
        // drawing of the lists applies it.
        auto& text = const_cast<TextData&>(*d.textData);
        text.primary.opacity = text.secondary.opacity = textOpacity;
    }
    const ParamDescriptor& desc = *descriptor;
    const uint32_t accent = qelControlColourFromChannels(d.colourScheme == 1 ? desc.darkColour : desc.lightColour);

    if (d.hoverMarkers && animations.size() >= 7)
    {
        // hoverFade is carried from frame to frame and eases towards 1 or 0, so leaving the
        // control fades the corner marks out. They peak at an alpha of 0.65 and are drawn before
        // the layer below is opened, so the inactive dimming does not affect them.
        hoverFade = animations[5].follow(hoverFade, d.hovered ? 1.0f : 0.0f);
        const float alpha = 0.65f * hoverFade;
        if (alpha > 0.0f)
        {
            SkPaint stroke;
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(1.0f);
            stroke.setAntiAlias(true);
            stroke.setColor(accent);
            stroke.setAlphaf(alpha);
            const ProductRect& r = desc.hoverMarkerRect;
            const float x = r.x, y = r.y, w = r.width, h = r.height;
            SkPath b;
            b.moveTo(x + 5, y).lineTo(x, y).lineTo(x, y + 6);
            b.moveTo(x, y + h - 6).lineTo(x, y + h).lineTo(x + 5, y + h);
            b.moveTo(x + w, y + h - 6).lineTo(x + w, y + h).lineTo(x + w - 5, y + h);
            b.moveTo(x + w - 5, y).lineTo(x + w, y).lineTo(x + w, y + 6);
            canvas->drawPath(b, stroke);
        }
    }
    else
        hoverFade = 0.0f;

    float pulse = 1.0f;
    // The square root makes the dip quick and the recovery slow: at progress 0.25 the sine is 1
    // and the pulse reaches its low of 0.5, and at progress 1 it is back to 1.
    if (animations.size() >= 7 && animations[6].running.load())
        pulse = 1.0f - 0.5f * std::sin(juce::MathConstants<float>::pi * std::sqrt(std::clamp(animations[6].progress.load(), 0.0f, 1.0f)));

    // A parameter tied to a neighbour by either index gets no dimming layer, background or labels
    // here; only the lock pattern and paintControl draw it.
    const bool paired = desc.keepAboveIndex != -1 || desc.keepBelowIndex != -1;
    bool layer = false;
    float alpha = 1.0f;
    if (!paired)
    {
        // Fully inactive gives 0.4, which becomes a layer alpha of 102 out of 255. At exactly 1
        // the layer is skipped, as it would change nothing.
        alpha = pulse * (1.0f - 0.6f * d.inactiveAmount);
        layer = alpha != 1.0f && desc.controlStyle != 3;
    }
    // The count is taken before save(), so the single restoreToCount at the end undoes both the
    // save and the optional layer.
    const int saved = canvas->getSaveCount();
    canvas->save();
    if (layer)
    {
        const int a = int(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        canvas->saveLayerAlpha(nullptr, unsigned(a));
        lastLayerAlpha = a;
    }
    else
        lastLayerAlpha = -1;

    if (d.editable && d.locked)
    {
        if (!lockPatternBuilt)
            buildLockPattern();
        const float r = float((accent >> 16) & 0xFF), g = float((accent >> 8) & 0xFF), b = float(accent & 0xFF);
        // The lightness is the mean of the largest and smallest channels. An accent of 255, 240,
        // 224 gives about 0.94 and gets translucent white lines; below 0.8 they are grey at the
        // same alpha.
        const float lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2.0f / 255.0f;
        SkPaint stroke;
        stroke.setStyle(SkPaint::kStroke_Style);
        stroke.setStrokeWidth(1.0f);
        stroke.setAntiAlias(true);
        stroke.setColor(lightness >= 0.8f ? 0x73FFFFFFu : 0x73808080u);
        canvas->drawPath(lockPattern, stroke);
    }

    if (!paired)
    {
        rebuildStyleLayers(d);
        backgroundsLayer.draw(canvas);
        labelsLayer.draw(canvas);
    }
    // Drawn over the background and labels, inside the same layer, so it is dimmed with them. The
    // animations advance afterwards, so this frame uses the progress they had when it began.
    paintControl(canvas, d);
    advanceAnimations();
    canvas->restoreToCount(saved);
}
