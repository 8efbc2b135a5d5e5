/*
 * Turns the normalised value of one parameter into a moving thumb on a track, and mouse movement
 * back into values. The thumb rectangle is kept in its own coordinates, and a single placement
 * transform carries it into the component for drawing, hit testing and the focus ring, so these
 * three stay aligned. A press sets a start value and an anchor point, and the drags that follow
 * are measured from that pair. Update passes ease the thumb towards its target and publish it
 * atomically for the painter, which reads it once per paint. Control style and range role select
 * the variants: popup thumbs, text with a line, and halves of a range.
 */
#include "framework/widgets/controls/QelSlider.h"

#include "framework/widgets/QelTextRunPlacement.h"
#include "framework/widgets/controls/QelControlGrid.h"
#include "framework/widgets/controls/QelGuarded.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelParameterValues.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkMatrix.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lean = -0.76794487f; // radians: 44 degrees counter-clockwise

std::shared_ptr<const QelSlider::Geometry> makeGeometry(const ParamDescriptor& d, int32_t role, unsigned thumbWidth)
{
    // The result is shared as const between slider and painter, so both can read it without
    // locking. It points to the descriptor, which must outlive them both.
    auto g = std::make_shared<QelSlider::Geometry>();
    g->descriptor = &d;
    g->rangeRole = role;
    g->defaultThumbWidth = float(thumbWidth);
    // Style 10 starts as a square of the thumb width; the others are 20 high. Any role other than
    // 0 gets a dead band of 11 units round the middle of the track.
    g->defaultThumbHeight = d.controlStyle == 10 ? float(thumbWidth) : 20.0f;
    g->track = {d.activeArea.x, d.activeArea.y, d.activeArea.width, d.activeArea.height};
    g->deadBand = role != 0 ? 11.0f : 0.0f;
    return g;
}

float focusInset(const ParamDescriptor& d, int32_t role)
{
    // The style decides first; the role matters just for styles other than 10 and 11.
    if (d.controlStyle == 10)
        return 2.0f;
    if (d.controlStyle == 11)
        return 1.0f;
    return role != 0 ? 2.5f : 3.0f;
}

SkMatrix toSkMatrix(const juce::AffineTransform& t)
{
    // The affine transform has two rows; the third, 0 0 1, completes Skia's matrix without
    // perspective.
    return SkMatrix::MakeAll(t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0, 0, 1);
}

