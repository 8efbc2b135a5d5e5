/*
 * Turns presses, Return and arrow keys on a choice parameter into steps through its values or a
 * popup menu of them, and paints the current value in its box. A press that steps opens a mouse
 * gesture on the parameter, which the release closes; a key step's gesture is closed in
 * handleKeyUp. A menu's pick arrives later in choiceMenuFinished, with openMenuCount tracking the
 * menus that have yet to report. ControlPainter takes value, language and scheme from the data
 * handed to it, learns of the hovered arrow through an atomic, and derives its box from the same
 * descriptor as the hit tests.
 */
#include "framework/widgets/controls/QelIndexedControl.h"

#include "framework/widgets/controls/QelGuarded.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelParameterValues.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelDrawableCustomComponent.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkMatrix.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "framework/ui/text/TextRun.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// Drawn menu items are this high, the drawing centred in them.
constexpr int drawnItemHeight = 26;

// Shared by the control and its painter, so that the area that takes clicks and the area that is
// drawn cannot drift apart.
QelIndexedControl::Box trackOf(const ParamDescriptor& d)
{
    return {d.activeArea.x, d.activeArea.y, d.activeArea.width, d.activeArea.height};
}

float arrowMarginOf(const ParamDescriptor& d) { return d.controlKind == 13 ? 22.0f : 12.0f; }

// The top byte of the colour is discarded, so callers may pass it with or without an alpha. The
// alpha is clamped and rounded: 0.5 gives 127.5, hence 0x80.
uint32_t withAlpha(uint32_t rgb, float alpha)
{
    const auto a = uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    return (a << 24) | (rgb & 0x00FFFFFFu);
}

// Each element's own bounds where they have an area, else its path's.
SkRect unionBounds(const QeDrawingLayer& layer)
{
    SkRect joint = SkRect::MakeEmpty();
    for (const QeDrawingElement& e : layer.elements)
    {
        const SkRect box = e.bounds.width > 0 && e.bounds.height > 0
                               ? SkRect::MakeXYWH(e.bounds.x, e.bounds.y, e.bounds.width, e.bounds.height)
                               : e.path.getBounds();
        if (!box.isEmpty())
            joint.join(box);
    }
    // Stays empty when no element has an area; getIdealSize checks for that before it uses the
    // edges.
    return joint;
}

// The value drawing in one plain colour (a gradient becomes a flat fill),
// moved down so that it sits in the middle of a drawn menu item.
QeDrawingLayer recoloured(const QeDrawingLayer& layer, uint32_t colour)
{
    QeDrawingLayer out = layer;
    const float bottom = unionBounds(layer).bottom();
    // Centring goes by the bottom edge, so it suits drawings that start at the top. A bottom of 14
    // gives (26 - 14) / 2 = 6 pixels, one of 15 gives 5 after the floor, and one of 30 would be
    // negative and stays at 0.
    const float dy = std::max(0.0f, std::floor((float(drawnItemHeight) - bottom) / 2));
    for (QeDrawingElement& e : out.elements)
    {
        // Must run before the shader is dropped below: a gradient element may have no fill colour
        // of its own. Elements with neither stay unfilled, so pure outlines do not turn into solid
        // shapes.
        if (e.fillColour != 0 || e.shader != nullptr)
            e.fillColour = colour;
        e.shader = nullptr;
        if (e.stroke)
            e.stroke->colour = colour;
        // Path and bounds move together because unionBounds may read either one, and the item is
        // measured from the moved copy.
        e.path.offset(0, dy);
        e.bounds.y += dy;
    }
    return out;
}

// A drawn item of the choice menu, sized to its drawing: the drawing's right
// edge plus the 16 pixels it is drawn in, by the drawn item height.
class ChoiceItem : public QelDrawableCustomComponent
{
public:
    using QelDrawableCustomComponent::QelDrawableCustomComponent;

    void getIdealSize(int& width, int& height) override
    {
        const SkRect joint = unionBounds(layers[0]);
        width = int(std::ceil(joint.isEmpty() ? 0.0f : joint.right())) + 16;
        // Taller drawings raise the item height instead of being cut to it; smaller ones keep the
        // common 26.
        height = std::max(drawnItemHeight, int(std::ceil(joint.isEmpty() ? 0.0f : joint.bottom())));
    }
};

