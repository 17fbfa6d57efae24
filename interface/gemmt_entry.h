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
//   - Blocked (gemmt_blocked), for larger problems: GEMM's blocked walk
//     over the row blocks that reach the triangle, every block through the
//     rank-k updates' triangle kernel, so that nearly every multiply runs on
//     the GEMM kernel straight into C and only bands of unroll_mn columns
//     along the diagonal are computed in full into a block on the stack
//     (about half of what the full product costs, and A and B packed once
//     a block). With more than one thread (the GEMM thread rule on the
//     triangle's n (n + 1) k / 2) the same blocks run as a triangle
//     operation of the threaded GEMM job (gemmt_threaded): row chunks of
//     op(A) and halves of op(B) packed once a depth block and shared by
//     the threads.
//
// Operation code of the columns' gemv: the transposition code of A, plus 4
// when op(B) is conjugated (complex), so conj(x) is used and B never written.
#pragma once
#include <cstdint>

#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"
#include "driver/level3/gemm_thread.h"
#include "driver/level3/syrk_driver.h"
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

// The blocked walk over the triangle of the columns [lo, hi) inside rows
// [lo, hi): that part of the triangle is scaled by beta, then it is walked
// as GEMM walks a product, in column blocks of R, depth blocks of Q and row
// blocks of P, packing op(A) and op(B) through the table's GEMM copies, but
// only over the row blocks that reach the triangle, and every block goes to
// the rank-k updates' triangle kernel (driver/level3/syrk_kernel.h): what
// lies wholly inside the triangle runs on the GEMM kernel into C, the
// square on the diagonal in bands of unroll_mn columns computed into a
// zeroed block on the stack, of which the triangle is added. The first row
// block packs the column block's B side in pieces of whole bands, each
// multiplied at once. Every cut is a multiple of unroll_mn from lo.
template <class Pr, bool Upper, int Kind>
void gemmt_walk(const target_table* t, const gemmt_problem<Pr>& p,
                const char* routine, l2_int lo, l2_int hi) {
  using R = typename Pr::real;
  using level3::block_extent;
  constexpr l2_int cs = Pr::comp;
  level3::rank_beta<Pr, Upper, false>(t, p.beta, p.c, p.ldc, lo, hi, lo, hi);
  level3_workspace<Pr> work(t, routine);
  R* pa = static_cast<R*>(work.pack_a());
  R* pb = static_cast<R*>(work.pack_b());
  const R alpha[2] = {p.alpha[0], Pr::is_complex ? p.alpha[1] : R(0)};
  const bool a_trans = (p.transa & 1) != 0, b_trans = (p.transb & 1) != 0;
  auto pack_a = [&](l2_int kb, l2_int w, l2_int i, l2_int l) {
    if (a_trans)
      (t->*Pr::gemm_incopy)(kb, w, p.a + (l + i * p.lda) * cs, p.lda, pa);
    else
      (t->*Pr::gemm_itcopy)(kb, w, p.a + (i + l * p.lda) * cs, p.lda, pa);
  };
  auto pack_b = [&](l2_int kb, l2_int w, l2_int j, l2_int l, R* dst) {
    if (b_trans)
      (t->*Pr::gemm_otcopy)(kb, w, p.b + (j + l * p.ldb) * cs, p.ldb, dst);
    else
      (t->*Pr::gemm_oncopy)(kb, w, p.b + (l + j * p.ldb) * cs, p.ldb, dst);
  };
  auto kernel = [&](l2_int mm, l2_int nn, l2_int kb, const R* y, l2_int i, l2_int j) {
    level3::tri_kernel<Pr, Upper, Kind, false>(mm, nn, kb, alpha, pa, y,
                                               gemmt_c_at(p, i, j), p.ldc, i - j, 1);
  };
  const l2_int u = t->*Pr::gemm_unroll_mn;
  const l2_int r_block = t->*Pr::gemm_r >= u ? t->*Pr::gemm_r / u * u : u;
  const l2_int pw = level3::rank_piece_width(t->*Pr::gemm_unroll_n, u);
  for (l2_int j0 = lo; j0 < hi;) {
    const l2_int nb = block_extent(hi - j0, r_block, u), j1 = j0 + nb;
    // The rows of the triangle in these columns.
    const l2_int r0 = Upper ? lo : j0, r1 = Upper ? j1 : hi;
    for (l2_int l0 = 0; l0 < p.k;) {
      const l2_int P = t->*Pr::gemm_p;
      const l2_int kb = block_extent(p.k - l0, t->*Pr::gemm_q, t->*Pr::gemm_unroll_m);
      const l2_int mb0 = block_extent(r1 - r0, P, u);
      pack_a(kb, mb0, r0, l0);
      for (l2_int q = j0; q < j1; q += pw) {
        const l2_int w = j1 - q < pw ? j1 - q : pw;
        R* dst = pb + (q - j0) * kb * cs;
        pack_b(kb, w, q, l0, dst);
        kernel(mb0, w, kb, dst, r0, q);
      }
      for (l2_int i0 = r0 + mb0; i0 < r1;) {
        const l2_int mb = block_extent(r1 - i0, P, u);
        pack_a(kb, mb, i0, l0);
        kernel(mb, nb, kb, pb, i0, j0);
        i0 += mb;
      }
      l0 += kb;
    }
    j0 = j1;
  }
}

