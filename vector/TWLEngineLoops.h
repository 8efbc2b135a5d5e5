#pragma once

// Loops of the tremolo engine and its converters, run by the selected kernel
// variant in one pass.

// One in-place step of a table of floating linear congruential generators:
// x = modulus x frac(inverseModulus x (x multiplier + increment)) for n values,
// in one pass of the selected kernel variant. The states are those of
// vsMulsAdd, vsMul, vFrac and vsMul run one after the other on that variant,
// bit for bit. Allocates, locks and checks nothing.
void TWLLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,
                unsigned int n);

// The tube noise's table of generators made into blocks out[0 .. blocks),
// one after the other: entry refreshed[b] of x set to fresh[b], then the first
// 2n entries stepped as TWLLCGStep steps them, then out[b][i] made from
// entries 2i and 2i + 1 as TWLNarrowPairSums makes it. The values of those
// calls block by block on every variant, in one call. Allocates, locks and
// checks nothing.
void TWLLCGNoiseBlocks(double* x, const unsigned int* refreshed, const double* fresh, double multiplier,
                       double increment, double inverseModulus, double modulus, float offset, float scale,
                       float* const* out, unsigned int blocks, unsigned int n);

// out[i] = ((float(in[2i]) + offset) + (float(in[2i + 1]) + offset)) x scale:
// each step rounded in float as the one-value cast, an addition, a pair sum
// and a multiplication give it; the same values on every variant. out must
// not overlap in. Allocates, locks and checks nothing.
void TWLNarrowPairSums(const double* in, float offset, float scale, float* out, unsigned int n);

// out[i] = cos(in[i]), evaluated in double: in[i] less the nearest multiple of
// 2 pi (taken in two parts), then the even Taylor polynomial up to r^22 by
// Horner's rule with separate multiplies and adds, rounded to float. The same
// values on every variant, to within 2e-12 of the cosine before rounding for
// |in| below 2^22 x 2 pi. in may be out. Allocates, locks and checks nothing.
void TWLCosine(const float* in, float* out, unsigned int n);

// out[i] = double(in[i]), and out[i] = float(in[i]) rounded under the calling
// thread's MXCSR, at the selected variant's full width: the same values as
// the one-value conversions. Allocates, locks and checks nothing.
void TWLConvert(const float* in, double* out, unsigned int n);
void TWLConvert(const double* in, float* out, unsigned int n);

// out[i] = (double(in[i]) x s1) x s2, and out[i] = float(a[i] + double(in[i])
// x s), at the selected variant's full width: each product and sum rounded
// apart, the same values as TWLConvert, vsMul, vAdd and TWLConvert pass by
// pass on every variant. In the second, out may be in. Allocate, lock and
// check nothing.
void TWLWidenScaled(const float* in, double s1, double s2, double* out, unsigned int n);
void TWLAddScaledNarrow(const double* a, const float* in, double s, float* out, unsigned int n);

// out[i] = (((double(in[i]) x s1) x s2) - a[i]) x s3, and io[i] = (q[i] /
// divisor) + io[i]: each product, difference, quotient and sum rounded apart,
// the values of TWLWidenScaled and vSubsMul, and of vsDiv and vAdd, pass by
// pass on every variant. Allocate, lock and check nothing.
void TWLWidenScaledLessScaled(const float* in, double s1, double s2, const double* a, double s3, double* out,
                              unsigned int n);
void TWLAddQuotient(const double* q, double divisor, double* io, unsigned int n);

// The tube stage of a stereo pair under a steady drive d, in place on x: the
// driven signals 2 x d x x into driven, the shelves' lanes run on them, the
// side bands (2 x d x x - driven) x sideBandScale into sideBands, the curve of
// both with the side bands added back (TWLTabiAddQuotientSets), the DC
// blockers' lanes, and x = float(driven + (1 - d) x x). Each pass on both
// channels before the next, with the kernels of TWLWidenScaled, the lanes'
// process, TWLWidenScaledLessScaled, TWLTabiAddQuotientSets and
// TWLAddScaledNarrow: their values bit for bit, in one call; at small blocks
// each pass's call and set-up cost as much as its arithmetic. The lanes are
// those of vTWL_biquad::LaneSet (coefficients and delays in lane order, one or
// two stages, two channels). Allocates, locks and checks nothing.
struct TWLTubePair
{
    float* const* x;
    double* const* driven;
    double* const* sideBands;
    double drive;
    double sideBandScale;
    double curveScale;
    double curveOffset;
    const double* curve;
    unsigned int curveLength;
    const double* shelfCoefficients;
    double* shelfDelays;
    unsigned int shelfStages;
    const double* dcCoefficients;
    double* dcDelays;
    unsigned int dcStages;
};
void TWLTubePairSteady(const TWLTubePair& pair, unsigned int n);

// a[j][i] = T(a[j][i]) + T(s[j][i]) / divisor in place for sets j, T the
// selected variant's vTabi (scale, offset, table, len): the values of vTabi on
// a[j], vTabi on s[j], vsDiv and vAdd pass by pass on every variant, in one
// call; at small blocks each pass's call costs as much as its arithmetic.
// Allocates, locks and checks nothing.
void TWLTabiAddQuotientSets(double* const* a, const double* const* s, double scale, double offset, const double* table,
                            unsigned int len, double divisor, unsigned int sets, unsigned int n);

