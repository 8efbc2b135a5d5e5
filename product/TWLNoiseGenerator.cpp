#include "product/TWLNoiseGenerator.h"

#include <algorithm>

#include "vector/TWLEngineLoops.h"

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

void TWLNoiseGenerator::seed(uint32_t s)
{
    random.seed(s);
    random.fillUniform(table.data(), valuesPerSample * blockSize, 0.0, modulus);
    writeIndex = 0;
}

void TWLNoiseGenerator::generate(TWLAudioBuffer<float>& target, unsigned numSamples)
{
    // A few blocks a call, their entries refreshed and drawn first: each
    // block's refresh still comes just before its step, inside the call.
    constexpr uint32_t blocksPerCall = 4;
    const uint32_t tableSize = valuesPerSample * blockSize;
    unsigned int refreshed[blocksPerCall];
    double fresh[blocksPerCall];
    for (uint32_t first = 0; first < target.numChannels; first += blocksPerCall)
    {
        const uint32_t blocks = std::min(blocksPerCall, target.numChannels - first);
        for (uint32_t b = 0; b < blocks; ++b)
        {
            writeIndex = writeIndex + 1 == tableSize ? 0 : writeIndex + 1;
            refreshed[b] = writeIndex;
        }
        // Each fresh entry from two draws, the first the low word.
        random.fillUniform(fresh, blocks, 0.0, modulus);
        // Narrowed, centred, summed in pairs and scaled; the pair sums' factor
        // 0.5 is folded into the scale.
        TWLLCGNoiseBlocks(table.data(), refreshed, fresh, multiplier, increment, inverseModulus, modulus, centre,
                          gain * scale * 0.5f, target.channels.data() + first, blocks, numSamples);
    }
}
