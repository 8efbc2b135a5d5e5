/*
 * Blurs an alpha image by running one line filter twice, first along the rows and then down the
 * columns of the result. Swapping the roles of stride and step is all that tells the two passes
 * apart, and both reuse one scratch buffer.
 */
#include "Blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace twlgfx
{
namespace
{
std::vector<float> kernelFor(float sigma)
{
    // Three sigmas each way hold nearly all of the weight: sigma 1 gives radius 3 and seven
    // weights.
    const int radius = std::max(1, int(std::ceil(3.0f * sigma)));
    std::vector<float> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
    {
        const double v = std::exp(-0.5 * double(i) * i / (double(sigma) * sigma));
        k[size_t(i + radius)] = float(v);
        sum += v;
    }
    for (float& v : k) v = float(v / sum);
    return k;
}

// One pass along lines of `count` samples spaced `step` apart.
void blurLines(uint8_t* base, int lines, int lineStride, int count, int step, float sigma, std::vector<float>& scratch)
{
    // Written as a negation so that a NaN sigma also leaves this axis unblurred.
    if (!(sigma > 0.05f)) return;
    const std::vector<float> k = kernelFor(sigma);
    const int radius = int(k.size() / 2);
    scratch.assign(size_t(count), 0.0f);
    for (int line = 0; line < lines; ++line)
    {
        uint8_t* p = base + std::ptrdiff_t(line) * lineStride;
        // The line is copied first because the results overwrite samples that later positions
        // still need.
        for (int i = 0; i < count; ++i) scratch[size_t(i)] = p[std::ptrdiff_t(i) * step];
        for (int i = 0; i < count; ++i)
        {
            const int lo = std::max(0, i - radius), hi = std::min(count - 1, i + radius);
            float acc = 0;
            for (int j = lo; j <= hi; ++j) acc += scratch[size_t(j)] * k[size_t(j - i + radius)];
            p[std::ptrdiff_t(i) * step] = uint8_t(std::min(255.0f, acc + 0.5f));
        }
    }
}
} // namespace

void gaussianBlurA8(uint8_t* pixels, int width, int height, int stride, float sigmaX, float sigmaY)
{
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    std::vector<float> scratch;
    blurLines(pixels, height, stride, width, 1, sigmaX, scratch);
    blurLines(pixels, width, 1, height, stride, sigmaY, scratch);
}
} // namespace twlgfx
