// The exported vector functions: each platform-bound or own-loop function bit
// for bit against a scalar reference of its rule (counts around the block
// widths, misaligned starts, guard elements, special values), strides of both
// signs, index results, argument-order traps, nearest rounding under every
// rounding mode, the edge cases of the API, and each kernel-bound function
// against the kernel it names under every variant.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <xmmintrin.h>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/vTWL_composite.h"

namespace
{

// Runs api on inputs at offsets 0 and 1 (one element past an aligned start)
// and compares the n outputs with ref, and the guard after them.
template <typename T, typename Api, typename Ref>
void checkElementwise(int inputs, Api api, Ref ref)
{
    for (unsigned offset : {0u, 1u})
        for (unsigned n : kernelTestSizes())
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
            std::vector<std::vector<T>> in;
            // The seed depends on size and input, 17 * n + k: for n = 4 the two inputs use 68 and
            // 69. Different data in a and b lets a swapped argument order show in the result.
            for (int k = 0; k < inputs; ++k)
                in.push_back(valuesWithSpecials<T>(n + offset + 1, 17u * n + k));
            // The extra element past the n results is the guard. For n = 5 and offset 1 there are
            // 7 elements: results in 1 to 5 and the guard in 6, which is index n + offset.
            std::vector<T> out(n + offset + 1, kGuardValue<T>), expected(n);
            const T* a = in[0].data() + offset;
            const T* b = inputs > 1 ? in[1].data() + offset : nullptr;
            api(a, b, out.data() + offset, n);
            for (unsigned i = 0; i < n; ++i)
                expected[i] = ref(a[i], b ? b[i] : T(0));
            ASSERT_TRUE(arraysMatch(expected.data(), out.data() + offset, n));
            ASSERT_TRUE(sameBits(out[n + offset], kGuardValue<T>)) << "wrote past n";
        }
}

template <typename T>
struct ElementwiseCase
{
    const char* name;
    int inputs;
    std::function<void(const T*, const T*, T*, unsigned)> api;
    std::function<T(T, T)> ref;
};

// The rules are written with the operation order the results must show, since checkElementwise
// compares bits. vMulOneMinus is -(a * b - a): for a = 2 and b = 1 that gives -0, while a - a * b
// would give +0. Rewriting a rule into an algebraically equal form can therefore break a case.
template <typename T>
std::vector<ElementwiseCase<T>> platformCases()
{
    // Both are exact in float and double. t is below s, so the pair also serves as lower and upper
    // bound of vClip.
    const T s = T(0.375), t = T(-1.25);
    // A comparison with NaN is false, and the order of the operands decides what then comes out.
    // vMax, a > b ? a : b, gives b when either input is NaN, so a NaN in a is dropped and one in b
    // is kept. vsMax and vsMin give the scalar, vThreshold its fill, and vClip fails both tests
    // and passes the NaN on. nearbyint for vRound relies on the default nearest mode being set.
    return {
        {"vDiv", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vDiv(a, b, o, n); },
         [](T a, T b) { return a / b; }},
        {"vsDiv", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vsDiv(a, s, o, n); },
         [=](T a, T) { return a / s; }},
        {"vNeg", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vNeg(a, o, n); }, [](T a, T) { return -a; }},
        {"vAbs", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vAbs(a, o, n); },
         [](T a, T) { return std::fabs(a); }},
        {"vAddsMul", 2, [=](const T* a, const T* b, T* o, unsigned n) { vTWL_vAddsMul(a, b, s, o, n); },
         [=](T a, T b) { return (a + b) * s; }},
        {"vsMulsAdd", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vsMulsAdd(a, s, t, o, n); },
         [=](T a, T) { return a * s + t; }},
        {"vsCrossfade", 2, [=](const T* a, const T* b, T* o, unsigned n) { vTWL_vsCrossfade(a, b, s, o, n); },
         [=](T a, T b) { return b + s * (a - b); }},
        {"vOneMinus", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vOneMinus(a, o, n); },
         [](T a, T) { return a * T(-1) + T(1); }},
        {"vMulOneMinus", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vMulOneMinus(a, b, o, n); },
         [](T a, T b) { return -(a * b - a); }},
        {"vDist", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vDist(a, b, o, n); },
         [](T a, T b) { return std::sqrt(a * a + b * b); }},
        {"zvAbs", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_zvAbs(a, b, o, n); },
         [](T a, T b) { return std::sqrt(a * a + b * b); }},
        {"vMax", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vMax(a, b, o, n); },
         [](T a, T b) { return a > b ? a : b; }},
        {"vMin", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vMin(a, b, o, n); },
         [](T a, T b) { return a < b ? a : b; }},
        {"vMaxMag", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vMaxMag(a, b, o, n); },
         [](T a, T b) { return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b); }},
        {"vsMax", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vsMax(a, s, o, n); },
         [=](T a, T) { return a >= s ? a : s; }},
        {"vsMin", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vsMin(a, s, o, n); },
         [=](T a, T) { return a < s ? a : s; }},
        {"vClip", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vClip(a, t, s, o, n); },
         [=](T a, T) { return a < t ? t : (a > s ? s : a); }},
        {"vClip unit", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vClip(a, o, n); },
         [](T a, T) { return a < T(-1) ? T(-1) : (a > T(1) ? T(1) : a); }},
        {"vThreshold zero fill", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vThreshold(a, s, o, n, true); },
         [=](T a, T) { return a >= s ? a : T(0); }},
        {"vThreshold", 1, [=](const T* a, const T*, T* o, unsigned n) { vTWL_vThreshold(a, s, o, n, false); },
         [=](T a, T) { return a >= s ? a : s; }},
        {"vSin", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vSin(a, o, n); },
         [](T a, T) { return std::sin(a); }},
        {"vCos", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vCos(a, o, n); },
         [](T a, T) { return std::cos(a); }},
        {"vExp", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vExp(a, o, n); },
         [](T a, T) { return std::exp(a); }},
        {"vLog", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vLog(a, o, n); },
         [](T a, T) { return std::log(a); }},
        {"vAtan", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vAtan(a, o, n); },
         [](T a, T) { return std::atan(a); }},
        {"vAtan2", 2, [](const T* y, const T* x, T* o, unsigned n) { vTWL_vAtan2(y, x, o, n); },
         [](T y, T x) { return std::atan2(y, x); }},
        {"vSqrt", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vSqrt(a, o, n); },
         [](T a, T) { return std::sqrt(a); }},
        {"vInvSqrt", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vInvSqrt(a, o, n); },
         [](T a, T) { return T(1) / std::sqrt(a); }},
        {"vPow", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vPow(a, b, o, n); },
         [](T a, T b) { return std::pow(a, b); }},
        {"vFloor", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vFloor(a, o, n); },
         [](T a, T) { return std::floor(a); }},
        {"vRound", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vRound(a, o, n); },
         [](T a, T) { return std::nearbyint(a); }},
        {"vCopySign", 2, [](const T* a, const T* b, T* o, unsigned n) { vTWL_vCopySign(a, b, o, n); },
         [](T a, T b) { return std::copysign(a, b); }},
        {"vFrac", 1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vFrac(a, o, n); },
         [](T a, T) { return a - std::trunc(a); }},
    };
}

