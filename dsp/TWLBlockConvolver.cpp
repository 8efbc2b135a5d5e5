#include "dsp/TWLBlockConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector/TWLFFTSetup.h"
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
      spectrum(2 * size_t(hop), true),
      forward(fftSize),
      inverse(fftSize),
      timeBuffer(fftSize, true),
      bins(size_t(fftSize) + 2, true),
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
    std::vector<T> re(hop), im(hop);
    forward.execute(padded.data(), re.data(), im.data());
    spectrumDC = re[0];
    spectrumNyquist = im[0];
    re[0] = T(1);
    im[0] = T(0);
    for (uint32_t k = 0; k < hop; ++k)
    {
        spectrum[2 * k] = re[k];
        spectrum[2 * k + 1] = im[k];
    }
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
    // The interleaved product gives each bin the split product's value bit for
    // bit; the DC and Nyquist bins are real and scale alone.
    TWLComplex<T>* x = reinterpret_cast<TWLComplex<T>*>(bins.data());
    forward.getData().setup->forwardReal(timeBuffer.data(), x);
    const T dc = x[0].re * spectrumDC;
    const T nyquist = x[hop].re * spectrumNyquist;
    vTWL_simd->zvMul(x, reinterpret_cast<const TWLComplex<T>*>(spectrum.data()), x, hop);
    x[0] = {dc, T(0)};
    x[hop] = {nyquist, T(0)};
    previousTail = current + hop;
    current = (current + fftSize) % (2 * fftSize);
    T* result = ring.data() + current;
    inverse.getData().setup->inverseReal(x, result);
    vTWL_simd->vsMul(result, inverse.getScale(vTWL_FFT::Scaling::Execute), result, fftSize);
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
