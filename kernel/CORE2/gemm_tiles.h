// The CORE2 micro-kernels: the 128-bit tile walk (kernel/shared/
// gemm_tiles_sse.h: column blocks left to right, each walking the row tiles
// top to bottom from PA again; TRMM windows per tile, C := alpha * sum) in
// CORE2's orders, and the TRSM kernels on the same walk (kernel/shared/
// gemm_tiles_sse_trsm.h) in their own orders for each tile's solved part.
//
// Order of operations: every product rounded, then added, from +0.0; each
// element's sum over its tile's steps from the window's first step. The
// GEMM kernels (policy kernels::gemm) keep one sum in step order in every
// tile, whatever its shape, so an element's bits do not depend on which
// tile covers it (a sub-block call or another thread partition gives the
// same bits). The TRMM kernels (kernels::trmm), double, in passes of 4 and
// then the k mod 4 single steps:
//   4 x 4, 2 x 4, 1 x 4, 4 x 2: one sum in step order;
//   2 x 2, 1 x 2, 4 x 1: the even and odd steps of the passes apart, the
//                 single steps into the even sum; even + odd;
//   2 x 1, 1 x 1: four sums by step mod 4, the single steps into s0;
//                 (s0 + s2) + (s1 + s3);
// single, passes of 4 steps likewise:
//   8 x 4, 4 x 4, 2 x 4, 1 x 4, 8 x 2: one sum in step order;
//   4 x 2, 2 x 2, 1 x 2, 8 x 1: the even and odd steps apart;
//   4 x 1, 2 x 1, 1 x 1: four sums, (s0 + s2) + (s1 + s3).
// The TRSM updates (kernels::trsm): double, the TRMM kernels' sums but for
// the 2 x 1 tile's join, (s0 + s1) + (s2 + s3); single, passes of 8 steps:
// one sum in every 4-column tile and every 8-row one; two in 4 x 2, 2 x 2,
// 1 x 2 and 2 x 1; four (steps mod 4 of the passes) in 4 x 1 and 1 x 1,
// (s0 + s1) + (s2 + s3).
// Then C + alpha * sum (the product rounded), or alpha * sum for TRMM. A
// depth of zero still updates C with alpha * +0.0.
#pragma once
#include <cstdint>

#include "kernel/shared/gemm_side_tiles.h"
#include "kernel/shared/gemm_tiles_sse.h"

namespace TESMIRA_KNS {
namespace core2 {

using i64 = std::int64_t;

// The kernels a policy serves (their orders above).
enum class kernels { gemm, trmm, trsm };

template <class Backend, kernels K = kernels::gemm>
struct policy_4x4 : tiles_sse::policy_4x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (K == kernels::gemm || w == 4 || (h == 4 && w == 2)) return 1;
    if ((h == 2 && w == 2) || (h == 1 && w == 2) || (h == 4 && w == 1)) return 2;
    return 4;
  }
  static constexpr int split_group = 4;
  static constexpr bool sums_apart(int h, int w) { return K != kernels::trsm || h * w == 1; }
  // Prefetching of the tiles of 4 rows (no result depends on it): A into
  // the first cache level 1000 and 1064 bytes past the A values of every
  // fourth step; C into the first level before the depth loop, 24 bytes
  // into each column of 4 x 2 and 4 x 1 and into columns 0 and 2 of 4 x 4,
  // 56 bytes into its columns 1 and 3; the next B panel into the second
  // level from its start, five lines (320 bytes) a 4 x 4 tile, two before
  // the depth loop and three after it, so that the 25 tiles of a block of
  // 100 rows (the block of a 1 MB second level) cover all but the last 192
  // bytes of a panel of the depth block of 256 (8 KB).
  static void a_hint(const char* p) { simd::prefetch(p + 1000), simd::prefetch(p + 1064); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j)
      simd::prefetch(reinterpret_cast<const char*>(c + j * ldc) + (W == 4 && (j & 1) ? 56 : 24));
  }
  static constexpr int b_step(int w) { return w == 4 ? 320 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W == 4) tiles_sse::hint_l2(q), tiles_sse::hint_l2(q + 64);
  }
  template <int W>
  static void b_after(const char* q) {
    if constexpr (W == 4)
      for (int l = 2; l < 5; ++l) tiles_sse::hint_l2(q + 64 * l);
  }
};

