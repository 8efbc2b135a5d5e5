// The composite vector functions under every variant the CPU runs: their stated
// edge cases, each element-wise composite bit for bit against a scalar replay
// of its steps (counts around the block widths, misaligned starts, guards,
// special values), running sums and maxima at every small count, table lookup
// and interpolation at and beyond the table's ends, shifts and windows.

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/vTWL_composite.h"

namespace
{

// Checks each composite against literal answers, a scalar replay of its steps, or a direct call to
// the kernel it should reach through vTWL_simd. The suite is instantiated once per variant: SetUp
// switches the library to the parameter's level and fma setting, and TearDown resets the wrapper
// afterwards, so the variant is state shared by everything a test body calls. The bodies mostly
// delegate to check templates run for float and then double. Two of these loop over tables of
// closures, edgeRows for fixed answers and stepCases for replays, while the others build their own
// inputs and guards. Most comparisons are on bits, so a changed order of operations or an extra
// rounding in a composite can fail a test.
class VectorComposite : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    // A fatal failure here makes gtest skip the test body, so no check runs under a variant that
    // could not be selected. TearDown still runs.
    void SetUp() override { ASSERT_TRUE(vTWL_vSSETestInit(GetParam().level, GetParam().fma)); }
    void TearDown() override { vTWL_wrapperReset(); }
};

// ---- The stated edge cases, for both precisions.

template <typename T>
using Values = std::vector<T>;

// One call with a fixed answer. The row's name becomes the trace text, so a failure inside the
// shared loop still says which function broke.
template <typename T>
struct EdgeRow
{
    const char* name;
    // Each closure builds its own buffers and returns the values to compare, so rows cannot
    // disturb each other. It may return the input instead of the output, which is how the in-place
    // rows and the input that vSincD overwrites are checked.
    std::function<Values<T>()> run;
    Values<T> expected;
    double tolerance = 0; // relative; 0: exact (NaN matches NaN)
};

// Naming T at the call, as in apply<T>(vTWL_vLog2, {8}), fixes the pointer type and so picks the
// overload for that precision. It fits functions taking just input, output and count; those with
// more arguments need a lambda. Input and output are separate buffers here, so in-place use needs
// its own row.
template <typename T>
Values<T> apply(void (*f)(const T*, T*, unsigned int), Values<T> in)
{
    Values<T> out(in.size());
    f(in.data(), out.data(), unsigned(in.size()));
    return out;
}

