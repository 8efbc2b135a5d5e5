// Reductions, searches, predicates, complex vectors and filters of the vector
// API.

#include <cmath>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_vector.h"

namespace PV = TWLPlatformVector;

namespace
{

// The platform search reports an offset in elements times the stride. A
// backward scan starts at the last element with stride -1, so the offset is
// 0 or negative and the last of equal extremes is met first. An empty array
// scans forward: the backward start would lie before the array and give
// index -1.
template <typename T, typename Search>
void searchIndex(const T* in, T* value, int* index, vTWL_Index_Location location, unsigned int n, Search search)
{
    // Starts at 0 so that index is well defined for an empty array even if the search leaves the
    // offset alone.
    long offset = 0;
    if (location == 0 || n == 0)
    {
        search(in, 1, value, &offset, n);
        *index = int(offset);
    }
    else
    {
        // n is at least 1 in this branch, so n - 1 cannot wrap. For {3, 7, 7} the scan starts at
        // index 2, finds 7 at once and reports 0, giving 2 + 0 = 2. For {7, 3, 1} it reports -2,
        // giving 2 - 2 = 0. The index is returned as int, so n has to fit one.
        search(in + (n - 1), -1, value, &offset, n);
        *index = int(long(n - 1) + offset);
    }
}

// The negated comparison makes a NaN count as non-zero, because NaN == 0 is false. -0 counts as
// zero, and an empty array returns true.
template <typename T>
bool isZeroT(const T* in, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (!(in[i] == T(0)))
            return false;
    return true;
}

// Compares values, not bytes: +0 equals -0, and a NaN equals nothing, so an array that holds one
// is not even equal to itself. Replacing the loop with memcmp would change both cases. Empty
// arrays are equal.
template <typename T>
bool equalsT(const T* a, const T* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// NaN is the only value that differs from itself, which is what the test relies on. Compiler
// options that assume there are no NaNs would let the loop be removed. An empty array returns
// false.
template <typename T>
bool containsNaNT(const T* in, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (in[i] != in[i])
            return true;
    return false;
}

// Packed layout (the real FFT's): element 0 holds the DC bin in re and the
// Nyquist bin in im, two real values. After the complex multiply-accumulate
// the real part gets back the aIm bIm that the complex product subtracted, and
// the imaginary part becomes the plain real accumulation of the Nyquist bins.
struct PackedBin
{
    // Has to run before the kernel, which overwrites accIm[0]. Take a = 2 + 3i, b = 5 + 7i and acc
    // = 1 + 10i, where the imaginary parts are the Nyquist values: p = 3 * 7 = 21 and q = 10 + 21
    // = 31.
    template <typename T>
    static void before(const T* aIm, const T* bIm, const T* accIm, T& p, T& q)
    {
        p = aIm[0] * bIm[0];
        q = accIm[0] + p;
    }
    // Continues the example: the kernel leaves accRe[0] = 1 + 10 - 21 = -10, and adding p gives
    // 11, which is 1 + 2 * 5. accIm[0] is replaced by 31, discarding the kernel's cross terms. The
    // real part is corrected instead of recomputed, so it can carry a small rounding error from
    // subtracting and adding p.
    template <typename T>
    static void after(T* accRe, T* accIm, T p, T q)
    {
        accRe[0] += p;
        accIm[0] = q;
    }
};

// Multiply-accumulate on split arrays, with an optional repair of element 0. n counts stored
// elements, so a real FFT of 8 points has n = 4 in packed form: bin 0 and bin 4 share element 0,
// and bins 1 to 3 follow.
template <typename T>
void zvMulAddSplit(const T* aRe, const T* aIm, const T* bRe, const T* bIm, T* accRe, T* accIm, unsigned int n,
                   bool packed)
{
    // With n = 0 there is no element 0 to read.
    if (!packed || n == 0)
    {
        vTWL_simd->zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
        return;
    }
    // Left uninitialized because PackedBin::before sets both. They carry the element 0 values
    // across the kernel call.
    T p, q;
    PackedBin::before(aIm, bIm, accIm, p, q);
    // Runs over all n elements, including the packed one, so the kernel needs no special case and
    // the arrays keep their alignment. Only element 0 is wrong afterwards, and the next step
    // repairs it.
    vTWL_simd->zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
    PackedBin::after(accRe, accIm, p, q);
}

// Two accumulations, x1 * h into y1 and x2 * h into y2, that share one kernel pass. The packed
// repair is the same as in zvMulAddSplit, but each output needs its own saved pair.
template <typename T>
void zvMulAdd2T(const T* x1Re, const T* x1Im, const T* x2Re, const T* x2Im, const T* hRe, const T* hIm, T* y1Re,
                T* y1Im, T* y2Re, T* y2Im, unsigned int n, bool packed)
{
    if (!packed || n == 0)
    {
        vTWL_simd->zvMulAdd2(x1Re, x1Im, x2Re, x2Im, hRe, hIm, y1Re, y1Im, y2Re, y2Im, n);
        return;
    }
    T p1, q1, p2, q2;
    // Both saves have to come before the kernel call, since that call updates y1Im and y2Im
    // together. hIm[0] is the common Nyquist factor.
    PackedBin::before(x1Im, hIm, y1Im, p1, q1);
    PackedBin::before(x2Im, hIm, y2Im, p2, q2);
    vTWL_simd->zvMulAdd2(x1Re, x1Im, x2Re, x2Im, hRe, hIm, y1Re, y1Im, y2Re, y2Im, n);
    PackedBin::after(y1Re, y1Im, p1, q1);
    PackedBin::after(y2Re, y2Im, p2, q2);
}

// Interleaves two real arrays. The output stride of 2 counts scalars, not complex values: one
// TWLComplex is two T wide, so 2 places the pairs directly behind one another, and re = {1, 3}, im
// = {2, 4} becomes {1, 2, 3, 4}.
template <typename T>
void realToComplex(const T* re, const T* im, TWLComplex<T>* out, unsigned int n)
{
    // The descriptor's arrays are only read.
    PV::ztoc(TWLSplitComplex<T>{const_cast<T*>(re), const_cast<T*>(im)}, 1, out, 2, n);
}

// A set of overloaded functions cannot be passed as a template argument, so a generic lambda wraps
// the call and the float or double overload is chosen from the pointer types inside searchIndex.
constexpr auto kMaxIndex = [](auto in, long stride, auto value, long* offset, unsigned n) {
    PV::maxIndex(in, stride, value, offset, n);
};
// Ranks by absolute value: for {-9, 4} it finds index 0, where kMaxIndex finds index 1.
constexpr auto kMaxMagIndex = [](auto in, long stride, auto value, long* offset, unsigned n) {
    PV::maxMagnitudeIndex(in, stride, value, offset, n);
};

} // namespace

// ---- Reductions, searches and predicates

void vTWL_sum(const float* in, float* out, unsigned int n) { PV::sum(in, out, n); }
void vTWL_sum(const double* in, double* out, unsigned int n) { PV::sum(in, out, n); }
// The squared sums and the mean of squares go through the kernel, while the plain sum, mean and
// rms go through the platform.
void vTWL_sumSq(const float* in, float* out, unsigned int n) { vTWL_simd->sumSq(in, out, n); }
void vTWL_sumSq(const double* in, double* out, unsigned int n) { vTWL_simd->sumSq(in, out, n); }
void vTWL_mean(const float* in, float* out, unsigned int n) { PV::mean(in, out, n); }
void vTWL_mean(const double* in, double* out, unsigned int n) { PV::mean(in, out, n); }
void vTWL_meanSq(const float* in, float* out, unsigned int n) { vTWL_simd->meanSq(in, out, n); }
void vTWL_meanSq(const double* in, double* out, unsigned int n) { vTWL_simd->meanSq(in, out, n); }
// Mathematically the square root of vTWL_meanSq, but computed by the other backend, so the two can
// differ in the last bits. Do not compare them for exact equality.
void vTWL_rms(const float* in, float* out, unsigned int n) { PV::rms(in, out, n); }
void vTWL_rms(const double* in, double* out, unsigned int n) { PV::rms(in, out, n); }
void vTWL_max(const float* in, float* out, unsigned int n) { PV::maxOf(in, out, n); }
void vTWL_max(const double* in, double* out, unsigned int n) { PV::maxOf(in, out, n); }
void vTWL_min(const float* in, float* out, unsigned int n) { PV::minOf(in, out, n); }
void vTWL_min(const double* in, double* out, unsigned int n) { PV::minOf(in, out, n); }
// Looks at absolute values, so {-9, 4} gives 9 where vTWL_max gives 4.
void vTWL_maxMag(const float* in, float* out, unsigned int n) { PV::maxMagnitudeOf(in, out, n); }
void vTWL_maxMag(const double* in, double* out, unsigned int n) { PV::maxMagnitudeOf(in, out, n); }

// location matters only if the maximum occurs more than once: 0 returns the first position, any
// other value the last. value is the same either way.
void vTWL_maxIndex(const float* in, float* value, int* index, vTWL_Index_Location location, unsigned int n)
{
    searchIndex(in, value, index, location, n, kMaxIndex);
}
void vTWL_maxIndex(const double* in, double* value, int* index, vTWL_Index_Location location, unsigned int n)
{
    searchIndex(in, value, index, location, n, kMaxIndex);
}
void vTWL_maxMagIndex(const float* in, float* value, int* index, vTWL_Index_Location location, unsigned int n)
{
    searchIndex(in, value, index, location, n, kMaxMagIndex);
}
void vTWL_maxMagIndex(const double* in, double* value, int* index, vTWL_Index_Location location, unsigned int n)
{
    searchIndex(in, value, index, location, n, kMaxMagIndex);
}
// There is no location argument, so the scan runs forward and the first of several equal minima is
// reported. With stride 1 the offset is already the index.
void vTWL_minIndex(const float* in, float* value, int* index, unsigned int n)
{
    long offset = 0;
    PV::minIndex(in, 1, value, &offset, n);
    *index = int(offset);
}
void vTWL_minIndex(const double* in, double* value, int* index, unsigned int n)
{
    long offset = 0;
    PV::minIndex(in, 1, value, &offset, n);
    *index = int(offset);
}

void vTWL_dotProduct(const float* a, const float* b, float* out, unsigned int n)
{
    vTWL_simd->dotProduct(a, b, out, n);
}
void vTWL_dotProduct(const double* a, const double* b, double* out, unsigned int n)
{
    vTWL_simd->dotProduct(a, b, out, n);
}
// Produces two dot products from three inputs in one call. Which array is shared by both products
// is decided in the kernel, so look there before changing the argument order.
void vTWL_dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n)
{
    vTWL_simd->dotProduct2(a, b, c, out1, out2, n);
}
void vTWL_dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2,
                      unsigned int n)
{
    vTWL_simd->dotProduct2(a, b, c, out1, out2, n);
}

