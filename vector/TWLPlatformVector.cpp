/*
 * Runs plain loops over arrays: splitting and interleaving complex data, element-wise arithmetic
 * and elementary functions, table lookup, pair sums and a prefix sum. The complex conversions
 * check their strides first, take an SSE2 path when both sides are packed and otherwise use a
 * strided scalar loop. Many float and double overloads forward to one shared template in an
 * unnamed namespace, so a change there reaches both types. The loops written here keep no state
 * between calls.
 */
#include "vector/TWLPlatformVector.h"

#include <cmath>

#include <emmintrin.h> // SSE2 only: this file is built for the x86-64 baseline

#include "vector/TWLEngineLoops.h"

namespace TWLPlatformVector
{
namespace
{

// Pure data moves, so the SSE2 paths give the same bits as the scalar loops.
// Contiguous float pairs: two vectors hold four pairs.
void deinterleave(const float* in, float* re, float* im, unsigned long n)
{
    // k counts pairs, so the interleaved side is indexed with 2 * k. With n = 6 the vector loop
    // handles pairs 0 to 3 and the scalar loop pairs 4 and 5. Unaligned loads and stores let the
    // arrays start at any element.
    unsigned long k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 a = _mm_loadu_ps(in + 2 * k);
        const __m128 b = _mm_loadu_ps(in + 2 * k + 4);
        // With a = r0 i0 r1 i1 and b = r2 i2 r3 i3, this mask takes lanes 0 and 2 of each, giving
        // r0 r1 r2 r3; the next takes lanes 1 and 3, giving i0 i1 i2 i3.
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
        // A vector holds one double pair, so a = r0 i0 and b = r1 i1: the low halves give r0 r1
        // and the high halves i0 i1.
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
        // The low halves of r and i weave into r0 i0 r1 i1, the high halves into r2 i2 r3 i3, so
        // the two stores together write four pairs in order.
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
    // At most one pair is left here, when n is odd.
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
    // Only this stride pair means packed data on both sides, which the vector code assumes.
    if (inStride == 2 && outStride == 1)
    {
        deinterleave(values, out.re, out.im, n);
        return;
    }
    for (unsigned long k = 0; k < n; ++k)
    {
        // The + 1 reaches the imaginary part next to its real part whatever the stride. With
        // inStride 4 every other complex value is read: k = 1 takes values[4] and values[5].
        out.re[k * outStride] = values[k * inStride];
        out.im[k * outStride] = values[k * inStride + 1];
    }
}

template <typename T>
void ztocImpl(const TWLSplitComplex<T>& in, long inStride, TWLComplex<T>* out, long outStride, unsigned long n)
{
    T* values = &out->re;
    // The stride roles are swapped against ctozImpl: here the split side is the input and the
    // interleaved side the output.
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

namespace
{
template <typename T>
void rampT(T start, T increment, T* out, unsigned n)
{
    // T(i) is exact in float only up to 2^24: index 16777217 becomes 16777216, so longer float
    // ramps repeat some values.
    for (unsigned i = 0; i < n; ++i)
        out[i] = start + T(i) * increment;
}

template <typename T>
void clipT(const T* in, T lo, T hi, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const T x = in[i];
        // A NaN fails both comparisons and passes through unchanged, unlike in atLeastT and
        // atMostT, where it becomes t.
        out[i] = x < lo ? lo : (x > hi ? hi : x);
    }
}

template <typename T>
void atLeastT(const T* in, T t, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] >= t ? in[i] : t;
}

template <typename T>
void atMostT(const T* in, T t, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] <= t ? in[i] : t;
}

template <typename T>
void interpolateT(const T* a, const T* b, T s, T* out, unsigned n)
{
    // With a = 2, b = 10 and s = 0.25 this gives 4. At s = 1 the result can miss b when the
    // magnitudes differ widely: in float, a = 1e8 and b = 1 give a difference rounded to -1e8, and
    // so 0.
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] + s * (b[i] - a[i]);
}

