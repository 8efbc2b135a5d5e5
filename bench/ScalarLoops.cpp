#include "bench/ScalarLoops.h"

namespace ScalarLoops
{
void vMul(const float* a, const float* b, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void vAdd(const float* a, const float* b, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

void vsMul(const float* in, float s, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] * s;
}

void vsMulAdd(const float* a, float s, const float* b, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] * s + b[i];
}

void vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = (a[i] * x[i] - x[i] * b[i]) + b[i];
}

float sumSq(const float* in, unsigned n)
{
    float s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += in[i] * in[i];
    return s;
}

float dotProduct(const float* a, const float* b, unsigned n)
{
    float s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

float mean(const float* in, unsigned n)
{
    float s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += in[i];
    return s / static_cast<float>(n);
}
} // namespace ScalarLoops
