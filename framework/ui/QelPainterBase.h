#pragma once

#include "framework/ui/QelPainterAnimation.h"
#include "framework/ui/QelSkiaComponent.h"

#include <vector>

// Draws one component on the render thread from data its component published
// (normally through TWLDataMover), never from live component state. The
// canvas arrives cleared, translated to the node's sub-pixel phase, scaled and
// clipped to the node; nothing of the previous picture is kept.
class QelSkiaComponent::PainterBase
{
public:
    using Animation = QelPainterAnimation;

    // `node` is the render node that paints this painter; painters read their
    // component's colours and size through it while painting.
    explicit PainterBase(size_t animationCount = 0, Scaffold* node = nullptr)
        : animations(animationCount), node(node)
    {
    }
    virtual ~PainterBase() = default;

    virtual void paint(SkCanvas* canvas) = 0;

    // Render thread, after each painted frame.
    void advanceAnimations() { qelAdvanceAnimations(animations); }
    // Message thread, from the owner's updateAnimation.
    void dispatchAnimationEvents() { qelDispatchAnimationEvents(animations); }

    std::vector<Animation> animations;
    Scaffold* const node;
};
