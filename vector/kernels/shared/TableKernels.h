#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vector/kernels/shared/ElementwiseKernels.h"
#include "vector/kernels/shared/KernelShape.h"

// Table kernels, written once over the lane traits L of a variant: linear
// lookup clamped or extrapolated at the ends, and quadratic interpolation.
//
// The block loop works on K vectors per block and fetches entries through
// L::gather (scalar loads where the instruction set has no gather). Its
// formulas differ from the remainder's in the order of operations, so an
// element's last bit may depend on whether it lies in a whole block. Every
// index is clamped to the table before it is read: no entry after the last is
// ever read, whatever the position (NaN and infinities included).

TWL_KERNELS_BEGIN

namespace table
{

template <bool Aligned, class L, typename T = typename L::T>
inline typename L::V loadAs(const T* p)
{
    if constexpr (Aligned)
        return L::load(p);
    else
        return L::loadu(p);
}

template <bool Aligned, class L, typename T = typename L::T>
inline void storeAs(T* p, typename L::V v)
{
    if constexpr (Aligned)
        L::store(p, v);
    else
        L::storeu(p, v);
}

// What one lookup call shares between its block loop and its remainder.
template <class L>
struct Lookup
{
    using T = typename L::T;
    using V = typename L::V;

    Lookup(T scale, T offset, const T* table, unsigned int len, T lowSlope, T highSlope)
        : t(table), last(static_cast<int>(len - 1)), hi(static_cast<T>(len - 1)), scale(scale), offset(offset),
          lowSlope(lowSlope), highSlope(highSlope), zero(T(0)), lastIndex(L::setIndex(last)),
          oneIndex(L::setIndex(1))
    {
    }

    // Entry index of a clamped position c (0 <= c <= hi): trunc(c), and the
    // entry after it kept on the table. (A float hi may round above len - 1.)
    struct Entries
    {
        V tc; // trunc(c)
        V lo; // t[i]
        V up; // t[min(i + 1, len - 1)]
    };
    Entries entries(V c) const
    {
        const V tc = L::trunc(c);
        const auto i = L::minIndex(L::toIndex(tc), lastIndex);
        const auto i1 = L::minIndex(L::addIndex(i, oneIndex), lastIndex);
        return {tc, L::gather(t, i), L::gather(t, i1)};
    }

    // Remainder: (1 - f) t[i] + f t[i+1] for 0 <= q < hi.
    T interior(T q) const
    {
        using O = Ops<L>;
        // q lies in [0, hi) with hi < 2^32, so the conversion is exact.
        const uint32_t i = std::min(static_cast<uint32_t>(static_cast<int64_t>(q)), static_cast<uint32_t>(last));
        const uint32_t i1 = std::min(i + 1, static_cast<uint32_t>(last));
        const T f = q - static_cast<T>(i);
        return O::mulAdd(T(1) - f, t[i], O::mul(f, t[i1]));
    }

    const T* t;
    int last;
    T hi;
    Scalar<L> scale, offset, lowSlope, highSlope, zero;
    typename L::I lastIndex, oneIndex;
};

// One block of vTabi: c = min(max(q, 0), hi), result t[i] + (t[i+1] - t[i]) f.
// Positions at either end take that end's entry exactly (a NaN q counts as
// below 0).
template <class L, int K, bool Aligned, typename T = typename L::T>
inline void tabiBlock(const Lookup<L>& k, const T* x, T* out)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr int N = static_cast<int>(L::N);
    const V hiV = L::set1(k.hi);
    const V first = L::set1(k.t[0]);
    const V lastEntry = L::set1(k.t[k.last]);
#pragma GCC unroll 4
    for (int v = 0; v < K; ++v)
    {
        const V q = O::mulAdd(loadAs<Aligned, L>(x + v * N), k.scale.v, k.offset.v);
        const V c = L::min(L::max(q, k.zero.v), hiV);
        const auto e = k.entries(c);
        V r = O::mulAdd(O::sub(c, e.tc), O::sub(e.up, e.lo), e.lo);
        r = L::select(L::cmpEq(c, k.zero.v), first, r);
        r = L::select(L::cmpEq(c, hiV), lastEntry, r);
        storeAs<Aligned, L>(out + v * N, r);
    }
}

template <class L, typename T = typename L::T>
inline T tabiTail(const Lookup<L>& k, T xk)
{
    const T q = Ops<L>::mulAdd(xk, k.scale.t, k.offset.t);
    if (q < T(0))
        return k.t[0];
    if (q < k.hi)
        return k.interior(q);
    return k.t[k.last]; // at or above hi, or NaN
}

