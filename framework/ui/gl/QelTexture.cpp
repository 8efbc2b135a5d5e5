#include "framework/ui/gl/QelTexture.h"

#include "framework/ui/gl/GLStateSaver.h"
#include "framework/ui/gl/QelGLObjectCounts.h"

using namespace juce::gl;

QelGLObjectCounts& QelGLObjectCounts::live()
{
    static QelGLObjectCounts counts;
    return counts;
}

namespace
{
// Errors left by others must not be taken for ours; a lost context may report
// for ever, hence the bound.
void drainGLErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
} // namespace

QelTexture::QelTexture(int w, int h)
    : width(w), height(h), drawWidth(float(w)), drawHeight(float(h))
{
    GLStateSaver saver({GL_TEXTURE_BINDING_2D});
    drainGLErrors();
    glGenTextures(1, &id);
    if (id == 0)
        return;
    ++QelGLObjectCounts::live().textures;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Out of memory, a size above the implementation's limit or a lost
    // context: no storage, so no texture.
    if (glGetError() != GL_NO_ERROR)
        release();
}

void QelTexture::upload(const void* rgbaPixels, float newX, float newY)
{
    if (id != 0)
    {
        GLStateSaver saver({GL_TEXTURE_BINDING_2D});
        glBindTexture(GL_TEXTURE_2D, id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaPixels);
    }
    x = newX;
    y = newY;
}

void QelTexture::release()
{
    if (id == 0)
        return;
    glDeleteTextures(1, &id);
    id = 0;
    --QelGLObjectCounts::live().textures;
}

void QelRenderTarget::make()
{
    if (framebuffer == 0)
        return;
    GLStateSaver saver({GL_FRAMEBUFFER_BINDING});
    if (colourTexture)
    {
        colourTexture->release();
        colourTexture.reset();
    }
    auto texture = std::make_shared<QelTexture>(int(width), int(height));
    if (!texture->isValid())
        return;
    texture->x = x;
    texture->y = y;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        texture->release();
        return;
    }
    texture->flipped = true;
    colourTexture = std::move(texture);
}

void QelRenderTarget::release()
{
    if (ownsFramebuffer && framebuffer != 0)
    {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
        --QelGLObjectCounts::live().framebuffers;
    }
    if (colourTexture)
    {
        colourTexture->release();
        colourTexture.reset();
    }
}

bool QelRenderTarget::isValid() const
{
    // Framebuffer 0 is the window's own; a target of ours that holds it never
    // got one (or has let it go), and drawing "into" it would reach the window.
    if (framebuffer == 0)
        return !ownsFramebuffer;
    return colourTexture && colourTexture->isValid();
}
