#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QelHeaderElement.h"
#include "framework/processor/QelPresetController.h"
#include "framework/ui/QelMetaComponent.h"

#include <memory>
#include <string>
#include <vector>

// The content of the preset browser: one header per section of the
// controller, in order, each with its rows. It keeps no preset state of its
// own; the owner rebuilds it after every reload of the presets.
class QelPresetComponent : public QelMetaComponent, public QelSignals::Trackable
{
public:
    explicit QelPresetComponent(std::shared_ptr<QelPresetController> controller);
    ~QelPresetComponent() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // Each open header 22 + its rows' heights (rows laid out for the width),
    // each closed one 21; the list as high as its headers.
    void layoutSections();
    void layoutAndRepaint();

    // The one handler of every row's mouse reports: select, ask for the
    // context menu, or drag a user preset to another place in its section.
    void rowMouseEvent(const std::string& uuid, const juce::MouseEvent& event, bool released);

    const std::shared_ptr<QelPresetController> controller;
    std::vector<std::shared_ptr<QelHeaderElement>> headers;

private:
    struct Drop
    {
        bool found = false;
        unsigned target = 0;
        bool moves = false;
    };
    // Where the overlay's dragged row would land.
    static Drop dropTarget(const QelHeaderElement::DraggableElement& overlay);
    std::shared_ptr<QelPresetElement> makeRow(const QelPresetController::Preset& preset, int32_t index);
    void finishDrag(QelHeaderElement& header, const QelPresetElement& row);
    void followDrag(QelHeaderElement& header, const QelPresetElement& row, const juce::MouseEvent& event);
};
