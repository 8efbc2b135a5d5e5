#pragma once

#include <cstdint>

#include "vector/TWLArray.h"
#include "vector/vTWL_FFT.h"

// Valid (edge-free) convolution of a block with a fixed FIR, T = float or
// double: out[i] = sum over t < filterLength of in[i + t] x direct[t] for
// i < n, from n + filterLength - 1 input samples. Short blocks are correlated
// directly; from `crossover` outputs on, the block is split into hops of
// fftSize / 2 and overlap-added through real FFTs, which is cheaper for long
// filters. Nothing is kept between calls but scratch memory, so the two
// paths are interchangeable call by call.
//
// Everything is allocated at construction; process allocates, locks and
// throws nothing.
template <typename T>
class TWLBlockConvolver
{
public:
    // filterLength >= 1. May throw std::bad_alloc.
    explicit TWLBlockConvolver(unsigned filterLength);
    TWLBlockConvolver(const TWLBlockConvolver&) = delete;
    TWLBlockConvolver& operator=(const TWLBlockConvolver&) = delete;

    // taps: filterLength values in correlation order (the designed filter
    // reversed). Sets the direct taps, the filter spectrum and the crossover.
    void setTaps(const T* taps);

    void process(const T* in, T* out, unsigned n);
    void processDirect(const T* in, T* out, unsigned n);
    void processFFT(const T* in, T* out, unsigned n);

    uint32_t fftSize;      // next power of two at or above 2 x filterLength - 1
    uint32_t hop;          // fftSize / 2, never below filterLength
    uint32_t filterLength;
    TWLArray<T> direct;
    // Spectrum of the designed filter: fftSize / 2 interleaved bins (re, im)
    // with bin 0 = 1 + 0i, the real DC and Nyquist values apart.
    TWLArray<T> spectrum;
    T spectrumDC = 0;
    T spectrumNyquist = 0;
    // Blocks of at least this many outputs take the FFT path. Compared as
    // unsigned: a negative value keeps every block on the direct path.
    int32_t crossover = 0;

private:
    // Circular convolution of timeBuffer with the filter into the ring at the
    // next slot.
    void convolveBlock();
    // count outputs: this block's first half plus the previous block's second.
    void emit(T* out, unsigned count);

    vTWL_FFT::Fwd_RtoC<T> forward;
    vTWL_FFT::Inv_CtoR<T> inverse;
    TWLArray<T> timeBuffer;
    // The signal's bins X[0..fftSize/2], interleaved (fftSize + 2 values): the
    // transforms read and write them as they stand, with no split copies.
    TWLArray<T> bins;
    TWLArray<T> ring; // 2 x fftSize results
    uint32_t current = 0;
    uint32_t previousTail = 0;
};

extern template class TWLBlockConvolver<float>;
extern template class TWLBlockConvolver<double>;
