#pragma once

#include <cstring>
#include <stdexcept>

#include "vector/vTWL_vector.h"

// The composite vector functions: short fixed sequences of kernel and platform
// steps with constants of their own. A later step works in place on the
// output, so the output array is each function's only scratch storage (two
// functions take an explicit scratch array). Conventions as in vTWL_vector.h.

enum vTWL_vHann_Type : int
{
    vTWL_vHann_UnityMean = 0, // doubled: mean 1, peak 2
    vTWL_vHann_UnityPeak = 1
};

enum vTWL_vSortIndex_Type : int
{
    vTWL_vSortIndex_Ascending = 0,
    vTWL_vSortIndex_Descending = 1
};

// ---- Level and unit conversions

// 20 log10 x, as ln x times 20 / ln 10.
void vTWL_vAmpToDecibels(const float* in, float* out, unsigned int n);
void vTWL_vAmpToDecibels(const double* in, double* out, unsigned int n);
// 10^(x / 20), as e^(x ln 10 / 20).
void vTWL_vDecibelsToAmp(const float* in, float* out, unsigned int n);
void vTWL_vDecibelsToAmp(const double* in, double* out, unsigned int n);
void vTWL_vRad2Deg(const float* in, float* out, unsigned int n);
void vTWL_vRad2Deg(const double* in, double* out, unsigned int n);
void vTWL_vLog2(const float* in, float* out, unsigned int n);
void vTWL_vLog2(const double* in, double* out, unsigned int n);
void vTWL_vExp2(const float* in, float* out, unsigned int n);
void vTWL_vExp2(const double* in, double* out, unsigned int n);
// base^x: the scalar comes first.
void vTWL_vExpConstBase(float base, const float* in, float* out, unsigned int n);
void vTWL_vExpConstBase(double base, const double* in, double* out, unsigned int n);
// x^p as e^(p ln x) (negative x gives NaN); p = 0 fills 1 without reading in,
// p = 1 copies (nothing when in is out).
void vTWL_vConstantPow(const float* in, float p, float* out, unsigned int n);
void vTWL_vConstantPow(const double* in, double p, double* out, unsigned int n);

// ---- Shapes

// sin(pi x) / (pi x), 1 at 0. Writes x: it ends holding pi x, with 1 where
// that is 0. x and out must differ.
void vTWL_vSincD(float* x, float* out, unsigned int n);
void vTWL_vSincD(double* x, double* out, unsigned int n);
// k2 atan(x / k2), k2 = k 2 / pi: slope 1 at 0, limits -k and k.
void vTWL_vWaveshapeAtan(const double* in, double k, double* out, unsigned int n);
// Shapes of a phase in cycles, 0 at phase 0 and 1 around 0.5. phase and
// exponent are only read.
void vTWL_vSquareNorm(float* phase, float* out, unsigned int n);
void vTWL_vSquareNorm(double* phase, double* out, unsigned int n);
void vTWL_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n);
void vTWL_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n);
// 0.5 - 0.5 cos(2 pi x).
void vTWL_vSineNorm(const float* in, float* out, unsigned int n);
void vTWL_vSineNorm(const double* in, double* out, unsigned int n);

// ---- Wrapping and folding

// Truncating remainder by period, with the sign of x (-0.25 stays -0.25).
void vTWL_vPhaseWrap(const float* in, float period, float* out, unsigned int n);
void vTWL_vPhaseWrap(const double* in, double period, double* out, unsigned int n);
void vTWL_vConstantMod(const float* in, float period, float* out, unsigned int n);
void vTWL_vConstantMod(const double* in, double period, double* out, unsigned int n);
// x - trunc(x).
void vTWL_vClipWrapI(const float* in, float* out, unsigned int n);
void vTWL_vClipWrapI(const double* in, double* out, unsigned int n);
// x - 2 round(x / 2): period 2 into -1 .. 1. in and out must differ.
void vTWL_vClipWrapII(const float* in, float* out, unsigned int n);
void vTWL_vClipWrapII(const double* in, double* out, unsigned int n);
// Folds by mirroring at -1 and 1. in and out must differ.
void vTWL_vClipMirror(const float* in, float* out, unsigned int n);
void vTWL_vClipMirror(const double* in, double* out, unsigned int n);
// With m = max(x0, t): x becomes x0 - m, scratch x0 + c - 2m and *amount -c
// (t = *threshold, c = *amount). With c = 2t scratch is x mirrored at t.
void vTWL_vWrapGreaterThan(float* x, float* threshold, float* amount, float* scratch, unsigned int n);
void vTWL_vWrapGreaterThan(double* x, double* threshold, double* amount, double* scratch, unsigned int n);

// ---- Filter responses (scalars first; freqs may be out)

// 1 / sqrt(1 + r^(2 order)), r = f / fc, or fc / f for the high-pass.
void vTWL_vButterworthResp(float fc, float order, bool highPass, const float* freqs, float* out, unsigned int n);
void vTWL_vButterworthResp(double fc, double order, bool highPass, const double* freqs, double* out,
                           unsigned int n);
// 1 / (1 + r^order): 0.5 at fc.
void vTWL_vLinkwitzRileyResp(float fc, float order, bool highPass, const float* freqs, float* out, unsigned int n);
void vTWL_vLinkwitzRileyResp(double fc, double order, bool highPass, const double* freqs, double* out,
                             unsigned int n);

// ---- Polar and cartesian forms

