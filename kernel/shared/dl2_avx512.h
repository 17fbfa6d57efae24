// Double-precision Level-2 kernels of the AVX-512 sets with orders of their
// own, written over a 512-bit backend V (kernel/shared/simd: 8 doubles a
// vector, V::half the 256-bit backend); A is column-major (A(i, j) at
// a[i + j*lda]). Every product and sum has a fixed order and a fixed choice
// of fused or rounded operations, stated per step. The transposed product
// has the order of kernel/shared/gemv_4.h at 256 bits and the rank-1
// update is kernel/shared/ger.h (its leading column groups here).
//
//   gemv_n: y := y + alpha*A*x; work buffer min(m - m mod 4, 2048) doubles
//           when incy != 1 (the block's partial results), else none.
//   gemv_t: y := y + alpha*A^T*x in the order of kernel/shared/gemv_4.h at
//           256 bits (its frame and work buffer).
//   symv_U, symv_L: y += alpha times the contribution of `offset` columns
//           of the symmetric A stored by its upper (last `offset` columns)
//           or lower (first `offset` columns) triangle; no work buffer.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemv_4.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/symv_4.h"
#include "runtime/target_table.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace avx512_l2 {

using i64 = std::int64_t;

// Applies row(i, W) (W = 8 or 4 rows at i, in vectors of that width) over
// `rows` rows (a multiple of 4): 8 at a time, then one step of 4.
template <class F>
__attribute__((always_inline)) inline void rows_8_then_4(i64 rows, F row) {
  i64 i = 0;
  for (; i + 8 <= rows; i += 8) row.template operator()<8>(i);
  if (i < rows) row.template operator()<4>(i);
}

// The 512- or 256-bit backend of W lanes.
template <class V, int W>
using lanes_of = std::conditional_t<W == 8, V, typename V::half>;

// ---- gemv, no transpose -------------------------------------------------

// Four columns, per row: t = x1*a1, then t = fma(x0, a0, t), fma(x2, a2, t),
// fma(x3, a3, t); target = fma(t, alpha, target).
// The x values are read into locals first (here and in n_4x4_groups):
// read through the pointer, they were loaded and broadcast again every
// step, as a store to the target might have changed them.
template <class V>
inline void n_4x4(i64 rows, const double* const (&c)[4], const double* xv, double* t,
                  double alpha) {
  const double x0 = xv[0], x1 = xv[1], x2 = xv[2], x3 = xv[3];
  rows_8_then_4(rows, [&]<int W>(i64 i) __attribute__((always_inline)) {
    using B = lanes_of<V, W>;
    auto v = B::mul(B::set1(x1), B::loadu(c[1] + i));
    v = B::fma(B::set1(x0), B::loadu(c[0] + i), v);
    v = B::fma(B::set1(x2), B::loadu(c[2] + i), v);
    v = B::fma(B::set1(x3), B::loadu(c[3] + i), v);
    B::storeu(t + i, B::fma(v, B::set1(alpha), B::loadu(t + i)));
  });
}

// G four-column groups in one pass over the rows: each row's target is
// read once, takes the groups' steps of n_4x4 in column order (the same
// operations as G passes of n_4x4) and is stored once, so that it does not
// go through memory between the groups.
template <class V, int G>
inline void n_4x4_groups(i64 rows, const double* ap, i64 lda, const double* xv, double* t,
                         double alpha) {
  double xs[4 * G];
  for (int q = 0; q < 4 * G; ++q) xs[q] = xv[q];
  rows_8_then_4(rows, [&]<int W>(i64 i) __attribute__((always_inline)) {
    using B = lanes_of<V, W>;
    const auto al = B::set1(alpha);
    auto target = B::loadu(t + i);
    for (int g = 0; g < G; ++g) {
      const double* c = ap + 4 * g * lda + i;
      const double* x4 = xs + 4 * g;
      auto v = B::mul(B::set1(x4[1]), B::loadu(c + lda));
      v = B::fma(B::set1(x4[0]), B::loadu(c), v);
      v = B::fma(B::set1(x4[2]), B::loadu(c + 2 * lda), v);
      v = B::fma(B::set1(x4[3]), B::loadu(c + 3 * lda), v);
      target = B::fma(v, al, target);
    }
    B::storeu(t + i, target);
  });
}