// One block of vTabiExtrp: every lane ((q - max(q, 0)) lowSlope +
// (q - min(q, hi)) highSlope) + t[i] + (t[i+1] - t[i]) f, except that a lane
// at hi gives t[len - 1] + excess rounded once.
template <class L, int K, bool Aligned, typename T = typename L::T>
inline void tabiExtrpBlock(const Lookup<L>& k, const T* x, T* out)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr int N = static_cast<int>(L::N);
    const V hiV = L::set1(k.hi);
    const V minusZero = L::set1(T(-0.0));
#pragma GCC unroll 4
    for (int v = 0; v < K; ++v)
    {
        const V q = O::mulAdd(loadAs<Aligned, L>(x + v * N), k.scale.v, k.offset.v);
        const V lo = L::max(q, k.zero.v);
        const V c = L::min(lo, hiV);
        const V excess = O::mulAdd(O::sub(q, L::min(q, hiV)), k.highSlope.v, O::mul(O::sub(q, lo), k.lowSlope.v));
        const auto e = k.entries(c);
        // A lane at hi has f = +0 and the step t[len-1] - t[len-1] = +0: their
        // product would turn a -0 sum into +0. There f is -0, whose product
        // adds nothing to any sum. An infinite last entry still makes the
        // step, and so the lane, NaN (the remainder extrapolates to an
        // infinity there).
        const V f = L::select(L::cmpEq(c, hiV), minusZero, O::sub(c, e.tc));
        const V r = O::mulAdd(f, O::sub(e.up, e.lo), O::add(e.lo, excess));
        storeAs<Aligned, L>(out + v * N, r);
    }
}

template <class L, typename T = typename L::T>
inline T tabiExtrpTail(const Lookup<L>& k, T xk)
{
    using O = Ops<L>;
    const T q = O::mulAdd(xk, k.scale.t, k.offset.t);
    if (q < T(0))
        return O::mulAdd(q, k.lowSlope.t, k.t[0]);
    if (q < k.hi)
        return k.interior(q);
    return O::mulAdd(q - k.hi, k.highSlope.t, k.t[k.last]); // a NaN q gives NaN
}

// The block routine on whole blocks (aligned copy when x and out both are),
// then the remainder one element at a time. Each element's input is read
// before its output is written, so out may be x.
template <class L, int K, class Block, class Tail, typename T = typename L::T>
inline void lookupRun(Block block, Tail tail, const T* x, T* out, unsigned int n)
{
    constexpr int B = static_cast<int>(L::N) * K;
    const int m = blockedCount<B>(n);
    int i = 0;
    if (isAligned<L>(x) && isAligned<L>(out))
        for (; i < m; i += B)
            block(std::true_type{}, x + i, out + i);
    else
        for (; i < m; i += B)
            block(std::false_type{}, x + i, out + i);
    for (; i < static_cast<int>(n); ++i)
        out[i] = tail(x[i]);
}

// Linear lookup clamped at both ends: q = x scale + offset; below 0 gives
// t[0], at or above len - 1 gives t[len - 1]. An empty table gives zeros.
template <class L, int K, typename T = typename L::T>
inline void vTabi(const T* x, T scale, T offset, const T* table, unsigned int len, T* out, unsigned int n)
{
    if (n == 0)
        return;
    if (len == 0)
    {
        std::memset(out, 0, sizeof(T) * n);
        return;
    }
    const Lookup<L> k(scale, offset, table, len, T(0), T(0));
    lookupRun<L, K>([&](auto aligned, const T* xb, T* ob) { tabiBlock<L, K, decltype(aligned)::value>(k, xb, ob); },
                    [&](T xk) { return tabiTail(k, xk); }, x, out, n);
}

// a[j] = T(a[j]) + T(s[j]) / divisor in place for sets j, T the lookup of
// vTabi: each array's whole blocks and remainder are split where vTabi splits
// them (its last bit depends on that), and the quotient and the sum are
// rounded apart as vsDiv and vAdd give them. One lookup serves every set.
template <class L, int K, typename T = typename L::T>
inline void vTabiAddQuotientSets(T* const* a, const T* const* s, T scale, T offset, const T* table, unsigned int len,
                                 T divisor, unsigned int sets, unsigned int n)
{
    if (n == 0)
        return;
    if (len == 0)
    {
        // Every lookup gives 0.
        for (unsigned int j = 0; j < sets; ++j)
            for (unsigned int i = 0; i < n; ++i)
                a[j][i] = T(0) / divisor + T(0);
        return;
    }
    using O = Ops<L>;
    constexpr int N = static_cast<int>(L::N);
    constexpr int B = N * K;
    const Lookup<L> k(scale, offset, table, len, T(0), T(0));
    const auto d = L::set1(divisor);
    const int m = blockedCount<B>(n);
    for (unsigned int j = 0; j < sets; ++j)
    {
        T* x = a[j];
        const T* side = s[j];
        int i = 0;
        for (; i < m; i += B)
        {
            alignas(64) T sideCurve[B];
            tabiBlock<L, K, false>(k, side + i, sideCurve);
            tabiBlock<L, K, false>(k, x + i, x + i);
#pragma GCC unroll 4
            for (int v = 0; v < K; ++v)
                L::storeu(x + i + v * N, O::add(O::div(L::loadu(sideCurve + v * N), d), L::loadu(x + i + v * N)));
        }
        for (; i < static_cast<int>(n); ++i)
            x[i] = tabiTail(k, side[i]) / divisor + tabiTail(k, x[i]);
    }
}

