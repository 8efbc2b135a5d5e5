// The variant choice, CPU detection, control-register operations and the
// denormal guard.

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLCPUDetect.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/kernels/TWLAVX.h"
#include "vector/kernels/TWLAVX2FMA.h"
#include "vector/kernels/TWLAVX512F.h"
#include "vector/kernels/TWLAVXFMA.h"
#include "vector/kernels/TWLSSE41.h"
#include "vector/vTWL_dazftzSentry.h"

namespace
{

// Pins the choice at the borders between variants. Without FMA, level 9 drops to AVX, the same
// choice as levels 8 and 7, so the flag can matter more than the level. At level 6 it changes
// nothing, and level 4 gives None even with FMA.
TEST(VariantChoice, FollowsLevelAndFmaTable)
{
    struct Row
    {
        int level;
        bool fma;
        TWLVariant expected;
    };
    const Row rows[] = {
        {10, true, TWLVariant::AVX512F}, {9, true, TWLVariant::AVX512F}, {9, false, TWLVariant::AVX},
        {8, true, TWLVariant::AVX2FMA},  {8, false, TWLVariant::AVX},    {7, true, TWLVariant::AVXFMA},
        {7, false, TWLVariant::AVX},     {6, true, TWLVariant::SSE41},   {6, false, TWLVariant::SSE41},
        {5, false, TWLVariant::SSE41},   {4, true, TWLVariant::None},    {0, false, TWLVariant::None},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TWLChooseVariant(r.level, r.fma), r.expected) << r.level << (r.fma ? " with FMA" : "");

    // The caller owns the object GetSIMDFor returns, hence the unique_ptr. Where the table above
    // says None, as for level 4, the result is a null pointer.
    std::unique_ptr<TWLSIMD> best(GetSIMDFor(9, true));
    EXPECT_NE(best, nullptr);
    EXPECT_EQ(GetSIMDFor(4, true), nullptr);
}

TEST(VariantChoice, EveryLevelCreatesTheClassOfItsChoice)
{
    // Creating a variant runs none of its kernels, so this holds on any CPU.
    struct Row
    {
        int level;
        bool fma;
        const std::type_info& expected;
    };
    const Row rows[] = {
        {5, false, typeid(TWLSSE41)},   {6, true, typeid(TWLSSE41)},    {7, false, typeid(TWLAVX)},
        {8, false, typeid(TWLAVX)},     {9, false, typeid(TWLAVX)},     {7, true, typeid(TWLAVXFMA)},
        {8, true, typeid(TWLAVX2FMA)},  {9, true, typeid(TWLAVX512F)},  {10, true, typeid(TWLAVX512F)},
    };
    for (const Row& r : rows)
    {
        std::unique_ptr<TWLSIMD> k(GetSIMDFor(r.level, r.fma));
        // Has to stop the test here: typeid applied to a dereferenced null pointer throws
        // std::bad_typeid.
        ASSERT_NE(k, nullptr) << r.level;
        EXPECT_TRUE(typeid(*k) == r.expected) << r.level << (r.fma ? " with FMA" : "");
    }
}

// A CPU report with every feature up to AVX-512F enabled by the OS; each row
// takes features away.
TWLCPUDetect::Registers fullCpu()
{
    TWLCPUDetect::Registers r;
    // Above 7 and 0xD, so both leaves count as reported. Lowering it to 0xC, as a row below does,
    // hides leaf 0xD; lowering it to 6 hides both.
    r.maxLeaf = 0x16;
    r.leaf1Edx = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26);
    r.leaf1Ecx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 23) | (1u << 27) | (1u << 28) | (1u << 12);
    r.leaf7Ebx = (1u << 5) | (1u << 16);
    // 0xE7 has bits 0 to 2 and 5 to 7 set. The CPU offers these state components, and xcr0 says
    // that the OS enabled them. AVX needs bits 1 and 2, AVX-512 also bits 5 to 7, so the rows
    // below clear bits in either register.
    r.leafDEax = 0xE7;
    r.xcr0 = 0xE7;
    return r;
}

