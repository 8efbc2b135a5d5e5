/*
 * Lets the user pick one of a few discrete values by mouse or key and draws the choice as an
 * outline or a switch knob. Input handlers change the parameter; updatePainterData then reads the
 * value back, moves the highlight towards that value's button and hands it to the painter and the
 * focus ring. Painting works from the atomic highlight, the fixed geometry and the data passed in,
 * so it does not touch the toggle itself. A press stores the value in dragStartValue, and the
 * release compares against it to decide on a flip. Return and arrow keys open a gesture on key
 * down that handleKeyUp closes.
 */
#include "framework/widgets/controls/QelToggle.h"

#include "framework/widgets/controls/QelControlGrid.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "framework/widgets/controls/QelIndexedControl.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <cmath>

namespace
{
// The right and bottom edges are excluded, so two buttons that share an edge never both hold the
// same point.
bool inside(const QelToggle::Rect& r, juce::Point<float> p)
{
    return r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;
}

std::shared_ptr<const QelToggle::Geometry> makeGeometry(const ParamDescriptor& d, const std::vector<ProductRect>& rects)
{
    auto g = std::make_shared<QelToggle::Geometry>();
    g->descriptor = &d;
    g->hasValueLabels = d.controlKind == 7 && d.controlStyle != 7;
    // Panel coordinates become toggle coordinates: a button at x 110 in a control whose bounds
    // start at x 100 is stored at x 10.
    for (const ProductRect& r : rects)
        g->buttons.push_back({r.x - d.bounds.x, r.y - d.bounds.y, r.width, r.height});
    return g;
}

// Width and height stop at 0, so a rectangle smaller than twice the inset collapses instead of
// turning negative.
QelToggle::Rect inset(const QelToggle::Rect& r, float by)
{
    return {r.x + by, r.y + by, std::max(0.0f, r.w - 2 * by), std::max(0.0f, r.h - 2 * by)};
}

SkRect toSkRect(const QelToggle::Rect& r) { return SkRect::MakeXYWH(r.x, r.y, r.w, r.h); }
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelToggle::Options QelToggle::makeOptions(const ParamDescriptor& d)
{
    Options o;
    o.entryMode = entrySingleKeystroke;
    o.gestureOnPress = true;
    o.ignoreKeyRepeat = true;
    o.addTapFlags(d);
    return o;
}

QelToggle::QelToggle(QelAudioParameter* parameter, unsigned index, std::vector<ProductRect> buttons)
    : QelToggle(parameter, index, std::move(buttons), paramDescriptors.at(index))
{
}

QelToggle::QelToggle(QelAudioParameter* parameter, unsigned index, std::vector<ProductRect> buttons,
                     const ParamDescriptor& row)
    : QelControl(parameter, index, makeOptions(row), row)
    , geometry(makeGeometry(row, buttons))
{
    if (!geometry->hasValueLabels)
        focusRing->modify([](QelFocusRing::Data& d) {
            d.dashLength = 3;
            d.gapLength = 2;
            d.inset = 2;
        });
    auto kindPainter = std::make_shared<ControlPainter>(this, &row, geometry);
    if (geometry->hasValueLabels)
    {
        // The labels are built before installPainter, while the painter is still known only to
        // this constructor; afterwards valueLabels belongs to the render thread.
        const Painter::Data& staged = painterStaged();
        kindPainter->buildValueLabels(staged.language, staged.colourScheme, staged.dimmed);
    }
    kindPainter->animations[0].setDuration(75.0f);
    installPainter(kindPainter);
    finishConstruction();
}

QelToggle::ControlPainter& QelToggle::togglePainter() const
{
    return static_cast<ControlPainter&>(*painter);
}

// ---------------------------------------------------------------------------
// Values

int QelToggle::currentButton() const
{
    return buttonOf(getRealValue());
}

int QelToggle::buttonOf(float r) const
{
    // Must come before the conversion to int, which is undefined for NaN and infinity.
    if (!std::isfinite(r))
        return -1;
    // The fraction is dropped, not rounded: 1.9 belongs to button 1. Values between -1 and 0
    // truncate to zero and belong to button 0.
    const float i = std::trunc(r);
    return i >= 0.0f && i < float(geometry->buttons.size()) ? int(i) : -1;
}

int QelToggle::buttonAt(juce::Point<float> point) const
{
    const auto& buttons = geometry->buttons;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (inside(buttons[i], point))
            return int(i);
    return -1;
}

// Adds one grid step, given as a ratio, to the held value. With a step of 1/1 and a range of 0 to
// 1, 0 goes to 1, and 1 goes to 2, which is past the maximum and wraps to 0. That wrap is what
// makes this a flip for two-value parameters.
void QelToggle::advanceValue()
{
    const float r = heldRealValue();
    const StepRatio step = stepRatio(index, standard, r);
    float next = r + float(step.numerator) / float(step.denominator);
    if (next > descriptor.maxValue)
        next = paramMinValues.at(index);
    setRealValue(false, next);
}

void QelToggle::selectButtonAt(juce::Point<float> point)
{
    const int i = buttonAt(point);
    if (i >= 0)
        setRealValue(false, float(i));
}

// ---------------------------------------------------------------------------
// Mouse

void QelToggle::mouseMove(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        const int i = buttonAt(event.position);
        // The text changes only over a button that has a tooltip of its own; elsewhere the last
        // text set stays.
        if (i >= 0 && size_t(i) < descriptor.valueTooltips.size())
            setTooltipText(juce::String::fromUTF8(descriptor.valueTooltips[size_t(i)]));
        tooltipMouseMove(hitTestActiveArea(event.position), tooltipsEnabled.load());
    });
}

