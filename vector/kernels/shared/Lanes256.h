#pragma once

#include <cstddef>

#include <immintrin.h>

#include "vector/kernels/shared/KernelNamespace.h"

// Lane traits of the 256-bit AVX variants: floating point in 256-bit vectors,
// with or without FMA3 (the template switch UseFMA). AVX has no 256-bit
// integer arithmetic, so integer kernels use IntLanes128 (Lanes128.h), which
// is VEX-encoded in these translation units. The fused primitives are only
// instantiated where Ops<L> asks for them, that is with UseFMA true, so the
// translation unit without -mfma never sees an FMA instruction.

TWL_KERNELS_BEGIN

template <typename T, bool UseFMA>
struct Lanes256;

template <bool UseFMA>
struct Lanes256<float, UseFMA>
{
    using T = float;
    using V = __m256;
    static constexpr unsigned N = 8;
    static constexpr unsigned Bytes = 32;
    static constexpr bool FMA = UseFMA;

    static V load(const T* p) { return _mm256_load_ps(p); }
    static V loadu(const T* p) { return _mm256_loadu_ps(p); }
    static void store(T* p, V v) { _mm256_store_ps(p, v); }
    static void storeu(T* p, V v) { _mm256_storeu_ps(p, v); }
    static V set1(T x) { return _mm256_set1_ps(x); }

    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V andNot(V mask, V a) { return _mm256_andnot_ps(mask, a); }
    static V bitXor(V a, V b) { return _mm256_xor_ps(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_ps(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_ps(a, b); }

    // a * b + c, a * b - c, c - a * b, each rounded once.
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
    // a * b - c in even lanes, a * b + c in odd lanes, rounded once.
    static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_ps(a, b, c); }

    // Ordered, non-signalling: false with a NaN on either side.
    static V cmpGe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static V select(V mask, V ifTrue, V ifFalse) { return _mm256_blendv_ps(ifFalse, ifTrue, mask); }
    // (a > b) ? a : b and (a < b) ? a : b, lane by lane.
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V min(V a, V b) { return _mm256_min_ps(a, b); }

    static V floor(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return roundScalar<_MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC>(a); }
    static T trunc(T a) { return roundScalar<_MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC>(a); }
    static T nearest(T a) { return roundScalar<_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC>(a); }

    // ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
    static T hsum(V v)
    {
        const __m128 pairs = _mm_hadd_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        const __m128 quads = _mm_hadd_ps(pairs, pairs);
        return _mm_cvtss_f32(_mm_add_ss(quads, _mm_movehdup_ps(quads)));
    }

    // Interleaved complex values, (re, im) in lanes (2j, 2j + 1); no lane
    // ever crosses into another complex value.
    static V dupEven(V a) { return _mm256_moveldup_ps(a); }
    static V dupOdd(V a) { return _mm256_movehdup_ps(a); }
    static V swapPairs(V a) { return _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static V addSub(V a, V b) { return _mm256_addsub_ps(a, b); }

    static V cmpEq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V reverse(V a) { return _mm256_permute_ps(_mm256_permute2f128_ps(a, a, 1), _MM_SHUFFLE(0, 1, 2, 3)); }
    static V loadStrided(const T* p, int stride)
    {
        const ptrdiff_t s = stride;
        return _mm256_setr_ps(p[0], p[s], p[2 * s], p[3 * s], p[4 * s], p[5 * s], p[6 * s], p[7 * s]);
    }

    // Table indices, one 32-bit integer per lane (a NaN or a value outside
    // the 32-bit range converts to INT_MIN). AVX has no 256-bit integer
    // arithmetic: index arithmetic runs on the two 128-bit halves.
    using I = __m256i;
    static I toIndex(V a) { return _mm256_cvttps_epi32(a); }
    static I setIndex(int k) { return _mm256_set1_epi32(k); }
    static I addIndex(I a, I b)
    {
        return halves(a, b, [](__m128i x, __m128i y) { return _mm_add_epi32(x, y); });
    }
    static I minIndex(I a, I b)
    {
        return halves(a, b, [](__m128i x, __m128i y) { return _mm_min_epi32(x, y); });
    }
    static I maxIndex(I a, I b)
    {
        return halves(a, b, [](__m128i x, __m128i y) { return _mm_max_epi32(x, y); });
    }
    // t[i] for each lane's index: one scalar load per lane (no gather in AVX).
    static V gather(const T* t, I i)
    {
        alignas(32) int k[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(k), i);
        return _mm256_setr_ps(t[k[0]], t[k[1]], t[k[2]], t[k[3]], t[k[4]], t[k[5]], t[k[6]], t[k[7]]);
    }

private:
    template <class F>
    static I halves(I a, I b, F f)
    {
        const __m128i lo = f(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b));
        const __m128i hi = f(_mm256_extractf128_si256(a, 1), _mm256_extractf128_si256(b, 1));
        return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }

    template <int Mode>
    static T roundScalar(T a)
    {
        const __m128 s = _mm_set_ss(a);
        return _mm_cvtss_f32(_mm_round_ss(s, s, Mode));
    }
};

template <bool UseFMA>
struct Lanes256<double, UseFMA>
{
    using T = double;
    using V = __m256d;
    static constexpr unsigned N = 4;
    static constexpr unsigned Bytes = 32;
    static constexpr bool FMA = UseFMA;

