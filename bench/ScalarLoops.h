/*
 * Declares the scalar counterparts of the vector kernels, which take raw pointers and an element
 * count n. Results go to out, are returned, or, for the biquad, replace the input.
 */
#pragma once

// Plain element loops, compiled without auto-vectorisation: the baseline the
// kernels are measured against.
namespace ScalarLoops
{
void vMul(const float* a, const float* b, float* out, unsigned n);
void vAdd(const float* a, const float* b, float* out, unsigned n);
void vsMul(const float* in, float s, float* out, unsigned n);
void vsMulAdd(const float* a, float s, const float* b, float* out, unsigned n);
void vCrossfade(const float* a, const float* b, const float* x, float* out, unsigned n);
float sumSq(const float* in, unsigned n);
float dotProduct(const float* a, const float* b, unsigned n);
float mean(const float* in, unsigned n);
// Interpolates linearly in the table at x * scale + offset, held to its first and last entries
// outside the range.
void vTabi(const double* x, double scale, double offset, const double* table, unsigned len, double* out,
           unsigned n);
void vDownsample(const float* in, int factor, const float* filter, unsigned filterLen, float* out, unsigned n);
// Needs 6 * stages coefficients and 2 * stages delays; the delays carry the filter's state from
// one call to the next.
void vBiquadProcess(float* buf, unsigned n, const float* coeffs, float* delays, unsigned stages);
} // namespace ScalarLoops
