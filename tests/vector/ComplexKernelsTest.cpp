// The complex kernels of every variant the CPU runs, interleaved, split and
// split-array forms, bit for bit against the scalar formulas: the plain
// product, and the multiply-accumulate orders of the blocks and of the
// remainder, over counts around the block widths, misaligned starts and
// outputs written over inputs.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/KernelTestData.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"
#include "vector/TWLVectorTypes.h"

namespace
{

template <typename T>
struct C
{
    T re, im;
};

template <typename T>
C<T> product(C<T> a, C<T> b, bool fused)
{
    if (fused)
        return {std::fma(a.re, b.re, -(a.im * b.im)), std::fma(a.re, b.im, a.im * b.re)};
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Interleaved blocks: acc + (the product).
template <typename T>
C<T> interleavedBlockMulAdd(C<T> a, C<T> b, C<T> acc, bool fused)
{
    const C<T> p = product(a, b, fused);
    return {acc.re + p.re, acc.im + p.im};
}

// Split-array blocks: aRe bRe + (accRe - aIm bIm), aRe bIm + (aIm bRe + accIm).
template <typename T>
C<T> splitBlockMulAdd(C<T> a, C<T> b, C<T> acc, bool fused)
{
    if (fused)
        return {std::fma(a.re, b.re, std::fma(-a.im, b.im, acc.re)),
                std::fma(a.re, b.im, std::fma(a.im, b.re, acc.im))};
    return {a.re * b.re + (acc.re - a.im * b.im), a.re * b.im + (a.im * b.re + acc.im)};
}

// Every remainder: (aRe bRe + accRe) - aIm bIm, (aRe bIm + aIm bRe) + accIm.
template <typename T>
C<T> remainderMulAdd(C<T> a, C<T> b, C<T> acc, bool fused)
{
    if (fused)
        return {std::fma(-a.im, b.im, std::fma(a.re, b.re, acc.re)), std::fma(a.re, b.im, a.im * b.re) + acc.im};
    return {(a.re * b.re + acc.re) - a.im * b.im, (a.re * b.im + a.im * b.re) + acc.im};
}

constexpr unsigned kGuard = 4;

// `count` arrays of `length` values each (plus guards), starting `offset`
// elements past aligned storage, filled with finite values.
template <typename T>
struct Arrays
{
    Arrays(int count, unsigned length, unsigned offset, uint32_t seed)
        : stride(length + offset + kGuard), storage(stride * count, false)
    {
        const std::vector<T> v = finiteValues<T>(stride * count, seed);
        std::copy(v.begin(), v.end(), storage.begin());
        for (int j = 0; j < count; ++j)
            p.push_back(storage.data() + j * stride + offset);
    }
    T* operator[](int j) const { return p[j]; }
    template <typename U = T>
    TWLComplex<U>* complex(int j) const
    {
        return reinterpret_cast<TWLComplex<U>*>(p[j]);
    }

    unsigned stride;
    TWLArray<T> storage;
    std::vector<T*> p;
};

// Split arrays x[re], x[im] to compare, with guards after n.
template <typename T>
::testing::AssertionResult matches(const std::vector<C<T>>& want, const T* re, const T* im, unsigned n)
{
    std::vector<T> wr(n), wi(n);
    for (unsigned k = 0; k < n; ++k)
    {
        wr[k] = want[k].re;
        wi[k] = want[k].im;
    }
    auto r = arraysMatch(wr.data(), re, n);
    if (!r)
        return r << " (real parts)";
    auto i = arraysMatch(wi.data(), im, n);
    if (!i)
        return i << " (imaginary parts)";
    return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult matchesInterleaved(const std::vector<C<T>>& want, const T* x, unsigned n)
{
    std::vector<T> w(2 * n);
    for (unsigned k = 0; k < n; ++k)
    {
        w[2 * k] = want[k].re;
        w[2 * k + 1] = want[k].im;
    }
    return arraysMatch(w.data(), x, 2 * n);
}

class ComplexKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    template <typename T>
    void checkAll()
    {
        for (unsigned offset : {0u, 1u})
            for (unsigned n : kernelTestSizes())
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " offset=" << offset);
                checkSplit<T>(n, offset);
                checkInterleaved<T>(n, offset);
                checkMulAdd2<T>(n, offset);
                if (HasFailure())
                    return;
            }
    }

    template <typename T>
    unsigned lanes() const
    {
        return fullLanes<T>(*GetParam().simd);
    }