// One glyph run of the symbol font as a single outline, each glyph placed
// at its shaped position.
SkPath glyphOutline(const char* utf8)
{
    TextRun run;
    run.shape(utf8, QelTextStyle(QelSymbols, 0xFF000000u, 1, 0xFF111111u, 0, 18.0f), {0, 0});
    SkPath outline;
    // No shaped text yields an empty outline, which paintArrows can draw without a special case.
    if (run.blob == nullptr)
        return outline;
    for (const SkTextBlob::Run& r : run.blob->runs())
        for (size_t i = 0; i < r.glyphs.size() && i < r.positions.size(); ++i)
        {
            SkPath glyph;
            // A glyph without an outline is skipped; the others keep their shaped positions.
            if (r.font.getPath(r.glyphs[i], &glyph))
                outline.addPath(glyph, r.positions[i].fX, r.positions[i].fY);
        }
    return outline;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelIndexedControl::Options QelIndexedControl::makeOptions(const ParamDescriptor& d)
{
    Options o;
    // handleKeyDown handles Return itself in just these two modes, so another entry mode here
    // would send Return to the base class.
    o.entryMode = d.momentary == 1 ? entryNone : entrySingleKeystroke;
    o.wrapAround = true;
    o.gestureOnPress = false;
    o.invertWheel = true;
    o.ignoreKeyRepeat = true;
    o.tapTempo = d.tapFactor != 0.0f;
    // Controls of kind 0 can have tap tempo without a click counting as a tap.
    o.tapOnClick = o.tapTempo && d.controlKind != 0;
    return o;
}

QelIndexedControl::QelIndexedControl(QelAudioParameter* parameter, unsigned index)
    : QelIndexedControl(parameter, index, paramDescriptors.at(index))
{
}

// The zones are built from arrowMargin and box, so those members must stay declared before them.
// With a box at x 30, 100 wide, and a margin of 12, the step-down zone covers 0 to 42 and the
// step-up zone 118 to 160. Both reach the margin's width into the box and span the full height of
// the row.
QelIndexedControl::QelIndexedControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& row)
    : QelControl(parameter, index, makeOptions(row), row)
    , arrowMargin(arrowMarginOf(row))
    , box(trackOf(row))
    , stepDownZone{0, 0, box.x + arrowMargin, row.bounds.height}
    , stepUpZone{box.x + box.w - arrowMargin, 0, box.x + arrowMargin, row.bounds.height}
{
    menuAnchor.setInterceptsMouseClicks(false, false);
    menuAnchor.setBounds(juce::Rectangle<float>(box.x, box.y - 6, std::max(0.0f, box.w), std::max(0.0f, box.h + 12))
                             .toNearestInt());
    // Added as a child without being made visible: it still follows this control's position, which
    // is all that getScreenBounds needs.
    addChildComponent(menuAnchor);

    const float gap = row.bounds.height - box.h;
    // A negative result means that the ring keeps the inset it already has. For example, a row 40
    // high with a box of 32 leaves a gap of 8 and gets 2, while a box of 28 leaves 12 and changes
    // nothing, unless one of the two style cases applies first.
    const float inset = row.controlStyle == 5                         ? 0.0f
                        : row.controlStyle == 0 && row.valueKind == 2 ? 1.0f
                        : gap < 10.0f                                 ? 2.0f
                                                                      : -1.0f;
    const uint32_t accent = QelControl::accentOf(row, painterStaged().colourScheme);
    const Box b = box;
    const float cornerRadius = row.cornerRadius;
    focusRing->modify([&](QelFocusRing::Data& d) {
        if (inset >= 0.0f)
            d.inset = inset;
        d.setRect(b.x, b.y, b.w, b.h);
        d.cornerRadius = cornerRadius;
        // Splits the packed colour into 0 to 1 channels and forces full opacity: 0xFF8000 becomes
        // 1.0, about 0.5 and 0.0.
        d.colour = {float((accent >> 16) & 0xFF) / 255.0f, float((accent >> 8) & 0xFF) / 255.0f,
                    float(accent & 0xFF) / 255.0f, 1.0f};
        d.valid = true;
    });

    auto kindPainter = std::make_shared<ControlPainter>(this, &row);
    // Has to be a ControlPainter, since indexedPainter casts to that type without a check.
    installPainter(kindPainter);
    painter->animations[0].setDuration(250.0f);
    // Animation 2 drives the bump after a step and the fade of a momentary box; animation 4 below
    // drives the hover of the arrows.
    painter->animations[2].setDuration(125.0f);
    painter->animations[4].setDuration(250.0f);
    finishConstruction();
}

