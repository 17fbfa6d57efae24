// The GEMMT entry points of every precision: C := alpha op(A) op(B) + beta C
// on one triangle of the n x n matrix C (the diagonal included); the other
// triangle is neither read nor written. gemmt_fortran and gemmt_cblas read
// the two calling conventions into a gemmt_problem and meet in gemmt_run.
//
// Two ways to compute, with the same result on the triangle:
//   - Column by column (gemmt_columns): the part of column j inside the
//     triangle (rows 0..j upper, j..n-1 lower) is scaled by beta through the
//     scal slot and gets alpha times the matching rows of op(A) times column
//     j of op(B) from one gemv: the slot of the operation code, or the
//     threaded gemv driver when the part's rows times k reach 9216. Used for
//     narrow problems (n or k small, or alpha zero).
//   - Blocked (gemmt_blocked), for larger problems: the triangle is cut in
//     halves recursively; the rectangle between two halves is one GEMM on the
//     sub-matrices of A, B and C, and a diagonal block of at most
//     gemmt_leaf columns is one GEMM into a scratch block with beta 0,
//     whose triangle is then added into the beta-scaled triangle of C
//     (scal and axpy slots, column by column). Nearly every multiply then
//     runs on the GEMM kernels, about half of what the full product costs.
//     With more than one thread (the GEMM thread rule on the triangle's
//     n (n + 1) k / 2) the columns are cut into parts of equal area that run
//     side by side, each on serial GEMM calls (gemmt_parts): small GEMMs
//     of the recursion scale poorly over threads, independent parts well.
//
// Operation code of the columns' gemv: the transposition code of A, plus 4
// when op(B) is conjugated (complex), so conj(x) is used and B never written.
#pragma once
#include <cmath>
#include <cstdint>

#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"
#include "interface/gemm_entry.h"
#include "interface/level2_entry.h"
#include "interface/level3_entry.h"

