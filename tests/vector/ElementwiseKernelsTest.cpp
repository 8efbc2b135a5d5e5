// Every element-wise kernel of every variant the CPU runs, bit for bit against
// a scalar reference of its rule, over counts around the block widths,
// misaligned starts, in-place use and special values.

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"
#include "vector/vTWL_dazftzSentry.h"

namespace
{

// Scalar reference: one IEEE operation per step, fused where the variant fuses.
template <typename T>
T mulAdd(T a, T b, T c, bool fused)
{
    // The fused form rounds once, the plain form rounds the product and then the sum, so the two
    // can differ in the last bit.
    return fused ? std::fma(a, b, c) : a * b + c;
}
template <typename T>
T mulSub(T a, T b, T c, bool fused)
{
    // Negating c is exact, so the fused form still rounds once.
    return fused ? std::fma(a, b, -c) : a * b - c;
}

// Works on the bits, not by arithmetic, so zeros and NaNs follow the same rule as other values:
// clear gives the absolute value, otherwise the sign is inverted. Flipping 0.0 gives -0.0, where 0
// - x would give 0.0.
template <typename T>
T flipSign(T x, bool clear)
{
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits b;
    std::memcpy(&b, &x, sizeof b);
    // The top bit of the value's own width: 1 << 31 for float, 1 << 63 for double. Bits(1) makes
    // the shift happen in that width.
    const Bits sign = Bits(1) << (sizeof(T) * 8 - 1);
    b = clear ? (b & ~sign) : (b ^ sign);
    std::memcpy(&x, &b, sizeof b);
    return x;
}

// Ties one kernel call to the scalar rule for a single element. Both receive the same two scalars,
// and either may ignore them.
template <typename T>
struct Case
{
    const char* name;
    // How many entries of x are filled for the reference; it must not read further. The kernel is
    // handed all four array pointers regardless.
    int inputs;
    std::function<void(const TWLSIMD&, const T* const*, T, T, T*, unsigned)> kernel;
    // x: the element's inputs; inBlock: whether its index lies in a whole block
    std::function<T(const T*, T, T, bool fused, bool inBlock)> reference;
    // Zero means one formula for the whole array, and inBlock is then false for each element.
    int blockVectors = 0; // block width in vectors where the formula depends on it
};

// Inputs keep the order of the kernel's own array arguments, which matters for the entries that
// subtract or divide. Where the reference multiplies twice, as in vMulMulAdd, x[2] * x[3] is
// rounded first and just the other product is fused.
template <typename T>
std::vector<Case<T>> cases()
{
    using S = const TWLSIMD&;
    using P = const T* const*;
    return {
        {"svDiv", 1, [](S k, P in, T s, T, T* o, unsigned n) { k.svDiv(s, in[0], o, n); },
         [](const T* x, T s, T, bool, bool) { return s / x[0]; }},
        {"vAbs", 1, [](S k, P in, T, T, T* o, unsigned n) { k.vAbs(in[0], o, n); },
         [](const T* x, T, T, bool, bool) { return flipSign(x[0], true); }},
        {"vAdd", 2, [](S k, P in, T, T, T* o, unsigned n) { k.vAdd(in[0], in[1], o, n); },
         [](const T* x, T, T, bool, bool) { return x[0] + x[1]; }},
        {"vAddMul", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vAddMul(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool, bool) { return (x[0] + x[1]) * x[2]; }},
        {"vCrossfade", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vCrossfade(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool fused, bool inBlock) {
             // In a block b is added before b * w is taken away. The remainder forms a * w - w * b
             // first and adds b last. The results are equal in exact arithmetic but round
             // differently, so the reference has to know which part of the array it is in.
             const T a = x[0], b = x[1], w = x[2];
             if (inBlock)
                 return fused ? std::fma(-b, w, std::fma(a, w, b)) : (a * w + b) - b * w;
             return mulSub(a, w, w * b, fused) + b;
         },
         2},
        {"vDiv", 2, [](S k, P in, T, T, T* o, unsigned n) { k.vDiv(in[0], in[1], o, n); },
         [](const T* x, T, T, bool, bool) { return x[0] / x[1]; }},
        {"vMul", 2, [](S k, P in, T, T, T* o, unsigned n) { k.vMul(in[0], in[1], o, n); },
         [](const T* x, T, T, bool, bool) { return x[0] * x[1]; }},
        {"vMulAdd", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vMulAdd(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool f, bool) { return mulAdd(x[0], x[1], x[2], f); }},
        {"vMulMul", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vMulMul(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool, bool) { return (x[0] * x[1]) * x[2]; }},
        {"vMulMulAdd", 4, [](S k, P in, T, T, T* o, unsigned n) { k.vMulMulAdd(in[0], in[1], in[2], in[3], o, n); },
         [](const T* x, T, T, bool f, bool) { return mulAdd(x[0], x[1], x[2] * x[3], f); }},
        {"vMulMulSub", 4, [](S k, P in, T, T, T* o, unsigned n) { k.vMulMulSub(in[0], in[1], in[2], in[3], o, n); },
         [](const T* x, T, T, bool f, bool) { return mulSub(x[0], x[1], x[2] * x[3], f); }},
        {"vMulSub", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vMulSub(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool f, bool) { return mulSub(x[0], x[1], x[2], f); }},
        {"vNeg", 1, [](S k, P in, T, T, T* o, unsigned n) { k.vNeg(in[0], o, n); },
         [](const T* x, T, T, bool, bool) { return flipSign(x[0], false); }},
        {"vRec", 1, [](S k, P in, T, T, T* o, unsigned n) { k.vRec(in[0], o, n); },
         [](const T* x, T, T, bool, bool) { return T(1) / x[0]; }},
        {"vsDiv", 1, [](S k, P in, T s, T, T* o, unsigned n) { k.vsDiv(in[0], s, o, n); },
         [](const T* x, T s, T, bool, bool) { return x[0] / s; }},
        {"vSub", 2, [](S k, P in, T, T, T* o, unsigned n) { k.vSub(in[0], in[1], o, n); },
         [](const T* x, T, T, bool, bool) { return x[0] - x[1]; }},
        {"vsAdd", 1, [](S k, P in, T s, T, T* o, unsigned n) { k.vsAdd(in[0], s, o, n); },
         [](const T* x, T s, T, bool, bool) { return x[0] + s; }},
        {"vsMul", 1, [](S k, P in, T s, T, T* o, unsigned n) { k.vsMul(in[0], s, o, n); },
         [](const T* x, T s, T, bool, bool) { return x[0] * s; }},
        {"vsMulAdd", 2, [](S k, P in, T s, T, T* o, unsigned n) { k.vsMulAdd(in[0], s, in[1], o, n); },
         [](const T* x, T s, T, bool f, bool) { return mulAdd(x[0], s, x[1], f); }},
        {"vsMulsAdd", 1, [](S k, P in, T s1, T s2, T* o, unsigned n) { k.vsMulsAdd(in[0], s1, s2, o, n); },
         [](const T* x, T s1, T s2, bool f, bool) { return mulAdd(x[0], s1, s2, f); }},
        {"vsMulsMulAdd", 2,
         [](S k, P in, T s1, T s2, T* o, unsigned n) { k.vsMulsMulAdd(in[0], s1, in[1], s2, o, n); },
         [](const T* x, T s1, T s2, bool f, bool) { return mulAdd(x[0], s1, x[1] * s2, f); }},
        {"vSubMul", 3, [](S k, P in, T, T, T* o, unsigned n) { k.vSubMul(in[0], in[1], in[2], o, n); },
         [](const T* x, T, T, bool, bool) { return (x[0] - x[1]) * x[2]; }},
        {"vSubsMul", 2, [](S k, P in, T s, T, T* o, unsigned n) { k.vSubsMul(in[0], in[1], s, o, n); },
         [](const T* x, T s, T, bool, bool) { return (x[0] - x[1]) * s; }},
        {"vSq", 1, [](S k, P in, T, T, T* o, unsigned n) { k.vSq(in[0], o, n); },
         [](const T* x, T, T, bool, bool) { return x[0] * x[0]; }},
    };
}

// Mostly ordinary values, with NaNs, signed zeros, infinities, denormals and
// huge values mixed in.
template <typename T>
std::vector<T> testValues(size_t count, uint32_t seed)
{
    using L = std::numeric_limits<T>;
    // Listed by kind: NaNs and zeros of both signs, infinities, denormals, the largest and
    // smallest normal values, and 1 and -1, which multiply and divide exactly.
    const T specials[] = {L::quiet_NaN(), -L::quiet_NaN(), T(0), T(-0.0), L::infinity(), -L::infinity(),
                          L::denorm_min(), -L::denorm_min() * 3, L::max(), L::min(), T(1), T(-1)};
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> uniform(T(-4), T(4));
    std::uniform_int_distribution<int> pick(0, 15);
    std::vector<T> v(count);
    for (auto& x : v)
    {
        const int p = pick(rng);
        // A special needs p below 12 out of 16 and a second draw below 3 out of 16, about 14% of
        // the elements (12/16 * 3/16). The second draw is made just when the first one passes.
        x = p < int(std::size(specials)) && pick(rng) < 3 ? specials[p] : uniform(rng);
    }
    return v;
}

// All counts from 0 to 67 reach every remainder length for blocks of up to 64 elements. The larger
// ones run the block loop many times. With 0 the guard starts at out[0], so a single write fails
// the test.
const unsigned kSizes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                           23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                           46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
                           255, 1023, 4099};

