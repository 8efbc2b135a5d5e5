// The comparison, threshold, rounding and wave-shape kernels of every variant
// the CPU runs, bit for bit against a scalar reference of each rule, over
// counts around the block widths, misaligned starts, outputs written over
// inputs, special values and several scalar operands.

#include <array>
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

// Works on the sign bit rather than by comparing with zero, because x < 0 is false for both -0 and
// a NaN whose sign bit is set.
template <typename T>
T absOf(T x)
{
    return withSignBit(x, false);
}

// Flips whatever sign bit x has, so zeros and NaNs follow the same rule as ordinary values: 0
// becomes -0.
template <typename T>
T negOf(T x)
{
    return withSignBit(x, !std::signbit(x));
}

// Reads the sign with std::signbit, so a sgn of -0 or a NaN with its sign bit set still makes the
// result negative.
template <typename T>
T copySignOf(T mag, T sgn)
{
    return withSignBit(mag, std::signbit(sgn));
}

// Either tie of the nearest integer gives the same distance; std::round
// (ties away from zero) checks that the kernels' choice does not matter.
template <typename T>
T nearestOf(T x)
{
    // For 2.5, std::round gives 3 and ties-to-even gives 2; both lie 0.5 away, so a caller that
    // takes the absolute difference gets the same bits.
    return std::round(x);
}

// One slot per kernel output. A reference with a single output fills slot 0 and leaves slot 1
// zero, which check() doesn't read.
template <typename T>
using Results = std::array<T, 2>;

// Pairs a kernel with the scalar rule it must reproduce. The kernel takes whole arrays and the
// reference takes one element of each input, and both get the same two scalars in the same order.
// A case that needs fewer inputs or scalars ignores the rest, so one loop can drive every
// signature.
template <typename T>
struct Case
{
    const char* name;
    int inputs;
    int outputs;
    std::function<void(const TWLSIMD&, const T* const*, T, T, T* const*, unsigned)> kernel;
    std::function<Results<T>(const T*, T, T)> reference;
};