// Builds the rows anew for each precision. Constants in the braces may narrow to float implicitly,
// but values computed at run time, such as the one using log10, need an explicit T(...) to
// compile.
template <typename T>
std::vector<EdgeRow<T>> edgeRows()
{
    const T pi = T(M_PI), nan = kNaN<T>, inf = kInf<T>;
    // Roughly 17 float or 45 double epsilons, which leaves room for the rounding of logarithms,
    // exponentials and trigonometric functions chained in one composite.
    const double approx = std::is_same_v<T, float> ? 2e-6 : 1e-14;
    // Rows without a tolerance must hit their value exactly. The high-pass at 0 Hz can, because fc
    // / 0 is infinite and 1 / sqrt(infinity) is 0. With order 0 the power term is 1 at every
    // frequency, so the low-pass gives 1 / sqrt(2) even at 0 Hz.
    return {
        {"vAmpToDecibels", [] { return apply<T>(vTWL_vAmpToDecibels, {1, 10, 0}); }, {0, 20, -inf}, approx},
        {"vDecibelsToAmp", [] { return apply<T>(vTWL_vDecibelsToAmp, {0, T(-20 * std::log10(2.0))}); },
         {1, T(0.5)}, approx},
        {"vRad2Deg", [] { return apply<T>(vTWL_vRad2Deg, {T(M_PI)}); }, {180}, approx},
        {"vLog2", [] { return apply<T>(vTWL_vLog2, {8}); }, {3}, approx},
        {"vExp2", [] { return apply<T>(vTWL_vExp2, {3}); }, {8}, approx},
        {"vExpConstBase", [] { Values<T> in{2}, o(1); vTWL_vExpConstBase(T(10), in.data(), o.data(), 1); return o; },
         {100}, approx},
        {"vConstantPow 0 reads nothing",
         [=] { Values<T> in{nan, 5}, o(2); vTWL_vConstantPow(in.data(), T(-0.0), o.data(), 2); return o; }, {1, 1}},
        {"vConstantPow 1 in place",
         [=] { Values<T> io{nan, -3}; vTWL_vConstantPow(io.data(), T(1), io.data(), 2); return io; }, {nan, -3}},
        {"vConstantPow of a negative base",
         [] { Values<T> in{-3}, o(1); vTWL_vConstantPow(in.data(), T(2), o.data(), 1); return o; }, {nan}},
        {"vConstantPow square root",
         [] { Values<T> in{4}, o(1); vTWL_vConstantPow(in.data(), T(0.5), o.data(), 1); return o; }, {2}, approx},
        {"vSincD output", [] { Values<T> x{0, 0.5}, o(2); vTWL_vSincD(x.data(), o.data(), 2); return o; },
         {1, T(2 / M_PI)}, approx},
        {"vSincD writes pi x", [] { Values<T> x{0, 0.5}, o(2); vTWL_vSincD(x.data(), o.data(), 2); return x; },
         {1, T(M_PI / 2)}, approx},
        {"vSquareNorm",
         [] { Values<T> p{0, 0.1, 0.3, 0.5, 0.7, 0.8}, o(6); vTWL_vSquareNorm(p.data(), o.data(), 6); return o; },
         {0, 0, 1, 1, 1, 0}},
        {"vSquareNormBiased exponent 1",
         [] {
             // With every exponent at 1 the results equal those of the plain square: a quarter
             // period is added, whole periods are dropped and the rest is rounded. So 0.1 becomes
             // 0.35 and gives 0, 0.7 becomes 0.95 and gives 1, and 0.8 wraps to 0.05 and gives 0.
             Values<T> p{0.1, 0.3, 0.5, 0.7, 0.8}, e(5, T(1)), o(5);
             vTWL_vSquareNormBiased(p.data(), o.data(), e.data(), 5);
             return o;
         },
         {0, 1, 1, 1, 0}},
        {"vSineNorm", [] { return apply<T>(vTWL_vSineNorm, {0, 0.25, 0.5}); }, {0, 0.5, 1}, approx},
        {"vPhaseWrap truncates",
         [] { Values<T> in{1.25, -0.25}, o(2); vTWL_vPhaseWrap(in.data(), T(1), o.data(), 2); return o; },
         {0.25, -0.25}},
        {"vConstantMod period 0.5",
         [] { Values<T> in{1.2}, o(1); vTWL_vConstantMod(in.data(), T(0.5), o.data(), 1); return o; }, {0.2}, 1e-6},
        {"vClipWrapII", [] { return apply<T>(vTWL_vClipWrapII, {0.5, 1.5}); }, {0.5, -0.5}},
        {"vClipMirror", [] { return apply<T>(vTWL_vClipMirror, {0.7, 1.5, -1.5, 2.5}); }, {0.7, 0.5, -0.5, 0.5},
         approx},
        {"vButterworthResp low-pass",
         [] { Values<T> f{1000, 0}, o(2); vTWL_vButterworthResp(T(1000), T(2), false, f.data(), o.data(), 2); return o; },
         {T(M_SQRT1_2), 1}, approx},
        {"vButterworthResp high-pass at 0 Hz",
         [] { Values<T> f{0}, o(1); vTWL_vButterworthResp(T(1000), T(2), true, f.data(), o.data(), 1); return o; },
         {0}},
        {"vButterworthResp order 0, in place",
         [] { Values<T> f{0, 50, 1e6}; vTWL_vButterworthResp(T(1000), T(0), false, f.data(), f.data(), 3); return f; },
         {T(M_SQRT1_2), T(M_SQRT1_2), T(M_SQRT1_2)}, approx},
        {"vLinkwitzRileyResp",
         [] { Values<T> f{1000}, o(1); vTWL_vLinkwitzRileyResp(T(1000), T(4), true, f.data(), o.data(), 1); return o; },
         {0.5}, approx},
        {"vCartToPolar angle of (-1, 0)",
         [] { Values<T> x{-1}, y{0}, m(1), a(1); vTWL_vCartToPolar(x.data(), y.data(), m.data(), a.data(), 1); return Values<T>{m[0], a[0]}; },
         {1, pi}, approx},
        {"vCartToPolar mag replacing x at the origin",
         [] { Values<T> x{-0.0, 3}, y{0, -4}, a(2); vTWL_vCartToPolar(x.data(), y.data(), x.data(), a.data(), 2); return Values<T>{x[0], a[0], x[1], a[1]}; },
         {0, 0, 5, T(std::atan2(-4.0, 3.0))}, approx},
        {"vScale",
         [] { Values<T> in{0.5, 2}, o(2); vTWL_vScale(in.data(), {0, 1}, o.data(), {-1, 1}, 2); return o; }, {0, 3}},
        {"vLinSpace", [] { Values<T> o(5); vTWL_vLinSpace(o.data(), {0, 1}, 5); return o; }, {0, 0.25, 0.5, 0.75, 1}},
        {"vLinSpace of one value", [] { Values<T> o(1); vTWL_vLinSpace(o.data(), {3, 7}, 1); return o; }, {3}},
        {"vTabi range form clamps",
         [] {
             // Inputs 0 to 1 map to table positions 0 to 3. Input 0.5 lands on 1.5, halfway
             // between 20 and 30, and gives 25; 5 and -1 land on 15 and -3 and are held at the end
             // entries 40 and 10.
             Values<T> table{10, 20, 30, 40}, in{0, 1, 5, -1, 0.5}, o(5);
             vTWL_vTabi(in.data(), TWLRange<T>{0, 1}, TWLRange<T>{0, 3}, table.data(), 4, o.data(), 5);
             return o;
         },
         {10, 40, 40, 10, 25}},
        {"vTabiExtrp extrapolates",
         [] {
             // Same mapping style but without the clamp: the line through 0 and 1 continues past
             // both ends, so 2 gives 2 and -1 gives -1.
             Values<T> table{0, 1}, in{2, -1}, o(2);
             vTWL_vTabiExtrp(in.data(), TWLRange<T>{0, 1}, TWLRange<T>{0, 1}, table.data(), 2, o.data(), 2);
             return o;
         },
         {2, -1}},
        {"vInterp linear", [] { Values<T> t{0, 10, 20}, p{1.5}, o(1); vTWL_vInterp(t.data(), p.data(), o.data(), 1, 0); return o; },
         {15}},
        {"vRunningSum starts at 0",
         [] { Values<T> in{1, 2, 3}, o(3); vTWL_vRunningSum(in.data(), T(1), o.data(), 3); return o; }, {0, 2, 5}},
        {"vrsumMod is inclusive", [] { Values<T> x{1, 2, 3}; vTWL_vrsumMod(x.data(), 3); return x; }, {1, 3, 6}},
        {"vRunningMax forwards",
         [] { Values<T> in{1, 3, 2}, o(3); vTWL_vRunningMax(in.data(), o.data(), 3, false); return o; }, {1, 3, 3}},
        {"vRunningMax backwards",
         [] { Values<T> in{1, 3, 2}, o(3); vTWL_vRunningMax(in.data(), o.data(), 3, true); return o; }, {3, 3, 2}},
        {"vRunningMaxMag forwards",
         [] { Values<T> in{-4, 1, 2}, o(3); vTWL_vRunningMaxMag(in.data(), o.data(), 3, false); return o; }, {4, 4, 4}},
        {"vRunningMaxMag backwards",
         [] { Values<T> in{-4, 1, 2}, o(3); vTWL_vRunningMaxMag(in.data(), o.data(), 3, true); return o; }, {4, 2, 2}},
        {"vRunningMax passes over later NaN, in place",
         [=] { Values<T> io{2, nan, 1, 5}; vTWL_vRunningMax(io.data(), io.data(), 4, false); return io; },
         {2, 2, 2, 5}},
        {"vUndenormalize",
         [=] {
             // The smallest subnormal becomes 0 while the smallest normal value must survive,
             // which pins the threshold as strictly below min(). Infinity and NaN pass through.
             return apply<T>(vTWL_vUndenormalize, {std::numeric_limits<T>::denorm_min(), T(-0.0),
                                                   std::numeric_limits<T>::min(), -inf, nan});
         },
         {0, 0, std::numeric_limits<T>::min(), -inf, nan}},
        {"vHann unity peak", [] { Values<T> o(4); vTWL_vHann(o.data(), 4, vTWL_vHann_UnityPeak); return o; },
         {0, 0.5, 1, 0.5}, approx},
        {"vHann unity mean", [] { Values<T> o(4); vTWL_vHann(o.data(), 4, vTWL_vHann_UnityMean); return o; },
         {0, 1, 2, 1}, approx},
        {"vHann: types other than 0 are the plain window",
         [] { Values<T> o(4); vTWL_vHann(o.data(), 4, vTWL_vHann_Type(9)); return o; }, {0, 0.5, 1, 0.5}, approx},
        {"vExpComplex",
         [] {
             // Returned as real part, imaginary part, then the third array. The float nearest pi /
             // 2 has a cosine of about -4.4e-8 rather than 0, which the row's 1e-7 tolerance
             // absorbs.
             Values<T> re{0}, im{T(M_PI / 2)}, s(1), oRe(1), oIm(1);
             vTWL_vExpComplex(re.data(), im.data(), s.data(), oRe.data(), oIm.data(), 1);
             return Values<T>{oRe[0], oIm[0], s[0]};
         },
         {0, 1, 1}, 1e-7},
    };
}

