/*
 * Limits GL drawing to one area of a target for as long as the object lives. The constructor reads
 * the scissor switch and box before changing either, and the destructor puts both back, so nested
 * objects must end in the reverse order of their making.
 */
#include "framework/ui/gl/QelTargetScissor.h"

#include "framework/ui/gl/QelTexture.h"

#include <algorithm>
#include <cmath>

using namespace juce::gl;

QelTargetScissor::QelTargetScissor(const QelRenderTarget& target, const TWLChecked<juce::Rectangle<float>>& area)
{
    wasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (!area.isValid())
    {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // An empty area: nothing changes, nothing is drawn.
    if (area.get().isEmpty())
    {
        glScissor(0, 0, 0, 0);
        return;
    }
    const auto a = area.get().translated(-target.x, -target.y);
    const int w = int(target.width), h = int(target.height);
    const int left = std::clamp(int(std::floor(a.getX())) - 1, 0, w);
    const int right = std::clamp(int(std::ceil(a.getRight())) + 1, left, w);
    const int top = std::clamp(int(std::floor(a.getY())) - 1, 0, h);
    const int bottom = std::clamp(int(std::ceil(a.getBottom())) + 1, top, h);
    // In a target 100 high, top 10 and bottom 30 give a first row of 70 and a height of 20.
    glScissor(left, h - bottom, right - left, bottom - top); // rows count up from the bottom
}

QelTargetScissor::~QelTargetScissor()
{
    glScissor(box[0], box[1], box[2], box[3]);
    if (wasEnabled)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}
