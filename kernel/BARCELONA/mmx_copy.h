// The BARCELONA B-side GEMM packing copies: every value (8 bytes of a
// double, 4 of a float) moves through the 64-bit MMX registers (the integer unit, so no value is
// touched by a floating-point operation and NaN payloads survive). MMX
// shares its registers with the x87 unit: each copy clears the MMX state
// with EMMS on entry and before it returns, so the caller (and the x87 sum
// of the norm) finds the x87 stack empty.
//
// The layout is that of the shared copies (kernel/shared/gemm_copy.h): a
// block of w lines is floor(w / 4) panels of 4, then one of 2 if w & 2, then
// one of 1 if w & 1, back to back; inside a panel of width v the v values of
// one step side by side, the steps in increasing order.
#pragma once
#include <cstdint>
#include <mmintrin.h>

#include "kernel/shared/simd/amd_prefetch.h"

namespace TESMIRA_KNS {
namespace barcelona {

using i64 = std::int64_t;

// N values of T (8 bytes: MOVQ, 4 bytes: MOVD) s0..s(N-1) to d[0..N-1]
// through mm0..mm(N-1).
#define TK_MMX_MOVE4(M)                                                        \
  __asm__ volatile(M " %1, %%mm0\n\t" M " %2, %%mm1\n\t" M " %3, %%mm2\n\t" M " %4, %%mm3\n\t" \
                   M " %%mm0, %0\n\t" M " %%mm1, %5\n\t" M " %%mm2, %6\n\t" M " %%mm3, %7" \
                   : "=m"(d[0])                                                \
                   : "m"(*s0), "m"(*s1), "m"(*s2), "m"(*s3), "m"(d[1]), "m"(d[2]), "m"(d[3]) \
                   : "memory", "mm0", "mm1", "mm2", "mm3")
#define TK_MMX_MOVE2(M)                                                        \
  __asm__ volatile(M " %1, %%mm0\n\t" M " %2, %%mm1\n\t" M " %%mm0, %0\n\t" M " %%mm1, %3" \
                   : "=m"(d[0])                                                \
                   : "m"(*s0), "m"(*s1), "m"(d[1])                             \
                   : "memory", "mm0", "mm1")
#define TK_MMX_MOVE1(M) \
  __asm__ volatile(M " %1, %%mm0\n\t" M " %%mm0, %0" : "=m"(d[0]) : "m"(*s0) : "memory", "mm0")
template <int N, class T>
__attribute__((always_inline)) inline void mmx_move(T* d, const T* s0, const T* s1 = nullptr,
                                                    const T* s2 = nullptr, const T* s3 = nullptr) {
  static_assert(sizeof(T) == 8 || sizeof(T) == 4);
  if constexpr (sizeof(T) == 8) {
    if constexpr (N == 4) TK_MMX_MOVE4("movq");
    else if constexpr (N == 2) TK_MMX_MOVE2("movq");
    else TK_MMX_MOVE1("movq");
  } else {
    if constexpr (N == 4) TK_MMX_MOVE4("movd");
    else if constexpr (N == 2) TK_MMX_MOVE2("movd");
    else TK_MMX_MOVE1("movd");
  }
}
#undef TK_MMX_MOVE4
#undef TK_MMX_MOVE2
#undef TK_MMX_MOVE1

__attribute__((always_inline)) inline void mmx_clear() {
  _mm_empty();
}

// Each source column one line (line j at step l: a[l + j * lda]). Groups of
// four columns: every step's four values side by side, the columns
// prefetched 16 elements ahead and the buffer 52 and 60 elements ahead once
// per four steps; then the pair and the single column.
template <class T>
inline int ncopy_mmx(i64 k, i64 width, const T* a, i64 lda, T* b) {
  constexpr i64 E = 16;
  mmx_clear();
  i64 j = 0;
  for (; j + 4 <= width; j += 4) {
    const T* c0 = a + j * lda;
    const T* c1 = c0 + lda;
    const T* c2 = c1 + lda;
    const T* c3 = c2 + lda;
    for (i64 l = 0; l < k; ++l, b += 4) {
      if ((l & 3) == 0) {
        simd::prefetch_amd(c0 + l + E), simd::prefetch_amd(c1 + l + E);
        simd::prefetch_amd(c2 + l + E), simd::prefetch_amd(c3 + l + E);
        simd::prefetchw_amd(b + 52), simd::prefetchw_amd(b + 60);
      }
      mmx_move<4>(b, c0 + l, c1 + l, c2 + l, c3 + l);
    }
  }
  if (width & 2) {
    const T* c0 = a + j * lda;
    const T* c1 = c0 + lda;
    for (i64 l = 0; l < k; ++l, b += 2) {
      if ((l & 3) == 0) {
        simd::prefetch_amd(c0 + l + E), simd::prefetch_amd(c1 + l + E);
        simd::prefetchw_amd(b + 52);
      }
      mmx_move<2>(b, c0 + l, c1 + l);
    }
    j += 2;
  }
  if (width & 1) {
    const T* c0 = a + j * lda;
    for (i64 l = 0; l < k; ++l) mmx_move<1>(b + l, c0 + l);
  }
  mmx_clear();
  return 0;
}

// Each source column one step (line j at step l: a[j + l * lda]): step by
// step, the four values of every 4-line panel, then the pair and the single
// line into their tail panels, whose starts are fixed before the loop; the
// source prefetched 16 elements ahead along each step and the first panel
// 32 and 40 elements ahead every four steps.
template <class T>
inline int tcopy_mmx(i64 k, i64 width, const T* a, i64 lda, T* b) {
  constexpr i64 E = 16;
  mmx_clear();
  const i64 full = width / 4;
  T* b2 = b + 4 * full * k;
  T* b1 = b + (width - 1) * k;
  for (i64 l = 0; l < k; ++l) {
    const T* s = a + l * lda;
    simd::prefetch_amd(s + E);
    if ((l & 3) == 0) simd::prefetchw_amd(b + 4 * l + 32), simd::prefetchw_amd(b + 4 * l + 40);
    for (i64 p = 0; p < full; ++p) {
      const T* q = s + 4 * p;
      mmx_move<4>(b + 4 * (p * k + l), q, q + 1, q + 2, q + 3);
    }
    if (width & 2) mmx_move<2>(b2 + 2 * l, s + 4 * full, s + 4 * full + 1);
    if (width & 1) mmx_move<1>(b1 + l, s + width - 1);
  }
  mmx_clear();
  return 0;
}

}  // namespace barcelona
}  // namespace TESMIRA_KNS