template <typename T>
std::vector<Case<T>> cases()
{
    using S = const TWLSIMD&;
    using P = const T* const*;
    using O = T* const*;
    using R = Results<T>;
    // The operand order and the strictness of each comparison are part of the rule. A comparison
    // with NaN is false and picks the second choice, so the vMax rule gives 1 for (NaN, 1) but NaN
    // for (1, NaN). Equal zeros also take the second operand: (0, -0) gives -0. Rewriting a
    // reference with std::max or swapped operands would change these bits.
    return {
        {"vClip", 1, 1, [](S k, P in, T lo, T hi, O o, unsigned n) { k.vClip(in[0], lo, hi, o[0], n); },
         [](const T* x, T lo, T hi) {
             // The lower bound is applied first and the upper bound last, so hi wins when the
             // bounds cross: 0.5 with lo = 1, hi = -1 becomes 1, then -1. A NaN x becomes lo, and
             // a NaN lo carries through to the second test, which yields hi.
             const T y = (x[0] > lo) ? x[0] : lo;
             return R{(y < hi) ? y : hi};
         }},
        {"vCopySign", 2, 1, [](S k, P in, T, T, O o, unsigned n) { k.vCopySign(in[0], in[1], o[0], n); },
         [](const T* x, T, T) { return R{copySignOf(x[0], x[1])}; }},
        {"vMax", 2, 1, [](S k, P in, T, T, O o, unsigned n) { k.vMax(in[0], in[1], o[0], n); },
         [](const T* x, T, T) { return R{(x[0] > x[1]) ? x[0] : x[1]}; }},
        {"vMaxMag", 2, 1, [](S k, P in, T, T, O o, unsigned n) { k.vMaxMag(in[0], in[1], o[0], n); },
         [](const T* x, T, T) { return R{(absOf(x[0]) > absOf(x[1])) ? absOf(x[0]) : absOf(x[1])}; }},
        {"vThreshold", 1, 1, [](S k, P in, T t, T, O o, unsigned n) { k.vThreshold(in[0], t, o[0], n); },
         [](const T* x, T t, T) { return R{(x[0] >= t) ? x[0] : t}; }},
        {"vThreshSignedConst", 1, 1,
         [](S k, P in, T t, T c, O o, unsigned n) { k.vThreshSignedConst(in[0], t, c, o[0], n); },
         [](const T* x, T t, T c) { return R{(x[0] >= t) ? c : negOf(c)}; }},
        // Any threshold, negative, -0 and NaN included: the selected value
        // takes x's sign bit by replacement.
        {"vSignedThreshold", 1, 1, [](S k, P in, T t, T, O o, unsigned n) { k.vSignedThreshold(in[0], t, o[0], n); },
         [](const T* x, T t, T) {
             // A NaN x fails the test and selects t, which then takes the NaN's sign. With t =
             // -0.75 and a positive NaN, m is -0.75 and the result is +0.75, since the sign is
             // replaced and not multiplied in.
             const T m = (absOf(x[0]) > t) ? absOf(x[0]) : t;
             return R{copySignOf(m, x[0])};
         }},
        {"vSignSplit", 1, 2, [](S k, P in, T, T, O o, unsigned n) { k.vSignSplit(in[0], o[0], o[1], n, true); },
         [](const T* x, T, T) { return x[0] >= T(0) ? R{x[0], T(0)} : R{T(0), negOf(x[0])}; }},
        {"vSignSplit keep", 1, 2, [](S k, P in, T, T, O o, unsigned n) { k.vSignSplit(in[0], o[0], o[1], n, false); },
         [](const T* x, T, T) { return x[0] >= T(0) ? R{x[0], T(0)} : R{T(0), x[0]}; }},
        {"vFloor", 1, 1, [](S k, P in, T, T, O o, unsigned n) { k.vFloor(in[0], o[0], n); },
         [](const T* x, T, T) { return R{std::floor(x[0])}; }},
        {"vFrac", 1, 1, [](S k, P in, T, T, O o, unsigned n) { k.vFrac(in[0], o[0], n); },
         [](const T* x, T, T) { return R{x[0] - std::trunc(x[0])}; }},
        {"vTri", 1, 1, [](S k, P in, T amp, T freq, O o, unsigned n) { k.vTri(in[0], amp, freq, o[0], n); },
         [](const T* x, T amp, T freq) {
             // The distance to the nearest integer is at most 0.5, so the factor 2 * amp puts the
             // peak at amp. With amp = freq = 1, x = 0.25 gives 0.25 * 2 = 0.5 and x = 0.5 gives
             // 1.
             const T h = x[0] * freq;
             return R{absOf(nearestOf(h) - h) * (amp + amp)};
         }},
        {"vTriNorm", 1, 1, [](S k, P in, T, T, O o, unsigned n) { k.vTriNorm(in[0], o[0], n); },
         [](const T* x, T, T) {
             // For x = 1.75 the nearest integer is 2, d is -0.25 and the result is 0.5. At the tie
             // x = 0.5, d is -0.5 or +0.5 depending on the integer chosen, and both end at 1.
             const T d = x[0] - nearestOf(x[0]);
             return R{absOf(d + d)};
         }},
        {"vMidSide", 2, 2, [](S k, P in, T, T, O o, unsigned n) { k.vMidSide(in[0], in[1], o[0], o[1], n, false); },
         [](const T* x, T, T) { return R{x[0] + x[1], x[0] - x[1]}; }},
        {"vMidSide halve", 2, 2,
         [](S k, P in, T, T, O o, unsigned n) { k.vMidSide(in[0], in[1], o[0], o[1], n, true); },
         [](const T* x, T, T) { return R{(x[0] + x[1]) * T(0.5), (x[0] - x[1]) * T(0.5)}; }},
    };
}

// Which input array each output is written over (-1: an array of its own).
using Aliasing = std::array<int, 2>;

// Lists the output placements to try, leaving out those that put both outputs on the same input,
// where one result would overwrite the other. Two inputs and two outputs give 3 * 3 - 2 = 7
// placements; one input and two outputs give 3. With a single output the inner loop runs once,
// with o1 = -1.
std::vector<Aliasing> aliasings(int inputs, int outputs)
{
    std::vector<Aliasing> result;
    for (int o0 = -1; o0 < inputs; ++o0)
        for (int o1 = -1; o1 < (outputs > 1 ? inputs : 0); ++o1)
            if (o0 < 0 || o0 != o1)
                result.push_back({o0, o1});
    return result;
}

