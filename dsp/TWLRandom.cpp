#include "dsp/TWLRandom.h"

#include <emmintrin.h> // SSE2: the x86-64 baseline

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
    drawn = kBatch;
}

void TWLRandom::twistBatch()
{
    // Twisting words i .. i + 3 side by side gives the table-at-once result:
    // each reads the old words after it (i + 1 .. i + 4) and, 397 on, old words
    // up to the table's end and new ones after the wrap, exactly as the batch
    // twist does; word 623 reads the new word 0. Only the batches whose reads
    // wrap gather their words one by one.
    const unsigned i = position;
    const auto word = [this](unsigned k) { return static_cast<int>(state[k < kWords ? k : k - kWords]); };
    const auto at = [this](unsigned k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + k)); };
    const __m128i current = at(i);
    const __m128i following =
        i + kBatch < kWords ? at(i + 1) : _mm_setr_epi32(word(i + 1), word(i + 2), word(i + 3), word(i + 4));
    const unsigned a = i + kShift;
    const __m128i ahead = a + kBatch <= kWords ? at(a)
                          : a >= kWords       ? at(a - kWords)
                                              : _mm_setr_epi32(word(a), word(a + 1), word(a + 2), word(a + 3));
    const __m128i y = _mm_or_si128(_mm_and_si128(current, _mm_set1_epi32(static_cast<int>(kUpperBit))),
                                   _mm_and_si128(following, _mm_set1_epi32(static_cast<int>(kLowerBits))));
    // kTwist where y is odd: the low bit spread over the word.
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
    __m128i w = _mm_xor_si128(_mm_xor_si128(ahead, _mm_srli_epi32(y, 1)),
                              _mm_and_si128(odd, _mm_set1_epi32(static_cast<int>(kTwist))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + i), w);
    position = i + kBatch == kWords ? 0 : i + kBatch;

    w = _mm_xor_si128(w, _mm_srli_epi32(w, 11));
    w = _mm_xor_si128(w, _mm_and_si128(_mm_slli_epi32(w, 7), _mm_set1_epi32(static_cast<int>(0x9d2c5680u))));
    w = _mm_xor_si128(w, _mm_and_si128(_mm_slli_epi32(w, 15), _mm_set1_epi32(static_cast<int>(0xefc60000u))));
    w = _mm_xor_si128(w, _mm_srli_epi32(w, 18));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(batch.data()), w);
    drawn = 0;
}

void TWLRandom::fillUniform(double* out, unsigned n, double lo, double hi)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = uniform(lo, hi);
}