// Two columns, per row: t = x1*a1, t = fma(x0, a0, t); target = fma(t,
// alpha, target); four rows a step.
template <class V>
inline void n_4x2(i64 rows, const double* a0, const double* a1, const double* xv,
                  double* t, double alpha) {
  using H = typename V::half;
  const auto x0 = H::set1(xv[0]), x1 = H::set1(xv[1]), al = H::set1(alpha);
  for (i64 i = 0; i < rows; i += 4) {
    const auto v = H::fma(x0, H::loadu(a0 + i), H::mul(x1, H::loadu(a1 + i)));
    H::storeu(t + i, H::fma(v, al, H::loadu(t + i)));
  }
}

// The last m mod 4 rows at `at` (no row block), each in scalar operations
// of the block rows' order, so that a row's bits do not depend on whether
// it falls in a block or in the tail: the target is y_r (incy 1) or +0.0
// (then added to y_r); per group of four columns t = x1*a1, fma(x0, a0, t),
// fma(x2, a2, t), fma(x3, a3, t), target = fma(t, alpha, target); with incx
// 1 a pair t = fma(x0, a0, x1*a1), target = fma(t, alpha, target), and a
// last odd column target = target + a*(x*alpha); with any other incx each
// remaining column as that last one.
inline void n_tail(i64 rows, i64 n, double alpha, const double* at, i64 lda,
                   const double* x, i64 incx, double* y, i64 incy) {
  const i64 n4 = n & ~i64(3);
  for (i64 r = 0; r < rows; ++r) {
    auto a = [&](i64 j) { return at[r + j * lda]; };
    auto xv = [&](i64 j) { return x[j * incx]; };
    double* yr = y + r * incy;
    double target = incy == 1 ? *yr : 0.0;
    i64 j = 0;
    for (; j < n4; j += 4) {
      double t = xv(j + 1) * a(j + 1);
      t = fma1(xv(j), a(j), t);
      t = fma1(xv(j + 2), a(j + 2), t);
      t = fma1(xv(j + 3), a(j + 3), t);
      target = fma1(t, alpha, target);
    }
    if (incx == 1 && (n & 2)) {
      target = fma1(fma1(xv(j), a(j), xv(j + 1) * a(j + 1)), alpha, target);
      j += 2;
    }
    for (; j < n; ++j) target = target + a(j) * (xv(j) * alpha);
    *yr = incy == 1 ? target : *yr + target;
  }
}

// The most columns, of C columns lda doubles apart, whose first lines fall
// in one set of the first-level cache (64 sets, a set every 64 bytes of
// 4 KiB, as on the processors of these sets). A pass over more columns of
// one set than its ways (8 or 12) loses lines before their use.
inline int columns_per_set(i64 lda, int C) {
  unsigned char count[64] = {};
  int most = 0;
  for (int j = 0; j < C; ++j) {
    const int c = ++count[(std::uint64_t(lda) * std::uint64_t(j) / 8) % 64];
    most = c > most ? c : most;
  }
  return most;
}

// ---- gemv, no transpose, on the line grid -------------------------------

// The same per-row operations as gemv_n below, for A whose columns share
// their place in a 64-byte line (lda a multiple of 8) and y with incy 1:
// the rows go in 8-row steps on A's line grid, so that every 512-bit load
// of A reads one line whole; the first step (the rows before A's first
// boundary) and the last (the rows after its last) load and store the
// rows of the call only, under a mask, with the lanes' operations those of
// a whole step. `row` is called as row<Masked>(i, mask) with i the step's
// first row relative to the grid start (row -lead of the call).
template <class V, class F>
__attribute__((always_inline)) inline void grid_steps(i64 steps, typename V::mask first,
                                                      typename V::mask last, F row) {
  if (steps == 1) {
    row.template operator()<true>(0, typename V::mask(first & last));
    return;
  }
  row.template operator()<true>(0, first);
  for (i64 k = 1; k + 1 < steps; ++k) row.template operator()<false>(8 * k, first);
  row.template operator()<true>(8 * (steps - 1), last);
}

template <class V, bool Masked>
__attribute__((always_inline)) inline typename V::reg grid_load(const double* p,
                                                                typename V::mask mk) {
  if constexpr (Masked)
    return V::maskz_loadu(mk, p);
  else
    return V::loadu(p);
}

template <class V, bool Masked>
__attribute__((always_inline)) inline void grid_store(double* p, typename V::mask mk,
                                                      typename V::reg v) {
  if constexpr (Masked)
    V::mask_storeu(p, mk, v);
  else
    V::storeu(p, v);
}

