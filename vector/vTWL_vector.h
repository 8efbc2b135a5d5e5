#pragma once

#include <cstdint>

#include "vector/TWLVectorTypes.h"

// The exported vector functions. Each is a fixed binding: a forward to the
// selected kernel variant (vTWL_simd), a routine of the portable platform layer
// (TWLPlatformVector), or a short loop of its own. Conventions:
// - input arrays (each followed by its scalar), then outputs, then n, then an
//   option; vTWL_svDiv takes its scalar first, vTWL_maxIndex its location
//   before n;
// - a two-pointer form works in place on its second array, a one-pointer form
//   rewrites its array;
// - unit strides except where a stride is an argument; n counts complex values
//   in the complex forms;
// - nothing is checked, allocated or locked: usable on the audio thread; the
//   kernel-bound functions must not overlap a re-selection of the variant.
// Every float/double pair is declared float first. Enumerations are tested
// only against 0: every other value behaves like 1 (their fixed int type makes
// any int value a valid one).

enum vTWL_RoundingMode : int
{
    vTWL_RoundTowardZero = 0,
    vTWL_RoundToNearest = 1
};

enum vTWL_Index_Location : int
{
    vTWL_Index_First = 0,
    vTWL_Index_Last = 1
};

enum vTWL_vMidSide_Mode : int
{
    vTWL_vMidSide_Halved = 0,
    vTWL_vMidSide_Unscaled = 1
};

// ---- Library utilities

// The larger of the variant's lane count and 16 (float) or 8 (double).
uint32_t vTWL_getNumParallel(const float* tag);
uint32_t vTWL_getNumParallel(const double* tag);
// Whether p is a multiple of the selected variant's alignment.
bool vTWL_isAligned(const void* p);
// Denormals-are-zero and flush-to-zero for the calling thread.
void vTWL_setDAZFTZ(bool on);
// The spin-wait hint.
void vTWL_pause();

template <typename T>
bool vTWL_vsMulsMulAdd()
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float or double");
    return true;
}

// ---- Copy, move, clear, fill, swap, reverse and conversion

// Bit copies of n elements; in and out must not overlap.
void vTWL_vCopy(const float* in, float* out, unsigned int n);
void vTWL_vCopy(const double* in, double* out, unsigned int n);
void vTWL_vCopy(const int* in, int* out, unsigned int n);
void vTWL_vCopy(const unsigned int* in, unsigned int* out, unsigned int n);
void vTWL_vCopy(const unsigned long* in, unsigned long* out, unsigned int n);
void vTWL_vCopy(const short* in, short* out, unsigned int n);
void vTWL_vCopy(const char* in, char* out, unsigned int n);
void vTWL_vCopy(const bool* in, bool* out, unsigned int n);
// out[i outStride] = in[i inStride].
void vTWL_vCopy(const float* in, unsigned int inStride, float* out, unsigned int outStride, unsigned int n);
void vTWL_vCopy(const double* in, unsigned int inStride, double* out, unsigned int outStride, unsigned int n);
// Integers to the nearest T; strides may be negative.
void vTWL_vCopy(const int* in, float* out, unsigned int n);
void vTWL_vCopy(const int* in, double* out, unsigned int n);
void vTWL_vCopy(const int* in, int inStride, float* out, int outStride, unsigned int n);
void vTWL_vCopy(const int* in, int inStride, double* out, int outStride, unsigned int n);
// 16-bit integers exactly, without scaling.
void vTWL_vCopy(const short* in, float* out, unsigned int n);
void vTWL_vCopy(const short* in, double* out, unsigned int n);
// To integers: mode 0 truncates toward zero, any other mode rounds to nearest
// (ties to even) whatever the thread's rounding mode.
void vTWL_vCopy(const float* in, int* out, unsigned int n, vTWL_RoundingMode mode);
void vTWL_vCopy(const double* in, int* out, unsigned int n, vTWL_RoundingMode mode);
void vTWL_vCopy(const float* in, short* out, unsigned int n, vTWL_RoundingMode mode);
void vTWL_vCopy(const double* in, short* out, unsigned int n, vTWL_RoundingMode mode);
// To int, truncating, strided.
void vTWL_vCopy(const float* in, int inStride, int* out, int outStride, unsigned int n);
void vTWL_vCopy(const double* in, int inStride, int* out, int outStride, unsigned int n);
// Between precisions (to float rounds, to double is exact).
void vTWL_vCopy(const double* in, float* out, unsigned int n);
void vTWL_vCopy(const float* in, double* out, unsigned int n);

