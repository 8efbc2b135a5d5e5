// Conversions, shapes, wraps, filter responses and polar forms of the composite
// vector functions. Each step is one full pass through the kernel (vTWL_simd)
// or the platform layer, in place on the output after the first.

#include <cmath>
#include <cstring>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_composite.h"
#include "vector/vTWL_compositeConstants.h"

namespace PV = TWLPlatformVector;

namespace
{

template <typename T>
using C = vTWL_Constants<T>;

// Two passes: ln x lands in out, then the scaling runs in place. An amplitude of 10 gives
// 2.302585, and times 8.685890 that is 20 dB.
template <typename T>
void ampToDecibels(const T* in, T* out, unsigned int n)
{
    PV::log(in, out, n);
    vTWL_simd->vsMul(out, C<T>::ampToDecibels, out, n);
}

// The inverse of ampToDecibels, so the steps swap: scaling has to come before the exponential. 20
// dB becomes 20 x 0.1151293 = 2.302585, and e to that is 10.
template <typename T>
void decibelsToAmp(const T* in, T* out, unsigned int n)
{
    vTWL_simd->vsMul(in, C<T>::decibelsToAmp, out, n);
    PV::exp(out, out, n);
}

// Change of base by dividing with ln 2: for 8 the passes give 2.079442, then 2.079442 / 0.693147 =
// 3.
template <typename T>
void log2(const T* in, T* out, unsigned int n)
{
    PV::log(in, out, n);
    PV::divide(out, C<T>::ln2, out, n);
}

// Raises a base to each input, given the natural log of that base, so one routine serves both the
// fixed base 2 and a base chosen at run time. With base 10 and input 2 the exponent is 4.60517 and
// the result 100.
template <typename T>
void expScaled(T lnBase, const T* in, T* out, unsigned int n)
{
    vTWL_simd->vsMul(in, lnBase, out, n);
    PV::exp(out, out, n);
}

// The general route is ln, multiply, exp: 3 squared goes 1.098612, 2.197225, 9. It works only for
// x above or at the edge of the logarithm's domain, so a negative x fails even with a whole p such
// as 2. The two exponents tested first bypass the logarithm and therefore accept every x.
template <typename T>
void constantPow(const T* in, T p, T* out, unsigned int n)
{
    // Must precede the logarithm: for x = 0 that route would form 0 times minus infinity, which is
    // NaN instead of 1.
    if (p == T(0))
    {
        vTWL_simd->vFill(out, T(1), n);
        return;
    }
    if (p == T(1))
    {
        // memcpy must not be given overlapping arrays, and with in equal to out the result is
        // already in place. The test on n keeps memcpy from being called for an empty block, whose
        // pointers may not be valid.
        if (in != out && n != 0)
            std::memcpy(out, in, sizeof(T) * n);
        return;
    }
    PV::log(in, out, n);
    vTWL_simd->vsMul(out, p, out, n);
    PV::exp(out, out, n);
}

// x doubles as storage for the denominators pi x, which is why it is overwritten and why out has
// to be a different array: the sine pass would otherwise destroy them. For x = 0.5 the division is
// 1 / 1.570796 = 0.636620.
template <typename T>
void sincD(T* x, T* out, unsigned int n)
{
    vTWL_simd->vsMul(x, C<T>::pi, x, n);
    PV::sine(x, out, n);
    // Turns 0 / 0 into 1 / 1 ahead of the division, giving the limit value 1. The comparison also
    // matches -0, and it looks at the product pi x, the value that is actually divided by.
    for (unsigned int i = 0; i < n; ++i)
        if (x[i] == T(0))
        {
            out[i] = T(1);
            x[i] = T(1);
        }
    PV::divide(x, out, out, n); // divisor first
}

// The quarter-cycle shift lets rounding the fraction act as the comparison: phase 0 gives 0.25 and
// rounds to 0, 0.5 gives 0.75 and rounds to 1, 0.8 gives 1.05, wraps to 0.05 and rounds to 0. The
// fraction keeps its sign, so these levels hold for phases from -0.25 upwards.
template <typename T>
void squareNorm(const T* phase, T* out, unsigned int n)
{
    vTWL_simd->vsAdd(phase, T(0.25), out, n);
    PV::fraction(out, out, n);
    PV::nearestInteger(out, out, n);
}

// The exponent, one per sample, bends the triangle before rounding and so moves the point where
// the output switches. A triangle value of 0.6 rounds to 1 with exponent 1, but with exponent 2 it
// becomes 0.36 and rounds to 0.
template <typename T>
void squareNormBiased(const T* phase, T* out, const T* exponent, unsigned int n)
{
    vTWL_simd->vTriNorm(phase, out, n);
    PV::power(out, exponent, out, n);
    PV::nearestInteger(out, out, n);
}

// A phase of 0.25 has cosine 0 and gives 0.5; a phase of 0.5 has cosine -1 and gives 1. Whole
// cycles need no wrapping first, as the cosine is periodic.
template <typename T>
void sineNorm(const T* in, T* out, unsigned int n)
{
    vTWL_simd->vsMul(in, C<T>::twoPi, out, n);
    PV::cosine(out, out, n);
    PV::scaleAdd(out, T(-0.5), T(0.5), out, n);
}

// Scales to periods, drops the whole ones and scales back: 5 with period 2 goes 2.5, 0.5, 1, and
// -5 gives -1. The period must not be 0. As the reciprocal is rounded, an input at a multiple of
// the period may land just short of a full period instead of on 0.
template <typename T>
void phaseWrap(const T* in, T period, T* out, unsigned int n)
{
    const T r = T(1) / period;
    vTWL_simd->vsMul(in, r, out, n);
    PV::fraction(out, out, n);
    vTWL_simd->vsMul(out, period, out, n);
}

// Subtracts the nearest even integer: 1.5 goes 0.75, 1, -2 and ends at -0.5. The last step reads
// in again after out has been written, hence the need for separate arrays.
template <typename T>
void clipWrapII(const T* in, T* out, unsigned int n)
{
    vTWL_simd->vsMul(in, T(0.5), out, n);
    PV::nearestInteger(out, out, n);
    vTWL_simd->vsMul(out, T(-2), out, n);
    vTWL_simd->vAdd(out, in, out, n);
}

// The result is the distance to the nearest even integer, carrying the sign of the input: 1.5 has
// 2 as its neighbour and gives 0.5, -1.2 has -2 and gives -0.8. Taking the magnitude makes the
// order of the subtraction irrelevant. in is read in the first, fourth and last steps, so out must
// not replace it.
template <typename T>
void clipMirror(const T* in, T* out, unsigned int n)
{
    vTWL_simd->vsMul(in, T(0.5), out, n);
    PV::nearestInteger(out, out, n);
    vTWL_simd->vsMul(out, T(2), out, n);
    vTWL_simd->vSub(out, in, out, n);
    PV::magnitude(out, out, n);
    PV::copySign(out, in, out, n);
}

// Example with threshold 1 and amount 2: x = 1.5 leaves x = 0 and scratch = 0.5, its mirror image,
// while x = 0.25 leaves x = -0.75 and scratch = 0.25, unchanged. In both cases *amount ends as -2,
// so a repeated call with the same variable starts from the flipped sign.
template <typename T>
void wrapGreaterThan(T* x, T* threshold, T* amount, T* scratch, unsigned int n)
{
    // threshold and amount are read only when first needed: the caller may
    // pass the same variable or an element of x.
    PV::atLeast(x, *threshold, scratch, n);
    PV::negate(scratch, scratch, n);
    // Copied before x is first written, since amount may point at an element of x. Later steps use
    // this copy and not *amount.
    const T c = *amount;
    vTWL_simd->vsAdd(scratch, c, scratch, n);
    vTWL_simd->vAdd(x, scratch, x, n);
    *amount = -c;
    // Takes c out again, leaving x0 - m in x; scratch still holds c - m, so the last addition
    // yields x0 + c - 2m.
    vTWL_simd->vsAdd(x, -c, x, n);
    vTWL_simd->vAdd(x, scratch, scratch, n);
}

// The ratio is built in out, and the squaring is folded into the exponent 2 x order. At twice fc,
// a low-pass of order 2 gives 2^4 = 16, then 1 / sqrt(17) = 0.2425. At fc the ratio is 1, so the
// response is 0.7071 whatever the order.
template <typename T>
void butterworthResp(T fc, T order, bool highPass, const T* freqs, T* out, unsigned int n)
{
    if (highPass)
        vTWL_simd->svDiv(fc, freqs, out, n);
    else
        vTWL_simd->vsMul(freqs, T(1) / fc, out, n);
    constantPow(out, T(2) * order, out, n);
    vTWL_simd->vsAdd(out, T(1), out, n);
    PV::inverseSqrt(out, out, n);
}

// Squaring a Butterworth response of half the order removes its square root. At twice fc, a
// low-pass of order 4 gives 1 / 17 = 0.0588.
template <typename T>
void linkwitzRileyResp(T fc, T order, bool highPass, const T* freqs, T* out, unsigned int n)
{
    butterworthResp(fc, order * T(0.5), highPass, freqs, out, n);
    vTWL_simd->vSq(out, n);
}

// The sine goes to y and the cosine to x before mag is read, so mag must survive the first pass.
// Magnitude 2 at phase pi / 2 gives y = 2 and x at about 0.
template <typename T>
void polarToCart(const T* mag, const T* phase, T* x, T* y, unsigned int n)
{
    PV::sineCosine(phase, y, x, n);
    vTWL_simd->vMul(mag, x, n);
    vTWL_simd->vMul(mag, y, n);
}

template <typename T>
void cartToPolar(const T* x, const T* y, T* mag, T* angle, unsigned int n)
{
    // The block route fills all of mag before the angle pass reads x and y, so it is used only if
    // mag is neither of them. The test compares start pointers only.
    if (mag != x && mag != y)
    {
        PV::distance(x, y, mag, n);
        PV::atan2(y, x, angle, n);
        return;
    }
    // mag replaces an input: both inputs of element i are read before it is
    // written.
    for (unsigned int i = 0; i < n; ++i)
    {
        const T xi = x[i], yi = y[i];
        // std::atan2 returns pi or -pi when y is a zero and x is -0. The comparisons match zeros
        // of both signs, so such a point gets angle 0.
        const T a = (xi == T(0) && yi == T(0)) ? T(0) : std::atan2(yi, xi);
        const T m = std::sqrt(yi * yi + xi * xi);
        angle[i] = a;
        mag[i] = m;
    }
}

// e^re is kept in scratch because both outputs need it after the sine and cosine have been
// written. scratch must therefore be separate from outRe, outIm and im. With re = 0 and im = pi
// the result is about -1 + 0i.
template <typename T>
void expComplex(const T* re, const T* im, T* scratch, T* outRe, T* outIm, unsigned int n)
{
    PV::exp(re, scratch, n);
    PV::sineCosine(im, outIm, outRe, n);
    vTWL_simd->vMul(scratch, outRe, n);
    vTWL_simd->vMul(scratch, outIm, n);
}

} // namespace