constexpr unsigned kGuard = 16; // elements past the end that must stay untouched

// Runs once per variant. checkAll walks all combinations of case, offset, in-place use and count,
// and check compares one of them with the scalar reference.
class ElementwiseKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    template <typename T>
    void checkAll()
    {
        const VariantUnderTest& v = GetParam();
        for (const Case<T>& c : cases<T>())
            for (unsigned offset : {0u, 1u})
                for (bool inPlace : {false, true})
                    for (unsigned n : kSizes)
                    {
                        SCOPED_TRACE(::testing::Message() << c.name << " n=" << n << " offset=" << offset
                                                          << (inPlace ? " in place" : ""));
                        check(*v.simd, v.fma, c, n, offset, inPlace);
                        // EXPECT failures do not stop a test, so this ends the walk at the first
                        // failing combination instead of repeating the same fault for the
                        // remaining counts.
                        if (HasFailure())
                            return;
                    }
    }

    // The order matters: the expected values and the guard are taken before the kernel runs,
    // because in place it overwrites in[0].
    template <typename T>
    void check(const TWLSIMD& simd, bool fused, const Case<T>& c, unsigned n, unsigned offset, bool inPlace)
    {
        // Each array gets its offset, n elements and the guard. For n = 5 and offset 1 the stride
        // is 22, so array 1 starts at element 23 and the guard of array 0 ends at 21.
        const unsigned stride = n + offset + kGuard;
        // TWLArray storage is aligned, so offset 0 takes the aligned path.
        TWLArray<T> inputs(stride * 4, false);
        const std::vector<T> values = testValues<T>(stride * 4, 1234 + n);
        std::copy(values.begin(), values.end(), inputs.begin());
        // Both scalars are exact in float and double, so they bring in no rounding of their own.
        const T s1 = T(0.75);
        const T s2 = T(1.5);

        const T* in[4];
        for (int k = 0; k < 4; ++k)
            in[k] = inputs.data() + k * stride + offset;

        // Every kernel whose formula depends on its block keeps the narrow body.
        const int block = c.blockVectors * int(narrowLanes<T>(simd));
        // Elements below this index follow the block formula. With a block of 8 and n = 19 it is
        // 16, leaving 16 to 18 for the remainder. The test on block avoids a remainder by zero for
        // cases with a single formula.
        const unsigned blocked = block > 0 ? n - n % block : 0;
        std::vector<T> expected(n);
        for (unsigned i = 0; i < n; ++i)
        {
            T x[4];
            for (int k = 0; k < c.inputs; ++k)
                x[k] = in[k][i];
            expected[i] = c.reference(x, s1, s2, fused, i < blocked);
        }

        // Filled with 7 so that the guard has known contents when the output is separate.
        TWLArray<T> outStorage(stride, T(7));
        // The cast is allowed because in[0] points into the non-const inputs array. In place, the
        // kernel reads and writes the same elements.
        T* out = inPlace ? const_cast<T*>(in[0]) : outStorage.data() + offset;
        // In place this holds input values, otherwise sevens; either way it must be unchanged
        // afterwards.
        const std::vector<T> guard(out + n, out + n + kGuard);
        c.kernel(simd, in, s1, s2, out, n);

        EXPECT_TRUE(arraysMatch(expected.data(), out, n));
        EXPECT_TRUE(arraysMatch(guard.data(), out + n, kGuard)) << "wrote past element n-1";
    }
};