QelIndexedControl::~QelIndexedControl()
{
    // Covers a control destroyed between press and release, which gets no mouseUp to close the
    // gesture.
    if (mouseGestureOpen && parameter != nullptr)
        parameter->endGesture(QelAudioParameter::sourceMouse);
}

QelIndexedControl::ControlPainter& QelIndexedControl::indexedPainter() const
{
    return static_cast<ControlPainter&>(*painter);
}

// ---------------------------------------------------------------------------
// Mouse

void QelIndexedControl::setHoveredArrow(int arrow)
{
    // The exchange publishes the arrow to the render thread and tells whether it changed. Moves
    // within one zone therefore do not restart the fade each time.
    if (indexedPainter().hoveredArrow.exchange(arrow) != arrow)
    {
        painter->animations[4].start();
        needsUpdate = true;
    }
}

void QelIndexedControl::mouseMove(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        const juce::Point<float> p = event.position;
        // The step-up zone is tested first and wins where the zones overlap on a narrow box;
        // mouseDown tests in the same order, so the lit arrow is the one that a press uses.
        if (isList())
            setHoveredArrow(stepUpZone.contains(p) ? 2 : stepDownZone.contains(p) ? 1 : 0);
        const bool inBox = box.contains(p);
        // The text depends on hover and value only, so it is refreshed on crossing the edge of the
        // box; value changes refresh it through valueChanged.
        if (inBox != boxHovered)
        {
            boxHovered = inBox;
            updateTooltip(getRealValue());
        }
        tooltipMouseMove(hitTestActiveArea(p), tooltipsEnabled.load());
    });
}

void QelIndexedControl::mouseExit(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        if (boxHovered)
        {
            boxHovered = false;
            updateTooltip(getRealValue());
        }
        setHoveredArrow(0);
    });
    QelControl::mouseExit(event);
}

void QelIndexedControl::clickStep(bool up, const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;
    // One gesture spans the whole press and stays open until mouseUp. Opening it again here would
    // leave a begin without its end.
    if (!mouseGestureOpen)
    {
        parameter->beginGesture(QelAudioParameter::sourceMouse);
        mouseGestureOpen = true;
    }
    wheelStep(event, up);
}

void QelIndexedControl::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // A press that either helper has consumed neither steps nor opens the menu, but it still
        // reaches the linked-click test below.
        if (!handleMouseDown(event) && !handleAltClick(event.mods.getRawFlags()))
        {
            const juce::Point<float> p = event.position;
            const int kind = descriptor.controlKind;
            // Cleared by the branches that have dealt with the press. What remains steps by
            // halves: other kinds, and a kind 2 press outside its rounded box.
            bool halves = true;
            if (kind == 2)
            {
                if (descriptor.controlStyle == 0)
                {
                    clickStep(true, event);
                    halves = false;
                }
                else
                {
                    juce::Path rounded;
                    rounded.addRoundedRectangle(box.x, box.y, box.w, box.h, descriptor.cornerRadius);
                    if (rounded.contains(p))
                    {
                        clickStep(true, event);
                        halves = false;
                    }
                }
            }
            else if (isList())
            {
                halves = false;
                if (stepUpZone.contains(p))
                    clickStep(true, event);
                else if (stepDownZone.contains(p))
                    clickStep(false, event);
                else
                {
                    setHoveredArrow(0);
                    openChoiceMenu();
                }
            }
            // The middle is cut to a whole pixel: a box at 10 that is 45 wide has its middle at
            // 32.5, so a press at 32.4 is already right of 32 and steps up. The comparison is not
            // limited to the box, so presses beside it count too.
            if (halves)
                clickStep(p.x > float(int(box.x + box.w * 0.5f)), event);
        }
        // Linked clicks: the parent decides what a Shift or Command click
        // on a control of a link group does.
        const bool linked = descriptor.linkGroup != 0 || descriptor.shiftLinkGroup != 0
                            || descriptor.commandLinkGroup != 0;
        // Comes after the control's own handling, whether or not the value was stepped. The event
        // is converted so that the parent sees the position in its own coordinates.
        if (linked && descriptor.momentary != 1 && (event.mods.isShiftDown() || event.mods.isCommandDown()))
            if (auto* parent = getParentComponent())
                parent->mouseDown(event.getEventRelativeTo(parent));
    });
}

