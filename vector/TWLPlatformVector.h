#pragma once

#include "vector/TWLVectorTypes.h"

// Small portable vector routines in the place of the platform's vector library
// (there is none here) that the library's algorithms are written against.
// Plain functions of the calling thread: no allocation, no lock, no argument
// check. The element-wise routines work in increasing index order with unit
// strides, n = 0 touches nothing, and an output may be one of the inputs;
// results come from the C library's functions of the element type, so they
// are portable but need not match any platform library in the last bits.
namespace TWLPlatformVector
{

// Interleaved to split complex: for k < n, out.re[k * outStride] =
// in[k * inStride].re and out.im[k * outStride] = in[k * inStride].im.
// inStride counts T values, so 2 reads consecutive complex values; outStride
// counts elements of the split arrays. The input and the outputs must not
// overlap.
void ctoz(const TWLComplex<float>* in, long inStride, const TWLSplitComplex<float>& out, long outStride,
          unsigned long n);
void ctoz(const TWLComplex<double>* in, long inStride, const TWLSplitComplex<double>& out, long outStride,
          unsigned long n);

// Split to interleaved complex, the reverse of ctoz: for k < n,
// out[k * outStride] = {in.re[k * inStride], in.im[k * inStride]}, with
// outStride counting T values (2: consecutive complex values).
void ztoc(const TWLSplitComplex<float>& in, long inStride, TWLComplex<float>* out, long outStride,
          unsigned long n);
void ztoc(const TWLSplitComplex<double>& in, long inStride, TWLComplex<double>* out, long outStride,
          unsigned long n);

// out[i] = start + i * increment (i converted to T, one multiply and one add
// per element, no running sum, so the last element does not drift).
void ramp(float start, float increment, float* out, unsigned n);
void ramp(double start, double increment, double* out, unsigned n);

// out[i] = lo where in[i] < lo, hi where in[i] > hi, else in[i]. lo <= hi.
void clip(const float* in, float lo, float hi, float* out, unsigned n);
void clip(const double* in, double lo, double hi, double* out, unsigned n);

// out[i] = in[i] where in[i] >= t, else t (a NaN input gives t).
void atLeast(const float* in, float t, float* out, unsigned n);
void atLeast(const double* in, double t, double* out, unsigned n);

// out[i] = in[i] where in[i] <= t, else t (a NaN input gives t).
void atMost(const float* in, float t, float* out, unsigned n);
void atMost(const double* in, double t, double* out, unsigned n);

// out[i] = a[i] + s * (b[i] - a[i]): s = 0 gives a, s = 1 gives b (up to
// rounding). Operand order: the start, the end, then the weight.
void interpolate(const float* a, const float* b, float s, float* out, unsigned n);
void interpolate(const double* a, const double* b, double s, double* out, unsigned n);

// out[i] = source[trunc(index[i])]: the index is truncated toward zero, never
// interpolated. Every truncated index must address an element of source.
void gatherTruncated(const float* source, const float* index, float* out, unsigned n);

// out[i] = e^in[i].
void exp(const float* in, float* out, unsigned n);
void exp(const double* in, double* out, unsigned n);

// out[i] = natural log of in[i] (NaN below 0, -infinity at 0).
void log(const float* in, float* out, unsigned n);
void log(const double* in, double* out, unsigned n);

// out[i] = square root of in[i].
void sqrt(const float* in, float* out, unsigned n);
void sqrt(const double* in, double* out, unsigned n);

// out[i] = base[i] raised to exponent[i]. Operand order: bases, exponents.
void power(const float* base, const float* exponent, float* out, unsigned n);
void power(const double* base, const double* exponent, double* out, unsigned n);

// out[i] = sin(in[i]), cos(in[i]), in radians.
void sine(const float* in, float* out, unsigned n);
void cosine(const float* in, float* out, unsigned n);

// sines[i] = sin(in[i]) and cosines[i] = cos(in[i]); in may be either output.
void sineCosine(const float* in, float* sines, float* cosines, unsigned n);

// out[i] = in[i] converted to the other precision (to float: rounded to
// nearest; to double: exact).
void convert(const double* in, float* out, unsigned n);
void convert(const float* in, double* out, unsigned n);

// out[i] = in[2i] + in[2i + 1]: sums of adjacent pairs of 2n inputs. out may
// be in (each pair is read before its sum is written, in increasing order).
void addPairs(const float* in, float* out, unsigned n);

// out[i] = start + in[0] + ... + in[i], summed one element at a time in index
// order. out may be in.
void runningSum(double start, const double* in, double* out, unsigned n);

} // namespace TWLPlatformVector
