#pragma once

#include "vector/TWLSIMD.h"
#include "vector/kernels/TWLSIMDOverrides.h"

// AVX-512 Foundation with FMA3: 512-bit vectors (some kernels in 256-bit), masks, gathers and scatters. Alignment 64, 16 float / 8 double lanes.
class TWLAVX512F final : public TWLSIMD
{
public:
    TWL_SIMD_KERNEL_OVERRIDES
};
