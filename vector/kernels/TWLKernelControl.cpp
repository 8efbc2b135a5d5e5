/*
 * Switches the calling thread's denormal handling on or off through two MXCSR bits.
 */
#include "vector/kernels/TWLKernelControl.h"

#include <xmmintrin.h>

namespace TWLKernelControl
{
void setDAZFTZ(bool on)
{
    constexpr unsigned int daz = 0x40;
    constexpr unsigned int ftz = 0x8000;
    _mm_setcsr(on ? (_mm_getcsr() | daz) : (_mm_getcsr() & ~daz));
    // Rereads MXCSR so the DAZ change just written survives.
    _mm_setcsr(on ? (_mm_getcsr() | ftz) : (_mm_getcsr() & ~ftz));
}
} // namespace TWLKernelControl
