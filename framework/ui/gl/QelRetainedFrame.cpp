#include "framework/ui/gl/QelRetainedFrame.h"

#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/gl/QelWindowPresent.h"
#include "framework/ui/gl/SingleQuadRender.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace juce::gl;

namespace
{
// The box (x, y, width, height, rows from the bottom) of `from`, by default
// all of it, into the same pixels of the bound draw framebuffer, within the
// scissor box when the test is on. Reads come from the draw framebuffer again
// after.
void blit(const QelRenderTarget& from, const GLint* box = nullptr)
{
    GLint to = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &to);
    const GLint all[4] = {0, 0, GLint(from.width), GLint(from.height)};
    const GLint* b = box != nullptr ? box : all;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    glBlitFramebuffer(b[0], b[1], b[0] + b[2], b[1] + b[3], b[0], b[1], b[0] + b[2], b[1] + b[3], GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(to));
}
} // namespace

bool QelRetainedFrame::begin(QelRenderContext& context, int width, int height)
{
    if (picture && picture->isValid() && int(picture->width) == width && int(picture->height) == height)
        return true;
    release();
    if (width <= 0 || height <= 0)
        return false;
    picture = context.makeRenderTarget(0.0f, 0.0f, float(width), float(height));
    under = context.makeRenderTarget(0.0f, 0.0f, float(width), float(height));
    underStale = true;
    if (picture->isValid() && under->isValid())
        return true;
    // Out of memory or a lost context: the window alone, tried again next frame.
    release();
    return false;
}

void QelRetainedFrame::copyBackdrop() const
{
    if (under == nullptr)
        return;
    if (glIsEnabled(GL_SCISSOR_TEST) != GL_TRUE)
    {
        blit(*under);
        return;
    }
    // The scissor box's pixels copied as a box of their own, the scissor test
    // off: a rasteriser copies memory for a plain copy between targets of one
    // format, but draws a scissored one pixel by pixel.
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glDisable(GL_SCISSOR_TEST);
    blit(*under, box);
    glEnable(GL_SCISSOR_TEST);
}

void QelRetainedFrame::drawBackdrop(QelRenderContext& context) const
{
    if (under == nullptr || under->colourTexture == nullptr)
        return;
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_BLEND);
    context.quad->draw(*under->colourTexture);
    if (blending)
        glEnable(GL_BLEND);
}

void QelRetainedFrame::addTree(const std::vector<QelRenderNode>& roots)
{
    bool same = roots.size() == lastRoots.size();
    for (size_t i = 0; same && i < roots.size(); ++i)
        same = lastRoots[i].lock() == roots[i].scaffold;
    if (!same)
    {
        lastRoots.resize(roots.size());
        for (size_t i = 0; i < roots.size(); ++i)
            lastRoots[i] = roots[i].scaffold;
        whole = true;
        return;
    }
    // Each root's change is an area of its own: roots far apart stay apart.
    for (const auto& root : roots)
    {
        juce::Rectangle<float> area;
        if (root.scaffold && !root.scaffold->changedArea(area))
            whole = true;
        changed.add(area);
    }
}

TWLChecked<QelChangedAreas> QelRetainedFrame::areas() const
{
    TWLChecked<QelChangedAreas> areas;
    if (!whole && picture != nullptr)
        areas.set(changed);
    return areas;
}

void QelRetainedFrame::present()
{
    whole = false;
    changed.clear();
    // A block copy, not a blend (the picture's alpha is whatever blending
    // left), into a window that is single-sampled: the cheapest pass there is.
    if (picture != nullptr)
        blit(*picture);
}

namespace
{
// The device pixels an area touches, within a picture of width × height, as a
// box (x, y, width, height, rows from the bottom); empty when it is outside.
std::array<GLint, 4> boxOf(juce::Rectangle<float> area, float width, float height)
{
    const auto left = GLint(std::max(0.0f, std::floor(area.getX())));
    const auto top = GLint(std::max(0.0f, std::floor(area.getY())));
    const auto right = GLint(std::min(width, std::ceil(area.getRight())));
    const auto bottom = GLint(std::min(height, std::ceil(area.getBottom())));
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {left, GLint(height) - bottom, right - left, bottom - top};
}
} // namespace

bool QelRetainedFrame::changesNothing() const
{
    if (whole || picture == nullptr)
        return false;
    for (const auto& area : changed)
    {
        const auto box = boxOf(area, picture->width, picture->height);
        if (box[2] > 0 && box[3] > 0)
            return false;
    }
    return true;
}