SkRect jointBounds(const TextRunList& list)
{
    // Joining to an empty rectangle yields the other one, so the first run does not drag in the
    // origin. A list without runs gives zero width and height.
    SkRect joint = SkRect::MakeEmpty();
    for (const TextRun& run : list.runs)
        joint.join(run.bounds);
    return joint;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelSlider::Options QelSlider::makeOptions(const ParamDescriptor& d)
{
    Options o;
    // Notes are accepted when both conditions hold: kind 5 with another format mode falls through
    // to plain number entry.
    o.entryMode = d.valueKind == 5 && d.formatMode == 1 ? entryNumberOrNote
                  : d.valueKind == 10                   ? entryRatio
                                                        : entryNumber;
    o.gestureOnPress = true;
    o.addTapFlags(d);
    return o;
}

QelSlider::QelSlider(QelAudioParameter* parameter, unsigned index, int32_t rangeRole, unsigned thumbWidth)
    : QelSlider(parameter, index, rangeRole, thumbWidth, paramDescriptors.at(index))
{
}

QelSlider::QelSlider(QelAudioParameter* parameter, unsigned index, int32_t rangeRole, unsigned thumbWidth,
                     const ParamDescriptor& row)
    : QelControl(parameter, index, makeOptions(row), row)
    , geometry(makeGeometry(row, rangeRole, thumbWidth))
    , thumb{0, 0, geometry->defaultThumbWidth, geometry->defaultThumbHeight}
{
    // The initialisers above read geometry to size the thumb, so geometry has to be declared
    // before thumb in the class.
    const float inset = focusInset(row, rangeRole);
    focusRing->modify([inset](QelFocusRing::Data& d) { d.inset = inset; });
    installPainter(std::make_shared<ControlPainter>(this, &row, geometry));
    // Gives the painter a thumb of the default size before any update pass has run.
    sliderPainter().thumb.store(thumb);
    finishConstruction();
}

QelSlider::~QelSlider() = default;

QelSlider::ControlPainter& QelSlider::sliderPainter() const
{
    // Unchecked cast: it holds because the constructor installs a painter of exactly this type.
    return static_cast<ControlPainter&>(*painter);
}

// ---------------------------------------------------------------------------
// Placement

juce::AffineTransform QelSlider::thumbPlacement(const Geometry& g, bool withLean, float thumbX, float thumbWidth,
                                                float thumbHeight, float componentHeight)
{
    // Depends on nothing but its arguments, so the painter can call it with its own snapshot of
    // the thumb and height and get the same result as the slider.
    const ParamDescriptor& d = *g.descriptor;
    const float c = thumbX + thumbWidth / 2;
    const Rect& t = g.track;
    if (g.rangeRole == 1 || g.rangeRole == 2)
    {
        // h runs from 1 at the left end of the track to -1 at the right, which moves the thumb
        // inwards at both ends. With a track from 10 to 110, a 20 wide thumb centred at 10 moves
        // right by 20 * 1 * 0.5 * 0.33 = 3.3. A track of zero width gives no shift instead of a
        // division by zero.
        const float h = withLean && t.w != 0 ? (t.x + t.w / 2 - c) / (t.w / 2) : 0.0f;
        const float divisor = d.controlStyle == 10 ? 12.0f : 4.0f;
        // Role 2 is measured from the top and role 1 from the bottom by the same distance: a thumb
        // 20 high with divisor 4 gives 5.5 + 5 + 5 = 15.5.
        const float ty = g.rangeRole == 2 ? g.deadBand / 2 + 5 + thumbHeight / divisor
                                          : componentHeight - g.deadBand / 2 - 5 - thumbHeight / divisor;
        return juce::AffineTransform::translation(thumbWidth * h * 0.5f * 0.33f, ty);
    }
    if (g.rangeRole >= 3)
        return {};
    // A vertical thumb is stored centred on x = 0, so half the default width puts its left edge at
    // 0.
    if (d.controlStyle == 11)
        return juce::AffineTransform::translation(g.defaultThumbWidth / 2, 0);
    if (d.horizontal)
    {
        // Rotates about the thumb centre (c, 0) and then lowers it to the middle of the track:
        // putting (c, 0) through the matrix gives (c, mid), so the lean does not change the
        // thumb's position along the track. Style 10 stays upright because its angle is 0.
        const float a = d.controlStyle == 10 ? 0.0f : lean;
        const float cosA = std::cos(a), sinA = std::sin(a);
        const float mid = t.y + t.h / 2;
        return {cosA, -sinA, c - c * cosA, sinA, cosA, mid - c * sinA};
    }
    return juce::AffineTransform::translation(t.x + t.w / 2, 0);
}

juce::Point<float> QelSlider::getThumbCentre() const
{
    // Passing false leaves out the sideways shift of roles 1 and 2. The centre is then offset by
    // the component's position, so it comes out in the parent's coordinates.
    const auto placement = thumbPlacement(*geometry, false, thumb.x, thumb.w, thumb.h, float(getHeight()));
    const auto box = juce::Rectangle<float>(thumb.x, thumb.y, thumb.w, thumb.h).transformedBy(placement);
    juce::Point<float> origin = getBounds().getPosition().toFloat();
    if (isTransformed())
        origin = origin.transformedBy(getTransform());
    return box.getCentre() + origin;
}

float QelSlider::thumbCentreOnAxis() const
{
    // The coordinate is local to the component and includes the shift, as drawn, so a drag
    // restarted from here begins where the user sees the thumb.
    const auto placement = thumbPlacement(*geometry, true, thumb.x, thumb.w, thumb.h, float(getHeight()));
    const auto centre = juce::Rectangle<float>(thumb.x, thumb.y, thumb.w, thumb.h).transformedBy(placement).getCentre();
    return descriptor.horizontal ? centre.x : centre.y;
}

// ---------------------------------------------------------------------------
// Hit tests

bool QelSlider::hitTest(int x, int y)
{
    // The base leaves out the hit exclusions, then applies JUCE's rule.
    const bool base = QelControl::hitTest(x, y);
    // The role rule may narrow a hit but not create one. With clicks switched off for the
    // component itself, the base's answer stands.
    bool allowsClicks = true, allowsChildren = true;
    getInterceptsMouseClicks(allowsClicks, allowsChildren);
    if (!base || !allowsClicks || geometry->rangeRole == 0)
        return base;
    const Geometry& g = *geometry;
    // The two halves leave the dead band free between them. With the track middle at 40 and the
    // component at y = 0, role 1 takes y below 34.5 and role 2 takes y from 45.5 on.
    if (g.rangeRole == 1)
        return x >= 0 && y >= 0 && x < getWidth() && float(y) < g.track.y + g.track.h / 2 - g.deadBand / 2;
    if (g.rangeRole == 2)
    {
        const float t = g.track.y + g.track.h / 2 + g.deadBand / 2 - float(getY());
        return x >= 0 && t <= float(y) && x < getWidth() && y < getHeight();
    }
    return true;
}

bool QelSlider::hitTestActiveArea(juce::Point<float> p)
{
    juce::Path outline;
    outline.addRoundedRectangle(thumb.x, thumb.y, thumb.w, thumb.h, descriptor.cornerRadius);
    // Uses the placement the painter uses, so a leaning thumb is hit where it is drawn. The 1.0
    // below is the accuracy with which curves are flattened, not a margin round the thumb.
    outline.applyTransform(thumbPlacement(*geometry, true, thumb.x, thumb.w, thumb.h, float(getHeight())));
    return outline.contains(p, 1.0f);
}

// ---------------------------------------------------------------------------
// Mouse

QelControl::GranularityMode QelSlider::dragGranularity(const juce::ModifierKeys& m) const
{
    // Compares the whole set of keys, so shift and command together match neither case and get the
    // unmodified mode. Shift swaps the two modes: with the preference at 1 a plain drag is coarse
    // and a shift drag standard, otherwise the reverse.
    const int keys = m.withoutMouseButtons().getRawFlags();
    const bool coarsePref = granularityPref.load() == 1;
    if (keys == juce::ModifierKeys::commandModifier)
        return fine;
    if (keys == juce::ModifierKeys::shiftModifier)
        return coarsePref ? standard : coarse;
    return coarsePref ? coarse : standard;
}

void QelSlider::openPopup()
{
    // The flags are set before the animation starts, because the update pass reads popupPressed to
    // choose the size the thumb grows to.
    popupPressed = true;
    sliderPainter().valueTextShown = true;
    painter->animations[0].start();
    needsUpdate = true;
}

void QelSlider::closePopup()
{
    popupPressed = false;
    // An auxiliary text keeps the value text visible after the press has ended.
    sliderPainter().valueTextShown = auxTextShown;
    painter->animations[0].start();
    needsUpdate = true;
}

void QelSlider::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        if (handleMouseDown(event))
            return;
        // The start value is the one on display; the branches below either keep it or replace it
        // together with the anchor.
        dragStartValue.set(displayValue.load());
        if (handleAltClick(event.mods.getRawFlags()))
            return;
        const auto keys = event.mods.withoutMouseButtons();
        if (descriptor.controlStyle == 10 && (keys.isShiftDown() || keys.isCommandDown()) && !popupPressed)
            openPopup();
        // Grabbing the thumb changes no value, it just sets the anchor. A range slider treats an
        // event that began on another component the same way, so the thumb does not jump to it.
        if (hitTestActiveArea(event.position) || (event.originalComponent != this && geometry->rangeRole != 0))
        {
            dragAnchor = event.position;
            return;
        }
        // Command alone skips the scale marks and goes on to the jump.
        if (keys.getRawFlags() != juce::ModifierKeys::commandModifier)
        {
            const float along = descriptor.horizontal ? event.position.x : event.position.y;
            for (const auto& zone : descriptor.scaleMarks)
                if (zone.start < along && along < zone.end)
                {
                    setRealValue(false, zone.value);
                    // Read back from the parameter because zone.value is a real value, while the
                    // drag start is normalised.
                    if (parameter != nullptr)
                        dragStartValue.set(parameter->getValue());
                    dragAnchor = event.position;
                    return;
                }
        }
        // The thumb jumps to the mouse.
        const float centre = std::trunc(thumbCentreOnAxis());
        const juce::Point<float> anchor = descriptor.horizontal ? juce::Point<float>(centre, 0)
                                                                : juce::Point<float>(0, centre);
        juce::Point<float> delta = event.position - anchor;
        if (descriptor.horizontal)
            delta.y = 0;
        else
            delta.x = 0;
        // The value reached becomes the new start and the mouse the new anchor, so the following
        // drag does not count the jump a second time.
        dragStartValue.set(dragToValue(dragGranularity(event.mods), dragStartValue.get(), delta));
        dragAnchor = event.position;
    });
}

