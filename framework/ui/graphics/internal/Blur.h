#pragma once

#include <cstdint>

namespace twlgfx
{
// Separable Gaussian blur of an 8-bit alpha image in place. Pixels outside the
// image count as transparent, so callers leave a margin of three sigmas.
void gaussianBlurA8(uint8_t* pixels, int width, int height, int stride, float sigmaX, float sigmaY);
} // namespace twlgfx