// The pairs serve as lo and hi, threshold and constant, or amp and freq, depending on the case.
// Each kind comes in both orders, so clip bounds also arrive crossed, and each scalar is in turn
// NaN, +0 and -0.
template <typename T>
std::vector<std::array<T, 2>> scalarPairs()
{
    const T nan = std::numeric_limits<T>::quiet_NaN();
    return {{T(-0.75), T(1.5)}, {T(1.5), T(-0.75)}, {T(0), T(-0.0)}, {T(-0.0), T(0)}, {nan, T(1)}, {T(1), nan}};
}

constexpr unsigned kGuard = 8; // elements past the end that must stay untouched

// Runs once per variant and calls the kernels through that variant's own TWLSIMD pointer.
// checkAll() walks the combinations of case, aliasing, scalars, offset and size, and check()
// builds fresh arrays for each one, so no combination sees data left by another.
class ComparisonShapeKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    template <typename T>
    void checkAll()
    {
        const TWLSIMD& simd = *GetParam().simd;
        for (const Case<T>& c : cases<T>())
            for (const Aliasing& alias : aliasings(c.inputs, c.outputs))
                for (const auto& s : scalarPairs<T>())
                    for (unsigned offset : {0u, 1u})
                        for (unsigned n : kernelTestSizes())
                        {
                            SCOPED_TRACE(::testing::Message()
                                         << c.name << " n=" << n << " offset=" << offset << " s=" << s[0] << ","
                                         << s[1] << " outputs over inputs " << alias[0] << "," << alias[1]);
                            check(simd, c, alias, s[0], s[1], n, offset);
                            // Stops at the first failing combination, since the EXPECT checks in
                            // check() don't return by themselves and one broken rule would
                            // otherwise be reported for many sizes and scalars. vClip alone has 2
                            // placements * 6 scalar pairs * 2 offsets = 24 runs per size.
                            if (HasFailure())
                                return;
                        }
    }

    template <typename T>
    void check(const TWLSIMD& simd, const Case<T>& c, const Aliasing& alias, T s1, T s2, unsigned n,
               unsigned offset)
    {
        // Leaves room for the shift and the guard behind each of the two arrays. For n = 5 and
        // offset = 1 the stride is 14: the first array uses elements 1 to 5 with its guard at 6 to
        // 13, and the second uses 15 to 19 with its guard at 20 to 27, the end of the storage.
        const unsigned stride = n + offset + kGuard;
        // TWLArray storage is aligned, so offset 0 takes the aligned path.
        TWLArray<T> inputs(stride * 2, false);
        const std::vector<T> values = valuesWithSpecials<T>(stride * 2, 4321 + n);
        std::copy(values.begin(), values.end(), inputs.begin());
        T* in[2] = {inputs.data() + offset, inputs.data() + stride + offset};

        // The expected values must be computed before the kernel runs, because an aliased output
        // overwrites the inputs they are read from.
        std::vector<Results<T>> expected(n);
        for (unsigned i = 0; i < n; ++i)
        {
            // Both arrays are allocated and filled even for cases with one input, so reading in[1]
            // here is valid; such a reference ignores x[1].
            const T x[2] = {in[0][i], in[1][i]};
            expected[i] = c.reference(x, s1, s2);
        }

        TWLArray<T> outStorage(stride * 2, T(7));
        T* out[2];
        // Both pointers are set even when the case has one output. Its alias[1] is then -1, so
        // out[1] points to separate storage that the kernel lambda ignores.
        for (int j = 0; j < 2; ++j)
            out[j] = alias[j] >= 0 ? in[alias[j]] : outStorage.data() + j * stride + offset;
        // The guard is copied from memory instead of being compared with a fixed fill value,
        // because behind an aliased output it holds input data.
        std::vector<T> guards[2];
        for (int j = 0; j < c.outputs; ++j)
            guards[j].assign(out[j] + n, out[j] + n + kGuard);

        const T* constIn[2] = {in[0], in[1]};
        c.kernel(simd, constIn, s1, s2, out, n);

        for (int j = 0; j < c.outputs; ++j)
        {
            // Gathers output j from the per-element results into one contiguous array, the layout
            // arraysMatch compares.
            std::vector<T> want(n);
            for (unsigned i = 0; i < n; ++i)
                want[i] = expected[i][j];
            EXPECT_TRUE(arraysMatch(want.data(), out[j], n)) << "output " << j;
            EXPECT_TRUE(arraysMatch(guards[j].data(), out[j] + n, kGuard)) << "output " << j << " wrote past n-1";
        }
    }
};

