/*
 * Passes layout, animation and repaint requests from a container to its children.
 */
#include "framework/ui/QelMetaComponent.h"

#include "framework/ui/QelSkiaScaffold.h"

void QelMetaComponent::resized()
{
    for (auto* child : getChildren())
        child->resized();
}

bool QelMetaComponent::updateAnimation(bool force, bool showing)
{
    if (!showing && !force)
        return false;
    bool any = false;
    // The child's update stands left of the || so that it still runs once an earlier child has
    // returned true. Forcing is not passed on.
    for (const auto& child : children)
        any = child->updateAnimation(false, child->showsWithin(showing)) || any;
    return any;
}

void QelMetaComponent::markAllDirty()
{
    for (const auto& child : children)
    {
        if (auto* meta = dynamic_cast<QelMetaComponent*>(child.get()))
            meta->markAllDirty();
        else if (child != nullptr)
            child->scaffold->dirty = true;
    }
    scaffold->dirty = true;
}
