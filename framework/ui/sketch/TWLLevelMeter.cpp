/*
 * Reduces blocks of audio to one level and shows it as a bar or an arc. pushMeterData stores the
 * clamped peak as the target; updateFrame eases the shown level towards it, maps that to a display
 * value and marks the layer when the change is visible; draw then takes colour and length from the
 * mapped value. Range, mapping and ballistics are plain members that an owner may set after
 * construction. The preset chooses only the colours and whether overload is indicated.
 */
#include "framework/ui/sketch/TWLLevelMeter.h"

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"
#include "vector/vTWL_vector.h"

#include <cmath>
#include <typeinfo>

namespace
{
// The callback is a plain function pointer, so only lambdas without captures can be passed.
SkColor4f withLightness(const ParamDescriptor::Colour& rgb, float lightness(float))
{
    TWLHSL hsl = rgbToHSL(rgb[0], rgb[1], rgb[2]);
    hsl.l = lightness(hsl.l);
    SkColor4f c = hslToRGB(hsl, 0.5f);
    return c;
}

SkColor4f rgba(const std::array<float, 3>& rgb, float a) { return {rgb[0], rgb[1], rgb[2], a}; }

const ParamDescriptor& descriptorAt(int32_t index)
{
    // Raised for a layout without a valid parameter, both by the parameter-colour preset and by
    // draw.
    if (index < 0 || index >= numParams)
        throw std::out_of_range("array::at");
    return paramDescriptors.at(size_t(index));
}
} // namespace

TWLLevelMeter::TWLLevelMeter(int layoutIdIn, int preset) : TWLSketch(layoutIdIn)
{
    const int32_t index = layout->parameterIndex;
    if (layout->hasParameter)
    {
        // An unknown index gives an empty range of 0 to 0; a layout without a parameter keeps the
        // members' defaults.
        const bool known = index >= 0 && index < numParams;
        rangeMin = known ? paramMinValues[size_t(index)] : 0.0f;
        rangeMax = known ? paramMaxValues[size_t(index)] : 0.0f;
    }
    switch (preset)
    {
    case presetMonochrome:
        lightSet = {{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}, {1, 0, 0, 0.5f}};
        darkSet = {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 0.5f, 0.5f, 0.6f}};
        break;
    case presetParameterColour:
    {
        const auto& d = descriptorAt(index);
        // For light backgrounds the lightness is halved and held to 0.3 at most: 0.8 gives 0.3,
        // and 0.4 gives 0.2. The dark set instead raises it to at least 0.3.
        const SkColor4f p = withLightness(d.lightColour, [](float l) { return std::min(l * 0.5f, 0.3f); });
        const SkColor4f q = withLightness(d.darkColour, [](float l) { return std::max(l, 0.3f); });
        lightSet = {p, p, {1, 0, 0, 0.5f}};
        darkSet = {q, q, {1, 0.5f, 0.5f, 0.6f}};
        break;
    }
    case presetLayoutColour:
        // The overload colour equals the high colour here, in keeping with the indicator being
        // switched off below.
        lightSet = {{0.4117647f, 0.4117647f, 0.4117647f, 0.25f}, rgba(layout->lightColour, 0.5f),
                    rgba(layout->lightColour, 0.5f)};
        darkSet = {{1, 1, 1, 0.2f}, rgba(layout->darkColour, 0.75f), rgba(layout->darkColour, 0.75f)};
        overloadIndicator = false;
        break;
    default:
        break;
    }
    targetLevel = displayLevel = rangeMin;
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { draw(canvas); });
}

TWLLevelMeter::~TWLLevelMeter() { valueMapping = nullptr; }

unsigned TWLLevelMeter::pushMeterData(const MeterData& data)
{
    // Throws std::bad_cast when the payload is of another type, so a caller must be ready for
    // that.
    const auto& block = dynamic_cast<const SharedMeterTypes::TWLAudioBufferMeter<float>&>(data);
    // The stated sample count may exceed what the buffer holds, so the smaller one bounds the
    // scan.
    const unsigned n = std::min(block.numSamples, block.buffer.getNumSamples());
    float peak = 0.0f;
    for (unsigned c = 0; c < block.buffer.getNumChannels(); ++c)
    {
        float channelPeak = 0.0f;
        // NaN samples are passed over; an all-NaN block reads as silence.
        vTWL_maxMag(block.buffer.getChannel(c), &channelPeak, n);
        if (channelPeak > peak)
            peak = channelPeak;
    }
    // 8.685889 is 20 / ln(10), so a peak of 0.5 gives about -6 dB. Silence gives minus infinity,
    // which the clamp below turns into rangeMin.
    float level = decibels ? std::log(peak) * 8.685889f : peak;
    // NaN would pass through the min and max below and then stay in displayLevel, since the easing
    // builds on its former value.
    if (std::isnan(level))
        level = rangeMin;
    targetLevel = std::min(std::max(level, rangeMin), rangeMax);
    return block.numSamples;
}

