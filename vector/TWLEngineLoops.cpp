#include "vector/TWLEngineLoops.h"

#include "vector/TWLSIMDSelect.h"
#include "vector/kernels/TWLAVX.h"
#include "vector/kernels/TWLAVX2FMA.h"
#include "vector/kernels/TWLAVX512F.h"
#include "vector/kernels/TWLAVXFMA.h"
#include "vector/kernels/TWLEngineLoops.h"
#include "vector/kernels/TWLSSE41.h"

void TWLLCGStep(double* x, double multiplier, double increment, double inverseModulus, double modulus,
                unsigned int n)
{
    const TWLSIMD* variant = vTWL_simd.get();
    if (dynamic_cast<const TWLAVX512F*>(variant))
        twlk::avx512f::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
    else if (dynamic_cast<const TWLAVX2FMA*>(variant))
        twlk::avx2fma::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
    else if (dynamic_cast<const TWLAVXFMA*>(variant))
        twlk::avxfma::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
    else if (dynamic_cast<const TWLAVX*>(variant))
        twlk::avx::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
    else if (dynamic_cast<const TWLSSE41*>(variant))
        twlk::sse41::vLCGStep(x, multiplier, increment, inverseModulus, modulus, n);
    else
    {
        // A variant without a fused step: the same operations pass by pass.
        variant->vsMulsAdd(x, multiplier, increment, x, n);
        variant->vsMul(x, inverseModulus, x, n);
        variant->vFrac(x, x, n);
        variant->vsMul(x, modulus, x, n);
    }
}

void TWLCosine(const float* in, float* out, unsigned int n)
{
    const TWLSIMD* variant = vTWL_simd.get();
    if (dynamic_cast<const TWLAVX512F*>(variant))
        twlk::avx512f::vCosine(in, out, n);
    else if (dynamic_cast<const TWLAVX2FMA*>(variant))
        twlk::avx2fma::vCosine(in, out, n);
    else if (dynamic_cast<const TWLAVXFMA*>(variant))
        twlk::avxfma::vCosine(in, out, n);
    else if (dynamic_cast<const TWLAVX*>(variant))
        twlk::avx::vCosine(in, out, n);
    else
        twlk::sse41::vCosine(in, out, n);
}

namespace
{
template <typename From, typename To>
void convertOnSelectedVariant(const From* in, To* out, unsigned int n)
{
    const TWLSIMD* variant = vTWL_simd.get();
    if (dynamic_cast<const TWLAVX512F*>(variant))
        twlk::avx512f::vConvert(in, out, n);
    else if (dynamic_cast<const TWLAVX2FMA*>(variant))
        twlk::avx2fma::vConvert(in, out, n);
    else if (dynamic_cast<const TWLAVXFMA*>(variant))
        twlk::avxfma::vConvert(in, out, n);
    else if (dynamic_cast<const TWLAVX*>(variant))
        twlk::avx::vConvert(in, out, n);
    else
        twlk::sse41::vConvert(in, out, n);
}
} // namespace

void TWLConvert(const float* in, double* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }
void TWLConvert(const double* in, float* out, unsigned int n) { convertOnSelectedVariant(in, out, n); }