template <typename T>
class VectorApi : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VectorApi, Precisions);

TYPED_TEST(VectorApi, PlatformBoundFunctionsFollowTheirRule)
{
    using T = TypeParam;
    for (const auto& c : platformCases<T>())
    {
        SCOPED_TRACE(c.name);
        checkElementwise<T>(c.inputs, c.api, c.ref);
    }
    // This function is called for float alone; for double the if constexpr branch is discarded and
    // not instantiated. The comparison is >=, so 0.5 itself gives 3, while NaN fails it and gives
    // -3.
    SCOPED_TRACE("vThreshSignedConst");
    if constexpr (std::is_same_v<T, float>)
        checkElementwise<T>(
            1, [](const T* a, const T*, T* o, unsigned n) { vTWL_vThreshSignedConst(a, T(0.5), T(3), o, n); },
            [](T a, T) { return a >= T(0.5) ? T(3) : T(-3); });
}

// A strided array of count elements with stride s: its pointer is at the
// element the function starts from, the highest one for a negative stride.
template <typename X>
struct Strided
{
    // Room for count steps of |s| and one guard at each end: 5 elements at stride -2 take 12
    // slots. The slots between the strided elements hold the fill value too, so they act as
    // guards.
    Strided(unsigned count, long s, X fill) : stride(s), count(count), data(count * std::labs(s) + 2, fill) {}
    // For 5 elements at stride -2 this is slot 1 + 4 * 2 = 9, and the elements are at 9, 7, 5, 3
    // and 1. The count > 0 test matters because count - 1 is unsigned and would wrap to a huge
    // offset for an empty array.
    X* start() { return data.data() + 1 + (stride < 0 && count > 0 ? (count - 1) * -stride : 0); }
    X& at(unsigned i) { return start()[long(i) * stride]; }
    long stride;
    unsigned count;
    std::vector<X> data; // one guard element at each end
};

TYPED_TEST(VectorApi, StridedFormsFollowEachStrideWithEitherSign)
{
    using T = TypeParam;
    struct Strides
    {
        int a, b, out;
    };
    for (Strides s : {Strides{1, 1, 1}, Strides{2, 3, 1}, Strides{-1, 1, -2}, Strides{3, -2, 2}})
        for (unsigned n : {0u, 1u, 5u, 17u})
        {
            SCOPED_TRACE(testing::Message() << "strides " << s.a << " " << s.b << " " << s.out << " n " << n);
            Strided<T> a(n, s.a, kGuardValue<T>), b(n, s.b, kGuardValue<T>), out(n, s.out, kGuardValue<T>);
            Strided<int> ints(n, s.a, -99), intOut(n, s.out, -99);
            for (unsigned i = 0; i < n; ++i)
            {
                // i + 0.75 truncates to i but rounds to i + 1, so the conversion to int below
                // tells the two apart. The sums with b, 0.75 - 1.5 * i, are exact in float.
                a.at(i) = T(i) + T(0.75);
                b.at(i) = T(-2.5) * T(i);
                // The largest is 16 * 1000003 - 7 = 16000041, below 2^24, so the conversion to
                // float is exact.
                ints.at(i) = int(i) * 1000003 - 7;
            }
            // Starts as a copy of the untouched buffer, guards and gaps included, and gets new
            // values at the strided slots alone. Comparing whole buffers then shows a write
            // between the elements as well as past the ends. The blocks below work the same way.
            std::vector<T> expectedOut = out.data;
            for (unsigned i = 0; i < n; ++i)
                expectedOut[&out.at(i) - out.data.data()] = a.at(i) + b.at(i);
            vTWL_vAdd(a.start(), s.a, b.start(), s.b, out.start(), s.out, n);
            EXPECT_TRUE(arraysMatch(expectedOut.data(), out.data.data(), unsigned(out.data.size()))) << "vAdd";

            Strided<T> converted(n, s.out, kGuardValue<T>);
            std::vector<T> expectedConverted = converted.data;
            for (unsigned i = 0; i < n; ++i)
                expectedConverted[&converted.at(i) - converted.data.data()] = T(ints.at(i));
            vTWL_vCopy(ints.start(), s.a, converted.start(), s.out, n);
            EXPECT_TRUE(arraysMatch(expectedConverted.data(), converted.data.data(), unsigned(converted.data.size())))
                << "int to T";

            std::vector<int> expectedInts = intOut.data;
            for (unsigned i = 0; i < n; ++i)
                expectedInts[&intOut.at(i) - intOut.data.data()] = int(std::trunc(a.at(i)));
            vTWL_vCopy(a.start(), s.a, intOut.start(), s.out, n);
            EXPECT_EQ(expectedInts, intOut.data) << "T to int";

            Strided<T> cleared(n, s.out, kGuardValue<T>);
            std::vector<T> expectedCleared = cleared.data;
            for (unsigned i = 0; i < n; ++i)
                expectedCleared[&cleared.at(i) - cleared.data.data()] = T(0);
            vTWL_vClr(cleared.start(), s.out, n);
            EXPECT_TRUE(arraysMatch(expectedCleared.data(), cleared.data.data(), unsigned(cleared.data.size())))
                << "vClr";

            // This copy is called with unsigned strides, so rows with a negative stride for the
            // source or the output are left out; a negative s.b does not matter. Three of the four
            // rows remain.
            if (s.a > 0 && s.out > 0)
            {
                Strided<T> copied(n, s.out, kGuardValue<T>);
                std::vector<T> expectedCopied = copied.data;
                for (unsigned i = 0; i < n; ++i)
                    expectedCopied[&copied.at(i) - copied.data.data()] = a.at(i);
                vTWL_vCopy(a.start(), unsigned(s.a), copied.start(), unsigned(s.out), n);
                EXPECT_TRUE(arraysMatch(expectedCopied.data(), copied.data.data(), unsigned(copied.data.size())))
                    << "same-type copy";
            }
        }
}