// Stops at the first element that is not zero, so the cost depends on the data.
bool vTWL_isZero(const float* in, unsigned int n) { return isZeroT(in, n); }
bool vTWL_isZero(const double* in, unsigned int n) { return isZeroT(in, n); }
bool vTWL_equals(const float* a, const float* b, unsigned int n) { return equalsT(a, b, n); }
bool vTWL_equals(const double* a, const double* b, unsigned int n) { return equalsT(a, b, n); }
// Unlike the other two predicates this returns false for an empty array, since there is no NaN to
// find.
bool vTWL_containsNaN(const float* in, unsigned int n) { return containsNaNT(in, n); }
bool vTWL_containsNaN(const double* in, unsigned int n) { return containsNaNT(in, n); }

// ---- Complex vectors

void vTWL_zvAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm,
                unsigned int n)
{
    vTWL_simd->zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}
void vTWL_zvAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe,
                double* outIm, unsigned int n)
{
    vTWL_simd->zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}
// These overloads take interleaved values, with re and im side by side in each element. The split
// overloads below describe two separate arrays.
void vTWL_zvMul(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* out, unsigned int n)
{
    vTWL_simd->zvMul(a, b, out, n);
}
void vTWL_zvMul(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* out, unsigned int n)
{
    vTWL_simd->zvMul(a, b, out, n);
}
// The float version goes to the platform and the double version below to the kernel. const on out
// protects only the descriptor; the arrays its members point to are still written.
void vTWL_zvMul(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b, const TWLSplitComplex<float>* out,
                unsigned int n)
{
    PV::complexMultiply(*a, *b, *out, n);
}
void vTWL_zvMul(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b,
                const TWLSplitComplex<double>* out, unsigned int n)
{
    vTWL_simd->zvMul(a, b, out, n);
}
// In-place form: the product replaces the first operand. Both precisions use the kernel here,
// unlike the three-operand split form.
void vTWL_zvMul(TWLSplitComplex<float>* inout, const TWLSplitComplex<float>* b, unsigned int n)
{
    vTWL_simd->zvMul(inout, b, n);
}
void vTWL_zvMul(TWLSplitComplex<double>* inout, const TWLSplitComplex<double>* b, unsigned int n)
{
    vTWL_simd->zvMul(inout, b, n);
}
// Wraps the raw pointers in descriptors on the stack and calls the split overload, so it takes the
// same backend as that one: the platform for float and the kernel for double.
void vTWL_zvMul(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm,
                unsigned int n)
{
    // The descriptor has non-const members, so const has to be cast away even for inputs. a and b
    // are then passed as pointers to const descriptors and serve as sources.
    const TWLSplitComplex<float> a{const_cast<float*>(aRe), const_cast<float*>(aIm)};
    const TWLSplitComplex<float> b{const_cast<float*>(bRe), const_cast<float*>(bIm)};
    const TWLSplitComplex<float> out{outRe, outIm};
    vTWL_zvMul(&a, &b, &out, n);
}
void vTWL_zvMul(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe,
                double* outIm, unsigned int n)
{
    const TWLSplitComplex<double> a{const_cast<double*>(aRe), const_cast<double*>(aIm)};
    const TWLSplitComplex<double> b{const_cast<double*>(bRe), const_cast<double*>(bIm)};
    const TWLSplitComplex<double> out{outRe, outIm};
    vTWL_zvMul(&a, &b, &out, n);
}

