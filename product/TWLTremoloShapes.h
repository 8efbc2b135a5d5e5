#pragma once

#include <cstdint>

// The oscillator arithmetic of the tremolo engine that does not depend on the
// engine's state: rate tables, the host-synced start phase, swing, symmetry
// and the wave morph. Pure functions of their arguments; the array forms work
// in place on one block and allocate, lock and throw nothing.
namespace TWLTremoloShapes
{

// Length in whole notes of Note index 0..15 ("1" .. "1/32"); the triplet
// lengths are float-rounded. Any other index gives 0.
double noteLength(int32_t noteIndex);

// Rate Multiplier index 0..7 ("1/4" .. "32") as a factor; any other index
// gives 0. The Hz form is float, the BPM form double.
float hzRateMultiplier(int32_t index);
double bpmRateMultiplier(int32_t index);

// Oscillator rate in Hz in BPM mode: tempo / (noteLength x 240) x multiplier,
// in double, rounded to float. A note length of 0 (an index outside the table)
// gives 0 rather than an infinite rate.
float bpmRate(double tempo, double noteLength, double multiplier);

// Start phase in [0, 2) of the two-cycle accumulator when following the host:
// the position within the current pair of cycles at ppq quarter notes.
double syncedStartPhase(double multiplier, double ppq, double noteLength);

// Exponent of the Bias shaping for Bias 0..100 %: 100 at 0, 1 at 50, 0.1 at 100.
float biasExponent(float biasPercent);

// Swing of the two-cycle phase: the first cycle of each pair spans
// [0, split), the second [split, 2).
struct Swing
{
    float split = 1.0f;
    float firstSlope = 1.0f;  // 1 / (1 + s)
    float secondSlope = 1.0f; // 1 / (1 - s)
};
// From Swing in percent, -100..100, limited to +-99.9 %.
Swing swingFor(float swingPercent);
// p in [0, 2) to [0, 1): p < split gives p / (1 + s), else (p - split) / (1 - s).
void applySwing(const Swing& swing, float* phase, unsigned n);

// Symmetry limited to [1/fs, 1 - 1/fs], so that the warp never divides by 0.
float symmetryFor(float symmetryPercent, double sampleRate);
// Maps [0, s] onto [0, 0.5] and (s, 1) onto (0.5, 1): p <= s gives p / (2s),
// else p / (2 - 2s) + 0.5 - s / (2 - 2s). Scalar and per-sample symmetry.
void warpSymmetry(float* phase, unsigned n, float s);
void warpSymmetry(float* phase, unsigned n, const float* s);

// The three wave weights for Wave w (0..1), per sample: triangle
// clip(1 - 2w, 0, 1), raised cosine |2 (w - round(w))|, square clip(2w - 1, 0, 1).
void waveWeights(const float* w, float* triangle, float* cosine, float* square, unsigned n);

// The raised cosine 0.5 - 0.5 cos(2 pi p) of phase p, with 2 pi as a float;
// the second form for several sets of phases in one call.
void raisedCosine(const float* phase, float* out, unsigned n);
void raisedCosine(const float* const* phases, float* const* out, unsigned sets, unsigned n);

// out[i] = cos(in[i]), evaluated in double and rounded to float once, so it
// stays within an ulp of the correctly rounded value. The same results on
// every kernel variant (no fused steps). Accurate for |x| up to about
// 2.6e7 (the phases here stay within 2 pi); NaN and infinities give NaN.
void cosine(const float* in, float* out, unsigned n);

// out = t x triangle + c x cosine + round(t) x square (rounding halfway to
// even), summed in that order, where t is the shaped triangle (already in out)
// and c the shaped raised cosine.
void combineWaves(float* out, const float* c, const float* triangle, const float* cosine, const float* square,
                  unsigned n);

} // namespace TWLTremoloShapes
