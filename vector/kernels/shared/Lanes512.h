#pragma once

#include <immintrin.h>

#include "vector/kernels/shared/KernelNamespace.h"
#include "vector/kernels/shared/Lanes256.h"

// Lane traits of the 512-bit bodies: AVX-512 Foundation with fused
// multiply-add. Comparisons give mask registers and selections blend under a
// mask. Foundation has no floating-point AND/XOR (those are DQ), so the bit
// operations run on the integer forms; the bits are the same. Horizontal sums
// first fold the upper 256 bits onto the lower ones lane by lane, then sum
// those eight (or four) lanes like the 256-bit traits (with FMA and AVX2,
// both of which an AVX-512F variant has).

TWL_KERNELS_BEGIN

template <typename T>
struct Lanes512;

template <>
struct Lanes512<float>
{
    using T = float;
    using V = __m512;
    using Mask = __mmask16;
    using Half = Lanes256<float, true, true>;
    static constexpr unsigned N = 16;
    static constexpr unsigned Bytes = 64;
    static constexpr bool FMA = true;

    static V load(const T* p) { return _mm512_load_ps(p); }
    static V loadu(const T* p) { return _mm512_loadu_ps(p); }
    static void store(T* p, V v) { _mm512_store_ps(p, v); }
    static void storeu(T* p, V v) { _mm512_storeu_ps(p, v); }
    static V set1(T x) { return _mm512_set1_ps(x); }

    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V div(V a, V b) { return _mm512_div_ps(a, b); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm512_fmsub_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_ps(a, b, c); }
    static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_ps(a, b, c); }

    static V andNot(V mask, V a) { return bits(_mm512_andnot_si512(bits(mask), bits(a))); }
    static V bitXor(V a, V b) { return bits(_mm512_xor_si512(bits(a), bits(b))); }
    static V bitAnd(V a, V b) { return bits(_mm512_and_si512(bits(a), bits(b))); }
    static V bitOr(V a, V b) { return bits(_mm512_or_si512(bits(a), bits(b))); }

    static Mask cmpGe(V a, V b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
    static V select(Mask m, V ifTrue, V ifFalse) { return _mm512_mask_blend_ps(m, ifFalse, ifTrue); }
    static V max(V a, V b) { return _mm512_max_ps(a, b); }
    static V min(V a, V b) { return _mm512_min_ps(a, b); }

    static V floor(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return Half::floor(a); }
    static T trunc(T a) { return Half::trunc(a); }
    static T nearest(T a) { return Half::nearest(a); }

    // y_l = u_l + u_(l+8), then the 256-bit tree over y.
    static T hsum(V v) { return Half::hsum(_mm256_add_ps(lower(v), upper(v))); }

    static Mask cmpEq(V a, V b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }

    // Table indices, one 32-bit integer per lane; a NaN or a value outside the
    // 32-bit range converts to INT_MIN. The gather has every lane enabled and
    // reads exactly the indexed entries.
    using I = __m512i;
    static I toIndex(V a) { return _mm512_cvttps_epi32(a); }
    static I setIndex(int k) { return _mm512_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm512_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm512_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm512_max_epi32(a, b); }
    static V gather(const T* t, I i) { return _mm512_i32gather_ps(i, t, 4); }

    static __m256 lower(V v) { return _mm512_castps512_ps256(v); }
    static __m256 upper(V v)
    {
        return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
    }

private:
    static __m512i bits(V v) { return _mm512_castps_si512(v); }
    static V bits(__m512i v) { return _mm512_castsi512_ps(v); }
};

template <>
struct Lanes512<double>
{
    using T = double;
    using V = __m512d;
    using Mask = __mmask8;
    using Half = Lanes256<double, true, true>;
    static constexpr unsigned N = 8;
    static constexpr unsigned Bytes = 64;
    static constexpr bool FMA = true;

    static V load(const T* p) { return _mm512_load_pd(p); }
    static V loadu(const T* p) { return _mm512_loadu_pd(p); }
    static void store(T* p, V v) { _mm512_store_pd(p, v); }
    static void storeu(T* p, V v) { _mm512_storeu_pd(p, v); }
    // N floats widened (exactly) to doubles, and N doubles rounded to floats,
    // unaligned: the same values as one-at-a-time conversions.
    static V loadFloats(const float* p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
    static void storeFloats(float* p, V v) { _mm256_storeu_ps(p, _mm512_cvtpd_ps(v)); }
    static V set1(T x) { return _mm512_set1_pd(x); }

    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V div(V a, V b) { return _mm512_div_pd(a, b); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static V fmsub(V a, V b, V c) { return _mm512_fmsub_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
    static V fmaddsub(V a, V b, V c) { return _mm512_fmaddsub_pd(a, b, c); }

    static V andNot(V mask, V a) { return bits(_mm512_andnot_si512(bits(mask), bits(a))); }
    static V bitXor(V a, V b) { return bits(_mm512_xor_si512(bits(a), bits(b))); }
    static V bitAnd(V a, V b) { return bits(_mm512_and_si512(bits(a), bits(b))); }
    static V bitOr(V a, V b) { return bits(_mm512_or_si512(bits(a), bits(b))); }

    static Mask cmpGe(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    static V select(Mask m, V ifTrue, V ifFalse) { return _mm512_mask_blend_pd(m, ifFalse, ifTrue); }
    static V max(V a, V b) { return _mm512_max_pd(a, b); }
    static V min(V a, V b) { return _mm512_min_pd(a, b); }

    static V floor(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static V nearest(V a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static T floor(T a) { return Half::floor(a); }
    static T trunc(T a) { return Half::trunc(a); }
    static T nearest(T a) { return Half::nearest(a); }

    // y_l = u_l + u_(l+4), then (y0 + y1) + (y2 + y3).
    static T hsum(V v) { return Half::hsum(_mm256_add_pd(lower(v), upper(v))); }

    static Mask cmpEq(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }

    // Indices of the eight lanes in one 256-bit vector.
    using I = __m256i;
    static I toIndex(V a) { return _mm512_cvttpd_epi32(a); }
    static I setIndex(int k) { return _mm256_set1_epi32(k); }
    static I addIndex(I a, I b) { return _mm256_add_epi32(a, b); }
    static I minIndex(I a, I b) { return _mm256_min_epi32(a, b); }
    static I maxIndex(I a, I b) { return _mm256_max_epi32(a, b); }
    static V gather(const T* t, I i) { return _mm512_i32gather_pd(i, t, 8); }

    static __m256d lower(V v) { return _mm512_castpd512_pd256(v); }
    static __m256d upper(V v) { return _mm512_extractf64x4_pd(v, 1); }

private:
    static __m512i bits(V v) { return _mm512_castpd_si512(v); }
    static V bits(__m512i v) { return _mm512_castsi512_pd(v); }
};

TWL_KERNELS_END
