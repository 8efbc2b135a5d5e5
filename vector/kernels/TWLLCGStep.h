#pragma once

// One in-place step of a table of floating linear congruential generators,
// x = modulus x frac(inverseModulus x (x multiplier + increment)), in one pass
// per kernel variant, with the results of vsMulsAdd, vsMul, vFrac and vsMul
// run one after the other on that variant bit for bit. Each variant defines it
// in its own kernel namespace; TWLLCGStep calls the selected variant's. Not
// part of the kernel interface TWLSIMD.

#define TWL_DECLARE_LCG_STEP(ns)                                                                                   \
    namespace twlk                                                                                                 \
    {                                                                                                              \
    namespace ns                                                                                                   \
    {                                                                                                              \
    void vLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,          \
                  unsigned int n);                                                                                 \
    }                                                                                                              \
    }

TWL_DECLARE_LCG_STEP(sse41)
TWL_DECLARE_LCG_STEP(avx)
TWL_DECLARE_LCG_STEP(avxfma)
TWL_DECLARE_LCG_STEP(avx2fma)
TWL_DECLARE_LCG_STEP(avx512f)

#undef TWL_DECLARE_LCG_STEP
