#pragma once

// Two optional entry points, looked up by name when a GL context is created.
// Nothing in the toolkit calls them yet; a slot stays empty when the name is
// not found.
struct QelGLExtensions
{
    void* glTexImage2DMultisample = nullptr;
    void* glBlitFramebuffer = nullptr;
};

// Fills the empty slots from the process's global symbols; set slots are kept.
void resolveGLExtensions(QelGLExtensions& slots);
