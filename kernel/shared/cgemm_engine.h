// The complex GEMM micro-kernel: C(0..m-1, 0..n-1) += alpha * op(PA) * op(PB)
// over packed panels of interleaved (re, im) pairs (PA: panels of MR rows,
// then row tails of MR/2, ..., 1; PB: panels of NR columns, then tails of
// NR/2, ..., 1; both of depth k), for either precision over any vector
// backend V of two lanes or more, fused or not (Fused).
//
// Letter (bit 0 conjugates A, bit 1 conjugates B): n 0, l 1, r 2, b 3.
//
// Columns go in groups of GP panels (GP*NR columns) while they remain, then
// the whole panels left as one group, then the tails by the bits of what is
// left (NR = 2, GP = 3: 6 columns, then 4 or 2, then 1). Rows go in tiles of
// MR while MR remain (RT of them side by side in one tile while RT*MR rows
// remain: RT consecutive A panels, so each B value loaded serves RT times
// the rows; RN of them in a group of at most NR columns), then MR/2, ...,
// 1 by the bits of what is left, each on
// the widest backend (V, its half, ...) whose register holds no more pairs
// than the tile has rows (one pair: a 128-bit register of doubles, the lower
// half of one of floats). Every element keeps its own sums over the depth,
// each step in increasing kk, in one order whatever tile it falls in, so an
// element's bits never depend on its place in the call's row and column
// ranges, nor on how a caller or the threads split C: a pair (e, o) from +0,
// two operations a step (fmaddsub/fmsubadd, or without Fused the rounded
// product, then addsub/subadd) with the packed a = (ar, ai) and b = (br, bi): n and
// b: e <- ar*br - e, o <- ai*br + o, then e <- ai*bi - e, o <- ar*bi + o
// (the even lane changes sign at each operation); l and r, the mirror:
// e <- ar*br + e, o <- ai*br - o, then e <- ai*bi + e, o <- ar*bi - o.
// Without fused operations the mirror keeps each pair exchanged, (o, e),
// and takes A's pair exchanged in the first operation and as it is in the
// second: addsub((ai, ar)*br, (o, e)) = (ai*br - o, ar*br + e), then
// addsub((ar, ai)*bi, (o, e)), the same roundings as n's operations (there
// is no subtract-add instruction; a negated sum would cost an operation).
//
// Then n and b end with (e, o) = (-Re S, Im S), S = sum a*b; l and r
// with (Re T, -Im T), T = sum a*conj(b). The value added is alpha * U with
// U = (-e, o) for n, (-e, -o) for b, (e, -o) for r, (e, o) for l (exact
// sign changes), by two multiply-adds a part (fused, or rounded apart):
//   n, r: re = (Cr + ar*Ur) - ai*Ui, im = (Ci + ar*Ui) + ai*Ur
//   l, b: re = (Cr - ai*Ui) + ar*Ur, im = (Ci + ai*Ur) + ar*Ui
// m or n zero returns before anything is read. A zero depth or a zero
// alpha (both parts equal to 0.0, either sign; a NaN part is not zero) as
// the set's rule Z says (zero_calls): return at once for either, only for
// the zero depth, or for neither. Computed, a zero depth reads no panel:
// every element gains alpha times the zero sum t = (+0, +0), as C + u with
// u = (0*ar - 0*ai, 0*ar + 0*ai), whatever the letter (alpha (inf, 0)
// stores NaN; alpha (1, 0) turns a -0.0 part of C into +0.0); a zero alpha
// forms the sums and adds 0 times them as above (a NaN or infinity in the
// panels reaches C).
//
// Prefetching: each tile asks for its C columns before its depth loop and
// for A's line 512 bytes ahead at every step. A policy of hooks (Hints) may
// replace the first with a set's own and prefetch while B is expanded; a
// hook it leaves out keeps the engine's code (both optional, pointers as
// bytes, speed only: no result depends on them):
//   template <int H, int W, int NP>
//   static void tile_start(const char* c, i64 ldc, const char* bn, i64 row);
//     before a tile of NP H-row panels and W columns (in place of the C
//     prefetches): c its first element, ldc in bytes, bn the packed B
//     after the tile's column group, row the tile's first row in the group;
//   template <int W> static void expand_step(const char* b, const char* e, i64 kk, i64 k);
//     before step kk of a W-column group's expansion, b its packed B, e
//     where it is written.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/copy_area.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_CENGINE_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace cgemm_engine {

