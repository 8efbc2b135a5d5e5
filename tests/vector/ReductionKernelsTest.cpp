// The reductions of every variant the CPU runs, bit for bit against a scalar
// model of their accumulator layout: lanes of the variant's width, vector k
// of each block into accumulator k, accumulators combined in order, an
// adjacent pairwise horizontal sum, and the remainder summed apart.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

template <typename T>
T mulAdd(T a, T b, T c, bool fused)
{
    return fused ? std::fma(a, b, c) : a * b + c;
}

// (lane 0 + lane 1), (lane 2 + lane 3), ... then pairs of those, and so on:
// for four lanes (lane 2 + lane 3) + (lane 0 + lane 1). A 512-bit vector is
// first folded to 256 bits: lane l + lane (l + half).
template <typename T>
T horizontalSum(std::vector<T> lanes)
{
    if (lanes.size() * sizeof(T) == 64)
    {
        const size_t half = lanes.size() / 2;
        for (size_t l = 0; l < half; ++l)
            lanes[l] = lanes[l] + lanes[l + half];
        lanes.resize(half);
    }
    while (lanes.size() > 1)
    {
        std::vector<T> pairs;
        for (size_t i = 0; i < lanes.size(); i += 2)
            pairs.push_back(lanes[i] + lanes[i + 1]);
        lanes = pairs;
    }
    return lanes[0];
}

// The accumulator scheme of one variant: `lanes` lanes per vector, `accumulators`
// vectors per block, products fused or not.
struct Scheme
{
    unsigned lanes;
    unsigned accumulators;
    bool fused;

    unsigned block() const { return lanes * accumulators; }
    unsigned blocked(unsigned n) const { return n - n % block(); }

    // step(acc, i) adds element i into acc; returns H(((A0 + A1) + A2) + ...).
    template <typename T, class Step>
    T blockSum(unsigned n, Step step) const
    {
        std::vector<std::vector<T>> acc(accumulators, std::vector<T>(lanes, T(0)));
        for (unsigned b = 0; b < blocked(n); b += block())
            for (unsigned k = 0; k < accumulators; ++k)
                for (unsigned j = 0; j < lanes; ++j)
                    acc[k][j] = step(acc[k][j], b + k * lanes + j);
        std::vector<T> total = acc[0];
        for (unsigned k = 1; k < accumulators; ++k)
            for (unsigned j = 0; j < lanes; ++j)
                total[j] = total[j] + acc[k][j];
        return horizontalSum(total);
    }

    template <typename T>
    T mean(const T* x, unsigned n) const
    {
        const Scheme one{lanes, 1, fused};
        T s = one.blockSum<T>(n, [&](T acc, unsigned i) { return acc + x[i]; });
        for (unsigned i = one.blocked(n); i < n; ++i)
            s = s + x[i];
        return s / static_cast<T>(n);
    }

    template <typename T>
    T dot(const T* a, const T* b, unsigned n) const
    {
        const T s = blockSum<T>(n, [&](T acc, unsigned i) { return mulAdd(a[i], b[i], acc, fused); });
        if (blocked(n) == n)
            return s;
        T r = T(0);
        for (unsigned i = blocked(n); i < n; ++i)
            r = mulAdd(a[i], b[i], r, fused);
        return s + r;
    }
};

template <typename T>
unsigned lanesOf(const TWLSIMD& k)
{
    return fullLanes<T>(k);
}

// Four accumulators of the narrow body (mean and sumSq keep 256 bits in the
// 512-bit variant).
template <typename T>
Scheme sumSqScheme(const VariantUnderTest& v)
{
    return {narrowLanes<T>(*v.simd), 4, v.fma};
}

// Two float or four double accumulators: blocks of 2 * 4 floats, 4 * 2 doubles.
template <typename T>
Scheme dotScheme(const VariantUnderTest& v)
{
    return {lanesOf<T>(*v.simd), sizeof(T) == 4 ? 2u : 4u, v.fma};
}

class ReductionKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    template <typename T>
    void checkAll()
    {
        const VariantUnderTest& v = GetParam();
        const TWLSIMD& k = *v.simd;
        const Scheme sq = sumSqScheme<T>(v), dot = dotScheme<T>(v);
        const Scheme meanScheme{narrowLanes<T>(k), 1, v.fma};
        for (unsigned offset : {0u, 1u})
            for (unsigned n : kernelTestSizes())
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " offset=" << offset);
                const std::vector<T> values = finiteValues<T>(3 * (n + 1), 99 + n);
                // TWLArray storage is aligned: offset 0 takes the aligned path.
                TWLArray<T> storage(3 * (n + 1), false);
                std::copy(values.begin(), values.end(), storage.begin());
                const T* a = storage.data() + offset;
                const T* b = a + n;
                const T* c = b + n;

                T out = T(7), out2 = T(7);
                k.mean(a, &out, n);
                EXPECT_TRUE(sameBits(out, meanScheme.mean(a, n))) << "mean: " << bitsText(out);
                k.sumSq(a, &out, n);
                const T expectedSumSq = sq.dot(a, a, n);
                EXPECT_TRUE(sameBits(out, expectedSumSq)) << "sumSq: " << bitsText(out);
                k.meanSq(a, &out, n);
                EXPECT_TRUE(sameBits(out, expectedSumSq / static_cast<T>(n))) << "meanSq: " << bitsText(out);
                k.dotProduct(a, b, &out, n);
                EXPECT_TRUE(sameBits(out, dot.dot(a, b, n))) << "dotProduct: " << bitsText(out);
                k.dotProduct2(a, b, c, &out, &out2, n);
                EXPECT_TRUE(sameBits(out, dot.dot(a, c, n))) << "dotProduct2 out1: " << bitsText(out);
                EXPECT_TRUE(sameBits(out2, dot.dot(b, c, n))) << "dotProduct2 out2: " << bitsText(out2);
                if (HasFailure())
                    return;
            }
    }
};

TEST_P(ReductionKernels, FloatSumsFollowAccumulatorLayout)
{
    checkAll<float>();
}

TEST_P(ReductionKernels, DoubleSumsFollowAccumulatorLayout)
{
    checkAll<double>();
}

TEST_P(ReductionKernels, EmptyInputStoresZeroOrNaN)
{
    const TWLSIMD& k = *GetParam().simd;
    const float none[1] = {5.0f};
    float out = 7.0f, out2 = 7.0f;
    k.sumSq(none, &out, 0);
    EXPECT_TRUE(sameBits(out, 0.0f));
    out = 7.0f;
    k.dotProduct(none, none, &out, 0);
    EXPECT_TRUE(sameBits(out, 0.0f));
    out = 7.0f;
    k.dotProduct2(none, none, none, &out, &out2, 0);
    EXPECT_TRUE(sameBits(out, 0.0f) && sameBits(out2, 0.0f));
    k.mean(none, &out, 0);
    EXPECT_TRUE(std::isnan(out));
    out = 7.0f;
    k.meanSq(none, &out, 0);
    EXPECT_TRUE(std::isnan(out));

    const double noneD[1] = {5.0};
    double outD = 7.0;
    k.dotProduct(noneD, noneD, &outD, 0);
    EXPECT_TRUE(sameBits(outD, 0.0));
    k.meanSq(noneD, &outD, 0);
    EXPECT_TRUE(std::isnan(outD));
}

TEST_P(ReductionKernels, SumsTakeTheirFixedOrder)
{
    if (lanesOf<float>(*GetParam().simd) != 4)
        GTEST_SKIP() << "hand-computed sums of the 4-lane layout";
    const TWLSIMD& k = *GetParam().simd;

    const float oneToFive[] = {1, 2, 3, 4, 5};
    float out = 0;
    k.mean(oneToFive, &out, 5);
    EXPECT_EQ(out, 3.0f);

    // 4096^2 = 2^24, where float spacing is 2. In order the ones vanish
    // (2^24); summed exactly they give 2^24 + 16. The layout gives lane 0 =
    // 2^24 (its three ones lost), lanes 1-3 = 4 each, then (4 + 4) +
    // (2^24 + 4) = 2^24 + 12, and the seventeenth square added last rounds
    // 2^24 + 13 to even: 2^24 + 12.
    std::vector<float> seventeen(17, 1.0f);
    seventeen[0] = 4096.0f;
    k.sumSq(seventeen.data(), &out, 17);
    EXPECT_EQ(out, 16777228.0f);
    k.dotProduct(seventeen.data(), seventeen.data(), &out, 17);
    // Two accumulators of two blocks: lane 0 of A0 stays 2^24, then
    // (4 + 4) + (2^24 + 2 + 4) = 2^24 + 14, and 2^24 + 15 rounds to 2^24 + 16.
    EXPECT_EQ(out, 16777232.0f);
}

TEST_P(ReductionKernels, DotProduct2SharedOutputKeepsSecondSum)
{
    const TWLSIMD& k = *GetParam().simd;
    const std::vector<double> a(19, 2.0), b(19, 3.0), c(19, 0.5);
    double out = 0;
    k.dotProduct2(a.data(), b.data(), c.data(), &out, &out, 19);
    EXPECT_EQ(out, 28.5);
}

INSTANTIATE_TEST_SUITE_P(Variants, ReductionKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
