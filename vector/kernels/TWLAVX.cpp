// The TWLAVX variant. Compiled with -mavx only: no fused multiply-add.

#include "vector/kernels/TWLAVX.h"

namespace
{
using Variant = TWLAVX;
constexpr bool kUseFMA = false;
} // namespace

#include "vector/kernels/shared/AVXVariant.inc"