template <typename T>
void checkEdgeRows()
{
    for (const EdgeRow<T>& row : edgeRows<T>())
    {
        SCOPED_TRACE(row.name);
        const Values<T> got = row.run();
        // Fatal on purpose of indexing: the loop below reads expected at every index of got, so
        // the sizes have to agree first.
        ASSERT_EQ(got.size(), row.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            // NaN and infinite expectations take the exact path even in a row with a tolerance,
            // since a difference from them is NaN or infinite and EXPECT_NEAR could not pass. The
            // bit test lets NaN match NaN, and == lets -0 match 0, so the sign of a zero is not
            // checked here. In the other branch the scale never drops below 1: at 2e-6, an
            // expected 100 allows 2e-4 but an expected 0.5 still allows 2e-6.
            if (row.tolerance == 0 || std::isnan(row.expected[i]) || std::isinf(row.expected[i]))
                EXPECT_TRUE(sameBits(got[i], row.expected[i]) || got[i] == row.expected[i])
                    << i << ": " << bitsText(got[i]) << " expected " << bitsText(row.expected[i]);
            else
                EXPECT_NEAR(got[i], row.expected[i], row.tolerance * std::max(1.0, std::fabs(double(row.expected[i]))))
                    << i;
        }
    }
}

TEST_P(VectorComposite, StatedEdgeCases)
{
    checkEdgeRows<float>();
    checkEdgeRows<double>();

    // The remaining checks need a bound, a ratio or several outputs of different types, which a
    // row of expected values cannot express. For input 1000 the result must be within 1e-3 of 1
    // and yet stay below it.
    const double in[] = {0, 1000, 1};
    double out[3];
    vTWL_vWaveshapeAtan(in, 1.0, out, 3);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_NEAR(out[1], 1.0, 1e-3);
    EXPECT_LT(out[1], 1.0);
    // Output over input estimates the slope at 0. At 1e-9 the cubic term of an arctangent changes
    // that ratio by only about 1e-18, far inside the 1e-12 allowed.
    const double tiny[] = {1e-9};
    vTWL_vWaveshapeAtan(tiny, 1.0, out, 1);
    EXPECT_NEAR(out[0] / tiny[0], 1.0, 1e-12) << "slope 1 at 0";

    // The result lists source positions, not values: 0.1 sits at 1, 0.2 at 2 and 0.3 at 0, so
    // ascending order is 1, 2, 0.
    const float values[] = {0.3f, 0.1f, 0.2f};
    int idx[3];
    vTWL_vSortIndex(values, idx, 3, vTWL_vSortIndex_Ascending);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{1, 2, 0}));
    vTWL_vSortIndex(values, idx, 3, vTWL_vSortIndex_Descending);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{0, 2, 1}));

    // Threshold and amount are passed by address, and the checks cover the side effects too:
    // scratch is overwritten and amount comes back negated, as -2, so a caller has to set it again
    // before reuse.
    float x[] = {0.5f, 1.5f}, threshold = 1, amount = 2, scratch[2];
    vTWL_vWrapGreaterThan(x, &threshold, &amount, scratch, 2);
    EXPECT_EQ(std::vector<float>(x, x + 2), (std::vector<float>{-0.5f, 0}));
    EXPECT_EQ(std::vector<float>(scratch, scratch + 2), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(amount, -2);
}