// Small nonzero integers: every product is exact and nonzero, so any order of
// summation gives the same bits (a sum that cancels is +0 in every order).
// NaN around the signal and the filter shows a read outside them.
TYPED_TEST(VectorApi, ConvAppliesEveryStride)
{
    using T = TypeParam;
    {
        // signal 0..19 read with stride 2, output stride 3: out[0], out[3] and
        // out[6] are written, the elements between them kept.
        std::vector<T> signal(20), out(9, kGuardValue<T>);
        for (int i = 0; i < 20; ++i)
            signal[i] = T(i);
        const T filter[] = {1, 10};
        // Output k is signal[2k] * 1 + signal[2k + 2] * 10, which gives 0 + 20, 2 + 40 and 4 + 60.
        // The filter is not reversed: that would give 2 for the first output.
        vTWL_vConv(signal.data(), 2, filter, 1, out.data(), 3, 3, 2);
        const T g = kGuardValue<T>;
        const std::vector<T> expected = {20, g, g, 42, g, g, 64, g, g};
        EXPECT_TRUE(arraysMatch(expected.data(), out.data(), 9));
    }
    struct Strides
    {
        int signal, filter, out;
    };
    const Strides table[] = {{1, 1, 1},  {1, -1, 1}, {2, 1, 3},   {3, 2, 1},   {-1, 1, 1},
                             {1, 1, -1}, {-2, -1, 2}, {1, 3, -3}, {2, -2, -1}, {-3, 1, 2}};
    for (Strides s : table)
        for (unsigned n : {0u, 1u, 3u, 9u, 33u})
            for (unsigned len : {0u, 1u, 2u, 5u})
            {
                SCOPED_TRACE(testing::Message() << "strides " << s.signal << " " << s.filter << " " << s.out
                                                << " n " << n << " len " << len);
                // The last output, i = n - 1, reads up to signal element n + len - 2, so n = 9 and
                // len = 5 need 13 elements. The test for zero keeps the unsigned subtraction from
                // wrapping when both are 0.
                const unsigned sigCount = n + len > 0 ? n + len - 1 : 0;
                Strided<T> signal(sigCount, s.signal, kNaN<T>), filter(len, s.filter, kNaN<T>),
                    out(n, s.out, kGuardValue<T>);
                // Runs 1, -2, 3, -4, 5, -1, 2 and so on; the filter below is -3, -1, 1, 3, 5. As
                // no product is zero, leaving one out changes the sum.
                for (unsigned i = 0; i < sigCount; ++i)
                    signal.at(i) = T(int(i % 5) + 1) * (i % 2 ? T(-1) : T(1));
                for (unsigned j = 0; j < len; ++j)
                    filter.at(j) = T(int(j) * 2 - 3);
                std::vector<T> expected = out.data;
                for (unsigned i = 0; i < n; ++i)
                {
                    // With len 0 the sum stays +0, so the function must still write n zeros rather
                    // than leave the guards.
                    T sum = 0;
                    for (unsigned j = 0; j < len; ++j)
                        sum += signal.at(i + j) * filter.at(j);
                    expected[&out.at(i) - out.data.data()] = sum;
                }
                vTWL_vConv(signal.start(), s.signal, filter.start(), s.filter, out.start(), s.out, n, len);
                EXPECT_TRUE(arraysMatch(expected.data(), out.data.data(), unsigned(out.data.size())));
            }
}

// Reference search: the first extreme in index order, or the last one.
template <typename T, typename Key, typename Better>
int referenceIndex(const std::vector<T>& v, bool last, Key key, Better better)
{
    // -1 marks that nothing is chosen yet and is returned for an empty vector. The first element
    // is taken without comparison; after that a strictly better key wins, and with last an equal
    // one does too. For {2, 2} this gives index 0, or 1 with last.
    int at = -1;
    for (int i = 0; i < int(v.size()); ++i)
        if (at < 0 || better(key(v[i]), key(v[at])) || (last && key(v[i]) == key(v[at])))
            at = i;
    return at;
}

