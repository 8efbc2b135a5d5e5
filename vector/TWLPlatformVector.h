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
void gatherTruncated(const double* source, const double* index, double* out, unsigned n);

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
void sine(const double* in, double* out, unsigned n);
void cosine(const double* in, double* out, unsigned n);
void sineCosine(const double* in, double* sines, double* cosines, unsigned n);

// ---- Copies, conversions and fills. Strides count elements and may be
// negative: element i of an array with stride s is at p + i * s, so a negative
// stride starts at the array's highest element.

// out[i * outStride] = in[i * inStride].
void copy(const float* in, long inStride, float* out, long outStride, unsigned n);
void copy(const double* in, long inStride, double* out, long outStride, unsigned n);

// Integer to the nearest floating-point value.
void convert(const int* in, long inStride, float* out, long outStride, unsigned n);
void convert(const int* in, long inStride, double* out, long outStride, unsigned n);
// double rounded to float; float widened to double (exact).
void convert(const double* in, float* out, unsigned n);
void convert(const float* in, double* out, unsigned n);

// To integers, truncating toward zero (truncate) or to the nearest integer,
// ties to even, whatever the thread's rounding mode (round). A value whose
// result lies outside the integer range (NaN too) gives the lowest int; the
// 16-bit forms saturate to -32768 .. 32767.
void truncate(const float* in, long inStride, int* out, long outStride, unsigned n);
void truncate(const double* in, long inStride, int* out, long outStride, unsigned n);
void round(const float* in, int* out, unsigned n);
void round(const double* in, int* out, unsigned n);
void truncate(const float* in, short* out, unsigned n);
void truncate(const double* in, short* out, unsigned n);
void round(const float* in, short* out, unsigned n);
void round(const double* in, short* out, unsigned n);

// out[i * stride] = +0.
void clear(float* out, long stride, unsigned n);
void clear(double* out, long stride, unsigned n);

void fill(int* out, int value, unsigned n);

// Reverses buf[0 .. n-1] in place.
void reverse(float* buf, unsigned n);
void reverse(double* buf, unsigned n);

// ---- Element-wise arithmetic.

// out[i] = a[i] + b[i], wrapping modulo 2^32 on overflow.
void add(const int* a, const int* b, int* out, unsigned n);
// out[i * outStride] = a[i * aStride] + b[i * bStride].
void add(const float* a, long aStride, const float* b, long bStride, float* out, long outStride, unsigned n);
void add(const double* a, long aStride, const double* b, long bStride, double* out, long outStride, unsigned n);

// out[i] = dividend[i] / divisor[i]. Operand order: the DIVISOR comes first.
void divide(const float* divisor, const float* dividend, float* out, unsigned n);
void divide(const double* divisor, const double* dividend, double* out, unsigned n);
// out[i] = in[i] / divisor.
void divide(const float* in, float divisor, float* out, unsigned n);
void divide(const double* in, double divisor, double* out, unsigned n);

// out[i] = -in[i] and |in[i]| (sign-bit operations: -0 and NaN included).
void negate(const float* in, float* out, unsigned n);
void negate(const double* in, double* out, unsigned n);
void magnitude(const float* in, float* out, unsigned n);
void magnitude(const double* in, double* out, unsigned n);

// out[i] = (a[i] + b[i]) * scale.
void addScale(const float* a, const float* b, float scale, float* out, unsigned n);
void addScale(const double* a, const double* b, double scale, double* out, unsigned n);
// out[i] = in[i] * scale + offset (two roundings).
void scaleAdd(const float* in, float scale, float offset, float* out, unsigned n);
void scaleAdd(const double* in, double scale, double offset, double* out, unsigned n);
// out[i] = a[i] * b[i] - c[i] (two roundings).
void multiplySubtract(const float* a, const float* b, const float* c, float* out, unsigned n);
void multiplySubtract(const double* a, const double* b, const double* c, double* out, unsigned n);
// out[i] = sqrt(a[i]^2 + b[i]^2).
void distance(const float* a, const float* b, float* out, unsigned n);
void distance(const double* a, const double* b, double* out, unsigned n);

// out[i] = a[i] where a[i] > b[i] (maximum) / a[i] < b[i] (minimum), else b[i];
// maximumMagnitude: the larger of |a[i]| and |b[i]|. A NaN in a gives b[i].
void maximum(const float* a, const float* b, float* out, unsigned n);
void maximum(const double* a, const double* b, double* out, unsigned n);
void minimum(const float* a, const float* b, float* out, unsigned n);
void minimum(const double* a, const double* b, double* out, unsigned n);
void maximumMagnitude(const float* a, const float* b, float* out, unsigned n);
void maximumMagnitude(const double* a, const double* b, double* out, unsigned n);

// out[i] = in[i] where in[i] >= t, else 0 (a NaN input gives 0).
void atLeastOrZero(const float* in, float t, float* out, unsigned n);
void atLeastOrZero(const double* in, double t, double* out, unsigned n);
// out[i] = c where in[i] >= t, else -c (a NaN input gives -c).
void signedConstant(const float* in, float t, float c, float* out, unsigned n);

