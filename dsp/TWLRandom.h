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
// the state table is twisted four words at a time as they are needed, so no
// draw pays for regenerating the whole table.
class TWLRandom final : public TWLRandomGeneric
{
public:
    explicit TWLRandom(uint32_t s);

    // lo + (u2 x 2^32 + u1) x 2^-64 x (hi - lo) from two draws u1, u2, in
    // [lo, hi) up to the rounding of the double sum.
    double uniform(double lo, double hi) override;
    // out[i] := uniform(lo, hi), in one call.
    void fillUniform(double* out, unsigned n, double lo, double hi) override;
    // The standard initialisation: word 0 := s, word i := 1812433253 x
    // (word i-1 XOR (word i-1 >> 30)) + i; the next word drawn is word 0.
    void seed(uint32_t s) override;

    // The next tempered 32-bit word.
    uint32_t next();

private:
    static constexpr unsigned kWords = 624;
    static constexpr unsigned kShift = 397;
    static constexpr unsigned kBatch = 4; // one 128-bit vector of words
    static constexpr uint32_t kTwist = 0x9908b0dfu;
    static constexpr uint32_t kUpperBit = 0x80000000u;
    static constexpr uint32_t kLowerBits = 0x7fffffffu;
    // The next kBatch words twisted in the table and tempered into batch.
    void twistBatch();

    std::array<uint32_t, kWords> state{};
    // Where the next batch starts: a multiple of kBatch (kWords is one).
    unsigned position = 0;
    std::array<uint32_t, kBatch> batch{};
    unsigned drawn = kBatch;
};

// Inline: the tube noise draws a few words every block, and at small blocks
// a call per word costs as much as its share of a batch.
inline uint32_t TWLRandom::next()
{
    if (drawn == kBatch)
        twistBatch();
    return batch[drawn++];
}

inline double TWLRandom::uniform(double lo, double hi)
{
    const uint32_t u1 = next();
    const uint32_t u2 = next();
    const double sum = double(u2) * 4294967296.0 + double(u1);
    return lo + sum * 0x1p-64 * (hi - lo);
}
