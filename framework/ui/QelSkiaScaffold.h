#pragma once

#include "framework/processor/TWLChecked.h"
#include "framework/ui/QelColorPalette.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelSkiaComponent.h"
#include "framework/ui/gl/QelRenderNodeData.h"
#include "framework/ui/graphics/SkSurface.h"
#include "vector/TWLArray.h"

#include <atomic>
#include <memory>
#include <mutex>

class QelRenderContext;
class QelTexture;
class QelRenderTarget;
struct QelRenderNode;

// The render node of one Skia component, shared by the component (message
// thread) and the render tree (render thread). Across threads only `dirty`,
// the painter, `useRenderTarget` and the override palette are touched; the
// rest belongs to the render thread.
class QelSkiaComponent::Scaffold
{
public:
    Scaffold();
    ~Scaffold();
    Scaffold(const Scaffold&) = delete;
    Scaffold& operator=(const Scaffold&) = delete;

    // Any thread: the node's override colour, else the shared palette's, else 0.
    uint32_t getColour(int id) const;
    // Message thread. Changing an id the override palette holds is one atomic
    // store; a new id copies the palette.
    void setColour(int id, uint32_t argb);

    // Render thread, one frame: copy the nodes in, repaint, composite.
    void updateFromNode(const QelRenderNode& node);
    void renderTree(QelRenderContext* context);
    void renderNode(QelRenderContext* context);
    bool subtreeChanged() const;
    // Between renderTree and compositeTree: grows `area` by the pixels of the
    // target the node is composited into that its composite will change;
    // false when they have no bound (a child list changed).
    bool changedArea(juce::Rectangle<float>& area) const;
    void compositeTree(QelRenderContext* context);
    // Whether the subtree's composite draws anything within `area` (device
    // pixels of the window, top left origin).
    bool drawsWithin(juce::Rectangle<float> area) const;

    // Composite the subtree through a render target even at full opacity.
    std::atomic<bool> useRenderTarget{false};
    // What the node shows changed since it was last composited.
    bool changed = true;
    // Set to have the painter run again; taken by the render thread.
    std::atomic<bool> dirty{true};
    QelRenderNodeData nodeData;
    std::vector<QelRenderNode> children;
    TWLArray<char> pixels;
    sk_sp<SkSurface> surface;
    struct Size
    {
        int width = 0, height = 0;
        bool operator!=(const Size& o) const { return width != o.width || height != o.height; }
    } madeSize;
    float madeOpacity = 1.0f;
    float madeScale = 1.0f;
    int pendingRepaint = 0; // frames since a move without repaint
    TWLChecked<juce::Point<float>> devicePosition;
    TWLChecked<juce::Rectangle<float>> lastClip;
    TWLChecked<juce::Point<float>> paintedFraction;
    std::shared_ptr<PainterBase> painter; // atomic shared-pointer access only
    std::weak_ptr<QelTexture> texture;
    std::weak_ptr<QelRenderTarget> renderTarget;
    std::mutex paletteWriters;
    std::shared_ptr<QelColorPalette> overridePalette; // atomic shared-pointer access only
    const std::shared_ptr<QelLookAndFeelWrapper> lookAndFeel;
    // The node's painting failed this frame: it is left out of the composite.
    bool failedThisFrame = false;
    // The last repaint left every pixel transparent: drawing the texture
    // would change no pixel, so it is not drawn.
    bool paintedBlank = false;
    // The child list differs from the one last copied in.
    bool childListChanged = false;
    // Where the node last drew into the target it is composited into, in the
    // pixels every texture is placed in.
    TWLChecked<juce::Rectangle<float>> compositedArea;
    // The colour texture the subtree was last composited into: while it
    // stands, a change recomposites only the area it touches.
    std::weak_ptr<QelTexture> composedInto;

private:
    // Where the node draws into its parent's target this frame (empty: nowhere).
    juce::Rectangle<float> drawnArea() const;
    // Where the node and its subtree drew or draw, last composite and this one.
    juce::Rectangle<float> subtreeArea() const;
    // Grows `area` by what changed in the subtree since its last composite;
    // false when that has no bound (a child list changed).
    bool collectChangedArea(juce::Rectangle<float>& area) const;
    // The area of its own target a partial recomposite covers: what changed
    // below, while the node, its target and its child list stand; else none.
    TWLChecked<juce::Rectangle<float>> recompositeArea(const QelRenderTarget& target) const;
    void repaintSurface(QelRenderContext* context, QelTexture& tex, QelRenderTarget* target, SkCanvas& canvas,
                        juce::Point<float> devicePos, bool surfaceIsNew);
    void dropGPUResources();
};
