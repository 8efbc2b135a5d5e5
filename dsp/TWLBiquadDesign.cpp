/*
 * Turns a filter specification into a cascade of second-order sections, stored as consecutive
 * records of six doubles. The public function passes the request to design, which picks a formula
 * by type; the helpers compute the coefficients in closed form and store them through put. Higher
 * Butterworth orders become several records, and the Linkwitz-Riley types reuse that cascade. No
 * state is kept between calls: results go only to the caller's array.
 */
#include "dsp/TWLBiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Lets exp turn decibels into an amplitude factor: 20 dB gives exp(2.3026) = 10.
constexpr double dbToExponent = 0.11512925464970228; // ln 10 / 20

void put(double* record, double b0, double b1, double b2, double a0, double a1, double a2)
{
    record[0] = b0;
    record[1] = b1;
    record[2] = b2;
    record[3] = a0;
    record[4] = a1;
    record[5] = a2;
}

// Caps the frequency below Nyquist, where tan(pi f / fs) has its pole: at 48000 Hz, 30000 becomes
// 23760. Zero and negative values pass unchanged.
double limitedFrequency(double fs, double f)
{
    return std::min(f, 0.5 * fs * 0.99);
}

// Pairs the conjugate poles into second-order sections and puts the real pole of an odd order
// last. The order is truncated, so 3.7 designs order 3; below 1 nothing is written and the result
// is 0.
unsigned butterworth(double* out, bool highPass, double fs, double f, double gainDb, double order)
{
    const int n = static_cast<int>(order);
    // Limiting comes before the mirroring so that the high-pass stays above 0 Hz: at 48000 Hz the
    // highest cut-off, 23760, mirrors to 240.
    f = limitedFrequency(fs, f);
    // The high-pass is the low-pass at the mirrored frequency with z -> -z.
    if (highPass)
        f = fs / 2 - f;
    // Prewarping puts the cut-off exactly at f after the bilinear transform; at a quarter of the
    // sample rate K is 1.
    const double K = std::tan(pi * f / fs);
    const double K2 = K * K;

    double damping = -2.0;
    const int evenOrder = n - n % 2;
    // Order 1 has no second-order section to resonate, and its evenOrder of 0 would be a divisor
    // below.
    if (gainDb != 0.0 && evenOrder > 0)
    {
        // Raises the Q of every second-order section by g: a resonance.
        const double g = std::pow(std::pow(2.0, gainDb / 3.0), 1.0 / evenOrder);
        // For order 4 and 6 dB, g is 4^(1/4) = 1.414 in each of the two sections, together a
        // factor of 2.
        damping = -2.0 / g;
    }

    unsigned count = 0;
    for (int k = 1; k <= n / 2; ++k, ++count)
    {
        // theta lies between pi/2 and pi, so the cosine is negative and s positive. Order 2
        // without gain gives 3 pi / 4 and s = 1.414; with K = 1, a0 is 3.414 and a2 is 0.586.
        const double theta = (2.0 * k + n - 1) * pi / (2.0 * n);
        const double s = damping * std::cos(theta);
        const double a0 = 1 + K2 + K * s;
        const double a2 = 1 + K2 - K * s;
        if (highPass)
            put(out + 6 * count, K2, -2 * K2, K2, a0, 2 - 2 * K2, a2);
        else
            put(out + 6 * count, K2, 2 * K2, K2, a0, 2 * K2 - 2, a2);
    }
    if (n % 2 == 1)
    {
        const double p = (1 - K) / (1 + K);
        // Scales the passband to unity: the low-pass at DC gives 2h / (1 - p) = 1.
        const double h = (1 - p) / 2;
        if (highPass)
            put(out + 6 * count, h, -h, 0, 1, p, 0);
        else
            put(out + 6 * count, h, h, 0, 1, -p, 0);
        ++count;
    }
    return count;
}

// The second-order low-pass, high-pass and notch of the Audio EQ Cookbook.
void secondOrder(double* out, unsigned type, double fs, double f, double q)
{
    const double w = 2 * pi * f / fs;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2 * q);
    // a0 + a2 is 2 whatever alpha is, which keeps the passband at unity: at DC the low-pass gives
    // 2(1 - cw) / (2 - 2cw).
    const double a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    if (type == SecondOrderLowPass)
        put(out, (1 - cw) / 2, 1 - cw, (1 - cw) / 2, a0, a1, a2);
    else if (type == SecondOrderHighPass)
        put(out, (1 + cw) / 2, -(1 + cw), (1 + cw) / 2, a0, a1, a2);
    else
        put(out, 1, -2 * cw, 1, a0, a1, a2);
}