    // The interleaved forms keep the narrow body: blocks of that many complex values.
    template <typename T>
    unsigned interleavedBlock() const
    {
        return narrowLanes<T>(*GetParam().simd);
    }

    // zvAdd, the split zvMul forms and the split-array zvMulAdd. Arrays:
    // 0 aRe, 1 aIm, 2 bRe, 3 bIm, 4 outRe, 5 outIm.
    template <typename T>
    void checkSplit(unsigned n, unsigned offset)
    {
        const TWLSIMD& k = *GetParam().simd;
        const bool fused = GetParam().fma;
        // Split-array zvMulAdd blocks: 4 floats (one vector) or 4 doubles (two vectors).
        const unsigned mulAddBlock = lanes<T>() * (sizeof(T) == 8 ? 2 : 1);
        for (int outOver : {-1, 0, 2}) // own arrays, over a, over b
        {
            SCOPED_TRACE(::testing::Message() << "output over array " << outOver);
            Arrays<T> x(6, n, offset, 17 + n);
            const int oRe = outOver < 0 ? 4 : outOver, oIm = oRe + 1;
            std::vector<C<T>> a(n), b(n), acc(n), sum(n), prod(n), mulAdd(n);
            for (unsigned i = 0; i < n; ++i)
            {
                a[i] = {x[0][i], x[1][i]};
                b[i] = {x[2][i], x[3][i]};
                acc[i] = {x[oRe][i], x[oIm][i]};
                sum[i] = {a[i].re + b[i].re, a[i].im + b[i].im};
                prod[i] = product(a[i], b[i], fused);
                mulAdd[i] = i < n - n % mulAddBlock ? splitBlockMulAdd(a[i], b[i], acc[i], fused)
                                                     : remainderMulAdd(a[i], b[i], acc[i], fused);
            }
            const std::vector<T> guardRe(x[oRe] + n, x[oRe] + n + kGuard), guardIm(x[oIm] + n, x[oIm] + n + kGuard);
            const std::vector<T> saved(x.storage.begin(), x.storage.end());
            auto restore = [&] { std::copy(saved.begin(), saved.end(), x.storage.begin()); };

            k.zvAdd(x[0], x[1], x[2], x[3], x[oRe], x[oIm], n);
            EXPECT_TRUE(matches(sum, x[oRe], x[oIm], n)) << "zvAdd";
            restore();

            const TWLSplitComplex<T> sa{x[0], x[1]}, sb{x[2], x[3]}, so{x[oRe], x[oIm]};
            k.zvMul(&sa, &sb, &so, n);
            EXPECT_TRUE(matches(prod, x[oRe], x[oIm], n)) << "zvMul split";
            restore();

            if (outOver == 0)
            {
                TWLSplitComplex<T> io{x[0], x[1]};
                k.zvMul(&io, &sb, n);
                EXPECT_TRUE(matches(prod, x[0], x[1], n)) << "zvMul split in place";
                restore();
            }

            k.zvMulAdd(x[0], x[1], x[2], x[3], x[oRe], x[oIm], n);
            EXPECT_TRUE(matches(mulAdd, x[oRe], x[oIm], n)) << "zvMulAdd split arrays";
            EXPECT_TRUE(arraysMatch(guardRe.data(), x[oRe] + n, kGuard) &&
                        arraysMatch(guardIm.data(), x[oIm] + n, kGuard))
                << "wrote past n-1";
        }
    }

