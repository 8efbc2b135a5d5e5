#pragma once

#include <cstddef>

#include <immintrin.h>

#include "vector/kernels/shared/KernelNamespace.h"

// Lane traits of the 128-bit variant: SSE up to SSE4.1, no fused multiply-add.
// Every arithmetic primitive exists for the vector type V and for the scalar T,
// so one generic formula serves the block loop and the remainder.

TWL_KERNELS_BEGIN

template <typename T>
struct Lanes128;

template <>
struct Lanes128<float>
{
    using T = float;
    using V = __m128;
    static constexpr unsigned N = 4;
    static constexpr unsigned Bytes = 16;
    static constexpr bool FMA = false;

    static V load(const T* p) { return _mm_load_ps(p); }
    static V loadu(const T* p) { return _mm_loadu_ps(p); }
    static void store(T* p, V v) { _mm_store_ps(p, v); }
    static void storeu(T* p, V v) { _mm_storeu_ps(p, v); }
    static V set1(T x) { return _mm_set1_ps(x); }

    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V andNot(V mask, V a) { return _mm_andnot_ps(mask, a); }
    static V bitXor(V a, V b) { return _mm_xor_ps(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
    static V bitOr(V a, V b) { return _mm_or_ps(a, b); }

    // Ordered comparisons: all-ones lanes where true, false with a NaN on either side.
    static V cmpGe(V a, V b) { return _mm_cmpge_ps(a, b); }
    // Lanes of ifTrue where the mask's sign bit is set, of ifFalse elsewhere.
    static V select(V mask, V ifTrue, V ifFalse) { return _mm_blendv_ps(ifFalse, ifTrue, mask); }
    // Exactly (a > b) ? a : b and (a < b) ? a : b, lane by lane: a NaN on
    // either side and two zeros of either sign give b.
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }

    // Roundings in a fixed direction whatever MXCSR's rounding mode; the
    // scalar forms use the same instruction so that blocks and remainder agree
    // under DAZ as well.
    static V floor(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return roundScalar<_MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC>(a); }
    static T trunc(T a) { return roundScalar<_MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC>(a); }
    static T nearest(T a) { return roundScalar<_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC>(a); }

    // Horizontal sum as an adjacent pairwise tree: (lane 2 + lane 3) + (lane 0 + lane 1).
    static T hsum(V v)
    {
        const V pairs = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtss_f32(_mm_add_ss(_mm_movehl_ps(pairs, pairs), pairs));
    }

    // Interleaved complex values, (re, im) in lanes (2j, 2j + 1).
    static V dupEven(V a) { return _mm_moveldup_ps(a); }
    static V dupOdd(V a) { return _mm_movehdup_ps(a); }
    static V swapPairs(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)); }
    // a - b in even lanes, a + b in odd lanes.
    static V addSub(V a, V b) { return _mm_addsub_ps(a, b); }

    // All-ones lanes where the comparison holds (false for NaN).
    static V cmpEq(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V reverse(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); }
    // Lanes p[0], p[stride], p[2 stride], ...: any stride, negative included.
    static V loadStrided(const T* p, int stride)
    {
        const ptrdiff_t s = stride;
        return _mm_setr_ps(p[0], p[s], p[2 * s], p[3 * s]);
    }

    // Table indices, one 32-bit integer per lane. A NaN or a value outside the
    // 32-bit range converts to INT_MIN.
    using I = __m128i;
    static I toIndex(V a) { return _mm_cvttps_epi32(a); }
    static I setIndex(int k) { return _mm_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm_max_epi32(a, b); }
    // t[i] for each lane's index: one scalar load per lane (no gather here).
    static V gather(const T* t, I i)
    {
        return _mm_setr_ps(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                           t[_mm_extract_epi32(i, 3)]);
    }

private:
    template <int Mode>
    static T roundScalar(T a)
    {
        const V s = _mm_set_ss(a);
        return _mm_cvtss_f32(_mm_round_ss(s, s, Mode));
    }
};

template <>
struct Lanes128<double>
{
    using T = double;
    using V = __m128d;
    static constexpr unsigned N = 2;
    static constexpr unsigned Bytes = 16;
    static constexpr bool FMA = false;

    static V load(const T* p) { return _mm_load_pd(p); }
    static V loadu(const T* p) { return _mm_loadu_pd(p); }
    static void store(T* p, V v) { _mm_store_pd(p, v); }
    static void storeu(T* p, V v) { _mm_storeu_pd(p, v); }
    // N floats widened (exactly) to doubles, and N doubles rounded to floats,
    // unaligned: the same values as one-at-a-time conversions.
    static V loadFloats(const float* p) { return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))); }
    static void storeFloats(float* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v))); }
    static V set1(T x) { return _mm_set1_pd(x); }

    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V andNot(V mask, V a) { return _mm_andnot_pd(mask, a); }
    static V bitXor(V a, V b) { return _mm_xor_pd(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_pd(a, b); }
    static V bitOr(V a, V b) { return _mm_or_pd(a, b); }

    static V cmpGe(V a, V b) { return _mm_cmpge_pd(a, b); }
    static V select(V mask, V ifTrue, V ifFalse) { return _mm_blendv_pd(ifFalse, ifTrue, mask); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }

    static V floor(V a) { return _mm_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return roundScalar<_MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC>(a); }
    static T trunc(T a) { return roundScalar<_MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC>(a); }
    static T nearest(T a) { return roundScalar<_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC>(a); }

    // lane 0 + lane 1
    static T hsum(V v) { return _mm_cvtsd_f64(_mm_add_sd(_mm_unpackhi_pd(v, v), v)); }

    // One interleaved complex value per vector.
    static V dupEven(V a) { return _mm_movedup_pd(a); }
    static V dupOdd(V a) { return _mm_unpackhi_pd(a, a); }
    static V swapPairs(V a) { return _mm_shuffle_pd(a, a, 1); }
    static V addSub(V a, V b) { return _mm_addsub_pd(a, b); }

    static V cmpEq(V a, V b) { return _mm_cmpeq_pd(a, b); }
    static V reverse(V a) { return _mm_shuffle_pd(a, a, 1); }
    static V loadStrided(const T* p, int stride) { return _mm_setr_pd(p[0], p[stride]); }

    // Indices in the low two 32-bit lanes.
    using I = __m128i;
    static I toIndex(V a) { return _mm_cvttpd_epi32(a); }
    static I setIndex(int k) { return _mm_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm_max_epi32(a, b); }
    static V gather(const T* t, I i) { return _mm_setr_pd(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)]); }

private:
    template <int Mode>
    static T roundScalar(T a)
    {
        const V s = _mm_set_sd(a);
        return _mm_cvtsd_f64(_mm_round_sd(s, s, Mode));
    }
};

// 32-bit integer lanes in 128-bit vectors (SSE4.1 brings the low multiply).
struct IntLanes128
{
    using V = __m128i;
    static constexpr unsigned N = 4;
    static constexpr unsigned Bytes = 16;

    static V load(const int* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static V loadu(const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(int* p, V v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static void storeu(int* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V set1(int x) { return _mm_set1_epi32(x); }
    static V add(V a, V b) { return _mm_add_epi32(a, b); }
    static V mul(V a, V b) { return _mm_mullo_epi32(a, b); }
};

TWL_KERNELS_END
