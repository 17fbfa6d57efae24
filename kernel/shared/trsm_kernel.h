// Triangular-solve kernels over packed panels. The triangle is a
// `trsm_panel` (diagonal stored as reciprocals), the right-hand sides are a
// GEMM-packed panel; C is solved in place and every solution value is also
// written back into the right-hand-side panel at its own depth, where the
// caller's following GEMM updates read it.
//
// Rows are cut into tiles of UM (then the tails UM/2 ... 1 by the bits of m),
// columns into groups of UN (then UN/2 ... 1). Before a tile is solved the
// contribution of every depth already solved is subtracted through the
// precision's GEMM kernel slot of the current table with alpha -1; the tile's
// own small system is then solved by multiplying with the reciprocals, each
// update a rounded product followed by a rounded subtraction (one fused
// multiply-add with the element kind real_elem_fma; with cplx_elem_fma each
// complex product a rounded product and a fused multiply-add a part).
//
//   LT: rows forward,     diagonal of row i at depth i + diag_offset
//   LN: rows backward,    same placement
//   RN: columns forward,  diagonal of column j at depth j - diag_offset
//   RT: columns backward, same placement
// Conj (complex only) solves with the conjugate of the triangle: the left
// kernels then subtract through GEMM kernel l, the right ones through r.
// Each may solve its full UM x UN tiles with another element kind EFull
// (real_elem_fma: fused updates) than the tails. An element kind with
// own_sums (kernel/shared/ctrsm_own.h) takes the update itself, from the
// right-hand sides in the panel of the unknowns, in place of the slot.
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"
#include "runtime/target_table.h"

