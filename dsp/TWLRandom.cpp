#include "dsp/TWLRandom.h"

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

void TWLRandom::fillUniform(double* out, unsigned n, double lo, double hi)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = uniform(lo, hi);
}
