// The engine loops on every variant the CPU runs: the fused generator step
// and the tube stage's steps against the kernel passes they replace, and the
// cosine against its rule written out here, bit for bit, also in the
// remainder, in place and with a start that is not on a vector boundary.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_biquad.h"

namespace
{
constexpr double modulus = 2147483647.0;
constexpr double multiplier = 2147483629.0;
constexpr double increment = 2147483587.0;
constexpr double inverseModulus = 4.656612875245797e-10;

// a and b resized to size values, drawn for a[i] then b[i], index by index.
template <typename T, class Draw>
void fillSideBySide(std::vector<T>& a, std::vector<T>& b, std::size_t size, Draw draw)
{
    a.resize(size);
    b.resize(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        a[i] = draw();
        b[i] = draw();
    }
}

// count arrays of n + offset + 1 values drawn one array after the other, and
// each array's start at offset in starts.
template <class Draw>
std::vector<std::vector<float>> drawnArrays(unsigned count, unsigned n, unsigned offset, float** starts, Draw draw)
{
    std::vector<std::vector<float>> arrays(count);
    for (unsigned j = 0; j < count; ++j)
    {
        arrays[j].resize(n + offset + 1);
        for (float& x : arrays[j])
            x = draw();
        starts[j] = arrays[j].data() + offset;
    }
    return arrays;
}

// check(variant) on every variant the CPU runs, each selected in turn; the
// wrapper's own choice is back in place afterwards, whatever the outcome.
template <class Check>
void onEveryVariant(Check check)
{
    struct Reset
    {
        ~Reset() { vTWL_wrapperReset(); }
    } reset;
    for (const VariantUnderTest& v : variantsUnderTest())
    {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(vTWL_vSSETestInit(v.level, v.fma));
        check(v);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// check(c, n, offset) on every variant the CPU runs, for each case, every
// length up to 37 (every remainder of every vector width) and a start on and
// off the vector boundary.
template <class Case, std::size_t N, class Check>
void onEveryVariantCaseAndLength(const Case (&cases)[N], Check check)
{
    onEveryVariant([&](const VariantUnderTest&) {
        for (const Case& c : cases)
            for (unsigned n = 0; n <= 37; ++n)
                for (unsigned offset : {0u, 1u})
                {
                    SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", n " << n << ", offset " << offset);
                    check(c, n, offset);
                }
    });
}

TEST(LCGStep, MatchesTheFourKernelPassesBitForBit)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> state(0.0, modulus);
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned n : {0u, 1u, 7u, 8u, 17u, 67u, 1024u, 1031u})
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<double> expected(n + offset + 1);
                for (double& x : expected)
                    x = state(rng);
                // Integral states and zero take the exact paths of the fraction.
                if (n > 2)
                {
                    expected[offset] = 0.0;
                    expected[offset + 1] = 1.0;
                }
                std::vector<double> fused = expected;
                double* e = expected.data() + offset;
                vTWL_simd->vsMulsAdd(e, multiplier, increment, e, n);
                vTWL_simd->vsMul(e, inverseModulus, e, n);
                vTWL_simd->vFrac(e, e, n);
                vTWL_simd->vsMul(e, modulus, e, n);
                // Several steps in a row, as the generator runs them block after block.
                TWLLCGStep(fused.data() + offset, multiplier, increment, inverseModulus, modulus, n);
                EXPECT_TRUE(arraysMatch(expected.data(), fused.data(), unsigned(expected.size())));
                for (int step = 0; step < 3; ++step)
                {
                    vTWL_simd->vsMulsAdd(e, multiplier, increment, e, n);
                    vTWL_simd->vsMul(e, inverseModulus, e, n);
                    vTWL_simd->vFrac(e, e, n);
                    vTWL_simd->vsMul(e, modulus, e, n);
                    TWLLCGStep(fused.data() + offset, multiplier, increment, inverseModulus, modulus, n);
                }
                EXPECT_TRUE(arraysMatch(expected.data(), fused.data(), unsigned(expected.size())));
            }
    });
}
// The blocks made in one call against the refresh and TWLLCGStep called block
// by block and the narrowing's rule written out here, with refreshed
// entries inside the stepped range (in whole groups of pairs and after them;
// one of them twice, a pair refreshed in both halves) and beyond it, and more
// blocks than one pass takes.
TEST(LCGNoiseBlocks, MatchesTheStepAndNarrowingBlockByBlock)
{
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> state(0.0, modulus);
    const float offset = -1073741824.0f, scale = 4.656613e-13f;
    struct Case
    {
        unsigned n;
        std::vector<unsigned> refreshed;
    };
    const Case cases[] = {{16, {5, 6, 7}},     {16, {31, 40, 0}}, {16, {9, 9, 8}},          {17, {40, 41, 42}},
                          {17, {33, 32, 3}},   {7, {12, 13, 3}},  {3, {2, 2, 1, 0}},        {0, {4, 5}},
                          {20, {1, 47, 1, 0, 39, 2}}};
    onEveryVariant([&](const VariantUnderTest&) {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.n);
            const auto blocks = unsigned(c.refreshed.size());
            std::vector<double> table(48), fresh(blocks);
            for (double& x : table)
                x = state(rng);
            for (double& x : fresh)
                x = state(rng);
            std::vector<double> expectedTable = table;
            std::vector<float> expected(blocks * c.n + 1, -77.0f), made = expected;
            for (unsigned b = 0; b < blocks; ++b)
            {
                expectedTable[c.refreshed[b]] = fresh[b];
                TWLLCGStep(expectedTable.data(), multiplier, increment, inverseModulus, modulus, 2 * c.n);
                for (unsigned i = 0; i < c.n; ++i)
                {
                    const float first = float(expectedTable[2 * i]) + offset;
                    const float second = float(expectedTable[2 * i + 1]) + offset;
                    expected[b * c.n + i] = (first + second) * scale;
                }
            }
            std::vector<float*> out;
            for (unsigned b = 0; b < blocks; ++b)
                out.push_back(made.data() + b * c.n);
            TWLLCGNoiseBlocks(table.data(), c.refreshed.data(), fresh.data(), multiplier, increment, inverseModulus,
                              modulus, offset, scale, out.data(), blocks, c.n);
            EXPECT_TRUE(arraysMatch(expectedTable.data(), table.data(), unsigned(table.size())));
            EXPECT_TRUE(arraysMatch(expected.data(), made.data(), unsigned(made.size())));
        }
    });
}

