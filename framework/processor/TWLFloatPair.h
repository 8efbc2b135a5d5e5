#pragma once

// Two floats in one 64-bit word, so that a pair (a value and what was derived
// from it) is stored and read by one atomic operation and never torn.

#include <cstdint>
#include <cstring>
#include <utility>

inline uint64_t packFloatPair(float first, float second)
{
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, &first, sizeof a);
    std::memcpy(&b, &second, sizeof b);
    return (uint64_t(a) << 32) | b;
}

inline std::pair<float, float> unpackFloatPair(uint64_t word)
{
    const uint32_t a = uint32_t(word >> 32);
    const uint32_t b = uint32_t(word);
    float first;
    float second;
    std::memcpy(&first, &a, sizeof first);
    std::memcpy(&second, &b, sizeof second);
    return {first, second};
}