TEST(CPUDetect, LevelTableIncludingOsAndAvx512fChecks)
{
    struct Row
    {
        const char* what;
        std::function<void(TWLCPUDetect::Registers&)> change;
        int expected;
    };
    // A level counts only when the ones below it are reached too: without SSE3 the result is 2,
    // although the AVX2 and AVX-512F bits are still set.
    const Row rows[] = {
        {"everything", [](auto&) {}, 9},
        {"no CPUID leaves", [](auto& r) { r.maxLeaf = 0; }, 0},
        {"no SSE", [](auto& r) { r.leaf1Edx &= ~(1u << 25); }, 0},
        {"no SSE2", [](auto& r) { r.leaf1Edx &= ~(1u << 26); }, 1},
        {"no SSE3", [](auto& r) { r.leaf1Ecx &= ~(1u << 0); }, 2},
        {"no SSSE3", [](auto& r) { r.leaf1Ecx &= ~(1u << 9); }, 3},
        {"no SSE4.1", [](auto& r) { r.leaf1Ecx &= ~(1u << 19); }, 4},
        {"no POPCNT", [](auto& r) { r.leaf1Ecx &= ~(1u << 23); }, 5},
        {"no OSXSAVE", [](auto& r) { r.leaf1Ecx &= ~(1u << 27); }, 6},
        {"OS does not save AVX state", [](auto& r) { r.xcr0 = 0x3; }, 6},
        {"no AVX", [](auto& r) { r.leaf1Ecx &= ~(1u << 28); }, 6},
        {"no AVX2", [](auto& r) { r.leaf7Ebx &= ~(1u << 5); }, 7},
        {"leaf 7 not reported", [](auto& r) { r.maxLeaf = 6; }, 7},
        {"no AVX-512 state components", [](auto& r) { r.leafDEax = 0x7; }, 8},
        {"AVX-512 state but no AVX512F", [](auto& r) { r.leaf7Ebx &= ~(1u << 16); }, 8},
        {"OS does not save ZMM state", [](auto& r) { r.xcr0 = 0x7; }, 8},
        {"OS saves opmask but not upper ZMM", [](auto& r) { r.xcr0 = 0x27; }, 8},
        {"leaf 0xD not reported", [](auto& r) { r.maxLeaf = 0xC; }, 8},
    };
    for (const Row& row : rows)
    {
        TWLCPUDetect::Registers r = fullCpu();
        row.change(r);
        EXPECT_EQ(TWLCPUDetect::levelFor(r), row.expected) << row.what;
    }
}