float cosineRule(float in)
{
    const double x = in;
    const double shift = 6755399441055744.0; // 1.5 x 2^52: adding and removing it rounds to an integer
    const double k = (x * 0.15915494309189535 + shift) - shift;
    const double r = (x - k * 6.283185310661793) - k * -3.4822062782016664e-09;
    const double z = r * r;
    const double terms[] = {-8.896791392450574e-22, 4.110317623312165e-19,  -1.5619206968586225e-16,
                            4.779477332387385e-14,  -1.1470745597729725e-11, 2.08767569878681e-09,
                            -2.755731922398589e-07, 2.48015873015873e-05,   -0.001388888888888889,
                            0.041666666666666664,   -0.5,                    1.0};
    double c = terms[0];
    for (int j = 1; j < 12; ++j)
        c = c * z + terms[j];
    return float(c);
}

TEST(EngineLoops, CosineFollowsItsRuleBitForBitOnEveryVariant)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> phase(-40.0f, 40.0f);
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned n = 0; n <= 67; ++n)
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<float> in(n + offset + 1);
                for (float& x : in)
                    x = phase(rng);
                const float edges[] = {0.0f, -0.0f, 3.14159274f, -3.14159274f, 1e7f,
                                       std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
                for (unsigned j = 0; j < n && j < 7; ++j)
                    in[offset + j * 3 % n] = edges[j];
                std::vector<float> expected = in, out(in.size(), 42.0f), inPlace = in;
                for (unsigned i = 0; i < n; ++i)
                    expected[offset + i] = cosineRule(in[offset + i]);
                TWLCosine(in.data() + offset, out.data() + offset, n);
                TWLCosine(inPlace.data() + offset, inPlace.data() + offset, n);
                EXPECT_TRUE(arraysMatch(expected.data() + offset, out.data() + offset, n));
                EXPECT_TRUE(arraysMatch(expected.data(), inPlace.data(), unsigned(in.size())));
                EXPECT_EQ(out.back(), 42.0f) << "the element after n stays";
            }
        std::vector<float> large(1031);
        for (float& x : large)
            x = phase(rng);
        std::vector<float> out(large.size());
        TWLCosine(large.data(), out.data(), unsigned(large.size()));
        for (size_t i = 0; i < large.size(); ++i)
            ASSERT_TRUE(sameBits(cosineRule(large[i]), out[i])) << i;
    });
}
// Both conversions against the one-value casts, bit for bit: every remainder
// length, starts off the vector boundary, the element after n untouched, and
// values that round, overflow, underflow to denormals or are NaN or infinite.
TEST(EngineLoops, ConversionsEqualTheOneValueCastsOnEveryVariant)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    const double edges[] = {0.0, -0.0, 1.0 + 1e-12, 3.4028235677973366e38, -1e300, 1e-40, -1.5e-45,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned n = 0; n <= 67; ++n)
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<double> wide(n + offset + 1);
                for (double& x : wide)
                    x = value(rng);
                for (unsigned j = 0; j < n && j < 9; ++j)
                    wide[offset + j * 5 % n] = edges[j];
                std::vector<float> narrow(wide.size(), 42.0f), narrowExpected(wide.size(), 42.0f);
                std::vector<double> widened(wide.size(), 42.0), widenedExpected(wide.size(), 42.0);
                for (unsigned i = 0; i < n; ++i)
                    narrowExpected[offset + i] = static_cast<float>(wide[offset + i]);
                TWLConvert(wide.data() + offset, narrow.data() + offset, n);
                EXPECT_TRUE(arraysMatch(narrowExpected.data(), narrow.data(), unsigned(narrow.size())));
                for (unsigned i = 0; i < n; ++i)
                    widenedExpected[offset + i] = static_cast<double>(narrow[offset + i]);
                TWLConvert(narrow.data() + offset, widened.data() + offset, n);
                EXPECT_TRUE(arraysMatch(widenedExpected.data(), widened.data(), unsigned(widened.size())));
            }
    });
}

