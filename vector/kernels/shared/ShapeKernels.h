#pragma once

#include <algorithm>
#include <cmath>

#include "vector/kernels/shared/BlockPaths.h"

// Wave-shape kernels, the polynomial and the index sort, written once over
// the lane traits L of a variant.

TWL_KERNELS_BEGIN

namespace shape
{

// |r - h| * (amp + amp) with h = x * freq and r the integer nearest h (either
// tie gives the same distance). The rounding ignores MXCSR's rounding mode.
template <class L, typename T = typename L::T>
inline void vTri(const T* in, T amp, T freq, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> a2(amp + amp), f(freq);
    map<L, 1>(
        [=](auto x) {
            const auto h = O::mul(x, f.of(x));
            return O::mul(O::abs(O::sub(O::nearest(h), h)), a2.of(x));
        },
        out, n, in);
}

// |d + d| with d = p - (the integer nearest p): exact for every finite phase.
template <class L, typename T = typename L::T>
inline void vTriNorm(const T* in, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 1>(
        [](auto p) {
            const auto d = O::sub(p, O::nearest(p));
            return O::abs(O::add(d, d));
        },
        out, n, in);
}

// The sum or difference is rounded first, then halved. mid and side may be
// written over a and b in either pairing: both inputs are read first.
template <class L, int K, typename T = typename L::T>
inline void vMidSide(const T* a, const T* b, T* mid, T* side, unsigned int n, bool halve)
{
    using O = Ops<L>;
    const Scalar<L> half(T(0.5));
    auto halved = [=](auto x, auto y) {
        return std::array<decltype(x), 2>{O::mul(O::add(x, y), half.of(x)), O::mul(O::sub(x, y), half.of(x))};
    };
    auto plain = [](auto x, auto y) { return std::array<decltype(x), 2>{O::add(x, y), O::sub(x, y)}; };
    if (halve)
        mapMany<L, K>(halved, halved, std::array<T*, 2>{mid, side}, n, a, b);
    else
        mapMany<L, K>(plain, plain, std::array<T*, 2>{mid, side}, n, a, b);
}

// Coefficients held ready-broadcast for the block loop, filled once per call.
constexpr unsigned int kPolyTableSize = 64;

// s = c[count-1], p = x, then s = s + p * c[count-1-j] and p = p * x for
// j = 1 .. count-1: the constant first and each power by one more product
// (not Horner's scheme: the roundings differ). coef(j) gives c[j] as a vector
// or a scalar.
template <class L, class X, class Coef>
inline X polyTerms(X x, unsigned int count, Coef coef)
{
    using O = Ops<L>;
    const unsigned int last = count - 1;
    X s = coef(last);
    X p = x;
    for (unsigned int j = 1; j < count; ++j)
    {
        s = O::mulAdd(p, coef(last - j), s);
        if (j < last)
            p = O::mul(p, x);
    }
    return s;
}

// count 0 is no polynomial: nothing is written. Counts above the table's 64
// entries evaluate the same terms in the same order with each coefficient
// broadcast as it is needed, so every count gives the polynomial's value and
// no access leaves the table or the caller's arrays.
template <class L, typename T = typename L::T>
inline void vPoly(const T* in, const T* coeffs, unsigned int count, T* out, unsigned int n)
{
    using V = typename L::V;
    if (count == 0)
        return;
    auto blocks = [&](auto coef) {
        mapWith<L, 1>([&](V x) { return polyTerms<L>(x, count, coef); },
                      [&](T x) { return polyTerms<L>(x, count, [&](unsigned int j) { return coeffs[j]; }); }, out,
                      n, in);
    };
    if (count <= kPolyTableSize)
    {
        V table[kPolyTableSize];
        for (unsigned int j = 0; j < count; ++j)
            table[j] = L::set1(coeffs[j]);
        blocks([&](unsigned int j) { return table[j]; });
    }
    else
    {
        blocks([&](unsigned int j) { return L::set1(coeffs[j]); });
    }
}

// An unstable introspective sort of the indices. NaNs are not ordered by <,
// which would break the sort's strict weak ordering and let it run off the
// array, so they form one class of their own placed after every number in
// both directions; among themselves (as among equal numbers) the order is
// unspecified. The comparators are lambdas of this per-variant function, so
// the sort instantiated here never merges with another variant's.
template <typename T>
inline void vSortIndex(const T* values, int* idx, unsigned int n, bool ascending)
{
    const int count = static_cast<int>(n);
    for (int i = 0; i < count; ++i)
        idx[i] = i;
    if (ascending)
        std::sort(idx, idx + count, [values](int i, int j) {
            const T a = values[i], b = values[j];
            return !std::isnan(a) && (std::isnan(b) || a < b);
        });
    else
        std::sort(idx, idx + count, [values](int i, int j) {
            const T a = values[i], b = values[j];
            return !std::isnan(a) && (std::isnan(b) || a > b);
        });
}

} // namespace shape

TWL_KERNELS_END