// out[j][i] = 0.5 - 0.5 cos(phases[j][i] x scale) for sets j: per set the
// passes vsMul, TWLCosine and vsMulsAdd (x -0.5, + 0.5) of the selected
// variant, bit for bit, in one call; at small blocks each pass's call costs
// as much as its arithmetic. out[j] may be phases[j]. Allocates, locks and
// checks nothing.
void TWLRaisedCosine(const float* const* phases, float scale, float* const* out, unsigned int sets, unsigned int n);

// gains[j][i] = ((gains[j][i] - 1) x depth) + 1 in place for sets j, each sum
// and the product rounded apart: the values of vsAdd, vsMul and vsAdd pass by
// pass on every variant, in one pass. Allocates, locks and checks nothing.
void TWLGainAroundOne(float* const* gains, float depth, unsigned int sets, unsigned int n);

// io[c][i] = (gains[c][i] x io[c][i]) x scale in place for channels c, both
// products rounded apart: the values of vMul and vsMul pass by pass on every
// variant, in one call. Allocates, locks and checks nothing.
void TWLModulate(float* const* io, const float* const* gains, float scale, unsigned int channels, unsigned int n);

// out[i] = in[i] where in[i] x in[i] is finite, else 0: a NaN, an infinity or
// a magnitude of 2^64 or more becomes silence, any other sample is copied bit
// for bit; the same on every variant, in one pass. out may be in.
// Allocates, locks and checks nothing.
void TWLCopyPlayable(const float* in, float* out, unsigned int n);

// out[c][i] = a[c][i] + b[c][i] for channels c: the values of vAdd channel by
// channel on every variant, in one call; at small blocks each channel's call
// costs as much as its additions. out[c] may be a[c] or b[c]. Allocates, locks
// and checks nothing.
void TWLAddChannels(const float* const* a, const float* const* b, float* const* out, unsigned int channels,
                    unsigned int n);

// io[c][i] = ((((gains[c][i] - 1) x depth) + 1) x io[c][i]) x scale in place
// for channels c, each sum and product rounded apart: the values of
// TWLGainAroundOne and TWLModulate pass by pass on every variant, in one pass
// per channel; gains stay as they were. Allocates, locks and checks nothing.
void TWLModulateWithDepth(float* const* io, const float* const* gains, float depth, float scale,
                          unsigned int channels, unsigned int n);

// The tremolo oscillator's phases of a block, returning the last wrapped sum
// (start when n is 0): sums[i] = start + the increments up to i, each
// increment rate[i] x secondsPerSample in float widened to double and added
// one after the other, then wrapped as TWLWrapTwoCycles wraps it; phases[i] =
// float(sums[i]) swung, p < split giving p x firstSlope and (p - split) x
// secondSlope otherwise. Each product, sum and difference rounded apart: the
// values of vsMul, TWLConvert, the prefix sum, TWLWrapTwoCycles, TWLConvert
// and the swing pass by pass on every variant, in one call. Allocates, locks
// and checks nothing.
double TWLOscillatorPhases(const float* rate, float secondsPerSample, double start, float split, float firstSlope,
                           float secondSlope, double* sums, float* phases, unsigned int n);

// x[i] = frac(x[i] x 0.5) x 2 in place (frac(t) = t - trunc(t)): the tremolo
// oscillator's phase sums wrapped into two cycles, each product and the
// difference rounded apart, the values of vsMul, vFrac and vsMul pass by pass
// on every variant, in one pass. Allocates, locks and checks nothing.
void TWLWrapTwoCycles(double* x, unsigned int n);

// The tremolo oscillator's 2 x channels sets from the phases held in the first
// channels arrays of sets: sets[channels + c] = phase c + 0.5, then every set
// wrapped into one cycle (x - trunc(x)) and warped by the steady symmetry s
// (w x (1 / 2s) up to s, w x (1 / (2 - 2s)) + (0.5 - s / (2 - 2s)) after it): the
// values of vsAdd, vFrac and the symmetry warp pass by pass on every variant,
// in one pass per channel. Allocates, locks and checks nothing.
void TWLWarpedPhaseSets(float* const* sets, unsigned int channels, float symmetry, unsigned int n);

// The oscillator's sets of a mono or stereo pair (channels 1 or 2) from
// channel 0's phase p in sets[0], with steady offsets: channel 0 at x0 = (p +
// alignment) + phaseOffset, channel 1 at x0 + secondOffset, then the sets as
// TWLWarpedPhaseSets forms them from those phases: the values of vsAdd (for
// each offset, in that order) and TWLWarpedPhaseSets pass by pass on every
// variant, in one pass (an offset of 0 may turn a -0 sum into +0, which wraps
// to the same +0). Allocates, locks and checks nothing.
void TWLOffsetWarpedPhaseSets(float* const* sets, unsigned int channels, float alignment, float phaseOffset,
                              float secondOffset, float symmetry, unsigned int n);