template <class Backend, kernels K = kernels::gemm>
struct policy_8x4 : tiles_sse::policy_8x4<Backend> {
  static constexpr int splits(int h, int w) {
    if (K == kernels::gemm || w == 4) return 1;
    if (K == kernels::trsm) return h == 8 ? 1 : w == 2 || h == 2 ? 2 : 4;
    if (w == 2) return h == 8 ? 1 : 2;
    return h == 8 ? 2 : 4;
  }
  static constexpr int split_group = K == kernels::trsm ? 8 : 4;
  static constexpr int split_group_of(int, int) { return split_group; }
  static constexpr bool sums_apart(int, int) { return K != kernels::trsm; }
  // Prefetching of the tiles of 8 rows (no result depends on it): A into
  // the first cache level 1000 and 1064 bytes past the A values of every
  // fourth step; C into the first level 28 bytes into each column before
  // the depth loop; the next B panel into the second level 256 bytes past
  // its start, 64 bytes on per 8 x 4 tile, before the depth loop and 128
  // bytes further after it; the B expansion 384 bytes ahead in the panel.
  static void a_hint(const char* p) { simd::prefetch(p + 1000), simd::prefetch(p + 1064); }
  template <int W, class T>
  static void c_hint(const T* c, i64 ldc) {
    for (int j = 0; j < W; ++j) simd::prefetch(reinterpret_cast<const char*>(c + j * ldc) + 28);
  }
  static constexpr int b_step(int w) { return w == 4 ? 64 : 0; }
  template <int W>
  static void b_before(const char* q) {
    if constexpr (W == 4) tiles_sse::hint_l2(q + 256);
  }
  template <int W>
  static void b_after(const char* q) {
    if constexpr (W == 4) tiles_sse::hint_l2(q + 384);
  }
  static void expand_hint(const char* from, const char*) { simd::prefetch(from + 384); }
};

// The double GEMM kernel: the tile walk with the full 4 x 4 tiles of
// two neighbouring column groups done together. Each 4-row tile of a pair
// of groups runs as two halves of 2 rows by 8 columns (rows 0-1, then
// 2-3), the half's 16 sums in eight registers over the whole depth: a step
// loads the half's A pair once and broadcasts each of its eight B values
// once, where the 4 x 4 tile multiplies each B value by two A vectors and
// two-operand SSE then spends a register copy on every B value (on one
// core the halves ran 10-15% faster). Both groups' B panels (16 KB at the
// depth block of 256) stay in the first cache level over the row tiles;
// the second half reads the A lines the first brought in. Then the pair's
// 2- and 1-row tiles and the columns after the last pair as in the tile
// walk. Every element is still one sum in step order (the GEMM rule of
// every tile), and each element of C is updated once: the bits are
// those of the 4 x 4 walk. Prefetching (no result depends on it): the
// policy's A hints every fourth step of the first half, its C hints for
// both groups before the first half, and the next pair's B panels into
// the second level, twice the policy's span a tile, half before the
// halves and half after.
template <class P>
struct gemm_pairs {
  using V = typename P::V;
  using T = typename V::elem;
  using R = typename V::reg;
  using Tiles = tiles_sse::tiles<P>;
  static constexpr int MR = P::MR, NR = P::NR;
  static_assert(MR == 2 * V::width && NR == 4 && P::splits(MR, NR) == 1);

  // Rows r and r + 1 of a 4-row tile (a: their A pair at step 0) against
  // the groups b0 and b1 (c: C(r, first column of b0)).
  template <bool First>
  __attribute__((always_inline)) static void half(i64 k, T alpha, const T* a, const T* b0,
                                                  const T* b1, T* c, i64 ldc) {
    R s[2 * NR];
    for (R& x : s) x = V::zero();
    auto step = [&](i64 kk) __attribute__((always_inline)) {
      const R av = V::loadu(a + MR * kk);
      for (int j = 0; j < NR; ++j) s[j] = V::add(s[j], V::mul(av, V::broadcast(b0 + NR * kk + j)));
      for (int j = 0; j < NR; ++j)
        s[NR + j] = V::add(s[NR + j], V::mul(av, V::broadcast(b1 + NR * kk + j)));
    };
    i64 kk = 0;
    for (; kk + 4 <= k; kk += 4) {
      if constexpr (First) P::a_hint(reinterpret_cast<const char*>(a + MR * kk));
      step(kk);
      step(kk + 1);
      step(kk + 2);
      step(kk + 3);
    }
    for (; kk < k; ++kk) step(kk);
    const R va = V::set1(alpha);
    for (int j = 0; j < 2 * NR; ++j) {
      T* cc = c + j * ldc;
      V::storeu(cc, V::add(V::loadu(cc), V::mul(s[j], va)));
    }
  }

