#pragma once

#include "framework/processor/TWLChecked.h"

#include <juce_opengl/juce_opengl.h>

class QelRenderTarget;

// The scissor box while a target is drawn into: an area in the pixels every
// texture is placed in (one pixel wider all round for textures placed at
// fractions of a pixel; an empty area: no pixel), or none. The previous state
// comes back at the end, so a target drawn inside another one's partial
// redraw is not clipped by it.
class QelTargetScissor
{
public:
    QelTargetScissor(const QelRenderTarget& target, const TWLChecked<juce::Rectangle<float>>& area);
    ~QelTargetScissor();
    QelTargetScissor(const QelTargetScissor&) = delete;
    QelTargetScissor& operator=(const QelTargetScissor&) = delete;

private:
    bool wasEnabled = false;
    GLint box[4] = {};
};