void shelf(double* out, bool high, double fs, double f, double gainDb, double q)
{
    if (gainDb == 0.0)
    {
        put(out, 1, 0, 0, 1, 0, 0);
        return;
    }
    f = limitedFrequency(fs, f);
    const double w = 2 * pi * f / fs;
    const double cw = std::cos(w);
    const double A = std::pow(10.0, gainDb / 40);
    // The steepest slope for which the square root stays real.
    const double S = std::min(q, (A * A + 1) / ((A - 1) * (A - 1)));
    const double alpha = std::sin(w) / 2 * std::sqrt((A + 1 / A) * (1 / S - 1) + 2);
    const double r = 2 * std::sqrt(A) * alpha;
    if (high)
        put(out, A * ((A + 1) + (A - 1) * cw + r), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - r),
            (A + 1) - (A - 1) * cw + r, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - r);
    else
        put(out, A * ((A + 1) - (A - 1) * cw + r), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - r),
            (A + 1) + (A - 1) * cw + r, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - r);
}

unsigned design(double* out, unsigned type, double fs, double f, double gainDb, double q, double order)
{
    switch (type)
    {
    case ButterworthLowPass:
    case ButterworthHighPass:
        return butterworth(out, type == ButterworthHighPass, fs, f, gainDb, order);
    case LinkwitzRileyLowPass:
    case LinkwitzRileyHighPass:
    {
        const bool high = type == LinkwitzRileyHighPass;
        // Two first-order halves multiply into one section with Q 0.5, so a single record is
        // enough. gainDb has no effect here and the frequency is not limited.
        if (order == 2.0)
        {
            secondOrder(out, high ? SecondOrderHighPass : SecondOrderLowPass, fs, f, 0.5);
            return 1;
        }
        // Two identical Butterworth cascades in series.
        const unsigned k = butterworth(out, high, fs, f, gainDb, order / 2);
        std::copy(out, out + 6 * k, out + 6 * k);
        return 2 * k;
    }
    case LowShelf:
    case HighShelf:
        shelf(out, type == HighShelf, fs, f, gainDb, q);
        return 1;
    case Peak:
    {
        f = limitedFrequency(fs, f);
        const double w = 2 * pi * f / fs;
        const double alpha = std::sin(w) / (2 * q);
        // The square root of the peak's amplitude gain, since the centre gain is (alpha A) /
        // (alpha / A) = A squared: 12 dB gives A = 1.995 and a gain of 3.98.
        const double A = std::pow(10.0, gainDb / 40);
        const double cw2 = -2 * std::cos(w);
        put(out, 1 + alpha * A, cw2, 1 - alpha * A, 1 + alpha / A, cw2, 1 - alpha / A);
        return 1;
    }
    case BandPassWithGain:
    {
        const double w = 2 * pi * f / fs;
        const double alpha = std::sin(w) / (2 * q);
        const double G = std::exp(gainDb * dbToExponent);
        put(out, G * alpha, 0, -G * alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
        return 1;
    }
    case FirstOrderAllPass:
    {
        // Bilinear transform of (s - 2 pi f) / (s + 2 pi f), not prewarped.
        const double k = fs / (2 * pi * f);
        put(out, 2 * k - 1, -(2 * k + 1), 0, 2 * k + 1, 1 - 2 * k, 0);
        return 1;
    }
    case Gain:
        put(out, std::exp(gainDb * dbToExponent), 0, 0, 1, 0, 0);
        return 1;
    case SecondOrderLowPass:
    case SecondOrderHighPass:
    case Notch:
        secondOrder(out, type, fs, f, q);
        return 1;
    default:
        return 0;
    }
}
} // namespace

unsigned designBiquadCascade(double** sections, unsigned type, bool invert, double sampleRate, double frequency,
                             double gainDb, double q, double order)
{
    double* out = *sections;
    const unsigned count = design(out, type, sampleRate, frequency, gainDb, q, order);
    // Sections in series multiply, so one sign change flips the whole cascade; negating two
    // records would cancel out.
    if (invert)
    {
        out[0] = -out[0];
        out[1] = -out[1];
        out[2] = -out[2];
    }
    return count;
}