void QelIndexedControl::mouseUp(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // Leaves the lambda only; the base mouseUp after it still runs.
        if (!dragging)
            return;
        // A momentary control springs back to its default unless Shift is held at the release.
        // This happens before the gesture is closed, so that press and return belong to one
        // gesture.
        if (descriptor.momentary == 1 && !event.mods.isShiftDown())
        {
            // Only a long press animates its release: down at 1000 and up at 1300 is 300 and
            // starts the animation, up at 1200 does not.
            if (double(event.eventTime.toMilliseconds()) - mouseDownTime > 250.0)
                painter->animations[2].start();
            setRealValue(false, descriptor.defaultValue);
        }
        if (mouseGestureOpen)
        {
            mouseGestureOpen = false;
            if (parameter != nullptr)
                parameter->endGesture(QelAudioParameter::sourceMouse);
        }
    });
    QelControl::mouseUp(event);
}

// ---------------------------------------------------------------------------
// Keys and steps

bool QelIndexedControl::handleKeyDown(const KeyRecord& record)
{
    const int mode = options.entryMode;
    // Return with typed text pending belongs to the base, as do all other keys.
    if (record.key.getKeyCode() != juce::KeyPress::returnKey || getTypedText().isNotEmpty()
        || (mode != entryNone && mode != entrySingleKeystroke))
        return QelControl::handleKeyDown(record);
    // Two values need no menu, so Return flips to the other one. The keyboard gesture begun here
    // stays open until handleKeyUp.
    if (!isList() && descriptor.numSteps == 2.0f)
    {
        if (parameter != nullptr)
            parameter->beginGesture(QelAudioParameter::sourceKeyboard);
        // The step gets a copy of the record whose key carries no modifiers, so a held modifier
        // cannot change what Return does.
        KeyRecord plain = record;
        plain.key = juce::KeyPress(record.key.getKeyCode());
        stepUp(plain);
    }
    else if (openMenuCount < 1)
        openChoiceMenu();
    return true;
}

void QelIndexedControl::handleArrowKey(const KeyRecord& record)
{
    // The list runs downwards: Up goes back and Down forward, the opposite
    // of the base; Left and Right step as there.
    KeyRecord turned = record;
    const int code = record.key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        turned.key = juce::KeyPress(code == juce::KeyPress::upKey ? juce::KeyPress::downKey : juce::KeyPress::upKey,
                                    record.key.getModifiers(), record.key.getTextCharacter());
    QelControl::handleArrowKey(turned);
}

bool QelIndexedControl::handleKeyUp(const KeyRecord& record)
{
    // Without an open keyboard gesture there is nothing to reset or close. Arrow keys are still
    // reported as handled, other keys are left to the caller.
    if (parameter == nullptr || parameter->getGestureCount(QelAudioParameter::sourceKeyboard) < 1)
    {
        return qelIsArrowKey(record.key.getKeyCode());
    }
    // The value returns to its default before the gesture ends, matching the order in mouseUp.
    if (descriptor.momentary == 1 && !record.key.getModifiers().isShiftDown())
        setRealValue(false, descriptor.defaultValue);
    parameter->endGesture(QelAudioParameter::sourceKeyboard);
    if (record.eventTime - record.downTime > 250)
        painter->animations[2].start();
    return true;
}

