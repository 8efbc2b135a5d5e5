#pragma once

// A small overlay of push buttons, each bound to one parameter and stepping it
// through a short list of states with a label drawing per state. It never
// writes a parameter itself: a click emits valueChanged (index, normalised)
// and the owner sets the parameter; the owner's parameter polling calls
// parameterChanged so that the buttons follow the value. An item that keeps
// its last value is an on/off switch whose state 1 is "off": switching back
// on restores the last level seen rather than the first state's value.

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/widgets/QelTextButton.h"
#include "product/TWLPanelLayout.h"

#include <memory>
#include <vector>

class QeDrawingJSON;

class QelHUDControl : public QelComponent, public QelSignals::Trackable
{
public:
    // The product's HUD table is the construction record (`rememberValue` is
    // the item's keeps-last-value flag).
    using Spec = HUDSpec;
    using Item = HUDSpec::Item;
    using State = HUDSpec::State;

    // The HUD's backing: a faint rounded plate under the buttons.
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node);
        // Render thread; reads only the component's size from its node.
        void paint(SkCanvas* canvas) override;
    };

    // Throws std::invalid_argument, building nothing, for an item whose
    // parameter index is not one of the product's parameters, or that keeps
    // its last value with fewer than two states (it needs an "on" and an
    // "off" state).
    explicit QelHUDControl(const Spec& spec);
    ~QelHUDControl() override;

    // From the owner's parameter polling: the first item of the parameter
    // follows the value, without a flash. Other parameters are ignored.
    void parameterChanged(unsigned parameterIndex, float normalised);
    // Loads every state's label drawing for the language (no fallback to
    // English: a language without its own entry leaves the label empty).
    void updateLabels(int language);
    // Steps every button's animations; the buttons repaint themselves.
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    // Parameter index, normalised value.
    QelSignals::Signal<void(unsigned, float)> valueChanged;

    const Spec spec;
    // One per item, in item order; button i has id i.
    std::vector<std::unique_ptr<QelTextButton>> buttons;
    // Per item: the level a keeps-last-value switch returns to (its first
    // state's value until another level is seen); 0 for other items.
    std::vector<float> lastValues;

private:
    void buttonStateChanged(unsigned state, unsigned id);
    void updateTooltip(unsigned state, unsigned item);

    std::shared_ptr<QeDrawingJSON> drawing;
    std::shared_ptr<Painter> painter;
};
