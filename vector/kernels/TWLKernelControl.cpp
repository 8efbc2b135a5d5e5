#include "vector/kernels/TWLKernelControl.h"

#include <xmmintrin.h>

namespace TWLKernelControl
{
int64_t getCSR()
{
    return static_cast<int64_t>(static_cast<uint32_t>(_mm_getcsr()));
}

void setCSR(int64_t csr)
{
    _mm_setcsr(static_cast<unsigned int>(csr & 0xFFFFFFFF));
}

void setDAZFTZ(bool on)
{
    constexpr unsigned int daz = 0x40;
    constexpr unsigned int ftz = 0x8000;
    _mm_setcsr(on ? (_mm_getcsr() | daz) : (_mm_getcsr() & ~daz));
    _mm_setcsr(on ? (_mm_getcsr() | ftz) : (_mm_getcsr() & ~ftz));
}
} // namespace TWLKernelControl
