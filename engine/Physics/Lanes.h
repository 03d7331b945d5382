#pragma once
// The physics kernels' one SIMD layer: Lanes<4> (SSE2, every x86-64 CPU) and Lanes<8> (AVX2),
// the same few operations over 4 or 8 lanes of float and of int32, so that a kernel is written
// once over its lanes and built at both widths. Each operation is the one IEEE instruction its
// name says, lane by lane: a kernel gives the same bits at either width as scalar code doing
// the same operations in the same order. Nothing here multiplies and adds in one step, and the
// physics module is built with -ffp-contract=off, so the compiler does not fuse them either.
//
// Masks are lanes of all ones (true) or all zeros, as the compares give them. Min and Max are
// the instructions' own: Min(a, b) is a < b ? a : b and Max(a, b) is a > b ? a : b, so a NaN in
// either gives b. Loads and stores are unaligned.
//
// Lanes<8>'s operations are built for AVX2, and so must be every function that calls them:
// define such functions between SHARD_LANES_AVX2_BEGIN and SHARD_LANES_AVX2_END (every function
// defined there is built for AVX2, lambdas and templates included), and call them only where
// Engine::HotLoop::Avx2() holds. Any thread.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/Math/HotLoop.h"

#define SHARD_LANES_INLINE __attribute__((always_inline)) static inline

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
#if defined(__clang__)
#define SHARD_LANES_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define SHARD_LANES_AVX2_END _Pragma("clang attribute pop")
#else
#define SHARD_LANES_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define SHARD_LANES_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

namespace Engine::detail {

template <int N>
struct Lanes;

#if defined(__SSE2__)
template <>
struct Lanes<4> {
  static constexpr int kCount = 4;
  static constexpr int kAllSet = 0xF;  // MoveMask with every lane set
  using F = __m128;
  using I = __m128i;

  SHARD_LANES_INLINE F Zero() { return _mm_setzero_ps(); }
  SHARD_LANES_INLINE F Set(float v) { return _mm_set1_ps(v); }
  SHARD_LANES_INLINE F Load(const float* p) { return _mm_loadu_ps(p); }
  SHARD_LANES_INLINE void Store(float* p, F v) { _mm_storeu_ps(p, v); }
  SHARD_LANES_INLINE F Add(F a, F b) { return _mm_add_ps(a, b); }
  SHARD_LANES_INLINE F Sub(F a, F b) { return _mm_sub_ps(a, b); }
  SHARD_LANES_INLINE F Mul(F a, F b) { return _mm_mul_ps(a, b); }
  SHARD_LANES_INLINE F Div(F a, F b) { return _mm_div_ps(a, b); }
  SHARD_LANES_INLINE F Sqrt(F a) { return _mm_sqrt_ps(a); }
  SHARD_LANES_INLINE F Min(F a, F b) { return _mm_min_ps(a, b); }
  SHARD_LANES_INLINE F Max(F a, F b) { return _mm_max_ps(a, b); }
  SHARD_LANES_INLINE F And(F a, F b) { return _mm_and_ps(a, b); }
  SHARD_LANES_INLINE F Or(F a, F b) { return _mm_or_ps(a, b); }
  SHARD_LANES_INLINE F Xor(F a, F b) { return _mm_xor_ps(a, b); }
  SHARD_LANES_INLINE F AndNot(F mask, F b) { return _mm_andnot_ps(mask, b); }  // ~mask & b
  SHARD_LANES_INLINE F Gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
  SHARD_LANES_INLINE F Lt(F a, F b) { return _mm_cmplt_ps(a, b); }
  SHARD_LANES_INLINE F Ge(F a, F b) { return _mm_cmpge_ps(a, b); }
  SHARD_LANES_INLINE F Le(F a, F b) { return _mm_cmple_ps(a, b); }
  SHARD_LANES_INLINE F Eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
  SHARD_LANES_INLINE F Neq(F a, F b) { return _mm_cmpneq_ps(a, b); }  // true where unordered
  SHARD_LANES_INLINE F Select(F mask, F a, F b) {                     // mask ? a : b
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }
  SHARD_LANES_INLINE int MoveMask(F mask) { return _mm_movemask_ps(mask); }

