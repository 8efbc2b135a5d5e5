#pragma once

#include <cstddef>

#include "vector/TWLVectorTypes.h"
#include "vector/kernels/shared/BlockPaths.h"

// Complex kernels, written once over the lane traits L of a variant. Every
// product is the plain one: re = aRe bRe - aIm bIm, im = aRe bIm + aIm bRe.
// Element k of an output depends only on element k of the inputs, and all of
// an element's (or a vector's) inputs are loaded before its outputs are
// stored, so an output may be the very same array as an input.

TWL_KERNELS_BEGIN

namespace complex
{

// Plain copy in ascending order, re[k] before im[k]: where an output overlaps
// the input, the result is that of this order.
template <typename T>
inline void vComplexToReal(const T* in, T* re, T* im, unsigned int n)
{
    for (std::size_t k = 0; k < n; ++k)
    {
        re[k] = in[2 * k];
        im[k] = in[2 * k + 1];
    }
}

template <typename T>
inline void vComplexToReal(const TWLComplex<T>* in, T* re, T* im, unsigned int n)
{
    for (std::size_t k = 0; k < n; ++k)
    {
        re[k] = in[k].re;
        im[k] = in[k].im;
    }
}

template <class L, typename T = typename L::T>
inline void zvAdd(const T* aRe, const T* aIm, const T* bRe, const T* bIm, T* outRe, T* outIm, unsigned int n)
{
    using O = Ops<L>;
    auto sum = [](auto ar, auto ai, auto br, auto bi) {
        return std::array<decltype(ar), 2>{O::add(ar, br), O::add(ai, bi)};
    };
    mapMany<L, 1>(sum, sum, std::array<T*, 2>{outRe, outIm}, n, aRe, aIm, bRe, bIm);
}

// Split product, lane by lane or element by element.
template <class L>
struct SplitProduct
{
    template <typename X>
    std::array<X, 2> operator()(X ar, X ai, X br, X bi) const
    {
        using O = Ops<L>;
        return {O::mulSub(ar, br, O::mul(ai, bi)), O::mulAdd(ar, bi, O::mul(ai, br))};
    }
};

template <class L, typename T = typename L::T>
inline void zvMul(const TWLSplitComplex<T>* a, const TWLSplitComplex<T>* b, const TWLSplitComplex<T>* out,
                  unsigned int n)
{
    mapMany<L, 1>(SplitProduct<L>{}, SplitProduct<L>{}, std::array<T*, 2>{out->re, out->im}, n, a->re, a->im, b->re,
                  b->im);
}

// Interleaved product of whole vectors: the real parts of a duplicated into
// both lanes of their pair times b, the imaginary parts duplicated times b
// with each pair exchanged, subtracted in the real lanes and added in the
// imaginary ones.
template <class L>
inline typename L::V interleavedProduct(typename L::V a, typename L::V b)
{
    using O = Ops<L>;
    return O::mulAddSub(L::dupEven(a), b, O::mul(L::dupOdd(a), L::swapPairs(b)));
}

// Blocks of two vectors, L::N complex values; then the scalar formula per
// value. With Accumulate the ops also take the output's current value.
template <class L, bool Accumulate, class BlockOp, class TailOp, typename T = typename L::T>
inline void mapInterleaved(BlockOp blockOp, TailOp tailOp, const TWLComplex<T>* a, const TWLComplex<T>* b,
                           TWLComplex<T>* out, unsigned int n)
{
    constexpr int N = static_cast<int>(L::N);
    const T* pa = reinterpret_cast<const T*>(a);
    const T* pb = reinterpret_cast<const T*>(b);
    T* po = reinterpret_cast<T*>(out);
    const std::ptrdiff_t m = blockedCount<N>(n);
    withPaths<L>(
        [&](auto io) {
            using IO = decltype(io);
            for (std::ptrdiff_t i = 0; i < 2 * m; i += 2 * N)
                for (int k = 0; k < 2 * N; k += N)
                {
                    const auto av = IO::load(pa + i + k);
                    const auto bv = IO::load(pb + i + k);
                    if constexpr (Accumulate)
                        IO::store(po + i + k, blockOp(av, bv, IO::load(po + i + k)));
                    else
                        IO::store(po + i + k, blockOp(av, bv));
                }
        },
        pa, pb, static_cast<const T*>(po));
    for (std::ptrdiff_t k = m; k < static_cast<std::ptrdiff_t>(n); ++k)
    {
        const TWLComplex<T> x = a[k], y = b[k];
        if constexpr (Accumulate)
            out[k] = tailOp(x, y, out[k]);
        else
            out[k] = tailOp(x, y);
    }
}

template <class L, typename T = typename L::T>
inline void zvMul(const TWLComplex<T>* a, const TWLComplex<T>* b, TWLComplex<T>* out, unsigned int n)
{
    mapInterleaved<L, false>([](auto av, auto bv) { return interleavedProduct<L>(av, bv); },
                             [](TWLComplex<T> x, TWLComplex<T> y) {
                                 const auto p = SplitProduct<L>{}(x.re, x.im, y.re, y.im);
                                 return TWLComplex<T>{p[0], p[1]};
                             },
                             a, b, out, n);
}

// acc + a b in the two orders the blocks and the remainder use. Blocked
// (split arrays): aRe bRe + (accRe - aIm bIm), aRe bIm + (aIm bRe + accIm).
// Remainder (all forms): (aRe bRe + accRe) - aIm bIm, (aRe bIm + aIm bRe) + accIm.
// They agree up to the last bit.
template <class L>
struct BlockedMulAdd
{
    template <typename X>
    std::array<X, 2> operator()(X ar, X ai, X br, X bi, X accRe, X accIm) const
    {
        using O = Ops<L>;
        return {O::mulAdd(ar, br, O::nmulAdd(ai, bi, accRe)), O::mulAdd(ar, bi, O::mulAdd(ai, br, accIm))};
    }
};

template <class L>
struct RemainderMulAdd
{
    template <typename X>
    std::array<X, 2> operator()(X ar, X ai, X br, X bi, X accRe, X accIm) const
    {
        using O = Ops<L>;
        return {O::nmulAdd(ai, bi, O::mulAdd(ar, br, accRe)), O::add(O::mulAdd(ar, bi, O::mul(ai, br)), accIm)};
    }
};

// Interleaved blocks add the whole product to acc: accRe + (aRe bRe - aIm bIm).
template <class L, typename T = typename L::T>
inline void zvMulAdd(const TWLComplex<T>* a, const TWLComplex<T>* b, TWLComplex<T>* acc, unsigned int n)
{
    mapInterleaved<L, true>([](auto av, auto bv, auto accv) { return L::add(accv, interleavedProduct<L>(av, bv)); },
                            [](TWLComplex<T> x, TWLComplex<T> y, TWLComplex<T> s) {
                                const auto r = RemainderMulAdd<L>{}(x.re, x.im, y.re, y.im, s.re, s.im);
                                return TWLComplex<T>{r[0], r[1]};
                            },
                            a, b, acc, n);
}

template <class L, int K, typename T = typename L::T>
inline void zvMulAdd(const T* aRe, const T* aIm, const T* bRe, const T* bIm, T* accRe, T* accIm, unsigned int n)
{
    mapMany<L, K>(BlockedMulAdd<L>{}, RemainderMulAdd<L>{}, std::array<T*, 2>{accRe, accIm}, n, aRe, aIm, bRe, bIm,
                  static_cast<const T*>(accRe), static_cast<const T*>(accIm));
}

// y1 += x1 h, then y2 += x2 h, with the zvMulAdd formulas. All ten values of
// an element (or vector) are read before any is written.
template <class L, typename T = typename L::T>
inline void zvMulAdd2(const T* x1Re, const T* x1Im, const T* x2Re, const T* x2Im, const T* hRe, const T* hIm,
                      T* y1Re, T* y1Im, T* y2Re, T* y2Im, unsigned int n)
{
    auto both = [](auto op) {
        return [op](auto x1r, auto x1i, auto x2r, auto x2i, auto hr, auto hi, auto y1r, auto y1i, auto y2r,
                    auto y2i) {
            const auto y1 = op(x1r, x1i, hr, hi, y1r, y1i);
            const auto y2 = op(x2r, x2i, hr, hi, y2r, y2i);
            return std::array<decltype(x1r), 4>{y1[0], y1[1], y2[0], y2[1]};
        };
    };
    mapMany<L, 1>(both(BlockedMulAdd<L>{}), both(RemainderMulAdd<L>{}), std::array<T*, 4>{y1Re, y1Im, y2Re, y2Im}, n,
                  x1Re, x1Im, x2Re, x2Im, hRe, hIm, static_cast<const T*>(y1Re), static_cast<const T*>(y1Im),
                  static_cast<const T*>(y2Re), static_cast<const T*>(y2Im));
}

} // namespace complex

TWL_KERNELS_END
