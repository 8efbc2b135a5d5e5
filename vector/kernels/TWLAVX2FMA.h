#pragma once

#include "vector/TWLSIMD.h"
#include "vector/kernels/TWLSIMDOverrides.h"

// AVX2 with FMA3: as TWLAVXFMA, with 256-bit integer vectors.
class TWLAVX2FMA final : public TWLSIMD
{
public:
    TWL_SIMD_KERNEL_OVERRIDES
};
