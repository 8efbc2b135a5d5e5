// The TWLSSE41 variant. Compiled with -msse4.1 only.

#include "vector/kernels/TWLSSE41.h"

#include "vector/kernels/TWLKernelControl.h"
#include "vector/kernels/shared/ElementwiseKernels.h"
#include "vector/kernels/shared/FilterKernels.h"
#include "vector/kernels/shared/Lanes128.h"
#include "vector/kernels/shared/TableKernels.h"

namespace
{
using Variant = TWLSSE41;
using LanesF = twlk::TWL_KERNEL_NAMESPACE::Lanes128<float>;
using LanesD = twlk::TWL_KERNEL_NAMESPACE::Lanes128<double>;
using LanesI = twlk::TWL_KERNEL_NAMESPACE::IntLanes128;

constexpr uint32_t kAlignment = 16;
constexpr uint32_t kLanesFloat = 4;
constexpr uint32_t kLanesDouble = 2;

// Block widths in vectors: vsAdd 8 floats / 8 doubles, vsMul 16 / 8,
// vsMulAdd 8 / 2.
constexpr int kVsAddBlockF = 2;
constexpr int kVsAddBlockD = 4;
constexpr int kVsMulBlockF = 4;
constexpr int kVsMulBlockD = 4;
constexpr int kVsMulAddBlockF = 2;
constexpr int kVsMulAddBlockD = 1;

// Table kernels: blocks of 16 floats / 8 doubles.
constexpr int kTableBlockF = 4;
constexpr int kTableBlockD = 4;
} // namespace

#include "vector/kernels/shared/VariantMembers.inc"
#include "vector/kernels/shared/ElementwiseMembers.inc"
#include "vector/kernels/shared/FilterMembers.inc"
