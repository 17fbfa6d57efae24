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

// ---- gemv, no transpose -------------------------------------------------

// How a step of rows reaches y and A: whole vectors of B (plain_access),
// or the lanes of a mask of the 512-bit V (masked_access: the other lanes
// are neither read nor stored, and take +0.0). A step's arithmetic is
// written once over either (groups_step, rest_step); the walks below say
// which a step takes.
template <class B>
struct plain_access {
  using lanes = B;
  __attribute__((always_inline)) typename B::reg load(const double* p) const {
    return B::loadu(p);
  }
  __attribute__((always_inline)) void store(double* p, typename B::reg v) const {
    B::storeu(p, v);
  }
};
template <class V>
struct masked_access {
  using lanes = V;
  typename V::mask mk;
  __attribute__((always_inline)) typename V::reg load(const double* p) const {
    return V::maskz_loadu(mk, p);
  }
  __attribute__((always_inline)) void store(double* p, typename V::reg v) const {
    V::mask_storeu(p, mk, v);
  }
};

// G four-column groups at one step of rows (c: the step's first row in
// the first column; xs: the 4G x values; tp: the step's target). The
// target is read once, takes per group t = x1*a1, then t = fma(x0, a0, t),
// fma(x2, a2, t), fma(x3, a3, t); target = fma(t, alpha, target), in
// column order (the same operations as G passes of one group), and is
// stored once, so that it does not go through memory between the groups.
template <int G, class M>
__attribute__((always_inline)) inline void groups_step(const M& mem, const double* c, i64 lda,
                                                       const double* xs, double* tp,
                                                       double alpha) {
  using B = typename M::lanes;
  const auto al = B::set1(alpha);
  auto target = mem.load(tp);
  for (int g = 0; g < G; ++g) {
    const double* cg = c + 4 * g * lda;
    const double* x4 = xs + 4 * g;
    auto v = B::mul(B::set1(x4[1]), mem.load(cg + lda));
    v = B::fma(B::set1(x4[0]), mem.load(cg), v);
    v = B::fma(B::set1(x4[2]), mem.load(cg + 2 * lda), v);
    v = B::fma(B::set1(x4[3]), mem.load(cg + 3 * lda), v);
    target = B::fma(v, al, target);
  }
  mem.store(tp, target);
}

// The last `rest` (1 to 3) columns at one step of rows: with `pair` the
// first two as t = fma(x0, a0, x1*a1), target = fma(t, alpha, target);
// each column after them the one-column step target = target + a*c with
// c = cs_j = x_j*alpha rounded.
template <class M>
__attribute__((always_inline)) inline void rest_step(const M& mem, i64 rest, bool pair,
                                                     const double* c, i64 lda,
                                                     const double* xr, const double* cs,
                                                     double* tp, double alpha) {
  using B = typename M::lanes;
  auto target = mem.load(tp);
  i64 j = 0;
  if (pair) {
    const auto v = B::fma(B::set1(xr[0]), mem.load(c), B::mul(B::set1(xr[1]), mem.load(c + lda)));
    target = B::fma(v, B::set1(alpha), target);
    j = 2;
  }
  for (; j < rest; ++j) target = B::add(target, B::mul(mem.load(c + j * lda), B::set1(cs[j])));
  mem.store(tp, target);
}

// The steps of a row block, in plain loads and stores: `rows` rows (a
// multiple of 4) 8 at a time, then one step of 4. step(i, access) is
// called with i the step's first row.
template <class V>
struct row_walk {
  i64 rows;
  template <class F>
  __attribute__((always_inline)) void operator()(F step) const {
    i64 i = 0;
    for (; i + 8 <= rows; i += 8) step(i, plain_access<V>{});
    if (i < rows) step(i, plain_access<typename V::half>{});
  }
};

// The steps of a row block on A's line grid (see gemv_n_grid): `steps`
// 8-row steps, whose first (the rows before A's first boundary) and last
// (the rows after its last) reach the rows of the call only, under the
// masks `first` and `last`; the steps between take plain 512-bit loads
// and stores. i is the step's first row relative to the grid start.
template <class V>
struct grid_walk {
  i64 steps;
  typename V::mask first, last;
  template <class F>
  __attribute__((always_inline)) void operator()(F step) const {
    if (steps == 1) {
      step(0, masked_access<V>{typename V::mask(first & last)});
      return;
    }
    step(0, masked_access<V>{first});
    for (i64 k = 1; k + 1 < steps; ++k) step(8 * k, plain_access<V>{});
    step(8 * (steps - 1), masked_access<V>{last});
  }
};