// A copy whose ranges may overlap.
void vTWL_vMove(const float* in, float* out, unsigned int n);
void vTWL_vMove(const double* in, double* out, unsigned int n);

// Every byte 0.
void vTWL_vClr(float* out, unsigned int n);
void vTWL_vClr(double* out, unsigned int n);
void vTWL_vClr(int* out, unsigned int n);
void vTWL_vClr(unsigned int* out, unsigned int n);
void vTWL_vClr(short* out, unsigned int n);
void vTWL_vClr(char* out, unsigned int n);
// out[i stride] = 0.
void vTWL_vClr(float* out, int stride, unsigned int n);
void vTWL_vClr(double* out, int stride, unsigned int n);

void vTWL_vFill(float* out, float value, unsigned int n);
void vTWL_vFill(double* out, double value, unsigned int n);
void vTWL_vFill(int* out, int value, unsigned int n);
void vTWL_vFill(unsigned int* out, unsigned int value, unsigned int n);
void vTWL_vFill(short* out, short value, unsigned int n);
void vTWL_vFill(char* out, char value, unsigned int n);

void vTWL_vSwap(float* a, float* b, unsigned int n);
void vTWL_vSwap(double* a, double* b, unsigned int n);
void vTWL_vReverse(float* buf, unsigned int n);
void vTWL_vReverse(double* buf, unsigned int n);

// ---- Element-wise arithmetic through the kernel

void vTWL_vAdd(const float* a, float* inout, unsigned int n);
void vTWL_vAdd(const double* a, double* inout, unsigned int n);
void vTWL_vAdd(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vAdd(const double* a, const double* b, double* out, unsigned int n);
void vTWL_vSub(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vSub(const double* a, const double* b, double* out, unsigned int n);
void vTWL_vMul(const float* a, float* inout, unsigned int n);
void vTWL_vMul(const double* a, double* inout, unsigned int n);
void vTWL_vMul(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vMul(const double* a, const double* b, double* out, unsigned int n);
// The product truncated to an integer.
void vTWL_vMul(const int* a, const float* b, int* out, unsigned int n);
void vTWL_vMul(const int* a, const double* b, int* out, unsigned int n);
void vTWL_vsAdd(const float* in, float s, float* out, unsigned int n);
void vTWL_vsAdd(const double* in, double s, double* out, unsigned int n);
void vTWL_vsAdd(const int* in, int s, int* out, unsigned int n);
void vTWL_vsMul(const float* in, float s, float* out, unsigned int n);
void vTWL_vsMul(const double* in, double s, double* out, unsigned int n);
void vTWL_vsMul(const int* in, int s, int* out, unsigned int n);
// s / x: the scalar comes first.
void vTWL_svDiv(float s, const float* in, float* out, unsigned int n);
void vTWL_svDiv(double s, const double* in, double* out, unsigned int n);
void vTWL_vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n);
void vTWL_vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vTWL_vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n);
void vTWL_vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vTWL_vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n);
void vTWL_vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vTWL_vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n);
void vTWL_vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                     unsigned int n);
void vTWL_vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n);
void vTWL_vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                     unsigned int n);
void vTWL_vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n);
void vTWL_vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vTWL_vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n);
void vTWL_vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vTWL_vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n);
void vTWL_vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n);
void vTWL_vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n);
void vTWL_vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n);
void vTWL_vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out, unsigned int n);
void vTWL_vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out, unsigned int n);
// x = 0 gives b.
void vTWL_vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned int n);
void vTWL_vCrossfade(const double* a, const double* b, const double* x, double* out, unsigned int n);
void vTWL_vSq(float* inout, unsigned int n);
void vTWL_vSq(double* inout, unsigned int n);
void vTWL_vSq(const float* in, float* out, unsigned int n);
void vTWL_vSq(const double* in, double* out, unsigned int n);
void vTWL_vRec(const float* in, float* out, unsigned int n);
void vTWL_vRec(const double* in, double* out, unsigned int n);
void vTWL_vSignedThreshold(const float* in, float t, float* out, unsigned int n);
void vTWL_vSignedThreshold(const double* in, double t, double* out, unsigned int n);
void vTWL_vSignSplit(const float* in, float* pos, float* neg, unsigned int n, bool negate);
void vTWL_vSignSplit(const double* in, double* pos, double* neg, unsigned int n, bool negate);
// mid = a + b, side = a - b, both halved for mode 0.
void vTWL_vMidSide(const float* a, const float* b, float* mid, float* side, unsigned int n, vTWL_vMidSide_Mode mode);
void vTWL_vMidSide(const double* a, const double* b, double* mid, double* side, unsigned int n,
                   vTWL_vMidSide_Mode mode);