// Linear lookup extrapolated beyond both ends with the slope of the end
// entries. A one-entry table has no slope and extrapolates flat; an empty
// table gives zeros.
template <class L, int K, typename T = typename L::T>
inline void vTabiExtrp(const T* x, T scale, T offset, const T* table, unsigned int len, T* out, unsigned int n)
{
    if (n == 0)
        return;
    if (len == 0)
    {
        std::memset(out, 0, sizeof(T) * n);
        return;
    }
    const T lowSlope = len > 1 ? table[1] - table[0] : T(0);
    const T highSlope = len > 1 ? table[len - 1] - table[len - 2] : T(0);
    const Lookup<L> k(scale, offset, table, len, lowSlope, highSlope);
    lookupRun<L, K>(
        [&](auto aligned, const T* xb, T* ob) { tabiExtrpBlock<L, K, decltype(aligned)::value>(k, xb, ob); },
        [&](T xk) { return tabiExtrpTail(k, xk); }, x, out, n);
}

// One block of vInterpQuad: i = max(trunc(p), 1), f = p - i, result
// 0.5 ((f^2 - f) t[i-1] + (f + f^2) t[i+1]) + (t[i] - f^2 t[i]).
template <class L, int K, bool Aligned, typename T = typename L::T>
inline void interpQuadBlock(const T* t, const T* positions, T* out)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr int N = static_cast<int>(L::N);
    const V one = L::set1(T(1));
    const V half = L::set1(T(0.5));
    const auto oneIndex = L::setIndex(1);
    const auto minusOne = L::setIndex(-1);
#pragma GCC unroll 4
    for (int v = 0; v < K; ++v)
    {
        const V p = loadAs<Aligned, L>(positions + v * N);
        const V it = L::max(L::trunc(p), one); // a NaN p takes i = 1
        // A position beyond the 32-bit range converts to INT_MIN: the integer
        // maximum keeps such a position from reading before the table.
        const auto i = L::maxIndex(L::toIndex(it), oneIndex);
        const V below = L::gather(t, L::addIndex(i, minusOne));
        const V at = L::gather(t, i);
        const V above = L::gather(t, L::addIndex(i, oneIndex));
        const V f = O::sub(p, it);
        const V f2 = O::mul(f, f);
        const V s = O::mulAdd(O::sub(f2, f), below, O::mul(O::add(f, f2), above));
        storeAs<Aligned, L>(out + v * N, O::mulAdd(half, s, O::nmulAdd(f2, at, at)));
    }
}

// Remainder of vInterpQuad: the same parabola with (1 - f^2) t[i].
template <class L, typename T = typename L::T>
inline T interpQuadTail(const T* t, T p)
{
    using O = Ops<L>;
    const int i = std::max(elementwise::truncateToInt(p), 1);
    const T f = p - static_cast<T>(i);
    const T f2 = f * f;
    const T s = O::mulAdd(f2 - f, t[i - 1], O::mul(f + f2, t[i + 1]));
    return O::mulAdd(s, T(0.5), O::mul(T(1) - f2, t[i]));
}

// Quadratic interpolation through t[i-1], t[i], t[i+1] at positions given in
// entries. There is no table length: every position below 2 (NaN and
// negatives included) uses i = 1, so entries t[0] .. t[max(trunc(p), 1) + 1]
// are the only ones read, and the caller keeps every position below len - 1
// of a table of at least 3 entries.
template <class L, int K, typename T = typename L::T>
inline void vInterpQuad(const T* table, const T* positions, T* out, unsigned int n)
{
    constexpr int B = static_cast<int>(L::N) * K;
    const int m = blockedCount<B>(n);
    int i = 0;
    if (isAligned<L>(table) && isAligned<L>(positions) && isAligned<L>(out))
        for (; i < m; i += B)
            interpQuadBlock<L, K, true>(table, positions + i, out + i);
    else
        for (; i < m; i += B)
            interpQuadBlock<L, K, false>(table, positions + i, out + i);
    for (; i < static_cast<int>(n); ++i)
        out[i] = interpQuadTail<L>(table, positions[i]);
}

} // namespace table

TWL_KERNELS_END