void QelIndexedControl::stepUp(const KeyRecord& record)
{
    QelControl::stepUp(record);
    // Starts the bump that enlarges box and label for a moment.
    painter->animations[2].start();
    needsUpdate = true;
}

void QelIndexedControl::stepDown(const KeyRecord& record)
{
    QelControl::stepDown(record);
    painter->animations[2].start();
    needsUpdate = true;
}

// ---------------------------------------------------------------------------
// Value and tooltip

void QelIndexedControl::valueChanged()
{
    updateTooltip(getRealValue());
    if (openMenuCount > 0)
        openChoiceMenu();
}

void QelIndexedControl::updateTooltip(float v)
{
    const auto& descriptions = descriptor.valueTooltips;
    const char* text = descriptor.name;
    // The comparisons also reject NaN, which then shows the name. With three descriptions, 2.7
    // picks the one at 2, and 3.0 is already out of range.
    if (!descriptions.empty() && boxHovered && v >= 0.0f && v < float(descriptions.size()))
        text = descriptions[size_t(v)];
    setTooltipText(juce::String::fromUTF8(text != nullptr ? text : ""));
}

// ---------------------------------------------------------------------------
// Choice menu

void QelIndexedControl::openChoiceMenu()
{
    const float real = getRealValue();
    // A value that is not finite becomes -1: no item is ticked, and the initially selected id
    // below becomes 0, which belongs to no item.
    const int current = std::isfinite(real) ? int(real) : -1;
    const int language = painterStaged().language;
    const int scheme = painterStaged().colourScheme;
    const uint32_t textColour = scaffold->getColour(QelColourId::text);

    juce::PopupMenu menu;
    menu.setLookAndFeel(&scaffold->lookAndFeel->lookAndFeel);
    // Ids are the value plus one because the menu reports 0 for a dismissal. Skipped values leave
    // gaps and do not shift later ids: with 2 excluded, the values 0, 1 and 3 have the ids 1, 2
    // and 4.
    for (int i = 0; float(i) <= descriptor.maxValue; ++i)
    {
        if (isExcludedInteger(descriptor.excludedIntegers, float(i)))
            continue;
        const bool enabled = parameter == nullptr || parameter->isValueAllowed(float(i));
        const bool ticked = i == current;
        QeDrawingLayer layer;
        loadValueDrawing(layer, drawing, index, i, language, scheme);
        // Without a drawing, or when the descriptor does not ask for drawn labels, the item falls
        // through to plain text.
        if (!layer.empty() && descriptor.drawnChoiceLabels)
        {
            juce::PopupMenu::Item item;
            item.itemID = i + 1;
            item.isEnabled = enabled;
            item.isTicked = ticked;
            QeDrawingLayer shown = recoloured(layer, textColour);
            // As the look dims the text of a disabled item.
            if (!enabled)
                shown.opacity = 0.5f;
            // The item holds a counted reference to its component, so nothing here deletes it.
            item.customComponent = new ChoiceItem(item, shown, shown);
            menu.addItem(item);
            continue;
        }
        juce::String text;
        try
        {
            text = juce::String::fromUTF8(formatValueText(index, float(i)).first.c_str());
        }
        catch (const std::exception&)
        {
            // A value past the names: its number rather than no item.
            text = juce::String(i);
        }
        menu.addItem(i + 1, text, enabled, ticked);
    }

    const juce::Rectangle<int> area = menuAnchor.getScreenBounds();
    juce::PopupMenu::dismissAllActiveMenus();
    // Stays set until choiceMenuFinished has counted the last menu down to zero.
    keyHandlingSuspended = true;
    menuOpenChanged.emit(true);
    const auto menuOptions = juce::PopupMenu::Options()
                                 .withTargetComponent(this)
                                 .withTargetScreenArea(area)
                                 .withMinimumWidth(int(box.w))
                                 .withMaximumNumColumns(1)
                                 .withStandardItemHeight(22)
                                 .withInitiallySelectedItem(current + 1);
    // On reopening, the count goes from 1 to 2. The dismissed menu's result then finds 2, is
    // recognised as replaced and lowers it to 1; only the new menu's result brings it to 0.
    ++openMenuCount;
    needsUpdate = true;
    showChoiceMenu(std::move(menu), menuOptions);
}