void QelSlider::mouseDrag(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        const float centre = thumbCentreOnAxis();
        const juce::Point<float> restart = descriptor.horizontal ? juce::Point<float>(centre, 0)
                                                                 : juce::Point<float>(0, centre);
        // Saved before the call below, so that a change of dragModifiers during it can be told
        // from a return for another reason; -1 stands for no modifiers recorded yet.
        const int before = dragModifiers.isValid() ? dragModifiers.get() : -1;
        if (dragModifiersChanged(event.mods.getRawFlags(), event.mouseWasDraggedSinceMouseDown(), restart))
        {
            // New modifiers: the drag goes on from the thumb centre.
            if (dragModifiers.isValid() && dragModifiers.get() != before)
                dragAnchor = restart;
            return;
        }
        // Without a start value from a press there is nothing to measure the drag from.
        if (!dragStartValue.isValid())
            return;
        const auto keys = event.mods.withoutMouseButtons();
        if (descriptor.controlStyle == 10 && (keys.isShiftDown() || keys.isCommandDown()) && !popupPressed
            && !auxTextShown)
            openPopup();
        const GranularityMode mode = dragGranularity(event.mods);
        // Fine drags count whole steps and move their anchor as they go; the other modes pass the
        // total distance from a fixed anchor.
        if (mode == fine)
        {
            fineDrag(event.position);
            return;
        }
        dragToValue(mode, dragStartValue.get(), event.position - dragAnchor);
    });
}

