#include "dsp/TWLRandom.h"

namespace
{
constexpr unsigned kShift = 397;
constexpr uint32_t kTwist = 0x9908b0dfu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7fffffffu;
} // namespace

TWLRandom::TWLRandom(uint32_t s)
{
    seed(s);
}

void TWLRandom::seed(uint32_t s)
{
    state[0] = s;
    for (unsigned i = 1; i < kWords; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    position = 0;
}

uint32_t TWLRandom::next()
{
    // Twisting word i alone gives the table-at-once result: the words it reads
    // ahead (i + 1, i + 397) are still old exactly where the batch twist reads
    // old ones, and already new where it reads new ones.
    // The indices wrap by comparison: three divisions per draw cost more than
    // the twist itself, and the noise draws a few words every block.
    const unsigned i = position;
    const unsigned following = i + 1 == kWords ? 0 : i + 1;
    const unsigned ahead = i + kShift < kWords ? i + kShift : i + kShift - kWords;
    const uint32_t y = (state[i] & kUpperBit) | (state[following] & kLowerBits);
    uint32_t word = state[ahead] ^ (y >> 1) ^ ((y & 1u) ? kTwist : 0u);
    state[i] = word;
    position = following;

    word ^= word >> 11;
    word ^= (word << 7) & 0x9d2c5680u;
    word ^= (word << 15) & 0xefc60000u;
    word ^= word >> 18;
    return word;
}

double TWLRandom::uniform(double lo, double hi)
{
    const uint32_t u1 = next();
    const uint32_t u2 = next();
    const double sum = double(u2) * 4294967296.0 + double(u1);
    return lo + sum * 0x1p-64 * (hi - lo);
}

void TWLRandom::fillUniform(double* out, unsigned n, double lo, double hi)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = uniform(lo, hi);
}
