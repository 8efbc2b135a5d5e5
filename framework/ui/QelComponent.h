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
    // `showing`: whether the component is on screen, as its owner passes it
    // down from one question the editor asks per tick (JUCE's isShowing asks
    // the X server, a blocking round trip, for every component it is asked
    // about). A component that is not showing does only forced work.
    virtual bool updateAnimation(bool force, bool showing)
    {
        juce::ignoreUnused(force, showing);
        return false;
    }
    // For a caller without an owner's answer: asks JUCE once.
    bool updateAnimation(bool force) { return updateAnimation(force, isShowing()); }
    // Whether this component shows when its parent's showing is as given.
    bool showsWithin(bool parentShowing) const { return parentShowing && isVisible(); }
};

// Shared by the JUCE-painted stand-in for a QelComponent.
void qelFollowEnablement(juce::Component& component, QelSignals::Signal<void()>& signal);
void qelPassMouseDownToParent(juce::Component& component, const juce::MouseEvent& event);