// ---- Element-wise math of the C library.
void atan(const float* in, float* out, unsigned n);
void atan(const double* in, double* out, unsigned n);
// out[i] = atan2(y[i], x[i]). Operand order: y first.
void atan2(const float* y, const float* x, float* out, unsigned n);
void atan2(const double* y, const double* x, double* out, unsigned n);
// out[i] = 1 / sqrt(in[i]).
void inverseSqrt(const float* in, float* out, unsigned n);
void inverseSqrt(const double* in, double* out, unsigned n);
void floor(const float* in, float* out, unsigned n);
void floor(const double* in, double* out, unsigned n);
// Nearest integer as a floating-point value, ties to even, whatever the
// thread's rounding mode; -0.5 .. -0 give -0.
void nearestInteger(const float* in, float* out, unsigned n);
void nearestInteger(const double* in, double* out, unsigned n);
// out[i] = |magnitude[i]| with the sign bit of sign[i].
void copySign(const float* magnitude, const float* sign, float* out, unsigned n);
void copySign(const double* magnitude, const double* sign, double* out, unsigned n);
// out[i] = in[i] - trunc(in[i]): keeps the sign of in[i].
void fraction(const float* in, float* out, unsigned n);
void fraction(const double* in, double* out, unsigned n);

// ---- Reductions and searches over n elements, summed in index order. n = 0
// stores 0 for sum, NaN for mean and rms, -infinity for maxOf and
// maxMagnitudeOf and +infinity for minOf: the scans start from that value, so
// NaN elements are passed over (all-NaN input gives it too, at offset 0).
void sum(const float* in, float* out, unsigned n);
void sum(const double* in, double* out, unsigned n);
void mean(const float* in, float* out, unsigned n);
void mean(const double* in, double* out, unsigned n);
void rms(const float* in, float* out, unsigned n);
void rms(const double* in, double* out, unsigned n);
void maxOf(const float* in, float* out, unsigned n);
void maxOf(const double* in, double* out, unsigned n);
void minOf(const float* in, float* out, unsigned n);
void minOf(const double* in, double* out, unsigned n);
void maxMagnitudeOf(const float* in, float* out, unsigned n);
void maxMagnitudeOf(const double* in, double* out, unsigned n);

// The first extreme in scan order of in[0], in[stride], ... in[(n-1) stride]:
// *value receives it and *offset its offset from in in elements, i.e. the
// element number times stride (0 or negative for a negative stride). n = 0
// stores the value of the empty reduction and offset 0.
void maxIndex(const float* in, long stride, float* value, long* offset, unsigned n);
void maxIndex(const double* in, long stride, double* value, long* offset, unsigned n);
void maxMagnitudeIndex(const float* in, long stride, float* value, long* offset, unsigned n);
void maxMagnitudeIndex(const double* in, long stride, double* value, long* offset, unsigned n);
void minIndex(const float* in, long stride, float* value, long* offset, unsigned n);
void minIndex(const double* in, long stride, double* value, long* offset, unsigned n);

// ---- Complex, running and windowed operations.

// Non-conjugating split complex product: out = a * b, element by element.
void complexMultiply(const TWLSplitComplex<float>& a, const TWLSplitComplex<float>& b,
                     const TWLSplitComplex<float>& out, unsigned n);

// out[0] = 0, out[i] = out[i-1] + scale * in[i]: in[0] never contributes.
// in may be out.
void runningSum(const float* in, float scale, float* out, unsigned n);
void runningSum(const double* in, double scale, double* out, unsigned n);

// out[i] = in[i] + ... + in[i + window - 1] for i < n: in holds
// n + window - 1 values. Each sum is formed afresh (no running update).
void windowSum(const float* in, float* out, unsigned n, unsigned window);
void windowSum(const double* in, double* out, unsigned n, unsigned window);

// out[i * outStride] = sum over j < filterLen of signal[(i + j) * signalStride]
// * filter[j * filterStride], the products added in tap order to the first
// one (filterLen 0 writes +0). Strides as in the copies above: a negative one
// starts at the array's highest element, so signal holds n + filterLen - 1
// values whatever its stride, and a filter stride of -1 from the last tap
// convolves. out must not overlap signal or filter.
void convolve(const float* signal, long signalStride, const float* filter, long filterStride, float* out,
              long outStride, unsigned n, unsigned filterLen);
void convolve(const double* signal, long signalStride, const double* filter, long filterStride, double* out,
              long outStride, unsigned n, unsigned filterLen);

// out[i] = table[k] + f (table[k+1] - table[k]) with k = trunc(p), f = p - k,
// p = positions[i]. There is no table length: table[k + 1] must exist. A
// position below 1 (NaN included) uses k = 0 and extrapolates the first
// segment, so nothing before the table is ever read.
void linearInterpolate(const float* table, const float* positions, float* out, unsigned n);
void linearInterpolate(const double* table, const double* positions, double* out, unsigned n);

// Periodic Hann window without normalisation: out[i] = 0.5 (1 - cos(2 pi i / n)).
void hannWindow(float* out, unsigned n);
void hannWindow(double* out, unsigned n);

// out[i] = in[2i] + in[2i + 1]: sums of adjacent pairs of 2n inputs. out may
// be in (each pair is read before its sum is written, in increasing order).
void addPairs(const float* in, float* out, unsigned n);

// out[i] = ((float(in[2i]) + offset) + (float(in[2i + 1]) + offset)) x scale:
// 2n doubles narrowed, offset, summed in adjacent pairs and scaled in one
// pass, each step rounded in float as the one-value cast, an addition, addPairs
// and a multiplication give it (the same values as TWLConvert, vsAdd, addPairs
// and vsMul pass by pass on every variant). out must not overlap in. The
// selected variant's TWLNarrowPairSums.
void narrowPairSums(const double* in, float offset, float scale, float* out, unsigned n);

// out[i] = start + in[0] + ... + in[i], summed one element at a time in index
// order. out may be in.
void prefixSum(double start, const double* in, double* out, unsigned n);

} // namespace TWLPlatformVector
