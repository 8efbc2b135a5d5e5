/*
 * Joins two sliders into one control and draws the bar and connectors between their thumbs. Thumb
 * signals, presses and focus loss just set the dirty flag; updateAnimation then updates both
 * sliders, rebuilds the painter's record and the focus ring from their thumb positions, and
 * publishes the record for paint to read. Arrow keys and key releases are passed on to both
 * sliders, so that their values and gestures keep in step.
 */
#include "framework/widgets/controls/QelRangeControl.h"

#include "framework/widgets/controls/QelGuarded.h"

#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>

namespace
{
// juce::Colour's overlay rule: `over` laid over `base`.
uint32_t overlaid(uint32_t base, uint32_t over)
{
    return juce::Colour(base).overlaidWith(juce::Colour(over)).getARGB();
}

uint32_t withAlpha(uint32_t argb, uint32_t alpha)
{
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelRangeControl::QelRangeControl(QelAudioParameter* lowParameter, unsigned lowIndex, QelAudioParameter* highParameter,
                                 unsigned highIndex)
    : QelRangeControl(lowParameter, lowIndex, highParameter, highIndex, paramDescriptors.at(lowIndex),
                      paramDescriptors.at(highIndex))
{
}

QelRangeControl::QelRangeControl(QelAudioParameter* lowParameter, unsigned lowIndex, QelAudioParameter* highParameter,
                                 unsigned highIndex, const ParamDescriptor& lowRow, const ParamDescriptor& highRow)
    : QelFocusRing(lowIndex)
    , low(std::make_shared<QelSlider>(lowParameter, lowIndex, QelSlider::rangeLow, unsigned(lowRow.sliderSize),
                                      lowRow))
    , high(std::make_shared<QelSlider>(highParameter, highIndex, QelSlider::rangeHigh, unsigned(highRow.sliderSize),
                                       highRow))
{
    addKeyListener(this);
    // The low slider's setting decides for the pair, since both are stepped by the same key event.
    ignoreRepeats = low->options.ignoreKeyRepeat;
    focusRing->modify([](QelFocusRing::Data& d) { d.inset = 2.5f; });

    addAndMakeVisible(*low);
    addAndMakeVisible(*high);

    low->thumbMoved.connect(&QelRangeControl::markDirty, this);
    high->thumbMoved.connect(&QelRangeControl::markDirty, this);
    low->enablementChangedSignal.connect(&QelRangeControl::updateMouseInterception, this);
    high->enablementChangedSignal.connect(&QelRangeControl::updateMouseInterception, this);
    // The signals report later changes only, so the starting state is applied here.
    updateMouseInterception();

    // A press on the control's own area (the dead band) reaches both sliders,
    // which then drag together.
    addMouseListener(low.get(), false);
    // False limits the listening to this component's own events. With true, a press on one slider
    // would also be sent to the other one and move both.
    addMouseListener(high.get(), false);

    setWantsKeyboardFocus(true);
    // Shares ownership of the low slider's painter, because paint uses its layers and may still
    // run after the slider has let go of it.
    painter = std::make_shared<Painter>(scaffold.get(), low->painter);
    setPainter(painter);
    updateAnimation(true);
}

QelRangeControl::~QelRangeControl()
{
    // The listener lists hold plain pointers, and the sliders may be destroyed before the
    // component base, so they are taken out while they still exist.
    removeKeyListener(this);
    removeMouseListener(low.get());
    removeMouseListener(high.get());
}

void QelRangeControl::updateMouseInterception()
{
    // isEnabled() is false when the slider or any ancestor is disabled.
    const bool enabled = low->isEnabled() && high->isEnabled();
    // With both arguments false the clicks pass through this component and its children to
    // whatever lies behind.
    setInterceptsMouseClicks(enabled, enabled);
}

void QelRangeControl::resized()
{
    const QelSlider::Rect& track = low->geometry->track;
    const float c = track.y + track.h / 2;
    // Cut to a whole pixel so that the halves meet without a gap: a track at y 20 with height 5
    // has its middle at 22.5, so the low slider gets rows 0 to 21 and the high one starts at 22.
    const int m = int(c);
    low->setBounds(0, 0, getWidth(), std::max(m, 0));
    // The height is kept from going negative when the control is shorter than the track's middle.
    high->setBounds(0, m, getWidth(), std::max(getHeight() - m, 0));
}

// ---------------------------------------------------------------------------
// Mouse

void QelRangeControl::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        if (event.mods.isPopupMenu())
        {
            qelPassMouseDownToParent(*this, event);
            return;
        }
        // Marked dirty only when the state really changes; a popup press returns above and never
        // sets it, so its release changes nothing either.
        if (!pressed.exchange(true))
            dirty = true;
    });
}

