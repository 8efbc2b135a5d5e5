#pragma once

#include "vector/kernels/shared/BlockPaths.h"

// Reductions, written once over the lane traits L of a variant. Their sums
// are bit-exact rules: the accumulator layout, the order in which the
// accumulators are combined, the horizontal sum and the remainder order fix
// every rounding, so a variant's result depends only on its L::N and fused
// multiply-add. Everything accumulates in T.

TWL_KERNELS_BEGIN

namespace reduction
{

// K vector accumulators over whole blocks of K * L::N elements: vector k of
// every block goes into accumulator k through step(acc, loaded vectors...).
// The accumulators are then combined lane by lane as ((A0 + A1) + A2) + ...
// and summed horizontally. Starts from +0, so no block gives +0.
template <class L, int K, class Step, typename... E>
inline typename L::T blockSum(Step step, int m, const E*... arrays)
{
    using T = typename L::T;
    using V = typename L::V;
    constexpr int N = static_cast<int>(L::N);
    V acc[K];
    for (V& a : acc)
        a = L::set1(T(0));
    withPaths<L>(
        [&](auto io) {
            using IO = decltype(io);
            for (int i = 0; i < m; i += K * N)
#pragma GCC unroll 16
                for (int k = 0; k < K; ++k)
                    acc[k] = step(acc[k], IO::load(arrays + i + k * N)...);
        },
        arrays...);
    V total = acc[0];
    for (int k = 1; k < K; ++k)
        total = L::add(total, acc[k]);
    return L::hsum(total);
}

// One accumulator; the remaining n mod L::N elements are added to the
// horizontal sum one by one. n = 0 gives 0/0, a NaN.
template <class L, typename T = typename L::T>
inline T mean(const T* in, unsigned int n)
{
    using O = Ops<L>;
    const int m = blockedCount<static_cast<int>(L::N)>(n);
    T s = blockSum<L, 1>([](auto acc, auto x) { return O::add(acc, x); }, m, in);
    for (int i = m; i < static_cast<int>(n); ++i)
        s = s + in[i];
    return s / static_cast<T>(n);
}

// K accumulators; the remainder's squares are summed apart, from 0 in index
// order, and added to the blocks' sum last.
template <class L, int K, typename T = typename L::T>
inline T sumSq(const T* in, unsigned int n)
{
    using O = Ops<L>;
    const int m = blockedCount<K * static_cast<int>(L::N)>(n);
    const T s = blockSum<L, K>([](auto acc, auto x) { return O::mulAdd(x, x, acc); }, m, in);
    if (m == static_cast<int>(n))
        return s;
    T r = T(0);
    for (int i = m; i < static_cast<int>(n); ++i)
        r = O::mulAdd(in[i], in[i], r);
    return s + r;
}

template <class L, int K, typename T = typename L::T>
inline T dotProduct(const T* a, const T* b, unsigned int n)
{
    using O = Ops<L>;
    const int m = blockedCount<K * static_cast<int>(L::N)>(n);
    const T s = blockSum<L, K>([](auto acc, auto x, auto y) { return O::mulAdd(x, y, acc); }, m, a, b);
    if (m == static_cast<int>(n))
        return s;
    T r = T(0);
    for (int i = m; i < static_cast<int>(n); ++i)
        r = O::mulAdd(a[i], b[i], r);
    return s + r;
}

// The dotProduct scheme twice in one pass, a against c and b against c, each
// with its own accumulators and remainder. out1 is stored before out2, so
// with both the same location the second sum stays there.
template <class L, int K, typename T = typename L::T>
inline void dotProduct2(const T* a, const T* b, const T* c, T* out1, T* out2, unsigned int n)
{
    using O = Ops<L>;
    using V = typename L::V;
    constexpr int N = static_cast<int>(L::N);
    const int m = blockedCount<K * N>(n);
    V acc1[K], acc2[K];
    for (int k = 0; k < K; ++k)
        acc1[k] = acc2[k] = L::set1(T(0));
    withPaths<L>(
        [&](auto io) {
            using IO = decltype(io);
            for (int i = 0; i < m; i += K * N)
#pragma GCC unroll 16
                for (int k = 0; k < K; ++k)
                {
                    const V cv = IO::load(c + i + k * N);
                    acc1[k] = O::mulAdd(IO::load(a + i + k * N), cv, acc1[k]);
                    acc2[k] = O::mulAdd(IO::load(b + i + k * N), cv, acc2[k]);
                }
        },
        a, b, c);
    V total1 = acc1[0], total2 = acc2[0];
    for (int k = 1; k < K; ++k)
    {
        total1 = L::add(total1, acc1[k]);
        total2 = L::add(total2, acc2[k]);
    }
    T s1 = L::hsum(total1), s2 = L::hsum(total2);
    if (m != static_cast<int>(n))
    {
        T r1 = T(0), r2 = T(0);
        for (int i = m; i < static_cast<int>(n); ++i)
        {
            r1 = O::mulAdd(a[i], c[i], r1);
            r2 = O::mulAdd(b[i], c[i], r2);
        }
        s1 = s1 + r1;
        s2 = s2 + r2;
    }
    *out1 = s1;
    *out2 = s2;
}

} // namespace reduction

TWL_KERNELS_END
