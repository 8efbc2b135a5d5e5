#include "vector/TWLPlatformVector.h"

#include <emmintrin.h> // SSE2 only: this file is built for the x86-64 baseline

namespace TWLPlatformVector
{
namespace
{

// Pure data moves, so the SSE2 paths give the same bits as the scalar loops.
// Contiguous float pairs: two vectors hold four pairs.
void deinterleave(const float* in, float* re, float* im, unsigned long n)
{
    unsigned long k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 a = _mm_loadu_ps(in + 2 * k);
        const __m128 b = _mm_loadu_ps(in + 2 * k + 4);
        _mm_storeu_ps(re + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(im + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; k < n; ++k)
    {
        re[k] = in[2 * k];
        im[k] = in[2 * k + 1];
    }
}

void deinterleave(const double* in, double* re, double* im, unsigned long n)
{
    unsigned long k = 0;
    for (; k + 2 <= n; k += 2)
    {
        const __m128d a = _mm_loadu_pd(in + 2 * k);
        const __m128d b = _mm_loadu_pd(in + 2 * k + 2);
        _mm_storeu_pd(re + k, _mm_unpacklo_pd(a, b));
        _mm_storeu_pd(im + k, _mm_unpackhi_pd(a, b));
    }
    for (; k < n; ++k)
    {
        re[k] = in[2 * k];
        im[k] = in[2 * k + 1];
    }
}

void interleave(const float* re, const float* im, float* out, unsigned long n)
{
    unsigned long k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 r = _mm_loadu_ps(re + k);
        const __m128 i = _mm_loadu_ps(im + k);
        _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(r, i));
        _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(r, i));
    }
    for (; k < n; ++k)
    {
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
}

void interleave(const double* re, const double* im, double* out, unsigned long n)
{
    unsigned long k = 0;
    for (; k + 2 <= n; k += 2)
    {
        const __m128d r = _mm_loadu_pd(re + k);
        const __m128d i = _mm_loadu_pd(im + k);
        _mm_storeu_pd(out + 2 * k, _mm_unpacklo_pd(r, i));
        _mm_storeu_pd(out + 2 * k + 2, _mm_unpackhi_pd(r, i));
    }
    for (; k < n; ++k)
    {
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
}

template <typename T>
void ctozImpl(const TWLComplex<T>* in, long inStride, const TWLSplitComplex<T>& out, long outStride, unsigned long n)
{
    const T* values = &in->re;
    if (inStride == 2 && outStride == 1)
    {
        deinterleave(values, out.re, out.im, n);
        return;
    }
    for (unsigned long k = 0; k < n; ++k)
    {
        out.re[k * outStride] = values[k * inStride];
        out.im[k * outStride] = values[k * inStride + 1];
    }
}

template <typename T>
void ztocImpl(const TWLSplitComplex<T>& in, long inStride, TWLComplex<T>* out, long outStride, unsigned long n)
{
    T* values = &out->re;
    if (inStride == 1 && outStride == 2)
    {
        interleave(in.re, in.im, values, n);
        return;
    }
    for (unsigned long k = 0; k < n; ++k)
    {
        values[k * outStride] = in.re[k * inStride];
        values[k * outStride + 1] = in.im[k * inStride];
    }
}

} // namespace

void ctoz(const TWLComplex<float>* in, long inStride, const TWLSplitComplex<float>& out, long outStride,
          unsigned long n)
{
    ctozImpl(in, inStride, out, outStride, n);
}

void ctoz(const TWLComplex<double>* in, long inStride, const TWLSplitComplex<double>& out, long outStride,
          unsigned long n)
{
    ctozImpl(in, inStride, out, outStride, n);
}

void ztoc(const TWLSplitComplex<float>& in, long inStride, TWLComplex<float>* out, long outStride,
          unsigned long n)
{
    ztocImpl(in, inStride, out, outStride, n);
}

void ztoc(const TWLSplitComplex<double>& in, long inStride, TWLComplex<double>* out, long outStride,
          unsigned long n)
{
    ztocImpl(in, inStride, out, outStride, n);
}

} // namespace TWLPlatformVector