    // Interleaved zvMul and zvMulAdd, vComplexToReal. Arrays (2n values): 0 a, 1 b, 2 out.
    template <typename T>
    void checkInterleaved(unsigned n, unsigned offset)
    {
        const TWLSIMD& k = *GetParam().simd;
        const bool fused = GetParam().fma;
        // Blocks of two vectors: lanes complex values.
        const unsigned blocked = n - n % interleavedBlock<T>();
        for (int outOver : {-1, 0, 1})
        {
            SCOPED_TRACE(::testing::Message() << "interleaved output over array " << outOver);
            Arrays<T> x(3, 2 * n, offset, 29 + n);
            const int o = outOver < 0 ? 2 : outOver;
            std::vector<C<T>> prod(n), mulAdd(n);
            for (unsigned i = 0; i < n; ++i)
            {
                const C<T> a{x[0][2 * i], x[0][2 * i + 1]}, b{x[1][2 * i], x[1][2 * i + 1]};
                const C<T> acc{x[o][2 * i], x[o][2 * i + 1]};
                prod[i] = product(a, b, fused);
                mulAdd[i] = i < blocked ? interleavedBlockMulAdd(a, b, acc, fused) : remainderMulAdd(a, b, acc, fused);
            }
            const std::vector<T> guard(x[o] + 2 * n, x[o] + 2 * n + kGuard);
            const std::vector<T> saved(x.storage.begin(), x.storage.end());

            k.zvMul(x.complex(0), x.complex(1), x.complex(o), n);
            EXPECT_TRUE(matchesInterleaved(prod, x[o], n)) << "zvMul interleaved";
            std::copy(saved.begin(), saved.end(), x.storage.begin());
            k.zvMulAdd(x.complex(0), x.complex(1), x.complex(o), n);
            EXPECT_TRUE(matchesInterleaved(mulAdd, x[o], n)) << "zvMulAdd interleaved";
            EXPECT_TRUE(arraysMatch(guard.data(), x[o] + 2 * n, kGuard)) << "wrote past n-1";
        }

        Arrays<T> x(1, 2 * n, offset, 31 + n), y(2, n, offset, 37 + n);
        std::vector<C<T>> parts(n);
        for (unsigned i = 0; i < n; ++i)
            parts[i] = {x[0][2 * i], x[0][2 * i + 1]};
        const std::vector<T> guard(y[0] + n, y[0] + n + kGuard);
        k.vComplexToReal(x[0], y[0], y[1], n);
        EXPECT_TRUE(matches(parts, y[0], y[1], n)) << "vComplexToReal";
        EXPECT_TRUE(arraysMatch(guard.data(), y[0] + n, kGuard));
        k.vClr(y[0], n);
        k.vClr(y[1], n);
        k.vComplexToReal(x.complex(0), y[0], y[1], n);
        EXPECT_TRUE(matches(parts, y[0], y[1], n)) << "vComplexToReal of TWLComplex";
    }

    // zvMulAdd2. Arrays: 0 x1Re, 1 x1Im, 2 x2Re, 3 x2Im, 4 hRe, 5 hIm, 6..9 y1Re, y1Im, y2Re, y2Im.
    template <typename T>
    void checkMulAdd2(unsigned n, unsigned offset)
    {
        const TWLSIMD& k = *GetParam().simd;
        const bool fused = GetParam().fma;
        const unsigned blocked = n - n % lanes<T>();
        for (bool yOverX : {false, true})
        {
            SCOPED_TRACE(yOverX ? "y over x" : "y apart");
            Arrays<T> x(10, n, offset, 41 + n);
            const int y1 = yOverX ? 0 : 6, y2 = yOverX ? 2 : 8;
            std::vector<C<T>> want1(n), want2(n);
            for (unsigned i = 0; i < n; ++i)
            {
                const C<T> h{x[4][i], x[5][i]};
                auto op = i < blocked ? splitBlockMulAdd<T> : remainderMulAdd<T>;
                want1[i] = op({x[0][i], x[1][i]}, h, {x[y1][i], x[y1 + 1][i]}, fused);
                want2[i] = op({x[2][i], x[3][i]}, h, {x[y2][i], x[y2 + 1][i]}, fused);
            }
            k.zvMulAdd2(x[0], x[1], x[2], x[3], x[4], x[5], x[y1], x[y1 + 1], x[y2], x[y2 + 1], n);
            EXPECT_TRUE(matches(want1, x[y1], x[y1 + 1], n)) << "zvMulAdd2 y1";
            EXPECT_TRUE(matches(want2, x[y2], x[y2 + 1], n)) << "zvMulAdd2 y2";
        }
    }
};

TEST_P(ComplexKernels, FloatFormsMatchScalarFormulas)
{
    checkAll<float>();
}

TEST_P(ComplexKernels, DoubleFormsMatchScalarFormulas)
{
    checkAll<double>();
}

