#pragma once

#include <juce_opengl/juce_opengl.h>

#include <map>
#include <vector>

// Records GL bindings and puts them back. A saver constructed with a list is
// scoped: it restores in its destructor. A default one restores only when
// asked.
class GLStateSaver
{
public:
    GLStateSaver() = default;
    explicit GLStateSaver(const std::vector<GLenum>& bindings);
    ~GLStateSaver();
    GLStateSaver(const GLStateSaver&) = delete;
    GLStateSaver& operator=(const GLStateSaver&) = delete;

    void capture(const std::vector<GLenum>& bindings);
    // Texture, vertex-array, array and element buffer, and framebuffer
    // bindings are put back, in ascending enum order; other enums are ignored.
    void restore();

    bool active = false;
    std::map<GLenum, GLint> values;
};