void vTWL_vAmpToDecibels(const float* in, float* out, unsigned int n) { ampToDecibels(in, out, n); }
void vTWL_vAmpToDecibels(const double* in, double* out, unsigned int n) { ampToDecibels(in, out, n); }
void vTWL_vDecibelsToAmp(const float* in, float* out, unsigned int n) { decibelsToAmp(in, out, n); }
void vTWL_vDecibelsToAmp(const double* in, double* out, unsigned int n) { decibelsToAmp(in, out, n); }
void vTWL_vRad2Deg(const float* in, float* out, unsigned int n) { vTWL_simd->vsMul(in, C<float>::radToDeg, out, n); }
void vTWL_vRad2Deg(const double* in, double* out, unsigned int n)
{
    vTWL_simd->vsMul(in, C<double>::radToDeg, out, n);
}
void vTWL_vLog2(const float* in, float* out, unsigned int n) { log2(in, out, n); }
void vTWL_vLog2(const double* in, double* out, unsigned int n) { log2(in, out, n); }
void vTWL_vExp2(const float* in, float* out, unsigned int n) { expScaled(C<float>::ln2, in, out, n); }
void vTWL_vExp2(const double* in, double* out, unsigned int n) { expScaled(C<double>::ln2, in, out, n); }
void vTWL_vExpConstBase(float base, const float* in, float* out, unsigned int n)
{
    // The logarithm is taken once per call, not per sample. The base must be positive; base 1 has
    // logarithm 0 and gives 1 for finite inputs.
    expScaled(std::log(base), in, out, n);
}
void vTWL_vExpConstBase(double base, const double* in, double* out, unsigned int n)
{
    expScaled(std::log(base), in, out, n);
}
void vTWL_vConstantPow(const float* in, float p, float* out, unsigned int n) { constantPow(in, p, out, n); }
void vTWL_vConstantPow(const double* in, double p, double* out, unsigned int n) { constantPow(in, p, out, n); }