// The interleaved overloads have no packed flag, so element 0 is treated as an ordinary complex
// value. Packed FFT spectra must use the split overloads.
void vTWL_zvMulAdd(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* acc, unsigned int n)
{
    vTWL_simd->zvMulAdd(a, b, acc, n);
}
void vTWL_zvMulAdd(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* acc,
                   unsigned int n)
{
    vTWL_simd->zvMulAdd(a, b, acc, n);
}
// Set packed only for spectra that keep the Nyquist bin in im[0]. With a true complex element 0
// the flag would drop its cross terms.
void vTWL_zvMulAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe, float* accIm,
                   unsigned int n, bool packed)
{
    zvMulAddSplit(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}
void vTWL_zvMulAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe,
                   double* accIm, unsigned int n, bool packed)
{
    zvMulAddSplit(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}
// Unpacks the descriptors and shares the implementation with the raw-pointer overload. The arrays
// behind acc are updated, while its pointers stay as they are.
void vTWL_zvMulAdd(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b, TWLSplitComplex<float>* acc,
                   unsigned int n, bool packed)
{
    zvMulAddSplit<float>(a->re, a->im, b->re, b->im, acc->re, acc->im, n, packed);
}
void vTWL_zvMulAdd(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b, TWLSplitComplex<double>* acc,
                   unsigned int n, bool packed)
{
    zvMulAddSplit<double>(a->re, a->im, b->re, b->im, acc->re, acc->im, n, packed);
}
// The packed flag covers both accumulations, so x1, x2 and h must all use the same layout.
void vTWL_zvMulAdd2(const float* x1Re, const float* x1Im, const float* x2Re, const float* x2Im, const float* hRe,
                    const float* hIm, float* y1Re, float* y1Im, float* y2Re, float* y2Im, unsigned int n,
                    bool packed)
{
    zvMulAdd2T(x1Re, x1Im, x2Re, x2Im, hRe, hIm, y1Re, y1Im, y2Re, y2Im, n, packed);
}
void vTWL_zvMulAdd2(const double* x1Re, const double* x1Im, const double* x2Re, const double* x2Im, const double* hRe,
                    const double* hIm, double* y1Re, double* y1Im, double* y2Re, double* y2Im, unsigned int n,
                    bool packed)
{
    zvMulAdd2T(x1Re, x1Im, x2Re, x2Im, hRe, hIm, y1Re, y1Im, y2Re, y2Im, n, packed);
}

// The magnitude of a split complex value is the distance of its two parts.
void vTWL_zvAbs(const float* re, const float* im, float* out, unsigned int n) { PV::distance(re, im, out, n); }
// re = 3 and im = 4 gives 5. A packed spectrum needs element 0 treated separately by the caller,
// since its two parts are different bins.
void vTWL_zvAbs(const double* re, const double* im, double* out, unsigned int n) { PV::distance(re, im, out, n); }

// n counts complex values, so the input holds 2n scalars: {1, 2, 3, 4} with n = 2 splits into re =
// {1, 3} and im = {2, 4}.
void vTWL_vComplexToReal(const float* interleaved, float* re, float* im, unsigned int n)
{
    vTWL_simd->vComplexToReal(interleaved, re, im, n);
}
void vTWL_vComplexToReal(const double* interleaved, double* re, double* im, unsigned int n)
{
    vTWL_simd->vComplexToReal(interleaved, re, im, n);
}
void vTWL_vComplexToReal(const TWLComplex<float>* in, float* re, float* im, unsigned int n)
{
    vTWL_simd->vComplexToReal(in, re, im, n);
}
void vTWL_vComplexToReal(const TWLComplex<double>* in, double* re, double* im, unsigned int n)
{
    vTWL_simd->vComplexToReal(in, re, im, n);
}
// The caller must have pointed out->re and out->im at arrays with room for n values; the
// descriptor is only read and nothing is allocated.
void vTWL_vComplexToReal(const TWLComplex<float>* in, TWLSplitComplex<float>* out, unsigned int n)
{
    vTWL_simd->vComplexToReal(in, out->re, out->im, n);
}
void vTWL_vComplexToReal(const TWLComplex<double>* in, TWLSplitComplex<double>* out, unsigned int n)
{
    vTWL_simd->vComplexToReal(in, out->re, out->im, n);
}
// The reverse of vTWL_vComplexToReal, but served by the platform layer instead of the kernel.
void vTWL_vRealToComplex(const float* re, const float* im, TWLComplex<float>* out, unsigned int n)
{
    realToComplex(re, im, out, n);
}
void vTWL_vRealToComplex(const double* re, const double* im, TWLComplex<double>* out, unsigned int n)
{
    realToComplex(re, im, out, n);
}

// ---- Filters, window sums and gathers

// The kernel reads the signal and writes the output contiguously (it applies
// only the filter stride), so it serves unit signal and output strides; any
// other pair takes the platform layer's strided loop.
void vTWL_vConv(const float* signal, int signalStride, const float* filter, int filterStride, float* out,
                int outStride, unsigned int n, unsigned int filterLen)
{
    // Both strides have to be 1: a signal stride of 2 with an output stride of 1 already takes the
    // platform path. The filter stride does not affect the choice.
    if (signalStride == 1 && outStride == 1)
        vTWL_simd->vConv(signal, 1, filter, filterStride, out, 1, n, filterLen);
    else
        PV::convolve(signal, signalStride, filter, filterStride, out, outStride, n, filterLen);
}
// The same choice as in the float version. Keep the two conditions in step, or the precisions will
// be served by different backends for the same strides.
void vTWL_vConv(const double* signal, int signalStride, const double* filter, int filterStride, double* out,
                int outStride, unsigned int n, unsigned int filterLen)
{
    if (signalStride == 1 && outStride == 1)
        vTWL_simd->vConv(signal, 1, filter, filterStride, out, 1, n, filterLen);
    else
        PV::convolve(signal, signalStride, filter, filterStride, out, outStride, n, filterLen);
}
// filterLen and n are both unsigned int and separated only by out, so mixing them up compiles.
// They stand in the reverse order to vTWL_vConv, where n comes first.
void vTWL_vDownsample(const float* in, int factor, const float* filter, unsigned int filterLen, float* out,
                      unsigned int n)
{
    vTWL_simd->vDownsample(in, factor, filter, filterLen, out, n);
}
void vTWL_vDownsample(const double* in, int factor, const double* filter, unsigned int filterLen, double* out,
                      unsigned int n)
{
    vTWL_simd->vDownsample(in, factor, filter, filterLen, out, n);
}
// Both signals share the factor, the filter and n, so they have to be filtered at the same rate.
// Each has its own output array.
void vTWL_vDownsample2(const float* in1, const float* in2, int factor, const float* filter, unsigned int filterLen,
                       float* out1, float* out2, unsigned int n)
{
    vTWL_simd->vDownsample2(in1, in2, factor, filter, filterLen, out1, out2, n);
}
void vTWL_vDownsample2(const double* in1, const double* in2, int factor, const double* filter,
                       unsigned int filterLen, double* out1, double* out2, unsigned int n)
{
    vTWL_simd->vDownsample2(in1, in2, factor, filter, filterLen, out1, out2, n);
}
// n comes before window, and both are unsigned int, so a swapped pair goes unnoticed by the
// compiler.
void vTWL_vSlideWinSum(const float* in, float* out, unsigned int n, unsigned int window)
{
    PV::windowSum(in, out, n, window);
}
void vTWL_vSlideWinSum(const double* in, double* out, unsigned int n, unsigned int window)
{
    PV::windowSum(in, out, n, window);
}
// The indices are floating values whose fraction is dropped, so 2.9 reads table[2] with no
// interpolation. The table length is not passed, so the caller must keep every index inside the
// table.
void vTWL_vIndex(const float* table, const float* indices, float* out, unsigned int n)
{
    PV::gatherTruncated(table, indices, out, n);
}
void vTWL_vIndex(const double* table, const double* indices, double* out, unsigned int n)
{
    PV::gatherTruncated(table, indices, out, n);
}