// ---- Element-wise composites against a scalar replay of their steps. Each
// kernel step is one IEEE operation (a multiply, add or subtract, never
// fused), so the replay is exact.

template <typename T>
struct StepCase
{
    const char* name;
    // Extra arguments such as a period or cutoff are fixed inside the lambda, which gives every
    // case the same input, output, count shape for the loop.
    std::function<void(const T*, T*, unsigned)> api;
    // Must perform the same operations in the same order as the composite. An algebraically equal
    // form can differ in the last bit and fail.
    std::function<T(T)> steps;
};

// Truncation goes toward zero, so the result keeps the sign of x: 1.25 gives 0.25 and -0.25 stays
// -0.25. An infinite x gives NaN.
template <typename T>
T fraction(T x)
{
    return x - std::trunc(x);
}

// The two shortcuts come first because they change results. Exponent 0, including -0, gives 1 even
// for a NaN base, and exponent 1 returns negative bases unchanged. Any other exponent goes through
// the logarithm, so -3 squared is NaN here where std::pow would give 9.
template <typename T>
T constantPow(T x, T p)
{
    if (p == T(0))
        return T(1);
    if (p == T(1))
        return x;
    return std::exp(std::log(x) * p);
}

template <typename T>
std::vector<StepCase<T>> stepCases()
{
    const bool isFloat = std::is_same_v<T, float>;
    // The constants are spelled out per precision because the comparison is on bits; recomputing
    // one could round differently. As a check on the scale, log(10) times toDb is 20, the decibel
    // value of amplitude 10.
    const T toDb = isFloat ? T(8.685889f) : T(8.685889638065037);
    const T fromDb = isFloat ? T(0.115129255f) : T(0.11512925464970228);
    const T toDeg = isFloat ? T(57.29578f) : T(57.29577951308232);
    const T ln2 = isFloat ? T(0.6931472f) : T(0.6931471805599453);
    const T twoPi = isFloat ? T(6.2831855f) : T(6.283185307179586);
    // Neither 1 / 0.75 nor 1 / 440 is exact in binary, so multiplying by the reciprocal and
    // dividing are distinguishable. The replays follow suit: vPhaseWrap and the low-pass multiply
    // by a reciprocal, while the high-pass divides fc by f.
    const T period = T(0.75), fc = T(440);
    // For vClipWrapII, 1.5 halves to 0.75, rounds to 1, and 1 * -2 + 1.5 gives -0.5; vClipMirror
    // takes the magnitude of the same distance and restores the sign of x, giving 0.5. The filter
    // cases raise to twice the order, so order 3 uses exponent 6, while order 0.5 uses exponent 1
    // and exercises the shortcut that skips the logarithm.
    return {
        {"vAmpToDecibels", [](const T* i, T* o, unsigned n) { vTWL_vAmpToDecibels(i, o, n); },
         [=](T x) { return std::log(x) * toDb; }},
        {"vDecibelsToAmp", [](const T* i, T* o, unsigned n) { vTWL_vDecibelsToAmp(i, o, n); },
         [=](T x) { return std::exp(x * fromDb); }},
        {"vRad2Deg", [](const T* i, T* o, unsigned n) { vTWL_vRad2Deg(i, o, n); }, [=](T x) { return x * toDeg; }},
        {"vLog2", [](const T* i, T* o, unsigned n) { vTWL_vLog2(i, o, n); }, [=](T x) { return std::log(x) / ln2; }},
        {"vExp2", [](const T* i, T* o, unsigned n) { vTWL_vExp2(i, o, n); }, [=](T x) { return std::exp(x * ln2); }},
        {"vExpConstBase", [](const T* i, T* o, unsigned n) { vTWL_vExpConstBase(T(3), i, o, n); },
         [](T x) { return std::exp(x * std::log(T(3))); }},
        {"vConstantPow", [](const T* i, T* o, unsigned n) { vTWL_vConstantPow(i, T(2.5), o, n); },
         [](T x) { return constantPow(x, T(2.5)); }},
        {"vSineNorm", [](const T* i, T* o, unsigned n) { vTWL_vSineNorm(i, o, n); },
         [=](T x) { return std::cos(x * twoPi) * T(-0.5) + T(0.5); }},
        {"vPhaseWrap", [=](const T* i, T* o, unsigned n) { vTWL_vPhaseWrap(i, period, o, n); },
         [=](T x) { return fraction(x * (T(1) / period)) * period; }},
        {"vClipWrapI", [](const T* i, T* o, unsigned n) { vTWL_vClipWrapI(i, o, n); }, [](T x) { return fraction(x); }},
        {"vClipWrapII", [](const T* i, T* o, unsigned n) { vTWL_vClipWrapII(i, o, n); },
         [](T x) { return std::nearbyint(x * T(0.5)) * T(-2) + x; }},
        {"vClipMirror", [](const T* i, T* o, unsigned n) { vTWL_vClipMirror(i, o, n); },
         [](T x) { return std::copysign(std::fabs(std::nearbyint(x * T(0.5)) * T(2) - x), x); }},
        {"vSquareNorm", [](const T* i, T* o, unsigned n) { vTWL_vSquareNorm(const_cast<T*>(i), o, n); },
         [](T x) { return std::nearbyint(fraction(x + T(0.25))); }},
        {"vButterworthResp", [=](const T* i, T* o, unsigned n) { vTWL_vButterworthResp(fc, T(3), false, i, o, n); },
         [=](T f) { return T(1) / std::sqrt(constantPow(f * (T(1) / fc), T(6)) + T(1)); }},
        {"vButterworthResp high-pass",
         [=](const T* i, T* o, unsigned n) { vTWL_vButterworthResp(fc, T(0.5), true, i, o, n); },
         [=](T f) { return T(1) / std::sqrt(constantPow(fc / f, T(1)) + T(1)); }},
        {"vScale", [](const T* i, T* o, unsigned n) { vTWL_vScale(i, {T(-2), T(6)}, o, {T(1), T(0)}, n); },
         [](T x) { return (x + T(2)) * (T(-1) / T(8)) + T(1); }},
        {"vUndenormalize", [](const T* i, T* o, unsigned n) { vTWL_vUndenormalize(i, o, n); },
         [](T x) { return std::fabs(x) < std::numeric_limits<T>::min() ? T(0) : x; }},
    };
}