// G four-column groups (n_4x4_groups' order) over the steps at ap, target
// tp (both at the grid start).
template <class V, int G>
inline void grid_groups(i64 steps, typename V::mask first, typename V::mask last,
                        const double* ap, i64 lda, const double* xv, double* tp,
                        double alpha) {
  double xs[4 * G];
  for (int q = 0; q < 4 * G; ++q) xs[q] = xv[q];
  grid_steps<V>(steps, first, last,
                [&]<bool M>(i64 i, typename V::mask mk) __attribute__((always_inline)) {
                  const auto al = V::set1(alpha);
                  auto target = grid_load<V, M>(tp + i, mk);
                  for (int g = 0; g < G; ++g) {
                    const double* c = ap + 4 * g * lda + i;
                    const double* x4 = xs + 4 * g;
                    auto v = V::mul(V::set1(x4[1]), grid_load<V, M>(c + lda, mk));
                    v = V::fma(V::set1(x4[0]), grid_load<V, M>(c, mk), v);
                    v = V::fma(V::set1(x4[2]), grid_load<V, M>(c + 2 * lda, mk), v);
                    v = V::fma(V::set1(x4[3]), grid_load<V, M>(c + 3 * lda, mk), v);
                    target = V::fma(v, al, target);
                  }
                  grid_store<V, M>(tp + i, mk, target);
                });
}

// The last n mod 4 columns in one pass: with incx 1 the pair (n_4x2's
// order) if bit 1 of n is set, then the odd column (the one-column step:
// c = x_j*alpha rounded, target + a*c rounded); with any other incx each
// of them as that one-column step.
template <class V>
inline void grid_rest(i64 steps, typename V::mask first, typename V::mask last, i64 rest,
                      const double* ap, i64 lda, const double* x, i64 incx, double* tp,
                      double alpha) {
  const bool pair = incx == 1 && (rest & 2);
  double xr[3], cs[3];
  for (i64 j = 0; j < rest; ++j) {
    xr[j] = x[j * incx];
    cs[j] = xr[j] * alpha;
  }
  grid_steps<V>(steps, first, last,
                [&]<bool M>(i64 i, typename V::mask mk) __attribute__((always_inline)) {
                  auto target = grid_load<V, M>(tp + i, mk);
                  i64 j = 0;
                  if (pair) {
                    const auto v =
                        V::fma(V::set1(xr[0]), grid_load<V, M>(ap + i, mk),
                               V::mul(V::set1(xr[1]), grid_load<V, M>(ap + lda + i, mk)));
                    target = V::fma(v, V::set1(alpha), target);
                    j = 2;
                  }
                  for (; j < rest; ++j)
                    target = V::add(target,
                                    V::mul(grid_load<V, M>(ap + j * lda + i, mk), V::set1(cs[j])));
                  grid_store<V, M>(tp + i, mk, target);
                });
}

// y := y + alpha*A*x with incy 1 on A's line grid (see grid_steps): row
// blocks of up to block_rows grid rows; per block the columns 4G a pass
// (grid_groups), the groups left over one a pass, then the last n mod 4
// columns (grid_rest). Every row takes the operations, in the order, of
// gemv_n's rows.
template <class V, int G>
inline void gemv_n_grid(i64 m, i64 n, double alpha, const double* a, i64 lda,
                        const double* x, i64 incx, double* y) {
  using mask = typename V::mask;
  const i64 lead = i64(reinterpret_cast<std::uintptr_t>(a) / 8 % 8);
  const i64 n4 = n / 4;
  // Grid rows [lead, lead + m) are the call's rows.
  for (i64 g0 = 0; g0 < lead + m; g0 += gemv::block_rows) {
    const i64 g1 = lead + m - g0 < gemv::block_rows ? lead + m : g0 + gemv::block_rows;
    const i64 lo = g0 < lead ? lead - g0 : 0;  // lanes before the call's rows
    const i64 steps = (g1 - g0 + 7) / 8;
    const i64 hi = g1 - g0 - 8 * (steps - 1);  // lanes of the last step in the call
    const mask first = mask(V::first_mask(8) & ~V::first_mask(int(lo)));
    const mask last = V::first_mask(int(hi));
    // Pointers at the block's grid start (row g0 - lead of the call); the
    // masked steps reach no element outside the call's rows.
    const std::intptr_t shift = std::intptr_t(g0 - lead) * std::intptr_t(sizeof(double));
    const double* ap = reinterpret_cast<const double*>(reinterpret_cast<std::intptr_t>(a) + shift);
    double* tp = reinterpret_cast<double*>(reinterpret_cast<std::intptr_t>(y) + shift);
    i64 g = 0;
    for (; g + G <= n4; g += G, ap += 4 * G * lda) {
      double xl[4 * G];
      const double* xv = x + 4 * g * incx;
      if (incx != 1) {
        for (int k = 0; k < 4 * G; ++k) xl[k] = x[(4 * g + k) * incx];
        xv = xl;
      }
      grid_groups<V, G>(steps, first, last, ap, lda, xv, tp, alpha);
    }
    for (; g < n4; ++g, ap += 4 * lda) {
      double xl[4];
      const double* xv = x + 4 * g * incx;
      if (incx != 1) {
        for (int k = 0; k < 4; ++k) xl[k] = x[(4 * g + k) * incx];
        xv = xl;
      }
      grid_groups<V, 1>(steps, first, last, ap, lda, xv, tp, alpha);
    }
    if (n & 3) grid_rest<V>(steps, first, last, n & 3, ap, lda, x + 4 * n4 * incx, incx, tp, alpha);
  }
}

