#pragma once

// The product's parameter controls on plain panels, as the editor places
// them: every control of the kind its descriptor names, at the descriptor's
// bounds on the panel the descriptor names, bound to a processor's
// parameters. The window tests drive it; the benchmark repaints it.

#include "TestPainters.h"

#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelColourId.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "framework/widgets/controls/QelIndexedControl.h"
#include "framework/widgets/controls/QelNumberControl.h"
#include "framework/widgets/controls/QelSlider.h"
#include "framework/widgets/controls/QelToggle.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

// The control of one parameter, of its descriptor's kind; null for a kind
// this build does not have.
inline std::unique_ptr<QelControl> makeProductControl(QelAudioParameter& parameter, unsigned index)
{
    using Factory = std::unique_ptr<QelControl> (*)(QelAudioParameter&, unsigned, const ParamDescriptor&);
    const Factory slider = [](QelAudioParameter& p, unsigned i, const ParamDescriptor& d) -> std::unique_ptr<QelControl> {
        return std::make_unique<QelSlider>(&p, i, QelSlider::standalone, unsigned(d.sliderSize));
    };
    const Factory number = [](QelAudioParameter& p, unsigned i, const ParamDescriptor&) -> std::unique_ptr<QelControl> {
        return std::make_unique<QelNumberControl>(&p, i);
    };
    const Factory toggle = [](QelAudioParameter& p, unsigned i, const ParamDescriptor& d) -> std::unique_ptr<QelControl> {
        return std::make_unique<QelToggle>(&p, i, d.valueRects);
    };
    const Factory indexed = [](QelAudioParameter& p, unsigned i, const ParamDescriptor&) -> std::unique_ptr<QelControl> {
        return std::make_unique<QelIndexedControl>(&p, i);
    };
    // By controlKind: 0 slider, 1-3 and 13 choice control, 6 number box, 7-8 toggle.
    static const std::map<int32_t, Factory> factories{{0, slider},   {1, indexed}, {2, indexed}, {3, indexed},
                                                      {13, indexed}, {6, number},  {7, toggle},  {8, toggle}};
    const ParamDescriptor& descriptor = paramDescriptors.at(index);
    const auto found = factories.find(descriptor.controlKind);
    return found == factories.end() ? nullptr : found->second(parameter, index, descriptor);
}

class ControlSheet : public juce::Component, public QelSignals::Trackable
{
public:
    // In the order of ParamDescriptor::panel.
    static constexpr std::array<ProductRect, 3> panelBounds{mainPanelBounds, sidebarBounds, advancedPaneBounds};

    explicit ControlSheet(QelAudioProcessor& processor_) : processor(processor_)
    {
        setSize(int(editorWidth), int(editorHeight));
        for (size_t p = 0; p < panels.size(); ++p)
        {
            panels[p].setBounds(toJuce(panelBounds[p]));
            addAndMakeVisible(panels[p]);
        }
        // Added in display order, which is then the order of the focus.
        for (const int32_t index : parametersInDisplayOrder)
        {
            auto control = makeProductControl(processor.getParameterAt(unsigned(index)), unsigned(index));
            if (control == nullptr)
                continue;
            const ParamDescriptor& d = paramDescriptors.at(size_t(index));
            const ProductRect& panel = panelBounds.at(size_t(d.panel));
            control->setBounds(toJuce({d.bounds.x - panel.x, d.bounds.y - panel.y, d.bounds.width, d.bounds.height}));
            panels.at(size_t(d.panel)).addAndMakeVisible(*control);
            controls.at(size_t(index)) = std::move(control);
        }
        // The HUD's switches on the sidebar; the editor writes what they
        // emit without a gesture.
        hud.setBounds(toJuce({hudSpec.bounds.x - sidebarBounds.x, hudSpec.bounds.y - sidebarBounds.y,
                              hudSpec.bounds.width, hudSpec.bounds.height}));
        hud.updateLabels(0);
        panels[1].addAndMakeVisible(hud);
        hud.valueChanged.connect(&ControlSheet::writeFromHud, this);
        setColourScheme(0);
    }

    // Light (0) or dark (1), English, hover markers off: what the pictures
    // show does not depend on where the pointer is.
    void setColourScheme(int scheme)
    {
        uint32_t panelColour = 0xFF000000;
        for (const auto& [id, argb] : qelDefaultColours(scheme))
            if (id == QelColourId::panel)
                panelColour = argb;
        for (auto& panel : panels)
            panel.setColour(panelColour);
        forEachControl([scheme](QelControl& c) { c.updateStyle({0, scheme}, false); });
    }

    // One tick of the editor's timer: every control takes up the value its
    // parameter holds and advances its animations. True while any animates.
    bool tick()
    {
        bool animating = false;
        forEachControl([&animating](QelControl& c) {
            c.setDisplayValue(c.parameter->getValue());
            animating = c.updateAnimation(false) || animating;
        });
        for (const auto& item : hudSpec.items)
            hud.parameterChanged(unsigned(item.parameterIndex),
                                 processor.getParameterAt(unsigned(item.parameterIndex)).getValue());
        return hud.updateAnimation(false) || animating;
    }

    template <typename Function>
    void forEachControl(Function&& function)
    {
        for (auto& control : controls)
            if (control != nullptr)
                function(*control);
    }

    QelControl& control(unsigned index) { return *controls.at(index); }
    bool has(unsigned index) const { return controls.at(index) != nullptr; }
    // A point of a control's own coordinates in the sheet's.
    juce::Point<int> pointOf(unsigned index, juce::Point<float> local)
    {
        return getLocalPoint(&control(index), local).roundToInt();
    }

    QelAudioProcessor& processor;
    std::array<SolidComponent, 3> panels;
    std::array<std::unique_ptr<QelControl>, numParams> controls;
    QelHUDControl hud{hudSpec};

private:
    void writeFromHud(unsigned index, float normalised)
    {
        auto& parameter = processor.getParameterAt(index);
        parameter.setValue(normalised);
        parameter.sendValueChangedMessageToListeners(normalised);
    }

    static juce::Rectangle<int> toJuce(const ProductRect& r)
    {
        return juce::Rectangle<float>(r.x, r.y, r.width, r.height).toNearestInt();
    }
};
