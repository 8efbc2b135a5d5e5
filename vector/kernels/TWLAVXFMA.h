#pragma once

#include "vector/TWLSIMD.h"
#include "vector/kernels/TWLSIMDOverrides.h"

// AVX with FMA3: as TWLAVX, with a product followed by an addition or subtraction fused into one rounding.
class TWLAVXFMA final : public TWLSIMD
{
public:
    TWL_SIMD_KERNEL_OVERRIDES
};
