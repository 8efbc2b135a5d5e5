#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QeTaskButtonId.h"
#include "framework/ui/QelComponent.h"
#include "framework/widgets/QelTextButton.h"
#include "product/TWLPanelLayout.h"

#include <map>
#include <memory>

// The column of glyph buttons at the panel's right edge: advanced controls
// (two states: pane closed, open), plug-in options and current settings,
// built from the group-0 rows of the button layout table. It performs no
// action: the owner connects each button's stateChanged and sets button 0's
// state when the advanced pane opens or closes. Message thread only.
class QelTaskButtons : public QelComponent, public QelSignals::Trackable
{
public:
    // `layouts` is the product's table; tests pass their own.
    explicit QelTaskButtons(const std::map<int32_t, ButtonLayout>& layouts = buttonLayouts);
    ~QelTaskButtons() override;

    // Builds the id's button once; an id without a recipe builds nothing. A
    // missing row throws std::out_of_range.
    void addButton(QeTaskButtonId id);
    // "" for an id without a tooltip.
    static juce::String getTooltip(QeTaskButtonId id);

    // Rows are in window coordinates: x relative to the column, y as it is
    // (the column is placed at y 0).
    void resized() override;
    // The buttons mark their own nodes; the column itself never needs a repaint.
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    std::map<QeTaskButtonId, std::unique_ptr<QelTextButton>> buttons;

private:
    const std::map<int32_t, ButtonLayout>& layouts;
};
