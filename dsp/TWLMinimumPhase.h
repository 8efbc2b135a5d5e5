#pragma once

#include <cstdint>

#include "vector/TWLArray.h"
#include "vector/vTWL_FFT.h"

// Turns a linear-phase FIR into the minimum-phase filter with the same
// magnitude response, by folding its real cepstrum. Built and used once at a
// converter's setup; works in double.
class TWLMinimumPhase
{
public:
    // Sized for filters of up to filterLength taps. May throw std::bad_alloc.
    explicit TWLMinimumPhase(unsigned filterLength);

    // Replaces the filterLength taps of h.
    void convert(double* h);

    uint32_t filterLength;
    uint32_t fftSize; // K = 8 x the next power of two at or above filterLength
    TWLArray<double> magnitude; // K / 2 values
    TWLArray<double> workRe;
    TWLArray<double> workIm;
    TWLArray<double> spectrumRe;
    TWLArray<double> spectrumIm;
    vTWL_FFT::Fwd_CtoC<double> forwardComplex;
    vTWL_FFT::Inv_CtoC<double> inverseComplex;
    vTWL_FFT::Inv_CtoR<double> inverseReal;
};
