#pragma once

#include "vector/TWLSIMD.h"
#include "vector/kernels/TWLSIMDOverrides.h"

// The 128-bit variant: SSE up to SSE4.1, no fused multiply-add. Alignment 16, 4 float / 2 double lanes.
class TWLSSE41 final : public TWLSIMD
{
public:
    TWL_SIMD_KERNEL_OVERRIDES
};