// One pass of the walk over G four-column groups at ap (groups_step), target tp.
// The x values are read into locals first: read through the pointer, they
// were loaded and broadcast again every step, as a store to the target
// might have changed them.
template <int G, class Walk>
inline void groups_pass(const Walk& walk, const double* ap, i64 lda, const double* xv,
                        double* tp, double alpha) {
  double xs[4 * G];
  for (int q = 0; q < 4 * G; ++q) xs[q] = xv[q];
  walk([&](i64 i, const auto& mem) __attribute__((always_inline)) {
    groups_step<G>(mem, ap + i, lda, xs, tp + i, alpha);
  });
}

// One pass of the walk over the last n mod 4 columns at ap (rest_step):
// with incx 1 the pair if bit 1 of n is set, then the odd column; with
// any other incx each of them as the one-column step.
template <class Walk>
inline void rest_pass(const Walk& walk, i64 rest, const double* ap, i64 lda, const double* x,
                      i64 incx, double* tp, double alpha) {
  const bool pair = incx == 1 && (rest & 2);
  double xr[3], cs[3];
  for (i64 j = 0; j < rest; ++j) {
    xr[j] = x[j * incx];
    cs[j] = xr[j] * alpha;
  }
  walk([&](i64 i, const auto& mem) __attribute__((always_inline)) {
    rest_step(mem, rest, pair, ap + i, lda, xr, cs, tp + i, alpha);
  });
}

