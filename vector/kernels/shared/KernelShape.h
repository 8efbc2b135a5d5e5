#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vector/kernels/shared/KernelNamespace.h"

// The shape every array kernel follows: whole blocks of B elements (B a fixed
// number of vectors per operation), an aligned and an unaligned copy of the
// block loop with the same arithmetic, then the remaining elements in
// increasing index order with the scalar formula. The aligned copy is taken
// only when every array of the call starts at a multiple of the vector width.

TWL_KERNELS_BEGIN

// Arithmetic on vectors and on scalars with one spelling, so that a formula is
// written once for the block loop and for the remainder.
template <class L>
struct Ops
{
    using T = typename L::T;
    using V = typename L::V;

    static V add(V a, V b) { return L::add(a, b); }
    static V sub(V a, V b) { return L::sub(a, b); }
    static V mul(V a, V b) { return L::mul(a, b); }
    static V div(V a, V b) { return L::div(a, b); }
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T div(T a, T b) { return a / b; }

    // a * b + c and a * b - c: one rounding in the variants with fused
    // multiply-add, two otherwise.
    static V mulAdd(V a, V b, V c)
    {
        if constexpr (L::FMA)
            return L::fmadd(a, b, c);
        else
            return add(mul(a, b), c);
    }
    static T mulAdd(T a, T b, T c)
    {
        if constexpr (L::FMA)
            return std::fma(a, b, c);
        else
            return a * b + c;
    }
    static V mulSub(V a, V b, V c)
    {
        if constexpr (L::FMA)
            return L::fmsub(a, b, c);
        else
            return sub(mul(a, b), c);
    }
    static T mulSub(T a, T b, T c)
    {
        if constexpr (L::FMA)
            return std::fma(a, b, -c);
        else
            return a * b - c;
    }

    // c - a * b, the negated product added: fused in the variants with
    // fused multiply-add.
    static V nmulAdd(V a, V b, V c)
    {
        if constexpr (L::FMA)
            return L::fnmadd(a, b, c);
        else
            return sub(c, mul(a, b));
    }
    static T nmulAdd(T a, T b, T c)
    {
        if constexpr (L::FMA)
            return std::fma(-a, b, c);
        else
            return c - a * b;
    }

    // Sign-bit operations: bit moves, unaffected by DAZ and FTZ.
    static V abs(V a) { return L::andNot(L::set1(T(-0.0)), a); }
    static V neg(V a) { return L::bitXor(L::set1(T(-0.0)), a); }
    static T abs(T a) { return fromBits(toBits(a) & ~signBit()); }
    static T neg(T a) { return fromBits(toBits(a) ^ signBit()); }
    // The bits of mag with the sign bit of sgn (a NaN sgn counts by its sign bit).
    static V copySign(V mag, V sgn)
    {
        const V sign = L::set1(T(-0.0));
        return L::bitOr(L::andNot(sign, mag), L::bitAnd(sign, sgn));
    }
    static T copySign(T mag, T sgn) { return fromBits((toBits(mag) & ~signBit()) | (toBits(sgn) & signBit())); }

    // a * b - c in even lanes, a * b + c in odd lanes (interleaved complex).
    static V mulAddSub(V a, V b, V c)
    {
        if constexpr (L::FMA)
            return L::fmaddsub(a, b, c);
        else
            return L::addSub(mul(a, b), c);
    }

    // Ordered comparisons: a NaN on either side makes them false, so these
    // pick the second operand (or ifFalse) for NaNs; both zeros compare equal.
    static V greaterOf(V a, V b) { return L::max(a, b); }
    static V lesserOf(V a, V b) { return L::min(a, b); }
    static T greaterOf(T a, T b) { return (a > b) ? a : b; }
    static T lesserOf(T a, T b) { return (a < b) ? a : b; }
    static V selectGe(V x, V t, V ifTrue, V ifFalse) { return L::select(L::cmpGe(x, t), ifTrue, ifFalse); }
    static T selectGe(T x, T t, T ifTrue, T ifFalse) { return (x >= t) ? ifTrue : ifFalse; }

    static V floor(V a) { return L::floor(a); }
    static V trunc(V a) { return L::trunc(a); }
    static V nearest(V a) { return L::nearest(a); }
    static T floor(T a) { return L::floor(a); }
    static T trunc(T a) { return L::trunc(a); }
    static T nearest(T a) { return L::nearest(a); }

private:
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    static constexpr Bits signBit() { return Bits(1) << (sizeof(T) * 8 - 1); }
    static Bits toBits(T x)
    {
        Bits b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    static T fromBits(Bits b)
    {
        T x;
        std::memcpy(&x, &b, sizeof x);
        return x;
    }
};

// A scalar operand, broadcast once per call before the block loop.
template <class L>
struct Scalar
{
    using T = typename L::T;
    using V = typename L::V;

    explicit Scalar(T x) : t(x), v(L::set1(x)) {}
    T of(T) const { return t; }
    V of(V) const { return v; }

    T t;
    V v;
};

template <class L, typename E>
inline bool isAligned(const E* p)
{
    return (reinterpret_cast<uintptr_t>(p) & (L::Bytes - 1)) == 0;
}

// m: n rounded down to a multiple of the block width, on n taken as a signed
// 32-bit count (counts of 2^31 and above are outside every kernel's contract).
template <int B>
inline int blockedCount(unsigned int n)
{
    const int count = static_cast<int>(n);
    return count - count % B;
}

// out[i] = op(in0[i], in1[i], ...). The block loop applies blockOp to
// K vectors per block; the remainder applies tailOp to single elements. Each
// vector's inputs are loaded before its output is stored, so out may be the
// very same array as any input.
template <class L, int K, class BlockOp, class TailOp, typename E, typename... In>
inline void mapWith(BlockOp blockOp, TailOp tailOp, E* out, unsigned int n, const In*... in)
{
    constexpr int N = static_cast<int>(L::N);
    constexpr int B = N * K;
    const int m = blockedCount<B>(n);
    int i = 0;
    if (isAligned<L>(out) && (isAligned<L>(in) && ...))
    {
        for (; i < m; i += B)
#pragma GCC unroll 16
            for (int k = 0; k < B; k += N)
                L::store(out + i + k, blockOp(L::load(in + i + k)...));
    }
    else
    {
        for (; i < m; i += B)
#pragma GCC unroll 16
            for (int k = 0; k < B; k += N)
                L::storeu(out + i + k, blockOp(L::loadu(in + i + k)...));
    }
    for (; i < static_cast<int>(n); ++i)
        out[i] = tailOp(in[i]...);
}

// The common case: the same formula for blocks and remainder.
template <class L, int K, class Op, typename E, typename... In>
inline void map(Op op, E* out, unsigned int n, const In*... in)
{
    mapWith<L, K>(op, op, out, n, in...);
}

TWL_KERNELS_END
