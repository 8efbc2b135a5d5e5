#pragma once

#include <array>
#include <cstdint>

// A seeded uniform random source behind a small virtual interface.
class TWLRandomGeneric
{
public:
    virtual ~TWLRandomGeneric() = default;
    virtual double uniform(double lo, double hi) = 0;
    virtual void fillUniform(double* out, unsigned n, double lo, double hi) = 0;
    virtual void seed(uint32_t s) = 0;
};

// MT19937: the same word sequence as std::mt19937 with the same seed, but
// each word is twisted when it is drawn, so no draw pays for regenerating the
// whole state table.
class TWLRandom : public TWLRandomGeneric
{
public:
    explicit TWLRandom(uint32_t s);

    // lo + (u2 x 2^32 + u1) x 2^-64 x (hi - lo) from two draws u1, u2, in
    // [lo, hi) up to the rounding of the double sum.
    double uniform(double lo, double hi) override;
    // out[i] := uniform(lo, hi), each through the virtual call.
    void fillUniform(double* out, unsigned n, double lo, double hi) override;
    // The standard initialisation: word 0 := s, word i := 1812433253 x
    // (word i-1 XOR (word i-1 >> 30)) + i; the next word drawn is word 0.
    void seed(uint32_t s) override;

    // The next tempered 32-bit word.
    uint32_t next();

private:
    static constexpr unsigned kWords = 624;
    static constexpr unsigned kShift = 397;
    static constexpr uint32_t kTwist = 0x9908b0dfu;
    static constexpr uint32_t kUpperBit = 0x80000000u;
    static constexpr uint32_t kLowerBits = 0x7fffffffu;
    std::array<uint32_t, kWords> state{};
    unsigned position = 0;
};

// Inline: the tube noise draws a few words every block, and at small blocks
// the calls cost as much as the twists.
inline uint32_t TWLRandom::next()
{
    // Twisting word i alone gives the table-at-once result: the words it reads
    // ahead (i + 1, i + 397) are still old exactly where the batch twist reads
    // old ones, and already new where it reads new ones.
    // The indices wrap by comparison: three divisions per draw cost more than
    // the twist itself.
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

inline double TWLRandom::uniform(double lo, double hi)
{
    const uint32_t u1 = next();
    const uint32_t u2 = next();
    const double sum = double(u2) * 4294967296.0 + double(u1);
    return lo + sum * 0x1p-64 * (hi - lo);
}
