#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// Bit-for-bit equality, with any NaN equal to any NaN (which operand's payload
// a two-NaN operation keeps is not part of any kernel's rule).
template <typename T>
bool sameBits(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(a) && std::isnan(b))
            return true;
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
std::string bitsText(T x)
{
    std::ostringstream s;
    s.precision(std::is_same_v<T, float> ? 9 : 17);
    s << x;
    if constexpr (std::is_floating_point_v<T>)
    {
        std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> bits;
        std::memcpy(&bits, &x, sizeof bits);
        s << " (0x" << std::hex << bits << ")";
    }
    return s.str();
}

// Compares n elements; reports the first mismatch only.
template <typename T>
::testing::AssertionResult arraysMatch(const T* expected, const T* actual, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        if (!sameBits(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "element " << i << " of " << n << ": expected "
                                                 << bitsText(expected[i]) << ", got " << bitsText(actual[i]);
    return ::testing::AssertionSuccess();
}
