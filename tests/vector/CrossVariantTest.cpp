// The 512-bit variant against TWLAVX2FMA: every kernel whose rule does not
// depend on the body's width gives the same bits in both, for counts that put
// elements in the blocks and in the remainder. (dotProduct, dotProduct2, the
// split-array zvMulAdd and zvMulAdd2, vDownsample and the double table
// lookups sum or split by the width, and are checked against their own
// references elsewhere.)

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

// Runs a table of named kernel calls on two variants with the same inputs and compares their whole
// output buffers, so the reference for one variant is the other, not a scalar formula.
// compareVariants fetches both variants through findVariant, fills four input arrays per count and
// offset, and passes them with zeroed outputs to the entries of sameInBothKernels. A name that is
// not in the list gives null, which turns the test into a skip. The list is static because the raw
// pointer handed back is owned through its entries and has to stay valid after the call.
const TWLSIMD* findVariant(const std::string& name)
{
    static const std::vector<VariantUnderTest> all = variantsUnderTest();
    for (const VariantUnderTest& v : all)
        if (v.name == name)
            return v.simd.get();
    return nullptr;
}

// Four inputs (ordinary values with specials mixed in, plus table positions),
// two outputs of n elements each.
template <typename T>
using Run = std::function<void(const TWLSIMD&, const T* const* in, T* out0, T* out1, unsigned n)>;