void QelIndexedControl::showChoiceMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& menuOptions)
{
    // The callback holds the control weakly and passes null once it has been destroyed, which
    // choiceMenuFinished checks for first.
    menu.showMenuAsync(menuOptions, juce::ModalCallbackFunction::forComponent(choiceMenuFinished, this));
}

void QelIndexedControl::choiceMenuFinished(int result, QelIndexedControl* control)
{
    if (control == nullptr)
        return;
    QelIndexedControl& c = *control;
    // A menu that another one replaced (a value change while it was open)
    // finishes dismissed; that is no second click of a double click. The
    // count goes down before the value is written, so that the change does
    // not open the finished menu again.
    const bool replaced = c.openMenuCount > 1;
    if (c.openMenuCount > 0)
        --c.openMenuCount;
    qelGuarded([&] {
        QelAudioParameter* parameter = c.parameter;
        if (parameter == nullptr)
            return;
        // Undoes the offset of the ids: 4 selects value 3. A dismissal resets the value only if it
        // comes soon after the press: with the press at 1000, one at 1300 restores the default and
        // one at 1600 leaves the value alone.
        if (result > 0)
        {
            parameter->beginGesture(QelAudioParameter::sourceMouse);
            QelAudioParameter::ScopedGesture guard(*parameter, QelAudioParameter::sourceMouse);
            c.setRealValue(false, float(result - 1));
        }
        else if (result == 0 && !replaced && double(c.clock()) - c.mouseDownTime <= 499.0
                 && c.doubleClickEntry == 0)
        {
            // The second click of a double click closed the menu: the
            // factory default.
            parameter->beginGesture(QelAudioParameter::sourceMouse);
            QelAudioParameter::ScopedGesture guard(*parameter, QelAudioParameter::sourceMouse);
            // Read from the parameter table and not from the control's own descriptor, so a row
            // supplied by the caller does not alter this default.
            c.setRealValue(false, paramDescriptors.at(c.index).defaultValue);
        }
    });
    // Also reached when there is no parameter, since the return above leaves only the lambda;
    // otherwise key handling would stay suspended.
    if (c.openMenuCount == 0)
    {
        c.keyHandlingSuspended = false;
        qelGuarded([&] { c.menuOpenChanged.emit(false); });
    }
    c.needsUpdate = true;
}

void QelIndexedControl::loadValueDrawing(QeDrawingLayer& out, const std::shared_ptr<QeDrawingJSON>& drawing,
                                         unsigned parameterIndex, int valueIndex, int language, int colourScheme)
{
    // Cleared first, so that an early return leaves no label of the previous value behind.
    out = {};
    if (!drawing || !drawing->document())
        return;
    if (language != 0)
        drawing->mergeTranslationsOnce();
    // Fetched after the merge, so that the lookup below works on the document as the merge left
    // it.
    const auto document = drawing->document();
    const std::string code = language == 0 ? "en" : QelLanguage::languageCode(QelLanguage::Language(language));
    // For parameter 7 and value 2 this walks from param-string-translations to "7" and then "2";
    // the language is chosen in the next step.
    const nlohmann::json& entry = jsonMember(jsonMember(jsonMember(*document, "param-string-translations"),
                                                std::to_string(parameterIndex)),
                                         std::to_string(valueIndex));
    out = QeDrawingLayer::fromJSON(languageMember(entry, code), colourScheme == 1 ? "dark" : "default", {});
}

// ---------------------------------------------------------------------------
// Painter

QelIndexedControl::ControlPainter::ControlPainter(QelIndexedControl* control, const ParamDescriptor* descriptor)
    : Painter(control, 7, descriptor, control->displayValue.load())
    , box(trackOf(*descriptor))
{
}

