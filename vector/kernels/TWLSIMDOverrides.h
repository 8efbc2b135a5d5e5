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
    void vConv(const float* signal, int signalStride, const float* filter, int filterStride, float* out, int outStride, unsigned int n, unsigned int filterLen) const override; \
    void vConv(const double* signal, int signalStride, const double* filter, int filterStride, double* out, int outStride, unsigned int n, unsigned int filterLen) const override; \
    void vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned int n) const override; \
    void vCrossfade(const double* a, const double* b, const double* x, double* out, unsigned int n) const override; \
    void vDiv(const float* a, const float* b, float* out, unsigned int n) const override; \
    void vDiv(const double* a, const double* b, double* out, unsigned int n) const override; \
    int64_t getDAZFTZMask() const override; \
    int64_t getCSR() const override; \
    void setCSR(int64_t csr) const override; \
    void setDAZFTZ(bool on) const override; \
    void vClr(float* out, unsigned int n) const override; \
    void vClr(double* out, unsigned int n) const override; \
    void vDownsample(const float* in, int factor, const float* filter, unsigned int filterLen, float* out, unsigned int n) const override; \
    void vDownsample(const double* in, int factor, const double* filter, unsigned int filterLen, double* out, unsigned int n) const override; \
    void vDownsample2(const float* in1, const float* in2, int factor, const float* filter, unsigned int filterLen, float* out1, float* out2, unsigned int n) const override; \
    void vDownsample2(const double* in1, const double* in2, int factor, const double* filter, unsigned int filterLen, double* out1, double* out2, unsigned int n) const override; \
    void vFill(float* out, float value, unsigned int n) const override; \
    void vFill(double* out, double value, unsigned int n) const override; \
    void vInterpQuad(const float* table, const float* positions, float* out, unsigned int n) const override; \
    void vInterpQuad(const double* table, const double* positions, double* out, unsigned int n) const override; \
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
    void vRec(const float* in, float* out, unsigned int n) const override; \
    void vRec(const double* in, double* out, unsigned int n) const override; \
    void vsDiv(const float* in, float s, float* out, unsigned int n) const override; \
    void vsDiv(const double* in, double s, double* out, unsigned int n) const override; \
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
    void vTabiExtrp(const double* x, double scale, double offset, const double* table, unsigned int len, double* out, unsigned int n) const override;
