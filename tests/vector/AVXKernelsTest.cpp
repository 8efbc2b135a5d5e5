// The AVX variants' own fixed points: the values where a fused step, the
// 8- and 4-lane accumulator layout or the 16- and 8-element crossfade block
// shows, and bit-identical results of TWLAVX and TWLAVXFMA in every operation
// that has no fused step.

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

// Goes by the exact names in the variant list, so renaming a variant there would drop it from
// these tests.
bool isAVX(const VariantUnderTest& v)
{
    return v.name == "TWLAVX" || v.name == "TWLAVXFMA";
}

// Keeps the order of variantsUnderTest(). The result may hold none, one or both variants: the
// parameterised tests run for those present, and the comparison at the end of the file needs two.
std::vector<VariantUnderTest> avxVariants()
{
    std::vector<VariantUnderTest> result;
    for (const VariantUnderTest& v : variantsUnderTest())
        if (isAVX(v))
            result.push_back(v);
    return result;
}

class AVXKernels : public ::testing::TestWithParam<VariantUnderTest>
{
};
// With no AVX variant in the list the suite has no tests, which GoogleTest would otherwise report
// as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AVXKernels);

template <typename T>
void expectAll(const std::vector<T>& values, T expected, const char* what)
{
    // Reports each wrong element with its index, which tells a fault in the blocks from one in the
    // tail.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(sameBits(values[i], expected)) << what << " element " << i << ": " << bitsText(values[i]);
}

// a = b = 1 + e, c = -(1 + 2e): the exact a b + c is e^2, which the rounded
// product loses. n covers the block loop and the tail.
template <typename T>
void checkMulAddFusion(const TWLSIMD& k, bool fused, T e, unsigned n)
{
    // For floats e = 2^-12: the exact square is 1 + 2^-11 + 2^-24, and 2^-24 is half the spacing
    // above 1, a tie that rounds to 1 + 2^-11. Adding c then leaves 0, while a fused step rounds
    // once at the end and leaves 2^-24.
    const std::vector<T> a(n, T(1) + e), c(n, -(T(1) + 2 * e)), negC(n, T(1) + 2 * e);
    const T expected = fused ? e * e : T(0);
    std::vector<T> out(n);
    k.vMulAdd(a.data(), a.data(), c.data(), out.data(), n);
    expectAll(out, expected, "vMulAdd");
    // Subtracting the negated c is the same sum, so the same result is expected.
    k.vMulSub(a.data(), a.data(), negC.data(), out.data(), n);
    expectAll(out, expected, "vMulSub");
}

TEST_P(AVXKernels, MulAddFusesOnlyInTheFusedVariant)
{
    const VariantUnderTest& v = GetParam();
    // The lengths 19 and 9 are no multiples of the 8 float and 4 double lanes: they leave tails of
    // 3 and 1, which must fuse or not just as the blocks do.
    checkMulAddFusion<float>(*v.simd, v.fma, std::ldexp(1.0f, -12), 19);
    checkMulAddFusion<double>(*v.simd, v.fma, std::ldexp(1.0, -27), 9);
}

TEST_P(AVXKernels, CrossfadeBlocksOfSixteenFloats)
{
    // x = 1: blocks give (1 + 2^24) - 2^24 = 0, the tail (1 - 2^24) + 2^24 = 1.
    const TWLSIMD& k = *GetParam().simd;
    // One block of 16 and one element of tail. In the block 1 + 2^24 is a tie that rounds to 2^24,
    // so the 1 is lost; in the tail 1 - 2^24 = -16777215 is exact, so the 1 comes back.
    const unsigned n = 17;
    const std::vector<float> a(n, 1.0f), b(n, 16777216.0f), x(n, 1.0f);
    std::vector<float> out(n);
    k.vCrossfade(a.data(), b.data(), x.data(), out.data(), n);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(out[16], 1.0f);

    // Doubles in blocks of 8: 2^53 plays the part of 2^24.
    const std::vector<double> ad(9, 1.0), bd(9, 9007199254740992.0), xd(9, 1.0);
    // 1 + 2^53 rounds to 2^53 in the same way, and 1 - 2^53 is exact, so again the element after
    // the block shows the other order of steps.
    std::vector<double> outd(9);
    k.vCrossfade(ad.data(), bd.data(), xd.data(), outd.data(), 9);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(outd[i], 0.0) << i;
    EXPECT_EQ(outd[8], 1.0);
}

