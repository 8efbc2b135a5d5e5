#include "product/TWLNoiseGenerator.h"

#include "vector/TWLEngineLoops.h"
#include "vector/TWLPlatformVector.h"

namespace
{
// The generators' modulus, multiplier and increment, and 1 / modulus.
constexpr double modulus = 2147483647.0;
constexpr double multiplier = 2147483629.0;
constexpr double increment = 2147483587.0;
constexpr double inverseModulus = 4.656612875245797e-10;
// Centres the entries (0 .. 2^31) on 0.
constexpr float centre = -1073741824.0f;
} // namespace

TWLNoiseGenerator::TWLNoiseGenerator(unsigned blockSizeIn)
    : blockSize(blockSizeIn), random(33333), table(2 * blockSizeIn, true)
{
    seed(33333);
}

double TWLNoiseGenerator::freshEntry()
{
    // The first draw is the low word, the second the high word.
    return random.uniform(0.0, modulus);
}

void TWLNoiseGenerator::seed(uint32_t s)
{
    random.seed(s);
    for (uint32_t i = 0; i < valuesPerSample * blockSize; ++i)
        table[i] = freshEntry();
    writeIndex = 0;
}

void TWLNoiseGenerator::generate(TWLAudioBuffer<float>& target, unsigned numSamples)
{
    const uint32_t tableSize = valuesPerSample * blockSize;
    const unsigned m = valuesPerSample * numSamples;
    double* x = table.data();
    for (uint32_t c = 0; c < target.numChannels; ++c)
    {
        writeIndex = writeIndex + 1 == tableSize ? 0 : writeIndex + 1;
        table[writeIndex] = freshEntry();

        TWLLCGStep(x, multiplier, increment, inverseModulus, modulus, m);

        // Narrowed, centred, summed in pairs and scaled in one pass; the pair
        // sums' factor 0.5 is folded into the scale.
        TWLPlatformVector::narrowPairSums(x, centre, gain * scale * 0.5f, target.channels[c], numSamples);
    }
}