TEST_P(ElementwiseKernels, FloatFormsMatchScalarRule)
{
    checkAll<float>();
}

TEST_P(ElementwiseKernels, DoubleFormsMatchScalarRule)
{
    checkAll<double>();
}

// The shorter overloads take no output pointer: the binary ones write over their second operand,
// vSq over its single one. The results must match the forms with a separate output.
TEST_P(ElementwiseKernels, InPlaceFormsEqualOutOfPlace)
{
    const TWLSIMD& k = *GetParam().simd;
    const std::vector<float> a = testValues<float>(37, 7), b = testValues<float>(37, 8);
    std::vector<float> out(37), io = b;
    k.vAdd(a.data(), b.data(), out.data(), 37);
    k.vAdd(a.data(), io.data(), 37);
    EXPECT_TRUE(arraysMatch(out.data(), io.data(), 37));

    std::vector<double> ad(29, 3.0), bd(29, -0.5), outd(29), iod = bd;
    k.vMul(ad.data(), bd.data(), outd.data(), 29);
    k.vMul(ad.data(), iod.data(), 29);
    EXPECT_TRUE(arraysMatch(outd.data(), iod.data(), 29));

    std::vector<float> sq = a, sqOut(37);
    k.vSq(a.data(), sqOut.data(), 37);
    k.vSq(sq.data(), 37);
    EXPECT_TRUE(arraysMatch(sqOut.data(), sq.data(), 37));

    // Both operands are the same array, so each element must be read twice before it is
    // overwritten, giving a[i] + a[i].
    std::vector<float> twice = a;
    k.vAdd(twice.data(), twice.data(), 37);
    for (int i = 0; i < 37; ++i)
        EXPECT_TRUE(sameBits(twice[i], a[i] + a[i]));
}

