#pragma once

#include <cstdint>

// The MXCSR operations, identical in every kernel variant. They live in
// generic code (MXCSR access is baseline x86-64) and the variants forward
// to them. Bit 6 is denormals-are-zero, bit 15 flush-to-zero.
namespace TWLKernelControl
{
constexpr int64_t kDAZFTZMask = 0x8040;

// The calling thread's MXCSR, zero-extended (never negative).
int64_t getCSR();
// Writes the low 32 bits into the calling thread's MXCSR.
void setCSR(int64_t csr);
// Sets or clears DAZ, then FTZ, each in its own read-modify-write.
void setDAZFTZ(bool on);
} // namespace TWLKernelControl
