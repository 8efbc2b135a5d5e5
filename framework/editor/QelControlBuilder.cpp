/*
 * Turns parameter rows into controls and puts them on their panels in two passes. The first walks
 * the rows in parameter order, picks a control class by kind, has the editor's signals wired, and
 * files what is to be placed in a map keyed by display order. The second walks that map in
 * ascending order, finds the panel through the descriptor each component carries, and makes the
 * component its child. Bounds are in design space after the first pass and relative to the panel
 * after the second.
 */
#include "framework/editor/QelControlBuilder.h"

#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelIndexedControl.h"
#include "framework/widgets/controls/QelNumberControl.h"
#include "framework/widgets/controls/QelRangeControl.h"
#include "framework/widgets/controls/QelSketchControl.h"
#include "framework/widgets/controls/QelSlider.h"
#include "framework/widgets/controls/QelToggle.h"

#include <map>

namespace
{
// Drops the fraction of each field on its own, toward zero: x 10.9 with width 20.9 gives 10 and
// 20, not 11 and 21.
juce::Rectangle<int> truncated(const ProductRect& r)
{
    return {int(r.x), int(r.y), int(r.width), int(r.height)};
}

// The descriptor a placed component carries: a control's own, a range
// control's low slider's; none for anything else.
const ParamDescriptor* carriedDescriptor(QelComponent& component)
{
    if (auto* control = dynamic_cast<QelControl*>(&component))
        return &control->descriptor;
    if (auto* range = dynamic_cast<QelRangeControl*>(&component))
        return &range->low->descriptor;
    return nullptr;
}

// The panel of a descriptor; null where it places nothing, or where its
// extra panel is an empty entry.
juce::Component* panelFor(const ParamDescriptor& d, const QelControlPanels& panels)
{
    switch (d.panel)
    {
    case 0:
        return &panels.main;
    case 1:
        return &panels.strip;
    case 2:
    case 3:
        return &panels.advanced;
    case 4:
        // The cast would turn a negative index into a huge one, so at() throws for it just as for
        // an index past the end.
        return panels.extra.at(size_t(d.containerIndex)).get();
    case 5:
        return &panels.bottom;
    default:
        return nullptr;
    }
}
} // namespace

QelBuiltControls buildControls(const ParamDescriptorTable& rows, QelAudioProcessor& processor,
                               QelSketchPublic& sketch, const QelControlPanels& panels,
                               const std::function<void(QelControl&)>& wire)
{
    QelBuiltControls built;
    std::map<int32_t, std::shared_ptr<QelComponent>> byDisplayOrder;
    for (unsigned i = 0; i < unsigned(numParams); ++i)
    {
        const ParamDescriptor& d = rows[i];
        QelAudioParameter* parameter = &processor.getParameterAt(i);
        // What stands on the panel, and the controls whose signals go to the
        // editor.
        std::shared_ptr<QelComponent> component;
        std::vector<std::shared_ptr<QelControl>> wired;
        bool takesNextRow = false;
        switch (d.controlKind)
        {
        case 0:
            if (d.keepAboveIndex < 0)
            {
                component = wired.emplace_back(
                    std::make_shared<QelSlider>(parameter, i, QelSlider::standalone, unsigned(d.sliderSize), d));
            }
            else
            {
                // The partner is always the next row, whatever the index
                // names; it gets no control of its own.
                const ParamDescriptor& high = rows.at(i + 1);
                // The checked access to the next row comes first: on the last row it throws before
                // a parameter past the end is asked for.
                auto range = std::make_shared<QelRangeControl>(parameter, i, &processor.getParameterAt(i + 1), i + 1,
                                                               d, high);
                // Both sliders are wired and listed, but only the range control is placed.
                wired = {range->low, range->high};
                component = range;
                takesNextRow = true;
            }
            break;
        case 1:
        case 2:
        case 3:
        case 13:
            component = wired.emplace_back(std::make_shared<QelIndexedControl>(parameter, i, d));
            break;
        case 6:
            component = wired.emplace_back(std::make_shared<QelNumberControl>(parameter, i, d));
            break;
        case 7:
        case 8:
            component = wired.emplace_back(std::make_shared<QelToggle>(parameter, i, d.valueRects, d));
            break;
        case 11:
            built.controls.push_back(std::make_shared<QelBlankControl>(parameter, i, d));
            // Leaves before the placing steps, which would use a null component.
            continue;
        case 12:
        {
            auto control = std::make_shared<QelSketchControl>(parameter, i, &sketch, d);
            control->addKeyListener(&sketch.keyForwarder);
            built.sketchControls.push_back(control);
            // Listed here because wired stays empty for this kind, which is what keeps it from
            // wire.
            built.controls.push_back(control);
            component = control;
            break;
        }
        default:
            continue;
        }
        for (auto& control : wired)
        {
            wire(*control);
            built.controls.push_back(control);
        }
        component->setBounds(truncated(d.bounds));
        // emplace keeps an entry that is already there, so a later row with the same order is
        // still wired and listed but never reaches a panel.
        byDisplayOrder.emplace(d.displayOrder, component);
        // Together with the loop's own step this passes over the partner: a range on row 4 is
        // followed by row 6.
        if (takesNextRow)
            ++i;
    }

    // Ascending keys also set the stacking: a child added later lies in front of its earlier
    // siblings.
    for (auto& [order, component] : byDisplayOrder)
    {
        const ParamDescriptor* d = carriedDescriptor(*component);
        if (d == nullptr)
            continue;
        juce::Component* panel = panelFor(*d, panels);
        if (panel == nullptr)
            continue;
        // Both positions are in design space here: a control at (130, 70) on a panel at (100, 50)
        // moves to (30, 20).
        component->setTopLeftPosition(component->getPosition() - panel->getPosition());
        // JUCE parents do not own their children, so this shared pointer keeps the component alive
        // once the local map is gone.
        if (auto* meta = dynamic_cast<QelMetaComponent*>(panel))
            meta->children.push_back(component);
        panel->addAndMakeVisible(*component);
    }
    return built;
}