// The tube stage's one-pass steps (widening, narrowing, the side band and its
// sum) against the passes they replace, bit for bit:
// every remainder length, starts off the vector boundary, the narrowing step
// in place, the element after n untouched, scales of 1 and 0 among others.
TEST(EngineLoops, TubeStepsEqualTheirKernelPassesOnEveryVariant)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
    const double scales[][2] = {{2.0, 1.0}, {2.0, 0.5625}, {2.0, 0.0}, {0.125, 3.0e-7}};
    onEveryVariantCaseAndLength(scales, [&](const auto& scale, unsigned n, unsigned offset) {
        std::vector<float> x(n + offset + 1);
        for (float& f : x)
            f = sample(rng);
        if (n > 2)
            x[offset + 1] = std::numeric_limits<float>::quiet_NaN();
        std::vector<double> expected(x.size(), 42.0), widened(x.size(), 42.0);
        TWLConvert(x.data() + offset, expected.data() + offset, n);
        vTWL_simd->vsMul(expected.data() + offset, scale[0], expected.data() + offset, n);
        vTWL_simd->vsMul(expected.data() + offset, scale[1], expected.data() + offset, n);
        TWLWidenScaled(x.data() + offset, scale[0], scale[1], widened.data() + offset, n);
        EXPECT_TRUE(arraysMatch(expected.data(), widened.data(), unsigned(x.size())));

        // The narrowing step adds the widened samples scaled to a
        // (here the step above's output) and writes over x.
        std::vector<double> dry(x.size(), 42.0);
        TWLConvert(x.data() + offset, dry.data() + offset, n);
        vTWL_simd->vsMul(dry.data() + offset, scale[1], dry.data() + offset, n);
        vTWL_simd->vAdd(widened.data() + offset, dry.data() + offset, n);
        std::vector<float> narrowExpected = x;
        TWLConvert(dry.data() + offset, narrowExpected.data() + offset, n);
        TWLAddScaledNarrow(widened.data() + offset, x.data() + offset, scale[1], x.data() + offset, n);
        EXPECT_TRUE(arraysMatch(narrowExpected.data(), x.data(), unsigned(x.size())));

        // The side band: the widened samples less a (here the
        // widening step's output), scaled; then its quotient added
        // back to a.
        const double sideScale = 0.12589254117941667;
        std::vector<double> side(x.size(), 42.0), sideExpected(x.size(), 42.0);
        TWLWidenScaled(x.data() + offset, scale[0], scale[1], sideExpected.data() + offset, n);
        vTWL_simd->vSubsMul(sideExpected.data() + offset, widened.data() + offset, sideScale,
                            sideExpected.data() + offset, n);
        TWLWidenScaledLessScaled(x.data() + offset, scale[0], scale[1], widened.data() + offset, sideScale,
                                 side.data() + offset, n);
        EXPECT_TRUE(arraysMatch(sideExpected.data(), side.data(), unsigned(x.size())));
        std::vector<double> sum = widened;
        vTWL_simd->vsDiv(sideExpected.data() + offset, sideScale, sideExpected.data() + offset, n);
        vTWL_simd->vAdd(sideExpected.data() + offset, widened.data() + offset, n);
        TWLAddQuotient(side.data() + offset, sideScale, sum.data() + offset, n);
        EXPECT_TRUE(arraysMatch(widened.data(), sum.data(), unsigned(x.size())));
    });
}

// The tube curve of two channels' driven signals and side bands, the side
// bands added back, in one call against vTabi, vTabi, vsDiv and vAdd channel
// by channel, bit for bit: every remainder length (the lookup's last bit
// depends on where its whole blocks end), starts off the vector boundary,
// positions below, inside and above the table and NaN, tables of no, one and
// several entries, the element after n untouched.
TEST(EngineLoops, TubeCurveWithSideBandsEqualsItsKernelPassesOnEveryVariant)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> sample(-1.3, 1.3);
    const std::vector<double> table = {-0.9, -0.7, -0.4, -0.1, 0.0, 0.15, 0.5, 0.6, 0.95};
    const double scale = 3.7, offset = 4.0, divisor = 0.12589254117941667;
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned len : {0u, 1u, unsigned(table.size())})
            for (unsigned n = 0; n <= 37; ++n)
                for (unsigned offsetInArray : {0u, 1u})
                {
                    SCOPED_TRACE(testing::Message() << "len " << len << " n " << n);
                    std::vector<double> a[2], side[2], expected[2];
                    for (unsigned c = 0; c < 2; ++c)
                    {
                        fillSideBySide(a[c], side[c], n + offsetInArray + 1, [&] { return sample(rng); });
                        if (n > 3)
                            side[c][offsetInArray + 2] = std::numeric_limits<double>::quiet_NaN();
                        expected[c] = a[c];
                        std::vector<double> sideCurve = side[c];
                        double* e = expected[c].data() + offsetInArray;
                        double* q = sideCurve.data() + offsetInArray;
                        vTWL_simd->vTabi(e, scale, offset, table.data(), len, e, n);
                        vTWL_simd->vTabi(q, scale, offset, table.data(), len, q, n);
                        vTWL_simd->vsDiv(q, divisor, q, n);
                        vTWL_simd->vAdd(q, e, n);
                    }
                    double* const io[2] = {a[0].data() + offsetInArray, a[1].data() + offsetInArray};
                    const double* const sides[2] = {side[0].data() + offsetInArray, side[1].data() + offsetInArray};
                    TWLTabiAddQuotientSets(io, sides, scale, offset, table.data(), len, divisor, 2, n);
                    for (unsigned c = 0; c < 2; ++c)
                        EXPECT_TRUE(arraysMatch(expected[c].data(), a[c].data(), unsigned(a[c].size())));
                }
    });
}