template <typename T>
void checkStepCases()
{
    for (const StepCase<T>& c : stepCases<T>())
        for (unsigned offset : {0u, 1u})
            for (unsigned n : kernelTestSizes())
            {
                SCOPED_TRACE(testing::Message() << c.name << " n " << n << " offset " << offset);
                std::vector<T> in = valuesWithSpecials<T>(n + offset, n + 3);
                // The extra slots hold guards: one after the n results, and with offset 1 also one
                // before them. Offset 1 moves both pointers one element away from the start of
                // their allocations.
                std::vector<T> out(n + offset + 1, kGuardValue<T>), expected(n);
                c.api(in.data() + offset, out.data() + offset, n);
                // The replay reads the input after the call, so a case must leave its input
                // intact. A function that overwrites it, as vSincD does, cannot be a row here. The
                // vSquareNorm case casts away const only to match its signature; the vector itself
                // is writable.
                for (unsigned i = 0; i < n; ++i)
                    expected[i] = c.steps(in[i + offset]);
                ASSERT_TRUE(arraysMatch(expected.data(), out.data() + offset, n));
                ASSERT_TRUE(sameBits(out[n + offset], kGuardValue<T>)) << "wrote past n";
                // With offset 0, out[0] is normally the first result, so only the shifted run has
                // a leading guard to test.
                if (offset == 1)
                {
                    ASSERT_TRUE(sameBits(out[0], kGuardValue<T>)) << "wrote before the start";
                }
            }
}