TEST_P(ElementwiseKernels, CrossfadeBlockAndRemainderDifferInLastBit)
{
    const TWLSIMD& k = *GetParam().simd;
    const int block = 2 * int(narrowLanes<float>(k));
    // One element more than a block, so the last index is the whole remainder.
    const unsigned n = block + 1;
    std::vector<float> a(n, 1.0f), b(n, 2.0f), x(n, 0.1f), out(n);
    k.vCrossfade(a.data(), b.data(), x.data(), out.data(), n);
    // With a = 1, b = 2 and x = 0.1 the block rounds 2.1 down to about 2.0999999, and taking away
    // 0.2 gives the float just below 1.9f. The remainder computes 0.1 - 0.2 = -0.1 without further
    // rounding and then 2 - 0.1, which rounds to 1.9f.
    const float nearest = 1.9f;
    if (!GetParam().fma)
    {
        for (int i = 0; i < block; ++i)
            EXPECT_EQ(out[i], std::nextafter(nearest, 0.0f)) << i;
        EXPECT_EQ(out[block], nearest);
    }

    // x = 0 gives b exactly in both forms; x = 1 gives (a + b) - b and (a - b) + b.
    std::vector<float> zero(n, 0.0f), one(n, 1.0f), tiny(n, 1e-8f), ones(n, 1.0f);
    k.vCrossfade(a.data(), b.data(), zero.data(), out.data(), n);
    for (float y : out)
        EXPECT_EQ(y, 2.0f);
    // At x = 1 the result is not exactly a: 1e-8 is less than half a float step next to 1, so it
    // is lost both in a + b and in a - b, and each form ends at 0.
    k.vCrossfade(tiny.data(), ones.data(), one.data(), out.data(), n);
    for (float y : out)
        EXPECT_EQ(y, 0.0f);
}