TEST_P(ComparisonShapeKernels, FloatFormsMatchScalarRule)
{
    checkAll<float>();
}

TEST_P(ComparisonShapeKernels, DoubleFormsMatchScalarRule)
{
    checkAll<double>();
}

// One edge value at every position of a 9-element array (blocks and
// remainder in every variant's float and double layout) gives one result.
template <typename T>
void expectAtEveryPosition(const char* what, T x, T expected, const std::function<void(const T*, T*, unsigned)>& run)
{
    // 19 elements leave a remainder for any power-of-two block above one: 9 blocks of 2 and 1
    // over, 4 blocks of 4 and 3 over, or 2 blocks of 8 and 3 over. As p moves along, the edge
    // value therefore meets both block and remainder code.
    constexpr unsigned n = 19;
    for (unsigned p = 0; p < n; ++p)
    {
        // The output starts at 7, a value no row expects, so an element the kernel fails to write
        // shows up as a mismatch.
        std::vector<T> in(n, T(0.125)), out(n, T(7));
        in[p] = x;
        run(in.data(), out.data(), n);
        EXPECT_TRUE(sameBits(out[p], expected)) << what << "(" << bitsText(x) << ") at " << p << ": "
                                                << bitsText(out[p]) << ", expected " << bitsText(expected);
    }
}

