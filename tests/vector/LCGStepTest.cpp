// The fused generator step against the four kernel passes it replaces, on
// every variant the CPU runs: the states must agree bit for bit, also in the
// remainder and with a start that is not on a vector boundary.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLLCGStep.h"
#include "vector/TWLSIMDSelect.h"

namespace
{
constexpr double modulus = 2147483647.0;
constexpr double multiplier = 2147483629.0;
constexpr double increment = 2147483587.0;
constexpr double inverseModulus = 4.656612875245797e-10;

TEST(LCGStep, MatchesTheFourKernelPassesBitForBit)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> state(0.0, modulus);
    for (const VariantUnderTest& v : variantsUnderTest())
    {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(vTWL_vSSETestInit(v.level, v.fma));
        for (unsigned n : {0u, 1u, 7u, 8u, 17u, 67u, 1024u, 1031u})
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<double> expected(n + offset + 1);
                for (double& x : expected)
                    x = state(rng);
                // Integral states and zero take the exact paths of the fraction.
                if (n > 2)
                {
                    expected[offset] = 0.0;
                    expected[offset + 1] = 1.0;
                }
                std::vector<double> fused = expected;
                double* e = expected.data() + offset;
                vTWL_simd->vsMulsAdd(e, multiplier, increment, e, n);
                vTWL_simd->vsMul(e, inverseModulus, e, n);
                vTWL_simd->vFrac(e, e, n);
                vTWL_simd->vsMul(e, modulus, e, n);
                // Several steps in a row, as the generator runs them block after block.
                TWLLCGStep(fused.data() + offset, multiplier, increment, inverseModulus, modulus, n);
                EXPECT_TRUE(arraysMatch(expected.data(), fused.data(), unsigned(expected.size())));
                for (int step = 0; step < 3; ++step)
                {
                    vTWL_simd->vsMulsAdd(e, multiplier, increment, e, n);
                    vTWL_simd->vsMul(e, inverseModulus, e, n);
                    vTWL_simd->vFrac(e, e, n);
                    vTWL_simd->vsMul(e, modulus, e, n);
                    TWLLCGStep(fused.data() + offset, multiplier, increment, inverseModulus, modulus, n);
                }
                EXPECT_TRUE(arraysMatch(expected.data(), fused.data(), unsigned(expected.size())));
            }
    }
    vTWL_wrapperReset();
}
} // namespace
