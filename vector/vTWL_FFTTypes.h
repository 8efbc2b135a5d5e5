#pragma once

// The data an FFT works on. The transform states (vTWL_FFT.h) and the FFTW
// setups that run them (TWLFFTSetup.h) are both made for one of these, so the
// setups need not include the states' header.
namespace vTWL_FFT
{

enum class DataType : int
{
    Real = 0,
    Complex = 1
};

} // namespace vTWL_FFT