using i64 = std::int64_t;

// The engine's own prefetches only.
struct no_hints {};

// What a call with m, n > 0 and a zero depth or a zero alpha does: skip
// returns at once for either, skip_depth only for the zero depth, update
// for neither (every tile computed and stored).
enum class zero_calls { skip, skip_depth, update };

// Where a tile lies, for a tile_start hook (no_at without one).
template <class T>
struct tile_at {
  const T* bn;
  i64 row;
};
struct no_at {};

template <class V, int MR, int Letter, int NR = 2, bool Fused = V::fused, int GP = 3,
          int RT = 1, int XK = 0, int UK = 4, class Hints = no_hints, int RN = 1,
          zero_calls Z = zero_calls::skip>
struct engine {
  using T = typename V::elem;
  static_assert(NR >= 1 && (NR & (NR - 1)) == 0 && GP >= 1 && RT >= 1 && RN >= 1 &&
                (UK == 1 || UK == 4));
  static constexpr bool hint_tile = requires {
    Hints::template tile_start<1, 1, 1>(static_cast<const char*>(nullptr), i64(0),
                                        static_cast<const char*>(nullptr), i64(0));
  };
  static constexpr bool hint_expand = requires {
    Hints::template expand_step<1>(static_cast<const char*>(nullptr),
                                   static_cast<const char*>(nullptr), i64(0), i64(0));
  };
  using at_t = std::conditional_t<hint_tile, tile_at<T>, no_at>;
  // The place of a tile i rows further down.
  TK_CENGINE_INLINE static tile_at<T> at_down(tile_at<T> at, i64 i) { return {at.bn, at.row + i}; }
  TK_CENGINE_INLINE static const char* bytes(const T* p) {
    return reinterpret_cast<const char*>(p);
  }
  static constexpr bool mirror = Letter == 1 || Letter == 2;
  // The sums held as (o, e) pairs (above).
  static constexpr bool exchanged = mirror && !Fused;
  static constexpr bool alpha_i_first = Letter == 1 || Letter == 3;
  // U = (sr * e, si * o).
  static constexpr T sr = (Letter == 0 || Letter == 3) ? T(-1) : T(1);
  static constexpr T si = (Letter == 2 || Letter == 3) ? T(-1) : T(1);

  // The update multipliers, per lane pair: ar_v on (e, o), ai_v on (o, e).
  struct coef {
    T ar[2], ai[2];
  };

  // Column j of the group at depth kk: panel j / PS (PS k pairs apart), pair
  // j % PS, PS pairs a step (NR, or the width of a column tail).
  template <int PS>
  TK_CENGINE_INLINE static const T* bat(const T* b0, i64 k, int j, i64 kk) {
    return b0 + 2 * ((j / PS) * PS * k + kk * PS + j % PS);
  }

  // Part q (0 real, 1 imaginary) of B's column j at depth kk in every lane:
  // broadcast from the packed panel, or (XK > 0) loaded from the column
  // group's expansion, where each part already fills a register of V.
  template <class B, int W, int PS>
  TK_CENGINE_INLINE static typename B::reg bval(const T* b0, i64 k, int j, i64 kk, int q) {
    if constexpr (XK > 0)
      return B::load(b0 + ((kk * W + j) * 2 + q) * V::width);
    else
      return B::broadcast(bat<PS>(b0, k, j, kk) + q);
  }

  // One operation of a step on acc: n and b a*b - acc in even lanes, a*b +
  // acc in odd ones; l and r the mirror, a*b + acc and a*b - acc, or on
  // exchanged pairs n's operation.
  template <class B>
  TK_CENGINE_INLINE static typename B::reg op(typename B::reg a, typename B::reg b,
                                              typename B::reg acc) {
    if constexpr (!mirror || exchanged)
      return simd::maddsub<B, Fused>(a, b, acc);
    else
      return simd::msubadd<B, Fused>(a, b, acc);
  }