void QelRangeControl::mouseUp(const juce::MouseEvent&)
{
    if (pressed.exchange(false))
        dirty = true;
}

// ---------------------------------------------------------------------------
// Keys and focus

bool QelRangeControl::handleKeyDown(const KeyRecord& record)
{
    const juce::KeyPress& key = record.key;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        qelGiveFocusToEditor(*this);
        return true;
    }
    if (qelIsArrowKey(code))
    {
        // Both results are ignored and the key counts as taken even if neither slider moved.
        // QelKeyHandler then records it as held, which is what brings its release to handleKeyUp.
        low->handleArrowKey(record);
        high->handleArrowKey(record);
        return true;
    }
    if (code == juce::KeyPress::tabKey)
    {
        // Shift alone goes backwards; Tab with no modifier or with any other combination, such as
        // Ctrl and Shift, goes forwards.
        const int keys = key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
        moveKeyboardFocusToSibling(keys != juce::ModifierKeys::shiftModifier);
        return true;
    }
    if (key.getTextCharacter() == '`' || code == '`')
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

bool QelRangeControl::handleKeyUp(const KeyRecord& record)
{
    // Both sliders hear every release: each closes its own keyboard gesture.
    const bool lowTook = low->handleKeyUp(record);
    // Called before the results are joined: with both calls inside the || the high slider would
    // miss the release whenever the low one took it.
    const bool highTook = high->handleKeyUp(record);
    return lowTook || highTook;
}

void QelRangeControl::focusGained(FocusChangeType cause)
{
    // Focus arrives by a click or the Tab key; asked for directly, it goes on
    // to the window.
    if (cause == focusChangedDirectly)
        qelGuarded([&] { qelGiveFocusToEditor(*this); });
}

void QelRangeControl::focusLost(FocusChangeType)
{
    // An arrow key still held gets its handleKeyUp now, since its real release will go to another
    // component.
    releaseAllKeys();
    dirty = true;
}

std::unique_ptr<juce::ComponentTraverser> QelRangeControl::createKeyboardFocusTraverser()
{
    // Only while this component itself has the focus does the order lead into the sliders. Once a
    // slider has it, the parent's order applies, or JUCE's default one when there is no parent.
    if (hasKeyboardFocus(false))
        return std::make_unique<QelKeyboardFocusTraverser>(*low, *high);
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return std::make_unique<juce::KeyboardFocusTraverser>();
}

// ---------------------------------------------------------------------------
// Per-frame update