// On 128 rows or more, where 4G columns a pass would put more than two
// columns' lines in one first-level cache set (columns_per_set: with G = 4
// a leading dimension a multiple of 128, or one just past such), the
// passes take four columns (G = 1): those lines were lost before their
// use, and 16 columns a pass ran at 0.65-0.8 of 4 at leading dimensions
// 256 to 4096 (on fewer rows the passes' fixed costs weigh more, and 16
// ran faster).
//
// With incy 1 and columns that share their place in a line (lda a
// multiple of 8), gemv_n_grid: against the row blocks below, whose 512-bit
// loads split a line at every step on a matrix off a line (as one from
// malloc is), a 1024 x 1024 product ran 1.7-2 times as fast and one of
// 4096 x 4096 1.2-1.35 times.
//
// Otherwise the rows before A's first line boundary first (see below),
// then row blocks of up to 2048 rows (multiples of 4). Per block, the
// target is y itself (incy 1) or the cleared buffer; four-column steps
// n_4x4 (4G columns a pass where there are, n_4x4_groups: on a matrix in
// the second-level cache 16 columns ran about a fifth faster than 8, beyond
// it level or a little faster); then
// with incx 1 a two-column step n_4x2 if bit 1 of n is set and the
// one-column step (gemv::n_kernel_4x1: c = x_j*alpha rounded, target +
// a*c rounded) if n is odd, with any other incx each remaining column the
// one-column step; the buffer added into y. The last m mod 4 rows: n_tail,
// in the same order.
inline constexpr i64 gemv_head_bytes = i64(512) << 10;
template <class V, int G = 4>
inline int gemv_n(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buffer) {
  using H = typename V::half;
  if (m <= 0 || n <= 0) return 0;
  if (G > 1 && m >= 128 && n >= 4 * G && columns_per_set(lda, 4 * G) > 2)
    return gemv_n<V, 1>(m, n, 0, alpha, a, lda, x, incx, y, incy, buffer);
  if (incy == 1 && lda % 8 == 0 && (reinterpret_cast<std::uintptr_t>(a) & 7) == 0) {
    gemv_n_grid<V, G>(m, n, alpha, a, lda, x, incx, y);
    return 0;
  }
  // The rows before A's first 64-byte boundary by n_tail (the same
  // operations a row has in a block), so that the blocks' 512-bit loads of
  // A split no line, where every column shares that place (lda a multiple
  // of 8), the call's part of A is of at most gemv_head_bytes and it has
  // rows enough for the blocks to outweigh the scalar rows. A 256 x 256
  // matrix 16 or 32 bytes past a line (as one from malloc is) ran 1.3-1.45
  // times as fast. On a larger part, more often streamed from memory, the
  // scalar rows' strided loads wait on memory: with a limit of 2 MiB the
  // 64-column products of dtrsv and dtrmv at n = 4096 ran at 0.9.
  if (lda % 8 == 0 && m >= 32 && m * n * i64(sizeof(double)) <= gemv_head_bytes &&
      (reinterpret_cast<std::uintptr_t>(a) & 7) == 0) {
    const i64 head = i64((std::uintptr_t(0) - reinterpret_cast<std::uintptr_t>(a)) % 64 / 8);
    if (head > 0) {
      n_tail(head, n, alpha, a, lda, x, incx, y, incy);
      a += head;
      y += head * incy;
      m -= head;
    }
  }
  const i64 m4 = m & ~i64(3), n4 = n / 4;
  for (i64 r0 = 0; r0 < m4; r0 += gemv::block_rows) {
    const i64 nb = m4 - r0 < gemv::block_rows ? m4 - r0 : gemv::block_rows;
    double* t = incy == 1 ? y + r0 : buffer;
    if (incy != 1) __builtin_memset(t, 0, std::size_t(nb) * sizeof(double));
    const double* ap = a + r0;
    i64 g = 0;
    for (; g + G <= n4; g += G, ap += 4 * G * lda) {
      double xl[4 * G];
      const double* xv = x + 4 * g;
      if (incx != 1) {
        for (int k = 0; k < 4 * G; ++k) xl[k] = x[(4 * g + k) * incx];
        xv = xl;
      }
      n_4x4_groups<V, G>(nb, ap, lda, xv, t, alpha);
    }
    for (; g < n4; ++g, ap += 4 * lda) {
      double xl[4];
      const double* xv = x + 4 * g;
      if (incx != 1) {
        for (int k = 0; k < 4; ++k) xl[k] = x[(4 * g + k) * incx];
        xv = xl;
      }
      const double* const c[4] = {ap, ap + lda, ap + 2 * lda, ap + 3 * lda};
      n_4x4<V>(nb, c, xv, t, alpha);
    }
    if (incx == 1) {
      if (n & 2) {
        n_4x2<V>(nb, ap, ap + lda, x + 4 * n4, t, alpha);
        ap += 2 * lda;
      }
      if (n & 1) gemv::n_kernel_4x1<H>(nb, ap, x[n - 1], t, alpha);
    } else {
      for (i64 j = 4 * n4; j < n; ++j, ap += lda)
        gemv::n_kernel_4x1<H>(nb, ap, x[j * incx], t, alpha);
    }
    if (incy != 1) gemv::n_add_y(nb, buffer, y + r0 * incy, incy);
  }
  if (m4 < m) n_tail(m - m4, n, alpha, a + m4, lda, x, incx, y + m4 * incy, incy);
  return 0;
}