// Reads each element before writing the same index, so out may be in.
template <typename T, typename F>
void mapT(const T* in, T* out, unsigned n, F f)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = f(in[i]);
}
} // namespace

void ramp(float start, float increment, float* out, unsigned n) { rampT(start, increment, out, n); }
void ramp(double start, double increment, double* out, unsigned n) { rampT(start, increment, out, n); }

void clip(const float* in, float lo, float hi, float* out, unsigned n) { clipT(in, lo, hi, out, n); }
void clip(const double* in, double lo, double hi, double* out, unsigned n) { clipT(in, lo, hi, out, n); }

void atLeast(const float* in, float t, float* out, unsigned n) { atLeastT(in, t, out, n); }
void atLeast(const double* in, double t, double* out, unsigned n) { atLeastT(in, t, out, n); }

void atMost(const float* in, float t, float* out, unsigned n) { atMostT(in, t, out, n); }
void atMost(const double* in, double t, double* out, unsigned n) { atMostT(in, t, out, n); }

void interpolate(const float* a, const float* b, float s, float* out, unsigned n) { interpolateT(a, b, s, out, n); }
void interpolate(const double* a, const double* b, double s, double* out, unsigned n)
{
    interpolateT(a, b, s, out, n);
}

void gatherTruncated(const float* source, const float* index, float* out, unsigned n)
{
    // The cast drops the fraction: 2.9 reads source[2], and -0.5 reads source[0]. A NaN or an
    // index beyond the range of long has no defined result.
    for (unsigned i = 0; i < n; ++i)
        out[i] = source[static_cast<long>(index[i])];
}

// The lambda picks one overload of std::exp, which could not be deduced as F by name alone. The
// std:: matters too: a plain exp would find this namespace's array functions. The wrappers below
// follow the same pattern.
void exp(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::exp(x); }); }
void exp(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::exp(x); }); }

void log(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::log(x); }); }
void log(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::log(x); }); }

void sqrt(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::sqrt(x); }); }
void sqrt(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::sqrt(x); }); }

void power(const float* base, const float* exponent, float* out, unsigned n)
{
    // A negative base with a non-integer exponent gives NaN, and exponent 0 gives 1 for any base.
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::pow(base[i], exponent[i]);
}
void power(const double* base, const double* exponent, double* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::pow(base[i], exponent[i]);
}

void sine(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::sin(x); }); }
void cosine(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::cos(x); }); }

void sineCosine(const float* in, float* sines, float* cosines, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Copied before either store, because in may be sines: the cosine would otherwise be taken
        // of the sine just written.
        const float x = in[i];
        sines[i] = std::sin(x);
        cosines[i] = std::cos(x);
    }
}

void addPairs(const float* in, float* out, unsigned n)
{
    // Four pairs at a time, split into their first and second elements: the
    // same one addition per pair as the loop below.
    unsigned i = 0;
    // In place, each pass loads in[2i] to in[2i + 7] before storing out[i] to out[i + 3], and the
    // next pass starts reading at in[2i + 8], so no unread input is overwritten.
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps(in + 2 * i);
        const __m128 b = _mm_loadu_ps(in + 2 * i + 4);
        // Inputs 1 to 8 split into 1 3 5 7 and 2 4 6 8, and their sums are 3 7 11 15.
        const __m128 first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(out + i, _mm_add_ps(first, second));
    }
    for (; i < n; ++i)
        out[i] = in[2 * i] + in[2 * i + 1];
}

void narrowPairSums(const double* in, float offset, float scale, float* out, unsigned n)
{
    TWLNarrowPairSums(in, offset, scale, out, n);
}

void prefixSum(double start, const double* in, double* out, unsigned n)
{
    // The running total lives in a local, so writing out[i] over in[i] does not disturb it. With
    // start = 10 and inputs 1, 2, 3 the outputs are 11, 13, 16. Each step builds on the rounded
    // sum before it, so regrouping the additions could change the last bits.
    double sum = start;
    for (unsigned i = 0; i < n; ++i)
    {
        sum += in[i];
        out[i] = sum;
    }
}

} // namespace TWLPlatformVector