TYPED_TEST(VectorApi, SearchesReportTheFirstOrLastIndexInElements)
{
    using T = TypeParam;
    const auto itself = [](T x) { return x; };
    const auto magnitude = [](T x) { return std::fabs(x); };
    const auto greater = [](T x, T y) { return x > y; };
    const auto less = [](T x, T y) { return x < y; };
    for (unsigned n : {1u, 2u, 7u, 64u, 1001u})
    {
        // Few distinct values of both signs: equal extremes and equal
        // magnitudes occur many times.
        std::vector<T> v(n);
        // 7919 leaves 8 when divided by 9, so the values repeat in nines as -4, 4, 3, 2, 1, 0, -1,
        // -2, -3. For n = 64 the greatest value is first at 1 and last at 55, and the greatest
        // magnitude first at 0 and last at 63.
        for (unsigned i = 0; i < n; ++i)
            v[i] = T(int((i * 7919u) % 9u) - 4);
        for (vTWL_Index_Location location : {vTWL_Index_First, vTWL_Index_Last, vTWL_Index_Location(7)})
        {
            const bool last = location != 0;
            SCOPED_TRACE(testing::Message() << "n " << n << " location " << int(location));
            T value = 0;
            int index = -1;
            vTWL_maxIndex(v.data(), &value, &index, location, n);
            EXPECT_EQ(index, referenceIndex(v, last, itself, greater));
            EXPECT_EQ(value, v[index]);
            vTWL_maxMagIndex(v.data(), &value, &index, location, n);
            EXPECT_EQ(index, referenceIndex(v, last, magnitude, greater));
            EXPECT_EQ(value, std::fabs(v[index]));
        }
        T value = 0;
        int index = -1;
        vTWL_minIndex(v.data(), &value, &index, n);
        EXPECT_EQ(index, referenceIndex(v, false, itself, less));
    }
}

TYPED_TEST(VectorApi, EmptySearchesReportAnIndexInsideTheArray)
{
    using T = TypeParam;
    T value = 0;
    for (vTWL_Index_Location location : {vTWL_Index_First, vTWL_Index_Last})
    {
        int index = -5;
        vTWL_maxIndex(static_cast<const T*>(nullptr), &value, &index, location, 0);
        EXPECT_EQ(index, 0);
        index = -5;
        vTWL_maxMagIndex(static_cast<const T*>(nullptr), &value, &index, location, 0);
        EXPECT_EQ(index, 0);
    }
    // A NaN never wins: the index still names an element.
    const T v[] = {kNaN<T>, T(2), kNaN<T>};
    // referenceIndex cannot supply this answer: it takes element 0 without a comparison and, as
    // nothing compares better than NaN, would stay at 0. Here the 2 at index 1 has to win, and the
    // later NaN does not count as equal to it.
    int index = -1;
    vTWL_maxIndex(v, &value, &index, vTWL_Index_Last, 3);
    EXPECT_EQ(index, 1);
}

TYPED_TEST(VectorApi, ReductionsFollowTheirRule)
{
    using T = TypeParam;
    for (unsigned n : {1u, 3u, 16u, 67u, 1023u})
    {
        SCOPED_TRACE(n);
        const std::vector<T> v = finiteValues<T>(n, n);
        T sum = 0, sq = 0, mx = -kInf<T>, mn = kInf<T>, mag = -kInf<T>;
        for (T x : v)
        {
            // Adds in index order. sum, mean and rms are then compared bit for bit, so the
            // functions have to round as this loop does; a sum split into lanes could differ in
            // the last bits.
            sum += x;
            sq += x * x;
            mx = x > mx ? x : mx;
            mn = x < mn ? x : mn;
            mag = std::fabs(x) > mag ? std::fabs(x) : mag;
        }
        T r = 0;
        vTWL_sum(v.data(), &r, n);
        EXPECT_TRUE(sameBits(r, sum));
        vTWL_mean(v.data(), &r, n);
        EXPECT_TRUE(sameBits(r, sum / T(n)));
        vTWL_rms(v.data(), &r, n);
        EXPECT_TRUE(sameBits(r, std::sqrt(sq / T(n))));
        vTWL_max(v.data(), &r, n);
        EXPECT_EQ(r, mx);
        vTWL_min(v.data(), &r, n);
        EXPECT_EQ(r, mn);
        vTWL_maxMag(v.data(), &r, n);
        EXPECT_EQ(r, mag);
    }
}

