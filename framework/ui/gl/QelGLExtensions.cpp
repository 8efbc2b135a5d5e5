/*
 * Looks up two GL functions among the symbols already loaded into the process.
 */
#include "framework/ui/gl/QelGLExtensions.h"

#include <dlfcn.h>

void resolveGLExtensions(QelGLExtensions& slots)
{
    // Opened on the first call and kept for later ones.
    static void* const process = dlopen(nullptr, RTLD_LAZY);
    if (process == nullptr)
        return;
    if (slots.glTexImage2DMultisample == nullptr)
        slots.glTexImage2DMultisample = dlsym(process, "glTexImage2DMultisample");
    if (slots.glBlitFramebuffer == nullptr)
        slots.glBlitFramebuffer = dlsym(process, "glBlitFramebuffer");
}
