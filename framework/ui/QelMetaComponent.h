#pragma once

#include "framework/ui/QelComponent.h"

#include <memory>
#include <vector>

// A container of components: it takes no clicks itself, its children do.
class QelMetaComponent : public QelComponent
{
public:
    QelMetaComponent() { setInterceptsMouseClicks(false, true); }

    void resized() override;
    void paintSkia(SkCanvas*) override {}
    // A hidden container leaves its children alone unless forced.
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;
    // Has the whole subtree of the child list repainted: containers
    // recursively, every other child's node, then this one's.
    void markAllDirty();

    std::vector<std::shared_ptr<QelComponent>> children;
};

// A container whose subclass installs a painter for its background.
class QelMetaComponentWithBackground : public QelMetaComponent
{
public:
    void paintSkia(SkCanvas*) override {}
};