// The whole tube stage of a stereo pair in one call against its passes one
// call each (the widening, the shelves' lanes, the side bands, the curve, the
// DC blockers' lanes, the narrowing), bit for bit: the work channels, the
// driven signals, the side bands and both lane sets' delays, every remainder
// length, one- and two-stage lanes, drives of 1, 0 and between.
TEST(EngineLoops, TubePairEqualsItsPassesOnEveryVariant)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    std::uniform_real_distribution<double> state(-0.3, 0.3);
    const std::vector<double> table = {-0.9, -0.7, -0.4, -0.1, 0.0, 0.15, 0.5, 0.6, 0.95};
    const double curveScale = 3.7, curveOffset = 4.0, sideScale = 0.12589254117941667;
    // Two stable sections {b0, b1, b2, a1, a2} per channel.
    double sections[2][10] = {{0.9, -1.6, 0.75, -1.55, 0.62, 1.1, -0.3, 0.05, -0.4, 0.1},
                              {0.8, -1.5, 0.72, -1.5, 0.58, 0.95, 0.2, -0.1, 0.3, 0.05}};
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned shelfStages : {1u, 2u})
            for (unsigned dcStages : {1u, 2u})
                for (double drive : {1.0, 0.5625, 0.0})
                    for (unsigned n = 0; n <= 21; ++n)
                    {
                        SCOPED_TRACE(testing::Message() << shelfStages << " and " << dcStages << " stages, drive "
                                                        << drive << ", n " << n);
                        // Each filter's two channels, with delays from a few
                        // samples run through them; both paths take the same.
                        std::vector<vTWL_biquad::Biquad<double>> shelfCascades(2, vTWL_biquad::Biquad<double>(2));
                        std::vector<vTWL_biquad::Biquad<double>> dcCascades(2, vTWL_biquad::Biquad<double>(2));
                        for (unsigned c = 0; c < 2; ++c)
                        {
                            shelfCascades[c].setCoefficients(shelfStages, sections[c]);
                            dcCascades[c].setCoefficients(dcStages, sections[1 - c]);
                            double warm[3] = {state(rng), state(rng), state(rng)};
                            shelfCascades[c].process(warm, 3);
                            dcCascades[c].process(warm, 3);
                        }
                        vTWL_biquad::Biquad<double>* shelfPointers[2] = {&shelfCascades[0], &shelfCascades[1]};
                        vTWL_biquad::Biquad<double>* dcPointers[2] = {&dcCascades[0], &dcCascades[1]};
                        vTWL_biquad::LaneSet<double> shelves[2], blockers[2];
                        for (unsigned k = 0; k < 2; ++k)
                        {
                            ASSERT_TRUE(shelves[k].gather(shelfPointers, 2));
                            ASSERT_TRUE(blockers[k].gather(dcPointers, 2));
                        }

                        std::vector<float> x[2][2];
                        std::vector<double> driven[2][2], side[2][2];
                        for (unsigned c = 0; c < 2; ++c)
                        {
                            x[0][c].resize(n + 1);
                            for (float& f : x[0][c])
                                f = sample(rng);
                            x[1][c] = x[0][c];
                            for (unsigned k = 0; k < 2; ++k)
                            {
                                driven[k][c].assign(n + 1, 42.0);
                                side[k][c].assign(n + 1, 42.0);
                            }
                        }
                        const auto pointers = [](auto& arrays) {
                            return std::array<decltype(arrays[0].data()), 2>{arrays[0].data(), arrays[1].data()};
                        };

                        // The passes one call each.
                        auto xs = pointers(x[0]);
                        auto a = pointers(driven[0]);
                        auto sb = pointers(side[0]);
                        for (unsigned c = 0; c < 2; ++c)
                            TWLWidenScaled(xs[c], 2.0, drive, a[c], n);
                        ASSERT_TRUE(shelves[0].process(a.data(), n));
                        for (unsigned c = 0; c < 2; ++c)
                            TWLWidenScaledLessScaled(xs[c], 2.0, drive, a[c], sideScale, sb[c], n);
                        TWLTabiAddQuotientSets(a.data(), sb.data(), curveScale, curveOffset, table.data(),
                                               unsigned(table.size()), sideScale, 2, n);
                        ASSERT_TRUE(blockers[0].process(a.data(), n));
                        for (unsigned c = 0; c < 2; ++c)
                            TWLAddScaledNarrow(a[c], xs[c], 1.0 - drive, xs[c], n);

                        // In one call.
                        auto ys = pointers(x[1]);
                        auto b = pointers(driven[1]);
                        auto tb = pointers(side[1]);
                        const TWLTubePair pair{ys.data(),
                                               b.data(),
                                               tb.data(),
                                               drive,
                                               sideScale,
                                               curveScale,
                                               curveOffset,
                                               table.data(),
                                               unsigned(table.size()),
                                               shelves[1].laneCoefficients(),
                                               shelves[1].laneDelays(),
                                               shelves[1].stages,
                                               blockers[1].laneCoefficients(),
                                               blockers[1].laneDelays(),
                                               blockers[1].stages};
                        TWLTubePairSteady(pair, n);

                        for (unsigned c = 0; c < 2; ++c)
                        {
                            EXPECT_TRUE(arraysMatch(x[0][c].data(), x[1][c].data(), n + 1));
                            EXPECT_TRUE(arraysMatch(driven[0][c].data(), driven[1][c].data(), n + 1));
                            EXPECT_TRUE(arraysMatch(side[0][c].data(), side[1][c].data(), n + 1));
                        }
                        constexpr unsigned delayCount = 2 * 2 * vTWL_biquad::LaneSet<double>::lanes;
                        EXPECT_TRUE(arraysMatch(shelves[0].laneDelays(), shelves[1].laneDelays(), delayCount));
                        EXPECT_TRUE(arraysMatch(blockers[0].laneDelays(), blockers[1].laneDelays(), delayCount));
                    }
    });
}