TEST_P(VectorComposite, ElementwiseCompositesReplayTheirSteps)
{
    checkStepCases<float>();
    checkStepCases<double>();
}

// Counts start at 0, where every function has to return without touching either guard.
template <typename T>
void checkRunningSums()
{
    for (unsigned n = 0; n <= 9; ++n)
    {
        SCOPED_TRACE(n);
        // One guard before and after the n elements.
        std::vector<T> x(n + 2, kGuardValue<T>), sums(n + 2, kGuardValue<T>);
        // Multiples of 0.5 this small add and scale exactly in both precisions, the largest total
        // being 22.5. The bit comparison therefore does not depend on how a kernel groups its
        // additions.
        for (unsigned i = 0; i < n; ++i)
            x[i + 1] = T(i + 1) * T(0.5);
        std::vector<T> inclusive = x, expected = x, expectedSums = sums;
        T acc = 0;
        for (unsigned i = 0; i < n; ++i)
        {
            acc += x[i + 1];
            expected[i + 1] = acc;
            // The first output is 0 and the first input is never added, unlike the inclusive sum.
            // For inputs 0.5, 1, 1.5 and weight -3 this gives 0, -3, -7.5, while the inclusive sum
            // gives 0.5, 1.5, 3.
            expectedSums[i + 1] = i == 0 ? T(0) : expectedSums[i] + T(-3) * x[i + 1];
        }
        // Works in place, hence the copy. Comparing n + 2 elements covers both guards, which
        // expected inherited from x.
        vTWL_vrsumMod(inclusive.data() + 1, n);
        EXPECT_TRUE(arraysMatch(expected.data(), inclusive.data(), n + 2)) << "vrsumMod";
        vTWL_vRunningSum(x.data() + 1, T(-3), sums.data() + 1, n);
        EXPECT_TRUE(arraysMatch(expectedSums.data(), sums.data(), n + 2)) << "vRunningSum";
        // Overwrites x with the weighted sums, so it has to follow the two checks above that need
        // the original input. The running maximum below then reads these sums, and only its guards
        // are examined.
        vTWL_vRunningSum(x.data() + 1, T(-3), x.data() + 1, n);
        EXPECT_TRUE(arraysMatch(expectedSums.data() + 1, x.data() + 1, n)) << "vRunningSum in place";
        std::vector<T> maxima(n + 2, kGuardValue<T>);
        vTWL_vRunningMax(x.data() + 1, maxima.data() + 1, n, true);
        EXPECT_TRUE(sameBits(maxima[0], kGuardValue<T>) && sameBits(maxima[n + 1], kGuardValue<T>)) << "vRunningMax";
    }
}

