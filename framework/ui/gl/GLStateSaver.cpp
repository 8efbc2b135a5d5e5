/*
 * Reads the current GL bindings into a map and later binds the same objects again, with the GL
 * context current for both steps.
 */
#include "framework/ui/gl/GLStateSaver.h"

using namespace juce::gl;

GLStateSaver::GLStateSaver(const std::vector<GLenum>& bindings) : active(true)
{
    capture(bindings);
}

GLStateSaver::~GLStateSaver()
{
    if (active)
        restore();
}

void GLStateSaver::capture(const std::vector<GLenum>& bindings)
{
    // Each capture replaces the last, so an empty list discards what was recorded.
    values.clear();
    for (GLenum binding : bindings)
    {
        GLint value = 0;
        glGetIntegerv(binding, &value);
        values[binding] = value;
    }
}

void GLStateSaver::restore()
{
    // The map's ascending order matters: the element buffer binding belongs to the bound vertex
    // array, whose enum is lower and which is therefore bound first.
    for (const auto& [binding, value] : values)
    {
        const auto object = GLuint(value);
        switch (binding)
        {
            case GL_TEXTURE_BINDING_2D: glBindTexture(GL_TEXTURE_2D, object); break;
            case GL_VERTEX_ARRAY_BINDING: glBindVertexArray(object); break;
            case GL_ARRAY_BUFFER_BINDING: glBindBuffer(GL_ARRAY_BUFFER, object); break;
            case GL_ELEMENT_ARRAY_BUFFER_BINDING: glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object); break;
            case GL_FRAMEBUFFER_BINDING: glBindFramebuffer(GL_FRAMEBUFFER, object); break;
            default: break;
        }
    }
}