TEST(CPUDetect, DetectedLevelMatchesWhatTheSystemReports)
{
    __builtin_cpu_init();
    int expected = 0;
    if (__builtin_cpu_supports("sse4.1"))
        expected = 5;
    // Level 6 takes both features: the table above gives 5 when POPCNT alone is missing. Comparing
    // with the level reached so far keeps the ladder free of gaps.
    if (expected == 5 && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt"))
        expected = 6;
    // __builtin_cpu_supports reports AVX and AVX-512F only where the OS saves their state.
    if (expected == 6 && __builtin_cpu_supports("avx"))
        expected = 7;
    if (expected == 7 && __builtin_cpu_supports("avx2"))
        expected = 8;
    if (expected == 8 && __builtin_cpu_supports("avx512f"))
        expected = 9;
    EXPECT_EQ(TWLCPUDetect::instrset_detect(), expected);
    EXPECT_EQ(TWLCPUDetect::hasFMA3(), expected >= 7 && __builtin_cpu_supports("fma"));
}

TEST(VariantChoice, ReselectionOnlyInstallsWhatTheCpuRuns)
{
    const int level = TWLCPUDetect::instrset_detect();
    ASSERT_GE(level, 5);

    EXPECT_TRUE(vTWL_vSSETestInit(5, false));
    EXPECT_EQ(vTWL_alignment(), 16u);
    EXPECT_TRUE(typeid(*vTWL_simd) == typeid(TWLSSE41));

    // A refused request has to leave the installed object in place, so the address is compared and
    // not just the type.
    const TWLSIMD* before = vTWL_simd.get();
    EXPECT_FALSE(vTWL_vSSETestInit(4, false)) << "no variant below SSE4.1";
    EXPECT_EQ(vTWL_simd.get(), before);
    if (level < 9)
    {
        EXPECT_FALSE(vTWL_vSSETestInit(9, true));
        EXPECT_EQ(vTWL_simd.get(), before);
    }
    if (!TWLCPUDetect::hasFMA3())
    {
        EXPECT_FALSE(vTWL_vSSETestInit(7, true));
    }

    EXPECT_TRUE(vTWL_wrapperReset());
    std::unique_ptr<TWLSIMD> best(GetSIMDFor(level, TWLCPUDetect::hasFMA3()));
    EXPECT_TRUE(typeid(*vTWL_simd) == typeid(*best));
    EXPECT_EQ(vTWL_alignment(), best->getAlignment());
}

TEST(VariantChoice, LoadTimeChoiceAndForcedLevelsPickTheirOwnVariant)
{
    const int level = TWLCPUDetect::instrset_detect();
    const bool fma = TWLCPUDetect::hasFMA3();
    // Level 9 without FMA3 would choose AVX, so both are needed. A CPU that gets past this can
    // also run every row of the table below.
    if (level < 9 || !fma)
        GTEST_SKIP() << "needs a CPU with AVX-512F and FMA3";
    ASSERT_TRUE(vTWL_wrapperReset());
    EXPECT_TRUE(typeid(*vTWL_simd) == typeid(TWLAVX512F)) << "load-time choice";
    EXPECT_EQ(vTWL_alignment(), 64u);

    struct Row
    {
        int level;
        bool fma;
        const std::type_info& expected;
    };
    const Row rows[] = {
        {9, true, typeid(TWLAVX512F)},  {8, true, typeid(TWLAVX2FMA)}, {7, true, typeid(TWLAVXFMA)},
        {9, false, typeid(TWLAVX)},     {7, false, typeid(TWLAVX)},    {5, false, typeid(TWLSSE41)},
    };
    for (const Row& r : rows)
    {
        EXPECT_TRUE(vTWL_vSSETestInit(r.level, r.fma));
        EXPECT_TRUE(typeid(*vTWL_simd) == r.expected) << "level " << r.level;
    }
    EXPECT_TRUE(vTWL_wrapperReset());
}

// A thread keeps calling kernels through vTWL_simd while the main thread
// re-selects the variant over and over: the replaced objects must stay alive
// for the calls still running on them, and every call must compute right.
TEST(VariantChoice, ReselectionWhileAnotherThreadCallsKernels)
{
    const int level = TWLCPUDetect::instrset_detect();
    const bool fma = TWLCPUDetect::hasFMA3();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread caller([&] {
        // 67 is four vectors of 16 lanes plus 3, so a remainder is left at widths 4, 8 and 16. The
        // values keep the arithmetic exact: each product is 3 and the sum is 67 * 3 = 201,
        // whichever variant computes it and in whatever order.
        std::vector<float> a(67, 1.5f), b(67, 2.0f), out(67);
        while (!stop.load(std::memory_order_relaxed))
        {
            vTWL_simd->vMul(a.data(), b.data(), out.data(), 67);
            float sum = 0;
            vTWL_simd->dotProduct(a.data(), b.data(), &sum, 67);
            for (float y : out)
                wrong += y != 3.0f;
            wrong += sum != 201.0f;
        }
    });
    const int levels[] = {5, 7, 8, 9};
    // Up to 300 * 4 = 1200 replacements. Levels above the CPU's are skipped and FMA is asked for
    // from level 7 on, so on a CPU with AVX the class keeps changing while the caller may be
    // inside a kernel.
    for (int round = 0; round < 300; ++round)
        for (int l : levels)
            if (l <= level)
                vTWL_vSSETestInit(l, fma && l >= 7);
    // The order matters: destroying a std::thread before join ends the program, so nothing between
    // its creation and here may return early, as a failing ASSERT would. join also makes the
    // caller's last counts visible.
    stop = true;
    caller.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(vTWL_wrapperReset());
}

class VariantQueries : public ::testing::TestWithParam<VariantUnderTest>
{
};

TEST_P(VariantQueries, AlignmentAndLaneCounts)
{
    struct Expected
    {
        uint32_t alignment, floats, doubles;
    };
    const std::map<std::string, Expected> table = {{"TWLSSE41", {16, 4, 2}},  {"TWLAVX", {32, 8, 4}},
                                                   {"TWLAVXFMA", {32, 8, 4}}, {"TWLAVX2FMA", {32, 8, 4}},
                                                   {"TWLAVX512F", {64, 16, 8}}};
    const TWLSIMD& k = *GetParam().simd;
    // at() throws for a name without a row, so a new variant has to be added to the table as well.
    const Expected e = table.at(GetParam().name);
    EXPECT_EQ(k.getAlignment(), e.alignment);
    EXPECT_EQ(k.getNumParallel(static_cast<const float*>(nullptr)), e.floats);
    EXPECT_EQ(k.getNumParallel(static_cast<const double*>(nullptr)), e.doubles);

    // Aligned for the widest variant, so the same array serves all of them. An offset of 8 bytes
    // suits a double, yet falls short of the 16 bytes the narrowest variant asks for.
    alignas(64) static float storage[32];
    EXPECT_TRUE(k.getIsAligned(static_cast<const float*>(nullptr)));
    EXPECT_TRUE(k.getIsAligned(storage));
    EXPECT_FALSE(k.getIsAligned(storage + 2)); // 8 bytes past an aligned address
    EXPECT_FALSE(k.getIsAligned(reinterpret_cast<const double*>(storage + 2)));
}

// Restores the thread's MXCSR however a test leaves it.
struct CsrRestore
{
    // Taken at construction, so the object has to be declared before the test's first write to
    // MXCSR.
    uint32_t saved = _mm_getcsr();
    ~CsrRestore() { _mm_setcsr(saved); }
};

TEST_P(VariantQueries, ControlRegisterOperations)
{
    const TWLSIMD& k = *GetParam().simd;
    CsrRestore restore;
    _mm_setcsr(0x1F80); // default: all exceptions masked, round to nearest, DAZ and FTZ off

    EXPECT_EQ(k.getDAZFTZMask(), 0x8040);
    EXPECT_EQ(k.getCSR(), 0x1F80);

    k.setCSR(k.getCSR());
    EXPECT_EQ(k.getCSR(), 0x1F80);

    // Done twice in both directions because setting and clearing must be idempotent: 0x1F80 |
    // 0x8040 = 0x9FC0 stays 0x9FC0, where flipping the bits would bring back 0x1F80.
    k.setDAZFTZ(true);
    EXPECT_EQ(k.getCSR(), 0x1F80 | 0x8040);
    k.setDAZFTZ(true);
    EXPECT_EQ(k.getCSR(), 0x1F80 | 0x8040);
    k.setDAZFTZ(false);
    EXPECT_EQ(k.getCSR(), 0x1F80);
    k.setDAZFTZ(false);
    EXPECT_EQ(k.getCSR(), 0x1F80);

    k.setCSR(k.getCSR() | k.getDAZFTZMask());
    EXPECT_EQ(k.getCSR(), 0x1F80 | 0x8040);

    // Sets bit 15, the sign bit of a 16-bit value: widened with its sign this would read as -1,
    // zero-extended it is 65535. The exception mask bits are set too, so nothing traps.
    _mm_setcsr(0xFFFF);
    EXPECT_GT(k.getCSR(), 0) << "zero-extended, never negative";
}

// The list is built when the tests are registered, so a CPU without AVX-512F has no TWLAVX512F
// tests instead of skipped ones.
INSTANTIATE_TEST_SUITE_P(Variants, VariantQueries, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

TEST(DenormalGuard, SetsAndRestoresTheWholeRegister)
{
    CsrRestore restore;
    _mm_setcsr(0x1F80);
    {
        vTWL_dazftzSentry guard;
        EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x8040u);
        std::fesetround(FE_UPWARD); // changed inside the scope: undone at its end
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    std::fesetround(FE_TONEAREST); // the x87 control word is not part of MXCSR
}

TEST(DenormalGuard, RestoresWhenAnExceptionLeavesTheScope)
{
    CsrRestore restore;
    _mm_setcsr(0x1F80);
    try
    {
        vTWL_dazftzSentry guard;
        throw std::runtime_error("leaving");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
}

TEST(DenormalGuard, WritesNothingWhenTheBitsAreAlreadySet)
{
    CsrRestore restore;
    // Both bits are on before the outer guard, so neither guard has anything to set. Had the inner
    // one written its saved value back, the rounding mode chosen inside it would be lost.
    _mm_setcsr(0x1F80 | 0x8040);
    {
        vTWL_dazftzSentry outer;
        {
            vTWL_dazftzSentry inner;
            std::fesetround(FE_TOWARDZERO);
        }
        EXPECT_EQ(std::fegetround(), FE_TOWARDZERO) << "a guard that changed nothing restores nothing";
    }
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    std::fesetround(FE_TONEAREST);
}

} // namespace
