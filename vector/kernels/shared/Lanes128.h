#pragma once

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
    static V set1(T x) { return _mm_set1_pd(x); }

    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V andNot(V mask, V a) { return _mm_andnot_pd(mask, a); }
    static V bitXor(V a, V b) { return _mm_xor_pd(a, b); }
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
