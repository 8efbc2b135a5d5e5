#include "vector/vTWL_dazftzSentry.h"

#include "vector/kernels/TWLKernelControl.h"

// The MXCSR operations every variant forwards to, called directly: the guard
// is taken once per block, where four calls through the variant cost more
// than the register access.
vTWL_dazftzSentry::vTWL_dazftzSentry()
    : savedCSR(TWLKernelControl::getCSR()), wantedCSR(savedCSR | TWLKernelControl::kDAZFTZMask)
{
    if (wantedCSR != savedCSR)
        TWLKernelControl::setCSR(wantedCSR);
}

vTWL_dazftzSentry::~vTWL_dazftzSentry()
{
    if (wantedCSR != savedCSR)
        TWLKernelControl::setCSR(savedCSR);
}
