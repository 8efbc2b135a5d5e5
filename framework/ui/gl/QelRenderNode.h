#pragma once

#include "framework/processor/TWLChecked.h"
#include "framework/ui/QelSkiaComponent.h"
#include "framework/ui/gl/QelRenderNodeData.h"

#include <memory>
#include <vector>

class QelRenderContext;

// One node of the render tree that the message thread builds and hands to
// the render thread by value.
struct QelRenderNode : QelRenderNodeData
{
    std::shared_ptr<QelSkiaComponent::Scaffold> scaffold;
    std::vector<QelRenderNode> children; // Skia components below, in paint order
};

// Message thread. The node of a Skia component with its subtree.
QelRenderNode makeRenderNode(juce::Component* skiaComponent, juce::Rectangle<float> clip);

// Message thread. Appends one node per visible, not fully clipped Skia
// component below `parent`, descending through other components. Without a
// clip, the parent's own bounds.
void collectRenderNodes(std::vector<QelRenderNode>& out, juce::Component& parent,
                        TWLChecked<juce::Rectangle<float>> clip = {});

// Message thread: whether two trees hold the same components with the same
// node data, so that a frame of one shows the other too.
bool sameRenderTree(const std::vector<QelRenderNode>& a, const std::vector<QelRenderNode>& b);
// Any thread: whether a node of the tree waits for its painter to run again.
bool renderTreeDirty(const std::vector<QelRenderNode>& roots);
// Render thread, after a frame: whether a node moved without a repaint and
// will be repainted once it has stood still for a few frames.
bool renderTreeSettling(const std::vector<QelRenderNode>& roots);

// Render thread, into the current target: copies the nodes into their render
// nodes, repaints what needs it and composites the tree with premultiplied
// blending. A node whose painting fails is left out of this frame only.
void compositeRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots);
// The same in two steps, for a caller that wants to know what the composite
// will change before it draws (QelSkiaComponent::Scaffold::changedArea).
void prepareRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots);
void drawRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots);