// x = mag cos(phase), y = mag sin(phase); x and y must not be mag.
void vTWL_vPolarToCart(const float* mag, const float* phase, float* x, float* y, unsigned int n);
void vTWL_vPolarToCart(const double* mag, const double* phase, double* x, double* y, unsigned int n);
void vTWL_vRect(const float* mag, const float* phase, float* x, float* y, unsigned int n);
void vTWL_vRect(const double* mag, const double* phase, double* x, double* y, unsigned int n);
void vTWL_vRectFast(const float* mag, const float* phase, float* x, float* y, unsigned int n);
// mag = sqrt(x x + y y), angle = atan2(y, x); mag may be x or y (then the
// angle of (0, 0) of either sign is 0).
void vTWL_vCartToPolar(const float* x, const float* y, float* mag, float* angle, unsigned int n);
void vTWL_vCartToPolar(const double* x, const double* y, double* mag, double* angle, unsigned int n);
void vTWL_vCartToPolarFast(const float* x, const float* y, float* mag, float* angle, unsigned int n);
// e^(re + i im); scratch receives e^re.
void vTWL_vExpComplex(const float* re, const float* im, float* scratch, float* outRe, float* outIm, unsigned int n);
void vTWL_vExpComplex(const double* re, const double* im, double* scratch, double* outRe, double* outIm,
                      unsigned int n);

// ---- Mapping, ramps and tables

// Maps from onto to linearly, without clamping.
void vTWL_vScale(const float* in, TWLRange<float> from, float* out, TWLRange<float> to, unsigned int n);
void vTWL_vScale(const double* in, TWLRange<double> from, double* out, TWLRange<double> to, unsigned int n);
// n values from range.start to range.end, both included; n = 1 gives start.
void vTWL_vLinSpace(float* out, TWLRange<float> range, unsigned int n);
void vTWL_vLinSpace(double* out, TWLRange<double> range, unsigned int n);
// out[i] = start + i step.
void vTWL_vRamp(float start, float step, float* out, unsigned int n);
void vTWL_vRamp(double start, double step, double* out, unsigned int n);
// Linear table lookup at position x scale + offset, clamped to the first and
// last of len entries. The range forms map from onto table positions to.
void vTWL_vTabi(const float* in, float scale, float offset, const float* table, unsigned int len, float* out,
                unsigned int n);
void vTWL_vTabi(const double* in, double scale, double offset, const double* table, unsigned int len, double* out,
                unsigned int n);
void vTWL_vTabi(const float* in, TWLRange<float> from, TWLRange<float> to, const float* table, unsigned int len,
                float* out, unsigned int n);
void vTWL_vTabi(const double* in, TWLRange<double> from, TWLRange<double> to, const double* table, unsigned int len,
                double* out, unsigned int n);
// As the range form of vTWL_vTabi, extrapolating the end segments.
void vTWL_vTabiExtrp(const float* in, TWLRange<float> from, TWLRange<float> to, const float* table,
                     unsigned int len, float* out, unsigned int n);
void vTWL_vTabiExtrp(const double* in, TWLRange<double> from, TWLRange<double> to, const double* table,
                     unsigned int len, double* out, unsigned int n);
// type 0 linear, type 1 quadratic interpolation at fractional positions;
// positions are not clamped (the neighbours must exist). Any other type
// throws std::runtime_error before writing.
void vTWL_vInterp(const float* table, const float* positions, float* out, unsigned int n, int type);
void vTWL_vInterp(const double* table, const double* positions, double* out, unsigned int n, int type);

// ---- Running sums and maxima

// out[0] = 0, out[i] = out[i-1] + s in[i]: in[0] never counts.
void vTWL_vRunningSum(const float* in, float s, float* out, unsigned int n);
void vTWL_vRunningSum(const double* in, double s, double* out, unsigned int n);
// Inclusive running sum in place: x[i] = x[0] + ... + x[i].
void vTWL_vrsumMod(float* x, unsigned int n);
void vTWL_vrsumMod(double* x, unsigned int n);
// Running maximum from the start, or from the end when backward; a NaN after
// the first element never replaces it. in may be out.
void vTWL_vRunningMax(const float* in, float* out, unsigned int n, bool backward);
void vTWL_vRunningMax(const double* in, double* out, unsigned int n, bool backward);
void vTWL_vRunningMaxMag(const float* in, float* out, unsigned int n, bool backward);
void vTWL_vRunningMaxMag(const double* in, double* out, unsigned int n, bool backward);

// ---- Shift, flush, sort, window

// dst = src rotated right by shift; shift >= n leaves dst untouched. Only
// identical pointers are detected (they throw before anything is written):
// any other overlap is the caller's fault.
template <typename T>
void vTWL_vCircShift(const T* src, unsigned int shift, T* dst, unsigned int n)
{
    if (src == dst)
        throw std::runtime_error("Overlapping arrays in vTWL_vCircShift");
    if (shift >= n)
        return;
    std::memcpy(dst + shift, src, sizeof(T) * (n - shift));
    if (shift != 0)
        std::memcpy(dst, src + (n - shift), sizeof(T) * shift);
}

// +0 for magnitudes below the smallest normal number (-0 and denormals);
// everything else, infinities and NaN included, unchanged. in may be out.
void vTWL_vUndenormalize(const float* in, float* out, unsigned int n);
void vTWL_vUndenormalize(const double* in, double* out, unsigned int n);
// indices 0 .. n-1 ordered by their values.
void vTWL_vSortIndex(const float* values, int* indices, unsigned int n, vTWL_vSortIndex_Type type);
void vTWL_vSortIndex(const double* values, int* indices, unsigned int n, vTWL_vSortIndex_Type type);
// Periodic Hann window 0.5 (1 - cos(2 pi i / n)), doubled for type 0.
void vTWL_vHann(float* out, unsigned int n, vTWL_vHann_Type type);
void vTWL_vHann(double* out, unsigned int n, vTWL_vHann_Type type);