  // The update of C(0..h-1) of one column from its sums in s ((e, o) pairs,
  // or (o, e) where exchanged).
  template <class B>
  TK_CENGINE_INLINE static void update(T* cc, typename B::reg s, typename B::reg far,
                                       typename B::reg fai) {
    const typename B::reg v = exchanged ? B::swap_pairs(s) : s;
    const typename B::reg sw = exchanged ? s : B::swap_pairs(s);
    typename B::reg x = B::loadu(cc);
    if constexpr (alpha_i_first) {
      x = simd::madd<B, Fused>(fai, sw, x);
      x = simd::madd<B, Fused>(far, v, x);
    } else {
      x = simd::madd<B, Fused>(far, v, x);
      x = simd::madd<B, Fused>(fai, sw, x);
    }
    B::storeu(cc, x);
  }

  template <class B>
  TK_CENGINE_INLINE static typename B::reg pattern(const T (&p)[2]) {
    alignas(64) T lanes[B::width];
    for (int l = 0; l < B::width; ++l) lanes[l] = p[l & 1];
    return B::loadu(lanes);
  }

  // An NP*H x W tile on backend B (H a multiple of its pairs per register):
  // NP consecutive panels of H rows, 2*H*k reals apart (or `as` reals). B's
  // panels lie ks steps apart (0: k, packed for this depth). A TRSM update
  // reads the first steps of panels packed deeper (ks, as).
  template <class B, int H, int W, int PS, int NP = 1>
  TK_CENGINE_INLINE static void tile(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                     const coef& cf, i64 ks = 0,
                                     [[maybe_unused]] at_t at = {}, i64 as = 0) {
    using R = typename B::reg;
    const i64 kb = ks != 0 ? ks : k;
    const i64 ap = as != 0 ? as : 2 * H * k;
    constexpr int CPR = B::width / 2;  // complex values a register
    constexpr int NH = H / CPR;        // registers a panel's rows
    constexpr int NA = NP * NH;
    const R far = pattern<B>(cf.ar), fai = pattern<B>(cf.ai);
    // C arrives while the depth loop runs.
    if constexpr (hint_tile) {
      Hints::template tile_start<H, W, NP>(bytes(c), i64(2 * sizeof(T)) * ldc, bytes(at.bn),
                                           at.row);
    } else {
      for (int j = 0; j < W; ++j) {
        simd::prefetch(c + 2 * j * ldc);
        simd::prefetch(c + 2 * (j * ldc + NP * H) - 1);
      }
    }
    R acc[W][NA];
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) acc[j][u] = B::zero();
    auto step = [&](i64 kk) __attribute__((always_inline)) {
      R av[NA];
      for (int p = 0; p < NP; ++p) {
        const T* ak = a + p * ap + kk * H * 2;
        simd::prefetch(reinterpret_cast<const char*>(ak) + 512);
        for (int u = 0; u < NH; ++u) av[p * NH + u] = B::loadu(ak + u * CPR * 2);
      }
      if constexpr (!exchanged) {
        for (int j = 0; j < W; ++j) {
          const R br = bval<B, W, PS>(b0, kb, j, kk, 0);
          for (int u = 0; u < NA; ++u)
            acc[j][u] = op<B>(av[u], br, acc[j][u]);
        }
        for (int u = 0; u < NA; ++u) av[u] = B::swap_pairs(av[u]);
        for (int j = 0; j < W; ++j) {
          const R bi = bval<B, W, PS>(b0, kb, j, kk, 1);
          for (int u = 0; u < NA; ++u)
            acc[j][u] = op<B>(av[u], bi, acc[j][u]);
        }
      } else if constexpr (2 * W + W * NA + 3 <= 16) {
        // A row register at a time over the step's B values, which stay in
        // registers: the pair exchanged, then as it is (with the sums, 2W
        // B values, the pair twice and a product: SSE's sixteen).
        R bv[W][2];
        for (int j = 0; j < W; ++j)
          for (int q = 0; q < 2; ++q) bv[j][q] = bval<B, W, PS>(b0, kb, j, kk, q);
        for (int u = 0; u < NA; ++u) {
          const R as = B::swap_pairs(av[u]);
          for (int j = 0; j < W; ++j) acc[j][u] = op<B>(as, bv[j][0], acc[j][u]);
          for (int j = 0; j < W; ++j) acc[j][u] = op<B>(av[u], bv[j][1], acc[j][u]);
        }
      } else {
        R as[NA];
        for (int u = 0; u < NA; ++u) as[u] = B::swap_pairs(av[u]);
        for (int j = 0; j < W; ++j) {
          const R br = bval<B, W, PS>(b0, kb, j, kk, 0);
          for (int u = 0; u < NA; ++u)
            acc[j][u] = op<B>(as[u], br, acc[j][u]);
        }
        for (int j = 0; j < W; ++j) {
          const R bi = bval<B, W, PS>(b0, kb, j, kk, 1);
          for (int u = 0; u < NA; ++u)
            acc[j][u] = op<B>(av[u], bi, acc[j][u]);
        }
      }
    };
    // The depth loop as written (UK 1), or unrolled four times by the
    // compiler: which schedules better depends on the tile and the backend's
    // register count, never on the values.
    if constexpr (UK == 1) {
#pragma GCC unroll 1
      for (i64 kk = 0; kk < k; ++kk) step(kk);
    } else {
#pragma GCC unroll 4
      for (i64 kk = 0; kk < k; ++kk) step(kk);
    }
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) update<B>(c + (u * CPR + j * ldc) * 2, acc[j][u], far, fai);
  }

  // A one-row tile of W columns on a backend B of two pairs a register (the
  // engine of one-row tiles, MR = 1, on 256-bit doubles): register v holds
  // the (e, o) pairs of columns 2v and 2v + 1, from one load of their B
  // values a step (real parts duplicated for the first operation, imaginary
  // parts for the second) and A's pair in both halves. Every lane takes the
  // operations of tile's, in the same order; each column is then updated on
  // the half backend as tile's one-pair registers are.
  template <class B, int W, int PS>
  TK_CENGINE_INLINE static void tile_cols(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                          const coef& cf) {
    using R = typename B::reg;
    using Hb = typename B::half;
    static_assert(B::width == 4 && W % 2 == 0 && PS % 2 == 0);
    constexpr int NB = W / 2;
    for (int j = 0; j < W; ++j) simd::prefetch(c + 2 * j * ldc);
    R acc[NB];
    for (int v = 0; v < NB; ++v) acc[v] = B::zero();
    // The imaginary parts come duplicated from a load one real further on
    // (its last real is the next pair's), except at the last step, whose
    // last pair may end the panel block: there they are taken from the
    // pairs' own load.
    auto step = [&](i64 kk, auto last) __attribute__((always_inline)) {
      const T* ak = a + kk * 2;
      simd::prefetch(reinterpret_cast<const char*>(ak) + 512);
      const R av = B::broadcast_pair(ak), as = B::swap_pairs(av);
      // Exchanged sums take A's pair exchanged first (tile's).
      const R a1 = exchanged ? as : av, a2 = exchanged ? av : as;
      for (int v = 0; v < NB; ++v) {
        const R br = B::dup_even(B::loadu(bat<PS>(b0, k, 2 * v, kk)));
        acc[v] = op<B>(a1, br, acc[v]);
      }
      for (int v = 0; v < NB; ++v) {
        const T* p = bat<PS>(b0, k, 2 * v, kk);
        const R bi = decltype(last)::value ? B::dup_odd(B::loadu(p)) : B::dup_even(B::loadu(p + 1));
        acc[v] = op<B>(a2, bi, acc[v]);
      }
    };
#pragma GCC unroll 2
    for (i64 kk = 0; kk + 1 < k; ++kk) step(kk, std::false_type{});
    step(k - 1, std::true_type{});
    const typename Hb::reg far = pattern<Hb>(cf.ar), fai = pattern<Hb>(cf.ai);
    for (int v = 0; v < NB; ++v) {
      update<Hb>(c + 2 * (2 * v) * ldc, B::lo(acc[v]), far, fai);
      update<Hb>(c + 2 * (2 * v + 1) * ldc, B::hi(acc[v]), far, fai);
    }
  }

  // Picks the backend for an H-row tile: the widest whose register holds no
  // more than H pairs (down to one pair: a 128-bit register of doubles, the
  // lower half of one of floats); in an engine of one-row tiles on two pairs
  // a register, an even number of columns of even panels as columns.
  // ks as in tile (only engines of MR > 1 take ks != 0).
  template <class B, int H, int W, int PS>
  TK_CENGINE_INLINE static void tile_any(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                         const coef& cf, i64 ks = 0, at_t at = {}) {
    static_assert(B::width >= 2, "a complex tile needs registers of whole pairs");
    if constexpr (H % (B::width / 2) == 0)
      tile<B, H, W, PS>(k, a, b0, c, ldc, cf, ks, at);
    else if constexpr (XK == 0 && MR == 1 && B::width == 4 && W % 2 == 0 && PS % 2 == 0)
      tile_cols<B, W, PS>(k, a, b0, c, ldc, cf);
    else
      tile_any<typename B::half, H, W, PS>(k, a, b0, c, ldc, cf, ks, at);
  }

  // The update multipliers of alpha, as the kernel forms them.
  static coef coef_of(T alpha_r, T alpha_i) {
    return coef{{alpha_r * sr, alpha_r * si}, {-alpha_i * si, alpha_i * sr}};
  }

  // The row panels a main tile of a W-column group joins: RT, or RN for a
  // group of at most NR columns (a panel or a tail), whose few sums a row
  // register would leave the multiply-adds waiting on their latency.
  template <int W>
  static constexpr int joined = W <= NR && RN > RT ? RN : RT;

  // The row tiles of one column group W wide (at: with a tile_start hook,
  // the place of the group's first row; nothing without one).
  template <int W, int PS, int H = MR, class... At>
  __attribute__((noinline)) static void rows(i64 m, i64 k, const T* pa, const T* b0, T* c,
                                             i64 ldc, const coef& cf, At... at) {
    i64 i = 0;
    constexpr int J = joined<W>;
    if constexpr (H == MR && J > 1 && MR % (V::width / 2) == 0) {
      for (; i + J * H <= m; i += J * H)
        tile<V, H, W, PS, J>(k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf, 0, at_down(at, i)...);
    }
    if constexpr (H == MR) {
      for (; i + H <= m; i += H)
        tile_any<V, H, W, PS>(k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf, 0, at_down(at, i)...);
    } else if (m & H) {
      tile_any<V, H, W, PS>(k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf, 0, at_down(at, i)...);
      i += H;
    }
    if constexpr (H > 1)
      rows<W, PS, H / 2>(m - i, k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf, at_down(at, i)...);
  }

  // The row tiles of a column group of E (this engine, or its form reading
  // B in place) over B at bb, the group's packed B being b0.
  template <class E, int W, int PS>
  TK_CENGINE_INLINE static void rows_of(i64 m, i64 k, const T* pa, const T* b0, const T* bb,
                                        T* c, i64 ldc, const typename E::coef& cf) {
    if constexpr (hint_tile)
      E::template rows<W, PS>(m, k, pa, bb, c, ldc, cf, tile_at<T>{b0 + 2 * W * k, 0});
    else
      E::template rows<W, PS>(m, k, pa, bb, c, ldc, cf);
  }

  // One column group W wide (panels PS wide): its row tiles over B in place,
  // or, with XK > 0 and a depth of at most XK, over the group's B expanded
  // once (on the stack while it fits, else on the heap: copy_area.h), each
  // real and imaginary part a whole register (on backends whose broadcast
  // from memory takes a shuffle, the group's tiles then load B without
  // one); the same values in the same operations.
  template <int W, int PS>
  static void group(i64 m, i64 k, const T* pa, const T* b0, T* c, i64 ldc, const coef& cf) {
    if constexpr (XK > 0) {
      constexpr i64 stack_count = stack_copy_elements<T>(XK * W * 2 * V::width);
      alignas(64) T on_stack[stack_count];
      const copy_area<T> area(on_stack, stack_count, k <= XK ? k * W * 2 * V::width : 0);
      T* const e = area.data();
      if (k <= XK && e != nullptr) {
        for (i64 kk = 0; kk < k; ++kk) {
          if constexpr (hint_expand)
            Hints::template expand_step<W>(bytes(bat<PS>(b0, k, 0, kk)),
                                           bytes(e + kk * W * 2 * V::width), kk, k);
          for (int j = 0; j < W; ++j)
            for (int q = 0; q < 2; ++q)
              V::store(e + ((kk * W + j) * 2 + q) * V::width, V::broadcast(bat<PS>(b0, k, j, kk) + q));
        }
        rows_of<engine, W, PS>(m, k, pa, b0, e, c, ldc, cf);
      } else {
        using in_place = engine<V, MR, Letter, NR, Fused, GP, RT, 0, UK, Hints, RN, Z>;
        const typename in_place::coef cf0{{cf.ar[0], cf.ar[1]}, {cf.ai[0], cf.ai[1]}};
        rows_of<in_place, W, PS>(m, k, pa, b0, b0, c, ldc, cf0);
      }
    } else {
      rows_of<engine, W, PS>(m, k, pa, b0, b0, c, ldc, cf);
    }
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha_r, T alpha_i, const T* pa, const T* pb,
                    T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    if (k <= 0) {
      if constexpr (Z == zero_calls::update) zero_depth(m, n, alpha_r, alpha_i, c, ldc);
      return 0;
    }
    if (Z == zero_calls::skip && alpha_r == T(0) && alpha_i == T(0)) return 0;
    // ar on (e, o): alpha_r * (sr, si); ai on (o, e): (-alpha_i * si, alpha_i * sr).
    const coef cf = coef_of(alpha_r, alpha_i);
    constexpr int G = GP * NR;
    i64 j = 0;
    for (; j + G <= n; j += G) group<G, NR>(m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
    j += panels(int((n - j) / NR), m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
    tails(n - j, m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
    return 0;
  }

  // A computed zero depth: C + u, u = alpha * (+0, +0) (above).
  static void zero_depth(i64 m, i64 n, T alpha_r, T alpha_i, T* c, i64 ldc) {
    const T z = T(0);
    const T ur = z * alpha_r - z * alpha_i, ui = z * alpha_r + z * alpha_i;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        T* e = c + 2 * (i + j * ldc);
        e[0] = e[0] + ur;
        e[1] = e[1] + ui;
      }
  }

  // The p < GP whole panels left after the groups, as one group; returns
  // their columns.
  template <int P = GP - 1>
  static i64 panels(int p, i64 m, i64 k, const T* pa, const T* b0, T* c, i64 ldc,
                    const coef& cf) {
    if constexpr (P >= 1) {
      if (p == P) {
        group<P * NR, NR>(m, k, pa, b0, c, ldc, cf);
        return P * NR;
      }
      return panels<P - 1>(p, m, k, pa, b0, c, ldc, cf);
    } else {
      return 0;
    }
  }
  // The column tails NR/2, ..., 1 by the bits of r, each its own panel.
  template <int W = NR / 2>
  static void tails(i64 r, i64 m, i64 k, const T* pa, const T* b0, T* c, i64 ldc,
                    const coef& cf) {
    if constexpr (W >= 1) {
      if (r & W) {
        group<W, W>(m, k, pa, b0, c, ldc, cf);
        b0 += 2 * W * k;
        c += 2 * W * ldc;
      }
      tails<W / 2>(r, m, k, pa, b0, c, ldc, cf);
    }
  }
};

// The slot form: Letter 0 n, 1 l, 2 r, 3 b; NR the outer panel width,
// Fused whether the steps and the update are fused multiply-adds (else each
// product is rounded before its sum); GP the panels of a column group, RT
// the row panels a main tile joins (the grouping sets the tiles, never an
// element's order); XK > 0 expands each column group's B on the stack for
// depths up to XK (the same bits); UK the unrolling of the depth loop (4, or
// 1: as written); Hints the set's prefetch hooks (above); RN the row panels
// a main tile of a group of at most NR columns joins in place of RT's; Z
// what a zero depth or a zero alpha does (zero_calls).
template <class V, int MR, int Letter, int NR = 2, bool Fused = V::fused, int GP = 3,
          int RT = 1, int XK = 0, int UK = 4, class Hints = no_hints, int RN = 1,
          zero_calls Z = zero_calls::skip>
int cgemm_kernel(i64 m, i64 n, i64 k, typename V::elem alpha_r, typename V::elem alpha_i,
                 const typename V::elem* pa, const typename V::elem* pb, typename V::elem* c,
                 i64 ldc) {
  return engine<V, MR, Letter, NR, Fused, GP, RT, XK, UK, Hints, RN, Z>::kernel(
      m, n, k, alpha_r, alpha_i, pa, pb, c, ldc);
}

}  // namespace cgemm_engine
}  // namespace TESMIRA_KNS

#undef TK_CENGINE_INLINE
