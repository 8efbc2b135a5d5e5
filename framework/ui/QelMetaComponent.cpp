#include "framework/ui/QelMetaComponent.h"

void QelMetaComponent::resized()
{
    for (auto* child : getChildren())
        child->resized();
}

bool QelMetaComponent::updateAnimation(bool force)
{
    if (!isShowing() && !force)
        return false;
    bool any = false;
    for (const auto& child : children)
        any = child->updateAnimation(false) || any;
    return any;
}
