#pragma once

#include <cstdint>

#include "vector/TWLVectorTypes.h"

// The kernel interface. One immutable, stateless object of one of its final
// variants (TWLSSE41, TWLAVX, TWLAVXFMA, TWLAVX2FMA, TWLAVX512F) is chosen per
// process from the CPU (see TWLSIMDSelect.h) and every vector operation of the
// library runs through it.
//
// Conventions shared by every operation:
// - operands in the order of the operation's formula (arrays and scalars
//   alike), then the outputs, then the count n, then a flag;
// - nothing outside elements 0..n-1 is read or written, n = 0 touches nothing;
// - no allocation, lock, system call or argument check: sizes, non-null
//   pointers, n < 2^31 and the aliasing rules are the caller's contract;
// - results never depend on the alignment of the arrays;
// - arithmetic follows the calling thread's MXCSR (rounding, DAZ, FTZ).
//
// The declaration order is the slot order of the interface and is shared by
// every variant: keep it.
class TWLSIMD
{
public:
    // Biquad cascade in transposed direct form II, in place. Per stage six
    // coefficients {b0, b1, b2, spare, a1, a2} (the spare never read) and two
    // state values {d0, d1}; only the first numStages stages are touched.
    virtual void vBiquadProcess(double* buffer, unsigned int n, const double* coefficients, double* state,
                                unsigned int numStages) const = 0;
    virtual void vBiquadProcess(float* buffer, unsigned int n, const float* coefficients, float* state,
                                unsigned int numStages) const = 0;