// The tremolo's gains and steady scale on a pair of channels in one call
// against vMul and vsMul, channel by channel, bit for bit: every remainder
// length, starts off the vector boundary, products that round, the element
// after n untouched.
TEST(EngineLoops, ModulateEqualsItsTwoKernelPassesOnEveryVariant)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    const float scales[] = {1.1892071f, 0.3f, -2.0f};
    onEveryVariantCaseAndLength(scales, [&](float scale, unsigned n, unsigned offset) {
        std::vector<float> x[2], gains[2], expected[2];
        for (unsigned c = 0; c < 2; ++c)
        {
            fillSideBySide(x[c], gains[c], n + offset + 1, [&] { return sample(rng); });
            expected[c] = x[c];
            float* e = expected[c].data() + offset;
            vTWL_simd->vMul(gains[c].data() + offset, e, n);
            vTWL_simd->vsMul(e, scale, e, n);
        }
        float* const io[2] = {x[0].data() + offset, x[1].data() + offset};
        const float* const g[2] = {gains[0].data() + offset, gains[1].data() + offset};
        TWLModulate(io, g, scale, 2, n);
        for (unsigned c = 0; c < 2; ++c)
            EXPECT_TRUE(arraysMatch(expected[c].data(), x[c].data(), unsigned(x[c].size())));
    });
}

// The tremolo's depth, gains and steady scale on a pair of channels in one
// call against the engine's passes, TWLGainAroundOne, vMul and vsMul (none for
// a scale of exactly 1), bit for bit: a table of depths and scales, every
// remainder length, starts off the vector boundary, the element after n
// untouched.
TEST(EngineLoops, ModulateWithDepthEqualsTheDepthAndModulatePassesOnEveryVariant)
{
    struct Case
    {
        float depth, scale;
    };
    const Case cases[] = {{1.0f, 1.4142135f}, {0.70710677f, 1.1892071f}, {0.3f, 1.0f}, {0.0f, 1.2f}, {0.9f, -2.0f}};
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    onEveryVariantCaseAndLength(cases, [&](const Case& c, unsigned n, unsigned offset) {
        std::vector<float> x[2], gains[2], expected[2], depthGains[2];
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            fillSideBySide(x[ch], gains[ch], n + offset + 1, [&] { return sample(rng); });
            expected[ch] = x[ch];
            depthGains[ch] = gains[ch];
        }
        float* const dg[2] = {depthGains[0].data() + offset, depthGains[1].data() + offset};
        TWLGainAroundOne(dg, c.depth, 2, n);
        for (unsigned ch = 0; ch < 2; ++ch)
        {
            float* e = expected[ch].data() + offset;
            vTWL_simd->vMul(dg[ch], e, n);
            if (c.scale != 1.0f)
                vTWL_simd->vsMul(e, c.scale, e, n);
        }
        float* const io[2] = {x[0].data() + offset, x[1].data() + offset};
        const float* const g[2] = {gains[0].data() + offset, gains[1].data() + offset};
        TWLModulateWithDepth(io, g, c.depth, c.scale, 2, n);
        for (unsigned ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(arraysMatch(expected[ch].data(), x[ch].data(), unsigned(x[ch].size())));
    });
}

// The channels' sums in one call against vAdd channel by channel, bit for bit:
// every remainder length, starts off the vector boundary, a source shared by
// every channel and sums in place, the element after n untouched.
TEST(EngineLoops, AddChannelsEqualsVAddChannelByChannelOnEveryVariant)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned n = 0; n <= 37; ++n)
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<float> shared, x[2], y[2], expected[2];
                std::vector<float> unused;
                fillSideBySide(shared, unused, n + offset + 1, [&] { return sample(rng); });
                for (unsigned c = 0; c < 2; ++c)
                {
                    fillSideBySide(x[c], y[c], n + offset + 1, [&] { return sample(rng); });
                    expected[c] = x[c];
                    vTWL_simd->vAdd(shared.data() + offset, y[c].data() + offset, expected[c].data() + offset, n);
                }
                const float* const a[2] = {shared.data() + offset, shared.data() + offset};
                const float* const b[2] = {y[0].data() + offset, y[1].data() + offset};
                float* const out[2] = {x[0].data() + offset, x[1].data() + offset};
                TWLAddChannels(a, b, out, 2, n);
                for (unsigned c = 0; c < 2; ++c)
                    EXPECT_TRUE(arraysMatch(expected[c].data(), x[c].data(), unsigned(x[c].size())));

                // In place: y[c] += x[c].
                for (unsigned c = 0; c < 2; ++c)
                {
                    expected[c] = y[c];
                    vTWL_simd->vAdd(x[c].data() + offset, expected[c].data() + offset, n);
                }
                float* const io[2] = {y[0].data() + offset, y[1].data() + offset};
                const float* const sums[2] = {x[0].data() + offset, x[1].data() + offset};
                TWLAddChannels(sums, io, io, 2, n);
                for (unsigned c = 0; c < 2; ++c)
                    EXPECT_TRUE(arraysMatch(expected[c].data(), y[c].data(), unsigned(y[c].size())));
            }
    });
}