bool QelRangeControl::updateAnimation(bool force, bool showing)
{
    // Taken and cleared before the sliders update, so a thumb move they signal meanwhile is kept
    // for the next frame.
    const bool wasDirty = dirty.exchange(false);
    // Focus on the control itself forces a rebuild at every update; the flag set in focusLost
    // gives one more after it has gone.
    force = force || hasKeyboardFocus(false);
    const bool lowChanged = low->updateAnimation(force, low->showsWithin(showing));
    // Each result goes into its own variable, so a change in the low slider cannot skip the update
    // of the high one. Both must be done before the thumb centres are read below.
    const bool highChanged = high->updateAnimation(force, high->showsWithin(showing));
    const bool changed = force || lowChanged || highChanged || wasDirty;
    const QelControlPainterData& lowData = low->painter->mover.staged;
    if (changed)
    {
        const juce::Point<float> lowCentre = low->getThumbCentre();
        const juce::Point<float> highCentre = high->getThumbCentre();
        const QelSlider::Geometry& g = *low->geometry;
        // The dead band is centred on the track: track y 20, height 5 and a band of 9 give a top
        // of 18 and a bottom of 27.
        const float t = g.track.y + g.track.h / 2 - g.deadBand / 2;
        const float d = g.deadBand;
        const ParamDescriptor& row = low->descriptor;
        const uint32_t accent =
            qelControlColourFromChannels(lowData.colourScheme == 1 ? row.darkColour : row.lightColour);

        Painter::Data& data = painter->mover.staged;
        data.lowCentre[0] = lowCentre.x;
        data.lowCentre[1] = lowCentre.y;
        data.highCentre[0] = highCentre.x;
        data.highCentre[1] = highCentre.y;
        data.bar[0] = lowCentre.x;
        data.bar[1] = t;
        data.bar[2] = highCentre.x;
        data.bar[3] = t + d;
        data.colour = accent | 0xFF000000u;

        focusRing->modify([&](QelFocusRing::Data& ring) {
            // With the thumbs at the same x, or the high one left of the low one, the bar has no
            // width to surround and the ring is switched off.
            if (highCentre.x > lowCentre.x)
            {
                ring.setRect(lowCentre.x, ring.shape == 3 ? t - 1 : t, highCentre.x - lowCentre.x, d);
                ring.cornerRadius = 0;
                ring.colour = {float((accent >> 16) & 0xFF) / 255.0f, float((accent >> 8) & 0xFF) / 255.0f,
                               float(accent & 0xFF) / 255.0f, 1.0f};
                ring.valid = true;
            }
            else
                ring.valid = false;
        });
        // Published once the record is complete, and before the scaffold is marked, so the repaint
        // asked for finds the new data.
        painter->mover.publish();
        scaffold->dirty = true;
    }
    // JUCE keeps the alpha in 8 bits and calls alphaChanged only when they change.
    setAlpha(1.0f - 0.6f * std::clamp(lowData.inactiveAmount, 0.0f, 1.0f));
    return changed;
}

// ---------------------------------------------------------------------------
// Painter

QelRangeControl::Painter::Painter(Scaffold* node, std::shared_ptr<QelControl::Painter> lowPainter_)
    : PainterBase(0, node)
    , lowPainter(std::move(lowPainter_))
{
}

void QelRangeControl::Painter::paint(SkCanvas* canvas)
{
    const Data& d = mover.read();
    if (lowPainter)
    {
        // The background and labels come from the low slider's layers and are drawn first, so the
        // bar and connectors lie on top of them.
        lowPainter->rebuildStyleLayers(lowPainter->mover.read());
        lowPainter->backgroundsLayer.draw(canvas);
        lowPainter->labelsLayer.draw(canvas);
    }
    const float left = d.bar[0], top = d.bar[1], right = d.bar[2], bottom = d.bar[3];

    SkPaint fill;
    fill.setAntiAlias(true);
    // The accent is first mixed about half with white, then its alpha is replaced by 0x40, a
    // quarter; a channel of 64 becomes about 160 before that.
    fill.setColor(withAlpha(overlaid(d.colour, 0x80FFFFFFu), 0x40));
    canvas->drawRect(SkRect::MakeLTRB(left, top, right, bottom), fill);

    SkPaint edge;
    edge.setAntiAlias(true);
    edge.setStyle(SkPaint::kStroke_Style);
    // In Skia a stroke of width 0 is a hairline, one device pixel wide at any scale.
    edge.setStrokeWidth(0);
    edge.setColor(withAlpha(overlaid(d.colour, 0x40FFFFFFu), 0x59));
    canvas->drawLine(left, top, right, top, edge);
    canvas->drawLine(left, bottom, right, bottom, edge);

    SkPaint connector;
    connector.setAntiAlias(true);
    connector.setStyle(SkPaint::kStroke_Style);
    connector.setStrokeWidth(2);
    connector.setColor(overlaid(d.colour, 0x59808080u));
    // The low connector starts at the bar's bottom left corner and the high one at its top right,
    // each half a pixel outside the bar. Their colour keeps the full alpha, unlike the fill and
    // edges.
    canvas->drawLine(left, bottom + 0.5f, d.lowCentre[0], d.lowCentre[1], connector);
    canvas->drawLine(right, top - 0.5f, d.highCentre[0], d.highCentre[1], connector);
}
