// Element-wise arithmetic and math of the vector API: kernel forwards, platform
// routines and own loops, bound per function as the API fixes it.

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_vector.h"

namespace PV = TWLPlatformVector;

namespace
{
// Element-wise upper bound written as one comparison. in = {0.5, 2} with s = 1 gives {0.5, 1}. A
// NaN element fails the comparison and so becomes s, while a NaN s makes the whole output NaN.
// Turning the test round to s < in[i] would change both results.
template <typename T>
void lessThanOrScalar(const T* in, T s, T* out, unsigned int n)
{
    // Each element is read before the same index is written, so out may be the same array as in.
    // With n = 0 neither pointer is touched.
    for (unsigned int i = 0; i < n; ++i)
        out[i] = in[i] < s ? in[i] : s;
}
} // namespace

// ---- Through the kernel

void vTWL_vAdd(const float* a, float* inout, unsigned int n) { vTWL_simd->vAdd(a, inout, n); }
// vTWL_simd is dereferenced without a check in this whole section, so it must already point at a
// kernel when the first of these functions runs, static initializers included.
void vTWL_vAdd(const double* a, double* inout, unsigned int n) { vTWL_simd->vAdd(a, inout, n); }
// The three-array form takes both sources as const and writes to a separate out. The two-array
// form above has no out: its second argument is the array that gets updated, so the order of the
// two pointers matters there.
void vTWL_vAdd(const float* a, const float* b, float* out, unsigned int n) { vTWL_simd->vAdd(a, b, out, n); }
void vTWL_vAdd(const double* a, const double* b, double* out, unsigned int n) { vTWL_simd->vAdd(a, b, out, n); }
void vTWL_vSub(const float* a, const float* b, float* out, unsigned int n) { vTWL_simd->vSub(a, b, out, n); }
void vTWL_vSub(const double* a, const double* b, double* out, unsigned int n) { vTWL_simd->vSub(a, b, out, n); }
void vTWL_vMul(const float* a, float* inout, unsigned int n) { vTWL_simd->vMul(a, inout, n); }
void vTWL_vMul(const double* a, double* inout, unsigned int n) { vTWL_simd->vMul(a, inout, n); }
void vTWL_vMul(const float* a, const float* b, float* out, unsigned int n) { vTWL_simd->vMul(a, b, out, n); }
void vTWL_vMul(const double* a, const double* b, double* out, unsigned int n) { vTWL_simd->vMul(a, b, out, n); }
// The result is stored back as int although the factor is floating, so any fraction of the product
// is lost inside the kernel. How it is rounded is settled there and not by a mode argument as in
// the vTWL_vCopy conversions.
void vTWL_vMul(const int* a, const float* b, int* out, unsigned int n) { vTWL_simd->vMul(a, b, out, n); }
void vTWL_vMul(const int* a, const double* b, int* out, unsigned int n) { vTWL_simd->vMul(a, b, out, n); }
void vTWL_vsAdd(const float* in, float s, float* out, unsigned int n) { vTWL_simd->vsAdd(in, s, out, n); }
void vTWL_vsAdd(const double* in, double s, double* out, unsigned int n) { vTWL_simd->vsAdd(in, s, out, n); }
void vTWL_vsAdd(const int* in, int s, int* out, unsigned int n) { vTWL_simd->vsAdd(in, s, out, n); }
void vTWL_vsMul(const float* in, float s, float* out, unsigned int n) { vTWL_simd->vsMul(in, s, out, n); }
void vTWL_vsMul(const double* in, double s, double* out, unsigned int n) { vTWL_simd->vsMul(in, s, out, n); }
void vTWL_vsMul(const int* in, int s, int* out, unsigned int n) { vTWL_simd->vsMul(in, s, out, n); }
// The scalar is the first argument here and the second in vTWL_vsDiv, following the order of s and
// v in the names. The two are also served by different layers, this one by the kernel and
// vTWL_vsDiv by the platform.
void vTWL_svDiv(float s, const float* in, float* out, unsigned int n) { vTWL_simd->svDiv(s, in, out, n); }
void vTWL_svDiv(double s, const double* in, double* out, unsigned int n) { vTWL_simd->svDiv(s, in, out, n); }