// The blocked walk for the triangle and the operands' conjugations.
template <class Pr>
void gemmt_blocked(const target_table* t, const gemmt_problem<Pr>& p,
                   const char* routine, l2_int lo, l2_int hi) {
  const bool ca = p.transa >= 2, cb = p.transb >= 2;
  const bool upper = p.uplo == uplo_u;
  auto run = [&]<int Kind>() {
    if (upper)
      gemmt_walk<Pr, true, Kind>(t, p, routine, lo, hi);
    else
      gemmt_walk<Pr, false, Kind>(t, p, routine, lo, hi);
  };
  if constexpr (Pr::is_complex) {
    if (ca && cb) return run.template operator()<level3::tri_conj_ab>();
    if (ca) return run.template operator()<level3::tri_conj_a>();
    if (cb) return run.template operator()<level3::tri_conj_b>();
  }
  run.template operator()<level3::tri_sym>();
}

// The threaded GEMMT: a triangle operation of the threaded GEMM job
// (driver/level3/gemm_thread.h), op(A) packed as the rows and op(B) as the
// columns through the table's GEMM copies, each row chunk and each half of
// the columns packed once per depth block and shared by the threads of the
// call; the blocks that reach the triangle go through the triangle kernel
// of the kind of the operands' conjugations.
template <class Pr, bool Upper, int TransA, int TransB>
struct gemmt_tri_op : level3::gemm_op<Pr, TransA, TransB> {
  using R = typename Pr::real;
  static constexpr bool upper = Upper;
  static constexpr int kind = TransA >= 2 && TransB >= 2 ? level3::tri_conj_ab
                              : TransA >= 2              ? level3::tri_conj_a
                              : TransB >= 2              ? level3::tri_conj_b
                                                         : level3::tri_sym;
  static bool alpha_is_zero(const R* alpha) { return scalar_is_zero<Pr>(alpha); }
  static bool beta_is_one(const R* beta) { return scalar_is_one<Pr>(beta); }
  static void scale(const target_table* t, const R* beta, R* c, l2_int ldc, l2_int i0,
                    l2_int i1, l2_int j0, l2_int j1) {
    level3::rank_beta<Pr, Upper, false>(t, beta, c, ldc, i0, i1, j0, j1);
  }
  static void kernel_at(const target_table*, l2_int m, l2_int n, l2_int k, const R* alpha,
                        const R* pa, const R* pb, R* c, l2_int ldc, l2_int i, l2_int j) {
    const R pair[2] = {alpha[0], Pr::is_complex ? alpha[1] : R(0)};
    level3::tri_kernel<Pr, Upper, kind, false>(m, n, k, pair, pa, pb, c, ldc, i - j, 1);
  }
};

// What the serial fallback of the threaded job needs (in args.shared_job).
template <class Pr> struct gemmt_call {
  const gemmt_problem<Pr>* p;
  const char* routine;
};

template <class Pr>
int gemmt_serial(driver_args* args, index_range*, index_range*, void*, void*, l2_int) {
  const gemmt_call<Pr>* call = static_cast<const gemmt_call<Pr>*>(args->shared_job);
  gemmt_blocked(current_table(), *call->p, call->routine, 0, call->p->n);
  return 0;
}

template <class Pr>
void gemmt_threaded(const gemmt_problem<Pr>& p, const char* routine, int threads) {
  using R = typename Pr::real;
  const target_table* t = current_table();
  gemmt_call<Pr> call{&p, routine};
  driver_args args{};
  args.a = const_cast<R*>(p.a), args.lda = p.lda;
  args.b = const_cast<R*>(p.b), args.ldb = p.ldb;
  args.c = p.c, args.ldc = p.ldc;
  args.alpha = const_cast<R*>(p.alpha);
  args.beta = const_cast<R*>(p.beta);
  args.m = p.n, args.n = p.n, args.k = p.k;
  args.num_threads = threads;
  args.shared_job = &call;
  level3_workspace<Pr> work(t, routine);
  auto run = [&]<bool Upper, int TA, int TB>() {
    level3::gemm_thread<Pr, gemmt_tri_op<Pr, Upper, TA, TB>, &gemmt_serial<Pr>>(
        &args, nullptr, nullptr, work.pack_a(), work.pack_b());
  };
  auto with_b = [&]<bool Upper, int TA>() {
    switch (p.transb) {
      case 0: return run.template operator()<Upper, TA, 0>();
      case 1: return run.template operator()<Upper, TA, 1>();
    }
    if constexpr (Pr::is_complex) {
      if (p.transb == 2) return run.template operator()<Upper, TA, 2>();
      return run.template operator()<Upper, TA, 3>();
    }
  };
  auto with_a = [&]<bool Upper>() {
    switch (p.transa) {
      case 0: return with_b.template operator()<Upper, 0>();
      case 1: return with_b.template operator()<Upper, 1>();
    }
    if constexpr (Pr::is_complex) {
      if (p.transa == 2) return with_b.template operator()<Upper, 2>();
      return with_b.template operator()<Upper, 3>();
    }
  };
  if (p.uplo == uplo_u)
    with_a.template operator()<true>();
  else
    with_a.template operator()<false>();
}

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
  const double half = 0.5 * double(p.n) * double(p.n + 1) * double(p.k);
  const int threads = level3_thread_count(half, level3_threshold<Pr>,
                                          configured_threads());
  if (threads > 1)
    gemmt_threaded<Pr>(p, routine, threads > 16 ? 16 : threads);
  else
    gemmt_blocked(t, p, routine, 0, p.n);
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