void QelSlider::fineDrag(juce::Point<float> position)
{
    const juce::Point<float> delta = position - dragAnchor;
    // Upwards increases on a vertical track.
    const float movement = descriptor.horizontal ? delta.x : -delta.y;
    if (movement == 0.0f || parameter == nullptr)
        return;
    const float origin = dragStartValue.get();
    // Begins on a fine step, so adding whole steps lands on steps again.
    const float r = snapToStep(index, fine, convertFrom0to1(index, origin));
    const auto next = nextStep(index, movement > 0, r);
    const float s = float(next.ratio.numerator) / float(next.ratio.denominator); // n carries the direction
    const float trackLength = descriptor.horizontal ? geometry->track.w : geometry->track.h;
    // The width of one step in pixels along the track, at the current value and in the direction
    // of movement.
    const float p = std::abs(convertTo0to1(index, next.value) - origin) * trackLength;
    // A step takes twice its width in mouse travel, and at least one pixel. On a 200 pixel track
    // with steps of 0.01, p is 2 and a step costs 4 pixels, so moving 9 gives round(2.25) = 2
    // steps.
    const float n = std::round(movement / std::max(2 * p, 1.0f));
    // Whole steps past an end would carry the drag origin outside the range
    // and pace the following steps wrongly: the value stops at the bound.
    const float w = std::clamp(r + n * s, descriptor.minValue, descriptor.maxValue);
    // The anchor stays where it was, so movements too small for a step add up over several events.
    if (n == 0.0f || w == r)
        return;
    setRealValue(false, w);
    // Start and anchor move together; updating one alone would count the same pixels twice or lose
    // the step just made.
    dragStartValue.set(parameter->getValue());
    dragAnchor = position;
}

