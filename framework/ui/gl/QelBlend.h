#pragma once

#include <algorithm>
#include <cstdint>

// One premultiplied colour (b, g, r, a bytes) over a pixel of B, G, R, A bytes
// in a 32-bit word, as the window's blend for premultiplied colours (one, one
// minus source alpha) rounds it in a software rasteriser's 8-bit pipeline:
// each channel becomes s + d × (255 − a) / 255, the product divided by
// (p + p / 256 + 128) / 256 and the sum held at 255.
inline uint32_t compositePremultiplied(uint32_t under, unsigned b, unsigned g, unsigned r, unsigned a)
{
    const unsigned keep = 255u - a;
    const auto channel = [keep](uint32_t d, unsigned s) {
        const unsigned p = d * keep;
        return std::min(255u, s + ((p + (p >> 8) + 128u) >> 8));
    };
    return channel(under & 0xffu, b) | channel((under >> 8) & 0xffu, g) << 8
         | channel((under >> 16) & 0xffu, r) << 16 | channel(under >> 24, a) << 24;
}