TYPED_TEST(VectorApi, PredicatesFollowFloatingPointEquality)
{
    using T = TypeParam;
    struct Row
    {
        const char* name;
        std::vector<T> a, b;
        bool isZero, equals, containsNaN;
    };
    // The rows separate numeric from bitwise comparison. The signed zeros differ in their bits yet
    // count as zero and as equal, while {0, NaN} is unequal to an identical copy. Infinity rules
    // out testing a - b against zero, as inf - inf is NaN. Empty input is zero, equal and without
    // NaN.
    const std::vector<Row> rows = {
        {"empty", {}, {}, true, true, false},
        {"signed zeros", {T(0), T(-0.0)}, {T(-0.0), T(0)}, true, true, false},
        {"NaN", {T(0), kNaN<T>}, {T(0), kNaN<T>}, false, false, true},
        {"infinity", {kInf<T>}, {kInf<T>}, false, true, false},
        {"late difference", {T(0), T(0), T(0), T(1)}, {T(0), T(0), T(0), T(2)}, false, false, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const unsigned n = unsigned(r.a.size());
        EXPECT_EQ(vTWL_isZero(r.a.data(), n), r.isZero);
        EXPECT_EQ(vTWL_equals(r.a.data(), r.b.data(), n), r.equals);
        EXPECT_EQ(vTWL_containsNaN(r.a.data(), n), r.containsNaN);
    }
}

TYPED_TEST(VectorApi, ConversionsCopiesAndFills)
{
    using T = TypeParam;
    // The last two values have no counterpart in int or short, so the int calls stop after four
    // elements and the short call takes all six.
    const T in[] = {T(-1.7), T(2.5), T(-2.5), T(0.49), T(1e10), kNaN<T>};
    int ints[6];
    vTWL_vCopy(in, ints, 4, vTWL_RoundTowardZero);
    EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{-1, 2, -2, 0}));
    // Mode 3 stands for the modes other than toward zero, which have to round to nearest. 2.5 and
    // -2.5 are ties and go to 2 and -2, where rounding ties away from zero would give 3 and -3.
    for (vTWL_RoundingMode mode : {vTWL_RoundToNearest, vTWL_RoundingMode(3)})
    {
        vTWL_vCopy(in, ints, 4, mode);
        EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{-2, 2, -2, 0})) << "ties to even";
    }
    short shorts[6];
    vTWL_vCopy(in, shorts, 6, vTWL_RoundTowardZero);
    EXPECT_EQ(std::vector<short>(shorts, shorts + 6), (std::vector<short>{-1, 2, -2, 0, 32767, -32768}))
        << "16-bit results saturate";
    const short fromShort[] = {-32768, 32767, 0};
    T wide[3];
    vTWL_vCopy(fromShort, wide, 3);
    EXPECT_EQ(wide[0], T(-32768));
    EXPECT_EQ(wide[1], T(32767));

    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. The cast in the check
    // rounds in the same way, to 16777216, while double keeps the value.
    const int big[] = {16777217, -3};
    T fromInt[2];
    vTWL_vCopy(big, fromInt, 2);
    EXPECT_EQ(fromInt[0], T(16777217));
    const int wrap[] = {INT32_MAX};
    const int one[] = {1};
    int sum[1];
    vTWL_vAdd(wrap, one, sum, 1);
    EXPECT_EQ(sum[0], INT32_MIN) << "integer addition wraps";

    char chars[2] = {'a', 'b'};
    vTWL_vFill(chars, 'x', 0);
    EXPECT_EQ(chars[0], 'a');
    std::vector<T> buf = {T(1), T(2), T(3), T(4), T(5)};
    vTWL_vReverse(buf.data(), 5);
    EXPECT_EQ(buf, (std::vector<T>{T(5), T(4), T(3), T(2), T(1)}));
    // Source and destination overlap by three elements, the destination being one higher. A plain
    // loop going upward would copy the first 5 into all the places; the expected result is that of
    // memmove.
    vTWL_vMove(buf.data(), buf.data() + 1, 4);
    EXPECT_EQ(buf, (std::vector<T>{T(5), T(5), T(4), T(3), T(2)}));
}

// Sets MXCSR's rounding field for one scope and restores the whole register.
class MxcsrRounding
{
public:
    // 0x6000 covers the two rounding bits. They are cleared before mode is put in, since OR alone
    // could not go from toward zero back to down. From 0x1F80, _MM_ROUND_DOWN (0x2000) gives
    // 0x3F80. The other bits, DAZ and FTZ among them, stay as they were.
    explicit MxcsrRounding(unsigned mode) : saved(_mm_getcsr()) { _mm_setcsr((saved & ~0x6000u) | mode); }
    ~MxcsrRounding() { _mm_setcsr(saved); }
    MxcsrRounding(const MxcsrRounding&) = delete;
    MxcsrRounding& operator=(const MxcsrRounding&) = delete;

private:
    unsigned saved;
};