void QelSlider::mouseUp(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // The popup stays open while the slider or one of its children has the focus, for instance
        // during typed entry.
        if (descriptor.controlStyle == 10 && doubleClickEntry == 1 && !hasKeyboardFocus(true))
            closePopup();
    });
    QelControl::mouseUp(event);
}

void QelSlider::focusLost(FocusChangeType cause)
{
    qelGuarded([&] {
        if (descriptor.controlStyle == 10)
            closePopup();
    });
    QelControl::focusLost(cause);
}

// ---------------------------------------------------------------------------
// Keys and texts

void QelSlider::handleArrowKey(const KeyRecord& record)
{
    // Opened before the base handles the key, so the popup is already growing when the value
    // changes.
    if (descriptor.controlStyle == 10 && ownsKeyboardFocus())
        openPopup();
    QelControl::handleArrowKey(record);
}

void QelSlider::setAuxText(juce::String text)
{
    if (descriptor.controlStyle != 10)
        return;
    // Just whether the text is empty matters here; the text itself is not kept. An open popup
    // keeps the value text shown even when the auxiliary text is cleared.
    auxTextShown = text.isNotEmpty();
    sliderPainter().valueTextShown = auxTextShown || popupPressed;
}

// ---------------------------------------------------------------------------
// Thumb