void vTWL_vSincD(float* x, float* out, unsigned int n) { sincD(x, out, n); }
void vTWL_vSincD(double* x, double* out, unsigned int n) { sincD(x, out, n); }
void vTWL_vWaveshapeAtan(const double* in, double k, double* out, unsigned int n)
{
    // Dividing and multiplying by the same k2 keeps small inputs nearly unchanged, while the
    // arctangent's limit pi / 2 scales to k. For k = 1, k2 is 0.63662 and an input of 1 gives
    // atan(1.570796) x 0.63662 = 0.639. k must not be 0.
    const double k2 = k * C<double>::twoOverPi;
    PV::divide(in, k2, out, n);
    PV::atan(out, out, n);
    vTWL_simd->vsMul(out, k2, out, n);
}
void vTWL_vSquareNorm(float* phase, float* out, unsigned int n) { squareNorm(phase, out, n); }
void vTWL_vSquareNorm(double* phase, double* out, unsigned int n) { squareNorm(phase, out, n); }
void vTWL_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n)
{
    squareNormBiased(phase, out, exponent, n);
}
void vTWL_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n)
{
    squareNormBiased(phase, out, exponent, n);
}
void vTWL_vSineNorm(const float* in, float* out, unsigned int n) { sineNorm(in, out, n); }
void vTWL_vSineNorm(const double* in, double* out, unsigned int n) { sineNorm(in, out, n); }