// The engine host's input copy against its rule written out here, bit for bit:
// a sample whose square is not finite (NaN, the infinities, 2^64 and more)
// becomes 0, any other (the largest below, the largest denormal, -0) is copied
// as it is; the samples at every k-th place, every remainder length, starts
// off the vector boundary, in place and apart, the element after n untouched.
TEST(EngineLoops, CopyPlayableSilencesExactlyTheSamplesWhoseSquareIsNotFinite)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              0x1p64f,
                              -std::numeric_limits<float>::max(),
                              -std::nextafter(0x1p64f, 0.0f),
                              std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                              -0.0f};
    const unsigned everyKth[] = {1, 3, 7};
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    onEveryVariantCaseAndLength(everyKth, [&](unsigned k, unsigned n, unsigned offset) {
        std::vector<float> in(n + offset + 1), out(n + offset + 1), expected;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            in[i] = i % k == 0 ? specials[(i / k) % std::size(specials)] : sample(rng);
            out[i] = sample(rng);
        }
        expected = out;
        for (unsigned i = offset; i < offset + n; ++i)
            expected[i] = std::isfinite(in[i] * in[i]) ? in[i] : 0.0f;
        TWLCopyPlayable(in.data() + offset, out.data() + offset, n);
        EXPECT_TRUE(arraysMatch(expected.data(), out.data(), unsigned(out.size())));
        expected.back() = in.back();
        TWLCopyPlayable(in.data() + offset, in.data() + offset, n);
        EXPECT_TRUE(arraysMatch(expected.data() + offset, in.data() + offset, n + 1));
    });
}

// The tremolo's loops over several sets against the kernel passes they
// replace, set by set, bit for bit: every remainder length, starts off the
// vector boundary, in place and apart, the element after n untouched; a table
// of the scales and depths the engine uses and others.
TEST(EngineLoops, TremoloSetLoopsEqualTheirKernelPassesOnEveryVariant)
{
    struct Case
    {
        bool raisedCosine; // else the depth around one
        float factor;      // the cosine's scale or the depth
    };
    const Case cases[] = {{true, 6.2831855f}, {true, -3.0f}, {false, 1.0f}, {false, 0.70710677f}, {false, 0.0f}};
    constexpr unsigned sets = 3;
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    onEveryVariantCaseAndLength(cases, [&](const Case& c, unsigned n, unsigned offset) {
        std::vector<std::vector<float>> in(sets), expected(sets), out(sets);
        const float* inputs[sets];
        float* outputs[sets];
        for (unsigned j = 0; j < sets; ++j)
        {
            in[j].resize(n + offset + 1);
            for (float& x : in[j])
                x = sample(rng);
            if (n > 2)
                in[j][offset + 1] = j == 0 ? 1.0f : std::numeric_limits<float>::quiet_NaN();
            expected[j] = in[j];
            out[j].assign(in[j].size(), 42.0f);
            float* e = expected[j].data() + offset;
            if (c.raisedCosine)
            {
                vTWL_simd->vsMul(e, c.factor, e, n);
                TWLCosine(e, e, n);
                vTWL_simd->vsMulsAdd(e, -0.5f, 0.5f, e, n);
            }
            else
            {
                vTWL_simd->vsAdd(e, -1.0f, e, n);
                vTWL_simd->vsMul(e, c.factor, e, n);
                vTWL_simd->vsAdd(e, 1.0f, e, n);
            }
            inputs[j] = in[j].data() + offset;
            outputs[j] = (c.raisedCosine && j == 1 ? in[j] : out[j]).data() + offset;
        }
        if (c.raisedCosine)
        {
            // Set 1 in place, the others apart.
            TWLRaisedCosine(inputs, c.factor, outputs, sets, n);
        }
        else
        {
            for (unsigned j = 0; j < sets; ++j)
                std::copy(in[j].begin(), in[j].end(), out[j].begin());
            TWLGainAroundOne(outputs, c.factor, sets, n);
        }
        for (unsigned j = 0; j < sets; ++j)
        {
            const std::vector<float>& result = c.raisedCosine && j == 1 ? in[j] : out[j];
            EXPECT_TRUE(arraysMatch(expected[j].data() + offset, result.data() + offset, n));
            if (c.raisedCosine && j != 1)
                EXPECT_EQ(result.back(), 42.0f) << "the element after n stays";
            else
                EXPECT_TRUE(sameBits(expected[j].back(), result.back())) << "the element after n stays";
        }
    });
}