// Round to nearest means nearest under any rounding mode a host may leave in
// MXCSR; ties go to even, as in the default mode. Composite inputs are chosen
// so that their other steps are exact in every mode.
TYPED_TEST(VectorApi, NearestRoundingIgnoresTheRoundingMode)
{
    using T = TypeParam;
    const T below2p23 = T(8388607.5); // a tie just below 2^23: the even neighbour is 2^23
    // The value just below 0.5 catches rounding by floor(x + 0.5): in the default mode the sum
    // itself rounds to 1, so the result would be 1 instead of 0. 8388609 has no fraction and has
    // to come back unchanged.
    const std::vector<T> in = {T(-1.7),  T(1.7),  T(2.5), T(-2.5), T(0.5), T(-0.5), T(1.5),
                               T(-0.3),  std::nextafter(T(0.5), T(0)), below2p23, T(8388609), kNaN<T>, kInf<T>};
    const std::vector<T> rounded = {T(-2), T(2),  T(2), T(-2),       T(0),         T(-0.0), T(2),
                                    T(-0.0), T(0), T(8388608), T(8388609), kNaN<T>, kInf<T>};
    const std::vector<T> toInt = {T(-1.7), T(1.7), T(2.5), T(-2.5), T(0.5), T(-0.5), T(1.5), T(-0.3), below2p23,
                                  T(1e10), kNaN<T>};
    const std::vector<int> ints = {-2, 2, 2, -2, 0, 0, 2, 0, 8388608, INT32_MIN, INT32_MIN};
    // 32766.5 and -32768.5 are ties beside the limits of short and go to the even neighbours 32766
    // and -32768; 40000.4 is beyond the limit and saturates to 32767.
    const std::vector<T> toShort = {T(-1.7), T(2.5), T(-2.5), T(-0.5), T(32766.5), T(40000.4), T(-32768.5)};
    const std::vector<short> shorts = {-2, 2, -2, 0, 32766, 32767, -32768};
    // The inputs sit where the rounding direction shows. 3.25 / 2 = 1.625 is 2 to the nearest, and
    // 3.25 - 2 * 2 = -0.75, as expected below; rounded down to 1 it would leave 1.25, outside the
    // range from -1 to 1. The phases 0.875 and -0.125 are one period apart and have to give the
    // same value, 0.
    const std::vector<T> wrapIn = {T(3.25), T(-3.25)}, mirrorIn = {T(1.5), T(-1.5)},
                         phases = {T(0.375), T(0.875), T(-0.125)}, biasedPhases = {T(0.375), T(0.125)},
                         ones = {T(1), T(1)};
    const struct
    {
        unsigned mode;
        const char* name;
    } modes[] = {{_MM_ROUND_NEAREST, "nearest"},
                 {_MM_ROUND_DOWN, "down"},
                 {_MM_ROUND_UP, "up"},
                 {_MM_ROUND_TOWARD_ZERO, "toward zero"}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.name);
        std::vector<T> r(in.size()), wrapped(2), mirrored(2), square(3), biased(2);
        std::vector<int> i(toInt.size());
        std::vector<int> iOther(toInt.size());
        std::vector<short> s(toShort.size());
        {
            // Lives for the calls alone. The comparisons after the block run with the rounding
            // mode the test began with.
            const MxcsrRounding rounding(m.mode);
            vTWL_vRound(in.data(), r.data(), unsigned(in.size()));
            vTWL_vCopy(toInt.data(), i.data(), unsigned(toInt.size()), vTWL_RoundToNearest);
            vTWL_vCopy(toInt.data(), iOther.data(), unsigned(toInt.size()), vTWL_RoundingMode(3));
            vTWL_vCopy(toShort.data(), s.data(), unsigned(toShort.size()), vTWL_RoundToNearest);
            vTWL_vClipWrapII(wrapIn.data(), wrapped.data(), 2);
            vTWL_vClipMirror(mirrorIn.data(), mirrored.data(), 2);
            vTWL_vSquareNorm(const_cast<T*>(phases.data()), square.data(), 3);
            vTWL_vSquareNormBiased(const_cast<T*>(biasedPhases.data()), biased.data(), const_cast<T*>(ones.data()),
                                   2);
        }
        // Compares bits so that the sign of zero counts: -0.5 and -0.3 have to give -0, and 0.5
        // gives +0.
        EXPECT_TRUE(arraysMatch(rounded.data(), r.data(), unsigned(in.size()))) << "vRound";
        EXPECT_EQ(i, ints) << "to int";
        EXPECT_EQ(iOther, ints) << "to int, any mode other than 0";
        EXPECT_EQ(s, shorts) << "to short";
        EXPECT_EQ(wrapped, (std::vector<T>{T(-0.75), T(0.75)})) << "vClipWrapII";
        EXPECT_EQ(mirrored, (std::vector<T>{T(0.5), T(-0.5)})) << "vClipMirror";
        EXPECT_EQ(square, (std::vector<T>{T(1), T(0), T(0)})) << "vSquareNorm";
        EXPECT_EQ(biased, (std::vector<T>{T(1), T(0)})) << "vSquareNormBiased";
    }
}

TEST(VectorApiConversion, PrecisionChangesRoundToFloatAndWidenExactly)
{
    // 1e300 is beyond the range of float and becomes infinity. Widening 0.1f back gives
    // double(0.1f), not 0.1: the digits lost on the way down do not return.
    const double d[] = {0.1, 1e300};
    float f[2];
    vTWL_vCopy(d, f, 2);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], std::numeric_limits<float>::infinity());
    double back[2];
    vTWL_vCopy(f, back, 2);
    EXPECT_EQ(back[0], double(0.1f));
}

// ---- Kernel bindings, under every variant the CPU runs.

class VectorApiKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    void SetUp() override { ASSERT_TRUE(vTWL_vSSETestInit(GetParam().level, GetParam().fma)); }
    // The installed variant is global, so the load-time choice is put back for the suites that
    // follow.
    void TearDown() override { vTWL_wrapperReset(); }
};

