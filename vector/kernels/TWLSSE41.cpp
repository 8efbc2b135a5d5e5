// The TWLSSE41 variant. Compiled with -msse4.1 only.

#include "vector/kernels/TWLSSE41.h"

#include "vector/kernels/TWLKernelControl.h"
#include "vector/kernels/shared/ComparisonKernels.h"
#include "vector/kernels/shared/ComplexKernels.h"
#include "vector/kernels/shared/ElementwiseKernels.h"
#include "vector/kernels/shared/FilterKernels.h"
#include "vector/kernels/shared/Lanes128.h"
#include "vector/kernels/shared/ReductionKernels.h"
#include "vector/kernels/shared/ShapeKernels.h"
#include "vector/kernels/shared/TableKernels.h"

namespace
{
using Variant = TWLSSE41;
using LanesF = twlk::TWL_KERNEL_NAMESPACE::Lanes128<float>;
using LanesD = twlk::TWL_KERNEL_NAMESPACE::Lanes128<double>;
using LanesI = twlk::TWL_KERNEL_NAMESPACE::IntLanes128;
using NarrowF = LanesF;
using NarrowD = LanesD;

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

// One vector per block in vMidSide (kMidSideBlock) and in vClip,
// vThreshSignedConst and vSignSplit (kSelectBlock).
constexpr int kMidSideBlock = 1;
constexpr int kSelectBlock = 1;

// Vector accumulators of the reductions (one block = that many vectors):
// sumSq 4, dot products 2 in float and 4 in double, so a block is 16 floats
// or 8 doubles for sumSq and 8 elements for the dot products.
constexpr int kSumSqAccumulators = 4;
constexpr int kDotAccumulatorsF = 2;
constexpr int kDotAccumulatorsD = 4;

// Split-array zvMulAdd: blocks of 4 floats or 4 doubles.
constexpr int kZvMulAddBlockF = 1;
constexpr int kZvMulAddBlockD = 2;
// Table kernels: blocks of 16 floats / 8 doubles.
constexpr int kTableBlockF = 4;
constexpr int kTableBlockD = 4;
constexpr int kInterpQuadBlockF = 4;
constexpr int kInterpQuadBlockD = 4;

// FIR outputs after the last whole group take the vector tap groups too.
constexpr bool kFirSumsFromZero = false;
} // namespace

#include "vector/kernels/shared/VariantMembers.inc"
#include "vector/kernels/shared/ElementwiseMembers.inc"
#include "vector/kernels/shared/ReductionMembers.inc"
#include "vector/kernels/shared/ComparisonMembers.inc"
#include "vector/kernels/shared/ShapeMembers.inc"
#include "vector/kernels/shared/ComplexMembers.inc"
#include "vector/kernels/shared/FilterMembers.inc"
