#pragma once

// Loops of the engine run by the selected kernel variant.
// vLCGStep: one in-place step of a table of floating linear congruential generators,
// x = modulus x frac(inverseModulus x (x multiplier + increment)), in one pass
// per kernel variant, with the results of vsMulsAdd, vsMul, vFrac and vsMul
// run one after the other on that variant bit for bit. Each variant defines it
// in its own kernel namespace; TWLLCGStep calls the selected variant's.
// vLCGNoiseBlocks: the tube noise's blocks, each a table entry refreshed, the
// table stepped as vLCGStep steps it and narrowed in pairs, in one call;
// TWLLCGNoiseBlocks calls it. vNarrowPairSums: the narrowing alone;
// TWLPlatformVector::narrowPairSums calls it.
// vCosine: the cosine of floats evaluated in double, the same value on every
// variant (no fused steps); TWLCosine calls it. vConvert: float arrays
// widened to double and double arrays rounded to float; TWLConvert calls it.
// vWidenScaled and vAddScaledNarrow: the tube stage's conversions with their
// products and sum in one pass; TWLWidenScaled and TWLAddScaledNarrow call them.
// vWidenScaledLessScaled and vAddQuotient: the tube stage's side band formed
// and added back in one pass each; TWLWidenScaledLessScaled and TWLAddQuotient
// call them. vTabiAddQuotientSets (defined with the table kernels): the tube
// curve of the driven signals and their side bands, the side bands added back,
// for every channel in one call; TWLTabiAddQuotientSets calls it.
// vTubePairSteady (defined with the table kernels): the whole tube stage of a
// stereo pair under a steady drive in one call; TWLTubePairSteady calls it.
// vRaisedCosine and vGainAroundOne: the tremolo's raised cosine and depth over
// all its sets in one call; TWLRaisedCosine and TWLGainAroundOne call them.
// vModulate: the tremolo's gains and a steady scale applied to every channel
// in one call; TWLModulate calls it. vAddChannels: vAdd on every channel in
// one call; TWLAddChannels calls it. vModulateWithDepth: the depth around
// one taken in the same pass; TWLModulateWithDepth calls it.
// vCopyPlayable: the engine host's input copied with the samples no audio
// holds silenced; TWLCopyPlayable calls it.
// vWrapTwoCycles and vWarpedPhaseSets: the oscillator's phase sums wrapped,
// and its sets formed, wrapped and warped, in one pass (per channel);
// TWLWrapTwoCycles and TWLWarpedPhaseSets call them. vOffsetWarpedPhaseSets:
// the same sets of a mono or stereo pair with their steady offsets added in
// the same pass; TWLOffsetWarpedPhaseSets calls it.
// vOscillatorPhases: the oscillator's increments summed, wrapped, rounded and
// swung in one call; TWLOscillatorPhases calls it.
// Not part of the kernel interface TWLSIMD.

struct TWLTubePair;

#define TWL_DECLARE_ENGINE_LOOPS(ns)                                                                                   \
    namespace twlk                                                                                                 \
    {                                                                                                              \
    namespace ns                                                                                                   \
    {                                                                                                              \
    void vLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,          \
                  unsigned int n);                                                                                 \
    void vLCGNoiseBlocks(double* x, const unsigned int* refreshed, const double* fresh, double multiplier,        \
                         double increment, double inverseModulus, double modulus, float offset, float scale,      \
                         float* const* out, unsigned int blocks, unsigned int n);                                 \
    void vNarrowPairSums(const double* in, float offset, float scale, float* out, unsigned int n);                \
    void vCosine(const float* in, float* out, unsigned int n);                                                     \
    void vConvert(const float* in, double* out, unsigned int n);                                                   \
    void vConvert(const double* in, float* out, unsigned int n);                                                   \
    void vWidenScaled(const float* in, double s1, double s2, double* out, unsigned int n);                         \
    void vAddScaledNarrow(const double* a, const float* in, double s, float* out, unsigned int n);                 \
    void vWidenScaledLessScaled(const float* in, double s1, double s2, const double* a, double s3, double* out,    \
                                unsigned int n);                                                                   \
    void vAddQuotient(const double* q, double divisor, double* io, unsigned int n);                                \
    void vTabiAddQuotientSets(double* const* a, const double* const* s, double scale, double offset,              \
                              const double* table, unsigned int len, double divisor, unsigned int sets,           \
                              unsigned int n);                                                                     \
    void vTubePairSteady(const TWLTubePair& pair, unsigned int n);                                                 \
    void vRaisedCosine(const float* const* phases, float scale, float* const* out, unsigned int sets,             \
                       unsigned int n);                                                                            \
    void vGainAroundOne(float* const* gains, float depth, unsigned int sets, unsigned int n);                      \
    void vModulate(float* const* io, const float* const* gains, float scale, unsigned int channels,               \
                   unsigned int n);                                                                                \
    void vAddChannels(const float* const* a, const float* const* b, float* const* out, unsigned int channels,      \
                      unsigned int n);                                                                             \
    void vCopyPlayable(const float* in, float* out, unsigned int n);                                               \
    void vModulateWithDepth(float* const* io, const float* const* gains, float depth, float scale,                \
                            unsigned int channels, unsigned int n);                                                \
    double vOscillatorPhases(const float* rate, float secondsPerSample, double start, float split,                \
                             float firstSlope, float secondSlope, double* sums, float* phases, unsigned int n);   \
    void vWrapTwoCycles(double* x, unsigned int n);                                                                \
    void vWarpedPhaseSets(float* const* sets, unsigned int channels, float symmetry, unsigned int n);              \
    void vOffsetWarpedPhaseSets(float* const* sets, unsigned int channels, float alignment, float phaseOffset,     \
                                float secondOffset, float symmetry, unsigned int n);                               \
    }                                                                                                              \
    }

TWL_DECLARE_ENGINE_LOOPS(sse41)
TWL_DECLARE_ENGINE_LOOPS(avx)
TWL_DECLARE_ENGINE_LOOPS(avxfma)
TWL_DECLARE_ENGINE_LOOPS(avx2fma)
TWL_DECLARE_ENGINE_LOOPS(avx512f)

#undef TWL_DECLARE_ENGINE_LOOPS