// The three sources have the same type, so exchanging two of them still compiles. The order a, b,
// c has to stay the same from the caller through to the kernel; this holds for the other three-
// and four-source forwards below too.
void vTWL_vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n)
{
    vTWL_simd->vMulAdd(a, b, c, out, n);
}
void vTWL_vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n)
{
    vTWL_simd->vMulAdd(a, b, c, out, n);
}
void vTWL_vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n)
{
    vTWL_simd->vMulSub(a, b, c, out, n);
}
void vTWL_vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n)
{
    vTWL_simd->vMulSub(a, b, c, out, n);
}
void vTWL_vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n)
{
    vTWL_simd->vMulMul(a, b, c, out, n);
}
void vTWL_vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n)
{
    vTWL_simd->vMulMul(a, b, c, out, n);
}
void vTWL_vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)
{
    vTWL_simd->vMulMulAdd(a, b, c, d, out, n);
}
void vTWL_vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                     unsigned int n)
{
    vTWL_simd->vMulMulAdd(a, b, c, d, out, n);
}
void vTWL_vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)
{
    vTWL_simd->vMulMulSub(a, b, c, d, out, n);
}
void vTWL_vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                     unsigned int n)
{
    vTWL_simd->vMulMulSub(a, b, c, d, out, n);
}
void vTWL_vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n)
{
    vTWL_simd->vAddMul(a, b, c, out, n);
}
void vTWL_vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n)
{
    vTWL_simd->vAddMul(a, b, c, out, n);
}
void vTWL_vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n)
{
    vTWL_simd->vSubMul(a, b, c, out, n);
}
void vTWL_vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n)
{
    vTWL_simd->vSubMul(a, b, c, out, n);
}
// The scalar takes the place that the third array has in vTWL_vSubMul. The sister function
// vTWL_vAddsMul, which has the same argument list, goes through the platform layer instead, so a
// change to one backend does not reach both.
void vTWL_vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n)
{
    vTWL_simd->vSubsMul(a, b, s, out, n);
}
void vTWL_vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n)
{
    vTWL_simd->vSubsMul(a, b, s, out, n);
}
void vTWL_vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n)
{
    vTWL_simd->vsMulAdd(a, s, b, out, n);
}
void vTWL_vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n)
{
    vTWL_simd->vsMulAdd(a, s, b, out, n);
}
// Each scalar directly follows the array it belongs to. s1 and s2 have the same type, so the
// compiler does not notice if they trade places.
void vTWL_vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out, unsigned int n)
{
    vTWL_simd->vsMulsMulAdd(a, s1, b, s2, out, n);
}
void vTWL_vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out, unsigned int n)
{
    vTWL_simd->vsMulsMulAdd(a, s1, b, s2, out, n);
}
// The blend position x is an array here, with one value per element. For a single position over
// the whole block there is vTWL_vsCrossfade, which uses the platform interpolation and has to
// reorder its operands for it.
void vTWL_vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned int n)
{
    vTWL_simd->vCrossfade(a, b, x, out, n);
}
void vTWL_vCrossfade(const double* a, const double* b, const double* x, double* out, unsigned int n)
{
    vTWL_simd->vCrossfade(a, b, x, out, n);
}
void vTWL_vSq(float* inout, unsigned int n) { vTWL_simd->vSq(inout, n); }
void vTWL_vSq(double* inout, unsigned int n) { vTWL_simd->vSq(inout, n); }
void vTWL_vSq(const float* in, float* out, unsigned int n) { vTWL_simd->vSq(in, out, n); }
void vTWL_vSq(const double* in, double* out, unsigned int n) { vTWL_simd->vSq(in, out, n); }
void vTWL_vRec(const float* in, float* out, unsigned int n) { vTWL_simd->vRec(in, out, n); }
void vTWL_vRec(const double* in, double* out, unsigned int n) { vTWL_simd->vRec(in, out, n); }
// t is handed on as given, with no absolute value taken here, so what a negative threshold means
// is up to the kernel.
void vTWL_vSignedThreshold(const float* in, float t, float* out, unsigned int n)
{
    vTWL_simd->vSignedThreshold(in, t, out, n);
}
void vTWL_vSignedThreshold(const double* in, double t, double* out, unsigned int n)
{
    vTWL_simd->vSignedThreshold(in, t, out, n);
}
// One input feeds two outputs in a single pass. pos and neg have the same type, so swapped outputs
// compile without a warning, and negate is passed to the kernel unchanged.
void vTWL_vSignSplit(const float* in, float* pos, float* neg, unsigned int n, bool negate)
{
    vTWL_simd->vSignSplit(in, pos, neg, n, negate);
}
void vTWL_vSignSplit(const double* in, double* pos, double* neg, unsigned int n, bool negate)
{
    vTWL_simd->vSignSplit(in, pos, neg, n, negate);
}
// The kernel takes a bool instead of the enum: the enumerator with value 0 becomes true and every
// other value becomes false. Renumbering the enumerators, or adding a third mode, would therefore
// change behaviour here without a compile error.
void vTWL_vMidSide(const float* a, const float* b, float* mid, float* side, unsigned int n, vTWL_vMidSide_Mode mode)
{
    vTWL_simd->vMidSide(a, b, mid, side, n, mode == 0);
}
void vTWL_vMidSide(const double* a, const double* b, double* mid, double* side, unsigned int n,
                   vTWL_vMidSide_Mode mode)
{
    vTWL_simd->vMidSide(a, b, mid, side, n, mode == 0);
}
void vTWL_vTri(const float* in, float amp, float freq, float* out, unsigned int n)
{
    vTWL_simd->vTri(in, amp, freq, out, n);
}
void vTWL_vTri(const double* in, double amp, double freq, double* out, unsigned int n)
{
    vTWL_simd->vTri(in, amp, freq, out, n);
}
void vTWL_vTriNorm(const float* in, float* out, unsigned int n) { vTWL_simd->vTriNorm(in, out, n); }
void vTWL_vTriNorm(const double* in, double* out, unsigned int n) { vTWL_simd->vTriNorm(in, out, n); }
// count is the number of coefficients and n the number of x values. Both are unsigned int and
// stand on either side of out, so they are easy to confuse. The coefficient order is whatever the
// kernel expects, because the array is passed on unchanged.
void vTWL_vPoly(const float* x, const float* coefficients, unsigned int count, float* out, unsigned int n)
{
    vTWL_simd->vPoly(x, coefficients, count, out, n);
}
void vTWL_vPoly(const double* x, const double* coefficients, unsigned int count, double* out, unsigned int n)
{
    vTWL_simd->vPoly(x, coefficients, count, out, n);
}
// Only the double overload is served by the kernel. The float overload is further down and calls
// PV::signedConstant, so the two precisions have to be checked separately when the threshold rule
// changes.
void vTWL_vThreshSignedConst(const double* in, double t, double c, double* out, unsigned int n)
{
    vTWL_simd->vThreshSignedConst(in, t, c, out, n);
}