void QelToggle::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        if (handleMouseDown(event))
            return;
        // The parameter's value, not the display that follows it on the
        // editor's next tick: the release flips only when the press changed
        // nothing, and a value just set (an Alt-click reset, a key) is what
        // the press must be compared with.
        dragStartValue.set(currentNormalised());
        if (handleAltClick(event.mods.getRawFlags()))
            return;
        // A press on the button of the held value leaves the value alone. dragStartValue then
        // still matches at the release, which is the condition for a flip there.
        const int i = buttonOf(heldRealValue());
        if (i >= 0 && inside(geometry->buttons[size_t(i)], event.position))
            return; // the release may flip it
        // With style 7 a press outside the current button advances the value wherever it lands;
        // the other styles need a button under the mouse.
        if (descriptor.controlStyle == 7)
            advanceValue();
        else
            selectButtonAt(event.position);
    });
}

void QelToggle::mouseDrag(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // Positions in a gap between buttons change nothing, so the last button passed stays
        // selected.
        if (!dragModifiersChanged(event.mods.getRawFlags(), true, {0, 0}))
            selectButtonAt(event.position);
    });
}

void QelToggle::mouseUp(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // This return leaves only the lambda; QelControl::mouseUp below still runs.
        if (!dragging)
            return;
        // A click that gave the control its keyboard focus only focuses it.
        const bool flips = descriptor.numSteps == 2.0f && !event.mouseWasDraggedSinceMouseDown()
                           && dragStartValue.isValid() && dragStartValue.get() == currentNormalised()
                           && mouseDownTime - double(focusClickTime) > 50.0;
        if (flips && buttonAt(event.mouseDownPosition) >= 0)
            advanceValue();
    });
    QelControl::mouseUp(event);
}

void QelToggle::resized()
{
    qelGuarded([this] { updateAnimation(true); });
}

// ---------------------------------------------------------------------------
// Keys

bool QelToggle::handleKeyDown(const KeyRecord& record)
{
    if (record.key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // The gesture opened here stays open until handleKeyUp sees Return released, so the change
        // made by advanceValue falls inside it.
        if (parameter != nullptr)
            parameter->beginGesture(QelAudioParameter::sourceKeyboard);
        advanceValue();
        return true;
    }
    return QelControl::handleKeyDown(record);
}

bool QelToggle::handleKeyUp(const KeyRecord& record)
{
    const int code = record.key.getKeyCode();
    if (code != juce::KeyPress::returnKey && !qelIsArrowKey(code))
        return false;
    // The count is checked because a release can arrive without a gesture open, for example when
    // the key went down before this control had the focus. The key still counts as handled.
    if (parameter != nullptr && parameter->getGestureCount(QelAudioParameter::sourceKeyboard) >= 1)
        parameter->endGesture(QelAudioParameter::sourceKeyboard);
    return true;
}

