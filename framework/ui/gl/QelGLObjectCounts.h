#pragma once

#include <atomic>

// Live OpenGL objects that the toolkit's GL helpers created and have not yet
// deleted, by kind; in every build, so that a test can show that closing a
// window leaves none behind.
struct QelGLObjectCounts
{
    std::atomic<int> textures{0};
    std::atomic<int> framebuffers{0};
    std::atomic<int> buffers{0};
    std::atomic<int> vertexArrays{0};
    std::atomic<int> programs{0};
    std::atomic<int> shaders{0};

    int total() const
    {
        return textures + framebuffers + buffers + vertexArrays + programs + shaders;
    }
    static QelGLObjectCounts& live();
};