// ---- gemv, transposed ---------------------------------------------------

// C column sums over `rows` rows (a multiple of 4), each in the order of
// gemv::t_kernel_4x4 at 256 bits (a 4-lane accumulator per column, lane l
// taking rows l, l+4, ... by fused multiply-adds, reduced four columns at a
// time by hsum_fold_n): the columns of a call side by side, so that C
// chains are in flight where the four-column kernel waits on the latency
// of four; Ahead > 0 (speed only) asks for each column's line Ahead bytes
// on every other step.
template <class H, int C, int Ahead>
inline void t_kernel_cols(i64 rows, const double* const* c, const double* x, double* out) {
  static_assert(C % 4 == 0, "the sums are reduced four at a time");
  typename H::reg s[C];
  for (int k = 0; k < C; ++k) s[k] = H::zero();
  for (i64 i = 0; i < rows; i += 4) {
    if constexpr (Ahead > 0)
      if ((i & 4) == 0)
        for (int k = 0; k < C; ++k)
          __builtin_prefetch(reinterpret_cast<const char*>(c[k] + i) + Ahead, 0, 3);
    const auto xv = H::loadu(x + i);
    for (int k = 0; k < C; ++k) s[k] = simd::madd<H>(H::loadu(c[k] + i), xv, s[k]);
  }
  for (int k = 0; k < C; k += 4) {
    const typename H::reg q[4] = {s[k], s[k + 1], s[k + 2], s[k + 3]};
    H::hsum_fold_n(q, out + k);
  }
}

// y := y + alpha*A^T*x in the order of gemv::gemv_t_v at 256 bits (the
// frame gemv::gemv_t_frame with gemv::t_parts_4): the same sums, taken C
// columns a kernel call (t_kernel_cols) and four at a time after the last
// whole C; each column asks for its lines Ahead bytes on where the row
// block's columns take more than far_bytes (in cache the requests only
// took load slots).
template <class V, int C, int Ahead>
struct t_parts_wide : gemv::t_parts_4<typename V::half> {
  static constexpr int wide = C;
  static constexpr i64 far_bytes = i64(16) << 20;
  static void cols_wide(i64 nb, i64 n, const double* ap, i64 lda, const double* x, double* out) {
    const double* c[C];
    for (int q = 0; q < C; ++q) c[q] = ap + q * lda;
    if (nb * n * i64(sizeof(double)) > far_bytes)
      t_kernel_cols<typename V::half, C, Ahead>(nb, c, x, out);
    else
      t_kernel_cols<typename V::half, C, 0>(nb, c, x, out);
  }
};
// Twelve columns a kernel call, or eight on 128 rows or more where twelve
// would put more than six columns' first lines in one first-level cache
// set (a leading dimension a multiple of 512, or one just past such): the
// 256-bit loads read each line over two or three steps, and with twelve
// columns of one set a line was often lost before its last use; 1024 x
// 1024 (lda 1024) ran 1.2 times as fast with eight, a 2048 x 64 part of a
// matrix of leading dimension 4096 1.25 times.
template <class V>
inline int gemv_t(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buffer) {
  if (m >= 128 && n >= 12 && columns_per_set(lda, 12) > 6)
    return gemv::gemv_t_frame<t_parts_wide<V, 8, 512>>(m, n, alpha, a, lda, x, incx, y, incy,
                                                       buffer);
  return gemv::gemv_t_frame<t_parts_wide<V, 12, 512>>(m, n, alpha, a, lda, x, incx, y, incy,
                                                      buffer);
}

