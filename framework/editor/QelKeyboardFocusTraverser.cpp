/*
 * Moves the keyboard focus through the controls in display order, wrapping at both ends. step()
 * turns the current control into its display position, then walks on until canFocus() accepts one.
 * Two product tables translate between parameter index and position, and they must be inverses of
 * each other or the walk would skip or repeat controls.
 */
#include "framework/editor/QelKeyboardFocusTraverser.h"

#include "framework/widgets/controls/QelControl.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLParamDescriptors.h"

QelKeyboardFocusTraverser::QelKeyboardFocusTraverser(juce::Component& editor, const ControlsByIndex& controlsByIndex,
                                                     bool advancedOpen)
    : editor(editor)
    , controlsRef(controlsByIndex)
    , advancedOpen(advancedOpen)
{
}

unsigned QelKeyboardFocusTraverser::positionOf(unsigned parameterIndex)
{
    return unsigned(paramDescriptors.at(parameterIndex).displayOrder);
}

unsigned QelKeyboardFocusTraverser::parameterAt(unsigned position)
{
    return unsigned(parametersInDisplayOrder.at(position));
}

juce::Component* QelKeyboardFocusTraverser::getDefaultComponent(juce::Component*)
{
    // In double-click entry mode the editor does not want the focus, so there is no default
    // component then.
    return editor.getWantsKeyboardFocus() && editor.isEnabled() ? &editor : nullptr;
}

bool QelKeyboardFocusTraverser::canFocus(unsigned position) const
{
    const unsigned index = parameterAt(position);
    const int panel = paramDescriptors.at(index).panel;
    // Controls on panels 2 and 3 are passed over while the advanced pane is closed.
    if (!advancedOpen && (panel == 2 || panel == 3))
        return false;
    QelControl* c = controlsRef.at(index);
    // isEnabled covers the ancestors too.
    if (c == nullptr || !c->isEnabled() || !c->isVisible() || !c->isShowing())
        return false;
    return c->getWantsKeyboardFocus() && !c->isDimmed();
}

juce::Component* QelKeyboardFocusTraverser::step(juce::Component* current, unsigned delta,
                                                 unsigned startWithoutControl)
{
    auto* control = dynamic_cast<QelControl*>(current);
    // Coming from something other than a parameter control, only the given start position is
    // tried; there is no search from there.
    if (control == nullptr || control->index >= unsigned(numParams))
        return canFocus(startWithoutControl) ? controlsRef.at(parameterAt(startWithoutControl)) : nullptr;
    const unsigned from = positionOf(control->index);
    // Every position once, the current one last.
    for (unsigned tried = 1; tried <= unsigned(numParams); ++tried)
    {
        // A step back is a step of numParams - 1, which keeps the unsigned sum from going below 0.
        // With 10 parameters, going back from 0 tries 9, then 18 % 10 = 8. The tenth try is
        // position 0 again, so a lone focusable control gets the focus back.
        const unsigned p = (from + tried * delta) % unsigned(numParams);
        if (canFocus(p))
            return controlsRef.at(parameterAt(p));
    }
    return nullptr;
}

// Both run inside JUCE's key handling: nothing thrown may leave them.
juce::Component* QelKeyboardFocusTraverser::getNextComponent(juce::Component* current)
{
    try
    {
        return step(current, 1, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}

juce::Component* QelKeyboardFocusTraverser::getPreviousComponent(juce::Component* current)
{
    try
    {
        // Without a current control, going backwards starts at the last position.
        return step(current, unsigned(numParams) - 1, unsigned(numParams) - 1);
    }
    catch (...)
    {
        return nullptr;
    }
}