// An int array times a float or double array goes through floating point and back to int. The add
// and multiply by an int scalar stay in integers and wrap modulo 2^32.
TEST_P(ElementwiseKernels, IntegerFormsWrapAndTruncate)
{
    const TWLSIMD& k = *GetParam().simd;
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        int a;
        float bf;
        double bd;
        int expectF;
        int expectD;
    };
    // The int is converted first: 16777217 has no exact float and becomes 16777216, while double
    // keeps it. 2147483647 becomes 2^31 as a float, out of int range. The x86 conversion returns
    // INT_MIN for out-of-range values and NaN, so 2^30 * 4 gives INT_MIN and not a wrapped 0.
    // Fractions are cut toward zero: -3.5 gives -3.
    const Row rows[] = {
        {16777217, 1.0f, 1.0, 16777216, 16777217},     {2147483647, 1.0f, 1.0, INT_MIN, 2147483647},
        {3, -0.5f, -0.5, -1, -1},                      {1, nanf, std::nan(""), INT_MIN, INT_MIN},
        {-7, 0.5f, 0.5, -3, -3},                       {INT_MIN, 1.0f, 1.0, INT_MIN, INT_MIN},
        {1 << 30, 4.0f, 4.0, INT_MIN, INT_MIN},        {-2, 1e30f, -1e300, INT_MIN, INT_MIN},
    };
    for (const Row& r : rows)
    {
        int outF = 0, outD = 0;
        k.vMul(&r.a, &r.bf, &outF, 1);
        k.vMul(&r.a, &r.bd, &outD, 1);
        EXPECT_EQ(outF, r.expectF) << r.a << " * " << r.bf;
        EXPECT_EQ(outD, r.expectD) << r.a << " * " << r.bd;
    }

    // Wrapping integer forms, through the block loop and the remainder.
    for (unsigned n : {1u, 15u, 16u, 17u, 67u})
    {
        for (unsigned offset : {0u, 1u})
        {
            TWLArray<int> in(n + offset, 0), out(n + offset, 0);
            for (unsigned i = 0; i < n; ++i)
                in[offset + i] = int(i * 2654435761u);
            // The largest int sits at the end, so the wrap to INT_MIN is checked on the last
            // element whatever part of the loop handles it.
            in[offset + n - 1] = 2147483647;
            k.vsAdd(in.data() + offset, 1, out.data() + offset, n);
            // The expected value is computed unsigned because signed overflow is undefined in C++.
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(out[offset + i], int(uint32_t(in[offset + i]) + 1u)) << i;
            EXPECT_EQ(out[offset + n - 1], INT_MIN);
            // 65536 * 65536 is 2^32, which wraps to 0. For n = 1 this replaces the largest int
            // stored above, whose check is already done.
            in[offset] = 65536;
            k.vsMul(in.data() + offset, 65536, out.data() + offset, n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(out[offset + i], int(uint32_t(in[offset + i]) * 65536u)) << i;
            EXPECT_EQ(out[offset], 0);
        }
    }
    // Twice 2147483647 is 4294967294, which is -2 as a 32-bit int.
    int big = 2147483647, doubled = 0;
    k.vsMul(&big, 2, &doubled, 1);
    EXPECT_EQ(doubled, -2);
}