namespace tesmira {

template <class Pr>
inline constexpr routine_name gemmt_name = l2_name<Pr, "GEMMT ">;

template <class Pr> struct gemmt_problem {
  using R = typename Pr::real;
  int uplo, transa, transb;  // decoded codes; -1 invalid
  l2_int n, k;
  const R* alpha;
  const R* a;
  l2_int lda;
  const R* b;
  l2_int ldb;
  const R* beta;
  R* c;
  l2_int ldc;
};

// A column of at most this many rows times k runs on one thread.
inline constexpr l2_int gemmt_thread_above = 9215;
// Problems with n or k at most these run column by column.
inline constexpr l2_int gemmt_narrow_n = 64;
inline constexpr l2_int gemmt_narrow_k = 16;
// The largest diagonal block of the blocked path. A diagonal block is one
// whole square product of which the triangle is kept, so it costs twice
// its share of the work: blocks of 64 (rather than 256) measured 8% faster
// at n = k = 1000 and a third faster at 500 on the AVX-512 tables, the
// square blocks of 64 still running at the speed of a product of their
// size.
inline constexpr l2_int gemmt_leaf = 64;

// The checks; an invalid transposition code counts as odd. `positions`
// gives the positions reported for transa, transb, lda, ldb (the mapped
// call of a row-major CBLAS call reports each argument under the caller's
// own position, in the precedence of the mapped call).
struct gemmt_positions {
  int transa, transb, lda, ldb;
};
inline constexpr gemmt_positions gemmt_column_major{2, 3, 8, 10};
inline constexpr gemmt_positions gemmt_row_major{3, 2, 10, 8};

template <class Pr>
int gemmt_check(int all_good, const gemmt_problem<Pr>& p,
                gemmt_positions pos) {
  const bool a_odd = p.transa < 0 || (p.transa & 1);
  const bool b_odd = p.transb < 0 || (p.transb & 1);
  return first_bad(all_good,
                   {{p.uplo < 0, 1},
                    {p.transa < 0, pos.transa},
                    {p.transb < 0, pos.transb},
                    {p.n < 0, 4},
                    {p.k < 0, 5},
                    {p.lda < at_least_one(a_odd ? p.k : p.n), pos.lda},
                    {p.ldb < at_least_one(b_odd ? p.n : p.k), pos.ldb},
                    {p.ldc < at_least_one(p.n), 13}});
}

// Rows [i0, ...) of op(A) and columns [j0, ...) of op(B), as pointers.
template <class Pr>
const typename Pr::real* gemmt_rows_of_a(const gemmt_problem<Pr>& p,
                                         l2_int i0) {
  return p.a + ((p.transa & 1) ? i0 * p.lda : i0) * Pr::comp;
}
template <class Pr>
const typename Pr::real* gemmt_cols_of_b(const gemmt_problem<Pr>& p,
                                         l2_int j0) {
  return p.b + ((p.transb & 1) ? j0 : j0 * p.ldb) * Pr::comp;
}

// Element (i, j) of C.
template <class Pr>
typename Pr::real* gemmt_c_at(const gemmt_problem<Pr>& p, l2_int i,
                              l2_int j) {
  return p.c + (j * p.ldc + i) * Pr::comp;
}

// One column part: rows [row0, row0 + r) of column j of C.
template <class Pr>
void gemmt_column(const target_table* t, const gemmt_problem<Pr>& p,
                  const char* routine, l2_int j, l2_int row0, l2_int r) {
  using R = typename Pr::real;
  R* part = p.c + (j * p.ldc + row0) * Pr::comp;
  if (!scalar_is_one<Pr>(p.beta)) scale_vector<Pr>(t, r, p.beta, part, 1);
  // With k = 0 the product adds nothing: no gemv is called.
  if (scalar_is_zero<Pr>(p.alpha) || p.k == 0) return;
  const int code = p.transa + (p.transb >= 2 ? 4 : 0);
  const R* a = gemmt_rows_of_a(p, row0);
  const R* x = gemmt_cols_of_b(p, j);
  const l2_int incx = (p.transb & 1) ? p.ldb : 1;
  const l2_int rows = (p.transa & 1) ? p.k : r;
  const l2_int cols = (p.transa & 1) ? r : p.k;
  const l2_int units =
      (2 * (r + p.k) + 128 / l2_int(sizeof(R)) + 3) & ~l2_int(3);
  l2_work<Pr> work(units, "gemmt", routine);
  const int threads = level2_thread_count(r * p.k, gemmt_thread_above);
  if (threads > 1) {
    const auto driver = l2_drivers<Pr>::gemv_thread[code];
    if constexpr (Pr::is_complex)
      driver(rows, cols, p.alpha, a, p.lda, x, incx, part, 1, work.data(),
             threads);
    else
      driver(rows, cols, p.alpha[0], a, p.lda, x, incx, part, 1, work.data(),
             threads);
    return;
  }
  const auto slot = t->*l2_kernels<Pr>::gemv[code];
  if constexpr (Pr::is_complex)
    slot(rows, cols, 0, p.alpha[0], p.alpha[1], a, p.lda, x, incx, part, 1,
         work.data());
  else
    slot(rows, cols, 0, p.alpha[0], a, p.lda, x, incx, part, 1, work.data());
}

// Columns lo..hi-1, each with its part of the triangle inside rows
// [lo, hi) (the whole triangle for lo = 0, hi = n), in ascending order.
template <class Pr>
void gemmt_columns(const target_table* t, const gemmt_problem<Pr>& p,
                   const char* routine, l2_int lo, l2_int hi) {
  for (l2_int j = lo; j < hi; ++j) {
    if (p.uplo == uplo_u)
      gemmt_column(t, p, routine, j, lo, j - lo + 1);
    else
      gemmt_column(t, p, routine, j, j, hi - j);
  }
}

// The GEMM of rows [i0, i0 + rows) and columns [j0, j0 + cols) of C: on the
// GEMM entry skeleton (which threads it as GEMM does), or, inside a part of
// a threaded GEMMT, on the serial GEMM driver (small-matrix path first).
template <class Pr>
void gemmt_rectangle(const gemmt_problem<Pr>& p, const char* routine,
                     bool serial, l2_int i0, l2_int rows, l2_int j0,
                     l2_int cols, const typename Pr::real* beta,
                     typename Pr::real* c, l2_int ldc) {
  using F = gemm_family<Pr>;
  const typename F::problem g{p.transa, p.transb, rows, cols, p.k, p.alpha,
                              gemmt_rows_of_a(p, i0), p.lda,
                              gemmt_cols_of_b(p, j0), p.ldb, beta, c, ldc};
  if (!serial) {
    level3_entry<F>(fortran_all_good, routine, g);
    return;
  }
  const target_table* t = current_table();
  if (F::shortcut(t, g)) return;
  level3_workspace<Pr> work(t, routine);
  driver_args args{};
  F::fill(args, g);
  args.shared_job = nullptr;
  args.num_threads = 1;
  F::drivers[F::index(g)](&args, nullptr, nullptr, work.pack_a(),
                          work.pack_b(), 0);
}

// A diagonal block [lo, hi): alpha op(A) op(B) into `scratch` by one GEMM,
// then its triangle added into the beta-scaled triangle of C.
template <class Pr>
void gemmt_diagonal(const target_table* t, const gemmt_problem<Pr>& p,
                    const char* routine, bool serial, l2_int lo, l2_int hi,
                    typename Pr::real* scratch) {
  using R = typename Pr::real;
  const l2_int s = hi - lo;
  const R zero[2] = {0, 0};
  gemmt_rectangle(p, routine, serial, lo, s, lo, s, zero, scratch, s);
  for (l2_int j = 0; j < s; ++j) {
    const l2_int first = p.uplo == uplo_u ? 0 : j;
    const l2_int r = p.uplo == uplo_u ? j + 1 : s - j;
    R* part = p.c + ((lo + j) * p.ldc + lo + first) * Pr::comp;
    if (!scalar_is_one<Pr>(p.beta)) scale_vector<Pr>(t, r, p.beta, part, 1);
    l2_axpy<Pr>(r, R(1), R(0), scratch + (j * s + first) * Pr::comp, 1, part,
                1);
  }
}

// The triangle of the columns [lo, hi) inside rows [lo, hi), halved
// recursively down to diagonal blocks.
template <class Pr>
void gemmt_blocked(const target_table* t, const gemmt_problem<Pr>& p,
                   const char* routine, bool serial, l2_int lo, l2_int hi,
                   typename Pr::real* scratch) {
  if (hi - lo <= gemmt_leaf) {
    gemmt_diagonal(t, p, routine, serial, lo, hi, scratch);
    return;
  }
  // Halves on a multiple of 64 columns.
  const l2_int mid = lo + (((hi - lo) / 2 + 63) & ~l2_int(63));
  gemmt_blocked(t, p, routine, serial, lo, mid, scratch);
  if (p.uplo == uplo_u)
    gemmt_rectangle(p, routine, serial, lo, mid - lo, mid, hi - mid, p.beta,
                    gemmt_c_at(p, lo, mid), p.ldc);
  else
    gemmt_rectangle(p, routine, serial, mid, hi - mid, lo, mid - lo, p.beta,
                    gemmt_c_at(p, mid, lo), p.ldc);
  gemmt_blocked(t, p, routine, serial, mid, hi, scratch);
}

// A threaded GEMMT: the columns cut into parts of about equal area of the
// triangle; each part computes its columns alone, on serial GEMM calls: the
// rectangle of its columns outside its diagonal block (rows above it for
// the upper triangle, below it for the lower one), then the triangle of
// its diagonal block. Parts write disjoint columns of C.
template <class Pr> struct gemmt_parts {
  struct job {
    const gemmt_problem<Pr>* p;
    const char* routine;
  };

  // Bounds of `parts` column ranges of about equal area, on multiples of 8;
  // returns the number of non-empty parts.
  static int split(l2_int n, int parts, bool upper, l2_int* bounds) {
    int count = 0;
    bounds[0] = 0;
    for (int i = 1; i <= parts; ++i) {
      const double f = double(i) / parts;
      double c = upper ? double(n) * std::sqrt(f)
                       : double(n) * (1.0 - std::sqrt(1.0 - f));
      l2_int b = i == parts ? n : (l2_int(c) + 7) & ~l2_int(7);
      if (b > n) b = n;
      if (b > bounds[count]) bounds[++count] = b;
    }
    return count;
  }

  static int worker(driver_args* args, index_range*, index_range* range_n,
                    void*, void* pack_b, l2_int) {
    const job* jb = static_cast<const job*>(args->shared_job);
    const gemmt_problem<Pr>& p = *jb->p;
    const l2_int c0 = range_n->begin, c1 = range_n->end;
    const target_table* t = current_table();
    auto* scratch = static_cast<typename Pr::real*>(pack_b);
    if (p.uplo == uplo_u) {
      if (c0 > 0)
        gemmt_rectangle(p, jb->routine, true, 0, c0, c0, c1 - c0, p.beta,
                        gemmt_c_at(p, 0, c0), p.ldc);
      gemmt_blocked(t, p, jb->routine, true, c0, c1, scratch);
    } else {
      gemmt_blocked(t, p, jb->routine, true, c0, c1, scratch);
      if (c1 < p.n)
        gemmt_rectangle(p, jb->routine, true, c1, p.n - c1, c0, c1 - c0,
                        p.beta, gemmt_c_at(p, c1, c0), p.ldc);
    }
    return 0;
  }

  static void run(const gemmt_problem<Pr>& p, const char* routine,
                  int threads, typename Pr::real* scratch) {
    level2_job jobq;
    const int parts = split(p.n, threads, p.uplo == uplo_u, jobq.bounds);
    job jb{&p, routine};
    driver_args args{};
    args.shared_job = &jb;
    jobq.run(parts, &worker, &args, false, Pr::mode, scratch);
  }
};

template <class Pr>
void gemmt_run(int all_good, gemmt_positions pos, const char* routine,
               const gemmt_problem<Pr>& p) {
  const int info = gemmt_check(all_good, p, pos);
  if (info != all_good) {
    report_bad_argument(gemmt_name<Pr>, info);
    return;
  }
  if (p.n == 0) return;
  const target_table* t = current_table();
  if (p.n <= gemmt_narrow_n || p.k <= gemmt_narrow_k ||
      scalar_is_zero<Pr>(p.alpha)) {
    gemmt_columns(t, p, routine, 0, p.n);
    return;
  }
  l2_pool_buffer scratch(routine);
  const double half = 0.5 * double(p.n) * double(p.n + 1) * double(p.k);
  const int threads = level3_thread_count(half, level3_threshold<Pr>,
                                          configured_threads());
  if (threads > 1)
    gemmt_parts<Pr>::run(p, routine, threads > 16 ? 16 : threads,
                         scratch.as<typename Pr::real>());
  else
    gemmt_blocked(t, p, routine, true, 0, p.n,
                  scratch.as<typename Pr::real>());
}

template <class Pr>
void gemmt_fortran(const char* uplo, const char* transa, const char* transb,
                   const int* n, const int* k, const typename Pr::real* alpha,
                   const typename Pr::real* a, const int* lda,
                   const typename Pr::real* b, const int* ldb,
                   const typename Pr::real* beta, typename Pr::real* c,
                   const int* ldc, const char* routine) {
  gemmt_run<Pr>(fortran_all_good, gemmt_column_major, routine,
                {decode_uplo(option_letter(uplo)),
                 gemm_trans_letter<Pr>(option_letter(transa)),
                 gemm_trans_letter<Pr>(option_letter(transb)), *n, *k, alpha,
                 a, *lda, b, *ldb, beta, c, *ldc});
}

// Row-major: C^T := alpha op(B)^T op(A)^T + beta C^T on the column-major
// storage: B (with ldb and TransB) becomes the first operand, A the second,
// and the triangle flips; n, k, the scalars and C stay.
template <class Pr>
void gemmt_cblas(int layout, int uplo, int transa, int transb, int n, int k,
                 const typename Pr::real* alpha, const typename Pr::real* a,
                 int lda, const typename Pr::real* b, int ldb,
                 const typename Pr::real* beta, typename Pr::real* c, int ldc,
                 const char* routine) {
  const int order = cblas_order(layout, gemmt_name<Pr>);
  if (order < 0) return;
  const int u = decode_cblas_uplo(uplo);
  if (order == 0)
    gemmt_run<Pr>(cblas_all_good, gemmt_column_major, routine,
                  {u, gemm_trans_cblas<Pr>(transa), gemm_trans_cblas<Pr>(transb),
                   n, k, alpha, a, lda, b, ldb, beta, c, ldc});
  else
    gemmt_run<Pr>(cblas_all_good, gemmt_row_major, routine,
                  {row_major_uplo(u), gemm_trans_cblas<Pr>(transb),
                   gemm_trans_cblas<Pr>(transa), n, k, alpha, b, ldb, a, lda,
                   beta, c, ldc});
}

}  // namespace tesmira