TEST_P(AVXKernels, SumsFollowTheEightLaneLayout)
{
    const VariantUnderTest& v = GetParam();
    const TWLSIMD& k = *v.simd;
    const float big = 16777216.0f; // 2^24: float spacing 2 from here
    float out = 0;

    // The lane sum adds the two ones before they meet 2^24.
    std::vector<float> a(16, 0.0f), ones(32, 1.0f);
    // Added one at a time, each 1 would meet 2^24, where 2^24 + 1 is a tie that rounds back, and
    // the sum would stay 2^24. Lanes 2 and 3 added first give 2, and 2^24 + 2 is exact.
    a[0] = big;
    a[2] = a[3] = 1.0f;
    k.dotProduct(a.data(), ones.data(), &out, 16);
    EXPECT_EQ(out, big + 2);

    std::vector<float> squares(32, 0.0f);
    // 4096 squared is 2^24, so the squares repeat the pattern of the dot product above, now over
    // 32 elements.
    squares[0] = 4096.0f;
    squares[2] = squares[3] = 1.0f;
    k.sumSq(squares.data(), &out, 32);
    EXPECT_EQ(out, big + 2);

    // The two tail products are summed apart, then added.
    std::vector<float> tail(18, 0.0f);
    tail[0] = big;
    tail[16] = tail[17] = 1.0f;
    // 18 elements are 16 in blocks and 2 in the tail. The tail's 1 + 1 = 2 is large enough to
    // survive next to 2^24.
    k.dotProduct(tail.data(), ones.data(), &out, 18);
    EXPECT_EQ(out, big + 2);

    // mean adds each tail element to the lane sum by itself: both are lost.
    std::vector<float> meanIn(10, 0.0f);
    meanIn[0] = big;
    meanIn[8] = meanIn[9] = 1.0f;
    k.mean(meanIn.data(), &out, 10);
    // The sum stays 2^24, and 2^24 / 10 = 1677721.6 rounds to .625, as floats of this size are
    // 0.125 apart. Had the two ones been kept, 16777218 / 10 would give 1677721.75.
    EXPECT_EQ(out, 1677721.625f);

    // Tail only: (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 is a tie when rounded.
    const float tailOnly[] = {std::ldexp(1.0f, -12), 1.0f + std::ldexp(1.0f, -12)};
    // The first square is 2^-24. Fused, the second is added to it exactly: 2^-24 + 2^-24 = 2^-23
    // remains above 1 + 2^-11. Not fused, the second square loses its 2^-24 in rounding, and
    // adding the first is again a tie that rounds down.
    k.sumSq(tailOnly, &out, 2);
    EXPECT_EQ(out, v.fma ? 1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -23) : 1.0f + std::ldexp(1.0f, -11));
}

