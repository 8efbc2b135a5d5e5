#pragma once

#include <cstddef>

#include <immintrin.h>

#include "vector/kernels/shared/KernelNamespace.h"

// Lane traits of every 256-bit body: floating point in 256-bit vectors, for
// TWLAVX, TWLAVXFMA, TWLAVX2FMA and the kernels that TWLAVX512F keeps at 256
// bits. Two switches:
//   UseFMA   a product followed by an addition or subtraction is one fused
//            step (the translation unit is then compiled with FMA3);
//   UseAVX2  the table-index operations use 256-bit integer arithmetic and
//            the hardware gather. Without it (plain AVX, which has no 256-bit
//            integer arithmetic and no gather) index arithmetic runs on the
//            two 128-bit halves and table entries are fetched one scalar load
//            per lane.
// A member is compiled only where a kernel uses it and a discarded
// `if constexpr` branch is never instantiated, so the AVX and AVX-FMA
// translation units never contain an AVX2 or (for AVX) an FMA instruction.
// Integer kernels take IntLanes128 (Lanes128.h) without AVX2 and IntLanes256
// with it.

TWL_KERNELS_BEGIN

template <typename T, bool UseFMA, bool UseAVX2>
struct Lanes256;

template <bool UseFMA, bool UseAVX2>
struct Lanes256<float, UseFMA, UseAVX2>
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

    // a * b + c, a * b - c, c - a * b, each rounded once (UseFMA only).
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

    // ((u0 + u1) + (u2 + u3)) + ((u4 + u5) + (u6 + u7)): adjacent pairs
    // within each 128-bit half, then the two halves.
    static T hsum(V v)
    {
        const __m128 lo = _mm256_castps256_ps128(v);
        const __m128 hi = _mm256_extractf128_ps(v, 1);
        const __m128 pairs = _mm_hadd_ps(lo, hi);       // u0+u1, u2+u3, u4+u5, u6+u7
        const __m128 quads = _mm_hadd_ps(pairs, pairs); // (u0+u1)+(u2+u3), (u4+u5)+(u6+u7)
        return _mm_cvtss_f32(_mm_add_ss(quads, _mm_movehdup_ps(quads)));
    }

    // Interleaved complex values, (re, im) in lanes (2j, 2j + 1); no lane
    // ever crosses into another complex value.
    static V dupEven(V a) { return _mm256_moveldup_ps(a); }
    static V dupOdd(V a) { return _mm256_movehdup_ps(a); }
    static V swapPairs(V a) { return _mm256_permute_ps(a, 0xB1); }
    static V addSub(V a, V b) { return _mm256_addsub_ps(a, b); }

    // All-ones lanes where the comparison holds (false for NaN).
    static V cmpEq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    // Lanes in the opposite order: within each 128-bit half, then the halves.
    static V reverse(V a)
    {
        const V r = _mm256_permute_ps(a, _MM_SHUFFLE(0, 1, 2, 3));
        return _mm256_permute2f128_ps(r, r, 0x01);
    }
    // Lanes p[0], p[stride], p[2 stride], ...: any stride, negative included.
    static V loadStrided(const T* p, int stride)
    {
        const ptrdiff_t s = stride;
        return _mm256_setr_ps(p[0], p[s], p[2 * s], p[3 * s], p[4 * s], p[5 * s], p[6 * s], p[7 * s]);
    }

    // Table indices, one 32-bit integer per lane. A NaN or a value outside the
    // 32-bit range converts to INT_MIN.
    using I = __m256i;
    static I toIndex(V a) { return _mm256_cvttps_epi32(a); }
    static I setIndex(int k) { return _mm256_set1_epi32(k); }
    static I addIndex(I a, I b)
    {
        if constexpr (UseAVX2)
            return _mm256_add_epi32(a, b);
        else
            return halves(a, b, [](__m128i x, __m128i y) { return _mm_add_epi32(x, y); });
    }
    static I minIndex(I a, I b)
    {
        if constexpr (UseAVX2)
            return _mm256_min_epi32(a, b);
        else
            return halves(a, b, [](__m128i x, __m128i y) { return _mm_min_epi32(x, y); });
    }
    static I maxIndex(I a, I b)
    {
        if constexpr (UseAVX2)
            return _mm256_max_epi32(a, b);
        else
            return halves(a, b, [](__m128i x, __m128i y) { return _mm_max_epi32(x, y); });
    }
    // t[i] for each lane's index: reads exactly those entries (the gather has
    // every lane enabled).
    static V gather(const T* t, I i)
    {
        if constexpr (UseAVX2)
            return _mm256_i32gather_ps(t, i, 4);
        else
        {
            alignas(32) int k[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(k), i);
            return _mm256_setr_ps(t[k[0]], t[k[1]], t[k[2]], t[k[3]], t[k[4]], t[k[5]], t[k[6]], t[k[7]]);
        }
    }

private:
    // A 128-bit integer operation applied to both halves (AVX without AVX2).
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

template <bool UseFMA, bool UseAVX2>
struct Lanes256<double, UseFMA, UseAVX2>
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
    // N floats widened (exactly) to doubles, and N doubles rounded to floats,
    // unaligned: the same values as one-at-a-time conversions.
    static V loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static void storeFloats(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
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

    // (u0 + u1) + (u2 + u3)
    static T hsum(V v)
    {
        const __m128d lo = _mm256_castpd256_pd128(v);
        const __m128d hi = _mm256_extractf128_pd(v, 1);
        const __m128d pairs = _mm_hadd_pd(lo, hi); // u0+u1, u2+u3
        return _mm_cvtsd_f64(_mm_add_sd(pairs, _mm_unpackhi_pd(pairs, pairs)));
    }

    // Two interleaved complex values per vector, one in each 128-bit half.
    static V dupEven(V a) { return _mm256_movedup_pd(a); }
    static V dupOdd(V a) { return _mm256_permute_pd(a, 0xF); }
    static V swapPairs(V a) { return _mm256_permute_pd(a, 0x5); }
    static V addSub(V a, V b) { return _mm256_addsub_pd(a, b); }

    static V cmpEq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    // Lanes in the opposite order: pairs swapped within each half, then the halves.
    static V reverse(V a)
    {
        const V r = _mm256_permute_pd(a, 0x5);
        return _mm256_permute2f128_pd(r, r, 0x01);
    }
    static V loadStrided(const T* p, int stride)
    {
        const ptrdiff_t s = stride;
        return _mm256_setr_pd(p[0], p[s], p[2 * s], p[3 * s]);
    }

    // Indices of the four lanes in one 128-bit vector: plain SSE4.1 integer
    // arithmetic in every 256-bit variant.
    using I = __m128i;
    static I toIndex(V a) { return _mm256_cvttpd_epi32(a); }
    static I setIndex(int k) { return _mm_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm_max_epi32(a, b); }
    static V gather(const T* t, I i)
    {
        if constexpr (UseAVX2)
            return _mm256_i32gather_pd(t, i, 8);
        else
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

#ifdef __AVX2__
// 32-bit integer lanes in 256-bit vectors (AVX2 translation units only).
struct IntLanes256
{
    using V = __m256i;
    static constexpr unsigned N = 8;
    static constexpr unsigned Bytes = 32;

    static V load(const int* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static V loadu(const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(int* p, V v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static void storeu(int* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V set1(int x) { return _mm256_set1_epi32(x); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V mul(V a, V b) { return _mm256_mullo_epi32(a, b); }
};
#endif

TWL_KERNELS_END