TEST_P(VectorApiKernels, ForwardsKeepTheKernelsArgumentOrder)
{
    // The reference is a separate object of the same class as the one installed in vTWL_simd. Both
    // sides thus run the same kernel code, and a difference in bits points at the arguments the
    // function passed on.
    const TWLSIMD& k = *GetParam().simd;
    const unsigned n = 37;
    // Four seeds give four different inputs, so that exchanging two of them shows. 37 is 32 + 5,
    // which leaves a remainder at 4, 8 and 16 lanes.
    const std::vector<float> a = valuesWithSpecials<float>(n, 1), b = valuesWithSpecials<float>(n, 2),
                             c = valuesWithSpecials<float>(n, 3), d = valuesWithSpecials<float>(n, 4);
    struct Row
    {
        const char* name;
        std::function<void(float*, float*)> apiThenKernel; // two outputs each
    };
    const float s1 = 0.625f, s2 = -1.5f;
    const std::vector<Row> rows = {
        {"svDiv", [&](float* o, float* e) { vTWL_svDiv(s1, a.data(), o, n), k.svDiv(s1, a.data(), e, n); }},
        {"vSubsMul", [&](float* o, float* e) {
             vTWL_vSubsMul(a.data(), b.data(), s1, o, n), k.vSubsMul(a.data(), b.data(), s1, e, n);
         }},
        {"vsMulAdd", [&](float* o, float* e) {
             vTWL_vsMulAdd(a.data(), s1, b.data(), o, n), k.vsMulAdd(a.data(), s1, b.data(), e, n);
         }},
        {"vsMulsMulAdd", [&](float* o, float* e) {
             vTWL_vsMulsMulAdd(a.data(), s1, b.data(), s2, o, n), k.vsMulsMulAdd(a.data(), s1, b.data(), s2, e, n);
         }},
        {"vMulSub", [&](float* o, float* e) {
             vTWL_vMulSub(a.data(), b.data(), c.data(), o, n), k.vMulSub(a.data(), b.data(), c.data(), e, n);
         }},
        {"vSubMul", [&](float* o, float* e) {
             vTWL_vSubMul(a.data(), b.data(), c.data(), o, n), k.vSubMul(a.data(), b.data(), c.data(), e, n);
         }},
        {"vMulMulSub", [&](float* o, float* e) {
             vTWL_vMulMulSub(a.data(), b.data(), c.data(), d.data(), o, n);
             k.vMulMulSub(a.data(), b.data(), c.data(), d.data(), e, n);
         }},
        {"vCrossfade", [&](float* o, float* e) {
             vTWL_vCrossfade(a.data(), b.data(), c.data(), o, n), k.vCrossfade(a.data(), b.data(), c.data(), e, n);
         }},
        {"vTri", [&](float* o, float* e) { vTWL_vTri(a.data(), s1, s2, o, n), k.vTri(a.data(), s1, s2, e, n); }},
        {"vMidSide mode 0 halves", [&](float* o, float* e) {
             // Scratch for the output this row does not compare; both calls write it. The next row
             // compares the side output and has mid as scratch.
             std::vector<float> side(n);
             vTWL_vMidSide(a.data(), b.data(), o, side.data(), n, vTWL_vMidSide_Halved);
             k.vMidSide(a.data(), b.data(), e, side.data(), n, true);
         }},
        {"vMidSide other modes do not", [&](float* o, float* e) {
             std::vector<float> mid(n);
             vTWL_vMidSide(a.data(), b.data(), mid.data(), o, n, vTWL_vMidSide_Mode(5));
             k.vMidSide(a.data(), b.data(), mid.data(), e, n, false);
         }},
        {"vSignSplit", [&](float* o, float* e) {
             std::vector<float> neg(n);
             vTWL_vSignSplit(a.data(), neg.data(), o, n, true);
             k.vSignSplit(a.data(), neg.data(), e, n, true);
         }},
        {"vSortIndex", [&](float* o, float* e) {
             // NaN has no place in an ordering, so the sort gets finite data. The indices are
             // below 37 and survive the conversion to float exactly.
             std::vector<float> finite = finiteValues<float>(n, 9);
             std::vector<int> ia(n), ib(n);
             vTWL_vSortIndex(finite.data(), ia.data(), n, vTWL_vSortIndex_Descending);
             k.vSortIndex(finite.data(), ib.data(), n, false);
             for (unsigned i = 0; i < n; ++i)
                 o[i] = float(ia[i]), e[i] = float(ib[i]);
         }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::vector<float> out(n, kGuardValue<float>), expected(n, kGuardValue<float>);
        r.apiThenKernel(out.data(), expected.data());
        EXPECT_TRUE(arraysMatch(expected.data(), out.data(), n));
    }
}

TEST_P(VectorApiKernels, UtilitiesReportTheWidestLanesAndTheVariantsAlignment)
{
    // Fixed at 16 and 8 whichever variant is installed, unlike getNumParallel of the variant
    // itself, which gives 4 and 2 for TWLSSE41.
    EXPECT_EQ(vTWL_getNumParallel(static_cast<const float*>(nullptr)), 16u);
    EXPECT_EQ(vTWL_getNumParallel(static_cast<const double*>(nullptr)), 8u);
    const uintptr_t alignment = GetParam().simd->getAlignment();
    EXPECT_TRUE(vTWL_isAligned(reinterpret_cast<const void*>(alignment * 3)));
    EXPECT_EQ(vTWL_isAligned(reinterpret_cast<const void*>(uintptr_t(16))), alignment == 16);
    EXPECT_TRUE(vTWL_vsMulsMulAdd<float>());
    EXPECT_TRUE(vTWL_vsMulsMulAdd<double>());
}

TEST_P(VectorApiKernels, PackedBinZeroAccumulatesTwoRealProducts)
{
    struct Row
    {
        bool packed;
        float re, im;
    };
    // With packed, element 0 holds two separate real values: 2 * 5 = 10 and 3 * 7 = 21. Without it
    // the complex product is due: (2 + 3i)(5 + 7i) = (10 - 21) + (14 + 15)i = -11 + 29i.
    for (Row r : {Row{true, 10, 21}, Row{false, -11, 29}})
    {
        const float aRe[] = {2}, aIm[] = {3}, bRe[] = {5}, bIm[] = {7};
        float accRe[] = {0}, accIm[] = {0};
        vTWL_zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, 1, r.packed);
        EXPECT_EQ(accRe[0], r.re);
        EXPECT_EQ(accIm[0], r.im);

        float y1Re[] = {0}, y1Im[] = {0}, y2Re[] = {1}, y2Im[] = {1};
        // x1 = a, x2 = b, shared h = b; y2 starts at {1, 1}.
        vTWL_zvMulAdd2(aRe, aIm, bRe, bIm, bRe, bIm, y1Re, y1Im, y2Re, y2Im, 1, r.packed);
        EXPECT_EQ(y1Re[0], r.re);
        EXPECT_EQ(y1Im[0], r.im);
        // b times b plus the starting 1: packed 25 + 1 and 49 + 1, otherwise 25 - 49 + 1 = -23 and
        // 35 + 35 + 1 = 71.
        EXPECT_EQ(y2Re[0], r.packed ? 26.f : -23.f);
        EXPECT_EQ(y2Im[0], r.packed ? 50.f : 71.f);
    }
    // n = 0 has no element 0: nothing is read or written.
    float re[] = {kGuardValue<float>}, im[] = {kGuardValue<float>};
    // packed is set because that mode gives element 0 a meaning of its own, which must not be
    // applied when n is 0.
    vTWL_zvMulAdd(re, im, re, im, re, im, 0, true);
    EXPECT_EQ(re[0], kGuardValue<float>);
    EXPECT_EQ(im[0], kGuardValue<float>);
}

