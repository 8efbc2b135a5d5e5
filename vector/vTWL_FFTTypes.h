#pragma once

// What both the transform states (vTWL_FFT.h) and the FFTW setups that run
// them (TWLFFTSetup.h) are made for, apart from either.
namespace vTWL_FFT
{

enum class DataType : int
{
    Real = 0,
    Complex = 1
};

} // namespace vTWL_FFT
