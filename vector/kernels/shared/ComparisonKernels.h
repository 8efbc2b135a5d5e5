#pragma once

#include "vector/kernels/shared/BlockPaths.h"

// Comparison, threshold and rounding kernels, written once over the lane
// traits L of a variant. Every comparison is ordered (false with a NaN on
// either side) and the block loop and the remainder use the same rule, so an
// element's result never depends on where it stands in the array.

TWL_KERNELS_BEGIN

namespace comparison
{

template <class L, int K, typename T = typename L::T>
inline void vClip(const T* in, T lo, T hi, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> l(lo), h(hi);
    map<L, K>([=](auto x) { return O::lesserOf(O::greaterOf(x, l.of(x)), h.of(x)); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vCopySign(const T* mag, const T* sgn, T* out, unsigned int n)
{
    map<L, 1>([](auto m, auto s) { return Ops<L>::copySign(m, s); }, out, n, mag, sgn);
}

template <class L, typename T = typename L::T>
inline void vMax(const T* a, const T* b, T* out, unsigned int n)
{
    map<L, 1>([](auto x, auto y) { return Ops<L>::greaterOf(x, y); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vMaxMag(const T* a, const T* b, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 1>([](auto x, auto y) { return O::greaterOf(O::abs(x), O::abs(y)); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vThreshold(const T* in, T t, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> tv(t);
    map<L, 1>([=](auto x) { return O::selectGe(x, tv.of(x), x, tv.of(x)); }, out, n, in);
}

template <class L, int K, typename T = typename L::T>
inline void vThreshSignedConst(const T* in, T t, T c, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> tv(t), above(c), below(O::neg(c));
    map<L, K>([=](auto x) { return O::selectGe(x, tv.of(x), above.of(x), below.of(x)); }, out, n, in);
}

// The selected magnitude takes x's sign bit by replacement in the blocks and
// the remainder alike, so every threshold (also a negative one, -0 or a NaN)
// gives one result per element wherever it stands: m = (|x| > t) ? |x| : t,
// then m with its sign bit set to that of x.
template <class L, typename T = typename L::T>
inline void vSignedThreshold(const T* in, T t, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> tv(t);
    map<L, 1>([=](auto x) { return O::copySign(O::greaterOf(O::abs(x), tv.of(x)), x); }, out, n, in);
}

// Both parts of an element come from one read of it, in the blocks and the
// remainder alike, so pos or neg may be the very same array as in.
template <class L, int K, typename T = typename L::T>
inline void vSignSplit(const T* in, T* pos, T* neg, unsigned int n, bool negate)
{
    using O = Ops<L>;
    const Scalar<L> zero(T(0));
    auto split = [=](auto x, auto negative) {
        const auto z = zero.of(x);
        return std::array<decltype(x), 2>{O::selectGe(x, z, x, z), O::selectGe(x, z, z, negative)};
    };
    auto negated = [=](auto x) { return split(x, O::neg(x)); };
    auto kept = [=](auto x) { return split(x, x); };
    if (negate)
        mapMany<L, K>(negated, negated, std::array<T*, 2>{pos, neg}, n, in);
    else
        mapMany<L, K>(kept, kept, std::array<T*, 2>{pos, neg}, n, in);
}

template <class L, typename T = typename L::T>
inline void vFloor(const T* in, T* out, unsigned int n)
{
    map<L, 1>([](auto x) { return Ops<L>::floor(x); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vFrac(const T* in, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 1>([](auto x) { return O::sub(x, O::trunc(x)); }, out, n, in);
}

} // namespace comparison

TWL_KERNELS_END