TEST_P(VectorApiKernels, SplitComplexProductFormsAgree)
{
    const unsigned n = 19;
    const std::vector<float> aRe = finiteValues<float>(n, 1), aIm = finiteValues<float>(n, 2),
                             bRe = finiteValues<float>(n, 3), bIm = finiteValues<float>(n, 4);
    std::vector<float> re(n), im(n);
    vTWL_zvMul(aRe.data(), aIm.data(), bRe.data(), bIm.data(), re.data(), im.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        // Conjugating either operand would flip the sign of one term here and of one in the
        // imaginary part.
        EXPECT_EQ(re[i], aRe[i] * bRe[i] - aIm[i] * bIm[i]) << i;
        EXPECT_EQ(im[i], aRe[i] * bIm[i] + aIm[i] * bRe[i]) << i << " (not conjugated)";
    }
    std::vector<float> interleaved(2 * n);
    vTWL_vRealToComplex(re.data(), im.data(), reinterpret_cast<TWLComplex<float>*>(interleaved.data()), n);
    std::vector<float> re2(n), im2(n);
    TWLSplitComplex<float> split{re2.data(), im2.data()};
    vTWL_vComplexToReal(reinterpret_cast<const TWLComplex<float>*>(interleaved.data()), &split, n);
    EXPECT_EQ(re2, re);
    EXPECT_EQ(im2, im);
}

INSTANTIATE_TEST_SUITE_P(Variants, VectorApiKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

// ---- Window sums, gathers and the stated edge cases.

TYPED_TEST(VectorApi, WindowSumsAndGathers)
{
    using T = TypeParam;
    const std::vector<T> in = {T(1), T(2), T(3), T(4), T(5)};
    std::vector<T> out(4, kGuardValue<T>);
    // Sums of three neighbours: 1 + 2 + 3 = 6, then 9 and 12. Three windows of three reach over 3
    // + 3 - 1 = 5 elements, the whole input; the fourth output stays at the guard value.
    vTWL_vSlideWinSum(in.data(), out.data(), 3, 3);
    EXPECT_EQ(out, (std::vector<T>{T(6), T(9), T(12), kGuardValue<T>}));
    // Indices are truncated: 4.9 selects element 4, whereas rounding it to 5 would read past the
    // end. 0.2 and 2 select elements 0 and 2.
    const std::vector<T> indices = {T(4.9), T(0.2), T(2)};
    vTWL_vIndex(in.data(), indices.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<T>{T(5), T(1), T(3), kGuardValue<T>}));
}

TYPED_TEST(VectorApi, EdgeCasesOfTheArithmetic)
{
    using T = TypeParam;
    struct Row
    {
        const char* name;
        std::function<T()> run;
        T expected;
    };
    // The operands are picked so that a wrong order or rule gives another number. 1 / 4 = 0.25
    // would be 4 reversed; vsCrossfade gives 0 + 0.25 * (1 - 0), or 0.75 with the weights
    // exchanged; vAtan2 would give 0 and vPow 9 with their inputs swapped. vFrac of -1.25 would be
    // 0.75 if it used floor. At exactly 0.5 vThreshold keeps the input.
    const std::vector<Row> rows = {
        {"vDiv a / b", [] { T a = 1, b = 4, o; vTWL_vDiv(&a, &b, &o, 1); return o; }, T(0.25)},
        {"svDiv s / x", [] { T x = 4, o; vTWL_svDiv(T(1), &x, &o, 1); return o; }, T(0.25)},
        {"vsDiv x / s", [] { T x = 1, o; vTWL_vsDiv(&x, T(4), &o, 1); return o; }, T(0.25)},
        {"vsCrossfade", [] { T a = 1, b = 0, o; vTWL_vsCrossfade(&a, &b, T(0.25), &o, 1); return o; }, T(0.25)},
        {"vMulOneMinus", [] { T a = 2, b = 0.25, o; vTWL_vMulOneMinus(&a, &b, &o, 1); return o; }, T(1.5)},
        {"vOneMinus", [] { T x = 0.25, o; vTWL_vOneMinus(&x, &o, 1); return o; }, T(0.75)},
        {"vClip high", [] { T x = 1.5, o; vTWL_vClip(&x, &o, 1); return o; }, T(1)},
        {"vClip low", [] { T x = -2, o; vTWL_vClip(&x, &o, 1); return o; }, T(-1)},
        {"vMaxMag", [] { T a = -3, b = 2, o; vTWL_vMaxMag(&a, &b, &o, 1); return o; }, T(3)},
        {"vAtan2 y first", [] { T y = 1, x = 0, o; vTWL_vAtan2(&y, &x, &o, 1); return o; }, T(M_PI / 2)},
        {"vPow base first", [] { T b = 2, e = 3, o; vTWL_vPow(&b, &e, &o, 1); return o; }, T(8)},
        {"vFrac keeps sign", [] { T x = -1.25, o; vTWL_vFrac(&x, &o, 1); return o; }, T(-0.25)},
        {"vsMin NaN gives s", [] { T x = kNaN<T>, o; vTWL_vsMin(&x, T(0), &o, 1); return o; }, T(0)},
        {"vsMin in place", [] { T x = -1; vTWL_vsMin(&x, T(0), &x, 1); return x; }, T(-1)},
        {"vThreshold zero fill", [] { T x = 0.2, o; vTWL_vThreshold(&x, T(0.5), &o, 1, true); return o; }, T(0)},
        {"vThreshold at t", [] { T x = 0.5, o; vTWL_vThreshold(&x, T(0.5), &o, 1, true); return o; }, T(0.5)},
        {"vThreshold to t", [] { T x = 0.2, o; vTWL_vThreshold(&x, T(0.5), &o, 1, false); return o; }, T(0.5)},
    };
    // The tolerance leaves room for rounding in the last digits. NaN fails EXPECT_NEAR, so the row
    // with a NaN input also shows that none comes out.
    for (const Row& r : rows)
        EXPECT_NEAR(r.run(), r.expected, (std::is_same_v<T, float> ? 1e-6 : 1e-15)) << r.name;
}

} // namespace
