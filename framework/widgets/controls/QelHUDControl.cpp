/*
 * Each item of the table gets one cycling button, and values are translated in both directions
 * between button states and the item's parameter. A click arrives in buttonStateChanged, which
 * picks the state's real value, normalises it and emits it; the value comes back through
 * parameterChanged, which turns it into a state and sets the button. The two directions share
 * lastValues: parameterChanged records the level, and buttonStateChanged reads it when a switch
 * goes back on. Items, buttons and lastValues run in parallel, so one position serves for all
 * three. Label drawings are loaded separately by updateLabels, and the painter draws only the
 * plate behind the buttons.
 */
#include "framework/widgets/controls/QelHUDControl.h"

#include "framework/widgets/controls/QelGuarded.h"

#include "framework/processor/QelLanguage.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/graphics/SkRRect.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{
// Refuses what the HUD cannot work with before anything is built: a click
// must emit one of the product's parameters, and a switch that remembers its
// level needs its "on" state 0 and its "off" state 1.
const QelHUDControl::Spec& checked(const QelHUDControl::Spec& spec)
{
    for (size_t i = 0; i < spec.items.size(); ++i)
    {
        const QelHUDControl::Item& item = spec.items[i];
        const std::string which = "HUD item " + std::to_string(i);
        // Later code casts this index to unsigned and looks up the descriptor with it; a negative
        // one would wrap to a huge number there.
        if (item.parameterIndex < 0 || item.parameterIndex >= numParams)
            throw std::invalid_argument(which + ": parameter index " + std::to_string(item.parameterIndex)
                                        + " is not a parameter of the product");
        // The constructor, buttonStateChanged and parameterChanged read states[0] and states[1] of
        // such an item without a bounds check of their own.
        if (item.rememberValue && item.states.size() < 2)
            throw std::invalid_argument(which + " keeps its last value but has " + std::to_string(item.states.size())
                                        + " state(s); it needs an on and an off state");
    }
    return spec;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

QelHUDControl::QelHUDControl(const Spec& spec_)
    : spec(checked(spec_))
    , lastValues(spec.items.size(), 0.0f)
    , drawing(QeDrawingJSON::getShared())
{
    for (size_t i = 0; i < spec.items.size(); ++i)
    {
        const Item& item = spec.items[i];
        // The id given here comes back in buttonStateChanged as the position in both spec.items
        // and buttons, so buttons must be added in item order.
        auto button = std::make_unique<QelTextButton>(int(i), unsigned(item.states.size()));
        button->cyclesOnClick = true;
        button->stagedData().shape = QelTextButton::roundedRectangle;
        button->stagedData().shadow = true;
        button->publishData();
        // Only the label tells the states apart.
        button->scaffold->setColour(QelTextButton::fillOn, 0x00000000);
        button->scaffold->setColour(QelTextButton::outlineOn, 0x00000000);
        // Item bounds share the coordinate space of the HUD's own bounds, so the HUD's origin is
        // subtracted. Each term is truncated by itself: an item at 110.2 in a HUD at 100.9 lands
        // at 110 - 100 = 10, not 9.
        button->setBounds(int(item.bounds.x) + int(-spec.bounds.x), int(item.bounds.y) + int(-spec.bounds.y),
                          int(item.bounds.width), int(item.bounds.height));
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
        if (item.rememberValue)
            lastValues[i] = item.states[0].value;
    }
    // Connected once the list is complete, so the handler finds a button for every id.
    for (const auto& button : buttons)
        button->stateChanged.connect(&QelHUDControl::buttonStateChanged, this);
    painter = std::make_shared<Painter>(scaffold.get());
    setPainter(painter);
}

QelHUDControl::~QelHUDControl() = default;

// ---------------------------------------------------------------------------
// Values

void QelHUDControl::buttonStateChanged(unsigned state, unsigned id)
{
    // Called from the button's mouse and key callbacks.
    qelGuarded([&] {
        if (id >= buttons.size())
            return;
        const Item& item = spec.items[id];
        // A button of an item without states still has one state.
        if (state >= item.states.size())
            return;
        float value = item.states[state].value;
        // With on = 1, off = 0 and a last level of 0.6, a click to state 0 emits 0.6 and a click
        // to state 1 emits 0. The level is not recorded here; that happens when the value returns
        // through parameterChanged.
        if (item.rememberValue && value != item.states[1].value && lastValues[id] != item.states[0].value)
            value = lastValues[id];
        const auto index = unsigned(item.parameterIndex);
        const float normalised = convertTo0to1(index, value);
        updateTooltip(state, id);
        // Emitted last, so the tooltip already names the new state when listeners run.
        valueChanged.emit(index, normalised);
    });
}

void QelHUDControl::parameterChanged(unsigned parameterIndex, float normalised)
{
    for (size_t i = 0; i < spec.items.size(); ++i)
    {
        const Item& item = spec.items[i];
        if (unsigned(item.parameterIndex) != parameterIndex)
            continue;
        // On the fine grid, within the range.
        const float real = convertFrom0to1(parameterIndex, normalised);
        unsigned state;
        if (item.rememberValue)
        {
            // Any value other than exactly the off value counts as on. With off = 0, a real value
            // of 0.6 gives state 0 and is kept as the level to return to.
            state = real == item.states[1].value ? 1 : 0;
            if (state == 0)
                lastValues[i] = real;
        }
        else
        {
            // A value whose integer part is no state index keeps the button
            // as it is (setState ignores the state count and beyond).
            const float whole = std::trunc(real);
            // The value itself serves as the state index, which relies on state n having the value
            // n. With three states, 2.7 gives state 2, while 3, -1 or a not-a-number give 3, the
            // state count.
            state = whole >= 0.0f && whole < float(item.states.size()) ? unsigned(whole) : unsigned(item.states.size());
        }
        buttons[i]->setState(state, false);
        updateTooltip(state, unsigned(i));
        return;
    }
}

// The parameter's name and the state's label; the name alone for a state
// without a label or outside the state list.
void QelHUDControl::updateTooltip(unsigned state, unsigned item)
{
    const Item& it = spec.items.at(item);
    const char* label = state < it.states.size() ? it.states[state].label : nullptr;
    juce::String text = juce::String::fromUTF8(paramDescriptors.at(size_t(it.parameterIndex)).name);
    // An empty label counts as none, so no separator is left hanging after the name. The escaped
    // bytes are an em dash in UTF-8.
    if (label != nullptr && *label != 0)
        text << juce::String::fromUTF8(" \xE2\x80\x94 ") << juce::String::fromUTF8(label);
    buttons.at(item)->setTooltipText(text);
}

// ---------------------------------------------------------------------------
// Labels and animation

void QelHUDControl::updateLabels(int language)
{
    if (!drawing)
        return;
    // Merged before the document is fetched, so that the lookups below can find the translations.
    if (language != 0)
        drawing->mergeTranslationsOnce();
    const auto document = drawing->document();
    if (!document)
        return;
    const std::string code = QelLanguage::languageCode(QelLanguage::Language(language));
    const bool offered = language >= QelLanguage::English && language < QelLanguage::None;
    static const nlohmann::json none;
    for (size_t i = 0; i < spec.items.size(); ++i)
    {
        QelTextButton& button = *buttons[i];
        // State 1 of item 0 is looked up under "hud-controls", then "0", then "1", the positions
        // being written as decimal text. An item without states is passed over, although its
        // button has one state.
        for (size_t j = 0; j < spec.items[i].states.size() && j < button.getStateCount(); ++j)
        {
            // A language the installed translations lack shows the English
            // label; "none" and values outside the languages show none.
            const nlohmann::json& byLanguage = jsonMember(
                jsonMember(jsonMember(*document, "hud-controls"), std::to_string(i)), std::to_string(j));
            const nlohmann::json& list = offered ? languageMember(byLanguage, code) : none;
            auto data = std::make_shared<QelTextButton::ButtonData>();
            data->drawing = std::make_unique<QeDrawingLayer>(QeDrawingLayer::fromJSON(list, "default", {}));
            button.setStateData(unsigned(j), std::move(data), false);
        }
    }
}

bool QelHUDControl::updateAnimation(bool force, bool showing)
{
    for (const auto& button : buttons)
        button->updateAnimation(force, button->showsWithin(showing));
    // The plate depends on the size alone, so the HUD has no animation of its own to report.
    return false;
}

// ---------------------------------------------------------------------------
// Painter

QelHUDControl::Painter::Painter(Scaffold* node_) : PainterBase(0, node_) {}

void QelHUDControl::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    const SkRect box = SkRect::MakeWH(float(node->nodeData.boundsInParent.getWidth()),
                                      float(node->nodeData.boundsInParent.getHeight()));
    const SkRRect plate = SkRRect::MakeRectXY(box, 2.0f, 2.0f);
    canvas->save();
    // The edge stroke is centred on the plate's outline; clipping first cuts off its outer half
    // and the blur beyond it, leaving a soft line inside the plate only.
    canvas->clipRRect(plate, SkClipOp::kIntersect, true);
    SkPaint fill;
    fill.setColor(0x0D000000);
    canvas->drawRect(box, fill);
    SkPaint edge;
    edge.setAntiAlias(true);
    edge.setStyle(SkPaint::kStroke_Style);
    edge.setStrokeWidth(1.0f);
    edge.setColor(0x2B000000);
    // The filter expects a sigma, hence the conversion from a radius of 1.
    edge.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(1.0f), true));
    canvas->drawRRect(plate, edge);
    canvas->restore();
}
