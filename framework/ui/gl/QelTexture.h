#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

// A GPU object of the render tree. Destroying one makes no GL call, so the
// last reference may go on any thread; only release() frees the GL object,
// on the render thread with the context current.
class QelGPUReleasable
{
public:
    virtual ~QelGPUReleasable() = default;
    // Frees the GL object; harmless when called again.
    virtual void release() = 0;

    // Set by the user that replaced the resource (or by a render node that
    // died, on any thread); the render context releases marked resources when
    // the frame's outermost target is popped.
    std::atomic<bool> markedForRelease{false};
};

// A 2-D RGBA texture uploaded from premultiplied CPU pixels, with the place it
// is drawn at in the pixel space (origin top left, y down) of its target.
class QelTexture : public QelGPUReleasable
{
public:
    // With the GL context current. A texture that could not be made (out of
    // memory, a lost context) has id 0.
    QelTexture(int width, int height);

    // Replaces the whole texture with tightly packed rows, first row at the
    // top, and moves it to (x, y).
    void upload(const void* rgbaPixels, float x, float y);
    void release() override;
    bool isValid() const { return id != 0; }

    GLuint id = 0;
    float srcX = 0.0f, srcY = 0.0f;
    int width = 0, height = 0;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool flipped = false; // a framebuffer's colour texture
    float extraAlpha = 1.0f;
};

// A framebuffer with a colour texture. Framebuffer 0 stands for the window.
class QelRenderTarget : public QelGPUReleasable
{
public:
    // (Re)makes the colour texture at the current size; nothing for the window.
    void make();
    void release() override;
    // False when a colour texture or the framebuffer could not be made, or
    // after release: only the window's target is valid without either.
    bool isValid() const;
    // The origin, and with it the place its picture is drawn back at.
    void moveTo(float newX, float newY)
    {
        x = newX;
        y = newY;
        if (colourTexture)
        {
            colourTexture->x = newX;
            colourTexture->y = newY;
        }
    }

    GLuint framebuffer = 0;
    bool ownsFramebuffer = false;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    std::shared_ptr<QelTexture> colourTexture;
};
