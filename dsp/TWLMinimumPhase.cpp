/*
 * Rebuilds a filter from its magnitude response alone, with the phase that packs its energy as
 * early as possible. convert takes the log magnitude to the cepstrum, folds that onto its first
 * half, transforms back to log magnitude plus phase, and exponentiates into a spectrum whose
 * inverse overwrites h. The steps reuse the same work arrays, so their order is fixed and one
 * object cannot serve two calls at once.
 */
#include "dsp/TWLMinimumPhase.h"

#include <algorithm>
#include <cmath>

namespace
{
// Length 100 gives 128 and then 1024. The extra room lessens the cepstrum's wrap-around, which
// would distort the result.
unsigned fftSizeFor(unsigned filterLength)
{
    unsigned p = 1;
    while (p < filterLength)
        p <<= 1;
    return 8 * p;
}

// Keeps log() finite on stop-band nulls and exp() finite on the way back.
constexpr double minMagnitude = 1.0000000000000013e-15;
constexpr double maxMagnitude = 999999999999998.9;
} // namespace

TWLMinimumPhase::TWLMinimumPhase(unsigned length)
    : filterLength(length),
      fftSize(fftSizeFor(length)),
      magnitude(fftSize / 2, true),
      workRe(fftSize, true),
      workIm(fftSize, true),
      spectrumRe(fftSize, true),
      spectrumIm(fftSize, true),
      forwardComplex(fftSize),
      inverseComplex(fftSize),
      inverseReal(fftSize)
{
}

void TWLMinimumPhase::convert(double* h)
{
    const unsigned K = fftSize;
    const unsigned half = K / 2;

    std::fill(workRe.data(), workRe.data() + K, 0.0);
    std::fill(workIm.data(), workIm.data() + K, 0.0);
    std::copy(h, h + filterLength, workRe.data());
    forwardComplex.execute(workRe.data(), workIm.data(), spectrumRe.data(), spectrumIm.data());
    for (unsigned k = 0; k < half; ++k)
        magnitude[k] = std::clamp(std::hypot(spectrumRe[k], spectrumIm[k]), minMagnitude, maxMagnitude);

    // Real cepstrum of the log magnitude, mirrored to a full even spectrum.
    for (unsigned k = 0; k < half; ++k)
        spectrumRe[k] = std::log(magnitude[k]);
    // magnitude holds no Nyquist bin, so its neighbour's value is used for it.
    spectrumRe[half] = spectrumRe[half - 1];
    for (unsigned k = half + 1; k < K; ++k)
        spectrumRe[k] = spectrumRe[K - k];
    std::fill(spectrumIm.data(), spectrumIm.data() + K, 0.0);
    inverseComplex.execute(spectrumRe.data(), spectrumIm.data(), workRe.data(), workIm.data());

    // Fold the anti-causal half onto the causal one.
    for (unsigned k = 1; k < half; ++k)
    {
        // Doubling makes up for the half cleared below, so the next spectrum's real part is again
        // the log magnitude.
        workRe[k] *= 2.0;
        workIm[k] *= 2.0;
    }
    std::fill(workRe.data() + half, workRe.data() + K, 0.0);
    std::fill(workIm.data() + half, workIm.data() + K, 0.0);

    forwardComplex.execute(workRe.data(), workIm.data(), spectrumRe.data(), spectrumIm.data());
    for (unsigned k = 0; k <= half; ++k)
    {
        const double m = std::exp(spectrumRe[k]);
        const double phase = spectrumIm[k];
        spectrumRe[k] = m * std::cos(phase);
        spectrumIm[k] = m * std::sin(phase);
    }
    // Packed real spectrum: the Nyquist bin's real part rides in bin 0.
    spectrumIm[0] = spectrumRe[half];
    inverseReal.execute(spectrumRe.data(), spectrumIm.data(), workRe.data());
    // The inverse is fftSize samples long; only the start is kept, where a minimum-phase response
    // has most of its energy.
    std::copy(workRe.data(), workRe.data() + filterLength, h);
}
