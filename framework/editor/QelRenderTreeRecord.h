#pragma once

#include "framework/editor/QelFocusRingParent.h"
#include "framework/ui/gl/QelRenderNode.h"

#include <vector>

// One tick's render tree, which the editor's timer publishes for the render
// thread.
struct QelRenderTreeRecord
{
    bool valid = false;
    std::vector<QelRenderNode> nodes;
    QelFocusRingParent::DataPtr focusData;
};