// (1 + e + i)^2: the real part 2e + e^2 keeps e^2 only when ar br is fused.
template <typename T>
void checkComplexFusion(const TWLSIMD& k, bool fused, T e)
{
    // Eleven elements leave some over after blocks of 4 or 8, so block and tail are both held to
    // the same result.
    const unsigned n = 11;
    // The real part is (1 + e)^2 - 1. A product rounded on its own is 1 + 2e, which leaves 2e.
    // Fusing the other product, 1 * 1, would not bring e^2 back, so this value also shows which
    // product is fused.
    const T re = fused ? 2 * e + e * e : 2 * e;
    // Twice 1 + e is exact, so the imaginary part is the same with or without fusion.
    const T im = 2 + 2 * e;
    std::vector<TWLComplex<T>> a(n, TWLComplex<T>{T(1) + e, T(1)}), out(n);
    k.zvMul(a.data(), a.data(), out.data(), n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_TRUE(sameBits(out[i].re, re) && sameBits(out[i].im, im)) << "interleaved " << i;

    std::vector<T> aRe(n, T(1) + e), aIm(n, T(1)), oRe(n), oIm(n);
    const TWLSplitComplex<T> sa{aRe.data(), aIm.data()}, so{oRe.data(), oIm.data()};
    k.zvMul(&sa, &sa, &so, n);
    expectAll(oRe, re, "split re");
    expectAll(oIm, im, "split im");
    // io and sa name the same arrays, so a kernel has to load both factors of an element before it
    // stores the result. This call overwrites the input and therefore comes last.
    TWLSplitComplex<T> io{aRe.data(), aIm.data()};
    k.zvMul(&io, &sa, n);
    expectAll(aRe, re, "in place re");
    expectAll(aIm, im, "in place im");
}

// c = 1, a = 1 + i, b = u (1 + i) with u half an ulp of 1: the blocks cancel
// ai bi against c first (1), the tail adds ar br to c first (1 - u).
template <typename T>
void checkMulAddBlockAgainstTail(const TWLSIMD& k, T u)
{
    const unsigned n = 9; // element 8 is in the tail for every block width here
    // Both products of the real part are u. In a block 1 - u is exact and adding u gives 1 again.
    // In the tail 1 + u is a tie that rounds to 1, and taking u away leaves 1 - u. The imaginary
    // part is u + u in either order.
    const T tailRe = T(1) - u, im = 2 * u;
    auto expectParts = [&](const std::vector<T>& re, const std::vector<T>& imag, const char* what) {
        for (unsigned i = 0; i < n; ++i)
        {
            // Elements 0 to 7 fill whole blocks whether these are 4 or 8 wide; element 8 is left
            // for the tail.
            EXPECT_TRUE(sameBits(re[i], i < 8 ? T(1) : tailRe)) << what << " re " << i << ": " << bitsText(re[i]);
            EXPECT_TRUE(sameBits(imag[i], im)) << what << " im " << i;
        }
    };

    std::vector<TWLComplex<T>> a(n, TWLComplex<T>{1, 1}), b(n, TWLComplex<T>{u, u}), c(n, TWLComplex<T>{1, 0});
    k.zvMulAdd(a.data(), b.data(), c.data(), n);
    std::vector<T> cRe(n), cIm(n);
    // Splits the records into parts so that one check serves the interleaved and the split forms.
    for (unsigned i = 0; i < n; ++i)
    {
        cRe[i] = c[i].re;
        cIm[i] = c[i].im;
    }
    expectParts(cRe, cIm, "interleaved");

    const std::vector<T> ones(n, T(1)), us(n, u);
    // The kernels add to what y holds, so each call gets fresh arrays set to c = 1 + 0i.
    std::vector<T> yRe(n, T(1)), yIm(n, T(0));
    k.zvMulAdd(ones.data(), ones.data(), us.data(), us.data(), yRe.data(), yIm.data(), n);
    expectParts(yRe, yIm, "split");

    std::vector<T> y1Re(n, T(1)), y1Im(n, T(0)), y2Re(n, T(1)), y2Im(n, T(0));
    // Both channels get the same a and share b, so each must give the very result of the single
    // form.
    k.zvMulAdd2(ones.data(), ones.data(), ones.data(), ones.data(), us.data(), us.data(), y1Re.data(), y1Im.data(),
                y2Re.data(), y2Im.data(), n);
    expectParts(y1Re, y1Im, "channel 1");
    expectParts(y2Re, y2Im, "channel 2");
}

TEST_P(AVXKernels, ComplexProductsFuseTheRealPartProduct)
{
    const VariantUnderTest& v = GetParam();
    // The e values are those of the multiply-add test: e^2 is half the spacing above 1 for floats
    // and a quarter of it for doubles, so a rounded product drops it in both types.
    checkComplexFusion<float>(*v.simd, v.fma, std::ldexp(1.0f, -12));
    checkComplexFusion<double>(*v.simd, v.fma, std::ldexp(1.0, -27));
    // Half the spacing above 1 is 2^-24 for floats and 2^-53 for doubles. A larger u would survive
    // 1 + u, and blocks and tail could no longer be told apart.
    checkMulAddBlockAgainstTail<float>(*v.simd, std::ldexp(1.0f, -24));
    checkMulAddBlockAgainstTail<double>(*v.simd, std::ldexp(1.0, -53));
}

INSTANTIATE_TEST_SUITE_P(Variants, AVXKernels, ::testing::ValuesIn(avxVariants()),
                         [](const auto& info) { return variantTestName(info.param); });

// ---- TWLAVX against TWLAVXFMA ----

// One operation without a fused step: inputs a, b, c of n elements, outputs
// written to out1 and out2 (n elements each; integer results stored as T).
template <typename T>
using FusionFree = std::function<void(const TWLSIMD&, const T*, const T*, const T*, T*, T*, unsigned)>;

// Wraps kernels of different signatures in one call shape, so that a single loop can compare them;
// the name is for the failure message. An entry ignores the inputs it does not need and may leave
// the second output alone. Kernels that work in place get a copy in the output first, because the
// inputs are const and used again for the other variant.
template <typename T>
std::vector<std::pair<const char*, FusionFree<T>>> fusionFreeOperations()
{
    using S = const TWLSIMD&;
    using P = const T*;
    auto asInts = [](P x, std::vector<int>& ints, unsigned n) {
        // Below 1e6 the scaled value stays under 1e9 and fits an int, for example 1.5 becomes
        // 1500. Larger values, infinities and NaN fail the comparison and take a number near
        // INT_MAX instead, so none of them is converted.
        for (unsigned i = 0; i < n; ++i)
            ints[i] = std::fabs(x[i]) < T(1e6) ? int(x[i] * 1000) : INT_MAX - int(i); // NaN too
    };
    return {
        {"svDiv", [](S k, P a, P, P, T* o, T*, unsigned n) { k.svDiv(T(0.75), a, o, n); }},
        {"vAbs", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vAbs(a, o, n); }},
        {"vAdd in place",
         [](S k, P a, P b, P, T* o, T*, unsigned n) {
             std::copy(b, b + n, o);
             k.vAdd(a, o, n);
         }},
        {"vAdd", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vAdd(a, b, o, n); }},
        {"vAddMul", [](S k, P a, P b, P c, T* o, T*, unsigned n) { k.vAddMul(a, b, c, o, n); }},
        {"vComplexToReal",
         [](S k, P a, P, P, T* o1, T* o2, unsigned n) { k.vComplexToReal(a, o1, o2, n / 2); }},
        {"vComplexToReal records",
         [](S k, P a, P, P, T* o1, T* o2, unsigned n) {
             // Reads the same n numbers as n / 2 records of two: n = 7 gives 3 records and leaves
             // the last number unused, n = 1 gives none.
             k.vComplexToReal(reinterpret_cast<const TWLComplex<T>*>(a), o1, o2, n / 2);
         }},
        {"vCopySign", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vCopySign(a, b, o, n); }},
        {"vDiv", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vDiv(a, b, o, n); }},
        {"vClip", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vClip(a, T(-1.5), T(2), o, n); }},
        {"vClr", [](S k, P, P, P, T* o, T*, unsigned n) { k.vClr(o, n); }},
        {"vFill", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vFill(o, a[0], n); }},
        {"vFloor", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vFloor(a, o, n); }},
        {"vFrac", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vFrac(a, o, n); }},
        {"vMax", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vMax(a, b, o, n); }},
        {"vMaxMag", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vMaxMag(a, b, o, n); }},
        {"vMidSide", [](S k, P a, P b, P, T* o1, T* o2, unsigned n) { k.vMidSide(a, b, o1, o2, n, false); }},
        {"vMidSide halved", [](S k, P a, P b, P, T* o1, T* o2, unsigned n) { k.vMidSide(a, b, o1, o2, n, true); }},
        {"vMul in place",
         [](S k, P a, P b, P, T* o, T*, unsigned n) {
             std::copy(b, b + n, o);
             k.vMul(a, o, n);
         }},
        {"vMul", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vMul(a, b, o, n); }},
        {"vMul integer",
         [asInts](S k, P a, P b, P, T* o, T*, unsigned n) {
             // The kernel needs int arrays, so the input is converted first and the result copied
             // back to T for the common comparison.
             std::vector<int> ints(n), out(n);
             asInts(a, ints, n);
             k.vMul(ints.data(), b, out.data(), n);
             std::copy(out.begin(), out.end(), o);
         }},
        {"vNeg", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vNeg(a, o, n); }},
        {"vRec", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vRec(a, o, n); }},
        {"vsDiv", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vsDiv(a, T(-0.3), o, n); }},
        {"vSignSplit", [](S k, P a, P, P, T* o1, T* o2, unsigned n) { k.vSignSplit(a, o1, o2, n, false); }},
        {"vSignSplit negated", [](S k, P a, P, P, T* o1, T* o2, unsigned n) { k.vSignSplit(a, o1, o2, n, true); }},
        {"vSortIndex",
         [](S k, P a, P, P, T* o, T*, unsigned n) {
             // Comparing the indexes also compares the order given to equal elements, which sorted
             // values alone would not show.
             std::vector<int> idx(n);
             k.vSortIndex(a, idx.data(), n, true);
             std::copy(idx.begin(), idx.end(), o);
         }},
        {"vSub", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vSub(a, b, o, n); }},
        {"vsAdd", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vsAdd(a, T(1.25), o, n); }},
        {"vsMul", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vsMul(a, T(-2.5), o, n); }},
        {"vsAdd and vsMul integer",
         [asInts](S k, P a, P, P, T* o1, T* o2, unsigned n) {
             // One entry for two kernels: the sums go to the first output and the products to the
             // second.
             std::vector<int> ints(n), out(n);
             asInts(a, ints, n);
             k.vsAdd(ints.data(), INT_MAX, out.data(), n);
             std::copy(out.begin(), out.end(), o1);
             k.vsMul(ints.data(), 65537, out.data(), n);
             std::copy(out.begin(), out.end(), o2);
         }},
        {"vSq in place",
         [](S k, P a, P, P, T* o, T*, unsigned n) {
             std::copy(a, a + n, o);
             k.vSq(o, n);
         }},
        {"vSq", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vSq(a, o, n); }},
        {"vSwap",
         [](S k, P a, P b, P, T* o1, T* o2, unsigned n) {
             // Both arguments are overwritten, so the swap works on copies in the two outputs.
             std::copy(a, a + n, o1);
             std::copy(b, b + n, o2);
             k.vSwap(o1, o2, n);
         }},
        {"vThreshold", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vThreshold(a, T(0.5), o, n); }},
        {"vThreshSignedConst",
         [](S k, P a, P, P, T* o, T*, unsigned n) { k.vThreshSignedConst(a, T(0.5), T(3), o, n); }},
        {"vSignedThreshold", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vSignedThreshold(a, T(0.25), o, n); }},
        {"vTri", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vTri(a, T(0.7), T(1.3), o, n); }},
        {"vTriNorm", [](S k, P a, P, P, T* o, T*, unsigned n) { k.vTriNorm(a, o, n); }},
        {"zvAdd", [](S k, P a, P b, P c, T* o1, T* o2, unsigned n) { k.zvAdd(a, b, c, a, o1, o2, n); }},
        {"vSubMul", [](S k, P a, P b, P c, T* o, T*, unsigned n) { k.vSubMul(a, b, c, o, n); }},
        {"vSubsMul", [](S k, P a, P b, P, T* o, T*, unsigned n) { k.vSubsMul(a, b, T(1.7), o, n); }},
        {"vMulMul", [](S k, P a, P b, P c, T* o, T*, unsigned n) { k.vMulMul(a, b, c, o, n); }},
        {"mean", [](S k, P a, P, P, T* o, T*, unsigned n) { k.mean(a, o, n); }},
    };
}

