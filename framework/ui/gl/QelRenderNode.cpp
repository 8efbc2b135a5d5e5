/*
 * Builds a tree of plain node values from the component hierarchy and drives the scaffolds through
 * a frame with it. makeRenderNode and collectRenderNodes call each other to descend, turning the
 * clip into each child's coordinates on the way. A frame first updates and renders the scaffolds,
 * then composites them. The remaining functions compare two trees or search one for pending work.
 */
#include "framework/ui/gl/QelRenderNode.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelRenderContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

using namespace juce::gl;

namespace
{
// The editor whose coordinates positions are given in; a component outside
// any editor (a test window, a tool) uses its top-level component.
juce::Component* coordinateRoot(juce::Component& component)
{
    // The search starts at the parent, so the nearest enclosing editor is found and not the
    // component itself.
    for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*>(p) != nullptr)
            return p;
    return component.getTopLevelComponent();
}

// Gives 1 when the component itself has the focus, 2 when a component below it has, and 0
// otherwise.
int focusStateOf(const juce::Component& component)
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == &component)
        return 1;
    return focused != nullptr && component.isParentOf(focused) ? 2 : 0;
}
} // namespace

// The clip is in the component's own coordinates, and the same clip is handed down to its
// children.
QelRenderNode makeRenderNode(juce::Component* skiaComponent, juce::Rectangle<float> clip)
{
    QelRenderNode node;
    collectRenderNodes(node.children, *skiaComponent, clip);
    auto* root = coordinateRoot(*skiaComponent);
    node.positionInEditor = root == skiaComponent ? juce::Point<float>()
                                                  : root->getLocalPoint(skiaComponent, juce::Point<float>());
    node.focusState = focusStateOf(*skiaComponent);
    node.opacity = skiaComponent->getAlpha();
    node.visible = skiaComponent->isVisible();
    node.boundsInParent = skiaComponent->getBounds();
    node.clip = clip;
    if (auto* skia = dynamic_cast<QelSkiaComponent*>(skiaComponent))
        node.scaffold = skia->scaffold;
    return node;
}

void collectRenderNodes(std::vector<QelRenderNode>& out, juce::Component& parent,
                        TWLChecked<juce::Rectangle<float>> clip)
{
    if (!clip.isValid())
        clip.set(parent.getLocalBounds().toFloat());
    for (auto* child : parent.getChildren())
    {
        // For a parent clip 100 wide and a child at x = 80 that is 40 wide, the child's clip runs
        // from 0 to 20.
        const auto area = child->getLocalArea(&parent, clip.get())
                              .getIntersection(child->getLocalBounds().toFloat());
        // Skipping a child skips everything below it. The negated comparisons also catch a NaN
        // size.
        if (!child->isVisible() || !(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f))
            continue;
        if (dynamic_cast<QelSkiaComponent*>(child) != nullptr)
            out.push_back(makeRenderNode(child, area));
        else
            collectRenderNodes(out, *child, area);
    }
}

void prepareRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots)
{
    // A pass of its own, so that all roots have their new node data before the first one renders.
    for (const auto& root : roots)
        if (root.scaffold)
            root.scaffold->updateFromNode(root);
    for (const auto& root : roots)
        if (root.scaffold)
            root.scaffold->renderTree(&context);
}

void drawRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots)
{
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied colours
    for (const auto& root : roots)
        if (root.scaffold)
            root.scaffold->compositeTree(&context);
    // Sets the usual factors for colours that are not premultiplied, whatever was in force before
    // the call.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void compositeRenderTree(QelRenderContext& context, const std::vector<QelRenderNode>& roots)
{
    prepareRenderTree(context, roots);
    drawRenderTree(context, roots);
}

namespace
{
// Compares floats exactly, so the slightest move or fade counts as a change.
bool sameNodeData(const QelRenderNodeData& a, const QelRenderNodeData& b)
{
    return a.opacity == b.opacity && a.visible == b.visible && a.focusState == b.focusState
           && a.boundsInParent == b.boundsInParent && a.positionInEditor == b.positionInEditor && a.clip == b.clip;
}

// Visits a node before its children and stops at the first match.
template <typename Test>
bool anyNode(const std::vector<QelRenderNode>& nodes, const Test& test)
{
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const QelRenderNode& n) { return test(n) || anyNode(n.children, test); });
}
} // namespace

// Lists of different length or order differ, and scaffolds are compared by identity, not content.
bool sameRenderTree(const std::vector<QelRenderNode>& a, const std::vector<QelRenderNode>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QelRenderNode& x, const QelRenderNode& y) {
        return x.scaffold == y.scaffold && sameNodeData(x, y) && sameRenderTree(x.children, y.children);
    });
}

bool renderTreeDirty(const std::vector<QelRenderNode>& roots)
{
    return anyNode(roots, [](const QelRenderNode& n) { return n.scaffold && n.scaffold->dirty.load(); });
}

bool renderTreeSettling(const std::vector<QelRenderNode>& roots)
{
    return anyNode(roots, [](const QelRenderNode& n) { return n.scaffold && n.scaffold->pendingRepaint > 0; });
}
