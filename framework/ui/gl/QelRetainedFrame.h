#pragma once

#include "framework/processor/TWLChecked.h"
#include "framework/ui/gl/QelChangedAreas.h"
#include "framework/ui/gl/QelRenderNode.h"
#include "framework/ui/gl/QelTargetScissor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QelRenderContext;
class QelRenderTarget;

// A window's picture kept between frames in a framebuffer of the window's
// size. A frame draws again only the area that changed, scissored, and
// presents the whole picture with one copy: under a software rasteriser every
// pass over the full window costs as much as the rest of the frame.
// Render thread only, with the context current.
class QelRetainedFrame
{
public:
    // A frame of width × height device pixels begins; a new size starts a new
    // picture. False when no framebuffer of that size could be had: the frame
    // is then drawn whole, straight into the window.
    bool begin(QelRenderContext& context, int width, int height);
    QelRenderTarget* target() const { return picture.get(); }

    // What lies under everything the frames draw, of the picture's size,
    // drawn by the caller whenever it is new or stale. Null without a picture.
    QelRenderTarget* backdrop() const { return under.get(); }
    bool backdropStale() const { return underStale; }
    void backdropDrawn() { underStale = false; underRead = false; }
    void invalidateBackdrop() { underStale = true; }
    // Into the current target, within the scissor box: the backdrop's pixels
    // as they are, a block copy.
    void copyBackdrop() const;
    // The same into the window, drawn as a quad with blending off: a
    // rasteriser draws it in the same pass as the rest of the frame, where a
    // copy into the window's buffer (of its own layout) is a pass of its own.
    void drawBackdrop(QelRenderContext& context) const;

    // Frames composed on the CPU, for a window that holds the picture (see
    // drawsIntoWindow). The backdrop's pixels, read back once after it was
    // drawn: rows from the top, B, G, R, A bytes, premultiplied. Null when
    // there is no backdrop or it could not be read.
    const std::vector<uint32_t>* backdropPixels();
    // The changed boxes (x, y, width, height, rows from the bottom), when the
    // frame changes only some areas of the picture.
    bool changedBoxes(std::vector<std::array<int, 4>>& boxes) const;
    // A box of pixels (rows from the top, as backdropPixels) into the same
    // box of the window's back buffer. A software rasteriser copies it as
    // memory, without a pass of its threads: from a texture of the window's
    // format, asked for upside down, which cancels the window's own flip.
    void putBox(const uint32_t* pixels, const std::array<int, 4>& box);

    // This frame draws the whole picture again.
    void invalidate() { whole = true; }
    // This frame draws `area` again (the window's device pixels, top left origin).
    void add(juce::Rectangle<float> area) { changed.add(area); }
    // Between prepareRenderTree and drawRenderTree: what the tree's composite
    // will change. Another list of roots, or a change without bound, draws the
    // whole picture again.
    void addTree(const std::vector<QelRenderNode>& roots);

    // The areas this frame draws; none: all of it.
    TWLChecked<QelChangedAreas> areas() const;

    // Draws what this frame changes into `target` (the picture, or the window
    // when there is none): `draw` once per changed area, scissored to it, or
    // once unscissored for all of it. With nothing changed it still runs once,
    // into an empty scissor box: the composite's bookkeeping (what changed,
    // targets recomposited below) is the same whatever a frame draws.
    template <typename Draw>
    void drawChanged(const QelRenderTarget& target, Draw&& draw) const
    {
        using Box = TWLChecked<juce::Rectangle<float>>;
        const auto drawWithin = [&](const Box& box) {
            const QelTargetScissor scissor(target, box);
            draw();
        };
        if (whole || picture == nullptr)
            drawWithin({});
        else if (changed.empty())
            drawWithin(Box(juce::Rectangle<float>()));
        else
            for (const auto& area : changed)
                drawWithin(Box(area));
    }

    // Into the current target (the window, single-sampled), the scissor test
    // off: the whole picture, replacing what was there. The next frame starts
    // with nothing changed.
    void present();
    // Whether this frame's areas are set and all of them empty: the window
    // already shows it.
    bool changesNothing() const;
    // For such a frame: nothing reaches the window; the next frame starts
    // with nothing changed.
    void presentNothing();

    // Where a window can take boxes by themselves, its back buffer can stand
    // for the picture: a box copy leaves the back buffer as it was, so once
    // the window holds the whole picture, a frame draws its changes straight
    // into the window and puts only them on it. That saves the copy from the
    // picture, which a software rasteriser does as one more pass of its
    // threads. A swap, a new size or a new context ends it.
    //
    // Before drawChanged: whether this frame draws into the window rather
    // than the picture. `boxesPresentable`: a tick asked for the frame and
    // the window takes boxes (QelWindowPresent). When it does not, a picture
    // left behind by frames drawn into the window is drawn whole again.
    bool drawsIntoWindow(bool boxesPresentable);
    // After drawing into the window: the changed boxes, or the whole window
    // when the frame drew all of it, put on the window by themselves.
    void presentWindow();
    // As present, then the whole window put on the window by a box copy
    // instead of a swap: from the next frame on the window holds the picture.
    void presentKept();

    // The framebuffer is the render context's: it goes with the context's
    // resources, and a frame after this starts a new picture.
    void release();

private:
    std::shared_ptr<QelRenderTarget> picture, under;
    bool underStale = true;
    bool underRead = false;
    std::vector<uint32_t> underPixels;
    unsigned boxTexture = 0, boxFramebuffer = 0;
    int boxTextureWidth = 0, boxTextureHeight = 0;
    std::vector<std::weak_ptr<QelSkiaComponent::Scaffold>> lastRoots;
    QelChangedAreas changed;
    bool whole = true;
    // The window's back buffer holds the picture, as of this thread's swap
    // count then; the picture misses what frames drew into the window.
    bool windowKept = false, pictureBehind = false;
    unsigned swapsWhenKept = 0;
};