TEST_P(VectorComposite, RunningSumsStayInsideTheArrayAtEverySmallCount)
{
    checkRunningSums<float>();
    checkRunningSums<double>();
}

TEST_P(VectorComposite, CircularShiftRotatesRightOrLeavesDestination)
{
    struct Row
    {
        unsigned shift;
        std::vector<int> expected;
    };
    const std::vector<int> src = {1, 2, 3, 4};
    // Shift 1 brings the last element to the front, and 3 is the largest shift that rotates four
    // elements. From 4 up the destination keeps its contents; the 9 it is filled with does not
    // occur in the source, so any write would show.
    for (const Row& r : std::vector<Row>{{1, {4, 1, 2, 3}}, {0, {1, 2, 3, 4}}, {3, {2, 3, 4, 1}},
                                         {4, {9, 9, 9, 9}}, {5, {9, 9, 9, 9}}})
    {
        std::vector<int> dst(4, 9);
        vTWL_vCircShift(src.data(), r.shift, dst.data(), 4u);
        EXPECT_EQ(dst, r.expected) << "shift " << r.shift;
    }
    std::vector<float> same = {1, 2};
    try
    {
        // Source and destination are the same array, which must throw before anything is written.
        // The message is compared as text, so rewording it in the library means changing it here
        // too.
        vTWL_vCircShift(same.data(), 1u, same.data(), 2u);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Overlapping arrays in vTWL_vCircShift");
    }
    EXPECT_EQ(same, (std::vector<float>{1, 2}));
}

template <typename T>
void checkInterpolation()
{
    // The table sits between guards: any read outside it would show.
    const T g = T(1e6);
    // Five squares make each segment's slope different, so using the wrong segment changes the
    // result. A guard of 1e6 taking part in an interpolation would swamp it.
    const std::vector<T> storage = {g, 1, 4, 9, 16, 25, g};
    const T* table = storage.data() + 1;
    const std::vector<T> positions = {0, 0.25, 1.5, 3.75, 3.999, -0.5, -2, kNaN<T>};
    std::vector<T> out(positions.size(), kGuardValue<T>);
    vTWL_vInterp(table, positions.data(), out.data(), unsigned(positions.size()), 0);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const T p = positions[i];
        // Positions below 1, negative ones included, use the first segment, so -2 extrapolates to
        // 1 - 2 * 3 = -5. NaN also fails the comparison and gets k = 0, which avoids an undefined
        // conversion to long, and the NaN then carries through the formula. The largest position,
        // 3.999, gives k = 3, so k + 1 is the last entry.
        const long k = p >= 1 ? long(std::trunc(p)) : 0;
        const T expected = table[k] + (p - T(k)) * (table[k + 1] - table[k]);
        EXPECT_TRUE(sameBits(out[i], expected)) << "position " << p << " got " << out[i];
    }

    std::vector<T> quadratic(4), kernel(4);
    const std::vector<T> inside = {1, 1.5, 2.25, 3.5};
    vTWL_vInterp(table, inside.data(), quadratic.data(), 4, 1);
    // The expected values come from the kernel itself, so this proves that type 1 selects the
    // quadratic rule, not that the rule's arithmetic is right.
    vTWL_simd->vInterpQuad(table, inside.data(), kernel.data(), 4);
    EXPECT_TRUE(arraysMatch(kernel.data(), quadratic.data(), 4)) << "type 1 is the quadratic rule";

    // Earlier results are wiped first; otherwise out[0] could not show whether a rejected call had
    // written anything. Types 2 and -1 lie just outside the accepted 0 and 1 on either side.
    std::fill(out.begin(), out.end(), kGuardValue<T>);
    for (int type : {2, -1})
    {
        try
        {
            vTWL_vInterp(table, positions.data(), out.data(), 3, type);
            ADD_FAILURE() << "no exception for type " << type;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "vTWL_vInterp: Unsupported Type");
        }
    }
    EXPECT_TRUE(sameBits(out[0], kGuardValue<T>)) << "nothing written before the throw";
}

