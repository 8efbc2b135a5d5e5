#pragma once

#include <climits>
#include <cstring>

#include <immintrin.h>

#include "vector/kernels/shared/BlockPaths.h"
#include "vector/kernels/shared/KernelShape.h"

// Element-wise kernels, written once over the lane traits L of a variant.
// The second template argument of map is the block width in vectors.

TWL_KERNELS_BEGIN

namespace elementwise
{

template <class L, typename T = typename L::T>
inline void svDiv(T s, const T* in, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, 1>([=](auto x) { return O::div(sv.of(x), x); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vAbs(const T* in, T* out, unsigned int n)
{
    map<L, 1>([](auto x) { return Ops<L>::abs(x); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vAdd(const T* a, const T* b, T* out, unsigned int n)
{
    map<L, 1>([](auto x, auto y) { return Ops<L>::add(x, y); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vAddMul(const T* a, const T* b, const T* c, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 1>([](auto x, auto y, auto z) { return O::mul(O::add(x, y), z); }, out, n, a, b, c);
}

// A mix of a and b weighted by x. The block loop and the remainder evaluate
// the mix in different orders, so an element's last bit depends on whether
// its index falls in a whole block: ((a x) + b) - (b x) in blocks of two
// vectors, ((a x) - (x b)) + b after them. With fused multiply-add the block
// fuses both products in two steps, the remainder only a x (x b is rounded
// first).
template <class L, typename T = typename L::T>
inline void vCrossfade(const T* a, const T* b, const T* x, T* out, unsigned int n)
{
    using O = Ops<L>;
    mapWith<L, 2>([](auto av, auto bv, auto xv) { return O::nmulAdd(bv, xv, O::mulAdd(av, xv, bv)); },
                  [](T as, T bs, T xs) { return O::add(O::mulSub(as, xs, O::mul(xs, bs)), bs); }, out, n, a, b, x);
}

template <class L, typename T = typename L::T>
inline void vDiv(const T* a, const T* b, T* out, unsigned int n)
{
    map<L, 1>([](auto x, auto y) { return Ops<L>::div(x, y); }, out, n, a, b);
}

template <typename T>
inline void vClr(T* out, unsigned int n)
{
    if (n > 0)
        std::memset(out, 0, sizeof(T) * n);
}

// Stores value's exact bit pattern (a NaN keeps its payload): the block loop
// only stores the broadcast register, and the remainder copies the bits.
template <class L, typename T = typename L::T>
inline void vFill(T* out, T value, unsigned int n)
{
    const Scalar<L> sv(value);
    mapWith<L, 1>([=]() { return sv.v; }, [=]() { return sv.t; }, out, n);
}

template <class L, typename T = typename L::T>
inline void vMul(const T* a, const T* b, T* out, unsigned int n)
{
    map<L, 1>([](auto x, auto y) { return Ops<L>::mul(x, y); }, out, n, a, b);
}

// Integer times T, truncated toward zero. A NaN product or one whose
// truncation does not fit 32 bits gives INT_MIN, the x86 "integer indefinite"
// value, so the scalar and the vector conversion agree.
template <typename T>
inline int truncateToInt(T p)
{
    if (p > T(-2147483649.0) && p < T(2147483648.0))
        return static_cast<int>(p);
    return INT_MIN;
}

template <typename T>
inline void vMulInt(const int* a, const T* b, int* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = truncateToInt(static_cast<T>(a[i]) * b[i]);
}

template <class L, int K, typename T = typename L::T>
inline void vMulAdd(const T* a, const T* b, const T* c, T* out, unsigned int n)
{
    map<L, K>([](auto x, auto y, auto z) { return Ops<L>::mulAdd(x, y, z); }, out, n, a, b, c);
}

template <class L, typename T = typename L::T>
inline void vMulMul(const T* a, const T* b, const T* c, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 2>([](auto x, auto y, auto z) { return O::mul(O::mul(x, y), z); }, out, n, a, b, c);
}

template <class L, typename T = typename L::T>
inline void vMulMulAdd(const T* a, const T* b, const T* c, const T* d, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 1>([](auto w, auto x, auto y, auto z) { return O::mulAdd(w, x, O::mul(y, z)); }, out, n, a, b, c, d);
}

// Element loops: no block loop of their own.
template <class L, typename T = typename L::T>
inline void vMulMulSub(const T* a, const T* b, const T* c, const T* d, T* out, unsigned int n)
{
    using O = Ops<L>;
    for (unsigned int i = 0; i < n; ++i)
        out[i] = O::mulSub(a[i], b[i], O::mul(c[i], d[i]));
}

template <class L, typename T = typename L::T>
inline void vMulSub(const T* a, const T* b, const T* c, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = Ops<L>::mulSub(a[i], b[i], c[i]);
}

template <class L, typename T = typename L::T>
inline void vNeg(const T* in, T* out, unsigned int n)
{
    map<L, 1>([](auto x) { return Ops<L>::neg(x); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vRec(const T* in, T* out, unsigned int n)
{
    svDiv<L>(T(1), in, out, n);
}

// Divides by s; never multiplies by a reciprocal.
template <class L, typename T = typename L::T>
inline void vsDiv(const T* in, T s, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, 1>([=](auto x) { return O::div(x, sv.of(x)); }, out, n, in);
}

template <class L, typename T = typename L::T>
inline void vSub(const T* a, const T* b, T* out, unsigned int n)
{
    map<L, 1>([](auto x, auto y) { return Ops<L>::sub(x, y); }, out, n, a, b);
}

template <class L, int K, typename T = typename L::T>
inline void vsAdd(const T* in, T s, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, K>([=](auto x) { return O::add(x, sv.of(x)); }, out, n, in);
}

template <class L, int K, typename T = typename L::T>
inline void vsMul(const T* in, T s, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, K>([=](auto x) { return O::mul(x, sv.of(x)); }, out, n, in);
}

// Two's-complement integer forms: the low 32 bits of the sum or product.
template <class IL>
inline void vsAddInt(const int* in, int s, int* out, unsigned int n)
{
    const auto sv = IL::set1(s);
    mapWith<IL, 4>([=](auto x) { return IL::add(x, sv); },
                   [=](int x) { return static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(s)); },
                   out, n, in);
}

template <class IL>
inline void vsMulInt(const int* in, int s, int* out, unsigned int n)
{
    const auto sv = IL::set1(s);
    mapWith<IL, 4>([=](auto x) { return IL::mul(x, sv); },
                   [=](int x) { return static_cast<int>(static_cast<uint32_t>(x) * static_cast<uint32_t>(s)); },
                   out, n, in);
}

template <class L, int K, typename T = typename L::T>
inline void vsMulAdd(const T* a, T s, const T* b, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, K>([=](auto x, auto y) { return O::mulAdd(x, sv.of(x), y); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vsMulsAdd(const T* a, T s1, T s2, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> m(s1), c(s2);
    map<L, 1>([=](auto x) { return O::mulAdd(x, m.of(x), c.of(x)); }, out, n, a);
}

template <class L, typename T = typename L::T>
inline void vsMulsMulAdd(const T* a, T s1, const T* b, T s2, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> m1(s1), m2(s2);
    map<L, 1>([=](auto x, auto y) { return O::mulAdd(x, m1.of(x), O::mul(y, m2.of(y))); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vSubMul(const T* a, const T* b, const T* c, T* out, unsigned int n)
{
    using O = Ops<L>;
    map<L, 2>([](auto x, auto y, auto z) { return O::mul(O::sub(x, y), z); }, out, n, a, b, c);
}

template <class L, typename T = typename L::T>
inline void vSubsMul(const T* a, const T* b, T s, T* out, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> sv(s);
    map<L, 1>([=](auto x, auto y) { return O::mul(O::sub(x, y), sv.of(x)); }, out, n, a, b);
}

template <class L, typename T = typename L::T>
inline void vSq(const T* in, T* out, unsigned int n)
{
    map<L, 1>([](auto x) { return Ops<L>::mul(x, x); }, out, n, in);
}

// Exchanges one pair at a time in increasing order, which also defines the
// result for overlapping arrays.
template <typename T>
inline void vSwap(T* a, T* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        const T t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// One step of a table of floating linear congruential generators:
// x = modulus x frac(inverseModulus x (x multiplier + increment)). Each value
// goes through exactly the operations of vsMulsAdd, vsMul, vFrac and vsMul
// run one after the other (the product and sum fused where L fuses), so the
// single pass gives the same states bit for bit. The operands are made once
// for every pass that uses them.
template <class L>
struct LCGStep
{
    using T = typename L::T;

    LCGStep(T multiplier, T increment, T inverseModulus, T modulus)
        : m(multiplier), c(increment), r(inverseModulus), q(modulus)
    {
    }

    // One state or a vector of them stepped.
    template <typename X>
    X operator()(X v) const
    {
        using O = Ops<L>;
        const X t = O::mul(O::mulAdd(v, m.of(v), c.of(v)), r.of(v));
        return O::mul(O::sub(t, O::trunc(t)), q.of(v));
    }

    // The table's n states stepped in place.
    void operator()(T* x, unsigned int n) const
    {
        // The step by reference: copies of its operands cost a short table's arithmetic.
        map<L, 1>([&](auto v) { return (*this)(v); }, x, n, x);
    }

    Scalar<L> m, c, r, q;
};

template <class L, typename T = typename L::T>
inline void vLCGStep(T* x, T multiplier, T increment, T inverseModulus, T modulus, unsigned int n)
{
    LCGStep<L>(multiplier, increment, inverseModulus, modulus)(x, n);
}

// Four pairs of narrowed values a = {a0, a1, a2, a3}, b = {b0, ...} summed
// with an offset each and scaled: {((a0 + o) + (a1 + o)) x s, ...,
// ((b2 + o) + (b3 + o)) x s}, each step rounded in float. A pair sum is one
// addition whichever way the pair is gathered.
inline __m128 offsetPairSums(__m128 a, __m128 b, __m128 offset, __m128 scale)
{
    return _mm_mul_ps(_mm_hadd_ps(_mm_add_ps(a, offset), _mm_add_ps(b, offset)), scale);
}

// out[i] = ((float(in[2i]) + offset) + (float(in[2i + 1]) + offset)) x scale,
// each step rounded in float: the narrowing, the offset sums, the pair sums
// and the product apart. Four pairs at a time in 128-bit vectors.
inline void narrowPairSums(const double* in, float offset, float scale, float* out, unsigned int n)
{
    const __m128 o = _mm_set1_ps(offset);
    const __m128 s = _mm_set1_ps(scale);
    unsigned int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const double* x = in + 2 * i;
        const __m128 a = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(x)), _mm_cvtpd_ps(_mm_loadu_pd(x + 2)));
        const __m128 b = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(x + 4)), _mm_cvtpd_ps(_mm_loadu_pd(x + 6)));
        _mm_storeu_ps(out + i, offsetPairSums(a, b, o, s));
    }
    for (; i < n; ++i)
    {
        const float first = static_cast<float>(in[2 * i]) + offset;
        const float second = static_cast<float>(in[2 * i + 1]) + offset;
        out[i] = (first + second) * scale;
    }
}

// One group of the tube noise's pairs p .. p + pairs - 1 (pairs <= 4) held at
// g (the table from entry 2p, or a padded copy of it), stepped block after
// block in registers, taking block b's refresh just before its step if it
// falls in the group; block b's four sums (whatever pairs) into dst[b] + at.
// The operands by value: held in registers across the stores.
template <class L>
inline void lcgNoiseGroup(double* g, unsigned int p, unsigned int pairs, const unsigned int* refreshed,
                          const double* fresh, const LCGStep<L> step, __m128 offset, __m128 scale,
                          float* const* dst, unsigned int at, unsigned int blocks)
{
    using V = typename L::V;
    constexpr unsigned int N = L::N;
    constexpr unsigned int K = 8 / N; // vectors per group
    static_assert(K * N == 8, "a group fills whole vectors");
    alignas(16) float narrowed[8];
    V v[K];
#pragma GCC unroll 4
    for (unsigned int k = 0; k < K; ++k)
        v[k] = L::loadu(g + k * N);
    for (unsigned int b = 0; b < blocks; ++b)
    {
        const unsigned int refresh = refreshed[b] - 2 * p;
        if (refresh < 2 * pairs)
        {
#pragma GCC unroll 4
            for (unsigned int k = 0; k < K; ++k)
                L::storeu(g + k * N, v[k]);
            g[refresh] = fresh[b];
#pragma GCC unroll 4
            for (unsigned int k = 0; k < K; ++k)
                v[k] = L::loadu(g + k * N);
        }
#pragma GCC unroll 4
        for (unsigned int k = 0; k < K; ++k)
        {
            v[k] = step(v[k]);
            L::storeFloats(narrowed + k * N, v[k]);
        }
        _mm_storeu_ps(dst[b] + at, offsetPairSums(_mm_load_ps(narrowed), _mm_load_ps(narrowed + 4), offset, scale));
    }
#pragma GCC unroll 4
    for (unsigned int k = 0; k < K; ++k)
        L::storeu(g + k * N, v[k]);
}

// The tube noise's blocks from its table of generators, as if made one after
// the other: for block b, entry refreshed[b] set to fresh[b], the first 2n
// entries stepped (LCGStep), then out[b] made from the stepped entries in
// pairs (narrowPairSums). In one pass over groups of four pairs
// (lcgNoiseGroup); the pairs after the last whole group run as a group padded
// in a copy, block by block.
template <class L>
inline void vLCGNoiseBlocks(double* x, const unsigned int* refreshed, const double* fresh, const LCGStep<L>& step,
                            float offset, float scale, float* const* out, unsigned int blocks, unsigned int n)
{
    const __m128 o = _mm_set1_ps(offset);
    const __m128 s = _mm_set1_ps(scale);

    // The refreshes outside the stepped range, in block order (the last one stays).
    for (unsigned int b = 0; b < blocks; ++b)
        if (refreshed[b] >= 2 * n)
            x[refreshed[b]] = fresh[b];

    const unsigned int grouped = n - n % 4;
    for (unsigned int p = 0; p < grouped; p += 4)
        lcgNoiseGroup(x + 2 * p, p, 4, refreshed, fresh, step, o, s, out, p, blocks);

    if (const unsigned int pairs = n - grouped)
    {
        // Padded with a state of the table, so that no lane steps garbage;
        // four sums a block, of which the pairs' go out.
        double padded[8];
        float sums[4];
        float* const row[1] = {sums};
        double* tail = x + 2 * grouped;
        for (unsigned int i = 0; i < 8; ++i)
            padded[i] = tail[i < 2 * pairs ? i : 0];
        for (unsigned int b = 0; b < blocks; ++b)
        {
            lcgNoiseGroup(padded, grouped, pairs, refreshed + b, fresh + b, step, o, s, row, 0, 1);
            std::memcpy(out[b] + grouped, sums, pairs * sizeof(float));
        }
        std::memcpy(tail, padded, 2 * pairs * sizeof(double));
    }
}

// Cosine of floats evaluated in double: the argument reduced by the nearest
// multiple of 2 pi (in two parts, exact for |k| below 2^22), then the even
// Taylor polynomial up to r^22 by Horner's rule, rounded to float. Every step
// is a separate multiply or add, never fused, so each value is the same on
// every variant and in the one-at-a-time remainder.
namespace cosine
{
constexpr double inverseTwoPi = 0.15915494309189535;
constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52
constexpr double twoPiHigh = 6.283185310661793;
constexpr double twoPiLow = -3.4822062782016664e-09;
constexpr int terms = 12;
constexpr double term[terms] = {-8.896791392450574e-22, 4.110317623312165e-19,  -1.5619206968586225e-16,
                                4.779477332387385e-14,  -1.1470745597729725e-11, 2.08767569878681e-09,
                                -2.755731922398589e-07, 2.48015873015873e-05,   -0.001388888888888889,
                                0.041666666666666664,   -0.5,                    1.0};
} // namespace cosine

// The cosine's operands, made once for every pass that uses them: at small
// blocks their broadcasts cost as much as the polynomial.
template <class L>
struct Cosine
{
    using V = typename L::V;

    Cosine()
        : inverseTwoPi(L::set1(cosine::inverseTwoPi)),
          shift(L::set1(cosine::roundingShift)),
          high(L::set1(cosine::twoPiHigh)),
          low(L::set1(cosine::twoPiLow))
    {
#pragma GCC unroll 16
        for (int j = 0; j < cosine::terms; ++j)
            t[j] = L::set1(cosine::term[j]);
    }

    V operator()(V x) const
    {
        const V k = L::sub(L::add(L::mul(x, inverseTwoPi), shift), shift);
        const V r = L::sub(L::sub(x, L::mul(k, high)), L::mul(k, low));
        const V z = L::mul(r, r);
        V c = t[0];
#pragma GCC unroll 16
        for (int j = 1; j < cosine::terms; ++j)
            c = L::add(L::mul(c, z), t[j]);
        return c;
    }

    // The same steps on one value.
    static double of(double x)
    {
        const double k = (x * cosine::inverseTwoPi + cosine::roundingShift) - cosine::roundingShift;
        const double r = (x - k * cosine::twoPiHigh) - k * cosine::twoPiLow;
        const double z = r * r;
        double c = cosine::term[0];
        for (int j = 1; j < cosine::terms; ++j)
            c = c * z + cosine::term[j];
        return c;
    }

    V inverseTwoPi, shift, high, low;
    V t[cosine::terms];
};

template <class L>
inline void vCosine(const float* in, float* out, unsigned int n)
{
    const Cosine<L> cosineOf;
    unsigned int i = 0;
    for (; i + L::N <= n; i += L::N)
        L::storeFloats(out + i, cosineOf(L::loadFloats(in + i)));
    for (; i < n; ++i)
        out[i] = static_cast<float>(Cosine<L>::of(in[i]));
}

// The tremolo's raised cosine of its sets: out = (cos(phase x scale) x -0.5)
// + 0.5, the product and the cosine rounded to float, as vsMul (traits LF),
// vCosine (LD) and vsMulsAdd (LN) give them pass by pass, fused into one pass
// per set with the operands made once for every set. Every step gives one
// element the same value in a vector as alone, so the fused chunks of LF::N
// and the element-wise remainder agree with the separate passes.
template <class LF, class LD, class LN>
inline void vRaisedCosine(const float* const* phases, float scale, float* const* out, unsigned int sets,
                          unsigned int n)
{
    using OF = Ops<LF>;
    using ON = Ops<LN>;
    constexpr unsigned int W = LF::N;
    static_assert(W % LD::N == 0 && W % LN::N == 0, "a chunk holds whole vectors of every step");
    const Cosine<LD> cosineOf;
    const Scalar<LF> s(scale);
    const Scalar<LN> half(0.5f), minusHalf(-0.5f);
    for (unsigned int j = 0; j < sets; ++j)
    {
        const float* p = phases[j];
        float* o = out[j];
        unsigned int i = 0;
        for (; i + W <= n; i += W)
        {
            LF::storeu(o + i, OF::mul(LF::loadu(p + i), s.v));
#pragma GCC unroll 16
            for (unsigned int k = 0; k < W; k += LD::N)
                LD::storeFloats(o + i + k, cosineOf(LD::loadFloats(o + i + k)));
#pragma GCC unroll 16
            for (unsigned int k = 0; k < W; k += LN::N)
                LN::storeu(o + i + k, ON::mulAdd(LN::loadu(o + i + k), minusHalf.v, half.v));
        }
        for (; i < n; ++i)
        {
            const float c = static_cast<float>(Cosine<LD>::of(OF::mul(p[i], scale)));
            o[i] = ON::mulAdd(c, -0.5f, 0.5f);
        }
    }
}

// float widened to double (exact) and double rounded to float, N values at
// a time; the packed conversions round as the one-value conversions of the
// remainder do, so every value is the same on every variant.
template <class L>
inline void vWiden(const float* in, double* out, unsigned int n)
{
    constexpr unsigned int N = L::N;
    unsigned int i = 0;
    for (; i + N <= n; i += N)
        L::storeu(out + i, L::loadFloats(in + i));
    for (; i < n; ++i)
        out[i] = static_cast<double>(in[i]);
}

template <class L>
inline void vNarrow(const double* in, float* out, unsigned int n)
{
    constexpr unsigned int N = L::N;
    unsigned int i = 0;
    for (; i + N <= n; i += N)
        L::storeFloats(out + i, L::loadu(in + i));
    for (; i < n; ++i)
        out[i] = static_cast<float>(in[i]);
}

// float widened and scaled twice: out = (in x s1) x s2, each product rounded
// in double as two vsMul passes after vWiden round them.
template <class L>
inline void vWidenScaled(const float* in, double s1, double s2, double* out, unsigned int n)
{
    constexpr unsigned int N = L::N;
    const auto v1 = L::set1(s1), v2 = L::set1(s2);
    unsigned int i = 0;
    for (; i + N <= n; i += N)
        L::storeu(out + i, L::mul(L::mul(L::loadFloats(in + i), v1), v2));
    for (; i < n; ++i)
        out[i] = (static_cast<double>(in[i]) * s1) * s2;
}

// out = float(a + in x s) with in widened: the product and the sum rounded
// apart in double, as vWiden, vsMul, vAdd and vNarrow give them. out may be
// in: each vector's inputs are loaded before its store.
template <class L>
inline void vAddScaledNarrow(const double* a, const float* in, double s, float* out, unsigned int n)
{
    constexpr unsigned int N = L::N;
    const auto sv = L::set1(s);
    unsigned int i = 0;
    for (; i + N <= n; i += N)
        L::storeFloats(out + i, L::add(L::loadu(a + i), L::mul(L::loadFloats(in + i), sv)));
    for (; i < n; ++i)
        out[i] = static_cast<float>(a[i] + static_cast<double>(in[i]) * s);
}

// The tube stage's side band: out = (((in x s1) x s2) - a) x s3 with in
// widened, each product and the difference rounded apart in double, as
// vWidenScaled and vSubsMul give them.
template <class L>
inline void vWidenScaledLessScaled(const float* in, double s1, double s2, const double* a, double s3, double* out,
                                   unsigned int n)
{
    constexpr unsigned int N = L::N;
    const auto v1 = L::set1(s1), v2 = L::set1(s2), v3 = L::set1(s3);
    unsigned int i = 0;
    for (; i + N <= n; i += N)
        L::storeu(out + i, L::mul(L::sub(L::mul(L::mul(L::loadFloats(in + i), v1), v2), L::loadu(a + i)), v3));
    for (; i < n; ++i)
        out[i] = (((static_cast<double>(in[i]) * s1) * s2) - a[i]) * s3;
}

// io = (q / divisor) + io, the quotient and the sum rounded apart, as vsDiv and
// vAdd give them.
template <class L, typename T = typename L::T>
inline void vAddQuotient(const T* q, T divisor, T* io, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> d(divisor);
    map<L, 1>([=](auto x, auto y) { return O::add(O::div(x, d.of(x)), y); }, io, n, q, io);
}

// The tremolo's depth applied to its sets' gains in place: g = ((g - 1) x
// depth) + 1, each sum and the product rounded apart, as vsAdd, vsMul and
// vsAdd give them pass by pass (a depth of exactly 1 multiplies exactly). The
// operands are made once for every set and the formula is taken by reference.
template <class L, typename T = typename L::T>
inline void vGainAroundOne(T* const* gains, T depth, unsigned int sets, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> one(T(1)), minusOne(T(-1)), d(depth);
    const auto gain = [&](auto x) { return O::add(O::mul(O::add(x, minusOne.of(x)), d.of(x)), one.of(x)); };
    for (unsigned int j = 0; j < sets; ++j)
        map<L, 1>(gain, gains[j], n, gains[j]);
}

// The tremolo's gains applied to its channels and scaled, in place: x = (g x
// x) x s, both products rounded apart, as vMul and vsMul give them pass by
// pass. The scale is made once for every channel.
template <class L, typename T = typename L::T>
inline void vModulate(T* const* io, const T* const* gains, T scale, unsigned int channels, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> s(scale);
    const auto modulate = [&](auto g, auto x) { return O::mul(O::mul(g, x), s.of(x)); };
    for (unsigned int c = 0; c < channels; ++c)
        map<L, 1>(modulate, io[c], n, gains[c], io[c]);
}

// out[c] = a[c] + b[c] for channels c, as vAdd gives them. One unaligned loop
// a channel: at small blocks the aligned copy's test and the block loop's set-up
// cost as much as the additions. out[c] may be a[c] or b[c]: each vector's
// inputs are loaded before its store.
template <class L, typename T = typename L::T>
inline void vAddChannels(const T* const* a, const T* const* b, T* const* out, unsigned int channels, unsigned int n)
{
    constexpr unsigned int N = L::N;
    for (unsigned int c = 0; c < channels; ++c)
    {
        const T* x = a[c];
        const T* y = b[c];
        T* sum = out[c];
        unsigned int i = 0;
        for (; i + 2 * N <= n; i += 2 * N)
        {
            const auto first = L::add(L::loadu(x + i), L::loadu(y + i));
            const auto second = L::add(L::loadu(x + i + N), L::loadu(y + i + N));
            L::storeu(sum + i, first);
            L::storeu(sum + i + N, second);
        }
        if (i + N <= n)
        {
            L::storeu(sum + i, L::add(L::loadu(x + i), L::loadu(y + i)));
            i += N;
        }
        for (; i < n; ++i)
            sum[i] = x[i] + y[i];
    }
}

// out = in where the element's square is finite, else 0: a NaN, an infinity
// or a magnitude of 2^64 or more becomes 0, any other element is copied bit
// for bit (denormals too). A square times 0 is 0 just when the square is
// finite. One unaligned loop: at small blocks the aligned copy's test costs as
// much as the copy.
template <class L, typename T = typename L::T>
inline void vCopyPlayable(const T* in, T* out, unsigned int n)
{
    constexpr unsigned int N = L::N;
    const auto zero = L::set1(T(0));
    unsigned int i = 0;
    for (; i + N <= n; i += N)
    {
        const auto x = L::loadu(in + i);
        L::storeu(out + i, L::select(L::cmpEq(L::mul(L::mul(x, x), zero), zero), x, zero));
    }
    for (; i < n; ++i)
        out[i] = (in[i] * in[i]) * T(0) == T(0) ? in[i] : T(0);
}

// The tremolo's depth, gains and scale in one pass per channel, in place on
// io only: x = ((((g - 1) x depth) + 1) x x) x scale, each sum and product
// rounded apart, the values of vGainAroundOne then vModulate; the gains are
// left as they were. The operands are made once for every channel.
template <class L, typename T = typename L::T>
inline void vModulateWithDepth(T* const* io, const T* const* gains, T depth, T scale, unsigned int channels,
                               unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> one(T(1)), minusOne(T(-1)), d(depth), s(scale);
    const auto modulate = [&](auto g, auto x) {
        const auto gain = O::add(O::mul(O::add(g, minusOne.of(g)), d.of(g)), one.of(g));
        return O::mul(O::mul(gain, x), s.of(x));
    };
    for (unsigned int c = 0; c < channels; ++c)
        map<L, 1>(modulate, io[c], n, gains[c], io[c]);
}

// The oscillator's phase sums wrapped into two cycles: x = frac(x x 0.5) x 2
// with frac as vFrac takes it (t - trunc(t)), each product and the difference
// rounded apart, as vsMul, vFrac and vsMul give them pass by pass. The
// operands are made once per call.
template <class L, typename T = typename L::T>
struct TwoCycleWrap
{
    using O = Ops<L>;
    template <typename X>
    X operator()(X x) const
    {
        const X t = O::mul(x, half.of(x));
        return O::mul(O::sub(t, O::trunc(t)), two.of(x));
    }
    Scalar<L> half{T(0.5)}, two{T(2)};
};

// The oscillator's phase sums wrapped into two cycles in place (TwoCycleWrap).
template <class L, typename T = typename L::T>
inline void vWrapTwoCycles(T* x, unsigned int n)
{
    const TwoCycleWrap<L> wrap;
    map<L, 1>([&](auto v) { return wrap(v); }, x, n, x);
}

// The oscillator's phases of a block in one call. The increments rate x
// secondsPerSample in float are widened and summed in double from start, one
// after the other (each sum needs the one before); the sums are wrapped into
// two cycles (TwoCycleWrap, kept in sums), rounded to float and swung: p <
// split gives p x firstSlope, else (p - split) x secondSlope, each product and
// difference rounded apart. The values of vsMul (traits LF),
// vConvert, the prefix sum, vWrapTwoCycles (LD), vConvert and the swing pass
// by pass: every step gives an element the same value in a vector as alone. A
// NaN phase selects the product rather than the difference; both are that NaN.
// Returns the last wrapped sum, or start when n is 0.
template <class LF, class LD>
inline double vOscillatorPhases(const float* rate, float secondsPerSample, double start, float split,
                                float firstSlope, float secondSlope, double* sums, float* phases, unsigned int n)
{
    double sum = start;
#pragma GCC unroll 4
    for (unsigned int i = 0; i < n; ++i)
    {
        sum += static_cast<double>(rate[i] * secondsPerSample);
        sums[i] = sum;
    }

    const TwoCycleWrap<LD> wrap;
    unsigned int i = 0;
    for (; i + LD::N <= n; i += LD::N)
    {
        const auto w = wrap(LD::loadu(sums + i));
        LD::storeu(sums + i, w);
        LD::storeFloats(phases + i, w);
    }
    for (; i < n; ++i)
    {
        sums[i] = wrap(sums[i]);
        phases[i] = static_cast<float>(sums[i]);
    }

    using OF = Ops<LF>;
    const Scalar<LF> s(split), first(firstSlope), second(secondSlope);
    const auto swing = [&](auto p) {
        return OF::selectGe(p, s.of(p), OF::mul(OF::sub(p, s.of(p)), second.of(p)), OF::mul(p, first.of(p)));
    };
    i = 0;
    for (; i + LF::N <= n; i += LF::N)
        LF::storeu(phases + i, swing(LF::loadu(phases + i)));
    for (; i < n; ++i)
        phases[i] = swing(phases[i]);
    return n > 0 ? sums[n - 1] : start;
}

// One cycle's wrap (w = x - trunc(x), as vFrac takes it) and the warp by a
// steady symmetry s: w x below where w <= s, w x above + offset elsewhere,
// each product and sum rounded apart, as the generic warp gives them. The
// operands are made once per call.
template <class L, typename T = typename L::T>
struct WrapAndWarp
{
    using O = Ops<L>;
    explicit WrapAndWarp(T s)
        : symmetry(s), below(T(1) / (T(2) * s)), above(T(1) / (T(2) - T(2) * s)),
          offset(T(0.5) - s / (T(2) - T(2) * s))
    {
    }
    template <typename X>
    X operator()(X x) const
    {
        const X w = O::sub(x, O::trunc(x));
        return O::selectGe(symmetry.of(w), w, O::mul(w, below.of(w)), O::add(O::mul(w, above.of(w)), offset.of(w)));
    }
    Scalar<L> symmetry, below, above, offset;
};

// The oscillator's sets in place, channel by channel in one pass each: set c
// holds channel c's phase p on entry, and the pair p and p + 0.5 (half a
// cycle on, into set channels + c) are each wrapped and warped (WrapAndWarp),
// as vsAdd, vFrac and the generic warp give them pass by pass. The operands
// are made once for every channel and the formula is taken by reference: at
// small blocks their copies cost as much as the arithmetic.
template <class L, typename T = typename L::T>
inline void vWarpedPhaseSets(T* const* sets, unsigned int channels, T s, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> half(T(0.5));
    const WrapAndWarp<L> wrapAndWarp(s);
    const auto pair = [&](auto x) {
        return std::array<decltype(x), 2>{wrapAndWarp(x), wrapAndWarp(O::add(x, half.of(x)))};
    };
    for (unsigned int c = 0; c < channels; ++c)
        mapMany<L, 1>(pair, pair, std::array<T*, 2>{sets[c], sets[channels + c]}, n, sets[c]);
}

// The oscillator's sets of a mono or stereo pair from channel 0's phase p in
// sets[0], with steady offsets, in one pass: channel 0 at x0 = (p + alignment)
// + phaseOffset, channel 1 (of a pair) at x0 + secondOffset, and each channel's
// x and x + 0.5 (into set channels + c) wrapped and warped as vWarpedPhaseSets
// does, each sum rounded apart: the values of vsAdd, vsAdd, vsAdd and
// vWarpedPhaseSets pass by pass. An offset of 0 added to -0 gives +0 where the
// separate passes would have kept -0; both wrap to +0. One plain loop over
// unaligned vectors then the remainder, the operands held in registers: at
// small blocks the block paths' set-up would cost as much as the arithmetic.
template <class L, typename T = typename L::T>
inline void vOffsetWarpedPhaseSets(T* const* sets, unsigned int channels, T alignment, T phaseOffset,
                                   T secondOffset, T s, unsigned int n)
{
    using O = Ops<L>;
    const Scalar<L> half(T(0.5)), a(alignment), b(phaseOffset), second(secondOffset);
    const WrapAndWarp<L> wrapAndWarp(s);
    const bool pair = channels == 2;
    T* const phase0 = sets[0];
    T* const phase1 = pair ? sets[1] : nullptr;
    T* const half0 = sets[channels];
    T* const half1 = pair ? sets[3] : nullptr;
    const auto sums = [&](auto p) {
        const auto x0 = O::add(O::add(p, a.of(p)), b.of(p));
        const auto x1 = O::add(x0, second.of(x0));
        return std::array<decltype(x0), 4>{wrapAndWarp(x0), wrapAndWarp(O::add(x0, half.of(x0))), wrapAndWarp(x1),
                                           wrapAndWarp(O::add(x1, half.of(x1)))};
    };
    unsigned int i = 0;
    for (; i + L::N <= n; i += L::N)
    {
        const auto w = sums(L::loadu(phase0 + i));
        L::storeu(phase0 + i, w[0]);
        L::storeu(half0 + i, w[1]);
        if (pair)
        {
            L::storeu(phase1 + i, w[2]);
            L::storeu(half1 + i, w[3]);
        }
    }
    for (; i < n; ++i)
    {
        const auto w = sums(phase0[i]);
        phase0[i] = w[0];
        half0[i] = w[1];
        if (pair)
        {
            phase1[i] = w[2];
            half1[i] = w[3];
        }
    }
}

} // namespace elementwise

TWL_KERNELS_END