void vTWL_vTri(const float* in, float amp, float freq, float* out, unsigned int n);
void vTWL_vTri(const double* in, double amp, double freq, double* out, unsigned int n);
void vTWL_vTriNorm(const float* in, float* out, unsigned int n);
void vTWL_vTriNorm(const double* in, double* out, unsigned int n);
// At most 64 coefficients.
void vTWL_vPoly(const float* x, const float* coefficients, unsigned int count, float* out, unsigned int n);
void vTWL_vPoly(const double* x, const double* coefficients, unsigned int count, double* out, unsigned int n);

// ---- Element-wise arithmetic through the platform layer or own loops

// Integers, wrapping on overflow.
void vTWL_vAdd(const int* a, const int* b, int* out, unsigned int n);
// out[i outStride] = a[i aStride] + b[i bStride]; strides may be negative.
void vTWL_vAdd(const float* a, int aStride, const float* b, int bStride, float* out, int outStride, unsigned int n);
void vTWL_vAdd(const double* a, int aStride, const double* b, int bStride, double* out, int outStride,
               unsigned int n);
// a / b.
void vTWL_vDiv(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vDiv(const double* a, const double* b, double* out, unsigned int n);
// x / s.
void vTWL_vsDiv(const float* in, float s, float* out, unsigned int n);
void vTWL_vsDiv(const double* in, double s, double* out, unsigned int n);
void vTWL_vNeg(const float* in, float* out, unsigned int n);
void vTWL_vNeg(const double* in, double* out, unsigned int n);
void vTWL_vAbs(const float* in, float* out, unsigned int n);
void vTWL_vAbs(const double* in, double* out, unsigned int n);
// (a + b) s.
void vTWL_vAddsMul(const float* a, const float* b, float s, float* out, unsigned int n);
void vTWL_vAddsMul(const double* a, const double* b, double s, double* out, unsigned int n);
// x s1 + s2.
void vTWL_vsMulsAdd(const float* in, float s1, float s2, float* out, unsigned int n);
void vTWL_vsMulsAdd(const double* in, double s1, double s2, double* out, unsigned int n);
// b + s (a - b): s = 1 gives a, s = 0 gives b.
void vTWL_vsCrossfade(const float* a, const float* b, float s, float* out, unsigned int n);
void vTWL_vsCrossfade(const double* a, const double* b, double s, double* out, unsigned int n);
// x (-1) + 1.
void vTWL_vOneMinus(const float* in, float* out, unsigned int n);
void vTWL_vOneMinus(const double* in, double* out, unsigned int n);
// a (1 - b), computed as -(a b - a).
void vTWL_vMulOneMinus(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vMulOneMinus(const double* a, const double* b, double* out, unsigned int n);
// sqrt(a a + b b).
void vTWL_vDist(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vDist(const double* a, const double* b, double* out, unsigned int n);
void vTWL_vMax(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vMax(const double* a, const double* b, double* out, unsigned int n);
void vTWL_vMin(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vMin(const double* a, const double* b, double* out, unsigned int n);
// The larger magnitude (never negative).
void vTWL_vMaxMag(const float* a, const float* b, float* out, unsigned int n);
void vTWL_vMaxMag(const double* a, const double* b, double* out, unsigned int n);
// x where x >= s, else s.
void vTWL_vsMax(const float* in, float s, float* out, unsigned int n);
void vTWL_vsMax(const double* in, double s, double* out, unsigned int n);
// x where x < s, else s (a NaN gives s); in may be out.
void vTWL_vsMin(const float* in, float s, float* out, unsigned int n);
void vTWL_vsMin(const double* in, double s, double* out, unsigned int n);
void vTWL_vClip(const float* in, float lo, float hi, float* out, unsigned int n);
void vTWL_vClip(const double* in, double lo, double hi, double* out, unsigned int n);
// Clamps to -1 .. 1.
void vTWL_vClip(const float* in, float* out, unsigned int n);
void vTWL_vClip(const double* in, double* out, unsigned int n);
// x where x >= t, else 0 (zeroFill) or t.
void vTWL_vThreshold(const float* in, float t, float* out, unsigned int n, bool zeroFill);
void vTWL_vThreshold(const double* in, double t, double* out, unsigned int n, bool zeroFill);
// c where x >= t, else -c. The double form runs on the kernel.
void vTWL_vThreshSignedConst(const float* in, float t, float c, float* out, unsigned int n);
void vTWL_vThreshSignedConst(const double* in, double t, double c, double* out, unsigned int n);

// ---- Element-wise math

void vTWL_vSin(const float* in, float* out, unsigned int n);
void vTWL_vSin(const double* in, double* out, unsigned int n);
void vTWL_vCos(const float* in, float* out, unsigned int n);
void vTWL_vCos(const double* in, double* out, unsigned int n);
void vTWL_vSinCos(const float* in, float* sinOut, float* cosOut, unsigned int n);
void vTWL_vSinCos(const double* in, double* sinOut, double* cosOut, unsigned int n);
void vTWL_vExp(const float* in, float* out, unsigned int n);
void vTWL_vExp(const double* in, double* out, unsigned int n);
void vTWL_vLog(const float* in, float* out, unsigned int n);
void vTWL_vLog(const double* in, double* out, unsigned int n);
void vTWL_vAtan(const float* in, float* out, unsigned int n);
void vTWL_vAtan(const double* in, double* out, unsigned int n);
// atan2(y, x): y first.
void vTWL_vAtan2(const float* y, const float* x, float* out, unsigned int n);
void vTWL_vAtan2(const double* y, const double* x, double* out, unsigned int n);
void vTWL_vSqrt(const float* in, float* out, unsigned int n);
void vTWL_vSqrt(const double* in, double* out, unsigned int n);
void vTWL_vInvSqrt(const float* in, float* out, unsigned int n);
void vTWL_vInvSqrt(const double* in, double* out, unsigned int n);
void vTWL_vPow(const float* base, const float* exponent, float* out, unsigned int n);
void vTWL_vPow(const double* base, const double* exponent, double* out, unsigned int n);
void vTWL_vFloor(const float* in, float* out, unsigned int n);
void vTWL_vFloor(const double* in, double* out, unsigned int n);
// Nearest integer, ties to even, whatever the thread's rounding mode.
void vTWL_vRound(const float* in, float* out, unsigned int n);
void vTWL_vRound(const double* in, double* out, unsigned int n);
void vTWL_vCopySign(const float* magnitude, const float* sign, float* out, unsigned int n);
void vTWL_vCopySign(const double* magnitude, const double* sign, double* out, unsigned int n);
// x - trunc(x), with the sign of x.
void vTWL_vFrac(const float* in, float* out, unsigned int n);
void vTWL_vFrac(const double* in, double* out, unsigned int n);

// ---- Reductions, searches and predicates

void vTWL_sum(const float* in, float* out, unsigned int n);
void vTWL_sum(const double* in, double* out, unsigned int n);
void vTWL_sumSq(const float* in, float* out, unsigned int n);
void vTWL_sumSq(const double* in, double* out, unsigned int n);
void vTWL_mean(const float* in, float* out, unsigned int n);
void vTWL_mean(const double* in, double* out, unsigned int n);
void vTWL_meanSq(const float* in, float* out, unsigned int n);
void vTWL_meanSq(const double* in, double* out, unsigned int n);
void vTWL_rms(const float* in, float* out, unsigned int n);
void vTWL_rms(const double* in, double* out, unsigned int n);
void vTWL_max(const float* in, float* out, unsigned int n);
void vTWL_max(const double* in, double* out, unsigned int n);
void vTWL_min(const float* in, float* out, unsigned int n);
void vTWL_min(const double* in, double* out, unsigned int n);
void vTWL_maxMag(const float* in, float* out, unsigned int n);
void vTWL_maxMag(const double* in, double* out, unsigned int n);
// The extreme and the index of its first (location 0) or last occurrence.
// n = 0 stores index 0.
void vTWL_maxIndex(const float* in, float* value, int* index, vTWL_Index_Location location, unsigned int n);
void vTWL_maxIndex(const double* in, double* value, int* index, vTWL_Index_Location location, unsigned int n);
void vTWL_maxMagIndex(const float* in, float* value, int* index, vTWL_Index_Location location, unsigned int n);
void vTWL_maxMagIndex(const double* in, double* value, int* index, vTWL_Index_Location location, unsigned int n);
void vTWL_minIndex(const float* in, float* value, int* index, unsigned int n);
void vTWL_minIndex(const double* in, double* value, int* index, unsigned int n);
void vTWL_dotProduct(const float* a, const float* b, float* out, unsigned int n);
void vTWL_dotProduct(const double* a, const double* b, double* out, unsigned int n);
// sum of a c into out1, sum of b c into out2.
void vTWL_dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n);
void vTWL_dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2,
                      unsigned int n);
// Floating-point comparisons: -0 equals 0, NaN equals nothing. Empty arrays
// are zero and equal and contain no NaN.
bool vTWL_isZero(const float* in, unsigned int n);
bool vTWL_isZero(const double* in, unsigned int n);
bool vTWL_equals(const float* a, const float* b, unsigned int n);
bool vTWL_equals(const double* a, const double* b, unsigned int n);
bool vTWL_containsNaN(const float* in, unsigned int n);
bool vTWL_containsNaN(const double* in, unsigned int n);

// ---- Complex vectors

void vTWL_zvAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm,
                unsigned int n);
void vTWL_zvAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe,
                double* outIm, unsigned int n);
void vTWL_zvMul(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* out, unsigned int n);
void vTWL_zvMul(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* out, unsigned int n);
void vTWL_zvMul(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b, const TWLSplitComplex<float>* out,
                unsigned int n);
void vTWL_zvMul(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b,
                const TWLSplitComplex<double>* out, unsigned int n);
void vTWL_zvMul(TWLSplitComplex<float>* inout, const TWLSplitComplex<float>* b, unsigned int n);
void vTWL_zvMul(TWLSplitComplex<double>* inout, const TWLSplitComplex<double>* b, unsigned int n);
void vTWL_zvMul(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm,
                unsigned int n);
void vTWL_zvMul(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe,
                double* outIm, unsigned int n);
// acc += a b. With packed, element 0 holds two real bins (DC in re, Nyquist
// in im) and gets two real products; packed with n = 0 touches nothing.
void vTWL_zvMulAdd(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* acc, unsigned int n);
void vTWL_zvMulAdd(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* acc,
                   unsigned int n);
void vTWL_zvMulAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe, float* accIm,
                   unsigned int n, bool packed);