TEST_P(ElementwiseKernels, DivisionAndSignEdgeCases)
{
    const TWLSIMD& k = *GetParam().simd;
    const float inf = std::numeric_limits<float>::infinity();
    const float zeros[] = {0.0f, -0.0f, 2.0f, -3.0f, inf, -inf};
    float out[6];

    // sameBits is needed for the reciprocals of the infinities, since 0.0f == -0.0f holds and
    // would hide a wrong sign.
    k.vRec(zeros, out, 6);
    EXPECT_EQ(out[0], inf);
    EXPECT_EQ(out[1], -inf);
    EXPECT_TRUE(sameBits(out[4], 0.0f));
    EXPECT_TRUE(sameBits(out[5], -0.0f));

    // Here the zero is the divisor: 0 / 0 is NaN for both zeros, and the other values give an
    // infinity with their own sign.
    k.vsDiv(zeros, 0.0f, out, 6);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    EXPECT_EQ(out[2], inf);
    EXPECT_EQ(out[3], -inf);

    // Now the zero is the dividend, so finite nonzero divisors give a zero that carries the
    // divisor's sign.
    k.svDiv(0.0f, zeros, out, 6);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    EXPECT_TRUE(sameBits(out[2], 0.0f));
    EXPECT_TRUE(sameBits(out[3], -0.0f));

    // Bit moves: sign cleared or flipped, NaN payload kept.
    const float negNaN = -std::nanf("0x1234");
    const float signs[] = {-0.0f, negNaN, 0.0f, std::numeric_limits<float>::denorm_min()};
    k.vAbs(signs, out, 4);
    EXPECT_TRUE(sameBits(out[0], 0.0f));
    EXPECT_TRUE(std::memcmp(&out[1], &negNaN, 4) != 0 && !std::signbit(out[1]) &&
                sameBits(std::fabs(negNaN), out[1]));
    k.vNeg(signs, out, 4);
    EXPECT_TRUE(sameBits(out[2], -0.0f));

    std::vector<double> filled(19);
    // A NaN never equals itself, so the fill is checked with memcmp, which also covers the payload
    // bits.
    const double payloadNaN = std::nan("0x5a5a");
    k.vFill(filled.data(), payloadNaN, 19);
    for (double d : filled)
        EXPECT_EQ(std::memcmp(&d, &payloadNaN, sizeof d), 0);
    k.vClr(filled.data(), 19);
    for (double d : filled)
        EXPECT_TRUE(sameBits(d, 0.0));
}

TEST_P(ElementwiseKernels, DenormalsFollowTheControlRegister)
{
    const TWLSIMD& k = *GetParam().simd;
    const float tiny = std::numeric_limits<float>::denorm_min() * 5;
    const std::vector<float> d(9, tiny), z(9, 0.0f);
    std::vector<float> out(9);

    // Adding zero to a denormal is exact, so with the normal control settings the tiny value must
    // come back unchanged.
    k.vAdd(d.data(), z.data(), out.data(), 9);
    for (float y : out)
        EXPECT_EQ(y, tiny);
    {
        // While the guard lives, denormals count as zero in arithmetic, so the same sum must give
        // 0. The braces end its life before the test goes on.
        vTWL_dazftzSentry guard;
        k.vAdd(d.data(), z.data(), out.data(), 9);
        for (float y : out)
            EXPECT_TRUE(sameBits(y, 0.0f));
        k.vAbs(d.data(), out.data(), 9);
        for (float y : out)
            EXPECT_EQ(y, tiny);
    }
}

// The overlapping case fixes the order: pairs must be exchanged one at a time from index 0
// upwards.
TEST_P(ElementwiseKernels, SwapExchangesPairsInOrder)
{
    const TWLSIMD& k = *GetParam().simd;
    std::vector<double> a(33), b(33);
    for (int i = 0; i < 33; ++i)
    {
        a[i] = i;
        b[i] = -i;
    }
    k.vSwap(a.data(), b.data(), 33);
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ(a[i], -i);
        EXPECT_EQ(b[i], i);
    }

    // The first exchange gives 11, 10, 12 and the second 11, 12, 10. Loading both pairs before
    // storing would leave 11, 10, 11 instead.
    float overlap[] = {10.0f, 11.0f, 12.0f};
    k.vSwap(overlap, overlap + 1, 2);
    EXPECT_EQ(overlap[0], 11.0f);
    EXPECT_EQ(overlap[1], 12.0f);
    EXPECT_EQ(overlap[2], 10.0f);

    // Swapping an array with itself must leave it unchanged, which rules out tricks such as
    // exchange by XOR, as that would clear it.
    float same[] = {1.0f, 2.0f};
    k.vSwap(same, same, 2);
    EXPECT_EQ(same[0], 1.0f);
    EXPECT_EQ(same[1], 2.0f);
}

// The name generator labels each instance by its variant; gtest needs these names to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Variants, ElementwiseKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