void QelIndexedControl::ControlPainter::paintArrows(SkCanvas* canvas, uint32_t colour)
{
    // Shaping is put off until the first paint and its outlines are kept, so later frames only
    // transform them.
    if (!arrowGlyphsShaped)
    {
        arrowGlyphs = {glyphOutline("\xEE\xA0\x8C"), glyphOutline("\xEE\xA0\x8D")}; // U+E80C, U+E80D
        arrowGlyphsShaped = true;
    }
    const bool hud = descriptor->controlKind == 13;
    const float cy = box.y + box.h / 2;
    const int hovered = hoveredArrow.load();
    for (int n = 1; n <= 2; ++n)
    {
        float& hover = arrowHover[n];
        hover = animations[4].follow(hover, hovered == n ? 1.0f : 0.0f);
        // Kind 13 has its arrows 6 pixels inside the box, the others 8 outside. For a box at 30
        // that is 100 wide, the centres are 36 and 124, or 22 and 138.
        const float cx = n == 1 ? (hud ? box.x + 6 : box.x - 8) : (hud ? box.x + box.w - 6 : box.x + box.w + 8);
        const SkPath& glyph = arrowGlyphs[size_t(n - 1)];
        const SkRect bounds = glyph.getBounds();
        const float scale = 1.0f + 0.5f * hover;
        // Applied from right to left: the glyph's centre moves to the origin, is scaled there and
        // then goes to its place, so the arrow grows about its own centre. Half hovered, it has
        // scale 1.25 and alpha 0.625.
        const SkMatrix placement = SkMatrix::Concat(
            SkMatrix::Translate(cx, cy),
            SkMatrix::Concat(SkMatrix::Scale(scale, scale), SkMatrix::Translate(-bounds.centerX(), -bounds.centerY())));
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(withAlpha(colour, 0.25f + 0.75f * hover));
        canvas->drawPath(glyph.makeTransform(placement), fill);
    }
}

void QelIndexedControl::ControlPainter::paintBox(SkCanvas* canvas, uint32_t colour, int valueIndex, float bump)
{
    const ParamDescriptor& d = *descriptor;
    const bool momentary = d.momentary == 1;
    float on;
    if (momentary)
    {
        // When the animation is not running, progress counts as complete and the box shows its
        // final state.
        const float progress = animations[2].running.load() ? std::clamp(animations[2].progress.load(), 0.0f, 1.0f)
                                                            : 1.0f;
        // The square root makes the light come up fast and go down slowly at first: at progress
        // 0.25 a press is at 0.5, while a release is still at about 0.87.
        on = valueIndex != 0 ? std::sqrt(progress) : std::sqrt(1.0f - progress);
    }
    else
        on = valueIndex != 0 ? 1.0f : 0.0f;

    // At the peak of the bump each side moves out by 3 pixels, so a box 100 wide is drawn 106
    // wide.
    const float grow = 3.0f * bump;
    const SkRect r = SkRect::MakeXYWH(box.x - grow, box.y - grow, std::max(0.0f, box.w + 2 * grow),
                                      std::max(0.0f, box.h + 2 * grow));
    const SkRRect shape = SkRRect::MakeRectXY(r, d.cornerRadius, d.cornerRadius);
    SkPaint fill;
    fill.setAntiAlias(true);
    SkPaint stroke = fill;
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(1.0f);
    auto drawFill = [&](float alpha) {
        fill.setColor(withAlpha(colour, alpha));
        canvas->drawRRect(shape, fill);
    };
    auto drawStroke = [&](float alpha) {
        stroke.setColor(withAlpha(colour, alpha));
        canvas->drawRRect(shape, stroke);
    };
    const bool toggle = d.controlKind == 1;
    switch (d.controlStyle)
    {
    case 1:
        if (momentary)
        {
            drawStroke(float(0x80) / 255.0f);
            drawFill(0.3f * on);
        }
        else if (toggle)
        {
            drawFill(on);
            // Only the off state needs the faint outline; when on, the box is filled.
            if (on == 0.0f)
                drawStroke(float(0x26) / 255.0f);
        }
        else
            drawStroke(float(0x80) / 255.0f);
        break;
    case 2:
        if (toggle)
        {
            // Outline and fill trade places: off shows a half-transparent outline alone, on the
            // full fill alone.
            drawStroke((1.0f - on) * 0.5f);
            drawFill(on);
        }
        else
            drawFill(1.0f);
        break;
    case 3:
        drawFill(1.0f);
        stroke.setColor(0x2B000000u);
        // Only the local stroke paint gets the blur. It is drawn after the fill, so the dark edge
        // lies on top of it.
        stroke.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0.5f), true));
        canvas->drawRRect(shape, stroke);
        break;
    case 4:
        if (toggle && on != 0.0f)
            drawFill(on);
        break;
    case 8:
        if (toggle)
        {
            uint32_t c = colour;
            if (on != 0.0f)
            {
                // Darkens each channel separately to about 71 percent, cutting fractions: 255
                // becomes 182. The box is opaque in both states, and only its brightness tells on
                // from off.
                auto dim = [](uint32_t channel) { return uint32_t(float(channel) * 0.71428573f); };
                c = (dim((c >> 16) & 0xFF) << 16) | (dim((c >> 8) & 0xFF) << 8) | dim(c & 0xFF);
            }
            fill.setColor(0xFF000000u | c);
            canvas->drawRRect(shape, fill);
        }
        break;
    case 11:
        if (momentary)
        {
            drawStroke(float(0x40) / 255.0f);
            drawFill(0.3f * on);
        }
        break;
    default:
        break;
    }
}