// Checks hand-written results instead of the references in cases(), so a mistake shared by a
// kernel and its reference can still be caught here.
template <typename T>
void checkEdgeCases(const TWLSIMD& k)
{
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    // Every row is reduced to one varying input and one examined output. The lambdas below supply
    // the remaining operands and discard the output that isn't examined.
    struct Row
    {
        const char* what;
        std::function<void(const T*, T*, unsigned)> run;
        T x;
        T expected;
    };
    // The returned lambda copies lo and hi because it runs after this call has ended. It can hold
    // k by reference, since k outlives the whole table.
    auto clip = [&](T lo, T hi) {
        return [&k, lo, hi](const T* in, T* out, unsigned n) { k.vClip(in, lo, hi, out, n); };
    };
    // Here the tested value is the first operand, while maxWithA makes it the second. Both are
    // needed because the rule is not symmetric: a NaN in first place gives the other operand, and
    // in second place gives NaN.
    auto withB = [&](T b, bool mag) {
        return [&k, b, mag](const T* a, T* out, unsigned n) {
            const std::vector<T> bs(n, b);
            mag ? k.vMaxMag(a, bs.data(), out, n) : k.vMax(a, bs.data(), out, n);
        };
    };
    auto maxWithA = [&](T a) {
        return [&k, a](const T* b, T* out, unsigned n) {
            const std::vector<T> as(n, a);
            k.vMax(as.data(), b, out, n);
        };
    };
    auto copySign = [&](T sgn) {
        return [&k, sgn](const T* mag, T* out, unsigned n) {
            const std::vector<T> s(n, sgn);
            k.vCopySign(mag, s.data(), out, n);
        };
    };
    auto threshSigned = [&](const T* in, T* out, unsigned n) { k.vThreshSignedConst(in, T(0.5), T(1), out, n); };
    auto signedThreshold = [&](const T* in, T* out, unsigned n) { k.vSignedThreshold(in, T(0.25), out, n); };
    auto splitPos = [&](bool negate) {
        return [&k, negate](const T* in, T* out, unsigned n) {
            std::vector<T> neg(n);
            k.vSignSplit(in, out, neg.data(), n, negate);
        };
    };
    // Examines the second output. -0 counts as non-negative, so this output is +0 and the first
    // one keeps -0; a NaN fails the test x >= 0 and lands here.
    auto splitNeg = [&](bool negate) {
        return [&k, negate](const T* in, T* out, unsigned n) {
            std::vector<T> pos(n);
            k.vSignSplit(in, pos.data(), out, n, negate);
        };
    };
    auto floorOf = [&](const T* in, T* out, unsigned n) { k.vFloor(in, out, n); };
    auto fracOf = [&](const T* in, T* out, unsigned n) { k.vFrac(in, out, n); };
    auto tri = [&](const T* in, T* out, unsigned n) { k.vTri(in, T(1), T(1), out, n); };
    auto triNorm = [&](const T* in, T* out, unsigned n) { k.vTriNorm(in, out, n); };
    // At this size neighbouring values are 1 apart, so the value is already an integer and must
    // give 0. Rounding by floor(x + 0.5) would fail: 8388609.5 is not a float and rounds to
    // 8388610, which makes the distance 1 and the result 2.
    const T bigOdd = std::is_same_v<T, float> ? T(8388609.0) : T(4503599627370497.0); // 2^23 + 1, 2^52 + 1

    const Row rows[] = {
        {"vClip[-1,1]", clip(-1, 1), T(0.5), T(0.5)},
        {"vClip[-1,1]", clip(-1, 1), T(3), T(1)},
        {"vClip[-1,1]", clip(-1, 1), T(-3), T(-1)},
        {"vClip[-1,1]", clip(-1, 1), nan, T(-1)},
        {"vClip[1,-1]", clip(1, -1), T(0.5), T(-1)},
        {"vClip[1,-1]", clip(1, -1), T(-3), T(-1)},
        {"vClip[NaN,1]", clip(nan, 1), T(3), T(1)},
        {"vMax(x,-0)", withB(T(-0.0), false), T(0), T(-0.0)},
        {"vMax(-0,x)", maxWithA(T(-0.0)), T(0), T(0)},
        {"vMax(x,1)", withB(T(1), false), nan, T(1)},
        {"vMax(1,x)", maxWithA(T(1)), nan, nan},
        {"vMaxMag(x,2)", withB(T(2), true), T(-3), T(3)},
        {"vMaxMag(x,-2)", withB(T(-2), true), T(-0.0), T(2)},
        {"vCopySign(x,-0)", copySign(T(-0.0)), T(2), T(-2)},
        {"vCopySign(x,+0)", copySign(T(0)), T(-2), T(2)},
        {"vCopySign(x,-NaN)", copySign(-nan), T(2), T(-2)},
        {"vThreshSignedConst", threshSigned, T(0.5), T(1)},
        {"vThreshSignedConst", threshSigned, T(0.4), T(-1)},
        {"vThreshSignedConst", threshSigned, nan, T(-1)},
        {"vSignedThreshold", signedThreshold, T(0.1), T(0.25)},
        {"vSignedThreshold", signedThreshold, T(-0.1), T(-0.25)},
        {"vSignedThreshold", signedThreshold, T(0.7), T(0.7)},
        {"vSignedThreshold", signedThreshold, T(-0.0), T(-0.25)},
        {"vSignedThreshold", signedThreshold, -nan, T(-0.25)},
        {"vSignSplit pos", splitPos(true), T(-2), T(0)},
        {"vSignSplit neg", splitNeg(true), T(-2), T(2)},
        {"vSignSplit neg kept", splitNeg(false), T(-2), T(-2)},
        {"vSignSplit pos", splitPos(true), inf, inf},
        {"vSignSplit neg", splitNeg(true), inf, T(0)},
        {"vSignSplit pos", splitPos(true), T(-0.0), T(-0.0)},
        {"vSignSplit neg", splitNeg(true), T(-0.0), T(0)},
        {"vSignSplit pos", splitPos(true), nan, T(0)},
        {"vSignSplit neg", splitNeg(true), nan, nan},
        {"vFloor", floorOf, T(-0.5), T(-1)},
        {"vFloor", floorOf, T(-0.0), T(-0.0)},
        {"vFloor", floorOf, -inf, -inf},
        {"vFrac", fracOf, T(-2.5), T(-0.5)},
        {"vFrac", fracOf, T(3), T(0)},
        {"vFrac", fracOf, T(-3), T(0)},
        {"vFrac", fracOf, T(-0.0), T(0)},
        {"vFrac", fracOf, inf, nan},
        {"vTri", tri, T(0.25), T(0.5)},
        {"vTri", tri, T(0.5), T(1)},
        {"vTri", tri, T(1), T(0)},
        {"vTri", tri, T(-0.25), T(0.5)},
        {"vTriNorm", triNorm, T(0), T(0)},
        {"vTriNorm", triNorm, T(0.25), T(0.5)},
        {"vTriNorm", triNorm, T(0.5), T(1)},
        {"vTriNorm", triNorm, T(1.75), T(0.5)},
        {"vTriNorm", triNorm, T(-0.25), T(0.5)},
        {"vTriNorm", triNorm, bigOdd, T(0)},
        // The largest value below one half: its nearest integer is 0.
        {"vTriNorm", triNorm, std::nextafter(T(0.5), T(0)), T(2) * std::nextafter(T(0.5), T(0))},
    };
    for (const Row& r : rows)
        expectAtEveryPosition<T>(r.what, r.x, r.expected, r.run);
}