// The phase sums wrapped into two cycles in one pass against vsMul, vFrac and
// vsMul of the variant, bit for bit: every remainder length, starts off the
// vector boundary, sums on and beside whole cycles, both zeros, negative sums,
// NaN; the element after n untouched.
TEST(EngineLoops, WrapTwoCyclesEqualsItsThreeKernelPassesOnEveryVariant)
{
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> sum(-5.0, 70000.0);
    const double special[] = {0.0, -0.0, 2.0, 4.0, 1.9999999999999998, 3.0, -1.5, 65536.5,
                              std::numeric_limits<double>::quiet_NaN()};
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned n = 0; n <= 37; ++n)
            for (unsigned offset : {0u, 1u})
            {
                SCOPED_TRACE(n);
                std::vector<double> expected(n + offset + 1);
                for (double& x : expected)
                    x = sum(rng);
                for (unsigned k = 0; k < 9 && k < n; ++k)
                    expected[offset + (k * 5) % n] = special[k];
                std::vector<double> wrapped = expected;
                double* e = expected.data() + offset;
                vTWL_simd->vsMul(e, 0.5, e, n);
                vTWL_simd->vFrac(e, e, n);
                vTWL_simd->vsMul(e, 2.0, e, n);
                TWLWrapTwoCycles(wrapped.data() + offset, n);
                EXPECT_TRUE(arraysMatch(expected.data(), wrapped.data(), unsigned(expected.size())));
            }
    });
}

// The oscillator's phases of a block in one call against the engine's passes
// (vsMul, TWLConvert, prefixSum, TWLWrapTwoCycles, TWLConvert and the swing
// written out as the engine's generic loop computes it), bit for bit, and the
// sums and the last returned: a table of swings, rates and starts (steady
// rates, ramps, a frozen oscillator resting on the swing's split or on whole
// cycles), every remainder length, starts off the vector boundary, the
// element after n untouched.
TEST(EngineLoops, OscillatorPhasesEqualTheEnginePassesOnEveryVariant)
{
    struct Case
    {
        float split, firstSlope, secondSlope;
        float rate, rateStep; // Hz, the first sample's and the change per sample
        double start;
    };
    const float secondsPerSample = static_cast<float>(1.0 / 48000.0);
    const Case cases[] = {{1.0f, 1.0f, 1.0f, 4.0f, 0.0f, 0.25},
                          {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0},
                          {1.3f, 1.0f / 1.3f, 1.0f / 0.7f, 7.5f, 0.37f, 1.9999},
                          {1.3f, 1.0f / 1.3f, 1.0f / 0.7f, 0.0f, 0.0f, 1.2999999523162842},
                          {0.001f, 1.0f / 0.001f, 1.0f / 1.999f, 20.0f, -0.5f, 0.0},
                          {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0},
                          {1.0f, 1.0f, 1.0f, 6000.0f, 0.0f, 1.5}};
    onEveryVariantCaseAndLength(cases, [&](const Case& c, unsigned n, unsigned offset) {
        const unsigned size = n + offset + 1;
        std::vector<float> rate(size), expected(size, 42.0f), phases(size, 42.0f);
        for (unsigned i = 0; i < size; ++i)
            rate[i] = c.rate + c.rateStep * float(i);
        std::vector<double> expectedSums(size, 42.0), sums(size, 42.0);
        float* e = expected.data() + offset;
        double* es = expectedSums.data() + offset;
        vTWL_simd->vsMul(rate.data() + offset, secondsPerSample, e, n);
        TWLConvert(e, es, n);
        TWLPlatformVector::prefixSum(c.start, es, es, n);
        TWLWrapTwoCycles(es, n);
        TWLConvert(es, e, n);
        for (unsigned i = 0; i < n; ++i)
            e[i] = e[i] < c.split ? e[i] * c.firstSlope : (e[i] - c.split) * c.secondSlope;
        const double last = TWLOscillatorPhases(rate.data() + offset, secondsPerSample, c.start, c.split,
                                                c.firstSlope, c.secondSlope, sums.data() + offset,
                                                phases.data() + offset, n);
        EXPECT_TRUE(arraysMatch(expected.data(), phases.data(), size));
        EXPECT_TRUE(arraysMatch(es, sums.data() + offset, n));
        EXPECT_TRUE(sameBits(n > 0 ? es[n - 1] : c.start, last));
        EXPECT_TRUE(sameBits(42.0, sums.back())) << "the element after n stays";
    });
}

// The symmetry warp of the oscillator's sets, written out as the engine's
// generic loop computes it.
float warpedBySymmetry(float p, float s)
{
    const float below = 1.0f / (2.0f * s);
    const float above = 1.0f / (2.0f - 2.0f * s);
    const float offset = 0.5f - s / (2.0f - 2.0f * s);
    return p <= s ? p * below : p * above + offset;
}

