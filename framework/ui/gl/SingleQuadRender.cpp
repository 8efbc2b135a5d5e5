/*
 * Draws a texture as one quad with a small GLSL program. The constructor compiles the shaders,
 * stores a unit quad in GL buffers and collects the uniform locations; a draw then only sets the
 * uniforms that stretch and place that quad. The viewport size and origin must be set before
 * drawing, as the position is worked out from them. GL objects are tallied in QelGLObjectCounts as
 * they come and go. No destructor deletes them, so release has to be called, and draw must not
 * follow it.
 */
#include "framework/ui/gl/SingleQuadRender.h"

#include "framework/ui/gl/GLStateSaver.h"
#include "framework/ui/gl/QelGLObjectCounts.h"
#include "framework/ui/gl/QelTexture.h"

using namespace juce::gl;

// Loc holds the quad's left edge, its top edge counted up from the bottom, its width and its
// height. TextureScale.z turns the picture over: at 1 the row coordinate becomes y + 1 - 2y = 1 -
// y, at 0 it stays y.
const char* const SingleQuadRender::vertexSource =
    "\n"
    "        #version 330 core\n"
    "        in vec3 position;\n"
    "        in vec2 texcoord_in;\n"
    "        out vec2 texcoord_from_vshader;\n"
    "\n"
    "        uniform vec4 Loc;\n"
    "        uniform vec2 ViewportSize;\n"
    "        uniform vec2 TextureOffset;\n"
    "        uniform vec3 TextureScale;\n"
    "\n"
    "        void main()\n"
    "        {\n"
    "            vec2 tc = vec2(texcoord_in.x,  texcoord_in.y + TextureScale.z - 2.0 * texcoord_in.y * TextureScale.z);\n"
    "            \n"
    "            texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;\n"
    "\n"
    "            vec2 scaledPos = ((Loc.xy + (Loc.zw * position.xy)) / ViewportSize) * 2.0 - 1.0;\n"
    "\n"
    "            gl_Position =  vec4(scaledPos.x, scaledPos.y, position.z, 1.0);\n"
    "        }\n"
    "        ";

const char* const SingleQuadRender::fragmentSource =
    "\n"
    "        #version 330 core\n"
    "        in vec2 texcoord_from_vshader;\n"
    "        out vec4 outColor;\n"
    "\n"
    "        uniform sampler2D texSampler;\n"
    "        uniform float ExtraAlpha;\n"
    "        void main()\n"
    "        {\n"
    "            outColor = texture(texSampler, texcoord_from_vshader);\n"
    "            outColor *= ExtraAlpha;\n"
    "            //outColor.a *= ExtraAlpha; // use this for unpremul alpha\n"
    "            //outColor.a = 1.0; // set with wireframe viewing\n"
    "        }\n"
    "        ";

namespace
{
// Returns the shader's name even when compiling failed; the program then fails to link, and the
// constructor of Shader carries on in the same way.
GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    if (shader != 0)
        ++QelGLObjectCounts::live().shaders;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        // Read and dropped: a broken driver shows as an empty window, and
        // nothing here could report it to the user.
        GLchar log[512];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    }
    return shader;
}

void deleteShader(GLuint shader)
{
    if (shader == 0)
        return;
    glDeleteShader(shader);
    --QelGLObjectCounts::live().shaders;
}
} // namespace

Shader::Shader(const char* vertex, const char* fragment)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    program = glCreateProgram();
    if (program != 0)
        ++QelGLObjectCounts::live().programs;
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        GLchar log[512];
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    }
    // GL keeps an attached shader until its program is deleted, so the linked program goes on
    // working and the shaders go with it.
    deleteShader(vs);
    deleteShader(fs);
}

GLint Shader::getUniformLocation(const char* name)
{
    if (const auto it = uniformCache.find(name); it != uniformCache.end())
        return it->second;
    const GLint location = glGetUniformLocation(program, name);
    uniformCache.emplace(name, location);
    return location;
}