void QelRetainedFrame::presentNothing()
{
    whole = false;
    changed.clear();
}

bool QelRetainedFrame::drawsIntoWindow(bool boxesPresentable)
{
    if (windowKept && QelWindowPresent::swapsMade() != swapsWhenKept)
        windowKept = false;
    if (picture != nullptr && boxesPresentable && windowKept)
        return true;
    if (pictureBehind)
        whole = true;
    pictureBehind = false;
    return false;
}

void QelRetainedFrame::presentWindow()
{
    if (picture != nullptr)
    {
        pictureBehind = true;
        if (whole)
            QelWindowPresent::presentBox(0, 0, GLint(picture->width), GLint(picture->height));
        else
            for (const auto& area : changed)
            {
                const auto box = boxOf(area, picture->width, picture->height);
                if (box[2] > 0 && box[3] > 0)
                    QelWindowPresent::presentBox(box[0], box[1], box[2], box[3]);
            }
    }
    whole = false;
    changed.clear();
}

void QelRetainedFrame::presentKept()
{
    present();
    if (picture == nullptr)
        return;
    QelWindowPresent::presentBox(0, 0, GLint(picture->width), GLint(picture->height));
    windowKept = true;
    swapsWhenKept = QelWindowPresent::swapsMade();
}

const std::vector<uint32_t>* QelRetainedFrame::backdropPixels()
{
    if (under == nullptr || underStale || !under->isValid())
        return nullptr;
    if (underRead)
        return &underPixels;
    const auto w = size_t(under->width), h = size_t(under->height);
    underPixels.resize(w * h);
    // Errors of earlier calls are not this read's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLint from = 0, alignment = 4, rowLength = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &from);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, under->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, underPixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(from));
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    // GL's rows count from the bottom.
    for (size_t y = 0; y < h / 2; ++y)
        std::swap_ranges(underPixels.begin() + ptrdiff_t(y * w), underPixels.begin() + ptrdiff_t((y + 1) * w),
                         underPixels.begin() + ptrdiff_t((h - 1 - y) * w));
    underRead = true;
    return &underPixels;
}

bool QelRetainedFrame::changedBoxes(std::vector<std::array<int, 4>>& boxes) const
{
    boxes.clear();
    if (whole || picture == nullptr)
        return false;
    for (const auto& area : changed)
    {
        const auto box = boxOf(area, picture->width, picture->height);
        if (box[2] > 0 && box[3] > 0)
            boxes.push_back({box[0], box[1], box[2], box[3]});
    }
    return true;
}

void QelRetainedFrame::putBox(const uint32_t* pixels, const std::array<int, 4>& box)
{
    const int w = box[2], h = box[3];
    if (w <= 0 || h <= 0)
        return;
    if (boxTexture == 0 || w > boxTextureWidth || h > boxTextureHeight)
    {
        if (boxTexture == 0)
        {
            glGenTextures(1, &boxTexture);
            glGenFramebuffers(1, &boxFramebuffer);
        }
        boxTextureWidth = std::max(w, boxTextureWidth);
        boxTextureHeight = std::max(h, boxTextureHeight);
        glBindTexture(GL_TEXTURE_2D, boxTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Unsized, with BGRA data: the driver takes the matching format, the
        // window's own.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, boxTextureWidth, boxTextureHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        GLint from = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &from);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boxFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, boxTexture, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(from));
    }
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glBindTexture(GL_TEXTURE_2D, boxTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);

    const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    GLint from = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &from);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boxFramebuffer);
    // The texture's first row is the box's top row.
    glBlitFramebuffer(0, h, w, 0, box[0], box[1], box[0] + w, box[1] + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(from));
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

void QelRetainedFrame::release()
{
    if (boxTexture != 0)
    {
        glDeleteFramebuffers(1, &boxFramebuffer);
        glDeleteTextures(1, &boxTexture);
        boxTexture = boxFramebuffer = 0;
        boxTextureWidth = boxTextureHeight = 0;
    }
    underPixels.clear();
    underRead = false;
    for (auto* target : {&picture, &under})
    {
        if (*target)
            (*target)->markedForRelease = true;
        target->reset();
    }
    lastRoots.clear();
    whole = underStale = true;
    windowKept = pictureBehind = false;
    changed.clear();
}
