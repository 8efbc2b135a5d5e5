#pragma once

#include "vector/TWLVectorTypes.h"

// Small portable equivalents of platform vector routines that the library's
// algorithms are written against. Plain functions of the calling thread: no
// allocation, no lock, no argument check.
namespace TWLPlatformVector
{

// Interleaved to split complex: for k < n, out.re[k * outStride] =
// in[k * inStride].re and out.im[k * outStride] = in[k * inStride].im.
// inStride counts T values, so 2 reads consecutive complex values; outStride
// counts elements of the split arrays. The input and the outputs must not
// overlap.
void ctoz(const TWLComplex<float>* in, long inStride, const TWLSplitComplex<float>& out, long outStride,
          unsigned long n);
void ctoz(const TWLComplex<double>* in, long inStride, const TWLSplitComplex<double>& out, long outStride,
          unsigned long n);

// Split to interleaved complex, the reverse of ctoz: for k < n,
// out[k * outStride] = {in.re[k * inStride], in.im[k * inStride]}, with
// outStride counting T values (2: consecutive complex values).
void ztoc(const TWLSplitComplex<float>& in, long inStride, TWLComplex<float>* out, long outStride,
          unsigned long n);
void ztoc(const TWLSplitComplex<double>& in, long inStride, TWLComplex<double>* out, long outStride,
          unsigned long n);

} // namespace TWLPlatformVector