    static V load(const T* p) { return _mm256_load_pd(p); }
    static V loadu(const T* p) { return _mm256_loadu_pd(p); }
    static void store(T* p, V v) { _mm256_store_pd(p, v); }
    static void storeu(T* p, V v) { _mm256_storeu_pd(p, v); }
    static V set1(T x) { return _mm256_set1_pd(x); }

    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static V andNot(V mask, V a) { return _mm256_andnot_pd(mask, a); }
    static V bitXor(V a, V b) { return _mm256_xor_pd(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_pd(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_pd(a, b); }

    static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
    static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_pd(a, b, c); }

    static V cmpGe(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static V select(V mask, V ifTrue, V ifFalse) { return _mm256_blendv_pd(ifFalse, ifTrue, mask); }
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); }

    static V floor(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return roundScalar<_MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC>(a); }
    static T trunc(T a) { return roundScalar<_MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC>(a); }
    static T nearest(T a) { return roundScalar<_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC>(a); }

    // (l0 + l1) + (l2 + l3).
    static T hsum(V v)
    {
        const __m128d pairs = _mm_hadd_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
        return _mm_cvtsd_f64(_mm_hadd_pd(pairs, pairs));
    }

    // Two interleaved complex values per vector, one in each 128-bit half.
    static V dupEven(V a) { return _mm256_movedup_pd(a); }
    static V dupOdd(V a) { return _mm256_permute_pd(a, 0xF); }
    static V swapPairs(V a) { return _mm256_permute_pd(a, 0x5); }
    static V addSub(V a, V b) { return _mm256_addsub_pd(a, b); }

    static V cmpEq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static V reverse(V a) { return _mm256_permute_pd(_mm256_permute2f128_pd(a, a, 1), 0x5); }
    static V loadStrided(const T* p, int stride)
    {
        const ptrdiff_t s = stride;
        return _mm256_setr_pd(p[0], p[s], p[2 * s], p[3 * s]);
    }

    // Four indices in one 128-bit integer vector.
    using I = __m128i;
    static I toIndex(V a) { return _mm256_cvttpd_epi32(a); }
    static I setIndex(int k) { return _mm_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm_max_epi32(a, b); }
    static V gather(const T* t, I i)
    {
        return _mm256_setr_pd(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                              t[_mm_extract_epi32(i, 3)]);
    }

private:
    template <int Mode>
    static T roundScalar(T a)
    {
        const __m128d s = _mm_set_sd(a);
        return _mm_cvtsd_f64(_mm_round_sd(s, s, Mode));
    }
};

TWL_KERNELS_END
