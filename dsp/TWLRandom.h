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
    std::array<uint32_t, kWords> state{};
    unsigned position = 0;
};