// Pairs a name for the failure trace with a lambda that gives one kernel a fixed choice of inputs,
// scalars and outputs. A kernel belongs here if its result does not depend on how many elements a
// block holds. Entries may use fewer inputs than four and may leave the second output untouched.
template <typename T>
std::vector<std::pair<const char*, Run<T>>> sameInBothKernels()
{
    using S = const TWLSIMD&;
    using P = const T* const*;
    // The vPoly entry captures this array by value, since the lambdas outlive this function.
    const T coeffs[4] = {T(0.25), T(-1.5), T(2), T(0.125)};
    return {
        {"vAdd", [](S k, P i, T* o, T*, unsigned n) { k.vAdd(i[0], i[1], o, n); }},
        {"vSub", [](S k, P i, T* o, T*, unsigned n) { k.vSub(i[0], i[1], o, n); }},
        {"vMul", [](S k, P i, T* o, T*, unsigned n) { k.vMul(i[0], i[1], o, n); }},
        {"vDiv", [](S k, P i, T* o, T*, unsigned n) { k.vDiv(i[0], i[1], o, n); }},
        {"svDiv", [](S k, P i, T* o, T*, unsigned n) { k.svDiv(T(3), i[0], o, n); }},
        {"vRec", [](S k, P i, T* o, T*, unsigned n) { k.vRec(i[0], o, n); }},
        {"vsAdd", [](S k, P i, T* o, T*, unsigned n) { k.vsAdd(i[0], T(0.3), o, n); }},
        {"vsMul", [](S k, P i, T* o, T*, unsigned n) { k.vsMul(i[0], T(0.3), o, n); }},
        {"vsDiv", [](S k, P i, T* o, T*, unsigned n) { k.vsDiv(i[0], T(3), o, n); }},
        {"vSq", [](S k, P i, T* o, T*, unsigned n) { k.vSq(i[0], o, n); }},
        {"vAbs", [](S k, P i, T* o, T*, unsigned n) { k.vAbs(i[0], o, n); }},
        {"vNeg", [](S k, P i, T* o, T*, unsigned n) { k.vNeg(i[0], o, n); }},
        {"vAddMul", [](S k, P i, T* o, T*, unsigned n) { k.vAddMul(i[0], i[1], i[2], o, n); }},
        {"vCrossfade", [](S k, P i, T* o, T*, unsigned n) { k.vCrossfade(i[0], i[1], i[2], o, n); }},
        {"vMulAdd", [](S k, P i, T* o, T*, unsigned n) { k.vMulAdd(i[0], i[1], i[2], o, n); }},
        {"vMulMul", [](S k, P i, T* o, T*, unsigned n) { k.vMulMul(i[0], i[1], i[2], o, n); }},
        {"vMulMulAdd", [](S k, P i, T* o, T*, unsigned n) { k.vMulMulAdd(i[0], i[1], i[2], i[3], o, n); }},
        {"vMulMulSub", [](S k, P i, T* o, T*, unsigned n) { k.vMulMulSub(i[0], i[1], i[2], i[3], o, n); }},
        {"vMulSub", [](S k, P i, T* o, T*, unsigned n) { k.vMulSub(i[0], i[1], i[2], o, n); }},
        {"vsMulAdd", [](S k, P i, T* o, T*, unsigned n) { k.vsMulAdd(i[0], T(0.7), i[1], o, n); }},
        {"vsMulsAdd", [](S k, P i, T* o, T*, unsigned n) { k.vsMulsAdd(i[0], T(0.7), T(-1.1), o, n); }},
        {"vsMulsMulAdd", [](S k, P i, T* o, T*, unsigned n) { k.vsMulsMulAdd(i[0], T(0.7), i[1], T(0.3), o, n); }},
        {"vSubMul", [](S k, P i, T* o, T*, unsigned n) { k.vSubMul(i[0], i[1], i[2], o, n); }},
        {"vSubsMul", [](S k, P i, T* o, T*, unsigned n) { k.vSubsMul(i[0], i[1], T(0.5), o, n); }},
        {"vMidSide", [](S k, P i, T* o, T* o1, unsigned n) { k.vMidSide(i[0], i[1], o, o1, n, true); }},
        {"mean, sumSq, meanSq",
         [](S k, P i, T* o, T*, unsigned n) {
             // These reductions give one value each, put side by side in o[0] to o[2]. With n = 1
             // the last two land past element n-1, inside the 16 spare elements of the stride.
             k.mean(i[0], o, n);
             k.sumSq(i[0], o + 1, n);
             k.meanSq(i[0], o + 2, n);
         }},
        {"vPoly", [coeffs](S k, P i, T* o, T*, unsigned n) { k.vPoly(i[0], coeffs, 4, o, n); }},
        {"vTri", [](S k, P i, T* o, T*, unsigned n) { k.vTri(i[0], T(0.8), T(3), o, n); }},
        {"vTriNorm", [](S k, P i, T* o, T*, unsigned n) { k.vTriNorm(i[0], o, n); }},
        {"vFloor", [](S k, P i, T* o, T*, unsigned n) { k.vFloor(i[0], o, n); }},
        {"vFrac", [](S k, P i, T* o, T*, unsigned n) { k.vFrac(i[0], o, n); }},
        {"vClip", [](S k, P i, T* o, T*, unsigned n) { k.vClip(i[0], T(-1), T(1), o, n); }},
        {"vMax", [](S k, P i, T* o, T*, unsigned n) { k.vMax(i[0], i[1], o, n); }},
        {"vMaxMag", [](S k, P i, T* o, T*, unsigned n) { k.vMaxMag(i[0], i[1], o, n); }},
        {"vCopySign", [](S k, P i, T* o, T*, unsigned n) { k.vCopySign(i[0], i[1], o, n); }},
        {"vThreshold", [](S k, P i, T* o, T*, unsigned n) { k.vThreshold(i[0], T(0.5), o, n); }},
        {"vThreshSignedConst", [](S k, P i, T* o, T*, unsigned n) { k.vThreshSignedConst(i[0], T(0), T(2), o, n); }},
        {"vSignedThreshold", [](S k, P i, T* o, T*, unsigned n) { k.vSignedThreshold(i[0], T(0.1), o, n); }},
        {"vSignSplit", [](S k, P i, T* o, T* o1, unsigned n) { k.vSignSplit(i[0], o, o1, n, true); }},
        {"zvAdd", [](S k, P i, T* o, T* o1, unsigned n) { k.zvAdd(i[0], i[1], i[2], i[3], o, o1, n); }},
        {"zvMul interleaved",
         [](S k, P i, T* o, T*, unsigned n) {
             using C = const TWLComplex<T>*;
             // Two reals make one complex value, so n / 2 is the count: n = 15 gives 7 products,
             // and o[14] keeps its zero in both variants.
             k.zvMul(reinterpret_cast<C>(i[0]), reinterpret_cast<C>(i[1]), reinterpret_cast<TWLComplex<T>*>(o), n / 2);
         }},
        {"zvMul split and in place",
         [](S k, P i, T* o, T* o1, unsigned n) {
             // The struct takes non-const pointers, hence the casts; a and b are passed as sources
             // here and must not be written, because the second variant reads the same arrays.
             const TWLSplitComplex<T> a{const_cast<T*>(i[0]), const_cast<T*>(i[1])};
             const TWLSplitComplex<T> b{const_cast<T*>(i[2]), const_cast<T*>(i[3])};
             TWLSplitComplex<T> out{o, o1};
             k.zvMul(&a, &b, &out, n);
             // Multiplies the product just written by b again, so the in-place form works on the
             // output of the three-operand form and a difference in either shows up.
             k.zvMul(&out, &b, n);
         }},
        {"zvMulAdd interleaved",
         [](S k, P i, T* o, T*, unsigned n) {
             using C = const TWLComplex<T>*;
             // The kernel adds to what is already in o, so the third input is copied there first;
             // from the zeroed buffer the accumulation would start at 0.
             std::copy(i[2], i[2] + n, o);
             k.zvMulAdd(reinterpret_cast<C>(i[0]), reinterpret_cast<C>(i[1]), reinterpret_cast<TWLComplex<T>*>(o),
                        n / 2);
         }},
        {"vConv", [](S k, P i, T* o, T* o1, unsigned n) {
             // The filter length is capped at n so that the output count stays at least 1: n = 15
             // gives len 13 and 3 outputs, n = 1 gives len 1 and 1 output.
             const unsigned len = std::min(n, 13u);
             k.vConv(i[0], 1, i[1], 1, o, 1, n - len + 1, len);
             // Starts at the filter's last element with stride -1, so the same coefficients are
             // walked backwards.
             k.vConv(i[0], 1, i[1] + len - 1, -1, o1, 1, n - len + 1, len);
         }},
        {"vInterpQuad", [](S k, P i, T* o, T*, unsigned n) { k.vInterpQuad(i[0], i[3], o, n); }},
    };
}