    virtual uint32_t getAlignment() const = 0;
    virtual bool getIsAligned(const float* p) const = 0;
    virtual bool getIsAligned(const double* p) const = 0;
    virtual uint32_t getNumParallel(const float* tag) const = 0;
    virtual uint32_t getNumParallel(const double* tag) const = 0;
    virtual void mean(const float* in, float* out, unsigned int n) const = 0;
    virtual void mean(const double* in, double* out, unsigned int n) const = 0;
    virtual void meanSq(const float* in, float* out, unsigned int n) const = 0;
    virtual void meanSq(const double* in, double* out, unsigned int n) const = 0;
    virtual void sumSq(const float* in, float* out, unsigned int n) const = 0;
    virtual void sumSq(const double* in, double* out, unsigned int n) const = 0;
    virtual void svDiv(float s, const float* in, float* out, unsigned int n) const = 0;
    virtual void svDiv(double s, const double* in, double* out, unsigned int n) const = 0;
    virtual void vAbs(const float* in, float* out, unsigned int n) const = 0;
    virtual void vAbs(const double* in, double* out, unsigned int n) const = 0;
    virtual void vAdd(const float* a, float* io, unsigned int n) const = 0;
    virtual void vAdd(const double* a, double* io, unsigned int n) const = 0;
    virtual void vAdd(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vAdd(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const = 0;
    virtual void vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const = 0;
    virtual void vComplexToReal(const float* in, float* re, float* im, unsigned int n) const = 0;
    virtual void vComplexToReal(const double* in, double* re, double* im, unsigned int n) const = 0;
    virtual void vComplexToReal(const TWLComplex<float>* in, float* re, float* im, unsigned int n) const = 0;
    virtual void vComplexToReal(const TWLComplex<double>* in, double* re, double* im, unsigned int n) const = 0;

    // out[i] = sum over j < filterLen of signal[i + j] x filter[j filterStride]:
    // filter stride 1 correlates, -1 with filter at the last tap convolves.
    // The signal and output strides are accepted and not used (signal holds
    // n + filterLen - 1 contiguous values, out n). out must not overlap signal.
    virtual void vConv(const float* signal, int signalStride, const float* filter, int filterStride, float* out,
                       int outStride, unsigned int n, unsigned int filterLen) const = 0;
    virtual void vConv(const double* signal, int signalStride, const double* filter, int filterStride, double* out,
                       int outStride, unsigned int n, unsigned int filterLen) const = 0;

    virtual void vCopySign(const float* mag, const float* sgn, float* out, unsigned int n) const = 0;
    virtual void vCopySign(const double* mag, const double* sgn, double* out, unsigned int n) const = 0;
    virtual void vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned int n) const = 0;
    virtual void vCrossfade(const double* a, const double* b, const double* x, double* out, unsigned int n) const = 0;
    virtual void vDiv(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vDiv(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void dotProduct(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void dotProduct(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2,
                             unsigned int n) const = 0;
    virtual void dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2,
                             unsigned int n) const = 0;
    virtual int64_t getDAZFTZMask() const = 0;
    virtual int64_t getCSR() const = 0;
    virtual void setCSR(int64_t csr) const = 0;
    virtual void setDAZFTZ(bool on) const = 0;
    virtual void vClip(const float* in, float lo, float hi, float* out, unsigned int n) const = 0;
    virtual void vClip(const double* in, double lo, double hi, double* out, unsigned int n) const = 0;
    virtual void vClr(float* out, unsigned int n) const = 0;
    virtual void vClr(double* out, unsigned int n) const = 0;

    // FIR decimation: out[k] = sum over j < filterLen of in[k factor + j] x
    // filter[j]. factor at least 1; in holds (n - 1) factor + filterLen values
    // and does not overlap out.
    virtual void vDownsample(const float* in, int factor, const float* filter, unsigned int filterLen, float* out,
                             unsigned int n) const = 0;
    virtual void vDownsample(const double* in, int factor, const double* filter, unsigned int filterLen, double* out,
                             unsigned int n) const = 0;
    virtual void vDownsample2(const float* in1, const float* in2, int factor, const float* filter,
                              unsigned int filterLen, float* out1, float* out2, unsigned int n) const = 0;
    virtual void vDownsample2(const double* in1, const double* in2, int factor, const double* filter,
                              unsigned int filterLen, double* out1, double* out2, unsigned int n) const = 0;

    virtual void vFill(float* out, float value, unsigned int n) const = 0;
    virtual void vFill(double* out, double value, unsigned int n) const = 0;
    virtual void vFloor(const float* in, float* out, unsigned int n) const = 0;
    virtual void vFloor(const double* in, double* out, unsigned int n) const = 0;
    virtual void vFrac(const float* in, float* out, unsigned int n) const = 0;
    virtual void vFrac(const double* in, double* out, unsigned int n) const = 0;

    // Quadratic interpolation through table[i-1], table[i], table[i+1] with
    // i = max(trunc(p), 1). There is no table length: the caller passes a
    // table of at least 3 entries and positions below its length - 1 (NaN and
    // any negative position are fine: they use i = 1). The kernel then reads
    // only table[0] .. table[max(trunc(p), 1) + 1]. positions may be out.
    virtual void vInterpQuad(const float* table, const float* positions, float* out, unsigned int n) const = 0;
    virtual void vInterpQuad(const double* table, const double* positions, double* out, unsigned int n) const = 0;

    virtual void vMax(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vMax(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void vMaxMag(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vMaxMag(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void vMidSide(const float* a, const float* b, float* mid, float* side, unsigned int n,
                          bool halve) const = 0;
    virtual void vMidSide(const double* a, const double* b, double* mid, double* side, unsigned int n,
                          bool halve) const = 0;
    virtual void vMul(const float* a, float* io, unsigned int n) const = 0;
    virtual void vMul(const double* a, double* io, unsigned int n) const = 0;
    virtual void vMul(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vMul(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void vMul(const int* a, const float* b, int* out, unsigned int n) const = 0;
    virtual void vMul(const int* a, const double* b, int* out, unsigned int n) const = 0;
    virtual void vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const = 0;
    virtual void vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const = 0;
    virtual void vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const = 0;
    virtual void vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const = 0;
    virtual void vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const = 0;
    virtual void vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const = 0;
    virtual void vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const = 0;
    virtual void vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const = 0;
    virtual void vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const = 0;
    virtual void vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const = 0;
    virtual void vNeg(const float* in, float* out, unsigned int n) const = 0;
    virtual void vNeg(const double* in, double* out, unsigned int n) const = 0;
    virtual void vPoly(const float* in, const float* coeffs, unsigned int count, float* out, unsigned int n) const = 0;
    virtual void vPoly(const double* in, const double* coeffs, unsigned int count, double* out,
                       unsigned int n) const = 0;
    virtual void vRec(const float* in, float* out, unsigned int n) const = 0;
    virtual void vRec(const double* in, double* out, unsigned int n) const = 0;
    virtual void vsDiv(const float* in, float s, float* out, unsigned int n) const = 0;
    virtual void vsDiv(const double* in, double s, double* out, unsigned int n) const = 0;
    virtual void vSignSplit(const float* in, float* pos, float* neg, unsigned int n, bool negate) const = 0;
    virtual void vSignSplit(const double* in, double* pos, double* neg, unsigned int n, bool negate) const = 0;
    virtual void vSortIndex(const float* values, int* idx, unsigned int n, bool ascending) const = 0;
    virtual void vSortIndex(const double* values, int* idx, unsigned int n, bool ascending) const = 0;
    virtual void vSub(const float* a, const float* b, float* out, unsigned int n) const = 0;
    virtual void vSub(const double* a, const double* b, double* out, unsigned int n) const = 0;
    virtual void vsAdd(const float* in, float s, float* out, unsigned int n) const = 0;
    virtual void vsAdd(const double* in, double s, double* out, unsigned int n) const = 0;
    virtual void vsAdd(const int* in, int s, int* out, unsigned int n) const = 0;
    virtual void vsMul(const float* in, float s, float* out, unsigned int n) const = 0;
    virtual void vsMul(const double* in, double s, double* out, unsigned int n) const = 0;
    virtual void vsMul(const int* in, int s, int* out, unsigned int n) const = 0;
    virtual void vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const = 0;
    virtual void vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const = 0;
    virtual void vsMulsAdd(const float* a, float s1, float s2, float* out, unsigned int n) const = 0;
    virtual void vsMulsAdd(const double* a, double s1, double s2, double* out, unsigned int n) const = 0;
    virtual void vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out,
                              unsigned int n) const = 0;
    virtual void vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out,
                              unsigned int n) const = 0;
    virtual void vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const = 0;
    virtual void vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const = 0;
    virtual void vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const = 0;
    virtual void vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const = 0;
    virtual void vSq(float* io, unsigned int n) const = 0;
    virtual void vSq(double* io, unsigned int n) const = 0;
    virtual void vSq(const float* in, float* out, unsigned int n) const = 0;
    virtual void vSq(const double* in, double* out, unsigned int n) const = 0;
    virtual void vSwap(float* a, float* b, unsigned int n) const = 0;
    virtual void vSwap(double* a, double* b, unsigned int n) const = 0;

    // Linear lookup at q = x scale + offset (in entries), clamped to the first
    // and last entry (vTabi) or extrapolated with the slope of the two end
    // entries (vTabiExtrp). No entry after table[len - 1] is read. A one-entry
    // table gives its entry everywhere; an empty table gives zeros. out may be x
    // and must not overlap the table.
    virtual void vTabi(const float* x, float scale, float offset, const float* table, unsigned int len, float* out,
                       unsigned int n) const = 0;
    virtual void vTabi(const double* x, double scale, double offset, const double* table, unsigned int len,
                       double* out, unsigned int n) const = 0;
    virtual void vTabiExtrp(const float* x, float scale, float offset, const float* table, unsigned int len,
                            float* out, unsigned int n) const = 0;
    virtual void vTabiExtrp(const double* x, double scale, double offset, const double* table, unsigned int len,
                            double* out, unsigned int n) const = 0;
    virtual void vThreshold(const float* in, float t, float* out, unsigned int n) const = 0;
    virtual void vThreshold(const double* in, double t, double* out, unsigned int n) const = 0;
    virtual void vThreshSignedConst(const float* in, float t, float c, float* out, unsigned int n) const = 0;
    virtual void vThreshSignedConst(const double* in, double t, double c, double* out, unsigned int n) const = 0;
    virtual void vSignedThreshold(const float* in, float t, float* out, unsigned int n) const = 0;
    virtual void vSignedThreshold(const double* in, double t, double* out, unsigned int n) const = 0;
    virtual void vTri(const float* in, float amp, float freq, float* out, unsigned int n) const = 0;
    virtual void vTri(const double* in, double amp, double freq, double* out, unsigned int n) const = 0;
    virtual void vTriNorm(const float* in, float* out, unsigned int n) const = 0;
    virtual void vTriNorm(const double* in, double* out, unsigned int n) const = 0;
    virtual void zvAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe,
                       float* outIm, unsigned int n) const = 0;
    virtual void zvAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe,
                       double* outIm, unsigned int n) const = 0;
    virtual void zvMul(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* out,
                       unsigned int n) const = 0;
    virtual void zvMul(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* out,
                       unsigned int n) const = 0;
    virtual void zvMul(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b,
                       const TWLSplitComplex<float>* out, unsigned int n) const = 0;
    virtual void zvMul(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b,
                       const TWLSplitComplex<double>* out, unsigned int n) const = 0;
    virtual void zvMul(TWLSplitComplex<float>* io, const TWLSplitComplex<float>* b, unsigned int n) const = 0;
    virtual void zvMul(TWLSplitComplex<double>* io, const TWLSplitComplex<double>* b, unsigned int n) const = 0;
    virtual void zvMulAdd(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* acc,
                          unsigned int n) const = 0;
    virtual void zvMulAdd(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* acc,
                          unsigned int n) const = 0;
    virtual void zvMulAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe,
                          float* accIm, unsigned int n) const = 0;
    virtual void zvMulAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe,
                          double* accIm, unsigned int n) const = 0;
    virtual void zvMulAdd2(const float* x1Re, const float* x1Im, const float* x2Re, const float* x2Im, const float* hRe,
                           const float* hIm, float* y1Re, float* y1Im, float* y2Re, float* y2Im,
                           unsigned int n) const = 0;
    virtual void zvMulAdd2(const double* x1Re, const double* x1Im, const double* x2Re, const double* x2Im,
                           const double* hRe, const double* hIm, double* y1Re, double* y1Im, double* y2Re, double* y2Im,
                           unsigned int n) const = 0;

    virtual ~TWLSIMD() {}
};