void QelToggle::handleArrowKey(const KeyRecord& record)
{
    if (parameter == nullptr)
        return;
    // A held arrow key sends repeats but only one release, so only the first press may open a
    // gesture; otherwise begins and ends would not balance.
    if (!record.repeat)
        parameter->beginGesture(QelAudioParameter::sourceKeyboard);
    const int code = record.key.getKeyCode();
    const bool downOrLeft = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    if (descriptor.controlKind == 8)
    {
        downOrLeft ? stepDown(record) : stepUp(record);
        return;
    }
    if (descriptor.numSteps == 2.0f)
    {
        // With two values every arrow key leads to the other one, whatever its direction.
        advanceValue();
        return;
    }
    // Spatial: towards the neighbouring value whose button lies on the key's
    // side of the current one. A value without a button leaves the key
    // without effect; a neighbour without one counts as the end of the range.
    const auto& buttons = geometry->buttons;
    const int i = currentButton();
    if (i < 0)
        return;
    const float r = std::trunc(getRealValue());
    // At either end of the range p or n falls back to i itself, whose score is 0 because its
    // distance to itself is 0.
    const int p = r <= descriptor.minValue || i == 0 ? i : i - 1;
    const int n = r >= descriptor.maxValue || i + 1 >= int(buttons.size()) ? i : i + 1;
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    const float side = (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey) ? 1.0f : -1.0f;
    auto centre = [&](int b) {
        const Rect& rect = buttons[size_t(b)];
        return vertical ? rect.y + rect.h / 2 : rect.x + rect.w / 2;
    };
    // Gives 1 for a button on the key's side, -1 for one on the opposite side and 0 when the
    // centres differ by at most 1 along the key's axis.
    auto score = [&](int b) {
        const float away = (centre(b) - centre(i)) * side;
        return away > 1.0f ? 1 : away < -1.0f ? -1 : 0;
    };
    const int previous = score(p), next = score(n);
    // In a row with centres 10, 30 and 50, Right at the middle button scores -1 and 1 and steps
    // up. Left at the first button scores 0 and -1, so nothing happens. Up in the same row scores
    // 0 twice, and the equal scores fall through to the plain rule: down or left steps down, the
    // others step up.
    if (previous != next)
    {
        if (previous == 1)
            stepDown(record);
        else if (next == 1)
            stepUp(record);
    }
    else if (downOrLeft)
        stepDown(record);
    else
        stepUp(record);
}

// ---------------------------------------------------------------------------
// Highlight

void QelToggle::updatePainterData()
{
    const int i = currentButton();
    // A value without a button leaves the highlight and the focus ring where they were.
    if (i < 0)
        return;
    Rect target = geometry->buttons[size_t(i)];
    if (descriptor.controlStyle == 7)
        target = inset(target, 2.25f);
    // Each coordinate is computed from its own previous value, so highlight has to persist between
    // calls.
    const auto& animation = painter->animations[0];
    highlight = {animation.follow(highlight.x, target.x), animation.follow(highlight.y, target.y),
                 animation.follow(highlight.w, target.w), animation.follow(highlight.h, target.h)};
    // Stored as one unit, so the render thread cannot combine the x of one step with the width of
    // another.
    togglePainter().highlight.store(highlight);

    const uint32_t accent = QelControl::accentOf(descriptor, painterStaged().colourScheme);
    // For kind 8 the ring is grown by 1 on each side, the same rectangle that paintControl
    // strokes.
    const Rect ring = descriptor.controlKind == 8
                          ? Rect{highlight.x - 1, highlight.y - 1, std::max(0.0f, highlight.w + 2),
                                 std::max(0.0f, highlight.h + 2)}
                          : highlight;
    const float cornerRadius = descriptor.cornerRadius;
    focusRing->modify([&](QelFocusRing::Data& d) {
        d.setRect(ring.x, d.shape == 3 ? ring.y - 1 : ring.y, ring.w, ring.h);
        d.cornerRadius = cornerRadius;
        // Splits the packed accent into red, green and blue from 0 to 1, so a byte of 0x80 becomes
        // 0.502. The accent's own alpha is ignored.
        d.colour = {float((accent >> 16) & 0xFF) / 255.0f, float((accent >> 8) & 0xFF) / 255.0f,
                    float(accent & 0xFF) / 255.0f, 1.0f};
        d.valid = true;
    });
}

// ---------------------------------------------------------------------------
// Painter

QelToggle::ControlPainter::ControlPainter(QelToggle* toggle, const ParamDescriptor* descriptor,
                                          std::shared_ptr<const Geometry> geometry_)
    : Painter(toggle, 7, descriptor, toggle->displayValue.load())
    , geometry(std::move(geometry_))
{
}

void QelToggle::ControlPainter::buildValueLabels(int language, int colourScheme, bool dimmed)
{
    valueLabels.clear();
    const unsigned index = unsigned(descriptor->index);
    QeDrawingLayer first;
    QelIndexedControl::loadValueDrawing(first, drawing, index, 0, language, colourScheme);
    if (first.empty())
        return;
    const uint32_t text = QelControl::controlTextColour(*descriptor, colourScheme, dimmed);
    // Only the alpha byte of the text colour is used, as the opacity of the whole drawing: 0x80
    // gives about 0.5.
    const float opacity = float(text >> 24) / 255.0f;
    for (int i = 0; i < int(descriptor->numSteps); ++i)
    {
        QeDrawingLayer layer;
        QelIndexedControl::loadValueDrawing(layer, drawing, index, i, language, colourScheme);
        layer.opacity = opacity;
        valueLabels.push_back(std::move(layer));
    }
}

