// The BARCELONA micro-kernel orders, on the 128-bit tiles and walker
// (kernel/shared/gemm_tiles_sse.h): every product rounded, then added;
// each element's sum over its tile's steps from the window's first step.
//
// GEMM, both sets: one sum in step order in every tile, whatever its
// shape, so an element's bits do not depend on which tile covers it (a
// sub-block call or another thread partition gives the same bits).
// The TRMM kernels and the TRSM updates (Tri) keep split sums in the narrow
// tiles:
// policy_4x4 (double): chunks of 4 steps, then the k mod 4 single steps:
//   4 x 4, 2 x 4, 4 x 2: one sum in step order;
//   1 x 4, 2 x 2, 4 x 1: even and odd steps of the chunks apart, the single
//                        steps into the even sum; even + odd;
//   1 x 2, 2 x 1:        four sums by step mod 4, the single steps into
//                        s0; (s0 + s1) + (s2 + s3);
//   1 x 1:               the same four sums, (s0 + s2) + (s1 + s3).
// policy_8x4 (single): chunks of 8 steps, then the k mod 8 single steps:
//   8 x 4, 4 x 4, 2 x 4, 1 x 4, 8 x 2, 8 x 1: one sum in step order;
//   4 x 2, 2 x 2, 1 x 2, 2 x 1: even and odd steps apart, even + odd;
//   4 x 1, 1 x 1:               four sums by step mod 4, the single steps
//                               into s0; (s0 + s1) + (s2 + s3).
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM; a
// depth of zero still updates C with alpha * +0.0.
//
// Prefetching (no result depends on it) with the AMD forms, PREFETCHW for
// C and PREFETCH for the panels, before each MR-row tile's depth loop:
// double: C at byte 24 of columns 0 and 2 and byte 56 of columns 1 and 3
// of a 4 x 4 tile, byte 24 of each column of 4 x 2 and 4 x 1; the next B
// panel at the tile's position in it and, after the loop, 64 bytes
// further, the position moving on 128 bytes a 4 x 4 tile (64 bytes a
// 4 x 2, no second one there); A never.
// single: A 1216 bytes past the A values of every eighth step of an 8 x 4
// tile; C at byte 12 of columns 0 and 2 and byte 28 of columns 1 and 3 of
// an 8 x 4 tile, byte 16 of each column of 8 x 2 and 8 x 1; the next B
// panel 176 bytes past the tile's position before the loop and 320 after
// it, 128 bytes on per 8 x 4 tile.
#pragma once
#include "kernel/shared/gemm_tiles_sse.h"
#include "kernel/shared/simd/amd_prefetch.h"

namespace TESMIRA_KNS {
namespace barcelona {

using i64 = std::int64_t;

template <class Backend, bool Tri = false>
struct policy_4x4 : tiles_sse::policy_4x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (!Tri || h * w >= 8) return 1;
    return h * w == 4 ? 2 : 4;
  }
  static constexpr int split_group = 4;
  static constexpr int a_every = 0;
  static void a_hint(const char*) {}
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j)
      simd::prefetchw_amd(reinterpret_cast<const char*>(c + j * ldc) + (W == 4 && (j & 1) ? 56 : 24));
  }
  static constexpr int b_step(int w) { return w == 4 ? 128 : w == 2 ? 64 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W >= 2) simd::prefetch_amd(q);
  }
  template <int W>
  static void b_after(const char* q) {
    if constexpr (W == 4) simd::prefetch_amd(q + 64);
  }
  // TRSM: PREFETCHW of the output columns of every 4-row tile (LN 32 bytes
  // above the tile; RT byte 24 of the even and 40 of the odd columns of
  // 4 x 4 and 4 x 2; else as GEMM); in LN and RT the A panel 576 bytes past
  // every eighth step of a 4 x 4 tile; the next B panel only in LN (+48
  // before the loop, +240 after), where the update ends at its start.
  template <int S>
  struct trsm_hints : tiles_sse::no_trsm_hints {
    static constexpr int a_every = S == tiles_sse::solve_ln || S == tiles_sse::solve_rt ? 8 : 0;
    static void a_hint(const char* p) { simd::prefetch_amd(p + 576); }
    template <int W, class T>
    static void c_hint(const T* c, i64 ldc) {
      for (int j = 0; j < W; ++j) {
        const char* q = reinterpret_cast<const char*>(c + j * ldc);
        if constexpr (S == tiles_sse::solve_ln)
          simd::prefetchw_amd(q - 32);
        else if constexpr (S == tiles_sse::solve_rt)
          simd::prefetchw_amd(q + (W >= 2 && (j & 1) ? 40 : 24));
        else
          simd::prefetchw_amd(q + (W == 4 && (j & 1) ? 56 : 24));
      }
    }
    template <int W>
    static void b_before(const char* q) {
      if constexpr (S == tiles_sse::solve_ln && W == 4) simd::prefetch_amd(q + 48);
    }
    template <int W>
    static void b_after(const char* q) {
      if constexpr (S == tiles_sse::solve_ln && W == 4) simd::prefetch_amd(q + 240);
    }
  };
};