void QelSlider::updatePainterData()
{
    const bool style10 = descriptor.controlStyle == 10;
    bool textBuilt = false;
    if (textDirty.exchange(false) || getTypedText().isNotEmpty())
    {
        // Width and height are remembered for later passes, since the text is not measured again
        // while the thumb is still animating.
        textWidth = buildValueText().width;
        const auto& text = painterStaged().textData;
        textHeight = text ? jointBounds(text->primary).height() : 0.0f;
        textBuilt = true;
        if (style10)
        {
            const juce::String name = juce::String::fromUTF8(descriptor.name != nullptr ? descriptor.name : "");
            const float real = snapToStep(index, standard, getRealValue());
            setTooltipText(name + ": " + juce::String::fromUTF8(formatValueText(index, real).first.c_str()));
        }
    }
    auto& animation = painter->animations[0];
    // At rest the thumb is left alone. New text in style 10 is an exception, because the popup's
    // size follows from the text.
    if (animation.stepping() || (style10 && textBuilt))
    {
        const Geometry& g = *geometry;
        const float v = displayValue.load();
        float w = g.defaultThumbWidth, h = g.defaultThumbHeight;
        if (style10 && (popupPressed || auxTextShown))
        {
            // The popup fits its text: radius 3 and a text 30 by 10 give a width of 6 + 30 = 36
            // and a height of 19, the minimum.
            w = std::max(descriptor.cornerRadius + 2, 6.0f) + textWidth;
            h = std::max(textHeight + 6, 19.0f);
        }
        float x, y;
        if (descriptor.horizontal)
        {
            // Subtracting half the width turns the centre into a left edge: v = 0.25 on a track of
            // 200 from 10, with a thumb 20 wide, gives 50 + 10 - 10 = 50. The y is centred on 0
            // because the placement adds the track's middle.
            x = (descriptor.reversed ? 1 - v : v) * g.track.w + g.track.x - w / 2;
            y = -h / 2;
            if (style10)
            {
                const float m = std::min(g.track.x, descriptor.bounds.width - (g.track.x + g.track.w));
                const float need = focusRing->get().inset + w / 2;
                if (m < need)
                    x += (v - 0.5f) * -2 * (need - m);
            }
        }
        else
        {
            x = -w / 2;
            // Screen y grows downwards, so v = 1 sits at the top of the track.
            y = (1 - v) * g.track.h + g.track.y - h / 2;
        }
        // The shorter time keeps the thumb closer to the mouse during a drag.
        const float duration = dragStarted ? 50.0f : 100.0f;
        if (animation.durationMs.load() != duration)
            animation.setDuration(duration);
        // Centre and size are eased separately and the corner is worked out from them, so a
        // growing popup spreads evenly from its middle.
        const float cx = animation.follow(thumb.x + thumb.w / 2, x + w / 2);
        const float cy = animation.follow(thumb.y + thumb.h / 2, y + h / 2);
        const float nw = animation.follow(thumb.w, w);
        const float nh = animation.follow(thumb.h, h);
        thumb = {cx - nw / 2, cy - nh / 2, nw, nh};
        // Stored before the signal, so listeners find the new thumb both here and in the painter.
        sliderPainter().thumb.store(thumb);
        thumbMoved.emit();
    }

    // Done on every pass, also with the thumb at rest, because the placement of role 1 depends on
    // the height and a resize moves it.
    sliderPainter().componentHeight = float(getHeight());
    const auto placement = thumbPlacement(*geometry, true, thumb.x, thumb.w, thumb.h, float(getHeight()));
    const int scheme = painterStaged().colourScheme;
    uint32_t colour = qelControlColourFromChannels(scheme == 1 ? descriptor.darkColour : descriptor.lightColour)
                      | 0xFF000000u;
    const bool style11 = descriptor.controlStyle == 11;
    if (style11)
        colour = controlTextColour(descriptor, scheme, painterStaged().dimmed);
    const Rect t = thumb;
    const float cornerRadius = descriptor.cornerRadius;
    focusRing->modify([&](QelFocusRing::Data& d) {
        if (style11)
            d.shape = 3;
        // The ring gets the untransformed thumb rectangle plus the placement, and so leans along
        // with the thumb.
        d.transform = {placement.mat00, placement.mat01, placement.mat02,
                       placement.mat10, placement.mat11, placement.mat12};
        // Read after style 11 has set the shape to 3, which raises the rectangle by one unit.
        d.setRect(t.x, d.shape == 3 ? t.y - 1 : t.y, t.w, t.h);
        d.cornerRadius = cornerRadius;
        // Splits ARGB into red, green, blue and alpha from 0 to 1: 0xFF800000 becomes about 0.5,
        // 0, 0, 1.
        d.colour = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                    float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        d.valid = true;
    });
}

// ---------------------------------------------------------------------------
// Painter

QelSlider::ControlPainter::ControlPainter(QelSlider* slider, const ParamDescriptor* descriptor,
                                          std::shared_ptr<const Geometry> geometry_)
    : Painter(slider, 7, descriptor, slider->displayValue.load())
    , geometry(std::move(geometry_))
{
}