  // First the upper halves' in-use mark is cleared (simd/upper_state.h).
  static int kernel(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    if (k < 0) k = 0;
    simd::sse_clear_upper();
    constexpr int span = P::b_step(NR);
    i64 j = 0;
    for (; j + 2 * NR <= n; j += 2 * NR) {
      const T* b = pb + j * k;
      T* cj = c + j * ldc;
      const char* q = reinterpret_cast<const char*>(b + 2 * NR * k);
      i64 i = 0;
      for (; i + MR <= m; i += MR, q += 2 * span) {
        const T* a = pa + i * k;
        T* ct = cj + i;
        P::template c_hint<NR>(ct, ldc);
        P::template c_hint<NR>(ct + NR * ldc, ldc);
        P::template b_before<NR>(q);
        P::template b_before<NR>(q + span);
        half<true>(k, alpha, a, b, b + NR * k, ct, ldc);
        half<false>(k, alpha, a + 2, b, b + NR * k, ct + 2, ldc);
        P::template b_after<NR>(q);
        P::template b_after<NR>(q + span);
      }
      if (i < m)
        for (int g = 0; g < 2; ++g)
          Tiles::template rows<NR, false, MR / 2>(
              m, k, alpha, pa, b + g * NR * k, cj + g * NR * ldc, ldc,
              [k](i64, int, i64& lo, i64& hi) { lo = 0, hi = k; }, i);
    }
    narrow(m, n, k, alpha, pa, pb, c, ldc, j);
    return 0;
  }

  // The columns from j on, fewer than two groups: a 4-column block as in
  // the tile walk, then the 2- and 1-column blocks with their 4-row tiles
  // side by side (kernel/shared/gemm_side_tiles.h: two and four at a time,
  // 8 chains of sums where one tile has 4 or 2), the tiles and rows left as
  // in the tile walk. The policy's A hints every fourth step and C hints
  // for each tile, as the walk's tiles take them.
  static void narrow(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc,
                     i64 j) {
    const auto win = [k](i64, int, i64& lo, i64& hi) { lo = 0, hi = k; };
    if (j + NR <= n) {
      Tiles::template rows<NR, false>(m, k, alpha, pa, pb + j * k, c + j * ldc, ldc, win);
      j += NR;
    }
    auto block = [&](auto width) __attribute__((always_inline)) {
      constexpr int W = decltype(width)::value;
      struct {
        i64 ldc;
        void a(const T* p) const { P::a_hint(reinterpret_cast<const char*>(p)); }
        void c(T* p) const { P::template c_hint<W>(p, ldc); }
      } hint{ldc};
      const T* b = pb + j * k;
      T* cj = c + j * ldc;
      i64 i = 0;
      side_tiles::groups<V, W == 2 ? 2 : 4, MR, W>(i, m, k, k, alpha, pa, b, cj, ldc, hint);
      Tiles::template rows<W, false>(m, k, alpha, pa, b, cj, ldc, win, i);
      j += W;
    };
    if (n & 2) block(std::integral_constant<int, 2>{});
    if (n & 1) block(std::integral_constant<int, 1>{});
  }
};

template <class P>
int gemm_pairs_of(i64 m, i64 n, i64 k, typename P::V::elem alpha, const typename P::V::elem* pa,
                  const typename P::V::elem* pb, typename P::V::elem* c, i64 ldc) {
  return gemm_pairs<P>::kernel(m, n, k, alpha, pa, pb, c, ldc);
}

}  // namespace core2
}  // namespace TESMIRA_KNS
