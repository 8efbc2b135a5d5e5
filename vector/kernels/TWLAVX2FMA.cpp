// The TWLAVX2FMA variant. Compiled with -mavx2 -mfma only: 256-bit vectors for
// floating point and integers, every product followed by an addition fused.

#include "vector/kernels/TWLAVX2FMA.h"

#include "vector/kernels/TWLKernelControl.h"
#include "vector/kernels/shared/ComparisonKernels.h"
#include "vector/kernels/shared/ComplexKernels.h"
#include "vector/kernels/shared/ElementwiseKernels.h"
#include "vector/kernels/shared/FilterKernels.h"
#include "vector/kernels/shared/Lanes256.h"
#include "vector/kernels/shared/ReductionKernels.h"
#include "vector/kernels/shared/ShapeKernels.h"
#include "vector/kernels/shared/TableKernels.h"

namespace
{
using Variant = TWLAVX2FMA;
constexpr bool kUseFMA = true;
constexpr bool kUseAVX2 = true;
using LanesF = twlk::TWL_KERNEL_NAMESPACE::Lanes256<float, kUseFMA, kUseAVX2>;
using LanesD = twlk::TWL_KERNEL_NAMESPACE::Lanes256<double, kUseFMA, kUseAVX2>;
using LanesI = twlk::TWL_KERNEL_NAMESPACE::IntLanes256;
using NarrowF = LanesF;
using NarrowD = LanesD;
static_assert(LanesF::FMA && LanesD::FMA, "TWLAVX2FMA fuses its products");

constexpr uint32_t kAlignment = 32;
constexpr uint32_t kLanesFloat = 8;
constexpr uint32_t kLanesDouble = 4;

// Block widths in vectors: vsAdd 16 floats / 16 doubles, vsMul 32 / 16,
// vsMulAdd 16 / 4, vMidSide 16 / 8, vClip, vThreshSignedConst and vSignSplit
// 32 / 16.
constexpr int kVsAddBlockF = 2;
constexpr int kVsAddBlockD = 4;
constexpr int kVsMulBlockF = 4;
constexpr int kVsMulBlockD = 4;
constexpr int kVsMulAddBlockF = 2;
constexpr int kVsMulAddBlockD = 1;
constexpr int kMidSideBlock = 2;
constexpr int kSelectBlock = 4;

// Reduction accumulators: sumSq 4 (blocks of 32 floats / 16 doubles), dot
// products 2 in float and 4 in double (blocks of 16 elements).
constexpr int kSumSqAccumulators = 4;
constexpr int kDotAccumulatorsF = 2;
constexpr int kDotAccumulatorsD = 4;

// Split-array zvMulAdd: blocks of 8 floats or 8 doubles.
constexpr int kZvMulAddBlockF = 1;
constexpr int kZvMulAddBlockD = 2;

// Table kernels: vTabi, vTabiExtrp and vInterpQuad in blocks of 32 floats /
// 16 doubles.
constexpr int kTableBlockF = 4;
constexpr int kTableBlockD = 4;
constexpr int kInterpQuadBlockF = 4;
constexpr int kInterpQuadBlockD = 4;

// FIR sums start from +0: every output after the last whole group of outputs,
// and every output of a filter shorter than one vector, is the fused chain in
// tap order.
constexpr bool kFirSumsFromZero = true;
} // namespace

#include "vector/kernels/shared/VariantMembers.inc"
#include "vector/kernels/shared/ElementwiseMembers.inc"
#include "vector/kernels/shared/ReductionMembers.inc"
#include "vector/kernels/shared/ComparisonMembers.inc"
#include "vector/kernels/shared/ShapeMembers.inc"
#include "vector/kernels/shared/ComplexMembers.inc"
#include "vector/kernels/shared/FilterMembers.inc"