void vTWL_zvMulAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe,
                   double* accIm, unsigned int n, bool packed);
void vTWL_zvMulAdd(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b, TWLSplitComplex<float>* acc,
                   unsigned int n, bool packed);
void vTWL_zvMulAdd(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b, TWLSplitComplex<double>* acc,
                   unsigned int n, bool packed);
// y1 += x1 h and y2 += x2 h.
void vTWL_zvMulAdd2(const float* x1Re, const float* x1Im, const float* x2Re, const float* x2Im, const float* hRe,
                    const float* hIm, float* y1Re, float* y1Im, float* y2Re, float* y2Im, unsigned int n,
                    bool packed);
void vTWL_zvMulAdd2(const double* x1Re, const double* x1Im, const double* x2Re, const double* x2Im, const double* hRe,
                    const double* hIm, double* y1Re, double* y1Im, double* y2Re, double* y2Im, unsigned int n,
                    bool packed);
void vTWL_zvAbs(const float* re, const float* im, float* out, unsigned int n);
void vTWL_zvAbs(const double* re, const double* im, double* out, unsigned int n);
void vTWL_vComplexToReal(const float* interleaved, float* re, float* im, unsigned int n);
void vTWL_vComplexToReal(const double* interleaved, double* re, double* im, unsigned int n);
void vTWL_vComplexToReal(const TWLComplex<float>* in, float* re, float* im, unsigned int n);
void vTWL_vComplexToReal(const TWLComplex<double>* in, double* re, double* im, unsigned int n);
void vTWL_vComplexToReal(const TWLComplex<float>* in, TWLSplitComplex<float>* out, unsigned int n);
void vTWL_vComplexToReal(const TWLComplex<double>* in, TWLSplitComplex<double>* out, unsigned int n);
void vTWL_vRealToComplex(const float* re, const float* im, TWLComplex<float>* out, unsigned int n);
void vTWL_vRealToComplex(const double* re, const double* im, TWLComplex<double>* out, unsigned int n);

