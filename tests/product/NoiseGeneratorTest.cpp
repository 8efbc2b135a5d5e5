// The tube noise generator against a scalar reference of its rule, and its
// reproducibility after seeding.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "product/TWLNoiseGenerator.h"
#include "tests/support/AllocationCounter.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

// Whether the selected kernel variant fuses a multiply-add into one rounding
// (1 + 2^-27 squared minus 1 + 2^-26 is 2^-54 fused, 0 otherwise).
bool kernelsFuseMultiplyAdd()
{
    const double a = 1.0 + 0x1p-27, c = -(1.0 + 0x1p-26);
    double out = 0.0;
    vTWL_simd->vsMulsAdd(&a, a, c, &out, 1);
    return out != 0.0;
}

// The rule written out one value at a time, with the standard MT19937. The
// generator's recurrence is chaotic, so the reference follows the selected
// variant's rounding of its multiply-add exactly.
class ReferenceNoise
{
public:
    ReferenceNoise(unsigned blockSize, uint32_t seed) : table(2 * blockSize), random(seed)
    {
        for (double& x : table)
            x = fresh();
    }

    std::vector<float> block(unsigned numSamples)
    {
        index = index + 1 == table.size() ? 0 : index + 1;
        table[index] = fresh();
        std::vector<float> out(numSamples);
        std::vector<float> f(2 * numSamples);
        for (unsigned k = 0; k < 2 * numSamples; ++k)
        {
            const double lcg = fused ? std::fma(table[k], 2147483629.0, 2147483587.0)
                                     : table[k] * 2147483629.0 + 2147483587.0;
            double y = lcg * 4.656612875245797e-10;
            table[k] = (y - std::trunc(y)) * 2147483647.0;
            f[k] = static_cast<float>(table[k]) + -1073741824.0f;
        }
        for (unsigned k = 0; k < numSamples; ++k)
            out[k] = (f[2 * k] + f[2 * k + 1]) * (9.313226e-13f * 0.5f);
        return out;
    }

private:
    double fresh()
    {
        const double low = random(), high = random();
        return (high * 4294967296.0 + low) * 0x1p-64 * 2147483647.0;
    }

    std::vector<double> table;
    const bool fused = kernelsFuseMultiplyAdd();
    std::mt19937 random;
    size_t index = 0;
};

TEST(NoiseGenerator, FollowsTheTableGeneratorRuleAcrossBlocksOfVaryingLength)
{
    for (uint32_t seed : {33333u, 0u, 4000000000u})
    {
        TWLNoiseGenerator noise(64);
        noise.seed(seed);
        ReferenceNoise reference(64, seed);
        TWLAudioBuffer<float> out(1, 64);
        for (unsigned numSamples : {64u, 1u, 17u, 64u, 63u, 64u, 5u})
        {
            {
                NoAllocationScope scope("noise block");
                noise.generate(out, numSamples);
            }
            const std::vector<float> expected = reference.block(numSamples);
            for (unsigned k = 0; k < numSamples; ++k)
            {
                ASSERT_NEAR(out.channels[0][k], expected[k], 1e-9f) << "seed " << seed << " sample " << k;
                ASSERT_LE(std::fabs(out.channels[0][k]), 0.001f);
            }
        }
    }
}

TEST(NoiseGenerator, ReseedingReproducesTheSequenceChannelByChannel)
{
    TWLNoiseGenerator noise(32);
    TWLAudioBuffer<float> first(2, 32), second(2, 32);
    noise.seed(12345);
    noise.generate(first, 32);
    noise.generate(first, 20);
    noise.seed(12345);
    noise.generate(second, 32);
    noise.generate(second, 20);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned k = 0; k < 20; ++k)
            ASSERT_EQ(first.channels[c][k], second.channels[c][k]);
    // Each channel is a fresh block.
    EXPECT_NE(first.channels[0][0], first.channels[1][0]);
}

} // namespace
