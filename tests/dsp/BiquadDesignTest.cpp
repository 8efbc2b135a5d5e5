// Filter designs: every type's magnitude against its analytic gain, section
// counts, limits and polarity.

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/TWLBiquadDesign.h"

namespace
{

// Evaluates the transfer function of designed cascades on the unit circle and compares it with
// closed-form gains; no samples are filtered. designOf runs designBiquadCascade into a fixed
// buffer, and response multiplies the sections it counted at one frequency. Other tests compare
// the raw records, to pin section counts, the frequency limit and the sign of the first numerator.
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;

// Six values per section: b0 b1 b2 a0 a1 a2. response divides by the whole denominator, so a0 need
// not be 1. count says how many of the 16 records are in use.
struct Design
{
    unsigned count;
    std::vector<double> records;
};

// The designer gets the address of a pointer it may move, so a local is passed. Records it does
// not write stay zero, which lets whole vectors be compared.
Design designOf(unsigned type, double f, double gainDb, double q, double order, bool invert = false)
{
    Design d{0, std::vector<double>(6 * 16, 0.0)};
    double* p = d.records.data();
    d.count = designBiquadCascade(&p, type, invert, fs, f, gainDb, q, order);
    return d;
}

// At 0 Hz z1 is 1 and at Nyquist it is -1. With no sections the result is 1, the identity.
std::complex<double> response(const Design& d, double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * pi * f / fs); // z^-1
    std::complex<double> h = 1.0;
    for (unsigned s = 0; s < d.count; ++s)
    {
        const double* r = &d.records[6 * s];
        h *= (r[0] + r[1] * z1 + r[2] * z1 * z1) / (r[3] + r[4] * z1 + r[5] * z1 * z1);
    }
    return h;
}

// The tangents carry the frequency warping of the bilinear transform, so the formula fits the
// digital filter and not just its analog model. At f = fc the ratio is 1 and the gain 0.7071 for
// every order.
double butterworthGain(bool high, double fc, double f, int n)
{
    const double ratio = std::tan(pi * f / fs) / std::tan(pi * fc / fs);
    return 1.0 / std::sqrt(1.0 + std::pow(high ? 1.0 / ratio : ratio, 2.0 * n));
}

TEST(BiquadDesign, EveryTypeMeetsItsAnalyticGain)
{
    const double fc = 1000.0;
    const double g6 = std::pow(10.0, 6.0 / 20.0);
    struct Row
    {
        const char* name;
        unsigned type;
        double gainDb, q, order;
        std::function<double(double f)> expected; // magnitude at f, NaN: not checked
        std::vector<double> at;
    };
    const double nyq = fs / 2;
    const auto nan = std::nan("");
    // Each expected function is right only at the frequencies listed in its row: the low shelf's
    // final 1.0 holds at Nyquist, not just above the corner. Comparing with fc exactly works
    // because the list holds fc itself. Linkwitz-Riley of order 4 is an order 2 Butterworth
    // squared, 0.5 at the corner.
    const std::vector<Row> rows = {
        {"butterworth lp 2", 0, 0, 0, 2, [&](double f) { return butterworthGain(false, fc, f, 2); }, {50, fc, 3000, 15000}},
        {"butterworth lp 3", 0, 0, 0, 3, [&](double f) { return butterworthGain(false, fc, f, 3); }, {50, fc, 3000, 15000}},
        {"butterworth lp 5", 0, 0, 0, 5, [&](double f) { return butterworthGain(false, fc, f, 5); }, {300, fc, 2000}},
        {"butterworth hp 2", 1, 0, 0, 2, [&](double f) { return butterworthGain(true, fc, f, 2); }, {100, fc, 3000, 20000}},
        {"butterworth hp 3", 1, 0, 0, 3, [&](double f) { return butterworthGain(true, fc, f, 3); }, {100, fc, 3000, 20000}},
        {"linkwitz lp 4", 2, 0, 0, 4, [&](double f) { return std::pow(butterworthGain(false, fc, f, 2), 2); }, {100, fc, 4000}},
        {"linkwitz hp 4", 3, 0, 0, 4, [&](double f) { return std::pow(butterworthGain(true, fc, f, 2), 2); }, {100, fc, 4000}},
        {"linkwitz lp 2", 2, 0, 0, 2, [&](double f) { return f == fc ? 0.5 : f < 10 ? 1.0 : nan; }, {1e-3, fc}},
        {"linkwitz hp 2", 3, 0, 0, 2, [&](double f) { return f == fc ? 0.5 : f == nyq ? 1.0 : nan; }, {fc, nyq}},
        {"low shelf +6", 4, 6, 1, 0, [&](double f) { return f < 1 ? g6 : f == fc ? std::sqrt(g6) : 1.0; }, {1e-3, fc, nyq}},
        {"high shelf -6", 5, -6, 1, 0, [&](double f) { return f < 1 ? 1.0 : f == fc ? 1 / std::sqrt(g6) : 1 / g6; }, {1e-3, fc, nyq}},
        {"peak +6", 6, 6, 2, 0, [&](double f) { return f == fc ? g6 : 1.0; }, {1e-3, fc, nyq}},
        {"band-pass +6", 7, 6, 2, 0, [&](double f) { return f == fc ? g6 : 0.0; }, {0, fc, nyq}},
        {"all-pass", 8, 0, 0, 0, [&](double) { return 1.0; }, {0, 100, fc, 9000, nyq}},
        {"gain -6", 9, -6, 0, 0, [&](double) { return 1 / g6; }, {0, fc, nyq}},
        {"second-order lp", 10, 0, 3, 0, [&](double f) { return f == fc ? 3.0 : f == 0 ? 1.0 : 0.0; }, {0, fc, nyq}},
        {"second-order hp", 11, 0, 0.7, 0, [&](double f) { return f == fc ? 0.7 : f == 0 ? 0.0 : 1.0; }, {0, fc, nyq}},
        {"notch", 12, 0, 2, 0, [&](double f) { return f == fc ? 0.0 : 1.0; }, {0, fc, nyq}},
    };
    for (const Row& row : rows)
    {
        const Design d = designOf(row.type, fc, row.gainDb, row.q, row.order);
        // Without this an empty cascade, whose response is 1, would pass the all-pass row.
        ASSERT_GT(d.count, 0u) << row.name;
        for (double f : row.at)
        {
            const double expected = row.expected(f);
            if (std::isnan(expected))
                continue;
            EXPECT_NEAR(std::abs(response(d, f)), expected, 1e-6 * std::max(1.0, expected))
                << row.name << " at " << f << " Hz";
        }
    }
    // The all-pass turns the polarity at 0 Hz and not at Nyquist.
    const Design allPass = designOf(8, fc, 0, 0, 0);
    // The magnitude is 1 at both ends, so the polarity is read from the real part.
    EXPECT_NEAR(response(allPass, 0).real(), -1.0, 1e-12);
    EXPECT_NEAR(response(allPass, nyq).real(), 1.0, 1e-12);
    // Butterworth order 2 is -3 dB at the corner.
    EXPECT_NEAR(20 * std::log10(std::abs(response(designOf(0, fc, 0, 0, 2), fc))), -3.0103, 1e-3);
}