// ---- symv ---------------------------------------------------------------

// Upper columns one at a time over [jfrom, jto): t1 = alpha*x_j, t2 from
// +0.0; for rows i < j: y_i = fma(t1, a_ij, y_i), t2 = fma(a_ij, x_i, t2);
// then y_j = fma(t1, a_jj, alpha*t2) + y_j.
inline void upper_columns(i64 jfrom, i64 jto, double alpha, const double* a, i64 lda,
                          const double* x, i64 incx, double* y, i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const double* col = a + j * lda;
    const double t1 = alpha * x[j * incx];
    double t2 = 0.0;
    for (i64 i = 0; i < j; ++i) {
      y[i * incy] = fma1(t1, col[i], y[i * incy]);
      t2 = fma1(col[i], x[i * incx], t2);
    }
    y[j * incy] = fma1(t1, col[j], alpha * t2) + y[j * incy];
  }
}

// Lower columns one at a time over [jfrom, jto): t1 = alpha*x_j; y_j =
// fma(a_jj, t1, y_j); t2 from +0.0; for rows i > j: y_i = fma(a_ij, t1,
// y_i), t2 = fma(a_ij, x_i, t2); then y_j = fma(t2, alpha, y_j).
inline void lower_columns(i64 m, i64 jfrom, i64 jto, double alpha, const double* a,
                          i64 lda, const double* x, i64 incx, double* y, i64 incy) {
  for (i64 j = jfrom; j < jto; ++j) {
    const double* col = a + j * lda;
    const double t1 = alpha * x[j * incx];
    y[j * incy] = fma1(col[j], t1, y[j * incy]);
    double t2 = 0.0;
    for (i64 i = j + 1; i < m; ++i) {
      y[i * incy] = fma1(col[i], t1, y[i * incy]);
      t2 = fma1(col[i], x[i * incx], t2);
    }
    y[j * incy] = fma1(t2, alpha, y[j * incy]);
  }
}

// The per-row update of y by four columns, t = t1_1*a1, fma(a0, t1_0, t)
// (upper) or fma(t1_0, a0, t) (lower; the same value), fma(t1_2, a2, t),
// fma(t1_3, a3, t), then y = t + y.
__attribute__((always_inline)) inline double four_terms(const double* const (&c)[4],
                                                        i64 i, const double* t1) {
  double t = t1[1] * c[1][i];
  t = fma1(c[0][i], t1[0], t);
  t = fma1(t1[2], c[2][i], t);
  return fma1(t1[3], c[3][i], t);
}

