/*
 * Ties a component's click handling to its effective enablement and hands mouse presses on to the
 * parent.
 */
#include "framework/ui/QelComponent.h"

void qelFollowEnablement(juce::Component& component, QelSignals::Signal<void()>& signal)
{
    // isEnabled() is false when the component or any ancestor is disabled.
    const bool enabled = component.isEnabled();
    // The second flag covers the children, so a disabled component blocks clicks on them too.
    component.setInterceptsMouseClicks(enabled, enabled);
    signal.emit();
}

void qelPassMouseDownToParent(juce::Component& component, const juce::MouseEvent& event)
{
    // Without a parent the press is dropped.
    if (auto* parent = component.getParentComponent())
        parent->mouseDown(event.getEventRelativeTo(parent));
}

void QelComponent::mouseDown(const juce::MouseEvent& event)
{
    qelPassMouseDownToParent(*this, event);
}

void QelComponent::enablementChanged()
{
    qelFollowEnablement(*this, enablementChangedSignal);
}