void QelIndexedControl::ControlPainter::paintControl(SkCanvas* canvas, const Data& d)
{
    const ParamDescriptor& desc = *descriptor;
    const unsigned parameterIndex = unsigned(desc.index);
    const float real = convertFrom0to1(parameterIndex, d.value);
    const int valueIndex = std::isfinite(real) ? int(real) : 0;
    // The flag is cleared before loading, so a change that arrives during the load marks the label
    // dirty again and is picked up by a later paint. Otherwise the layer of the previous frame is
    // reused.
    if (pathsDirty.exchange(false))
        QelIndexedControl::loadValueDrawing(valueLayer, drawing, parameterIndex, valueIndex, d.language,
                                            d.colourScheme);
    const uint32_t colour = QelControl::accentOf(desc, d.colourScheme) & 0x00FFFFFFu;

    if (desc.controlKind == 3 || desc.controlKind == 13)
        paintArrows(canvas, colour);

    // Half a sine wave: 0 at the start, 1 at progress 0.5 and 0 again at the end, so box and label
    // return to their normal size without a jump.
    const float bump = animations[2].running.load()
                           ? std::sin(juce::MathConstants<float>::pi * std::clamp(animations[2].progress.load(), 0.0f, 1.0f))
                           : 0.0f;
    paintBox(canvas, colour, valueIndex, bump);

    if (!valueLayer.empty())
    {
        const SkRect joint = unionBounds(valueLayer);
        const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
        const float scale = 1.0f + 0.15f * bump;
        canvas->save();
        // The three calls scale about the middle of the box, by 1.15 at the peak, so the label
        // grows in place with the box.
        canvas->translate(cx, cy);
        canvas->scale(scale, scale);
        canvas->translate(-cx, -cy);
        // Centres by size alone, for drawings whose bounds begin at 0, 0: one 40 wide in a box of
        // 100 starts 30 pixels in.
        canvas->translate(box.x + (box.w - joint.width()) / 2, box.y + (box.h - joint.height()) / 2);
        // A fully inactive control shows its label at 0.75 opacity.
        valueLayer.opacity = 1.0f - 0.25f * d.inactiveAmount;
        valueLayer.draw(canvas);
        canvas->restore();
        return;
    }
    // A value past the names draws no name.
    if (valueIndex < 0 || size_t(valueIndex) >= desc.valueNames.size() || desc.valueNames[size_t(valueIndex)] == nullptr)
        return;
    drawTextInRect(canvas, desc.valueNames[size_t(valueIndex)],
                   QelTextStyle(QelTextRegular, 0xFF000000u | colour, 1, 0xFF111111u, 0, 14.0f), 1,
                   SkRect::MakeXYWH(box.x, box.y, box.w, box.h));
}
