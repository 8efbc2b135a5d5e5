// vPoly and vSortIndex of every variant the CPU runs: the polynomial bit for
// bit against its term order, counts outside the coefficient table, and the
// index sort with NaNs among the values.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

// s = c[count-1], p = x; then s = s + p c[count-1-j], p = p x: the constant
// first, each power by one more product (not Horner's scheme).
template <typename T>
T polyReference(T x, const T* c, unsigned count, bool fused)
{
    // The caller must pass count of at least 1, since count - 1 indexes the constant term. With c
    // = {2, -3, 0, 1} and x = 2, s goes 1, 1 + 2*0 = 1, 1 + 4*(-3) = -11, -11 + 8*2 = 5.
    T s = c[count - 1];
    T p = x;
    for (unsigned j = 1; j < count; ++j)
    {
        // A fused step rounds once and a plain one twice, so the last bits differ between the two.
        // The caller passes the variant's own fma flag, or the bit comparison would fail on
        // correct output.
        s = fused ? std::fma(p, c[count - 1 - j], s) : s + p * c[count - 1 - j];
        p = p * x;
    }
    return s;
}

// Elements kept behind the last output; they are compared before and after each vPoly call in
// checkPoly.
constexpr unsigned kGuard = 8;

// The kernels are called through the variant's own simd pointer, so no test here has to select a
// variant globally first.
class PolySortKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    // Compares vPoly with polyReference for each coefficient count, in place and out of place,
    // from both offsets and over all test sizes. The first mismatch ends the run because
    // ASSERT_TRUE returns.
    template <typename T>
    void checkPoly()
    {
        const VariantUnderTest& v = GetParam();
        for (unsigned count : {1u, 2u, 4u, 7u, 64u, 65u, 130u})
        {
            const std::vector<T> coeffs = finiteValues<T>(count, 7 + count);
            for (bool inPlace : {false, true})
                for (unsigned offset : {0u, 1u})
                    for (unsigned n : kernelTestSizes())
                    {
                        SCOPED_TRACE(::testing::Message() << "count=" << count << " n=" << n << " offset=" << offset
                                                          << (inPlace ? " in place" : ""));
                        // Inputs in [-4, 4] with specials, scaled so high powers stay finite.
                        std::vector<T> values = valuesWithSpecials<T>(n + offset + kGuard, 11 + n);
                        // The uniform values shrink from [-4, 4] to [-1, 1], so even x^129, the
                        // top power for 130 coefficients, stays within 1. Infinities and NaNs pass
                        // through the scaling unchanged.
                        for (T& x : values)
                            x = x * T(0.25);
                        // TWLArray storage is aligned, so offset 0 gives the kernel an aligned
                        // pointer and offset 1 a misaligned one. The copy below sets every element
                        // of in.
                        TWLArray<T> in(n + offset + kGuard, false), outStorage(n + offset + kGuard, T(7));
                        std::copy(values.begin(), values.end(), in.begin());
                        T* out = inPlace ? in.data() + offset : outStorage.data() + offset;
                        // The reference is computed before the kernel runs, because an in-place
                        // call overwrites the inputs it reads.
                        std::vector<T> expected(n);
                        for (unsigned i = 0; i < n; ++i)
                            expected[i] = polyReference(in[offset + i], coeffs.data(), count, v.fma);
                        // The elements after the output are saved rather than compared with 7: in
                        // place they are input values.
                        const std::vector<T> guard(out + n, out + n + kGuard);

                        v.simd->vPoly(in.data() + offset, coeffs.data(), count, out, n);
                        ASSERT_TRUE(arraysMatch(expected.data(), out, n));
                        ASSERT_TRUE(arraysMatch(guard.data(), out + n, kGuard)) << "wrote past n-1";
                    }
        }
    }
};

TEST_P(PolySortKernels, FloatPolyAddsTermsFromTheConstantUp)
{
    checkPoly<float>();
}

TEST_P(PolySortKernels, DoublePolyAddsTermsFromTheConstantUp)
{
    checkPoly<double>();
}

