// The library's own Cholesky factorization (potf2, potrf), product of a
// triangle with its transpose (lauu2, lauum), triangular inverse (trti2,
// trtri) and triangular solve (trtrs): one template per routine over the
// precision and the option letters.
//
// The unblocked forms work column by column through the Level-1 and Level-2
// slots of the current table. The blocked forms cut the matrix into diagonal
// blocks and do everything off the diagonal with the Level-3 drivers: the
// TRSM and TRMM drivers, the rank-k update drivers and the serial GEMM
// driver. With more than one thread the same drivers run split over the
// threads by the partitioners (or, for the rank-k update, by its own
// threaded driver); the steps of one routine never overlap.
//
// Failures (a pivot that is not positive) are 1-based columns counted from
// the first column of the range a driver was given; each recursion level
// adds the start of the failing block.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/level3/level3.h"
#include "driver/level3/syrk.h"
#include "include/tesmira_records.h"
#include "runtime/partition.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::lapack {

using i64 = std::int64_t;

// The slots and the by-name drivers of one real precision.
template <class Pr> struct tri_lapack;
#define TT_TRI_LAPACK_REAL(p)                                                  \
  template <> struct tri_lapack<prec_##p> {                                    \
    static constexpr auto dot = &target_table::p##dot_k;                       \
    static constexpr auto gemv_n = &target_table::p##gemv_n;                   \
    static constexpr auto gemv_t = &target_table::p##gemv_t;                   \
    static constexpr auto scal = &target_table::p##scal_k;                     \
    static constexpr auto axpy = &target_table::p##axpy_k;                     \
    /* index trans * 4 + uplo * 2 + diag */                                    \
    static constexpr driver_fn trsm_left[8] = {                                \
        &p##trsm_LNUU, &p##trsm_LNUN, &p##trsm_LNLU, &p##trsm_LNLN,            \
        &p##trsm_LTUU, &p##trsm_LTUN, &p##trsm_LTLU, &p##trsm_LTLN};           \
    /* index uplo * 2 + diag */                                                \
    static constexpr driver_fn trsm_right_n[4] = {                             \
        &p##trsm_RNUU, &p##trsm_RNUN, &p##trsm_RNLU, &p##trsm_RNLN};           \
    static constexpr driver_fn trmm_left_n[4] = {                              \
        &p##trmm_LNUU, &p##trmm_LNUN, &p##trmm_LNLU, &p##trmm_LNLN};           \
    static constexpr driver_fn trsm_LTUN = &p##trsm_LTUN;                      \
    static constexpr driver_fn trsm_RTLN = &p##trsm_RTLN;                      \
    static constexpr driver_fn trmm_RTUN = &p##trmm_RTUN;                      \
    static constexpr driver_fn trmm_LTLN = &p##trmm_LTLN;                      \
    static constexpr driver_fn syrk_UT = &p##syrk_thread_UT;                   \
    static constexpr driver_fn syrk_LN = &p##syrk_thread_LN;                   \
    static constexpr driver_fn syrk_UN = &p##syrk_thread_UN;                   \
    static constexpr driver_fn syrk_LT = &p##syrk_thread_LT;                   \
    static constexpr driver_fn gemm_nn = &p##gemm_nn;                          \
  };
TT_TRI_LAPACK_REAL(d)
#undef TT_TRI_LAPACK_REAL

// The matrix of a driver call: the record's a, n and lda, moved to the
// diagonal block of range_n when one is given.
template <class Pr> struct square {
  using R = typename Pr::real;
  R* a;
  i64 n;
  i64 lda;
  square(driver_args* args, const index_range* range_n)
      : a(static_cast<R*>(args->a)), n(args->n), lda(args->lda) {
    if (range_n != nullptr) {
      a += range_n->begin * (lda + 1);
      n = range_n->end - range_n->begin;
    }
  }
  R* at(i64 i, i64 j) const { return a + i + j * lda; }
  R& operator()(i64 i, i64 j) const { return a[i + j * lda]; }
};

// A record for the diagonal block of order `order` at `a`.
inline driver_args block_record(void* a, i64 order, i64 lda, i64 threads) {
  driver_args r{};
  r.a = a;
  r.n = order;
  r.lda = r.ldb = r.ldc = lda;
  r.num_threads = threads;
  return r;
}

// Runs a Level-3 driver on the whole record, split over `threads` by rows
// (ByRows) or columns; one thread calls it directly.
template <class Pr, bool ByRows>
inline void split_run(driver_fn f, driver_args* r, void* pack_a, void* pack_b,
                      i64 threads) {
  if (threads <= 1) {
    f(r, nullptr, nullptr, pack_a, pack_b, 0);
  } else if (ByRows) {
    gemm_thread_m(Pr::mode, r, nullptr, nullptr, f, pack_a, pack_b, threads);
  } else {
    gemm_thread_n(Pr::mode, r, nullptr, nullptr, f, pack_a, pack_b, threads);
  }
}

template <class Pr> constexpr typename Pr::real plus_one[2] = {1, 0};
template <class Pr> constexpr typename Pr::real minus_one[2] = {-1, 0};

// The blocking of a recursive blocked driver on a diagonal block of order n:
// with several threads, blocks of half the order rounded up to unroll_n (at
// most Q), falling back to one thread at `serial_below` unroll_n columns or
// fewer; on one thread, blocks of Q from above 4Q on, else a quarter of the
// order (rounded up when `round_up`), and the unblocked form at
// `unblocked_at` columns or fewer (blocking 0).
struct block_plan {
  i64 threads;
  i64 blocking;
};
template <class Pr>
inline block_plan plan_blocks(const target_table* t, i64 n, i64 threads,
                              i64 serial_below, i64 unblocked_at,
                              bool round_up) {
  const i64 q = t->*Pr::gemm_q, un = t->*Pr::gemm_unroll_n;
  if (threads < 1) threads = 1;
  if (threads > 1 && n <= serial_below * un) threads = 1;
  if (threads == 1 && n <= unblocked_at) return {1, 0};
  i64 blocking;
  if (threads == 1)
    blocking = n > 4 * q ? q : (round_up ? (n + 3) / 4 : n / 4);
  else
    blocking = std::min(q, un * ((n / 2 + un - 1) / un));
  return {threads, blocking < 1 ? 1 : blocking};
}

// ---------------------------------------------------------------------------
// Unblocked Cholesky: A = U^T U (upper) or L L^T (lower), column by column.
// A diagonal value that is not positive (also NaN) is stored and its column
// returned.
template <class Pr, bool Upper>
int potf2(driver_args* args, index_range*, index_range* range_n, void*,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using L = tri_lapack<Pr>;
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  R* buf = static_cast<R*>(pack_b);
  for (i64 j = 0; j < n; ++j) {
    const target_table* t = current_table();
    R* col = A.at(0, j);
    R* row = A.at(j, 0);
    R ajj = A(j, j);
    if (j > 0) ajj -= Upper ? (t->*L::dot)(j, col, 1, col, 1)
                            : (t->*L::dot)(j, row, lda, row, lda);
    if (!(ajj > 0)) {
      A(j, j) = ajj;
      return static_cast<int>(j + 1);
    }
    ajj = std::sqrt(ajj);
    A(j, j) = ajj;
    const i64 rest = n - j - 1;
    if (rest <= 0) continue;
    if (Upper) {
      if (j > 0)
        (t->*L::gemv_t)(j, rest, 0, R(-1), A.at(0, j + 1), lda, col, 1,
                        A.at(j, j + 1), lda, buf);
      (t->*L::scal)(rest, 0, 0, R(1) / ajj, A.at(j, j + 1), lda, nullptr, 0,
                    nullptr, 0, nullptr);
    } else {
      if (j > 0)
        (t->*L::gemv_n)(rest, j, 0, R(-1), A.at(j + 1, 0), lda, row, lda,
                        A.at(j + 1, j), 1, buf);
      (t->*L::scal)(rest, 0, 0, R(1) / ajj, A.at(j + 1, j), 1, nullptr, 0,
                    nullptr, 0, nullptr);
    }
  }
  return 0;
}

// Blocked Cholesky. One thread: diagonal blocks of Q (of a quarter of the
// order below 4Q) down to the unblocked form at level2_block / 2. Several:
// blocks of half the order rounded up to unroll_n, at most Q, down to the
// one-thread form at 4 unroll_n. Each block: factor the diagonal block, solve
// the block row (upper: U^T X = B) or block column (lower: X L^T = B), then
// take the rank-k update from the trailing triangle.
template <class Pr, bool Upper>
int potrf(driver_args* args, index_range*, index_range* range_n, void* pack_a,
          void* pack_b, i64) {
  using L = tri_lapack<Pr>;
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const block_plan plan = plan_blocks<Pr>(t, n, args->num_threads, 4,
                                          t->level2_block / 2, Upper);
  const i64 threads = plan.threads, blocking = plan.blocking;
  if (blocking == 0) {
    driver_args r = block_record(A.a, n, lda, 1);
    return potf2<Pr, Upper>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  }

  for (i64 i = 0; i < n; i += blocking) {
    const i64 bk = std::min(blocking, n - i);
    driver_args diag = block_record(A.at(i, i), bk, lda, threads);
    const int r = potrf<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
    if (r != 0) return r + static_cast<int>(i);
    const i64 rest = n - i - bk;
    if (rest <= 0) break;

    driver_args s = block_record(A.at(i, i), bk, lda, threads);
    driver_args u = block_record(nullptr, rest, lda, threads);
    u.k = bk;
    u.c = A.at(i + bk, i + bk);
    u.alpha = const_cast<typename Pr::real*>(minus_one<Pr>);
    if (Upper) {
      s.b = A.at(i, i + bk);
      s.m = bk;
      s.n = rest;
      split_run<Pr, false>(L::trsm_LTUN, &s, pack_a, pack_b, threads);
      u.a = A.at(i, i + bk);
      L::syrk_UT(&u, nullptr, nullptr, pack_a, pack_b, 0);
    } else {
      s.b = A.at(i + bk, i);
      s.m = rest;
      s.n = bk;
      split_run<Pr, true>(L::trsm_RTLN, &s, pack_a, pack_b, threads);
      u.a = A.at(i + bk, i);
      L::syrk_LN(&u, nullptr, nullptr, pack_a, pack_b, 0);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Unblocked U U^T (upper) or L^T L (lower), in place. The scaling by a zero
// diagonal element multiplies (0 times NaN stays NaN) instead of storing
// zeros, so a NaN in the row or column stays visible.
template <class Pr>
inline void scale_keeping_nan(i64 n, typename Pr::real alpha,
                              typename Pr::real* x, i64 incx) {
  if (alpha == 0) {
    for (i64 k = 0; k < n; ++k) x[k * incx] *= alpha;
    return;
  }
  (current_table()->*tri_lapack<Pr>::scal)(n, 0, 0, alpha, x, incx, nullptr, 0,
                                   nullptr, 0, nullptr);
}

template <class Pr, bool Upper>
int lauu2(driver_args* args, index_range*, index_range* range_n, void*,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using L = tri_lapack<Pr>;
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  R* buf = static_cast<R*>(pack_b);
  for (i64 i = 0; i < n; ++i) {
    const target_table* t = current_table();
    const R aii = A(i, i);
    const i64 rest = n - i - 1;
    if (Upper) {
      scale_keeping_nan<Pr>(i + 1, aii, A.at(0, i), 1);
      if (rest <= 0) continue;
      R* r = A.at(i, i + 1);
      A(i, i) += (t->*L::dot)(rest, r, lda, r, lda);
      if (i > 0)
        (t->*L::gemv_n)(i, rest, 0, R(1), A.at(0, i + 1), lda, r, lda,
                        A.at(0, i), 1, buf);
    } else {
      scale_keeping_nan<Pr>(i + 1, aii, A.at(i, 0), lda);
      if (rest <= 0) continue;
      R* c = A.at(i + 1, i);
      A(i, i) += (t->*L::dot)(rest, c, 1, c, 1);
      if (i > 0)
        (t->*L::gemv_t)(rest, i, 0, R(1), A.at(i + 1, 0), lda, c, 1,
                        A.at(i, 0), lda, buf);
    }
  }
  return 0;
}

// Blocked U U^T / L^T L, left-looking: for each block column (upper) or
// block row (lower) the leading triangle takes the block's rank-k product,
// the block is multiplied by the transposed diagonal triangle, then the
// diagonal block recurses. Blocking as in potrf, the unblocked form at
// level2_block, the one-thread form at 2 unroll_n.
template <class Pr, bool Upper>
int lauum(driver_args* args, index_range*, index_range* range_n, void* pack_a,
          void* pack_b, i64) {
  using L = tri_lapack<Pr>;
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const block_plan plan = plan_blocks<Pr>(t, n, args->num_threads, 2,
                                          t->level2_block, true);
  const i64 threads = plan.threads, blocking = plan.blocking;
  if (blocking == 0) {
    driver_args r = block_record(A.a, n, lda, 1);
    return lauu2<Pr, Upper>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  }

  for (i64 i = 0; i < n; i += blocking) {
    const i64 bk = std::min(blocking, n - i);
    if (i > 0) {
      driver_args u = block_record(nullptr, i, lda, threads);
      u.k = bk;
      u.c = A.a;
      u.alpha = const_cast<typename Pr::real*>(plus_one<Pr>);
      driver_args s = block_record(A.at(i, i), 0, lda, threads);
      if (Upper) {
        u.a = A.at(0, i);
        L::syrk_UN(&u, nullptr, nullptr, pack_a, pack_b, 0);
        s.b = A.at(0, i);
        s.m = i;
        s.n = bk;
        split_run<Pr, true>(L::trmm_RTUN, &s, pack_a, pack_b, threads);
      } else {
        u.a = A.at(i, 0);
        L::syrk_LT(&u, nullptr, nullptr, pack_a, pack_b, 0);
        s.b = A.at(i, 0);
        s.m = bk;
        s.n = i;
        split_run<Pr, false>(L::trmm_LTLN, &s, pack_a, pack_b, threads);
      }
    }
    driver_args diag = block_record(A.at(i, i), bk, lda, threads);
    lauum<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Triangular inverse.

// x := T x in place for the order-n triangle T at a (not transposed), by
// columns through the axpy slot; every element of T is used, so NaN and
// infinities propagate.
template <class Pr, bool Upper, bool Unit>
inline void triangle_times(i64 n, const typename Pr::real* a, i64 lda,
                           typename Pr::real* x) {
  using R = typename Pr::real;
  const target_table* t = current_table();
  auto column = [&](i64 j, i64 first, i64 len) {
    const R xj = x[j];
    if (len > 0)
      (t->*tri_lapack<Pr>::axpy)(len, 0, 0, xj, const_cast<R*>(a + first + j * lda),
                                 1, x + first, 1, nullptr, 0, nullptr);
    if (!Unit) x[j] = xj * a[j + j * lda];
  };
  if (Upper) {
    for (i64 j = 0; j < n; ++j) column(j, 0, j);
  } else {
    for (i64 j = n - 1; j >= 0; --j) column(j, j + 1, n - 1 - j);
  }
}

// Unblocked inverse, one column at a time: upper forward, lower backward;
// the part of the column off the diagonal is multiplied by the inverted
// triangle beside it and by minus the new diagonal element.
template <class Pr, bool Upper, bool Unit>
int trti2(driver_args* args, index_range*, index_range* range_n, void*, void*,
          i64) {
  using R = typename Pr::real;
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  auto column = [&](i64 j, i64 first, i64 len) {
    R d = 1;
    if (!Unit) {
      A(j, j) = R(1) / A(j, j);
      d = A(j, j);
    }
    if (len <= 0) return;
    R* x = A.at(first, j);
    triangle_times<Pr, Upper, Unit>(len, A.at(first, first), lda, x);
    (current_table()->*tri_lapack<Pr>::scal)(len, 0, 0, -d, x, 1, nullptr, 0, nullptr,
                                     0, nullptr);
  };
  if (Upper) {
    for (i64 j = 0; j < n; ++j) column(j, 0, j);
  } else {
    for (i64 j = n - 1; j >= 0; --j) column(j, j + 1, n - 1 - j);
  }
  return 0;
}

// Blocked inverse on one thread: blocks of Q, upper forward and lower
// backward; the part of each block column off the diagonal is multiplied by
// the already inverted triangle (TRMM) and by minus the inverse of its own
// diagonal block (TRSM), then the diagonal block is inverted.
template <class Pr, bool Upper, bool Unit>
int trtri_single(driver_args* args, index_range*, index_range* range_n,
                 void* pack_a, void* pack_b, i64) {
  using L = tri_lapack<Pr>;
  constexpr int v = (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const i64 q = current_table()->*Pr::gemm_q;
  auto invert = [&](i64 i, i64 bk) {
    driver_args r = block_record(A.at(i, i), bk, lda, 1);
    trti2<Pr, Upper, Unit>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  };
  if (Upper ? n <= q : n < q) {
    invert(0, n);
    return 0;
  }
  auto off_diagonal = [&](void* tri, void* b, i64 m, i64 bk, i64 i) {
    driver_args s = block_record(tri, 0, lda, 1);
    s.b = b;
    s.m = m;
    s.n = bk;
    s.beta = const_cast<typename Pr::real*>(plus_one<Pr>);
    L::trmm_left_n[v](&s, nullptr, nullptr, pack_a, pack_b, 0);
    s.a = A.at(i, i);
    s.beta = const_cast<typename Pr::real*>(minus_one<Pr>);
    L::trsm_right_n[v](&s, nullptr, nullptr, pack_a, pack_b, 0);
  };
  if (Upper) {
    for (i64 i = 0; i < n; i += q) {
      const i64 bk = std::min(q, n - i);
      if (i > 0) off_diagonal(A.a, A.at(0, i), i, bk, i);
      invert(i, bk);
    }
  } else {
    for (i64 i = ((n - 1) / q) * q; i >= 0; i -= q) {
      const i64 bk = std::min(q, n - i);
      const i64 below = n - i - bk;
      if (below > 0) off_diagonal(A.at(i + bk, i + bk), A.at(i + bk, i), below, bk, i);
      invert(i, bk);
    }
  }
  return 0;
}

// Blocked inverse on several threads: blocks of Q from 4Q on, else four
// blocks; per block, in this order: the rows beside the diagonal block times
// minus its inverse (TRSM, split by rows), the diagonal block by recursion,
// the GEMM that carries the block's contribution to the columns beyond it,
// and the diagonal block's inverse times its own rows beyond it (TRMM); the
// last two split by columns. Unblocked at level2_block.
template <class Pr, bool Upper, bool Unit>
int trtri_parallel(driver_args* args, index_range*, index_range* range_n,
                   void* pack_a, void* pack_b, i64) {
  using L = tri_lapack<Pr>;
  using R = typename Pr::real;
  constexpr int v = (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const i64 threads = args->num_threads < 1 ? 1 : args->num_threads;
  if (n <= t->level2_block) {
    driver_args r = block_record(A.a, n, lda, 1);
    return trti2<Pr, Upper, Unit>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  }
  const i64 q = t->*Pr::gemm_q;
  const i64 w = n >= 4 * q ? q : (n + 3) / 4;
  R* const one = const_cast<R*>(plus_one<Pr>);
  R* const mone = const_cast<R*>(minus_one<Pr>);
  // One block: the diagonal block at i of order bk; `side` rows beside it
  // (above for upper, below for lower) at `side_at`, `beyond` columns of
  // the block's own rows at `rows_at`, reached by the side rows at `c_at`.
  auto block = [&](i64 i, i64 bk, R* side_at, i64 side, R* rows_at,
                   R* gemm_a, R* c_at, i64 beyond) {
    if (side > 0) {
      driver_args s = block_record(A.at(i, i), 0, lda, threads);
      s.b = side_at;
      s.m = side;
      s.n = bk;
      s.beta = mone;
      split_run<Pr, true>(L::trsm_right_n[v], &s, pack_a, pack_b, threads);
    }
    driver_args diag = block_record(A.at(i, i), bk, lda, threads);
    trtri_parallel<Pr, Upper, Unit>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
    if (beyond <= 0) return;
    if (side > 0) {
      driver_args g = block_record(gemm_a, 0, lda, threads);
      g.b = rows_at;
      g.c = c_at;
      g.m = side;
      g.n = beyond;
      g.k = bk;
      g.alpha = one;
      split_run<Pr, false>(L::gemm_nn, &g, pack_a, pack_b, threads);
    }
    driver_args s = block_record(A.at(i, i), 0, lda, threads);
    s.b = rows_at;
    s.m = bk;
    s.n = beyond;
    split_run<Pr, false>(L::trmm_left_n[v], &s, pack_a, pack_b, threads);
  };
  if (Upper) {
    for (i64 i = 0; i < n; i += w) {
      const i64 bk = std::min(w, n - i);
      block(i, bk, A.at(0, i), i, A.at(i, i + bk), A.at(0, i), A.at(0, i + bk),
            n - i - bk);
    }
  } else {
    for (i64 i = ((n - 1) / w) * w; i >= 0; i -= w) {
      const i64 bk = std::min(w, n - i);
      block(i, bk, A.at(i + bk, i), n - i - bk, A.at(i, 0), A.at(i + bk, i),
            A.at(i + bk, 0), i);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Triangular solve op(A) X = B for the right-hand sides of the record (m the
// order, n their count): the TRSM driver of the left side, split by columns
// over the threads when there are two or more right-hand sides.
template <class Pr, int Trans, bool Upper, bool Unit>
int trtrs(driver_args* args, index_range*, index_range*, void* pack_a,
          void* pack_b, i64) {
  constexpr int v = Trans * 4 + (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const i64 threads = args->n > 1 ? args->num_threads : 1;
  split_run<Pr, false>(tri_lapack<Pr>::trsm_left[v], args, pack_a, pack_b,
                       threads);
  return 0;
}

// The first exactly zero element (either sign) of the diagonal of the
// order-n matrix at a, 1-based, or 0. Every element is compared, so a NaN
// before it changes nothing.
template <class Pr>
inline int first_zero_diagonal(const typename Pr::real* a, i64 n, i64 lda) {
  for (i64 i = 0; i < n; ++i)
    if (a[i * (lda + 1)] == 0) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace tesmira::lapack