  SHARD_LANES_INLINE I SetI(int32_t v) { return _mm_set1_epi32(v); }
  SHARD_LANES_INLINE I Iota() { return _mm_setr_epi32(0, 1, 2, 3); }  // lane k holds k
  // All ones but in lane 0.
  SHARD_LANES_INLINE I AllButFirst() { return _mm_setr_epi32(0, -1, -1, -1); }
  SHARD_LANES_INLINE I LoadI(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  SHARD_LANES_INLINE void StoreI(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  SHARD_LANES_INLINE I AddI(I a, I b) { return _mm_add_epi32(a, b); }
  SHARD_LANES_INLINE I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
  SHARD_LANES_INLINE I AndI(I a, I b) { return _mm_and_si128(a, b); }
  SHARD_LANES_INLINE I OrI(I a, I b) { return _mm_or_si128(a, b); }
  SHARD_LANES_INLINE I XorI(I a, I b) { return _mm_xor_si128(a, b); }
  SHARD_LANES_INLINE I EqI(I a, I b) { return _mm_cmpeq_epi32(a, b); }
  SHARD_LANES_INLINE I GtI(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  SHARD_LANES_INLINE I SelectI(I mask, I a, I b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // SSE2 has no integer min and max: a compare and a select give the same lanes.
  SHARD_LANES_INLINE I MinI(I a, I b) { return SelectI(_mm_cmplt_epi32(a, b), a, b); }
  SHARD_LANES_INLINE I MaxI(I a, I b) { return SelectI(_mm_cmpgt_epi32(a, b), a, b); }
  SHARD_LANES_INLINE I Truncate(F a) { return _mm_cvttps_epi32(a); }  // toward zero
  SHARD_LANES_INLINE F AsF(I a) { return _mm_castsi128_ps(a); }
  SHARD_LANES_INLINE I AsI(F a) { return _mm_castps_si128(a); }
  // Lane k of `now` moved to lane k + 1, with lane 0 from the last lane of `before`.
  SHARD_LANES_INLINE I ShiftIn(I before, I now) {
    return _mm_or_si128(_mm_slli_si128(now, 4), _mm_srli_si128(before, 12));
  }

  // Lane k gets the first three of the four floats at p + k * stride (bytes).
  SHARD_LANES_INLINE void LoadStrided3(const float* p, size_t stride, F& x, F& y, F& z) {
    const char* b = reinterpret_cast<const char*>(p);
    x = _mm_loadu_ps(reinterpret_cast<const float*>(b));
    y = _mm_loadu_ps(reinterpret_cast<const float*>(b + stride));
    z = _mm_loadu_ps(reinterpret_cast<const float*>(b + 2 * stride));
    F w = _mm_loadu_ps(reinterpret_cast<const float*>(b + 3 * stride));
    _MM_TRANSPOSE4_PS(x, y, z, w);
  }
  // Stores lane k of rows 0 .. 7 as eight floats at p + k * stride (bytes).
  SHARD_LANES_INLINE void StoreColumns8(const F (&rows)[8], float* p, size_t stride) {
    F a0 = rows[0], a1 = rows[1], a2 = rows[2], a3 = rows[3];
    F b0 = rows[4], b1 = rows[5], b2 = rows[6], b3 = rows[7];
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    char* b = reinterpret_cast<char*>(p);
    const F front[4] = {a0, a1, a2, a3};
    const F back[4] = {b0, b1, b2, b3};
    for (size_t k = 0; k < 4; ++k) {
      _mm_storeu_ps(reinterpret_cast<float*>(b + k * stride), front[k]);
      _mm_storeu_ps(reinterpret_cast<float*>(b + k * stride) + 4, back[k]);
    }
  }
};
#endif

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
SHARD_LANES_AVX2_BEGIN
template <>
struct Lanes<8> {
  static constexpr int kCount = 8;
  static constexpr int kAllSet = 0xFF;
  using F = __m256;
  using I = __m256i;

  SHARD_LANES_INLINE F Zero() { return _mm256_setzero_ps(); }
  SHARD_LANES_INLINE F Set(float v) { return _mm256_set1_ps(v); }
  SHARD_LANES_INLINE F Load(const float* p) { return _mm256_loadu_ps(p); }
  SHARD_LANES_INLINE void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
  SHARD_LANES_INLINE F Add(F a, F b) { return _mm256_add_ps(a, b); }
  SHARD_LANES_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
  SHARD_LANES_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
  SHARD_LANES_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
  SHARD_LANES_INLINE F Sqrt(F a) { return _mm256_sqrt_ps(a); }
  SHARD_LANES_INLINE F Min(F a, F b) { return _mm256_min_ps(a, b); }
  SHARD_LANES_INLINE F Max(F a, F b) { return _mm256_max_ps(a, b); }
  SHARD_LANES_INLINE F And(F a, F b) { return _mm256_and_ps(a, b); }
  SHARD_LANES_INLINE F Or(F a, F b) { return _mm256_or_ps(a, b); }
  SHARD_LANES_INLINE F Xor(F a, F b) { return _mm256_xor_ps(a, b); }
  SHARD_LANES_INLINE F AndNot(F mask, F b) { return _mm256_andnot_ps(mask, b); }
  SHARD_LANES_INLINE F Gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  SHARD_LANES_INLINE F Lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  SHARD_LANES_INLINE F Ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  SHARD_LANES_INLINE F Le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  SHARD_LANES_INLINE F Eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  SHARD_LANES_INLINE F Neq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
  SHARD_LANES_INLINE F Select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
  SHARD_LANES_INLINE int MoveMask(F mask) { return _mm256_movemask_ps(mask); }

  SHARD_LANES_INLINE I SetI(int32_t v) { return _mm256_set1_epi32(v); }
  SHARD_LANES_INLINE I Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  SHARD_LANES_INLINE I AllButFirst() { return _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1); }
  SHARD_LANES_INLINE I LoadI(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  SHARD_LANES_INLINE void StoreI(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  SHARD_LANES_INLINE I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
  SHARD_LANES_INLINE I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
  SHARD_LANES_INLINE I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  SHARD_LANES_INLINE I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  SHARD_LANES_INLINE I XorI(I a, I b) { return _mm256_xor_si256(a, b); }
  SHARD_LANES_INLINE I EqI(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  SHARD_LANES_INLINE I GtI(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  SHARD_LANES_INLINE I SelectI(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
  SHARD_LANES_INLINE I MinI(I a, I b) { return _mm256_min_epi32(a, b); }
  SHARD_LANES_INLINE I MaxI(I a, I b) { return _mm256_max_epi32(a, b); }
  SHARD_LANES_INLINE I Truncate(F a) { return _mm256_cvttps_epi32(a); }
  SHARD_LANES_INLINE F AsF(I a) { return _mm256_castsi256_ps(a); }
  SHARD_LANES_INLINE I AsI(F a) { return _mm256_castps_si256(a); }
  SHARD_LANES_INLINE I ShiftIn(I before, I now) {
    const I up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(now, up),
                              _mm256_permutevar8x32_epi32(before, up), 0x01);
  }

  SHARD_LANES_INLINE void LoadStrided3(const float* p, size_t stride, F& x, F& y, F& z) {
    const char* b = reinterpret_cast<const char*>(p);
    __m128 a[8];
    for (size_t k = 0; k < 8; ++k)
      a[k] = _mm_loadu_ps(reinterpret_cast<const float*>(b + k * stride));
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
    _MM_TRANSPOSE4_PS(a[4], a[5], a[6], a[7]);
    x = _mm256_set_m128(a[4], a[0]);
    y = _mm256_set_m128(a[5], a[1]);
    z = _mm256_set_m128(a[6], a[2]);
  }
  SHARD_LANES_INLINE void StoreColumns8(const F (&rows)[8], float* p, size_t stride) {
    const F t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const F t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    const F t4 = _mm256_unpacklo_ps(rows[4], rows[5]), t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
    const F t6 = _mm256_unpacklo_ps(rows[6], rows[7]), t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
    const F u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const F u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const F u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const F u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const F u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const F u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const F u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const F u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    const F columns[8] = {
        _mm256_permute2f128_ps(u0, u4, 0x20), _mm256_permute2f128_ps(u1, u5, 0x20),
        _mm256_permute2f128_ps(u2, u6, 0x20), _mm256_permute2f128_ps(u3, u7, 0x20),
        _mm256_permute2f128_ps(u0, u4, 0x31), _mm256_permute2f128_ps(u1, u5, 0x31),
        _mm256_permute2f128_ps(u2, u6, 0x31), _mm256_permute2f128_ps(u3, u7, 0x31)};
    char* b = reinterpret_cast<char*>(p);
    for (size_t k = 0; k < 8; ++k)
      _mm256_storeu_ps(reinterpret_cast<float*>(b + k * stride), columns[k]);
  }
};
SHARD_LANES_AVX2_END
#endif

}  // namespace Engine::detail