// Fast path with unit increments and offset >= 16: blocks of four columns;
// rows below j - j mod 8 by symv::kernel_4x4 at 256 bits (y chained
// through four fused steps, acc_c = fma(a_c, x, acc_c), t2_c =
// hsum_fold(acc_c) + t2_c); the up to seven rows up to the block by
// four_terms with row sums p_c = fma(a_ic, x_i, p_c), t2_c = t2_c + p_c;
// the diagonal block column by column (fused steps into y and t2_c, then
// y_jc = fma(t1_c, a_cc, alpha*t2_c) + y_jc). Otherwise, and for the last
// offset mod 4 columns, upper_columns.
template <class V>
inline int symv_U(i64 m, i64 offset, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double*) {
  using H = typename V::half;
  if (offset <= 0) return 0;
  const i64 first = m - offset;
  if (incx != 1 || incy != 1 || offset < 16) {
    upper_columns(first, m, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 jend = m - (offset & 3);
  for (i64 j = first; j < jend; j += 4) {
    const double* const c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                                a + (j + 3) * lda};
    double t1[4], t2[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) t1[k] = alpha * x[j + k];
    const i64 j1 = j & ~i64(7);
    if (j1 > 0) symv::kernel_4x4<H>(0, j1, c[0], c[1], c[2], c[3], x, y, t1, t2);
    double p[4] = {0.0, 0.0, 0.0, 0.0};
    for (i64 i = j1; i < j; ++i) {
      y[i] = four_terms(c, i, t1) + y[i];
      for (int k = 0; k < 4; ++k) p[k] = fma1(c[k][i], x[i], p[k]);
    }
    for (int k = 0; k < 4; ++k) t2[k] = t2[k] + p[k];
    for (int k = 0; k < 4; ++k) {
      for (i64 i = j; i < j + k; ++i) {
        y[i] = fma1(c[k][i], t1[k], y[i]);
        t2[k] = fma1(c[k][i], x[i], t2[k]);
      }
      y[j + k] = fma1(t1[k], c[k][j + k], alpha * t2[k]) + y[j + k];
    }
  }
  upper_columns(jend, m, alpha, a, lda, x, 1, y, 1);
  return 0;
}

// Fast path with unit increments: blocks of four columns; the diagonal
// (y_jc = fma(a_cc, t1_c, y_jc)) first, then the triangle inside the block
// (fused steps into y and t2_c from +0.0); the rows below: when m - j > 12
// the rows up to m - m mod 4 as vector rows (four_terms, y = t + y; acc_c =
// fma(x, a_c, acc_c) in 8-lane vectors over whole 8-row steps, folded to
// four lanes (l + l+4), then one 4-row step into those, then (l0 + l2) +
// (l1 + l3); t2_c = t2_c + that), the rest as scalar rows (y_i chained
// through fma(a0, t1_0, y), fma(t1_1, a1, y), ...; t2_c = fma(a_ic, x_i,
// t2_c)); finally y_jc = fma(t2_c, alpha, y_jc). Otherwise, and for the
// last offset mod 4 columns, lower_columns.
template <class V>
inline int symv_L(i64 m, i64 offset, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double*) {
  using H = typename V::half;
  if (offset <= 0) return 0;
  if (incx != 1 || incy != 1) {
    lower_columns(m, 0, offset, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  const i64 off4 = offset & ~i64(3), m4 = m & ~i64(3);
  for (i64 j = 0; j < off4; j += 4) {
    const double* const c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                                a + (j + 3) * lda};
    double t1[4], t2[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      t1[k] = alpha * x[j + k];
      y[j + k] = fma1(c[k][j + k], t1[k], y[j + k]);
    }
    for (int k = 0; k < 3; ++k)
      for (i64 i = j + k + 1; i < j + 4; ++i) {
        y[i] = fma1(c[k][i], t1[k], y[i]);
        t2[k] = fma1(c[k][i], x[i], t2[k]);
      }
    i64 i = j + 4;
    if (m - j > 12) {
      typename V::reg z[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
      const auto u0 = V::set1(t1[0]), u1 = V::set1(t1[1]);
      const auto u2 = V::set1(t1[2]), u3 = V::set1(t1[3]);
      for (; i + 8 <= m4; i += 8) {
        const auto xv = V::loadu(x + i);
        typename V::reg av[4];
        for (int k = 0; k < 4; ++k) av[k] = V::loadu(c[k] + i);
        auto t = V::mul(u1, av[1]);
        t = V::fma(u0, av[0], t);
        t = V::fma(u2, av[2], t);
        t = V::fma(u3, av[3], t);
        V::storeu(y + i, V::add(t, V::loadu(y + i)));
        for (int k = 0; k < 4; ++k) z[k] = V::fma(xv, av[k], z[k]);
      }
      typename H::reg f[4];
      for (int k = 0; k < 4; ++k) f[k] = V::fold(z[k]);
      if (i < m4) {
        const auto xv = H::loadu(x + i);
        typename H::reg av[4];
        for (int k = 0; k < 4; ++k) av[k] = H::loadu(c[k] + i);
        auto t = H::mul(H::set1(t1[1]), av[1]);
        t = H::fma(H::set1(t1[0]), av[0], t);
        t = H::fma(H::set1(t1[2]), av[2], t);
        t = H::fma(H::set1(t1[3]), av[3], t);
        H::storeu(y + i, H::add(t, H::loadu(y + i)));
        for (int k = 0; k < 4; ++k) f[k] = H::fma(xv, av[k], f[k]);
        i += 4;
      }
      for (int k = 0; k < 4; ++k) t2[k] = t2[k] + H::hsum_fold(f[k]);
    }
    for (; i < m; ++i) {
      double yi = fma1(c[0][i], t1[0], y[i]);
      yi = fma1(t1[1], c[1][i], yi);
      yi = fma1(t1[2], c[2][i], yi);
      y[i] = fma1(t1[3], c[3][i], yi);
      for (int k = 0; k < 4; ++k) t2[k] = fma1(c[k][i], x[i], t2[k]);
    }
    for (int k = 0; k < 4; ++k) y[j + k] = fma1(t2[k], alpha, y[j + k]);
  }
  lower_columns(m, off4, offset, alpha, a, lda, x, 1, y, 1);
  return 0;
}

// ---- rank-1 update -----------------------------------------------------

// A := A + alpha*x*y^T with every element A(i, j) = fma(alpha*y_j, x_i,
// A(i, j)), alpha*y_j rounded once: the values of the set's axpy kernel on
// each column (the slot kernel/shared/ger.h calls), whatever the vector
// width, as each element is one fused step.
//
// C columns at a time over the rows, for columns that start the same
// distance before a 64-byte boundary (lda a multiple of 8): the elements
// before it singly, then two vectors of x a step for all C columns, a last
// vector, a half vector and the last elements singly. Against the axpy
// kernel column by column, four columns side by side ran a matrix in the
// second-level cache about a fifth faster and one streamed from memory
// about a quarter faster, but one in the last-level cache a few percent
// slower: there (more than FarBytes, at most StreamBytes) and for other
// leading dimensions the columns go one by one through the shared update's
// Axpy, or AxpyFar
// (the same values, asking for lines ahead) for a matrix of more than
// FarBytes.
template <class V, int C>
inline void ger_cols(i64 m, const double* x, const double (&s)[C], double* a, i64 lda) {
  using H = typename V::half;
  constexpr int W = V::width;
  double* c[C];
  for (int q = 0; q < C; ++q) c[q] = a + q * lda;
  i64 head = i64((std::uintptr_t(0) - reinterpret_cast<std::uintptr_t>(a)) % 64 / 8);
  if (head > m) head = m;
  i64 i = 0;
  for (; i < head; ++i)
    for (int q = 0; q < C; ++q) c[q][i] = fma1(s[q], x[i], c[q][i]);
  typename V::reg sv[C];
  for (int q = 0; q < C; ++q) sv[q] = V::set1(s[q]);
  for (; i + 2 * W <= m; i += 2 * W) {
    const auto x0 = V::loadu(x + i), x1 = V::loadu(x + i + W);
    for (int q = 0; q < C; ++q) {
      V::storeu(c[q] + i, V::fma(sv[q], x0, V::loadu(c[q] + i)));
      V::storeu(c[q] + i + W, V::fma(sv[q], x1, V::loadu(c[q] + i + W)));
    }
  }
  if (i + W <= m) {
    const auto x0 = V::loadu(x + i);
    for (int q = 0; q < C; ++q) V::storeu(c[q] + i, V::fma(sv[q], x0, V::loadu(c[q] + i)));
    i += W;
  }
  if (i + H::width <= m) {
    const auto x0 = H::loadu(x + i);
    for (int q = 0; q < C; ++q)
      H::storeu(c[q] + i, H::fma(H::set1(s[q]), x0, H::loadu(c[q] + i)));
    i += H::width;
  }
  for (; i < m; ++i)
    for (int q = 0; q < C; ++q) c[q][i] = fma1(s[q], x[i], c[q][i]);
}

// The leading columns of the rank-1 update (the Lead of kernel/shared/ger.h):
// C columns a pass (ger_cols) where the leading dimension lets them share
// their alignment and the matrix is of at most FarBytes or more than
// StreamBytes; the count of columns done, which the shared update's
// column loop goes on from.
template <class V, int C, i64 FarBytes, i64 StreamBytes>
inline i64 ger_groups(i64 m, i64 n, double alpha, const double* x, const double* y, i64 incy,
                      double* a, i64 lda) {
  const i64 bytes = m * n * i64(sizeof(double));
  if (lda % 8 != 0 || (reinterpret_cast<std::uintptr_t>(a) & 7) != 0 ||
      (bytes > FarBytes && bytes <= StreamBytes))
    return 0;
  i64 j = 0;
  for (; j + C <= n; j += C, a += C * lda) {
    double s[C];
    for (int q = 0; q < C; ++q) s[q] = alpha * y[(j + q) * incy];
    ger_cols<V, C>(m, x, s, a, lda);
  }
  return j;
}

}  // namespace avx512_l2
}  // namespace TESMIRA_KNS