template <typename T>
void compareFusionFree(const TWLSIMD& plain, const TWLSIMD& fused)
{
    // The lengths lie around the block sizes: 1 and 7 are shorter than 8, 8 is exact, 9, 17 and 33
    // leave one element over, 67 leaves three, and 1023 is one short of 1024. Offset 1 moves the
    // start by one element, away from the alignment of the array's beginning.
    for (const auto& [name, op] : fusionFreeOperations<T>())
        for (unsigned offset : {0u, 1u})
            for (unsigned n : {1u, 7u, 8u, 9u, 17u, 33u, 67u, 1023u})
            {
                const unsigned size = n + offset;
                TWLArray<T> a(size, false), b(size, false), c(size, false);
                const std::vector<T> va = valuesWithSpecials<T>(size, n), vb = valuesWithSpecials<T>(size, n + 1),
                                     vc = finiteValues<T>(size, n + 2);
                std::copy(va.begin(), va.end(), a.begin());
                std::copy(vb.begin(), vb.end(), b.begin());
                std::copy(vc.begin(), vc.end(), c.begin());
                // The outputs start as 7 so that untouched elements are equal in both variants,
                // such as the second output of a kernel that writes one.
                TWLArray<T> p1(size, T(7)), p2(size, T(7)), f1(size, T(7)), f2(size, T(7));
                op(plain, a.data() + offset, b.data() + offset, c.data() + offset, p1.data() + offset,
                   p2.data() + offset, n);
                op(fused, a.data() + offset, b.data() + offset, c.data() + offset, f1.data() + offset,
                   f2.data() + offset, n);
                // Compares the whole array from index 0, not from the offset, so with offset 1 a
                // write before the output's start in one variant shows up too.
                EXPECT_TRUE(arraysMatch(p1.data(), f1.data(), size)) << name << " n=" << n << " offset=" << offset;
                EXPECT_TRUE(arraysMatch(p2.data(), f2.data(), size)) << name << " n=" << n << " offset=" << offset;
            }
}

TEST(AVXAgainstAVXFMA, IdenticalBitsWhereNothingIsFused)
{
    const std::vector<VariantUnderTest> both = avxVariants();
    // With fewer than two variants the indexes below would run past the list; the skip leaves the
    // test at once.
    if (both.size() != 2)
        GTEST_SKIP() << "needs a CPU with AVX and FMA3";
    // Which variant comes first does not matter, as the outputs are compared with each other and
    // not with fixed values.
    compareFusionFree<float>(*both[0].simd, *both[1].simd);
    compareFusionFree<double>(*both[0].simd, *both[1].simd);
}

} // namespace
