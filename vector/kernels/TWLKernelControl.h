#pragma once

#include <cstdint>

#include <xmmintrin.h>

// The MXCSR operations, identical in every kernel variant. They live in
// generic code (MXCSR access is baseline x86-64) and the variants forward
// to them. Bit 6 is denormals-are-zero, bit 15 flush-to-zero.
namespace TWLKernelControl
{
constexpr int64_t kDAZFTZMask = 0x8040;

// The calling thread's MXCSR, zero-extended (never negative).
inline int64_t getCSR()
{
    return static_cast<int64_t>(static_cast<uint32_t>(_mm_getcsr()));
}
// Writes the low 32 bits into the calling thread's MXCSR.
inline void setCSR(int64_t csr)
{
    _mm_setcsr(static_cast<unsigned int>(csr & 0xFFFFFFFF));
}
// Sets or clears DAZ, then FTZ, each in its own read-modify-write.
void setDAZFTZ(bool on);
} // namespace TWLKernelControl
