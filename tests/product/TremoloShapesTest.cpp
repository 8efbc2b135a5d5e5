// The oscillator arithmetic: rates, the host-synced start phase, bias, swing
// and symmetry limits, and the three wave shapes before smoothing.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "product/TWLTremoloShapes.h"
#include "vector/TWLSIMDSelect.h"

namespace S = TWLTremoloShapes;

namespace
{

TEST(TremoloShapes, BpmRateFollowsTempoNoteAndMultiplier)
{
    struct Case
    {
        double tempo;
        int note, multiplier;
        float hz;
    };
    // The rate is quarter notes per second, divided by the note's length in quarters, times the
    // multiplier. For 1/8 at 90 BPM and x1/4 that is 1.5 / 0.5 * 0.25 = 0.75 Hz. The last two rows
    // show that an unknown index ends in 0 Hz, not in a division by zero.
    const Case cases[] = {
        {120.0, 6, 2, 2.0f},            // 1/4 at x1
        {60.0, 0, 4, 1.0f},             // whole note at x4
        {90.0, 9, 0, 0.75f},            // 1/8 at x1/4
        {120.0, 8, 2, 3.0f},            // 1/4 T: float-rounded length
        {120.0, 16, 2, 0.0f},           // no such note: no rate, not infinity
        {120.0, 6, 8, 0.0f},            // no such multiplier
    };
    for (const Case& c : cases)
    {
        const float hz = S::bpmRate(c.tempo, S::noteLength(c.note), S::bpmRateMultiplier(c.multiplier));
        EXPECT_NEAR(hz, c.hz, 1e-6f) << c.tempo << " BPM note " << c.note << " multiplier " << c.multiplier;
    }
    // The multiplier table for the Hz mode has an entry at 7, while an index below its start gives
    // 0.
    EXPECT_EQ(S::hzRateMultiplier(7), 32.0f);
    EXPECT_EQ(S::hzRateMultiplier(-1), 0.0f);
}

TEST(TremoloShapes, SyncedStartPhaseIsThePositionWithinThePairOfCycles)
{
    // 1/4 at x1: one cycle per quarter note, so two quarter notes per pair.
    struct Case
    {
        double ppq, phase;
    };
    // The phase wraps at 2, not at 1, so that swing can tell the two cycles apart. 3.5 becomes
    // 1.5, and a position before the song's start wraps upwards: -0.5 becomes 1.5, not a negative
    // phase.
    const Case cases[] = {{0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {1.75, 1.75}, {2.0, 0.0}, {3.5, 1.5}, {-0.5, 1.5}};
    for (const Case& c : cases)
        EXPECT_NEAR(S::syncedStartPhase(1.0, c.ppq, 0.25), c.phase, 1e-12) << "ppq " << c.ppq;
    // 1/2 at x4: two cycles per quarter note.
    EXPECT_NEAR(S::syncedStartPhase(4.0, 0.75, 0.5), 1.5, 1e-12);
}

// The two halves of the range differ: from 50 down to 0 the exponent grows by a factor of 100,
// from 50 up to 100 it shrinks by 10. 75 lies halfway on a logarithmic scale, hence the square
// root of 0.1.
TEST(TremoloShapes, BiasExponentSpansOneHundredToOneTenth)
{
    EXPECT_NEAR(S::biasExponent(0.0f), 100.0f, 1e-4f);
    EXPECT_EQ(S::biasExponent(50.0f), 1.0f);
    EXPECT_NEAR(S::biasExponent(75.0f), std::sqrt(0.1f), 1e-6f);
    EXPECT_NEAR(S::biasExponent(100.0f), 0.1f, 1e-7f);
}

TEST(TremoloShapes, SwingIsLimitedAndMapsTwoCyclesOntoOne)
{
    struct Case
    {
        float swing, phaseIn, phaseOut;
    };
    // A split point divides the pair of cycles, and each part is stretched to 0..1. At swing 50
    // the split is 1.5: phase 0.75 gives 0.75 / 1.5 = 0.5, and 1.75 gives 0.25 / 0.5 = 0.5.
    const Case cases[] = {
        {0.0f, 0.25f, 0.25f},     {0.0f, 1.25f, 0.25f},   {50.0f, 0.75f, 0.5f},     {50.0f, 1.75f, 0.5f},
        {100.0f, 1.0f, 1.0f / 1.999f}, {100.0f, 1.9995f, 0.5f}, {-100.0f, 0.0005f, 0.5f}, {-100.0f, 1.0f, 0.999f / 1.999f},
    };
    for (const Case& c : cases)
    {
        const S::Swing swing = S::swingFor(c.swing);
        float p = c.phaseIn;
        S::applySwing(swing, &p, 1);
        // At the limits one part is only 0.001 wide, so a rounding error in the phase is magnified
        // about a thousand times; that is why the bound is this wide.
        EXPECT_NEAR(p, c.phaseOut, 2e-4f) << "swing " << c.swing << " phase " << c.phaseIn;
    }
    EXPECT_FLOAT_EQ(S::swingFor(100.0f).split, 1.999f);
    // The expected value is written as a subtraction because in float its result need not equal
    // the literal 0.001f. Swing -250 is held at the same limit as -100.
    EXPECT_EQ(S::swingFor(-250.0f).split, 1.0f - 0.999f);
    // Every phase of the pair stays in [0, 1), also at the limits.
    for (float swing : {-100.0f, 100.0f})
        for (float p0 = 0.0f; p0 < 2.0f; p0 += 0.0001f)
        {
            float p = p0;
            S::applySwing(S::swingFor(swing), &p, 1);
            ASSERT_GE(p, 0.0f);
            ASSERT_LE(p, 1.0f) << "swing " << swing << " phase " << p0;
        }
}

TEST(TremoloShapes, SymmetryLimitsKeepTheWarpFinite)
{
    const double fs = 48000.0;
    // The symmetry stays one sample period away from 0 and 1, about 0.00002 at 48 kHz, so neither
    // side of the warp shrinks to zero width.
    EXPECT_FLOAT_EQ(S::symmetryFor(0.0f, fs), float(1.0 / fs));
    EXPECT_FLOAT_EQ(S::symmetryFor(100.0f, fs), float(1.0 - 1.0 / fs));
    EXPECT_EQ(S::symmetryFor(50.0f, fs), 0.5f);
    for (float percent : {0.0f, 100.0f, 50.0f, 20.0f})
    {
        const float s = S::symmetryFor(percent, fs);
        std::vector<float> p(1000), perSample(1000, s);
        for (unsigned i = 0; i < p.size(); ++i)
            p[i] = float(i) / 1000.0f;
        // The warp works in place, so the copy has to be taken before the first call. The
        // single-value and per-sample forms must then agree to the bit.
        std::vector<float> q = p;
        S::warpSymmetry(p.data(), unsigned(p.size()), s);
        S::warpSymmetry(q.data(), unsigned(q.size()), perSample.data());
        for (unsigned i = 0; i < p.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(p[i]));
            ASSERT_GE(p[i], 0.0f);
            ASSERT_LT(p[i], 1.0f + 1e-6f);
            ASSERT_EQ(p[i], q[i]);
        }
        // The phase at the symmetry point must land in the middle of the cycle: with symmetry 20,
        // phase 0.2 becomes 0.5.
        float atS = s;
        S::warpSymmetry(&atS, 1, s);
        EXPECT_NEAR(atS, 0.5f, 1e-6f) << "symmetry " << percent;
    }
}

TEST(TremoloShapes, WaveZeroFiftyAndHundredGiveTriangleRaisedCosineAndSquare)
{
    const unsigned n = 64;
    std::vector<float> p(n);
    // The half-step offset keeps the phases off the square's edges at 0.25 and 0.75; the nearest
    // are 15.5 / 64 and 16.5 / 64, about 0.242 and 0.258.
    for (unsigned i = 0; i < n; ++i)
        p[i] = (float(i) + 0.5f) / float(n);
    struct Case
    {
        float wave;
        double (*shape)(double);
    };
    const Case cases[] = {
        {0.0f, [](double x) { return 1.0 - std::fabs(2.0 * x - 1.0); }},
        {0.5f, [](double x) { return 0.5 - 0.5 * std::cos(2.0 * M_PI * x); }},
        {1.0f, [](double x) { return x < 0.25 || x > 0.75 ? 0.0 : 1.0; }},
    };
    for (const Case& c : cases)
    {
        // The wave value runs from 0 to 1 here, not from 0 to 100 as on the control.
        std::vector<float> w(n, c.wave), tri(n), cosw(n), sq(n), out(n), rc(n);
        S::waveWeights(w.data(), tri.data(), cosw.data(), sq.data(), n);
        vTWL_simd->vTriNorm(p.data(), out.data(), n);
        S::raisedCosine(p.data(), rc.data(), n);
        // out holds the triangle on entry and the weighted sum afterwards, so vTriNorm has to fill
        // it first.
        S::combineWaves(out.data(), rc.data(), tri.data(), cosw.data(), sq.data(), n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_NEAR(out[i], c.shape(p[i]), 1e-6) << "wave " << c.wave << " phase " << p[i];
    }
}

TEST(TremoloShapes, CosineStaysWithinAnUlpOfTheCorrectlyRoundedValue)
{
    // Phases times 2 pi, a few turns either side, and the points where the
    // reduction by 2 pi changes its multiple.
    std::vector<float> x;
    // The steps of 0.0001 cover -20 to 20, a little over three turns each way.
    for (int i = -200000; i <= 200000; ++i)
        x.push_back(float(i) * 1.0e-4f);
    for (int k = -3; k <= 3; ++k)
    {
        // These are the odd multiples of pi, each tested with its two neighbouring floats; the
        // last, near 21.99, lies beyond the sweep above.
        const float at = float((k + 0.5) * 2.0 * M_PI);
        x.insert(x.end(), {std::nextafter(at, -100.0f), at, std::nextafter(at, 100.0f)});
    }
    std::vector<float> y(x.size());
    S::cosine(x.data(), y.data(), unsigned(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float exact = float(std::cos(double(x[i])));
        // The allowed error is the distance from the exact value to the next float towards 2, so
        // it shrinks as the cosine nears zero.
        ASSERT_LE(std::fabs(y[i] - exact), std::fabs(std::nextafter(exact, 2.0f) - exact)) << "x " << x[i];
    }
    // These inputs have no cosine, so the result must be NaN and not a finite number that looks
    // valid.
    const float special[] = {NAN, INFINITY, -INFINITY};
    float out[3];
    S::cosine(special, out, 3);
    for (float v : out)
        EXPECT_TRUE(std::isnan(v));
}

} // namespace