// ---- Through the platform layer or own loops

void vTWL_vAdd(const int* a, const int* b, int* out, unsigned int n) { PV::add(a, b, out, n); }
// The strides are signed and apply per array, so the three arrays can each be walked with a
// different step. n counts the elements added, not the span of memory covered.
void vTWL_vAdd(const float* a, int aStride, const float* b, int bStride, float* out, int outStride, unsigned int n)
{
    PV::add(a, aStride, b, bStride, out, outStride, n);
}
void vTWL_vAdd(const double* a, int aStride, const double* b, int bStride, double* out, int outStride,
               unsigned int n)
{
    PV::add(a, aStride, b, bStride, out, outStride, n);
}
// The platform divide takes the divisor first.
void vTWL_vDiv(const float* a, const float* b, float* out, unsigned int n) { PV::divide(b, a, out, n); }
// The same swap as for float: a = 6 and b = 3 reach the platform as (3, 6) and give 2. Passing
// them in API order would give 0.5.
void vTWL_vDiv(const double* a, const double* b, double* out, unsigned int n) { PV::divide(b, a, out, n); }
// No swap is needed here, since this platform overload takes the array first and the scalar
// divisor second. Do not bring it into line with the two-array form above.
void vTWL_vsDiv(const float* in, float s, float* out, unsigned int n) { PV::divide(in, s, out, n); }
void vTWL_vsDiv(const double* in, double s, double* out, unsigned int n) { PV::divide(in, s, out, n); }
void vTWL_vNeg(const float* in, float* out, unsigned int n) { PV::negate(in, out, n); }
void vTWL_vNeg(const double* in, double* out, unsigned int n) { PV::negate(in, out, n); }
void vTWL_vAbs(const float* in, float* out, unsigned int n) { PV::magnitude(in, out, n); }
void vTWL_vAbs(const double* in, double* out, unsigned int n) { PV::magnitude(in, out, n); }
// a and b come first and the scalar last, in the same order on both sides. This is the platform
// counterpart to the kernel-backed vTWL_vSubsMul.
void vTWL_vAddsMul(const float* a, const float* b, float s, float* out, unsigned int n)
{
    PV::addScale(a, b, s, out, n);
}
void vTWL_vAddsMul(const double* a, const double* b, double s, double* out, unsigned int n)
{
    PV::addScale(a, b, s, out, n);
}
// s1 multiplies and s2 is added afterwards: in = 2, s1 = 3, s2 = 4 gives 10. Both scalars have the
// same type, so a swap would compile and give 11. vTWL_vOneMinus relies on this order as well.
void vTWL_vsMulsAdd(const float* in, float s1, float s2, float* out, unsigned int n)
{
    PV::scaleAdd(in, s1, s2, out, n);
}
void vTWL_vsMulsAdd(const double* in, double s1, double s2, double* out, unsigned int n)
{
    PV::scaleAdd(in, s1, s2, out, n);
}
// The platform interpolation runs from its first operand to its second: b to a.
void vTWL_vsCrossfade(const float* a, const float* b, float s, float* out, unsigned int n)
{
    PV::interpolate(b, a, s, out, n);
}
// s is the share of a: s = 0 gives b and s = 1 gives a. With a = 10, b = 2 and s = 0.25 the
// platform starts at 2 and goes a quarter of the way to 10, which is 4.
void vTWL_vsCrossfade(const double* a, const double* b, double s, double* out, unsigned int n)
{
    PV::interpolate(b, a, s, out, n);
}
// 1 - x is computed as x * -1 + 1, so one scale-and-add call does it without a temporary array:
// 0.25 becomes -0.25 + 1 = 0.75.
void vTWL_vOneMinus(const float* in, float* out, unsigned int n) { PV::scaleAdd(in, -1.0f, 1.0f, out, n); }
void vTWL_vOneMinus(const double* in, double* out, unsigned int n) { PV::scaleAdd(in, -1.0, 1.0, out, n); }
// Computes a * (1 - b) as -(a * b - a), which needs two platform calls but no scratch buffer. With
// a = 4 and b = 0.25 the first call leaves 1 - 4 = -3 in out and the second turns it into 3.
void vTWL_vMulOneMinus(const float* a, const float* b, float* out, unsigned int n)
{
    PV::multiplySubtract(a, b, a, out, n);
    // Runs in place on the intermediate result, so out holds the wrong sign until this call is
    // done. Where b is 1 the difference is zero and the flip can leave -0, which still compares
    // equal to 0.
    PV::negate(out, out, n);
}
// Same two steps as the float overload. a is passed twice, as a factor and as the value
// subtracted, so the operand order in the first call must not change.
void vTWL_vMulOneMinus(const double* a, const double* b, double* out, unsigned int n)
{
    PV::multiplySubtract(a, b, a, out, n);
    PV::negate(out, out, n);
}
// This is the Euclidean length of the pair (a, b) and not the difference of the two: a = 3 and b =
// 4 gives 5. vTWL_zvAbs uses the same platform routine for complex magnitudes.
void vTWL_vDist(const float* a, const float* b, float* out, unsigned int n) { PV::distance(a, b, out, n); }
void vTWL_vDist(const double* a, const double* b, double* out, unsigned int n) { PV::distance(a, b, out, n); }
// Compares two arrays element by element and writes n results. The similarly named vTWL_max
// reduces one array to a single value.
void vTWL_vMax(const float* a, const float* b, float* out, unsigned int n) { PV::maximum(a, b, out, n); }
void vTWL_vMax(const double* a, const double* b, double* out, unsigned int n) { PV::maximum(a, b, out, n); }
void vTWL_vMin(const float* a, const float* b, float* out, unsigned int n) { PV::minimum(a, b, out, n); }
void vTWL_vMin(const double* a, const double* b, double* out, unsigned int n) { PV::minimum(a, b, out, n); }
void vTWL_vMaxMag(const float* a, const float* b, float* out, unsigned int n) { PV::maximumMagnitude(a, b, out, n); }
void vTWL_vMaxMag(const double* a, const double* b, double* out, unsigned int n)
{
    PV::maximumMagnitude(a, b, out, n);
}
// s is a lower bound: in = {0.5, 2} with s = 1 gives {1, 2}. vTWL_vThreshold without zeroFill
// makes the very same platform call.
void vTWL_vsMax(const float* in, float s, float* out, unsigned int n) { PV::atLeast(in, s, out, n); }
void vTWL_vsMax(const double* in, double s, double* out, unsigned int n) { PV::atLeast(in, s, out, n); }
// Uses the loop at the top of the file, so the handling of NaN and of equal values is defined
// there and not by the platform, unlike in vTWL_vsMax.
void vTWL_vsMin(const float* in, float s, float* out, unsigned int n) { lessThanOrScalar(in, s, out, n); }
void vTWL_vsMin(const double* in, double s, double* out, unsigned int n) { lessThanOrScalar(in, s, out, n); }
// The bounds go to the platform in the order given and are not sorted here, so the caller has to
// supply lo no greater than hi.
void vTWL_vClip(const float* in, float lo, float hi, float* out, unsigned int n) { PV::clip(in, lo, hi, out, n); }
void vTWL_vClip(const double* in, double lo, double hi, double* out, unsigned int n)
{
    PV::clip(in, lo, hi, out, n);
}
// The short form has fixed bounds of -1 and 1: {-3, 0.2, 1.5} becomes {-1, 0.2, 1}.
void vTWL_vClip(const float* in, float* out, unsigned int n) { PV::clip(in, -1.0f, 1.0f, out, n); }
void vTWL_vClip(const double* in, double* out, unsigned int n) { PV::clip(in, -1.0, 1.0, out, n); }
// Elements that reach t are kept, and zeroFill decides what replaces the others. With t = 0.5 an
// input of 0.2 becomes 0 if zeroFill is set and 0.5 if not, while 0.7 stays. The signed value is
// compared, not the magnitude, so -2 is replaced too.
void vTWL_vThreshold(const float* in, float t, float* out, unsigned int n, bool zeroFill)
{
    if (zeroFill)
        PV::atLeastOrZero(in, t, out, n);
    else
        PV::atLeast(in, t, out, n);
}
// With t = 0 the two branches agree, because the replacement is 0 either way. For any other t they
// differ, so zeroFill cannot be dropped.
void vTWL_vThreshold(const double* in, double t, double* out, unsigned int n, bool zeroFill)
{
    if (zeroFill)
        PV::atLeastOrZero(in, t, out, n);
    else
        PV::atLeast(in, t, out, n);
}
// The double overload of this function goes through the kernel instead, with the same argument
// order.
void vTWL_vThreshSignedConst(const float* in, float t, float c, float* out, unsigned int n)
{
    PV::signedConstant(in, t, c, out, n);
}

