#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QelTexture;

// The program that draws every texture of the render tree.
class Shader
{
public:
    Shader(const char* vertexSource, const char* fragmentSource);

    // Looked up once per name; a name not found is cached as -1.
    GLint getUniformLocation(const char* name);

    GLuint program = 0;
    uint32_t nextUniform = 0;
    std::vector<GLint> locations;
    std::unordered_map<std::string, GLint> uniformCache;
};

// One vertex array and one shader that draw a texture as a single quad at its
// position in the current target, with premultiplied colours scaled by its
// extra alpha.
class SingleQuadRender
{
public:
    // With the GL context current.
    SingleQuadRender();

    void draw(const QelTexture& texture);
    // Deletes the program, the vertex array and its buffers.
    void release();

    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    int viewportWidth = 0, viewportHeight = 0;
    std::shared_ptr<Shader> shader;
    float scale = 1.0f;
    float originX = 0.0f, originY = 0.0f;

    static const char* const vertexSource;
    static const char* const fragmentSource;
};
