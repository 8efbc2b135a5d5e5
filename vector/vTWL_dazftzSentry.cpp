#include "vector/vTWL_dazftzSentry.h"

#include "vector/TWLSIMDSelect.h"

vTWL_dazftzSentry::vTWL_dazftzSentry()
    : savedCSR(vTWL_simd->getCSR()), wantedCSR(savedCSR | vTWL_simd->getDAZFTZMask())
{
    if (wantedCSR != savedCSR)
        vTWL_simd->setCSR(wantedCSR);
}

vTWL_dazftzSentry::~vTWL_dazftzSentry()
{
    if (wantedCSR != savedCSR)
        vTWL_simd->setCSR(savedCSR);
}
