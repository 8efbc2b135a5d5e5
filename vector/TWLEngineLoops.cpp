#include "vector/TWLEngineLoops.h"

#include "vector/TWLSIMDSelect.h"
#include "vector/kernels/TWLEngineLoops.h"

void TWLLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,
                unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
        return;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
        return;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
        return;
    case TWLVariant::AVX:
        twlk::avx::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
        return;
    case TWLVariant::SSE41:
        twlk::sse41::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
        return;
    case TWLVariant::None:
        break;
    }
    // A variant without a fused step: the same operations pass by pass.
    const TWLSIMD* variant = vTWL_simd.get();
    variant->vsMulsAdd(x, multiplier, increment, x, n);
    variant->vsMul(x, inverseModulus, x, n);
    variant->vFrac(x, x, n);
    variant->vsMul(x, modulus, x, n);
}

void TWLCosine(const float* in, float* out, unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vCosine(in, out, n);
        return;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vCosine(in, out, n);
        return;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vCosine(in, out, n);
        return;
    case TWLVariant::AVX:
        twlk::avx::vCosine(in, out, n);
        return;
    default:
        twlk::sse41::vCosine(in, out, n);
        return;
    }
}

namespace
{
template <typename From, typename To>
void convertOnSelectedVariant(const From* in, To* out, unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vConvert(in, out, n);
        return;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vConvert(in, out, n);
        return;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vConvert(in, out, n);
        return;
    case TWLVariant::AVX:
        twlk::avx::vConvert(in, out, n);
        return;
    default:
        twlk::sse41::vConvert(in, out, n);
        return;
    }
}
} // namespace

void TWLConvert(const float* in, double* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }
void TWLConvert(const double* in, float* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }

void TWLWidenScaled(const float* in, double s1, double s2, double* out, unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vWidenScaled(in, s1, s2, out, n);
        return;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vWidenScaled(in, s1, s2, out, n);
        return;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vWidenScaled(in, s1, s2, out, n);
        return;
    case TWLVariant::AVX:
        twlk::avx::vWidenScaled(in, s1, s2, out, n);
        return;
    default:
        twlk::sse41::vWidenScaled(in, s1, s2, out, n);
        return;
    }
}

void TWLAddScaledNarrow(const double* a, const float* in, double s, float* out, unsigned int n)
{
    switch (vTWL_simd.kind())
    {
    case TWLVariant::AVX512F:
        twlk::avx512f::vAddScaledNarrow(a, in, s, out, n);
        return;
    case TWLVariant::AVX2FMA:
        twlk::avx2fma::vAddScaledNarrow(a, in, s, out, n);
        return;
    case TWLVariant::AVXFMA:
        twlk::avxfma::vAddScaledNarrow(a, in, s, out, n);
        return;
    case TWLVariant::AVX:
        twlk::avx::vAddScaledNarrow(a, in, s, out, n);
        return;
    default:
        twlk::sse41::vAddScaledNarrow(a, in, s, out, n);
        return;
    }
}