void QelSlider::ControlPainter::paintControl(SkCanvas* canvas, const Data& d)
{
    // One atomic load for the whole paint, so the placement, the body and the text use the same
    // rectangle even if the slider moves the thumb meanwhile.
    const Rect t = thumb.load();
    const ParamDescriptor& desc = *descriptor;
    const int style = desc.controlStyle;
    // The alpha is stripped so that each use below can OR in its own.
    const uint32_t accent = qelControlColourFromChannels(d.colourScheme == 1 ? desc.darkColour : desc.lightColour)
                            & 0x00FFFFFFu;
    const SkRect thumbRect = SkRect::MakeXYWH(t.x, t.y, t.w, t.h);
    const SkRRect shape = SkRRect::MakeRectXY(thumbRect, desc.cornerRadius, desc.cornerRadius);
    const float componentHeight = this->componentHeight.load();

    const int saved = canvas->getSaveCount();
    canvas->save();
    // From here on drawing is in the thumb's own coordinates; the text leans with it too.
    canvas->concat(toSkMatrix(thumbPlacement(*geometry, true, t.x, t.w, t.h, componentHeight)));

    // Style 11 has no shadow or body, just its text and a line.
    if (style != 11)
    {
        float radius = 6;
        uint32_t shadow = 0x26000000u;
        if (style == 1)
        {
            radius = 0;
            shadow = accent | 0x1A000000u;
        }
        else if (style == 10)
        {
            radius = 2;
            shadow = d.colourScheme == 1 ? 0xB2000000u : 0x47000000u;
        }
        SkPaint shade;
        shade.setAntiAlias(true);
        shade.setColor(shadow);
        // A radius of 0, as in style 1, leaves the shade as a sharp, faintly tinted shape.
        if (radius > 0)
            shade.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(radius)));
        canvas->drawRRect(shape, shade);

        SkPaint body;
        body.setAntiAlias(true);
        if (style == 1)
        {
            // Clears the shade inside the shape first; the body is about 75 percent opaque and the
            // shade would otherwise show through it.
            body.setBlendMode(SkBlendMode::kClear);
            canvas->drawRRect(shape, body);
            SkPaint outline;
            outline.setAntiAlias(true);
            outline.setStyle(SkPaint::kStroke_Style);
            outline.setStrokeWidth(1);
            outline.setColor(accent | 0xBF000000u);
            canvas->drawRRect(shape, outline);
            const uint32_t window = node != nullptr ? node->getColour(QelColourId::window) : 0u;
            // The same paint is used again for the body, so the clear mode has to be replaced or
            // the body would erase instead of fill. Drawn after the outline, the body covers the
            // stroke's inner half.
            body.setBlendMode(SkBlendMode::kSrcOver);
            body.setColor((window & 0x00FFFFFFu) | 0xBF000000u);
        }
        else
            body.setColor(accent | 0xFF000000u);
        canvas->drawRRect(shape, body);
    }

    if (d.textData)
    {
        TextRunList& text = const_cast<TextRunList&>(d.textData->primary); // drawing only reads it
        const float width = jointBounds(text).width();
        if (style == 11)
        {
            const float boxWidth = std::max(0.0f, geometry->track.x + geometry->track.w);
            drawTextRunList(text, canvas, t.x, t.y, boxWidth, t.h, 1.0f);
            const uint32_t lineColour = QelControl::controlTextColour(desc, d.colourScheme, d.dimmed);
            SkPaint line;
            line.setAntiAlias(true);
            line.setStyle(SkPaint::kStroke_Style);
            line.setStrokeWidth(3);
            line.setColor(lineColour);
            const float y = t.y + t.h / 2 - 0.5f;
            // The line fills the room the text leaves: with a box 100 wide and a text of 30, it
            // runs from 8.25 to 66, measured from t.x.
            canvas->drawLine(t.x + 8.25f, y, t.x + boxWidth - width - 4, y, line);
        }
        else if (style == 10)
        {
            // Waits until the growing thumb is wide enough, so the text does not stick out during
            // the animation.
            if (valueTextShown.load() && t.w >= width)
                drawTextRunList(text, canvas, t.x, t.y, t.w, t.h, 1.0f);
        }
        else if (width > t.w)
        {
            canvas->save();
            canvas->clipRRect(shape, true);
            // Text wider than the thumb is centred on it and cut at its outline: 30 on a thumb of
            // 20 starts 5 units to the left.
            drawTextRunList(text, canvas, t.x - (width - t.w) / 2, t.y, width, t.h, 1.0f);
            canvas->restore();
        }
        else
            drawTextRunList(text, canvas, t.x, t.y, t.w, t.h, 1.0f);
    }
    canvas->restoreToCount(saved);
}