// ---- Element-wise math

void vTWL_vSin(const float* in, float* out, unsigned int n) { PV::sine(in, out, n); }
void vTWL_vSin(const double* in, double* out, unsigned int n) { PV::sine(in, out, n); }
void vTWL_vCos(const float* in, float* out, unsigned int n) { PV::cosine(in, out, n); }
void vTWL_vCos(const double* in, double* out, unsigned int n) { PV::cosine(in, out, n); }
// Both results come from one call. The sine array comes before the cosine array, and since the
// types match, a swapped pair is not caught by the compiler.
void vTWL_vSinCos(const float* in, float* sinOut, float* cosOut, unsigned int n)
{
    PV::sineCosine(in, sinOut, cosOut, n);
}
void vTWL_vSinCos(const double* in, double* sinOut, double* cosOut, unsigned int n)
{
    PV::sineCosine(in, sinOut, cosOut, n);
}
void vTWL_vExp(const float* in, float* out, unsigned int n) { PV::exp(in, out, n); }
void vTWL_vExp(const double* in, double* out, unsigned int n) { PV::exp(in, out, n); }
void vTWL_vLog(const float* in, float* out, unsigned int n) { PV::log(in, out, n); }
void vTWL_vLog(const double* in, double* out, unsigned int n) { PV::log(in, out, n); }
void vTWL_vAtan(const float* in, float* out, unsigned int n) { PV::atan(in, out, n); }
void vTWL_vAtan(const double* in, double* out, unsigned int n) { PV::atan(in, out, n); }
// y comes before x, as in std::atan2: y = 1 and x = 0 gives a quarter turn, while the reversed
// order gives 0.
void vTWL_vAtan2(const float* y, const float* x, float* out, unsigned int n) { PV::atan2(y, x, out, n); }
void vTWL_vAtan2(const double* y, const double* x, double* out, unsigned int n) { PV::atan2(y, x, out, n); }
void vTWL_vSqrt(const float* in, float* out, unsigned int n) { PV::sqrt(in, out, n); }
void vTWL_vSqrt(const double* in, double* out, unsigned int n) { PV::sqrt(in, out, n); }
void vTWL_vInvSqrt(const float* in, float* out, unsigned int n) { PV::inverseSqrt(in, out, n); }
void vTWL_vInvSqrt(const double* in, double* out, unsigned int n) { PV::inverseSqrt(in, out, n); }
// Base and exponent are both arrays of the same type, so the order is the only thing that tells
// them apart: base 2 and exponent 3 gives 8, the reverse gives 9.
void vTWL_vPow(const float* base, const float* exponent, float* out, unsigned int n)
{
    PV::power(base, exponent, out, n);
}
void vTWL_vPow(const double* base, const double* exponent, double* out, unsigned int n)
{
    PV::power(base, exponent, out, n);
}
// Floor goes toward minus infinity, so -1.25 becomes -2. Truncation, as in the float-to-int copies
// with mode 0, would give -1.
void vTWL_vFloor(const float* in, float* out, unsigned int n) { PV::floor(in, out, n); }
void vTWL_vFloor(const double* in, double* out, unsigned int n) { PV::floor(in, out, n); }
// The rounded values stay in the floating type, so they are not limited to the range of int.
// Halfway cases follow PV::nearestInteger, which need not match the rounding copies to int or
// short.
void vTWL_vRound(const float* in, float* out, unsigned int n) { PV::nearestInteger(in, out, n); }
void vTWL_vRound(const double* in, double* out, unsigned int n) { PV::nearestInteger(in, out, n); }
// The size comes from the first array and the sign from the second: 3 and -0.5 gives -3. The size
// of the sign operand has no effect.
void vTWL_vCopySign(const float* magnitude, const float* sign, float* out, unsigned int n)
{
    PV::copySign(magnitude, sign, out, n);
}
void vTWL_vCopySign(const double* magnitude, const double* sign, double* out, unsigned int n)
{
    PV::copySign(magnitude, sign, out, n);
}
// Floor and fraction are separate platform calls. A caller that wants the two to add up to the
// input should first check how PV::fraction treats negative values.
void vTWL_vFrac(const float* in, float* out, unsigned int n) { PV::fraction(in, out, n); }
void vTWL_vFrac(const double* in, double* out, unsigned int n) { PV::fraction(in, out, n); }
