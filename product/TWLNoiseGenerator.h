#pragma once

#include <cstdint>

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLRandom.h"
#include "vector/TWLArray.h"

// Faint white noise for the tube stage: a table of floating linear
// congruential generators, each advanced by one step per generated block, two
// of them averaged per output sample. Every block also refreshes one table
// entry from the random source, cycling through the whole table, so the
// sequence does not repeat with the table's period. Output lies within about
// +-0.001 at gain 1.
//
// The sequence depends on how the samples are split into blocks (each call
// advances the entries it uses by one step), and is reproduced exactly by
// seeding with the same value and generating the same block lengths.
//
// Sized at construction; seed and generate allocate, lock and throw nothing.
class TWLNoiseGenerator
{
public:
    // For blocks of up to blockSize samples; seeded with 33333.
    explicit TWLNoiseGenerator(unsigned blockSize);

    // Rebuilds the table from the random source seeded with s.
    void seed(uint32_t s);

    // One fresh block of numSamples (<= blockSize) samples into each channel of
    // target, channel after channel.
    void generate(TWLAudioBuffer<float>& target, unsigned numSamples);

    uint32_t blockSize;
    int32_t averagingMode = 1; // each output sample is the mean of two entries
    TWLRandom random;
    uint32_t valuesPerSample = 2;
    float scale = 9.313226e-13f; // the float nearest 0.001 x 2^-30
    float gain = 1.0f;
    uint32_t writeIndex = 0;
    // States of the generators, each in [0, 2147483647).
    TWLArray<double> table;
};