void TWLLevelMeter::updateFrame(float dt)
{
    if (ballistics)
    {
        // A reversed meter moves towards lower levels as it fills, so attack then applies to a
        // falling level.
        const bool rising = direction == 0 ? targetLevel > displayLevel : targetLevel < displayLevel;
        const float t = rising ? attackMs : releaseMs;
        // Times are in milliseconds and dt in seconds: with t = 100 and dt = 0.1, 37 percent of
        // the gap remains. Being exponential, the result over a given time does not depend on the
        // frame rate while the target holds.
        displayLevel = (displayLevel - targetLevel) * std::exp(-1000.0f / t * dt) + targetLevel;
        if (overloadIndicator)
            overload = targetLevel >= 0.0f ? (overload - 1.0f) * std::exp(-100.0f * dt) + 1.0f
                                           : overload * std::exp(-dt);
    }
    else
        displayLevel = targetLevel;

    // An installed mapping takes precedence over the parameter's own normalisation.
    if (valueMapping)
        displayValue = valueMapping(displayLevel);
    else if (layout->hasParameter && !rawValue)
        displayValue = convertTo0to1(uint32_t(layout->parameterIndex), displayLevel);
    else
        displayValue = displayLevel;
    // std::clamp would hand NaN through, hence the separate test.
    if (clampOutput)
        displayValue = std::isnan(displayValue) ? 0.0f : std::clamp(displayValue, 0.0f, 1.0f);

    if (alpha != alphaTarget)
    {
        const float a = (alpha - alphaTarget) * std::exp(-4.0f * dt) + alphaTarget;
        // Snapping within 0.01 lets alpha actually arrive, which ends this block's redraws and
        // makes the exact test for 0 below work.
        alpha = std::fabs(a - alphaTarget) >= 0.01f ? a : alphaTarget;
        for (auto& layer : layers)
            layer.hidden = alpha == 0.0f;
        redrawAll = true;
    }
    // Drawn again only for a visible step: the ballistics approach their
    // target for ever in ever smaller steps.
    const bool moved = std::fabs(displayValue - drawnValue) >= minimumVisibleStep
                       || std::fabs(overload - drawnOverload) >= minimumVisibleStep || alpha != drawnAlpha;
    if (!layers.empty() && moved)
    {
        layers[0].state = 1;
        // These record what was last drawn, not the last frame, so steps too small to show add up
        // until they reach the threshold.
        drawnValue = displayValue;
        drawnOverload = overload;
        drawnAlpha = alpha;
    }
}

// Jumps to the empty end without easing; for a reversed meter that is rangeMax.
void TWLLevelMeter::reset() { targetLevel = displayLevel = direction != 0 ? rangeMax : rangeMin; }