// The inputs are small binary fractions, so every term and sum is exact. The same expected values
// therefore hold with and without fused products, and plain equality is enough.
TEST_P(PolySortKernels, PolyKnownValuesAndEmptyCoefficientList)
{
    const TWLSIMD& k = *GetParam().simd;
    const std::vector<float> x = {-2.0f, -0.5f, 0.0f, 0.75f, 1.5f, 3.0f, 10.0f, -7.0f, 0.125f};
    const unsigned n = unsigned(x.size());
    std::vector<float> out(n);

    // Coefficients run from the highest power down, so {1, 0, 0, 0} is x^3 and the last element is
    // the constant.
    const float cube[] = {1, 0, 0, 0};
    k.vPoly(x.data(), cube, 4, out.data(), n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(out[i], x[i] * x[i] * x[i]) << x[i];

    // The zero coefficients cancel the powers only because every x is finite; an infinite or NaN x
    // would turn the result into NaN.
    const float constant[] = {0, 0, 0, 5};
    k.vPoly(x.data(), constant, 4, out.data(), n);
    for (float y : out)
        EXPECT_EQ(y, 5.0f);

    // count 1: c[0] everywhere, x not used (a NaN x still gives c[0]).
    std::vector<float> withNaN = x;
    withNaN[2] = std::numeric_limits<float>::quiet_NaN();
    const float single[] = {-3.5f};
    k.vPoly(withNaN.data(), single, 1, out.data(), n);
    for (float y : out)
        EXPECT_EQ(y, -3.5f);

    // count 0: no polynomial, nothing written (and no coefficient read).
    std::vector<float> untouched(n, 42.0f);
    k.vPoly(x.data(), nullptr, 0, untouched.data(), n);
    for (float y : untouched)
        EXPECT_EQ(y, 42.0f);

    // Out over in, as the smoothers use it.
    std::vector<double> io = {0.5, -1.0, 2.0, 0.25, 3.0};
    // For x = -1 the terms from the constant up give 1 + 0 - 3 - 2 = -4, and for x = 0.25 they
    // give 1 - 0.1875 + 0.03125 = 0.84375.
    const double cubic[] = {2.0, -3.0, 0.0, 1.0}; // 2x^3 - 3x^2 + 1
    k.vPoly(io.data(), cubic, 4, io.data(), 5);
    const double want[] = {0.5, -4.0, 5.0, 0.84375, 28.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(io[i], want[i]) << i;
}

// Numbers ordered, then every NaN; the result is a permutation of 0..n-1.
template <typename T>
::testing::AssertionResult sortedWithNaNsLast(const std::vector<T>& values, const std::vector<int>& idx,
                                              bool ascending)
{
    // A sorted copy must read 0, 1, 2 and so on, which rejects duplicates, gaps and indices out of
    // range: {0, 2, 2} fails at position 1. This check has to come first, because the loop below
    // uses the indices to read values.
    std::vector<int> seen(idx);
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != int(i))
            return ::testing::AssertionFailure() << "not a permutation of 0.." << seen.size() - 1;
    // Stays set from the first NaN on, so a number found later is an error in either direction.
    bool inNaNs = false;
    for (size_t i = 0; i < idx.size(); ++i)
    {
        const T x = values[idx[i]];
        if (std::isnan(x))
        {
            inNaNs = true;
            continue;
        }
        if (inNaNs)
            return ::testing::AssertionFailure() << "number " << x << " after a NaN at " << i;
        // Only a strict inversion fails. Equal neighbours pass in both directions, so the kernel
        // is free to return ties in any order.
        if (i > 0 && !std::isnan(values[idx[i - 1]]) && (ascending ? x < values[idx[i - 1]] : x > values[idx[i - 1]]))
            return ::testing::AssertionFailure() << "out of order at " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST_P(PolySortKernels, SortIndexOrdersValues)
{
    const TWLSIMD& k = *GetParam().simd;
    const float three[] = {3, 1, 2};
    // 9 is no valid index here, so an entry the kernel leaves unwritten fails the comparison.
    int idx[3] = {9, 9, 9};
    k.vSortIndex(three, idx, 3, true);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{1, 2, 0}));
    k.vSortIndex(three, idx, 3, false);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{0, 2, 1}));
    // A sort of one element may write only one[0], and a sort of none must leave one[1] at 77.
    int one[2] = {5, 77};
    k.vSortIndex(three, one, 1, true);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 77);
    k.vSortIndex(three, one + 1, 0, true);
    EXPECT_EQ(one[1], 77);

    std::mt19937 rng(5);
    for (unsigned n : {2u, 15u, 16u, 17u, 100u, 1000u})
        for (bool ascending : {true, false})
        {
            std::vector<double> values(n);
            // The values are whole numbers from -25 to 24, so 1000 elements must contain many
            // ties.
            for (double& x : values)
                x = double(rng() % 50) - 25.0; // many equal values
            std::vector<int> order(n, -1);
            k.vSortIndex(values.data(), order.data(), n, ascending);
            EXPECT_TRUE(sortedWithNaNsLast(values, order, ascending)) << n;
        }
}

// NaNs would break the comparator's strict weak ordering, which lets an
// introspective sort run past the array; they sort after every number.
TEST_P(PolySortKernels, SortIndexPutsNaNsLastInBothDirections)
{
    const TWLSIMD& k = *GetParam().simd;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (unsigned n : {3u, 17u, 64u, 1000u, 5000u})
        for (int nanEvery : {1, 2, 7})
            for (bool ascending : {true, false})
            {
                std::vector<float> values = valuesWithSpecials<float>(n, n + nanEvery);
                // nanEvery = 1 makes every element NaN, leaving only the permutation to check. The
                // sign alternates from one placed NaN to the next, so an order based on the sign
                // bit would put some of them first.
                for (unsigned i = 0; i < n; i += nanEvery)
                    values[i] = (i / nanEvery) % 2 ? -nan : nan;
                // The extra element detects a write past n - 1. It is removed afterwards, as the
                // permutation check would reject its -1.
                std::vector<int> order(n + 1, -1);
                k.vSortIndex(values.data(), order.data(), n, ascending);
                EXPECT_EQ(order[n], -1) << "wrote past n-1";
                order.pop_back();
                EXPECT_TRUE(sortedWithNaNsLast(values, order, ascending)) << n << " NaN every " << nanEvery;
            }
    // The numbers -1, 0 and 2 sit at indices 3, 4 and 1. Only the first three results are
    // compared, since the order of the two NaN indices is not fixed.
    const float mixed[] = {nan, 2, nan, -1, 0};
    int idx[5];
    k.vSortIndex(mixed, idx, 5, true);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{3, 4, 1}));
    k.vSortIndex(mixed, idx, 5, false);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{1, 4, 3}));
}

INSTANTIATE_TEST_SUITE_P(Variants, PolySortKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