// The oscillator's sets formed, wrapped and warped in one pass per channel
// against vsAdd and vFrac of the variant and the warp written out, bit for
// bit: every remainder length, starts off the vector boundary, phases that
// wrap onto the symmetry, onto zero from either side and past it, NaN; the
// element after n untouched.
TEST(EngineLoops, WarpedPhaseSetsEqualTheAddWrapAndWarpPassesOnEveryVariant)
{
    const float symmetries[] = {0.5f, 0.3f, float(1.0 / 48000.0), float(1.0 - 1.0 / 48000.0)};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> sample(-2.5f, 2.5f);
    onEveryVariant([&](const VariantUnderTest&) {
        for (unsigned channels : {1u, 2u, 3u})
            for (const float s : symmetries)
                for (unsigned n = 0; n <= 37; ++n)
                    for (unsigned offset : {0u, 1u})
                    {
                        SCOPED_TRACE(testing::Message() << channels << " " << s << " " << n);
                        float* sets[6];
                        std::vector<std::vector<float>> out =
                            drawnArrays(2 * channels, n, offset, sets, [&] { return sample(rng); });
                        std::vector<std::vector<float>> expected(2 * channels);
                        for (unsigned j = 0; j < 2 * channels; ++j)
                        {
                            const float special[] = {s, s + 1.0f, s - 0.5f, -0.0f, 1.0f, -1.0f, 0.5f,
                                                     std::numeric_limits<float>::quiet_NaN()};
                            for (unsigned k = 0; k < 8 && k + 1 < n; ++k)
                                out[j][offset + k + (j + k) % 2] = special[k];
                            expected[j] = out[j];
                        }
                        for (unsigned c = 0; c < channels; ++c)
                            vTWL_simd->vsAdd(expected[c].data() + offset, 0.5f,
                                             expected[channels + c].data() + offset, n);
                        for (unsigned j = 0; j < 2 * channels; ++j)
                        {
                            float* e = expected[j].data() + offset;
                            vTWL_simd->vFrac(e, e, n);
                            for (unsigned i = 0; i < n; ++i)
                                e[i] = warpedBySymmetry(e[i], s);
                        }
                        TWLWarpedPhaseSets(sets, channels, s, n);
                        for (unsigned j = 0; j < 2 * channels; ++j)
                        {
                            EXPECT_TRUE(arraysMatch(expected[j].data() + offset, sets[j], n));
                            EXPECT_TRUE(sameBits(expected[j].back(), out[j].back())) << "the element after n stays";
                        }
                    }
    });
}

// The oscillator's sets of a mono or stereo pair with their steady offsets in
// one pass against the engine's separate passes (vsAdd of each offset, an
// offset of 0 skipped and the second channel copied, then the sets wrapped and
// warped), bit for bit: a table of offsets, zero ones among them, for one and
// two channels; every remainder length, starts off the vector boundary,
// phases of both zeros and that land on the symmetry or on whole cycles, NaN;
// the element after n untouched.
TEST(EngineLoops, OffsetWarpedPhaseSetsEqualTheOffsetAddsAndTheSetPassOnEveryVariant)
{
    struct Case
    {
        unsigned channels;
        float alignment, phaseOffset, secondOffset, symmetry;
    };
    const Case cases[] = {{2, 0.25f, 1.0f, 1.0f, 0.5f},
                          {2, 0.25f, 0.0f, 0.0f, 0.5f},
                          {2, 0.0f, 0.0f, 0.75f, 0.3f},
                          {2, 0.1234567f, 0.875f, 0.0f, float(1.0 / 48000.0)},
                          {2, 0.7f, 0.3333333f, 0.6666667f, float(1.0 - 1.0 / 48000.0)},
                          {1, 0.25f, 1.0f, 1.0f, 0.5f},
                          {1, 0.0f, 0.0f, 0.75f, 0.3f},
                          {1, 0.7f, 0.3333333f, 0.6666667f, float(1.0 - 1.0 / 48000.0)}};
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> sample(-0.5f, 2.5f);
    onEveryVariantCaseAndLength(cases, [&](const Case& c, unsigned n, unsigned offset) {
        const unsigned channels = c.channels;
        float* sets[4];
        std::vector<std::vector<float>> out = drawnArrays(2 * channels, n, offset, sets, [&] { return sample(rng); });
        std::vector<std::vector<float>> expected(2 * channels);
        const float special[] = {-0.0f, 0.0f, -c.alignment, c.symmetry - c.alignment, 1.0f - c.alignment,
                                 std::numeric_limits<float>::quiet_NaN()};
        for (unsigned k = 0; k < 6 && k < n; ++k)
            sets[0][k] = special[k];
        float* e[4];
        for (unsigned j = 0; j < 2 * channels; ++j)
        {
            expected[j] = out[j];
            e[j] = expected[j].data() + offset;
        }
        vTWL_simd->vsAdd(e[0], c.alignment, e[0], n);
        if (c.phaseOffset != 0.0f)
            vTWL_simd->vsAdd(e[0], c.phaseOffset, e[0], n);
        if (channels == 2 && c.secondOffset != 0.0f)
            vTWL_simd->vsAdd(e[0], c.secondOffset, e[1], n);
        else if (channels == 2)
            std::copy(e[0], e[0] + n, e[1]);
        TWLWarpedPhaseSets(e, channels, c.symmetry, n);
        TWLOffsetWarpedPhaseSets(sets, channels, c.alignment, c.phaseOffset, c.secondOffset, c.symmetry, n);
        for (unsigned j = 0; j < 2 * channels; ++j)
        {
            EXPECT_TRUE(arraysMatch(e[j], sets[j], n));
            EXPECT_TRUE(sameBits(expected[j].back(), out[j].back())) << "the element after n stays";
        }
    });
}
} // namespace
