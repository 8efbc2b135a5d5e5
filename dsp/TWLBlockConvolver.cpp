#include "dsp/TWLBlockConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector/TWLSIMDSelect.h"
#include "vector/TWLVectorTypes.h"

namespace
{
uint32_t nextPowerOfTwo(uint64_t x)
{
    uint64_t p = 1;
    while (p < x)
        p <<= 1;
    return uint32_t(p);
}

// Break-even block length between direct correlation and FFT overlap-add, a
// cost model tuned per precision.
int32_t crossoverFor(double hop, double filterLength)
{
    const double lnH = std::log(hop);
    return int32_t(std::round(16.0 * (1.0 - 2.0 * hop) * lnH / (8.0 * lnH - filterLength * 0.69314718246459961)));
}

int32_t crossoverFor(float hop, float filterLength)
{
    const float lnH = std::log(hop);
    const float x = 8.0f * (1.0f - 2.0f * hop) * lnH * 1.33f / (8.0f * lnH - filterLength * 0.6931472f);
    return int32_t(std::round(x));
}
} // namespace

template <typename T>
TWLBlockConvolver<T>::TWLBlockConvolver(unsigned length)
    : fftSize(std::max<uint32_t>(nextPowerOfTwo(2ull * length - 1), 2)),
      hop(fftSize / 2),
      filterLength(length),
      direct(length, true),
      spectrumRe(hop, true),
      spectrumIm(hop, true),
      forward(fftSize),
      inverse(fftSize),
      timeBuffer(fftSize, true),
      signalRe(hop, true),
      signalIm(hop, true),
      ring(2 * fftSize, true)
{
}

template <typename T>
void TWLBlockConvolver<T>::setTaps(const T* taps)
{
    std::copy(taps, taps + filterLength, direct.data());
    // The spectrum is that of the designed filter: the taps reversed back.
    std::vector<T> padded(fftSize, T(0));
    std::reverse_copy(taps, taps + filterLength, padded.begin());
    forward.execute(padded.data(), spectrumRe.data(), spectrumIm.data());
    spectrumDC = spectrumRe[0];
    spectrumNyquist = spectrumIm[0];
    spectrumRe[0] = T(1);
    spectrumIm[0] = T(0);
    crossover = crossoverFor(T(hop), T(filterLength));
}

template <typename T>
void TWLBlockConvolver<T>::process(const T* in, T* out, unsigned n)
{
    if (n < uint32_t(crossover))
        processDirect(in, out, n);
    else
        processFFT(in, out, n);
}

template <typename T>
void TWLBlockConvolver<T>::processDirect(const T* in, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        vTWL_simd->dotProduct(in + i, direct.data(), out + i, filterLength);
}

template <typename T>
void TWLBlockConvolver<T>::convolveBlock()
{
    forward.execute(timeBuffer.data(), signalRe.data(), signalIm.data());
    const T dc = signalRe[0] * spectrumDC;
    const T nyquist = signalIm[0] * spectrumNyquist;
    TWLSplitComplex<T> signal{signalRe.data(), signalIm.data()};
    const TWLSplitComplex<T> filter{spectrumRe.data(), spectrumIm.data()};
    vTWL_simd->zvMul(&signal, &filter, hop);
    signalRe[0] = dc;
    signalIm[0] = nyquist;
    previousTail = current + hop;
    current = (current + fftSize) % (2 * fftSize);
    inverse.execute(signalRe.data(), signalIm.data(), ring.data() + current);
}

template <typename T>
void TWLBlockConvolver<T>::emit(T* out, unsigned count)
{
    vTWL_simd->vAdd(ring.data() + current, ring.data() + previousTail, out, count);
}

template <typename T>
void TWLBlockConvolver<T>::processFFT(const T* in, T* out, unsigned n)
{
    if (n == 0)
        return;
    const uint32_t H = hop;
    const uint32_t F = filterLength;
    T* time = timeBuffer.data();
    // The input is read as a stream that starts with H - F zeros, so that
    // block b covers stream positions bH .. bH + H - 1 and output i is the
    // linear convolution at stream position i + H - 1.
    std::fill(time, time + (H - F), T(0));
    std::memcpy(time + (H - F), in, sizeof(T) * F);
    std::fill(time + H, time + fftSize, T(0));
    convolveBlock();
    out[0] = ring[current + H - 1];

    const uint32_t blocks = (n + H - 1 + H - 1) / H;
    for (uint32_t b = 1; b + 1 < blocks; ++b)
    {
        std::memcpy(time, in + (b * H - (H - F)), sizeof(T) * H);
        convolveBlock();
        emit(out + (b - 1) * H + 1, H);
    }
    if (blocks >= 2)
    {
        const uint32_t b = blocks - 1;
        const uint32_t r = n - 1 - (blocks - 2) * H;
        if (r > 0)
        {
            std::memcpy(time, in + (b * H - (H - F)), sizeof(T) * r);
            std::fill(time + r, time + H, T(0));
            convolveBlock();
            emit(out + (b - 1) * H + 1, r);
        }
    }
}

template class TWLBlockConvolver<float>;
template class TWLBlockConvolver<double>;