TEST_P(VectorComposite, InterpolationStaysInsideTheTable)
{
    checkInterpolation<float>();
    checkInterpolation<double>();
}

template <typename T>
void checkTables()
{
    const std::vector<T> table = {3, -1, 4, 1, 5, 9, 2, 6};
    const unsigned len = unsigned(table.size());
    // The ranges give a scale of 5.5 / 3 and an offset of about 2.333, so input -1 maps to
    // position 0.5 and input 2 to position 6 of the eight entries.
    const TWLRange<T> from{T(-1), T(2)}, to{T(0.5), T(6)};
    // 41 is one more than a multiple of 8, so blocks of 2, 4 or 8 elements leave a remainder to
    // handle as well.
    std::vector<T> x = valuesWithSpecials<T>(41, 5);
    std::vector<T> got(41), expected(41);
    const T scale = (to.end - to.start) / (from.end - from.start);
    // Computes to.start - from.start * scale with a single rounding, where a separate multiply and
    // subtract may round twice. The offset feeds every lookup, so a last-bit difference here could
    // spread to all results.
    const T offset = std::fma(from.start, -scale, to.start);
    vTWL_vTabi(x.data(), from, to, table.data(), len, got.data(), 41);
    // Supplies the expected values for both public forms: the range form has to derive this same
    // scale and offset, and the direct form has to pass them on unchanged.
    vTWL_simd->vTabi(x.data(), scale, offset, table.data(), len, expected.data(), 41);
    EXPECT_TRUE(arraysMatch(expected.data(), got.data(), 41)) << "vTabi range form";
    vTWL_vTabi(x.data(), scale, offset, table.data(), len, got.data(), 41);
    EXPECT_TRUE(arraysMatch(expected.data(), got.data(), 41)) << "vTabi";
    vTWL_vTabiExtrp(x.data(), from, to, table.data(), len, got.data(), 41);
    vTWL_simd->vTabiExtrp(x.data(), scale, offset, table.data(), len, expected.data(), 41);
    EXPECT_TRUE(arraysMatch(expected.data(), got.data(), 41)) << "vTabiExtrp";
}

TEST_P(VectorComposite, TableLookupsMapTheirRangesWithOneRounding)
{
    checkTables<float>();
    checkTables<double>();
}

template <typename T>
void checkPolarForms()
{
    const unsigned n = 37;
    const std::vector<T> mag = finiteValues<T>(n, 1), phase = finiteValues<T>(n, 2);
    std::vector<T> x(n), y(n);
    // The Cartesian values made here are also the input of the conversion back, so both directions
    // are checked on the same points.
    vTWL_vPolarToCart(mag.data(), phase.data(), x.data(), y.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        ASSERT_TRUE(sameBits(x[i], mag[i] * std::cos(phase[i]))) << i;
        ASSERT_TRUE(sameBits(y[i], mag[i] * std::sin(phase[i]))) << i;
    }
    // The copy lets one call write the magnitude over its own x while the other keeps x intact for
    // the replay.
    std::vector<T> m(n), a(n), inPlace = x, angle(n);
    vTWL_vCartToPolar(x.data(), y.data(), m.data(), a.data(), n);
    vTWL_vCartToPolar(inPlace.data(), y.data(), inPlace.data(), angle.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        ASSERT_TRUE(sameBits(m[i], std::sqrt(x[i] * x[i] + y[i] * y[i]))) << i;
        ASSERT_TRUE(sameBits(a[i], std::atan2(y[i], x[i]))) << i;
        ASSERT_TRUE(sameBits(inPlace[i], std::sqrt(y[i] * y[i] + x[i] * x[i]))) << i;
        // The in-place call must still take the angle from the original x. If the magnitude
        // replaced it first, (3, -4) would yield atan2(-4, 5), about -0.675, instead of atan2(-4,
        // 3), about -0.927.
        ASSERT_TRUE(sameBits(angle[i], a[i])) << i;
    }
}

TEST_P(VectorComposite, PolarFormsFollowTheirSteps)
{
    checkPolarForms<float>();
    checkPolarForms<double>();
}

// The generated names become part of each test's name, and gtest requires them to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, VectorComposite, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
