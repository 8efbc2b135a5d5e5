// The TWLAVX512F variant. Compiled with -mavx512f -mfma only (no VL, BW or DQ):
// 512-bit bodies where they pay, and the 256-bit bodies of TWLAVX2FMA (with
// their 32-byte aligned copies) for the kernels that keep them.

#include "vector/kernels/TWLAVX512F.h"

#include "vector/kernels/TWLKernelControl.h"
#include "vector/kernels/shared/ComparisonKernels.h"
#include "vector/kernels/shared/ComplexKernels.h"
#include "vector/kernels/shared/ElementwiseKernels.h"
#include "vector/kernels/shared/FilterKernels.h"
#include "vector/kernels/shared/Lanes256.h"
#include "vector/kernels/shared/Lanes512.h"
#include "vector/kernels/shared/ReductionKernels.h"
#include "vector/kernels/shared/ShapeKernels.h"
#include "vector/kernels/shared/TableKernels.h"

namespace
{
using Variant = TWLAVX512F;
using LanesF = twlk::TWL_KERNEL_NAMESPACE::Lanes512<float>;
using LanesD = twlk::TWL_KERNEL_NAMESPACE::Lanes512<double>;
using LanesI = twlk::TWL_KERNEL_NAMESPACE::IntLanes256;
constexpr bool kUseFMA = true;
constexpr bool kUseAVX2 = true; // AVX-512F brings every AVX2 instruction
using NarrowF = twlk::TWL_KERNEL_NAMESPACE::Lanes256<float, kUseFMA, kUseAVX2>;
using NarrowD = twlk::TWL_KERNEL_NAMESPACE::Lanes256<double, kUseFMA, kUseAVX2>;
static_assert(NarrowF::FMA && NarrowD::FMA, "the 256-bit bodies of TWLAVX512F fuse their products");

constexpr uint32_t kAlignment = 64;
constexpr uint32_t kLanesFloat = 16;
constexpr uint32_t kLanesDouble = 8;

// Block widths in vectors: vsAdd 32 floats (512-bit) / 16 doubles (256-bit),
// vsMul 32 / 32 (512-bit), vsMulAdd 16 / 4 (256-bit), vMidSide 32 / 16
// (512-bit), vClip, vThreshSignedConst and vSignSplit 32 / 16 (256-bit).
constexpr int kVsAddBlockF = 2;
constexpr int kVsAddBlockD = 4;
constexpr int kVsMulBlockF = 2;
constexpr int kVsMulBlockD = 4;
constexpr int kVsMulAddBlockF = 2;
constexpr int kVsMulAddBlockD = 1;
constexpr int kMidSideBlock = 2;
constexpr int kSelectBlock = 4;

// Reduction accumulators: sumSq 4 of 256 bits (as TWLAVX2FMA), dot products 2
// in float and 4 in double of 512 bits (blocks of 32 elements), folded to 256
// bits before the lane sum.
constexpr int kSumSqAccumulators = 4;
constexpr int kDotAccumulatorsF = 2;
constexpr int kDotAccumulatorsD = 4;

// Split-array zvMulAdd: blocks of 16 floats or 16 doubles.
constexpr int kZvMulAddBlockF = 1;
constexpr int kZvMulAddBlockD = 2;

// Table kernels: vTabi and vTabiExtrp in blocks of 32 floats / 32 doubles
// (512-bit); vInterpQuad in blocks of 32 floats / 16 doubles (256-bit).
constexpr int kTableBlockF = 2;
constexpr int kTableBlockD = 4;
constexpr int kInterpQuadBlockF = 4;
constexpr int kInterpQuadBlockD = 4;

// FIR sums start from +0: every output after the last whole group of outputs,
// and every output of a filter shorter than one vector, is the fused chain in
// tap order (vConv in 256-bit groups, vDownsample in 512-bit ones).
constexpr bool kFirSumsFromZero = true;
} // namespace

#include "vector/kernels/shared/VariantMembers.inc"
#include "vector/kernels/shared/ElementwiseMembers.inc"
#include "vector/kernels/shared/ReductionMembers.inc"
#include "vector/kernels/shared/ComparisonMembers.inc"
#include "vector/kernels/shared/ShapeMembers.inc"
#include "vector/kernels/shared/ComplexMembers.inc"
#include "vector/kernels/shared/FilterMembers.inc"