template <class Backend, bool Tri = false>
struct policy_8x4 : tiles_sse::policy_8x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (!Tri || w == 4 || h == 8) return 1;
    return w == 1 && h != 2 ? 4 : 2;
  }
  static constexpr int split_group_of(int, int) { return 8; }
  static constexpr bool sums_apart(int, int) { return false; }
  static constexpr int a_every = 8;
  static void a_hint(const char* p) { simd::prefetch_amd(p + 1216); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j)
      simd::prefetchw_amd(reinterpret_cast<const char*>(c + j * ldc) +
                          (W == 4 ? ((j & 1) ? 28 : 12) : 16));
  }
  static constexpr int b_step(int w) { return w == 4 ? 128 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W == 4) simd::prefetch_amd(q + 176);
  }
  template <int W>
  static void b_after(const char* q) {
    if constexpr (W == 4) simd::prefetch_amd(q + 320);
  }
  // The B steps of a full column block expanded every value in four lanes,
  // up to the depth block of 224 (deeper calls read B in place, with the
  // same results); the panel prefetched 256 bytes and the copy 576 to 768
  // bytes ahead, every fourth step.
  static constexpr int expand_lanes = 4;
  static constexpr i64 expand_cap = 224;
  static void expand_hint(const char* from, const char* to) {
    simd::prefetch_amd(from + 256);
    for (int d = 576; d <= 768; d += 64) simd::prefetchw_amd(to + d);
  }
  // The narrower tiles' A, once a chunk of 8 steps:
  // 1216 bytes past its first A value, and further lines 64 bytes apart
  // up to four in 8 x 2 and 8 x 1, two in 4 x 4 and 4 x 1.
  template <int H, int W>
  static void a_tile_hint(const char* p, i64 kk) {
    constexpr int lines = H == 8 ? 4 : H == 4 && W != 2 ? 2 : 1;
    if (kk % 8 == 0)
      for (int l = 0; l < lines; ++l) simd::prefetch_amd(p + 1216 + 64 * l);
  }
  // TRSM: only PREFETCHW of the output columns of every 8-row tile, at the
  // tile's first row (LN), else byte 28 in a 4-column block and 16 in 2-
  // and 1-column blocks; no panel and no expansion prefetch.
  template <int S>
  struct trsm_hints : tiles_sse::no_trsm_hints {
    template <int W, class T>
    static void c_hint(const T* c, i64 ldc) {
      for (int j = 0; j < W; ++j)
        simd::prefetchw_amd(reinterpret_cast<const char*>(c + j * ldc) +
                            (S == tiles_sse::solve_ln ? 0 : W == 4 ? 28 : 16));
    }
  };
};

}  // namespace barcelona
}  // namespace TESMIRA_KNS
