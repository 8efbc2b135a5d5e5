/*
 * Computes element-wise products and sums, reductions, table lookup, decimating filtering and
 * cascaded biquads one element at a time. The functions do not call each other and keep no state
 * of their own; the biquad's memory lives in the caller's array. Lengths are not checked, so
 * callers must supply arrays that are large enough.
 */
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
    // x weighs a against b: 1 gives a, 0 gives b. With a = 1, b = 0.5 and x = 0.25 the result is
    // 0.25 - 0.125 + 0.5 = 0.625.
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

void vTabi(const double* x, double scale, double offset, const double* table, unsigned len, double* out,
           unsigned n)
{
    // The last valid index, so the table needs at least one entry.
    const double hi = len - 1;
    for (unsigned k = 0; k < n; ++k)
    {
        const double q = x[k] * scale + offset;
        // The negated comparison also catches NaN, which would otherwise reach the conversion to
        // an index.
        if (!(q > 0))
            out[k] = table[0];
        else if (!(q < hi))
            out[k] = table[len - 1];
        else
        {
            // Here 0 < q < len - 1, so i + 1 is still inside the table. For q = 2.25, i is 2 and f
            // is 0.25.
            const unsigned i = static_cast<unsigned>(q);
            const double f = q - i;
            out[k] = table[i] + (table[i + 1] - table[i]) * f;
        }
    }
}

void vDownsample(const float* in, int factor, const float* filter, unsigned filterLen, float* out, unsigned n)
{
    // Each output is the filter's dot product with the input from k * factor on, so the input must
    // hold (n - 1) * factor + filterLen samples.
    for (unsigned k = 0; k < n; ++k)
    {
        float s = 0;
        for (unsigned j = 0; j < filterLen; ++j)
            s += in[static_cast<unsigned long>(k) * factor + j] * filter[j];
        out[k] = s;
    }
}

void vBiquadProcess(float* buf, unsigned n, const float* coeffs, float* delays, unsigned stages)
{
    for (unsigned i = 0; i < n; ++i)
    {
        float x = buf[i];
        for (unsigned s = 0; s < stages; ++s)
        {
            // Six coefficients per stage, of which c[3] is not read, and two delays.
            const float* c = coeffs + 6 * s;
            float* d = delays + 2 * s;
            const float y = x * c[0] + d[0];
            // Uses the old d[1], so it must run before the next line replaces it.
            d[0] = x * c[1] + d[1] - y * c[4];
            d[1] = x * c[2] - y * c[5];
            x = y;
        }
        buf[i] = x;
    }
}
} // namespace ScalarLoops