TEST_P(ComparisonShapeKernels, EdgeValuesGiveTheirRuleWhereverTheyStand)
{
    checkEdgeCases<float>(*GetParam().simd);
    checkEdgeCases<double>(*GetParam().simd);
}

TEST_P(ComparisonShapeKernels, RoundingsIgnoreTheRoundingMode)
{
    const TWLSIMD& k = *GetParam().simd;
    // These values are small multiples of 0.25, so the subtractions and doublings are exact in
    // every mode, and only the step to an integer could depend on the mode. Nine elements also
    // leave one over after blocks of 2, 4 or 8.
    const std::vector<double> in = {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 0.25, -0.75, 3.0};
    std::vector<double> floors(in.size()), fracs(in.size()), tris(in.size());
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
    {
        std::fesetround(mode);
        k.vFloor(in.data(), floors.data(), unsigned(in.size()));
        k.vFrac(in.data(), fracs.data(), unsigned(in.size()));
        k.vTriNorm(in.data(), tris.data(), unsigned(in.size()));
        // The mode is restored before anything is checked, so the std:: reference arithmetic and
        // the failure messages below run in the caller's mode, and so does the rest of the
        // program.
        std::fesetround(saved);
        for (size_t i = 0; i < in.size(); ++i)
        {
            EXPECT_EQ(floors[i], std::floor(in[i])) << mode << " " << in[i];
            // Compared by value and not by bits: when rounding downward, 3 - 3 is -0, while the
            // reference computed in the restored mode may be +0.
            EXPECT_EQ(fracs[i], in[i] - std::trunc(in[i])) << mode << " " << in[i];
            const double d = in[i] - std::round(in[i]);
            EXPECT_EQ(tris[i], std::fabs(d + d)) << mode << " " << in[i];
        }
    }
}

TEST_P(ComparisonShapeKernels, MidSideOverItsInputs)
{
    const TWLSIMD& k = *GetParam().simd;
    for (bool halve : {true, false})
    {
        std::vector<float> a(11, 1.0f), b(11, 0.5f);
        // Both outputs replace their own inputs, so a kernel has to read a and b before storing
        // either result. If the sum 1.5 were stored first and then read back as a, the difference
        // would come out as 1 instead of 0.5.
        k.vMidSide(a.data(), b.data(), a.data(), b.data(), 11, halve);
        for (int i = 0; i < 11; ++i)
        {
            EXPECT_EQ(a[i], halve ? 0.75f : 1.5f);
            EXPECT_EQ(b[i], halve ? 0.25f : 0.5f);
        }
    }
}

// Each parameter carries its TWLSIMD as a pointer, so the object it points to must live until the
// tests have run. The generated names show which variant failed.
INSTANTIATE_TEST_SUITE_P(Variants, ComparisonShapeKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
