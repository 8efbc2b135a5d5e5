// The TWLAVXFMA variant. Compiled with -mavx -mfma: a product followed by an
// addition or subtraction is one fused step, rounded once.

#include "vector/kernels/TWLAVXFMA.h"

namespace
{
using Variant = TWLAVXFMA;
constexpr bool kUseFMA = true;
} // namespace

#include "vector/kernels/shared/AVXVariant.inc"