// Needs both variants on the running CPU. The skip returns from this function, and the tests do
// nothing after calling it.
template <typename T>
void compareVariants()
{
    const TWLSIMD* avx2 = findVariant("TWLAVX2FMA");
    const TWLSIMD* avx512 = findVariant("TWLAVX512F");
    if (!avx2 || !avx512)
        GTEST_SKIP() << "needs both TWLAVX2FMA and TWLAVX512F";
    // A 512-bit vector holds 16 floats or 8 doubles: 15 floats fill no such vector, while 33 is
    // two of them plus 1 and 67 is four plus 3.
    for (unsigned n : {1u, 15u, 33u, 67u, 4099u})
        for (unsigned offset : {0u, 1u})
        {
            // The 16 spare elements leave room for offset 1 and for the reductions' extra slots,
            // and show writes past the end.
            const unsigned stride = n + 16;
            TWLArray<T> storage(4 * stride, false);
            const std::vector<T> values = valuesWithSpecials<T>(4 * stride, 5 + n);
            std::copy(values.begin(), values.end(), storage.begin());
            // Array 3 is overwritten below, so kernels that read it get positions instead of
            // special values. For n = 15 these run from 0.375 to 13.375, short of the last entry,
            // 14. The n >= 3 test also keeps n = 1 from taking a remainder by zero.
            const T* in[4];
            for (int k = 0; k < 4; ++k)
                in[k] = storage.data() + k * stride + offset;
            // Array 3 holds positions inside array 0, used as a table of n entries.
            for (unsigned j = 0; j < n; ++j)
                storage[3 * stride + offset + j] = n >= 3 ? T(j % (n - 1)) + T(0.375) : T(0.5);
            for (const auto& [name, run] : sameInBothKernels<T>())
            {
                // With n = 1 the position 0.5 lies beyond the single table entry, so there is
                // nothing to interpolate.
                if (n < 3 && std::string(name) == "vInterpQuad")
                    continue;
                SCOPED_TRACE(::testing::Message() << name << " n=" << n << " offset=" << offset);
                // Both buffers start from the same zeros, so elements that a kernel leaves alone
                // compare equal.
                TWLArray<T> out2(2 * stride, T(0)), out512(2 * stride, T(0));
                run(*avx2, in, out2.data() + offset, out2.data() + stride + offset, n);
                run(*avx512, in, out512.data() + offset, out512.data() + stride + offset, n);
                // Compares the full buffers, spare elements included, so a stray write by one
                // variant is caught as well as a wrong result.
                EXPECT_TRUE(arraysMatch(out2.data(), out512.data(), 2 * stride));
            }
        }
}

TEST(CrossVariant, Avx512FloatKernelsEqualAvx2FmaOutsideWidthDependentSums)
{
    compareVariants<float>();
}

TEST(CrossVariant, Avx512DoubleKernelsEqualAvx2FmaOutsideWidthDependentSums)
{
    compareVariants<double>();
}

} // namespace