SingleQuadRender::SingleQuadRender()
{
    // The quad hangs down from its origin: y runs from 0 to -1, while texture rows run from 0 at
    // the top to 1 at the bottom. The two triangles share the diagonal between corners 0 and 1.
    static constexpr float positions[12] = {0, 0, 0, 1, -1, 0, 0, -1, 0, 1, 0, 0};
    static constexpr float texcoords[8] = {0, 0, 1, 1, 0, 1, 1, 0};
    static constexpr uint32_t indices[6] = {0, 1, 2, 0, 3, 1};

    GLStateSaver saver({GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING});
    shader = std::make_shared<Shader>(vertexSource, fragmentSource);
    // The order of these names is a contract with draw, which takes the locations one after
    // another without naming them.
    for (const char* name : {"Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha"})
        shader->locations.push_back(shader->getUniformLocation(name));

    auto& counts = QelGLObjectCounts::live();
    glGenBuffers(1, &indexBuffer);
    glGenBuffers(1, &vertexBuffer);
    glGenVertexArrays(1, &vertexArray);
    counts.buffers += (indexBuffer != 0) + (vertexBuffer != 0);
    counts.vertexArrays += vertexArray != 0;
    // The vertex array must be bound before the element buffer and the attribute pointers are set,
    // because it records them; draw then binds nothing else to find its vertices.
    glBindVertexArray(vertexArray);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // 12 position floats take bytes 0 to 47 and 8 texture coordinates bytes 48 to 79; the
    // attribute pointer below uses the same 48.
    glBufferData(GL_ARRAY_BUFFER, 80, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(positions), positions);
    glBufferSubData(GL_ARRAY_BUFFER, 48, sizeof(texcoords), texcoords);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);

    const GLint position = glGetAttribLocation(shader->program, "position");
    if (position >= 0)
    {
        glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(GLuint(position));
        const GLint texcoord = glGetAttribLocation(shader->program, "texcoord_in");
        if (texcoord >= 0)
        {
            glVertexAttribPointer(GLuint(texcoord), 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(48));
            glEnableVertexAttribArray(GLuint(texcoord));
        }
    }
}

void SingleQuadRender::draw(const QelTexture& texture)
{
    // A quad wholly outside the scissor box changes no pixel, and under a
    // software rasteriser even a clipped draw costs its setup.
    if (glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
    {
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const float left = texture.x - originX;
        // With a viewport 100 high, origin 0, y 10 and height 20, the lowest row is 100 - 10 - 20
        // = 70.
        const float bottom = float(viewportHeight) - (texture.y - originY) - texture.drawHeight; // rows count up
        if (left >= float(box[0] + box[2]) || left + texture.drawWidth <= float(box[0])
            || bottom >= float(box[1] + box[3]) || bottom + texture.drawHeight <= float(box[1]))
            return;
    }
    Shader& s = *shader;
    glUseProgram(s.program);
    // Each call of next moves on by one, so the uniforms below must be set in the order the
    // constructor listed them, starting from the first.
    s.nextUniform = 0;
    const auto next = [&s] { return s.locations[s.nextUniform++]; };
    // The second value is the top edge, not the bottom: a texture at y 10 in a viewport 100 high
    // gives 90, and the quad reaches down from there.
    glUniform4f(next(), texture.x - originX, originY - texture.y + float(viewportHeight), texture.drawWidth,
                texture.drawHeight);
    glUniform2f(next(), float(viewportWidth), float(viewportHeight));
    glUniform2f(next(), texture.srcX / float(texture.width), texture.srcY / float(texture.height));
    glUniform3f(next(), 1.0f, 1.0f, texture.flipped ? 1.0f : 0.0f);
    glUniform1f(next(), texture.extraAlpha);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);

    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glBindVertexArray(vertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // Only the vertex array binding is put back. The program, the active texture unit and the
    // texture bound to it stay as this draw set them.
    glBindVertexArray(GLuint(previous));
}

// Names are set to 0 once deleted, so a second call deletes nothing and the counts go down once
// per object.
void SingleQuadRender::release()
{
    auto& counts = QelGLObjectCounts::live();
    if (vertexArray != 0)
    {
        glDeleteVertexArrays(1, &vertexArray);
        vertexArray = 0;
        --counts.vertexArrays;
    }
    for (GLuint* buffer : {&vertexBuffer, &indexBuffer})
        if (*buffer != 0)
        {
            glDeleteBuffers(1, buffer);
            *buffer = 0;
            --counts.buffers;
        }
    if (shader && shader->program != 0)
    {
        glDeleteProgram(shader->program);
        shader->program = 0;
        --counts.programs;
    }
}