void TWLLevelMeter::draw(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    SkPaint paint;
    // Straight bars keep hard edges; only round caps and arcs are smoothed.
    paint.setAntiAlias(capStyle == 1 || orientation == 2);
    const float t = direction != 0 ? 1.0f - displayValue : displayValue;
    const ColourSet& set = darkColours ? darkSet : lightSet;
    // The level blends low into high first, and overload then pulls that result towards the over
    // colour.
    SkColor4f c = interpolateColourHSL(set.low, set.high, t);
    c = interpolateColourHSL(c, set.over, overload);
    c.fA *= alpha;
    paint.setColor4f(c);

    // The track's geometry comes from the parameter's descriptor, so a valid index is needed even
    // when valueMapping supplies the value.
    const ParamDescriptor& d = descriptorAt(layout->parameterIndex);
    const ProductRect& r = layout->bounds;
    // Moves the track from the descriptor's coordinates into the layout's own. offsetY is
    // subtracted, so a positive one shifts it up.
    const float trackX = (d.bounds.x - r.x) + offsetX + d.activeArea.x;
    const float trackY = (d.bounds.y - r.y) - offsetY + d.activeArea.y;
    const float a = d.activeArea.width;
    const float b = d.activeArea.height;
    const bool round = capStyle == 1;
    // Round caps lengthen the travel by half a bar width at each end. With a track of 100 and a
    // bar width of 10, t = 0.5 fills 55 of 110, of which 5 belong to the start cap and 50 to the
    // bar. For an arc the extent is in degrees.
    const float extent = (orientation == 0 ? b : orientation == 1 ? a : 270.0f) + (round ? barWidth : 0.0f);
    const float fill = extent * t;
    const float pad = round ? barWidth : 0.0f;

    if (orientation == 0 || orientation == 1)
    {
        const float trackLength = orientation == 0 ? b : a;
        float len = std::min(fill - pad * 0.5f, trackLength);
        const bool reversed = direction != 0;
        if (len < 0.0f && !round)
            len = -len; // drawn on the other side of the start edge
        if (len > 0.0f)
        {
            SkRect bar;
            // With clampOutput off, t can be negative: -0.1 on a track of 100 draws 10 pixels
            // beyond the start edge, in the opposite direction.
            const bool below = fill - pad * 0.5f < 0.0f;
            if (orientation == 0)
            {
                // Control style 11 puts the bar at the track's left edge, or at its bottom edge
                // when horizontal; other styles centre it.
                const float x = d.controlStyle == 11 ? trackX : trackX + (a - barWidth) * 0.5f;
                const float start = reversed ? trackY : trackY + b;
                const float sign = (reversed ? 1.0f : -1.0f) * (below ? -1.0f : 1.0f);
                bar = SkRect::MakeLTRB(x, std::min(start, start + sign * len), x + barWidth,
                                       std::max(start, start + sign * len));
            }
            else
            {
                const float y = d.controlStyle == 11 ? trackY + b - barWidth : trackY + (b - barWidth) * 0.5f;
                const float start = reversed ? trackX + a : trackX;
                const float sign = (reversed ? -1.0f : 1.0f) * (below ? -1.0f : 1.0f);
                bar = SkRect::MakeLTRB(std::min(start, start + sign * len), y, std::max(start, start + sign * len),
                                       y + barWidth);
            }
            canvas->drawRect(bar, paint);
        }
        if (round && fill > 0.0f)
        {
            // Caps meet the ends of the bar, at the track's two ends.
            const float radius = barWidth * 0.5f;
            // How far each cap is filled. With a track of 100 and a radius of 5, a fill of 3 gives
            // the first cap 3 and no bar, and the second cap starts only beyond 105.
            const float depths[2] = {std::min(fill, radius),
                                     fill > trackLength + radius ? std::min(fill - trackLength - radius, radius) : 0.0f};
            for (int end = 0; end < 2; ++end)
            {
                if (depths[end] <= 0.0f)
                    continue;
                // atStart means the bottom or left edge, which a reversed meter fills last.
                const bool atStart = (end == 0) != (direction != 0);
                SkPath cap;
                // One segment per pixel of bar width. A width of 0 never gets here because its
                // depths are 0, so points - 1 is at least 1.
                const int points = int(std::ceil(barWidth)) + 1;
                for (int k = 0; k < points; ++k)
                {
                    const float angle = float(M_PI) * float(k) / float(points - 1);
                    const float along = std::min(std::sin(angle) * radius, depths[end]);
                    const float across = std::cos(angle) * radius;
                    float px, py;
                    if (orientation == 0)
                    {
                        const float cx = trackX + a * 0.5f;
                        const float edge = atStart ? trackY + b : trackY;
                        px = cx + across;
                        py = atStart ? edge + radius - along : edge - radius + along;
                    }
                    else
                    {
                        const float cy = trackY + b * 0.5f;
                        const float edge = atStart ? trackX : trackX + a;
                        px = atStart ? edge - radius + along : edge + radius - along;
                        py = cy + across;
                    }
                    if (k == 0)
                        cap.moveTo(px, py);
                    else
                        cap.lineTo(px, py);
                }
                cap.close();
                canvas->drawPath(cap, paint);
            }
        }
    }
    else if (orientation == 2 && fill > 0.0f)
    {
        paint.setStyle(SkPaint::kStroke_Style);
        paint.setStrokeWidth(3.0f);
        // The inset of 2 leaves room for the 1.5 by which half the stroke reaches outside the
        // oval.
        const SkRect oval = SkRect::MakeLTRB(trackX + 2, trackY + 2, trackX + a - 2, trackY + b - 2);
        // Angles run clockwise from the right, so the arc goes from lower left over the top to
        // lower right, leaving the gap at the bottom. Half of 270 degrees ends at the top; the
        // reversed form starts at lower right and runs back.
        if (direction == 0)
            canvas->drawArc(oval, 135.0f, fill, false, paint);
        else
            canvas->drawArc(oval, 45.0f, -fill, false, paint);
    }
}