void vTWL_vPhaseWrap(const float* in, float period, float* out, unsigned int n) { phaseWrap(in, period, out, n); }
void vTWL_vPhaseWrap(const double* in, double period, double* out, unsigned int n)
{
    phaseWrap(in, period, out, n);
}
// Shares phaseWrap with vTWL_vPhaseWrap, so a change there alters both functions.
void vTWL_vConstantMod(const float* in, float period, float* out, unsigned int n) { phaseWrap(in, period, out, n); }
void vTWL_vConstantMod(const double* in, double period, double* out, unsigned int n)
{
    phaseWrap(in, period, out, n);
}
void vTWL_vClipWrapI(const float* in, float* out, unsigned int n) { PV::fraction(in, out, n); }
void vTWL_vClipWrapI(const double* in, double* out, unsigned int n) { PV::fraction(in, out, n); }
void vTWL_vClipWrapII(const float* in, float* out, unsigned int n) { clipWrapII(in, out, n); }
void vTWL_vClipWrapII(const double* in, double* out, unsigned int n) { clipWrapII(in, out, n); }
void vTWL_vClipMirror(const float* in, float* out, unsigned int n) { clipMirror(in, out, n); }
void vTWL_vClipMirror(const double* in, double* out, unsigned int n) { clipMirror(in, out, n); }
void vTWL_vWrapGreaterThan(float* x, float* threshold, float* amount, float* scratch, unsigned int n)
{
    wrapGreaterThan(x, threshold, amount, scratch, n);
}
void vTWL_vWrapGreaterThan(double* x, double* threshold, double* amount, double* scratch, unsigned int n)
{
    wrapGreaterThan(x, threshold, amount, scratch, n);
}

void vTWL_vButterworthResp(float fc, float order, bool highPass, const float* freqs, float* out, unsigned int n)
{
    butterworthResp(fc, order, highPass, freqs, out, n);
}
void vTWL_vButterworthResp(double fc, double order, bool highPass, const double* freqs, double* out,
                           unsigned int n)
{
    butterworthResp(fc, order, highPass, freqs, out, n);
}
void vTWL_vLinkwitzRileyResp(float fc, float order, bool highPass, const float* freqs, float* out, unsigned int n)
{
    linkwitzRileyResp(fc, order, highPass, freqs, out, n);
}
void vTWL_vLinkwitzRileyResp(double fc, double order, bool highPass, const double* freqs, double* out,
                             unsigned int n)
{
    linkwitzRileyResp(fc, order, highPass, freqs, out, n);
}

void vTWL_vPolarToCart(const float* mag, const float* phase, float* x, float* y, unsigned int n)
{
    polarToCart(mag, phase, x, y, n);
}
void vTWL_vPolarToCart(const double* mag, const double* phase, double* x, double* y, unsigned int n)
{
    polarToCart(mag, phase, x, y, n);
}
void vTWL_vRect(const float* mag, const float* phase, float* x, float* y, unsigned int n)
{
    polarToCart(mag, phase, x, y, n);
}
void vTWL_vRect(const double* mag, const double* phase, double* x, double* y, unsigned int n)
{
    polarToCart(mag, phase, x, y, n);
}
// Runs the same steps as vTWL_vRect, with the same results.
void vTWL_vRectFast(const float* mag, const float* phase, float* x, float* y, unsigned int n)
{
    polarToCart(mag, phase, x, y, n);
}
void vTWL_vCartToPolar(const float* x, const float* y, float* mag, float* angle, unsigned int n)
{
    cartToPolar(x, y, mag, angle, n);
}
void vTWL_vCartToPolar(const double* x, const double* y, double* mag, double* angle, unsigned int n)
{
    cartToPolar(x, y, mag, angle, n);
}
// Same routine as vTWL_vCartToPolar, including the element-by-element route when mag is x or y.
void vTWL_vCartToPolarFast(const float* x, const float* y, float* mag, float* angle, unsigned int n)
{
    cartToPolar(x, y, mag, angle, n);
}
void vTWL_vExpComplex(const float* re, const float* im, float* scratch, float* outRe, float* outIm, unsigned int n)
{
    expComplex(re, im, scratch, outRe, outIm, n);
}
void vTWL_vExpComplex(const double* re, const double* im, double* scratch, double* outRe, double* outIm,
                      unsigned int n)
{
    expComplex(re, im, scratch, outRe, outIm, n);
}