namespace TESMIRA_KNS {

// C := C - A*B on an m x n tile through the precision's GEMM slot.
template <class E, bool Left, bool Conj> struct tri_gemm_sub;

template <bool Left, bool Conj> struct tri_gemm_sub<real_elem<float>, Left, Conj> {
  static void run(std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
                  const float* b, float* c, std::int64_t ldc) {
    kolvane->sgemm_kernel(m, n, k, -1.0f, a, b, c, ldc);
  }
};
template <bool Left, bool Conj> struct tri_gemm_sub<real_elem<double>, Left, Conj> {
  static void run(std::int64_t m, std::int64_t n, std::int64_t k, const double* a,
                  const double* b, double* c, std::int64_t ldc) {
    kolvane->dgemm_kernel(m, n, k, -1.0, a, b, c, ldc);
  }
};
template <class T, bool Left, bool Conj>
struct tri_gemm_sub<real_elem_fma<T>, Left, Conj> : tri_gemm_sub<real_elem<T>, Left, Conj> {};
template <bool Left, bool Conj> struct tri_gemm_sub<cplx_elem<float>, Left, Conj> {
  static void run(std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
                  const float* b, float* c, std::int64_t ldc) {
    auto* f = !Conj ? kolvane->cgemm_kernel_n
                    : (Left ? kolvane->cgemm_kernel_l : kolvane->cgemm_kernel_r);
    f(m, n, k, -1.0f, 0.0f, a, b, c, ldc);
  }
};
template <bool Left, bool Conj> struct tri_gemm_sub<cplx_elem<double>, Left, Conj> {
  static void run(std::int64_t m, std::int64_t n, std::int64_t k, const double* a,
                  const double* b, double* c, std::int64_t ldc) {
    auto* f = !Conj ? kolvane->zgemm_kernel_n
                    : (Left ? kolvane->zgemm_kernel_l : kolvane->zgemm_kernel_r);
    f(m, n, k, -1.0, 0.0, a, b, c, ldc);
  }
};
template <class T, bool Left, bool Conj>
struct tri_gemm_sub<cplx_elem_fma<T>, Left, Conj> : tri_gemm_sub<cplx_elem<T>, Left, Conj> {};

// Whether element kind E sums a tile's solved part itself:
//   template <bool Left, bool Conj>
//   static void update(h, w, u0, len, a, b, rhs, c, ldc);
// C := rhs - the sum over depths [u0, u0 + len) of the panels a and b
// (at depth 0), rhs the tile's right-hand sides at its diagonal depths.
template <class E> inline constexpr bool own_sums = requires { E::own_sums; };

// Visits the tiles of an extent in panel order (full tiles of U, then the
// tails U/2 ... 1) or in the reverse order, as f(start, size).
template <int U, class F> void tiles_forward(std::int64_t extent, F&& f) {
  std::int64_t s = 0;
  for (std::int64_t t = extent / U; t > 0; --t, s += U) f(s, std::int64_t(U));
  for (std::int64_t h = U / 2; h >= 1; h /= 2)
    if (extent & h) {
      f(s, h);
      s += h;
    }
}
template <int U, class F> void tiles_backward(std::int64_t extent, F&& f) {
  std::int64_t end = extent;
  for (std::int64_t h = 1; h < U; h *= 2)
    if (extent & h) {
      end -= h;
      f(end, h);
    }
  for (end -= U; end >= 0; end -= U) f(end, std::int64_t(U));
}

template <class E, bool Conj> struct tri_solve {
  using T = typename E::real;
  using i64 = std::int64_t;
  static constexpr int n = E::n;

  // Left side: ta is the h x h diagonal block of the triangle (row i, depth
  // i' at ta[i'*h + i]), tb the right-hand-side rows of the group at the same
  // depths (column j, depth i' at tb[i'*w + j]).
  template <bool Forward>
  static void left(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
    for (i64 s = 0; s < h; ++s) {
      const i64 i = Forward ? s : h - 1 - s;
      const T* r = ta + (i * h + i) * n;
      for (i64 j = 0; j < w; ++j) {
        T* cij = c + (i + j * ldc) * n;
        T x[n];
        E::template mul<Conj>(x, r, cij);
        E::copy(tb + (i * w + j) * n, x);
        E::copy(cij, x);
        const i64 l0 = Forward ? i + 1 : 0, l1 = Forward ? h : i;
        for (i64 l = l0; l < l1; ++l)
          E::template sub_mul<Conj>(c + (l + j * ldc) * n, x, ta + (i * h + l) * n);
      }
    }
  }

  // Right side: tb is the w x w diagonal block (column i, depth i' at
  // tb[i'*w + i]), ta the right-hand-side columns of the tile (row j, depth
  // i' at ta[i'*h + j]).
  template <bool Forward>
  static void right(i64 h, i64 w, T* ta, const T* tb, T* c, i64 ldc) {
    for (i64 s = 0; s < w; ++s) {
      const i64 i = Forward ? s : w - 1 - s;
      const T* r = tb + (i * w + i) * n;
      for (i64 j = 0; j < h; ++j) {
        T* cji = c + (j + i * ldc) * n;
        T x[n];
        // cji times the reciprocal, where the element kind tells the
        // factors apart.
        if constexpr (requires { E::template mul_right<Conj>(x, r, cji); })
          E::template mul_right<Conj>(x, r, cji);
        else
          E::template mul<Conj>(x, r, cji);
        E::copy(ta + (i * h + j) * n, x);
        E::copy(cji, x);
        const i64 l0 = Forward ? i + 1 : 0, l1 = Forward ? w : i;
        for (i64 l = l0; l < l1; ++l)
          E::template sub_mul<Conj>(c + (j + l * ldc) * n, x, tb + (i * w + l) * n);
      }
    }
  }
};

// The left kernels' GEMM update of one column group through the slot; a
// set may give a Batch that updates several consecutive groups in one call
// of its own kernel code, with their panels k steps apart:
//   static constexpr int groups;  // groups a call (1: the slot alone)
//   static void run(h, n, depth, a, b, panel_stride, c, ldc);
// The column groups of a left solve do not depend on one another, so a
// batch takes each row tile's update for all its groups at once and then
// solves the groups' tiles in turn: every element sees the operations it
// sees one group at a time, provided run gives the slot's results.
// A Batch may also solve a tile of its own shape in registers:
//   template <bool Forward> static bool solve(h, w, ta, tb, c, ldc);
// true when it did, with the results of tri_solve::left of the element kind
// the walk gives that tile; false leaves the tile to tri_solve. And it may
// solve the tiles of all groups of a batch at once (their panels `stride`
// apart), with the results each group's tile gets alone:
//   template <bool Forward>
//   static bool solve_groups(h, w, groups, ta, tb, stride, c, ldc);
// A forward (LT) kernel's Batch may take the `tiles` full UM-row tiles of
// a batch from the update to the solution itself, the first at depth d >= 0
// (pa, c at the first row; b the first group's panel):
//   static bool forward_tiles(tiles, w, groups, k, d, pa, b, c, ldc);
// true when it did, with the results of the walk; the row tails are then
// the walk's. And it may take a full UM x UN tile of every group of a batch
// from the update to the solution, the update over `depth` steps from a
// and b (depth 0: none), the diagonal block at ta, the groups' rows at its
// depths from tb (panels `stride` apart):
//   template <bool Forward>
//   static bool update_solve(groups, depth, a, b, ta, tb, stride, c, ldc);
// true when it did, with the results of the update and the solve above.
struct slot_only {
  static constexpr int groups = 1;
  template <class T>
  static void run(std::int64_t, std::int64_t, std::int64_t, const T*, const T*, std::int64_t,
                  T*, std::int64_t) {}
  template <bool Forward, class T>
  static bool solve(std::int64_t, std::int64_t, const T*, T*, T*, std::int64_t) {
    return false;
  }
};

// The left solve of one group's tile: the Batch's own when it takes it,
// else the scalar solve in EFull for a full UM x UN tile and in E for tails.
template <class E, class EFull, int UM, int UN, bool Conj, class Batch, bool Forward, class T>
void left_solve(std::int64_t h, std::int64_t w, const T* ta, T* tb, T* c, std::int64_t ldc) {
  if (Batch::template solve<Forward>(h, w, ta, tb, c, ldc)) return;
  if (h == UM && w == UN)
    tri_solve<EFull, Conj>::template left<Forward>(h, w, ta, tb, c, ldc);
  else
    tri_solve<E, Conj>::template left<Forward>(h, w, ta, tb, c, ldc);
}

// The left solves of a batch's groups (tb the first group's rows, the
// others `stride` apart): all at once when the Batch takes them, else one
// group at a time.
template <class E, class EFull, int UM, int UN, bool Conj, class Batch, bool Forward, class T>
void left_solves(std::int64_t h, std::int64_t w, std::int64_t groups, const T* ta, T* tb,
                 std::int64_t stride, T* c, std::int64_t ldc) {
  if constexpr (requires { Batch::template solve_groups<Forward>(h, w, groups, ta, tb, stride,
                                                                  c, ldc); }) {
    if (Batch::template solve_groups<Forward>(h, w, groups, ta, tb, stride, c, ldc)) return;
  }
  for (std::int64_t g = 0; g < groups; ++g)
    left_solve<E, EFull, UM, UN, Conj, Batch, Forward>(h, w, ta, tb + g * stride,
                                                      c + g * w * ldc * E::n, ldc);
}

// The column groups of a left kernel, as f(j0, w, groups): the full groups
// of UN columns G at a time (fewer in the last batch), then the tails UN/2
// ... 1, each alone.
template <int UN, int G, class F> void group_batches(std::int64_t n, F&& f) {
  const std::int64_t full = n / UN;
  for (std::int64_t g = 0; g < full; g += G)
    f(g * UN, std::int64_t(UN), full - g < G ? full - g : std::int64_t(G));
  std::int64_t s = full * UN;
  for (std::int64_t w = UN / 2; w >= 1; w /= 2)
    if (n & w) {
      f(s, w, std::int64_t(1));
      s += w;
    }
}

// C := C - A*B on an h x (groups x w) tile whose groups' panels are k steps
// apart (a, b at the first step of the update).
template <class E, bool Conj, class Batch, class T>
void left_update(std::int64_t h, std::int64_t w, std::int64_t groups, std::int64_t depth,
                 std::int64_t k, const T* a, const T* b, T* c, std::int64_t ldc) {
  if (groups == 1)
    tri_gemm_sub<E, true, Conj>::run(h, w, depth, a, b, c, ldc);
  else
    Batch::run(h, w * groups, depth, a, b, w * k * E::n, c, ldc);
}

// The Batch's own update and solve of a full tile of every group, where it
// has one and takes the tile.
template <int UM, int UN, class Batch, bool Forward, class T>
bool left_update_solve(std::int64_t h, std::int64_t w, std::int64_t groups, std::int64_t depth,
                       const T* a, const T* b, const T* ta, T* tb, std::int64_t stride, T* c,
                       std::int64_t ldc) {
  if constexpr (requires { Batch::template update_solve<Forward>(groups, depth, a, b, ta, tb,
                                                                  stride, c, ldc); }) {
    return h == UM && w == UN &&
           Batch::template update_solve<Forward>(groups, depth, a, b, ta, tb, stride, c, ldc);
  } else {
    return false;
  }
}

template <class E, int UM, int UN, bool Conj, class Batch = slot_only, class EFull = E>
int trsm_kernel_LT(std::int64_t m, std::int64_t n, std::int64_t k,
                   typename E::real* pa, typename E::real* pb,
                   typename E::real* c, std::int64_t ldc,
                   std::int64_t diag_offset) {
  using i64 = std::int64_t;
  constexpr int e = E::n;
  if (m <= 0 || n <= 0) return 0;
  group_batches<UN, Batch::groups>(n, [&](i64 j0, i64 w, i64 groups) {
    auto* b = pb + j0 * k * e;
    i64 d = diag_offset, done = 0;
    if constexpr (requires { Batch::forward_tiles(m, w, groups, k, d, pa, b, c, ldc); }) {
      if (d >= 0 && m >= UM &&
          Batch::forward_tiles(m / UM, w, groups, k, d, pa, b, c + j0 * ldc * e, ldc)) {
        done = m / UM * UM;
        d += done;
      }
    }
    tiles_forward<UM>(m - done, [&](i64 i, i64 h) {
      const i64 i0 = done + i;
      auto* a = pa + i0 * k * e;
      auto* ct = c + (i0 + j0 * ldc) * e;
      if (!left_update_solve<UM, UN, Batch, true>(h, w, groups, d, a, b, a + d * h * e,
                                                  b + d * w * e, w * k * e, ct, ldc)) {
        if constexpr (own_sums<E>)
          E::template update<true, Conj>(h, w, 0, d, a, b, b + d * w * e, ct, ldc);
        else if (d > 0)
          left_update<E, Conj, Batch>(h, w, groups, d, k, a, b, ct, ldc);
        left_solves<E, EFull, UM, UN, Conj, Batch, true>(h, w, groups, a + d * h * e,
                                                         b + d * w * e, w * k * e, ct, ldc);
      }
      d += h;
    });
  });
  return 0;
}

template <class E, int UM, int UN, bool Conj, class Batch = slot_only, class EFull = E>
int trsm_kernel_LN(std::int64_t m, std::int64_t n, std::int64_t k,
                   typename E::real* pa, typename E::real* pb,
                   typename E::real* c, std::int64_t ldc,
                   std::int64_t diag_offset) {
  using i64 = std::int64_t;
  constexpr int e = E::n;
  if (m <= 0 || n <= 0) return 0;
  group_batches<UN, Batch::groups>(n, [&](i64 j0, i64 w, i64 groups) {
    auto* b = pb + j0 * k * e;
    i64 d = m + diag_offset;
    tiles_backward<UM>(m, [&](i64 i0, i64 h) {
      auto* a = pa + i0 * k * e;
      auto* ct = c + (i0 + j0 * ldc) * e;
      if (!left_update_solve<UM, UN, Batch, false>(h, w, groups, k - d, a + d * h * e,
                                                   b + d * w * e, a + (d - h) * h * e,
                                                   b + (d - h) * w * e, w * k * e, ct, ldc)) {
        if constexpr (own_sums<E>)
          E::template update<true, Conj>(h, w, d, k - d, a, b, b + (d - h) * w * e, ct, ldc);
        else if (k - d > 0)
          left_update<E, Conj, Batch>(h, w, groups, k - d, k, a + d * h * e, b + d * w * e, ct,
                                      ldc);
        left_solves<E, EFull, UM, UN, Conj, Batch, false>(h, w, groups, a + (d - h) * h * e,
                                                          b + (d - h) * w * e, w * k * e, ct,
                                                          ldc);
      }
      d -= h;
    });
  });
  return 0;
}

// The forward right-side kernel. Fused, when enabled, replaces the GEMM
// call and the solve of a full UM x UN tile: Fused::tile(d, A tile, B group,
// C tile, ldc, A tile at depth d, B group at depth d).
struct no_fused_tile {
  static constexpr bool enabled = false;
  template <class T>
  static void tile(std::int64_t, const T*, const T*, T*, std::int64_t, T*,
                   const T*) {}
};

// The right kernels' work on a full group of UN columns. A RowBatch, when
// enabled, updates all full UM-row tiles of the group in one call of a
// set's own code and solves each of them:
//   static void update(tiles, depth, a, stride, b, c, ldc);
//       // C tile t -= A tile t * B, the A tiles `stride` reals apart (a
//       // complex value two), with the results the slot gives each tile
//   template <bool Forward> static void solve(ta, tb, c, ldc);
//       // tri_solve<EFull>::right of one full tile
// and may solve all full tiles of the group in one call instead:
//   template <bool Forward> static void solve_tiles(tiles, ta, stride, tb, c, ldc);
//       // solve() of tile t at ta + t * stride, c + t * UM (complex: 2 UM)
// The row tiles of a right solve do not depend on one another, so every
// element sees the operations it sees tile by tile.
struct no_row_batch {
  static constexpr bool enabled = false;
  template <class T>
  static void update(std::int64_t, std::int64_t, const T*, std::int64_t, const T*, T*,
                     std::int64_t) {}
  template <bool Forward, class T> static void solve(T*, const T*, T*, std::int64_t) {}
};

// Whether a RowBatch solves a group's full tiles in one call.
template <class RowBatch, bool Forward, class T>
inline constexpr bool solves_tiles = requires(T* t, const T* ct, std::int64_t i) {
  RowBatch::template solve_tiles<Forward>(i, t, i, ct, t, i);
};

template <class E, int UM, int UN, bool Conj, class Fused = no_fused_tile, class EFull = E,
          class RowBatch = no_row_batch>
int trsm_kernel_RN(std::int64_t m, std::int64_t n, std::int64_t k,
                   typename E::real* pa, typename E::real* pb,
                   typename E::real* c, std::int64_t ldc,
                   std::int64_t diag_offset) {
  using i64 = std::int64_t;
  constexpr int e = E::n;
  if (m <= 0 || n <= 0) return 0;
  i64 d = -diag_offset;
  tiles_forward<UN>(n, [&](i64 j0, i64 w) {
    auto* b = pb + j0 * k * e;
    const bool rows = RowBatch::enabled && w == UN;
    if (rows && d > 0) RowBatch::update(m / UM, d, pa, UM * k * e, b, c + j0 * ldc * e, ldc);
    if constexpr (solves_tiles<RowBatch, true, typename E::real>)
      if (rows)
        RowBatch::template solve_tiles<true>(m / UM, pa + d * UM * e, UM * k * e, b + d * w * e,
                                             c + j0 * ldc * e, ldc);
    tiles_forward<UM>(m, [&](i64 i0, i64 h) {
      auto* a = pa + i0 * k * e;
      auto* ct = c + (i0 + j0 * ldc) * e;
      if (rows && h == UM) {
        if constexpr (!solves_tiles<RowBatch, true, typename E::real>)
          RowBatch::template solve<true>(a + d * h * e, b + d * w * e, ct, ldc);
        return;
      }
      if (Fused::enabled && h == UM && w == UN) {
        Fused::tile(d, a, b, ct, ldc, a + d * h * e, b + d * w * e);
        return;
      }
      if constexpr (own_sums<E>)
        E::template update<false, Conj>(h, w, 0, d, a, b, a + d * h * e, ct, ldc);
      else if (d > 0)
        tri_gemm_sub<E, false, Conj>::run(h, w, d, a, b, ct, ldc);
      if (h == UM && w == UN)
        tri_solve<EFull, Conj>::template right<true>(h, w, a + d * h * e, b + d * w * e, ct, ldc);
      else
        tri_solve<E, Conj>::template right<true>(h, w, a + d * h * e, b + d * w * e, ct, ldc);
    });
    d += w;
  });
  return 0;
}

template <class E, int UM, int UN, bool Conj, class EFull = E, class RowBatch = no_row_batch>
int trsm_kernel_RT(std::int64_t m, std::int64_t n, std::int64_t k,
                   typename E::real* pa, typename E::real* pb,
                   typename E::real* c, std::int64_t ldc,
                   std::int64_t diag_offset) {
  using i64 = std::int64_t;
  constexpr int e = E::n;
  if (m <= 0 || n <= 0) return 0;
  i64 d = n - diag_offset;
  tiles_backward<UN>(n, [&](i64 j0, i64 w) {
    auto* b = pb + j0 * k * e;
    const bool rows = RowBatch::enabled && w == UN;
    if (rows && k - d > 0)
      RowBatch::update(m / UM, k - d, pa + d * UM * e, UM * k * e, b + d * w * e,
                       c + j0 * ldc * e, ldc);
    if constexpr (solves_tiles<RowBatch, false, typename E::real>)
      if (rows)
        RowBatch::template solve_tiles<false>(m / UM, pa + (d - w) * UM * e, UM * k * e,
                                              b + (d - w) * w * e, c + j0 * ldc * e, ldc);
    tiles_forward<UM>(m, [&](i64 i0, i64 h) {
      auto* a = pa + i0 * k * e;
      auto* ct = c + (i0 + j0 * ldc) * e;
      if (rows && h == UM) {
        if constexpr (!solves_tiles<RowBatch, false, typename E::real>)
          RowBatch::template solve<false>(a + (d - w) * h * e, b + (d - w) * w * e, ct, ldc);
        return;
      }
      if constexpr (own_sums<E>)
        E::template update<false, Conj>(h, w, d, k - d, a, b, a + (d - w) * h * e, ct, ldc);
      else if (k - d > 0)
        tri_gemm_sub<E, false, Conj>::run(h, w, k - d, a + d * h * e, b + d * w * e, ct, ldc);
      if (h == UM && w == UN)
        tri_solve<EFull, Conj>::template right<false>(h, w, a + (d - w) * h * e,
                                                      b + (d - w) * w * e, ct, ldc);
      else
        tri_solve<E, Conj>::template right<false>(h, w, a + (d - w) * h * e,
                                                  b + (d - w) * w * e, ct, ldc);
    });
    d -= w;
  });
  return 0;
}

// Slot entries: the real families pass one alpha, the complex ones two; the
// TRSM kernels read neither (the callers pass -1) and subtract with the
// constant -1.
template <auto Kernel, class T>
int tri_entry(std::int64_t m, std::int64_t n, std::int64_t k, T, T* pa, T* pb,
              T* c, std::int64_t ldc, std::int64_t diag_offset) {
  return Kernel(m, n, k, pa, pb, c, ldc, diag_offset);
}
template <auto Kernel, class T>
int ctri_entry(std::int64_t m, std::int64_t n, std::int64_t k, T, T, T* pa,
               T* pb, T* c, std::int64_t ldc, std::int64_t diag_offset) {
  return Kernel(m, n, k, pa, pb, c, ldc, diag_offset);
}

}  // namespace TESMIRA_KNS