void QelToggle::ControlPainter::paintControl(SkCanvas* canvas, const Data& d)
{
    const auto& buttons = geometry->buttons;
    if (buttons.empty())
        return;
    const ParamDescriptor& desc = *descriptor;
    const uint32_t accent = QelControl::accentOf(desc, d.colourScheme);
    const Rect h = highlight.load();

    if (desc.controlStyle != 7)
    {
        // exchange reads and clears the flag in one step, so a request that arrives during the
        // rebuild stays set for the next paint.
        if (geometry->hasValueLabels && pathsDirty.exchange(false))
            buildValueLabels(d.language, d.colourScheme, d.dimmed);
        for (size_t i = 0; i < valueLabels.size() && i < buttons.size(); ++i)
        {
            SkRect bounds = SkRect::MakeEmpty();
            for (const QeDrawingElement& e : valueLabels[i].elements)
            {
                // An element without a positive width and height is measured by its path instead;
                // empty boxes do not enlarge the label's bounds.
                const SkRect box = e.bounds.width > 0 && e.bounds.height > 0
                                       ? SkRect::MakeXYWH(e.bounds.x, e.bounds.y, e.bounds.width, e.bounds.height)
                                       : e.path.getBounds();
                if (!box.isEmpty())
                    bounds.join(box);
            }
            const Rect& b = buttons[i];
            canvas->save();
            // Position and size of the button are rounded before centring: for a button at x 10.3,
            // 40.4 wide, and a label 20 wide, the shift is 10 + (40 - 20) / 2 = 20.
            canvas->translate(std::round(b.x) + (std::round(b.w) - bounds.width()) / 2,
                              std::round(b.y) + (std::round(b.h) - bounds.height()) / 2);
            valueLabels[i].draw(canvas);
            canvas->restore();
        }
        SkPaint stroke;
        stroke.setAntiAlias(true);
        stroke.setStyle(SkPaint::kStroke_Style);
        stroke.setStrokeWidth(2.0f);
        stroke.setColor((accent & 0x00FFFFFFu) | 0xBF000000u);
        const Rect r = desc.controlKind == 8 ? Rect{h.x - 1, h.y - 1, h.w + 2, h.h + 2} : h;
        canvas->drawRRect(SkRRect::MakeRectXY(toSkRect(r), desc.cornerRadius, desc.cornerRadius), stroke);
        return;
    }

    // The switch: a knob sliding between a ring mark (off) and a bar mark (on).
    if (buttons.size() < 2)
        return;
    // The marks are inset by 4.25 and the knob by 2.25, so on a button 20 wide the ring's radius
    // is 5.75 inside a resting knob of radius 7.75.
    const Rect b0 = inset(buttons[0], 4.25f);
    const Rect b1 = inset(buttons[1], 4.25f);
    const SkPoint knobCentre = SkPoint::Make(h.x + h.w / 2, h.y + h.h / 2);
    const float knobRadius = h.w / 2;
    const SkPoint ringCentre = SkPoint::Make(b0.x + b0.w / 2, b0.y + b0.h / 2);
    const SkRect bar = SkRect::MakeXYWH(b1.x + (b1.w - 1) / 2, b1.y + 0.25f, 1.0f, b1.h - 0.5f);

    SkPaint fill;
    fill.setAntiAlias(true);
    SkPaint ring;
    ring.setAntiAlias(true);
    ring.setStyle(SkPaint::kStroke_Style);
    ring.setStrokeWidth(0.75f);
    // The colours follow the value, not the knob's position, so they change at once while the knob
    // is still sliding. Any value other than exactly 1 is drawn as off.
    if (convertFrom0to1(desc.index, d.value) != 1.0f)
    {
        const juce::Colour a(accent);
        const uint32_t off = juce::Colour::fromHSV(a.getHue(), a.getSaturation() / 5,
                                                   d.colourScheme == 1 ? 0.25f : 0.8f, 1.0f)
                                 .getARGB();
        fill.setColor(off);
        canvas->drawCircle(knobCentre, knobRadius, fill);
        canvas->drawRect(bar, fill);
        // Clear mode erases along the stroke instead of painting, so the ring is cut out of the
        // knob and has to be drawn after it.
        ring.setBlendMode(SkBlendMode::kClear);
        canvas->drawCircle(ringCentre, b0.w / 2, ring);
    }
    else
    {
        fill.setColor(accent | 0xFF000000u);
        canvas->drawCircle(knobCentre, knobRadius, fill);
        ring.setColor((accent & 0x00FFFFFFu) | 0x80000000u);
        canvas->drawCircle(ringCentre, b0.w / 2, ring);
        // The bar is drawn last, in white at about 85 percent, so that it shows on top of the
        // knob.
        fill.setColor(0xD9FFFFFFu);
        canvas->drawRect(bar, fill);
    }
}