TEST(BiquadDesign, SectionCountsFollowTypeAndOrder)
{
    struct Row
    {
        unsigned type;
        double order;
        unsigned count;
    };
    // A section holds two poles, so order 5 takes three. Types 2 and 3 cascade two Butterworths of
    // half the order: order 6 is two of order 3 with two sections each, hence 4, while order 2
    // fits two first-order filters into one section.
    const Row rows[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {0, 4, 2}, {0, 5.9, 3}, {1, 7, 4},
                        {2, 2, 1}, {3, 2, 1}, {2, 4, 2}, {3, 6, 4}, {2, 8, 4}, {13, 4, 0}, {99, 2, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(designOf(row.type, 1000, 0, 0.7, row.order).count, row.count)
            << "type " << row.type << " order " << row.order;

    // Order 3: the second section is first order.
    const Design third = designOf(0, 1000, 0, 0, 3);
    EXPECT_EQ(third.records[6 + 2], 0.0);
    EXPECT_EQ(third.records[6 + 5], 0.0);
    // Linkwitz-Riley of order 4: two identical sections of Q 1/sqrt 2.
    const Design lr = designOf(2, 1000, 0, 0, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lr.records[i], lr.records[6 + i]);
    EXPECT_EQ(lr.records[0], designOf(0, 1000, 0, 0, 2).records[0]);
}

TEST(BiquadDesign, FrequencyLimitAppliesOnlyWhereTheTypeSaysSo)
{
    const double limit = 0.495 * fs;
    for (unsigned type : {0u, 1u, 4u, 5u, 6u})
    {
        const double gain = type >= 4 ? 6.0 : 0.0;
        // 0.499 fs is 23952 Hz, above the limit of 23760 Hz, so both calls must give equal
        // records.
        EXPECT_EQ(designOf(type, 0.499 * fs, gain, 1, 2).records, designOf(type, limit, gain, 1, 2).records)
            << "type " << type;
    }
    // These types have no such limit: 0.6 fs, 28800 Hz, must not be pulled down to 23760 Hz.
    for (unsigned type : {7u, 10u, 11u, 12u})
        EXPECT_NE(designOf(type, 0.6 * fs, 6, 1, 2).records, designOf(type, limit, 6, 1, 2).records)
            << "type " << type;
}

TEST(BiquadDesign, ResonanceRaisesTheCornerGain)
{
    const double plain = std::abs(response(designOf(0, 1000, 0, 0, 2), 1000));
    const double resonant = std::abs(response(designOf(0, 1000, 6, 0, 2), 1000));
    // Q raised by g = 2^(6/3 / 2) = 2: the corner gain doubles.
    EXPECT_NEAR(resonant / plain, 2.0, 1e-9);
    EXPECT_NEAR(std::abs(response(designOf(0, 1000, 6, 0, 2), 1e-3)), 1.0, 1e-9);
}

TEST(BiquadDesign, InvertNegatesTheFirstNumeratorEvenWithoutSections)
{
    const Design gain = designOf(9, 0, 0, 0, 0, true);
    EXPECT_EQ(std::vector<double>(gain.records.begin(), gain.records.begin() + 6),
              (std::vector<double>{-1, 0, 0, 1, 0, 0}));

    // Prefilled with 2 so that a sign change shows although type 13 writes no section. With invert
    // set, the buffer must hold a first record even when the count comes out as 0.
    std::vector<double> records(12, 2.0);
    double* p = records.data();
    EXPECT_EQ(designBiquadCascade(&p, 13, true, fs, 1000, 0, 1, 2), 0u);
    EXPECT_EQ(records[0], -2.0);
    EXPECT_EQ(records[2], -2.0);
    EXPECT_EQ(records[3], 2.0);

    // Order 3 has two sections. Negating both numerators would cancel out, so a zero sum shows
    // that just one was negated.
    const Design up = designOf(0, 1000, 0, 0, 3), down = designOf(0, 1000, 0, 0, 3, true);
    EXPECT_NEAR(std::abs(response(up, 500) + response(down, 500)), 0.0, 1e-12);
}

} // namespace
