#pragma once

#include "vector/TWLSIMD.h"
#include "vector/kernels/TWLSIMDOverrides.h"

// AVX: floating point in 256-bit vectors, integers in 128-bit vectors, no fused multiply-add. Alignment 32, 8 float / 4 double lanes.
class TWLAVX final : public TWLSIMD
{
public:
    TWL_SIMD_KERNEL_OVERRIDES
};
