#pragma once

// The overrides every kernel variant declares, in the interface's slot order.
// Each variant is one final class deriving directly from TWLSIMD with no data
// of its own; its members are defined in the variant's translation units.
#define TWL_SIMD_KERNEL_OVERRIDES \
    void vBiquadProcess(double* buffer, unsigned int n, const double* coefficients, double* state, unsigned int numStages) const override; \
    void vBiquadProcess(float* buffer, unsigned int n, const float* coefficients, float* state, unsigned int numStages) const override; \
    uint32_t getAlignment() const override; \
    bool getIsAligned(const float* p) const override; \
    bool getIsAligned(const double* p) const override; \
    uint32_t getNumParallel(const float* tag) const override; \
    uint32_t getNumParallel(const double* tag) const override; \
    void mean(const float* in, float* out, unsigned int n) const override; \
    void mean(const double* in, double* out, unsigned int n) const override; \
    void meanSq(const float* in, float* out, unsigned int n) const override; \
    void meanSq(const double* in, double* out, unsigned int n) const override; \
    void sumSq(const float* in, float* out, unsigned int n) const override; \
    void sumSq(const double* in, double* out, unsigned int n) const override; \
    void svDiv(float s, const float* in, float* out, unsigned int n) const override; \
    void svDiv(double s, const double* in, double* out, unsigned int n) const override; \
    void vAbs(const float* in, float* out, unsigned int n) const override; \
    void vAbs(const double* in, double* out, unsigned int n) const override; \
    void vAdd(const float* a, float* io, unsigned int n) const override; \
    void vAdd(const double* a, double* io, unsigned int n) const override; \
    void vAdd(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vAdd(const double* a, const double* b, double* out, unsigned int n) const override; \
    void vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const override; \
    void vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const override; \
    void vComplexToReal(const float* in, float* re, float* im, unsigned int n) const override; \
    void vComplexToReal(const double* in, double* re, double* im, unsigned int n) const override; \
    void vComplexToReal(const TWLComplex<float>* in, float* re, float* im, unsigned int n) const override; \
    void vComplexToReal(const TWLComplex<double>* in, double* re, double* im, unsigned int n) const override; \
    void vConv(const float* signal, int signalStride, const float* filter, int filterStride, float* out, int outStride, unsigned int n, unsigned int filterLen) const override; \
    void vConv(const double* signal, int signalStride, const double* filter, int filterStride, double* out, int outStride, unsigned int n, unsigned int filterLen) const override; \
    void vCopySign(const float* mag, const float* sgn, float* out, unsigned int n) const override; \
    void vCopySign(const double* mag, const double* sgn, double* out, unsigned int n) const override; \
    void vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned int n) const override; \
    void vCrossfade(const double* a, const double* b, const double* x, double* out, unsigned int n) const override; \
    void vDiv(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vDiv(const double* a, const double* b, double* out, unsigned int n) const override; \
    void dotProduct(const float* a, const float* b, float* out, unsigned int n) const override; \
    void dotProduct(const double* a, const double* b, double* out, unsigned int n) const override; \
    void dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n) const override; \
    void dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2, unsigned int n) const override; \
    int64_t getDAZFTZMask() const override; \
    int64_t getCSR() const override; \
    void setCSR(int64_t csr) const override; \
    void setDAZFTZ(bool on) const override; \
    void vClip(const float* in, float lo, float hi, float* out, unsigned int n) const override; \
    void vClip(const double* in, double lo, double hi, double* out, unsigned int n) const override; \
    void vClr(float* out, unsigned int n) const override; \
    void vClr(double* out, unsigned int n) const override; \
    void vDownsample(const float* in, int factor, const float* filter, unsigned int filterLen, float* out, unsigned int n) const override; \
    void vDownsample(const double* in, int factor, const double* filter, unsigned int filterLen, double* out, unsigned int n) const override; \
    void vDownsample2(const float* in1, const float* in2, int factor, const float* filter, unsigned int filterLen, float* out1, float* out2, unsigned int n) const override; \
    void vDownsample2(const double* in1, const double* in2, int factor, const double* filter, unsigned int filterLen, double* out1, double* out2, unsigned int n) const override; \
    void vFill(float* out, float value, unsigned int n) const override; \
    void vFill(double* out, double value, unsigned int n) const override; \
    void vFloor(const float* in, float* out, unsigned int n) const override; \
    void vFloor(const double* in, double* out, unsigned int n) const override; \
    void vFrac(const float* in, float* out, unsigned int n) const override; \
    void vFrac(const double* in, double* out, unsigned int n) const override; \
    void vInterpQuad(const float* table, const float* positions, float* out, unsigned int n) const override; \
    void vInterpQuad(const double* table, const double* positions, double* out, unsigned int n) const override; \
    void vMax(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vMax(const double* a, const double* b, double* out, unsigned int n) const override; \
    void vMaxMag(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vMaxMag(const double* a, const double* b, double* out, unsigned int n) const override; \
    void vMidSide(const float* a, const float* b, float* mid, float* side, unsigned int n, bool halve) const override; \
    void vMidSide(const double* a, const double* b, double* mid, double* side, unsigned int n, bool halve) const override; \
    void vMul(const float* a, float* io, unsigned int n) const override; \
    void vMul(const double* a, double* io, unsigned int n) const override; \
    void vMul(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vMul(const double* a, const double* b, double* out, unsigned int n) const override; \
    void vMul(const int* a, const float* b, int* out, unsigned int n) const override; \
    void vMul(const int* a, const double* b, int* out, unsigned int n) const override; \
    void vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const override; \
    void vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const override; \
    void vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const override; \
    void vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const override; \
    void vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const override; \
    void vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const override; \
    void vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const override; \
    void vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const override; \
    void vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const override; \
    void vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const override; \
    void vNeg(const float* in, float* out, unsigned int n) const override; \
    void vNeg(const double* in, double* out, unsigned int n) const override; \
    void vPoly(const float* in, const float* coeffs, unsigned int count, float* out, unsigned int n) const override; \
    void vPoly(const double* in, const double* coeffs, unsigned int count, double* out, unsigned int n) const override; \
    void vRec(const float* in, float* out, unsigned int n) const override; \
    void vRec(const double* in, double* out, unsigned int n) const override; \
    void vsDiv(const float* in, float s, float* out, unsigned int n) const override; \
    void vsDiv(const double* in, double s, double* out, unsigned int n) const override; \
    void vSignSplit(const float* in, float* pos, float* neg, unsigned int n, bool negate) const override; \
    void vSignSplit(const double* in, double* pos, double* neg, unsigned int n, bool negate) const override; \
    void vSortIndex(const float* values, int* idx, unsigned int n, bool ascending) const override; \
    void vSortIndex(const double* values, int* idx, unsigned int n, bool ascending) const override; \
    void vSub(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vSub(const double* a, const double* b, double* out, unsigned int n) const override; \
    void vsAdd(const float* in, float s, float* out, unsigned int n) const override; \
    void vsAdd(const double* in, double s, double* out, unsigned int n) const override; \
    void vsAdd(const int* in, int s, int* out, unsigned int n) const override; \
    void vsMul(const float* in, float s, float* out, unsigned int n) const override; \
    void vsMul(const double* in, double s, double* out, unsigned int n) const override; \
    void vsMul(const int* in, int s, int* out, unsigned int n) const override; \
    void vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const override; \
    void vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const override; \
    void vsMulsAdd(const float* a, float s1, float s2, float* out, unsigned int n) const override; \
    void vsMulsAdd(const double* a, double s1, double s2, double* out, unsigned int n) const override; \
    void vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out, unsigned int n) const override; \
    void vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out, unsigned int n) const override; \
    void vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const override; \
    void vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const override; \
    void vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const override; \
    void vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const override; \
    void vSq(float* io, unsigned int n) const override; \
    void vSq(double* io, unsigned int n) const override; \
    void vSq(const float* in, float* out, unsigned int n) const override; \
    void vSq(const double* in, double* out, unsigned int n) const override; \
    void vSwap(float* a, float* b, unsigned int n) const override; \
    void vSwap(double* a, double* b, unsigned int n) const override; \
    void vTabi(const float* x, float scale, float offset, const float* table, unsigned int len, float* out, unsigned int n) const override; \
    void vTabi(const double* x, double scale, double offset, const double* table, unsigned int len, double* out, unsigned int n) const override; \
    void vTabiExtrp(const float* x, float scale, float offset, const float* table, unsigned int len, float* out, unsigned int n) const override; \
    void vTabiExtrp(const double* x, double scale, double offset, const double* table, unsigned int len, double* out, unsigned int n) const override; \
    void vThreshold(const float* in, float t, float* out, unsigned int n) const override; \
    void vThreshold(const double* in, double t, double* out, unsigned int n) const override; \
    void vThreshSignedConst(const float* in, float t, float c, float* out, unsigned int n) const override; \
    void vThreshSignedConst(const double* in, double t, double c, double* out, unsigned int n) const override; \
    void vSignedThreshold(const float* in, float t, float* out, unsigned int n) const override; \
    void vSignedThreshold(const double* in, double t, double* out, unsigned int n) const override; \
    void vTri(const float* in, float amp, float freq, float* out, unsigned int n) const override; \
    void vTri(const double* in, double amp, double freq, double* out, unsigned int n) const override; \
    void vTriNorm(const float* in, float* out, unsigned int n) const override; \
    void vTriNorm(const double* in, double* out, unsigned int n) const override; \
    void zvAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* outRe, float* outIm, unsigned int n) const override; \
    void zvAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* outRe, double* outIm, unsigned int n) const override; \
    void zvMul(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* out, unsigned int n) const override; \
    void zvMul(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* out, unsigned int n) const override; \
    void zvMul(const TWLSplitComplex<float>* a, const TWLSplitComplex<float>* b, const TWLSplitComplex<float>* out, unsigned int n) const override; \
    void zvMul(const TWLSplitComplex<double>* a, const TWLSplitComplex<double>* b, const TWLSplitComplex<double>* out, unsigned int n) const override; \
    void zvMul(TWLSplitComplex<float>* io, const TWLSplitComplex<float>* b, unsigned int n) const override; \
    void zvMul(TWLSplitComplex<double>* io, const TWLSplitComplex<double>* b, unsigned int n) const override; \
    void zvMulAdd(const TWLComplex<float>* a, const TWLComplex<float>* b, TWLComplex<float>* acc, unsigned int n) const override; \
    void zvMulAdd(const TWLComplex<double>* a, const TWLComplex<double>* b, TWLComplex<double>* acc, unsigned int n) const override; \
    void zvMulAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* accRe, float* accIm, unsigned int n) const override; \
    void zvMulAdd(const double* aRe, const double* aIm, const double* bRe, const double* bIm, double* accRe, double* accIm, unsigned int n) const override; \
    void zvMulAdd2(const float* x1Re, const float* x1Im, const float* x2Re, const float* x2Im, const float* hRe, const float* hIm, float* y1Re, float* y1Im, float* y2Re, float* y2Im, unsigned int n) const override; \
    void zvMulAdd2(const double* x1Re, const double* x1Im, const double* x2Re, const double* x2Im, const double* hRe, const double* hIm, double* y1Re, double* y1Im, double* y2Re, double* y2Im, unsigned int n) const override;
