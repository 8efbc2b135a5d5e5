/*
 * Gives the engine's loops plain entry points that forward to the kernel variant selected at run
 * time. Each call reads the selection once, switches on it and passes its arguments on unchanged,
 * so block lengths, array sizes and overlap rules remain the caller's duty. The macro expands to a
 * switch that returns in every case, which is why the bodies have no return statement and nothing
 * placed after the macro would run. A new variant needs a case in the macro, or it falls to the
 * SSE4.1 default.
 */
#include "vector/TWLEngineLoops.h"

#include "vector/TWLSIMDSelect.h"
#include "vector/kernels/TWLEngineLoops.h"

// Runs twlk::<variant>::loop on the arguments for the selected variant and
// returns its result (if any) from the calling function. The selection never
// leaves none (the library refuses to load below SSE4.1): the default is
// SSE4.1's.
#define TWL_RUN_ON_SELECTED_VARIANT(loop, ...)                                                                    \
    switch (vTWL_simd.kind())                                                                                      \
    {                                                                                                              \
    case TWLVariant::AVX512F:                                                                                      \
        return twlk::avx512f::loop(__VA_ARGS__);                                                                   \
    case TWLVariant::AVX2FMA:                                                                                      \
        return twlk::avx2fma::loop(__VA_ARGS__);                                                                   \
    case TWLVariant::AVXFMA:                                                                                       \
        return twlk::avxfma::loop(__VA_ARGS__);                                                                    \
    case TWLVariant::AVX:                                                                                          \
        return twlk::avx::loop(__VA_ARGS__);                                                                       \
    default:                                                                                                       \
        return twlk::sse41::loop(__VA_ARGS__);                                                                     \
    }

// With multiplier 5, increment 3 and modulus 8 (inverse 0.125), a state of 2 gives 13 x 0.125 =
// 1.625, whose fraction 0.625 x 8 is 5, that is 13 mod 8.
void TWLLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,
                unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vLCGStep, x, multiplier, increment, inverseModulus, modulus, n)
}

// refreshed and fresh need one entry per block, and x at least 2n entries. The states carry over
// from block to block, so the order of the blocks affects the values. A refreshed entry among the
// first 2n is stepped before it is heard, never output as given.
void TWLLCGNoiseBlocks(double* x, const unsigned int* refreshed, const double* fresh, double multiplier,
                       double increment, double inverseModulus, double modulus, float offset, float scale,
                       float* const* out, unsigned int blocks, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vLCGNoiseBlocks, x, refreshed, fresh, multiplier, increment, inverseModulus, modulus,
                                offset, scale, out, blocks, n)
}

// Reads 2n values for n results: 0.75 and 1.0 with offset -0.5 and scale 0.5 give (0.25 + 0.5) x
// 0.5 = 0.375.
void TWLNarrowPairSums(const double* in, float offset, float scale, float* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vNarrowPairSums, in, offset, scale, out, n)
}

void TWLCosine(const float* in, float* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vCosine, in, out, n)
}

namespace
{
// One template serves both directions, as the pointer types choose the vConvert overload within
// each variant's namespace.
template <typename From, typename To>
void convertOnSelectedVariant(const From* in, To* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vConvert, in, out, n)
}
} // namespace

void TWLConvert(const float* in, double* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }
void TWLConvert(const double* in, float* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }

// s1 and s2 stay separate arguments because multiplying by their product could round differently
// from the two steps.
void TWLWidenScaled(const float* in, double s1, double s2, double* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vWidenScaled, in, s1, s2, out, n)
}

void TWLAddScaledNarrow(const double* a, const float* in, double s, float* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vAddScaledNarrow, a, in, s, out, n)
}

void TWLWidenScaledLessScaled(const float* in, double s1, double s2, const double* a, double s3, double* out,
                              unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vWidenScaledLessScaled, in, s1, s2, a, s3, out, n)
}

// Accumulates into io, so io must hold valid values beforehand: q = 3, divisor = 2 and io = 1
// leave 2.5.
void TWLAddQuotient(const double* q, double divisor, double* io, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vAddQuotient, q, divisor, io, n)
}

// Both a and s go through the curve, but only a is overwritten; s can still be read afterwards.
void TWLTabiAddQuotientSets(double* const* a, const double* const* s, double scale, double offset, const double* table,
                            unsigned int len, double divisor, unsigned int sets, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vTabiAddQuotientSets, a, s, scale, offset, table, len, divisor, sets, n)
}

// The pair is const, yet its pointers lead to buffers that are written. The delays carry filter
// state from one block to the next, so blocks must be run once each and in order. With drive 0.25,
// a sample of 0.8 sends 0.4 into the shelves and keeps 0.75 x 0.8 = 0.6 as its direct part.
void TWLTubePairSteady(const TWLTubePair& pair, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vTubePairSteady, pair, n)
}

void TWLRaisedCosine(const float* const* phases, float scale, float* const* out, unsigned int sets, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vRaisedCosine, phases, scale, out, sets, n)
}

// Scales a gain's distance from 1: gain 0.5 at depth 0.5 becomes 0.75, and depth 0 turns any
// finite gain into 1.
void TWLGainAroundOne(float* const* gains, float depth, unsigned int sets, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vGainAroundOne, gains, depth, sets, n)
}

void TWLModulate(float* const* io, const float* const* gains, float scale, unsigned int channels, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vModulate, io, gains, scale, channels, n)
}

// The square is the test because 2^64 squared is 2^128, beyond the float range, and a NaN stays
// NaN when squared.
void TWLCopyPlayable(const float* in, float* out, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vCopyPlayable, in, out, n)
}

void TWLAddChannels(const float* const* a, const float* const* b, float* const* out, unsigned int channels,
                    unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vAddChannels, a, b, out, channels, n)
}

// Gain 0.5 at depth 0.5 acts as 0.75, so a sample of 0.8 with scale 2 becomes about 1.2. As gains
// are only read, the same curves can serve another call.
void TWLModulateWithDepth(float* const* io, const float* const* gains, float depth, float scale,
                          unsigned int channels, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vModulateWithDepth, io, gains, depth, scale, channels, n)
}

// 2.5 halves to 1.25, keeps 0.25 and doubles to 0.5. Truncation goes towards zero, so a negative
// sum stays negative: -0.5 remains -0.5.
void TWLWrapTwoCycles(double* x, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vWrapTwoCycles, x, n)
}

// sets must hold 2 x channels arrays, the second half being output only. A symmetry of 0 or 1
// would make one of the slopes' divisors zero. At symmetry 0.25, phase 0.125 maps to 0.25 and
// 0.625 to about 0.75.
void TWLWarpedPhaseSets(float* const* sets, unsigned int channels, float symmetry, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vWarpedPhaseSets, sets, channels, symmetry, n)
}

void TWLOffsetWarpedPhaseSets(float* const* sets, unsigned int channels, float alignment, float phaseOffset,
                              float secondOffset, float symmetry, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vOffsetWarpedPhaseSets, sets, channels, alignment, phaseOffset, secondOffset, symmetry,
                                n)
}

double TWLOscillatorPhases(const float* rate, float secondsPerSample, double start, float split, float firstSlope,
                           float secondSlope, double* sums, float* phases, unsigned int n)
{
    TWL_RUN_ON_SELECTED_VARIANT(vOscillatorPhases, rate, secondsPerSample, start, split, firstSlope, secondSlope, sums,
                                phases, n)
}

#undef TWL_RUN_ON_SELECTED_VARIANT