// The n columns of one row block over the walk's steps, target tp: 4G
// columns a pass (groups_pass), the four-column groups left over one a
// pass, then the last n mod 4 columns in one pass (rest_pass).
template <int G, class Walk>
inline void block_columns(const Walk& walk, i64 n, const double* ap, i64 lda, const double* x,
                          i64 incx, double* tp, double alpha) {
  const i64 n4 = n / 4;
  i64 g = 0;
  for (; g + G <= n4; g += G, ap += 4 * G * lda) {
    double xl[4 * G];
    const double* xv = x + 4 * g;
    if (incx != 1) {
      for (int k = 0; k < 4 * G; ++k) xl[k] = x[(4 * g + k) * incx];
      xv = xl;
    }
    groups_pass<G>(walk, ap, lda, xv, tp, alpha);
  }
  for (; g < n4; ++g, ap += 4 * lda) {
    double xl[4];
    const double* xv = x + 4 * g;
    if (incx != 1) {
      for (int k = 0; k < 4; ++k) xl[k] = x[(4 * g + k) * incx];
      xv = xl;
    }
    groups_pass<1>(walk, ap, lda, xv, tp, alpha);
  }
  if (n & 3) rest_pass(walk, n & 3, ap, lda, x + 4 * n4 * incx, incx, tp, alpha);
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
// Where lda is a multiple of 8, column j starts in set (lda/8) j mod 64:
// the sets repeat with period p = 64 / gcd(lda/8, 64) and differ within a
// period, so the most is ceil(C / p), found without the count below (whose
// chain of byte stores and reloads took up to 4% of a 256-order dtrsv).
inline int columns_per_set(i64 lda, int C) {
  if (lda % 8 == 0) {
    const std::uint64_t l = std::uint64_t(lda / 8) % 64;
    const std::uint64_t g = l == 0 ? 64 : (l & (~l + 1));  // gcd(l, 64)
    const int period = int(64 / g);
    return (C + period - 1) / period;
  }
  unsigned char count[64] = {};
  int most = 0;
  for (int j = 0; j < C; ++j) {
    const int c = ++count[(std::uint64_t(lda) * std::uint64_t(j) / 8) % 64];
    most = c > most ? c : most;
  }
  return most;
}

// ---- gemv, no transpose, on the line grid -------------------------------

// y := y + alpha*A*x with incy 1, for A whose columns share their place in
// a 64-byte line (lda a multiple of 8): the rows go in 8-row steps on A's
// line grid (grid_walk), so that every 512-bit load of A reads one line
// whole; the first and last steps of a block load and store the rows of
// the call only, under a mask, with the lanes' operations those of a whole
// step. Row blocks of up to block_rows grid rows, each by block_columns.
// Every row takes the operations, in the order, of gemv_n's rows. Kept
// out of line: inlined into gemv_n, the four-column passes' loops kept
// their leading-dimension multiples on the stack and ran 5-25% slower.
template <class V, int G>
__attribute__((noinline)) inline void gemv_n_grid(i64 m, i64 n, double alpha, const double* a, i64 lda,
                        const double* x, i64 incx, double* y) {
  using mask = typename V::mask;
  const i64 lead = i64(reinterpret_cast<std::uintptr_t>(a) / 8 % 8);
  // Grid rows [lead, lead + m) are the call's rows.
  for (i64 g0 = 0; g0 < lead + m; g0 += gemv::block_rows) {
    const i64 g1 = lead + m - g0 < gemv::block_rows ? lead + m : g0 + gemv::block_rows;
    const i64 lo = g0 < lead ? lead - g0 : 0;  // lanes before the call's rows
    const i64 steps = (g1 - g0 + 7) / 8;
    const i64 hi = g1 - g0 - 8 * (steps - 1);  // lanes of the last step in the call
    const grid_walk<V> walk{steps, mask(V::first_mask(8) & ~V::first_mask(int(lo))),
                            V::first_mask(int(hi))};
    // Pointers at the block's grid start (row g0 - lead of the call); the
    // masked steps reach no element outside the call's rows.
    const std::intptr_t shift = std::intptr_t(g0 - lead) * std::intptr_t(sizeof(double));
    const double* ap = reinterpret_cast<const double*>(reinterpret_cast<std::intptr_t>(a) + shift);
    double* tp = reinterpret_cast<double*>(reinterpret_cast<std::intptr_t>(y) + shift);
    block_columns<G>(walk, n, ap, lda, x, incx, tp, alpha);
  }
}

// On 128 rows or more, where 4G columns a pass would put more than two
// columns' lines in one first-level cache set (columns_per_set: with G = 4
// a leading dimension a multiple of 128, or one just past such), the
// passes take four columns (G = 1): those lines were lost before their
// use, and 16 columns a pass ran at 0.65-0.8 of 4 at leading dimensions
// 256 to 4096. On fewer than 128 rows the passes take eight columns (G =
// 2): against 16, 48 x 16 to 120 x 1000 ran level to 1.2 times as fast
// (the short products between the triangles of dtrsv and dtrmv, a
// product of 64 rows and 1024 columns), and dtrsv_lnn / dtrmv_unn at n =
// 256 1.01-1.04 times.
//
// With incy 1 and columns that share their place in a line (lda a
// multiple of 8), gemv_n_grid: against the row blocks below, whose 512-bit
// loads split a line at every step on a matrix off a line (as one from
// malloc is), a 1024 x 1024 product ran 1.7-2 times as fast and one of
// 4096 x 4096 1.2-1.35 times.
//
// Otherwise the rows before A's first line boundary first (see below),
// then row blocks of up to 2048 rows (multiples of 4), each by
// block_columns over row_walk's plain steps. Per block, the target is y
// itself (incy 1) or the cleared buffer, added into y after the block (4G
// columns a pass where there are: on a matrix in the second-level cache
// 16 columns ran about a fifth faster than 8, beyond it level or a little
// faster). The last m mod 4 rows: n_tail, in the same order.
inline constexpr i64 gemv_head_bytes = i64(512) << 10;
template <class V, int G = 4>
inline int gemv_n(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buffer) {
  if (m <= 0 || n <= 0) return 0;
  if (G > 2 && m < 128) return gemv_n<V, 2>(m, n, 0, alpha, a, lda, x, incx, y, incy, buffer);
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
  const i64 m4 = m & ~i64(3);
  for (i64 r0 = 0; r0 < m4; r0 += gemv::block_rows) {
    const i64 nb = m4 - r0 < gemv::block_rows ? m4 - r0 : gemv::block_rows;
    double* t = incy == 1 ? y + r0 : buffer;
    if (incy != 1) __builtin_memset(t, 0, std::size_t(nb) * sizeof(double));
    block_columns<G>(row_walk<V>{nb}, n, a + r0, lda, x, incx, t, alpha);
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
// block's columns take more than FarBytes (in cache the requests only
// took load slots; with FarBytes 0 on every block).
template <class V, int C, int Ahead, i64 FarBytes = i64(16) << 20>
struct t_parts_wide : gemv::t_parts_4<typename V::half> {
  static constexpr int wide = C;
  static constexpr i64 far_bytes = FarBytes;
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
// matrix of leading dimension 4096 1.25 times. Among those, a row block
// whose columns take more than t_near_bytes and at most t_mid_bytes (out
// of the second-level cache, well inside the last) goes four columns a
// call with every column's lines asked for ahead: 512 x 512 (lda 512) ran
// about a tenth faster than eight without the requests; at 1024 x 1024
// (8 MiB) four with the requests ran level or slower, and on a block in
// the second-level cache the requests only take load slots. A block of
// more than t_mid_bytes and at most t_far_bytes goes four columns a call
// without the requests (gemv::t_parts_4): 1024 x 1024 (lda 1024) ran 1.0-1.1
// times as fast as eight a call in three same-process runs, level with the
// HASWELL table's kernel of that order; beyond t_far_bytes (2048 x 2048)
// eight with the requests ran 1.2 times as fast as four.
inline constexpr i64 t_near_bytes = i64(1) << 20;
inline constexpr i64 t_mid_bytes = i64(4) << 20;
inline constexpr i64 t_far_bytes = i64(16) << 20;
template <class V>
inline int gemv_t(i64 m, i64 n, i64, double alpha, const double* a, i64 lda,
                  const double* x, i64 incx, double* y, i64 incy, double* buffer) {
  if (m >= 128 && n >= 12 && columns_per_set(lda, 12) > 6) {
    const i64 rows = m & ~i64(3);
    const i64 block_bytes =
        (rows < gemv::block_rows ? rows : gemv::block_rows) * n * i64(sizeof(double));
    if (block_bytes > t_near_bytes && block_bytes <= t_mid_bytes)
      return gemv::gemv_t_frame<t_parts_wide<V, 4, 512, 0>>(m, n, alpha, a, lda, x, incx, y,
                                                            incy, buffer);
    if (block_bytes > t_mid_bytes && block_bytes <= t_far_bytes)
      return gemv::gemv_t_frame<gemv::t_parts_4<typename V::half>>(m, n, alpha, a, lda, x, incx,
                                                                   y, incy, buffer);
    return gemv::gemv_t_frame<t_parts_wide<V, 8, 512>>(m, n, alpha, a, lda, x, incx, y, incy,
                                                       buffer);
  }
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

// The rows of an upper group of four columns j..j+3 from j1 = j - j mod 8
// up to the block (four_terms, y = t + y; row sums p_c = fma(a_ic, x_i,
// p_c) from +0.0, then t2_c = t2_c + p_c), then the diagonal block column
// by column (fused steps into y and t2_c, then y_jc = fma(t1_c, a_cc,
// alpha*t2_c) + y_jc).
__attribute__((always_inline)) inline void upper_block(i64 j, double alpha,
                                                       const double* const (&c)[4],
                                                       const double* x, double* y,
                                                       const double* t1, double* t2) {
  double p[4] = {0.0, 0.0, 0.0, 0.0};
  for (i64 i = j & ~i64(7); i < j; ++i) {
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

// Fast path with unit increments and offset >= 16: blocks of four columns;
// rows below j - j mod 8 in the order of symv::kernel_4x4 at 256 bits (y
// chained through four fused steps, acc_c = fma(a_c, x, acc_c), t2_c =
// hsum_fold(acc_c) + t2_c), then upper_block. Two blocks j and j + 4 go
// side by side (symv::kernel_cols) over the rows below both of them, which
// puts eight chains of sums in flight where one block waited on four; the
// second block's rows from j - j mod 8 to its own start (none or eight)
// follow the first block's upper_block, as when the blocks ran one after
// the other, so every sum and every y update keeps its order. Otherwise,
// and for the last offset mod 4 columns, upper_columns.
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
  // Pairs only where the eight columns' lines fall into at most four
  // first-level cache sets, or the columns stream from memory: with lda
  // 1024 (all eight in one set) 1024 x 1024 ran a few percent slower in
  // pairs, with lda 1032 about a twentieth faster; 2048 x 2048 (lda 2048)
  // ran about a fifth faster.
  const bool pairs =
      columns_per_set(lda, 8) <= 4 || m * lda * i64(sizeof(double)) > (i64(16) << 20);
  i64 j = first;
  for (; pairs && j + 8 <= jend; j += 8) {
    const double* const c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                                a + (j + 3) * lda};
    const double* const d[4] = {a + (j + 4) * lda, a + (j + 5) * lda, a + (j + 6) * lda,
                                a + (j + 7) * lda};
    const double* const cd[8] = {c[0], c[1], c[2], c[3], d[0], d[1], d[2], d[3]};
    double t1[8], t2[4] = {0.0, 0.0, 0.0, 0.0}, t2d[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 8; ++k) t1[k] = alpha * x[j + k];
    typename H::reg s[8];
    for (int k = 0; k < 8; ++k) s[k] = H::zero();
    const i64 j1 = j & ~i64(7), j1d = (j + 4) & ~i64(7);
    if (j1 > 0) {
      symv::kernel_cols<H, 8>(0, j1, cd, x, y, t1, s);
      for (int k = 0; k < 4; ++k) t2[k] = H::hsum_fold(s[k]) + t2[k];
    }
    upper_block(j, alpha, c, x, y, t1, t2);
    if (j1d > j1) symv::kernel_cols<H, 4>(j1, j1d, d, x, y, t1 + 4, s + 4);
    if (j1d > 0)
      for (int k = 0; k < 4; ++k) t2d[k] = H::hsum_fold(s[4 + k]) + t2d[k];
    upper_block(j + 4, alpha, d, x, y, t1 + 4, t2d);
  }
  for (; j < jend; j += 4) {
    const double* const c[4] = {a + j * lda, a + (j + 1) * lda, a + (j + 2) * lda,
                                a + (j + 3) * lda};
    double t1[4], t2[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) t1[k] = alpha * x[j + k];
    const i64 j1 = j & ~i64(7);
    if (j1 > 0) symv::kernel_4x4<H>(0, j1, c[0], c[1], c[2], c[3], x, y, t1, t2);
    upper_block(j, alpha, c, x, y, t1, t2);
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
