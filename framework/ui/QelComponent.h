#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelSkiaComponent.h"

// The Skia component the widgets derive from: clicks follow the enablement
// of the component and its ancestors, and owners drive its animations once
// per editor tick.
class QelComponent : public QelSkiaComponent
{
public:
    // Emitted after the click interception followed an enablement change.
    QelSignals::Signal<void()> enablementChangedSignal;

    // Passed to the parent; widgets that take clicks override it.
    void mouseDown(const juce::MouseEvent& event) override;
    void enablementChanged() override;

    // Clears hover and tooltip state (after a popup menu closed).
    virtual void resetHoverState() {}
    // Advances the animations; true when the component must be repainted.
    virtual bool updateAnimation(bool force)
    {
        juce::ignoreUnused(force);
        return false;
    }
};

// Shared by the JUCE-painted stand-in for a QelComponent.
void qelFollowEnablement(juce::Component& component, QelSignals::Signal<void()>& signal);
void qelPassMouseDownToParent(juce::Component& component, const juce::MouseEvent& event);
