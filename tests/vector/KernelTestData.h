#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

// Inputs and counts shared by the kernel tests.

// A value no kernel produces from the test inputs, placed after the outputs
// to catch writes past element n - 1, and the special values by name.
template <typename T>
constexpr T kGuardValue = T(-1234.5);
template <typename T>
const T kNaN = std::numeric_limits<T>::quiet_NaN();
template <typename T>
const T kInf = std::numeric_limits<T>::infinity();

// Every count from 0 to 67 (one below, at and above each block width of
// every variant) and a few large odd counts.
inline std::vector<unsigned> kernelTestSizes()
{
    std::vector<unsigned> sizes;
    for (unsigned n = 0; n <= 67; ++n)
        sizes.push_back(n);
    for (unsigned n : {255u, 1023u, 4099u})
        sizes.push_back(n);
    return sizes;
}

// Mostly ordinary values in [-4, 4], with NaNs, signed zeros, infinities,
// denormals and extreme values mixed in.
template <typename T>
std::vector<T> valuesWithSpecials(size_t count, uint32_t seed)
{
    using L = std::numeric_limits<T>;
    const T specials[] = {L::quiet_NaN(), -L::quiet_NaN(), T(0), T(-0.0), L::infinity(), -L::infinity(),
                          L::denorm_min(), -L::denorm_min() * 3, L::max(), L::min(), T(1), T(-1)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> uniform(T(-4), T(4));
    std::uniform_int_distribution<int> pick(0, 15);
    std::vector<T> v(count);
    for (auto& x : v)
    {
        const int p = pick(rng);
        x = p < int(std::size(specials)) && pick(rng) < 3 ? specials[p] : uniform(rng);
    }
    return v;
}

// Finite values of both signs spread over many binades, so that every sum's
// rounding depends on the order of its additions.
template <typename T>
std::vector<T> finiteValues(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> mantissa(T(-1), T(1));
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<T> v(count);
    for (auto& x : v)
        x = std::ldexp(mantissa(rng), exponent(rng));
    return v;
}

// x with its sign bit set or cleared (a NaN keeps its payload).
template <typename T>
T withSignBit(T x, bool set)
{
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits b;
    std::memcpy(&b, &x, sizeof b);
    const Bits sign = Bits(1) << (sizeof(T) * 8 - 1);
    b = set ? (b | sign) : (b & ~sign);
    std::memcpy(&x, &b, sizeof b);
    return x;
}