TEST_P(ComplexKernels, KnownProductsAndSums)
{
    const TWLSIMD& k = *GetParam().simd;
    // Five values: blocks and remainder in float and double.
    std::vector<TWLComplex<float>> a(5, {2, 3}), b(5, {5, 7}), out(5);
    k.zvMul(a.data(), b.data(), out.data(), 5);
    for (const auto& z : out)
        EXPECT_TRUE(z.re == -11 && z.im == 29);
    std::vector<TWLComplex<double>> i(3, {0, 1}), sq(3), acc(3, {0, 0});
    k.zvMul(i.data(), i.data(), sq.data(), 3);
    for (const auto& z : sq)
        EXPECT_TRUE(sameBits(z.re, -1.0) && sameBits(z.im, 0.0));

    // Accumulating from 0 gives the product; twice gives twice the product.
    std::vector<TWLComplex<double>> p(3, {1.25, -0.5}), q(3, {3, 0.75});
    k.zvMul(p.data(), q.data(), sq.data(), 3);
    k.zvMulAdd(p.data(), q.data(), acc.data(), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(sameBits(acc[j].re, sq[j].re) && sameBits(acc[j].im, sq[j].im));
    k.zvMulAdd(p.data(), q.data(), acc.data(), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(acc[j].re == 2 * sq[j].re && acc[j].im == 2 * sq[j].im);

    // Split in place: times 1 + 0i leaves it, times itself squares it.
    std::vector<float> re = {1, -2, 0.5, 3, 4}, im = {2, 0.25, -1, 0, -3}, ones(5, 1), zeros(5, 0);
    const std::vector<float> re0 = re, im0 = im;
    TWLSplitComplex<float> io{re.data(), im.data()}, unit{ones.data(), zeros.data()};
    k.zvMul(&io, &unit, 5);
    EXPECT_EQ(re, re0);
    EXPECT_EQ(im, im0);
    k.zvMul(&io, &io, 5);
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ(re[j], re0[j] * re0[j] - im0[j] * im0[j]);
        EXPECT_EQ(im[j], 2 * re0[j] * im0[j]);
    }

    // zvAdd into a's arrays.
    std::vector<float> aRe = {1, 2, 3, 4, 5}, aIm = {-1, -2, -3, -4, -5};
    k.zvAdd(aRe.data(), aIm.data(), ones.data(), ones.data(), aRe.data(), aIm.data(), 5);
    EXPECT_EQ(aRe, (std::vector<float>{2, 3, 4, 5, 6}));
    EXPECT_EQ(aIm, (std::vector<float>{0, -1, -2, -3, -4}));

    // zvMulAdd2 with x1 and x2 the same arrays adds the same product to both.
    std::vector<float> xr = {1, 2, 3, 4, 5}, xi = {0.5, 0.5, 0.5, 0.5, 0.5}, y1r(5, 1), y1i(5, 1), y2r(5, 1),
                       y2i(5, 1);
    k.zvMulAdd2(xr.data(), xi.data(), xr.data(), xi.data(), ones.data(), ones.data(), y1r.data(), y1i.data(),
                y2r.data(), y2i.data(), 5);
    EXPECT_EQ(y1r, y2r);
    EXPECT_EQ(y1i, y2i);
    EXPECT_EQ(y1r[4], 1 + 5 - 0.5f);
    EXPECT_EQ(y1i[4], 1 + 5 + 0.5f);

    // De-interleaving 1..6.
    const float inter[] = {1, 2, 3, 4, 5, 6};
    float r[3], m[3];
    k.vComplexToReal(inter, r, m, 3);
    EXPECT_TRUE(r[0] == 1 && r[1] == 3 && r[2] == 5 && m[0] == 2 && m[1] == 4 && m[2] == 6);
    const TWLComplex<float> values[] = {{1, 2}, {3, 4}, {5, 6}};
    k.vComplexToReal(values, m, r, 3);
    EXPECT_TRUE(m[0] == 1 && m[1] == 3 && m[2] == 5 && r[0] == 2 && r[1] == 4 && r[2] == 6);
}

// The remainder's order differs from the blocks' in the last bit: with these
// values the blocked form cancels first and keeps the small terms.
TEST_P(ComplexKernels, MulAddRemainderUsesItsOwnOrder)
{
    if (GetParam().fma)
        GTEST_SKIP() << "hand-computed roundings without fused multiply-add";
    const TWLSIMD& k = *GetParam().simd;
    const unsigned block = k.getNumParallel(static_cast<const float*>(nullptr));
    const unsigned n = block + 1;
    // aRe bRe = 1, accRe = 2^24, aIm bIm = 2^24: blocked 1 + (2^24 - 2^24) = 1;
    // remainder (1 + 2^24) - 2^24 = 0 (1 is lost against 2^24).
    std::vector<float> aRe(n, 1), aIm(n, 4096), bRe(n, 1), bIm(n, 4096), accRe(n, 16777216.0f), accIm(n, 0);
    k.zvMulAdd(aRe.data(), aIm.data(), bRe.data(), bIm.data(), accRe.data(), accIm.data(), n);
    for (unsigned i = 0; i < block; ++i)
        EXPECT_EQ(accRe[i], 1.0f) << i;
    EXPECT_EQ(accRe[block], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Variants, ComplexKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