// ---- Filters, window sums and gathers

// out[i outStride] = sum over j < filterLen of signal[(i + j) signalStride]
// filter[j filterStride]; filter stride -1 from the last tap convolves. Every
// stride may be negative, its pointer then at the array's highest element.
void vTWL_vConv(const float* signal, int signalStride, const float* filter, int filterStride, float* out,
                int outStride, unsigned int n, unsigned int filterLen);
void vTWL_vConv(const double* signal, int signalStride, const double* filter, int filterStride, double* out,
                int outStride, unsigned int n, unsigned int filterLen);
void vTWL_vDownsample(const float* in, int factor, const float* filter, unsigned int filterLen, float* out,
                      unsigned int n);
void vTWL_vDownsample(const double* in, int factor, const double* filter, unsigned int filterLen, double* out,
                      unsigned int n);
void vTWL_vDownsample2(const float* in1, const float* in2, int factor, const float* filter, unsigned int filterLen,
                       float* out1, float* out2, unsigned int n);
void vTWL_vDownsample2(const double* in1, const double* in2, int factor, const double* filter,
                       unsigned int filterLen, double* out1, double* out2, unsigned int n);
// out[i] = in[i] + ... + in[i + window - 1]; in holds n + window - 1 values.
void vTWL_vSlideWinSum(const float* in, float* out, unsigned int n, unsigned int window);
void vTWL_vSlideWinSum(const double* in, double* out, unsigned int n, unsigned int window);
// out[i] = table[trunc(indices[i])]; every index must address the table.
void vTWL_vIndex(const float* table, const float* indices, float* out, unsigned int n);
void vTWL_vIndex(const double* table, const double* indices, double* out, unsigned int n);
