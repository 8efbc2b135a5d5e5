// The portable interleaved/split complex conversions, on counts around the
// SSE2 block widths, with strides and guard elements.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vector/TWLPlatformVector.h"

namespace
{

// Holds no state; it exists so that each typed test is built once for float and once for double.
template <typename T>
class PlatformVector : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PlatformVector, Precisions);

// Splits interleaved pairs with ctoz, then joins the result again with ztoc. Each destination
// starts full of guards, so a missing write and a stray write both show up.
TYPED_TEST(PlatformVector, CtozAndZtocMoveEveryPairAndNothingElse)
{
    using T = TypeParam;
    // Cannot be mistaken for data: the real parts run from 1 to 11 and the imaginary parts go no
    // lower than -2.75.
    const T guard = T(-77);
    struct Strides
    {
        // Both strides count elements of T, not complex pairs: interleaved 2 means adjacent pairs,
        // and 4 leaves a gap of one pair.
        long interleaved, split;
    };
    for (Strides s : {Strides{2, 1}, Strides{4, 3}, Strides{2, 2}})
        for (unsigned n = 0; n <= 11; ++n)
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " strides " << s.interleaved << "/" << s.split);
            // At least two guards follow the last pair and one follows the last split element. The
            // vectors are also never empty, so data() can be passed for n = 0.
            const size_t interleavedSize = n * s.interleaved + 2, splitSize = n * s.split + 1;
            std::vector<T> interleaved(interleavedSize, guard);
            for (unsigned k = 0; k < n; ++k)
            {
                // Pair k holds k + 1 and -(k + 1) / 4, such as 3 and -0.75 for k = 2. Both are
                // exact in float, and no two pairs are alike, so a swapped or shifted pair is
                // noticed.
                interleaved[k * s.interleaved] = T(k + 1);
                interleaved[k * s.interleaved + 1] = -T(k + 1) / 4;
            }
            std::vector<T> re(splitSize, guard), im(splitSize, guard);
            TWLPlatformVector::ctoz(reinterpret_cast<const TWLComplex<T>*>(interleaved.data()), s.interleaved,
                                    TWLSplitComplex<T>{re.data(), im.data()}, s.split, n);
            for (size_t i = 0; i < splitSize; ++i)
            {
                // With split stride 3 and n = 2, only indices 0 and 3 are written. Index 6 is also
                // a multiple of 3, but 6 / 3 is not below n, so it must still hold the guard.
                const bool written = i % s.split == 0 && i / s.split < n;
                const T k = T(i / s.split + 1);
                ASSERT_EQ(re[i], written ? k : guard) << i;
                ASSERT_EQ(im[i], written ? -k / 4 : guard) << i;
            }

            std::vector<T> back(interleavedSize, guard);
            TWLPlatformVector::ztoc(TWLSplitComplex<T>{re.data(), im.data()}, s.split,
                                    reinterpret_cast<TWLComplex<T>*>(back.data()), s.interleaved, n);
            for (size_t i = 0; i < interleavedSize; ++i)
            {
                // With stride 4 the first two of every four elements form the pair and the other
                // two are gap. With stride 2 there is no gap, and the bound on n alone separates
                // data from guards.
                const bool written = i % s.interleaved < 2 && i / s.interleaved < n;
                ASSERT_EQ(back[i], written ? interleaved[i] : guard) << i;
            }
        }
}

} // namespace

namespace
{

TEST(PlatformVectorEngineRoutines, ConvertPairSumsAndRunningSumFollowTheirRules)
{
    // 0.1 has no exact float form, so the conversion has to round it. The fifth element lies
    // beyond the count of 4, and its target must keep the guard.
    const std::vector<double> d{1.0, 0.1, -3.5, 1e300, 2.0};
    std::vector<float> f(d.size(), -77.0f);
    TWLPlatformVector::convert(d.data(), f.data(), 4);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(f[i], static_cast<float>(d[i]));
    EXPECT_EQ(f[4], -77.0f);
    std::vector<double> back(4);
    // Widening keeps the rounded float value, so the expected result is double(0.1f) and not 0.1.
    TWLPlatformVector::convert(f.data(), back.data(), 3);
    EXPECT_EQ(back[1], double(0.1f));

    // The sums are 1 + 2, 3 + 4 and 5 + 6. Working in place is possible front to back, because
    // result i is stored no later than the pair it comes from, at 2i and 2i + 1.
    std::vector<float> pairs{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, -9.0f};
    TWLPlatformVector::addPairs(pairs.data(), pairs.data(), 3); // in place
    EXPECT_EQ(pairs, (std::vector<float>{3.0f, 7.0f, 11.0f, 4.0f, 5.0f, 6.0f, -9.0f}));

    // The start value goes into the first sum but is not stored itself: 1 + 0.5 = 1.5, then 1.75
    // and 1.875. The 99 lies past the count.
    std::vector<double> steps{0.5, 0.25, 0.125, 99.0};
    TWLPlatformVector::prefixSum(1.0, steps.data(), steps.data(), 3); // in place
    EXPECT_EQ(steps, (std::vector<double>{1.5, 1.75, 1.875, 99.0}));
    TWLPlatformVector::prefixSum(1.0, steps.data(), steps.data(), 0);
    EXPECT_EQ(steps[0], 1.5);
}

// The noise generator's one pass against the casts, offset, pair sums and
// scaling done one after the other, bit for bit, around the four-pair block
// and with the element after n untouched.
TEST(PlatformVectorEngineRoutines, NarrowPairSumsEqualTheirStepsOneAfterTheOther)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> state(0.0, 2147483647.0);
    const float offset = -1073741824.0f, scale = 4.656613e-13f;
    for (unsigned n = 0; n <= 13; ++n)
    {
        SCOPED_TRACE(n);
        // One element more than the 2n that are used, so the vector is not empty for n = 0.
        std::vector<double> in(2 * n + 1);
        for (double& x : in)
            x = state(rng);
        // Each input is narrowed before the offset is added in float, and this order affects the
        // bits. 1073741825 narrows to 1073741824, where floats are 128 apart, and the offset then
        // gives 0; adding in double first would give 1.
        std::vector<float> steps(2 * n);
        for (unsigned i = 0; i < 2 * n; ++i)
            steps[i] = static_cast<float>(in[i]) + offset;
        // After this call the first n elements hold the pair sums and the rest are leftovers, so
        // the comparison below reads only the first n.
        TWLPlatformVector::addPairs(steps.data(), steps.data(), n);
        std::vector<float> out(n + 1, -77.0f);
        TWLPlatformVector::narrowPairSums(in.data(), offset, scale, out.data(), n);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(out[i], steps[i] * scale) << i;
        EXPECT_EQ(out[n], -77.0f);
    }
}

} // namespace
