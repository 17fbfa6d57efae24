// The serial LU family of one precision: row interchanges, the unblocked
// (left-looking) factorization, the recursive blocked factorization and the
// solve with the factors.
//
// Pivot array: 32-bit, 1-based, whole-matrix row numbers. Entry j belongs
// to step j and names the row interchanged with row j + 1; a driver given
// the column range [offset, end) works on the sub-matrix that starts at
// element (offset, offset) and still writes and reads whole-matrix numbers.
// A driver's result is 0 or the 1-based column, counted from the first
// column of its range, of the first exactly-zero pivot.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/level2/tri_drivers.h"
#include "driver/level3/level3.h"
#include "include/tesmira_records.h"
#include "lapack/lapack.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::lapack {

using i64 = std::int64_t;

// Interchanges of rows k1 .. k2 (1-based) over n columns of a, the pivot of
// row k at (k1 - 1) + (k - k1) * |incx|; Plus applies them in ascending row
// order, minus in descending order. Columns go in groups of four so that a
// pivot read serves four columns; within a group the interchanges run one
// after the other, which gives the sequential result whatever the pivots.
template <class R, int C, bool Plus>
int laswp_rows(i64 n, i64 k1, i64 k2, R* a, i64 lda, const int* ipiv,
               i64 incx) {
  if (n <= 0 || k2 < k1) return 0;
  const i64 step = incx < 0 ? -incx : incx;
  const i64 count = k2 - k1 + 1;
  const i64 lda_r = lda * C;
  for (i64 j0 = 0; j0 < n; j0 += 4) {
    const i64 w = n - j0 < 4 ? n - j0 : 4;
    R* col = a + j0 * lda_r;
    for (i64 t = 0; t < count; ++t) {
      const i64 idx = Plus ? t : count - 1 - t;
      const i64 k = k1 + idx;
      const i64 p = ipiv[(k1 - 1) + idx * step];
      if (p == k) continue;
      R* x = col + (k - 1) * C;
      R* y = col + (p - 1) * C;
      for (i64 c = 0; c < w; ++c)
        for (int e = 0; e < C; ++e) {
          const R v = x[c * lda_r + e];
          x[c * lda_r + e] = y[c * lda_r + e];
          y[c * lda_r + e] = v;
        }
    }
  }
  return 0;
}

// The kernel slots and by-name drivers one real precision's LU uses.
template <class Pr> struct lu_real;
template <> struct lu_real<prec_d> {
  static constexpr auto dot = &target_table::ddot_k;
  static constexpr auto gemv_n = &target_table::dgemv_n;
  static constexpr auto iamax = &target_table::idamax_k;
  static constexpr auto swap = &target_table::dswap_k;
  static constexpr auto scal = &target_table::dscal_k;
  static constexpr auto trsm_iltucopy = &target_table::dtrsm_iltucopy;
  static constexpr auto trsm_kernel_LT = &target_table::dtrsm_kernel_LT;
  static constexpr auto laswp_plus = &::dlaswp_plus;
  static constexpr auto laswp_minus = &::dlaswp_minus;
  static constexpr auto trsm_LNLU = &::dtrsm_LNLU;
  static constexpr auto trsm_LNUN = &::dtrsm_LNUN;
  static constexpr auto trsm_LTUN = &::dtrsm_LTUN;
  static constexpr auto trsm_LTLU = &::dtrsm_LTLU;
  static constexpr auto trsv_NLU = &::dtrsv_NLU;
  static constexpr auto trsv_NUN = &::dtrsv_NUN;
  static constexpr auto trsv_TUN = &::dtrsv_TUN;
  static constexpr auto trsv_TLU = &::dtrsv_TLU;
  static constexpr auto getf2 = &::dgetf2_k;
  static constexpr auto getrf_single = &::dgetrf_single;
};

// Sub-problem of a column range: its first element (offset, offset), its
// rows and columns.
struct lu_range {
  i64 offset, m, n;
};
inline lu_range sub_problem(const driver_args* args, const index_range* r) {
  if (r == nullptr) return {0, args->m, args->n};
  return {r->begin, args->m - r->begin, r->end - r->begin};
}

// Unblocked left-looking LU with partial pivoting (real precisions).
template <class Pr>
int getf2(driver_args* args, index_range* range_n, void* pack_b) {
  using R = typename Pr::real;
  using S = lu_real<Pr>;
  const lu_range s = sub_problem(args, range_n);
  if (s.n <= 0 || s.m <= 0) return 0;
  const i64 lda = args->lda, off = s.offset, m = s.m;
  R* a = static_cast<R*>(args->a) + off + off * lda;
  int* ipiv = static_cast<int*>(args->c);
  R* scratch = static_cast<R*>(pack_b);
  const R smallest = std::numeric_limits<R>::min();
  int info = 0;

  for (i64 j = 0; j < s.n; ++j) {
    const target_table* t = current_table();
    R* b = a + j * lda;
    const i64 k = j < m ? j : m;
    for (i64 i = 0; i < k; ++i) {
      const i64 r = ipiv[off + i] - off - 1;
      if (r != i) {
        const R v = b[i];
        b[i] = b[r];
        b[r] = v;
      }
    }
    for (i64 i = 1; i < k; ++i) b[i] -= (t->*S::dot)(i, a + i, lda, b, 1);
    if (j >= m) continue;

    (t->*S::gemv_n)(m - j, j, 0, R(-1), a + j, lda, b, 1, b + j, 1, scratch);
    i64 p = j + (t->*S::iamax)(m - j, b + j, 1);
    if (p > m) p = m;
    if (p < j + 1) p = j + 1;
    ipiv[off + j] = static_cast<int>(off + p);
    const R v = b[p - 1];
    if (v == R(0)) {
      if (info == 0) info = static_cast<int>(j + 1);
      continue;
    }
    if (p - 1 != j)
      (t->*S::swap)(j + 1, 0, 0, R(0), a + j, lda, a + p - 1, lda, nullptr, 0,
                    nullptr);
    const i64 below = m - j - 1;
    if (below <= 0) continue;
    R* x = b + j + 1;
    if (std::fabs(v) >= smallest) {
      const R r = R(1) / v;
      if (r != R(0)) {
        (t->*S::scal)(below, 0, 0, r, x, 1, nullptr, 0, nullptr, 0, nullptr);
      } else {
        // An infinite pivot: multiply, so that a NaN or an infinity below
        // it stays visible (a zero-storing scale would erase it).
        for (i64 i = 0; i < below; ++i) x[i] *= r;
      }
    } else {
      for (i64 i = 0; i < below; ++i) x[i] /= v;
    }
  }
  return info;
}

// The update of columns [c0, c1) of the sub-problem (at `a`, m rows) to the
// right of the factorized panel at (is, is), bk wide: the panel's
// interchanges (whole-matrix rows off + is + 1 .. off + is + bk, applied
// from A, the first row of the whole matrix), the rows of U by the
// triangular kernel, and the trailing rows by the GEMM kernel. pack_b takes
// the packed unit lower triangle and behind it the packed rows of U of one
// column block; the column blocks are R - max(P, Q) wide but never wider
// than what the Q x R elements of pack_b hold behind the triangle, so any
// width of [c0, c1) fits. pack_a takes one block of rows of L.
template <class Pr>
void update_right(typename Pr::real* A, typename Pr::real* a, i64 lda, i64 off,
                  i64 m, i64 is, i64 bk, i64 c0, i64 c1, const int* ipiv,
                  void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  using S = lu_real<Pr>;
  if (c1 <= c0 || bk <= 0) return;
  const target_table* t = current_table();
  const i64 u = t->*Pr::gemm_unroll_n;
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, Rb = t->*Pr::gemm_r;
  R* sb = static_cast<R*>(pack_b);
  R* sa = static_cast<R*>(pack_a);
  const i64 mask = t->pack_align_mask;
  const i64 tri_bytes = bk * bk * i64(sizeof(R));
  R* ub = reinterpret_cast<R*>(
      ((reinterpret_cast<std::uintptr_t>(sb) + tri_bytes + mask) & ~mask) +
      t->pack_b_offset);
  const i64 room = (Q * Rb - (ub - sb)) / bk;
  i64 jstep = Rb - (P > Q ? P : Q);
  if (jstep > room || jstep <= 0) jstep = room;
  jstep = (jstep / u) * u;
  if (jstep < u) jstep = u;

  (t->*S::trsm_iltucopy)(bk, bk, a + is + is * lda, lda, 0, sb);
  for (i64 js = c0; js < c1; js += jstep) {
    const i64 jmin = c1 - js < jstep ? c1 - js : jstep;
    for (i64 jjs = js; jjs < js + jmin; jjs += u) {
      const i64 min_jj = js + jmin - jjs < u ? js + jmin - jjs : u;
      (*S::laswp_plus)(min_jj, off + is + 1, off + is + bk, R(0),
                       A + (off + jjs) * lda, lda, nullptr, 0, ipiv, 1,
                       nullptr);
      R* ubj = ub + (jjs - js) * bk;
      (t->*Pr::gemm_oncopy)(bk, min_jj, a + is + jjs * lda, lda, ubj);
      for (i64 ls = 0; ls < bk; ls += P) {
        const i64 rows = bk - ls < P ? bk - ls : P;
        (t->*S::trsm_kernel_LT)(rows, min_jj, bk, R(-1), sb + ls * bk, ubj,
                                a + is + ls + jjs * lda, lda, ls);
      }
    }
    for (i64 ii = is + bk; ii < m; ii += P) {
      const i64 min_i = m - ii < P ? m - ii : P;
      (t->*Pr::gemm_itcopy)(bk, min_i, a + ii + is * lda, lda, sa);
      (t->*Pr::gemm_kernel)(min_i, jmin, bk, R(-1), sa, ub, a + ii + js * lda,
                            lda);
    }
  }
}

// Panel width of a blocked factorization of mn = min(m, n): half of mn,
// raised to a multiple of the unroll width, at most Q.
inline i64 panel_width(i64 mn, i64 u, i64 q) {
  const i64 b = ((mn / 2 + u - 1) / u) * u;
  return b > q ? q : b;
}

// Recursive blocked LU: panels of about half the columns (a multiple of the
// unroll width, at most Q), each factorized by recursion, the columns on
// the right updated by update_right; finally the later panels'
// interchanges are applied to the earlier panels.
template <class Pr>
int getrf_single(driver_args* args, index_range* range_n, void* pack_a,
                 void* pack_b) {
  using R = typename Pr::real;
  using S = lu_real<Pr>;
  const lu_range s = sub_problem(args, range_n);
  if (s.m <= 0 || s.n <= 0) return 0;
  const target_table* t0 = current_table();
  const i64 u = t0->*Pr::gemm_unroll_n;
  const i64 mn = s.m < s.n ? s.m : s.n;
  const i64 blocking = panel_width(mn, u, t0->*Pr::gemm_q);
  if (blocking <= 2 * u) return getf2<Pr>(args, range_n, pack_b);

  const i64 lda = args->lda, off = s.offset;
  R* A = static_cast<R*>(args->a);
  R* a = A + off + off * lda;
  const int* ipiv = static_cast<const int*>(args->c);
  int info = 0;
  for (i64 is = 0; is < mn; is += blocking) {
    const i64 bk = mn - is < blocking ? mn - is : blocking;
    index_range panel{off + is, off + is + bk};
    const int iinfo = getrf_single<Pr>(args, &panel, pack_a, pack_b);
    if (iinfo != 0 && info == 0) info = iinfo + static_cast<int>(is);
    update_right<Pr>(A, a, lda, off, s.m, is, bk, is + bk, s.n, ipiv, pack_a,
                     pack_b);
  }
  for (i64 is = 0; is < mn; is += blocking) {
    const i64 w = mn - is < blocking ? mn - is : blocking;
    (*S::laswp_plus)(w, off + is + w + 1, off + mn, R(0), A + (off + is) * lda,
                     lda, nullptr, 0, ipiv, 1, nullptr);
  }
  return info;
}

// Solve with the factors of P A = L U: N solves A X = B (interchanges
// ascending, then L, then U), T solves A^T X = B (U^T, L^T, then the
// interchanges descending). B is args->b (m x n, ldb), A args->a.
template <class Pr, bool Trans>
int getrs_single(driver_args* args, index_range* range_m, index_range* range_n,
                 void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  using S = lu_real<Pr>;
  const i64 n = args->m, ldb = args->ldb;
  const int* ipiv = static_cast<const int*>(args->c);
  R* b = static_cast<R*>(args->b);
  i64 from = 0, to = args->n;
  if (range_n != nullptr) {
    from = range_n->begin;
    to = range_n->end;
  }
  const i64 cols = to - from;
  if (cols <= 0 || n <= 0) return 0;
  R* bc = b + from * ldb;
  // One right-hand side: the triangular matrix-vector solves, which pack
  // nothing (pack_b is their scratch).
  const R* a = static_cast<const R*>(args->a);
  const i64 lda = args->lda;
  R* scratch = static_cast<R*>(pack_b);
  if constexpr (!Trans) {
    (*S::laswp_plus)(cols, 1, n, R(0), bc, ldb, nullptr, 0, ipiv, 1, nullptr);
    if (cols == 1) {
      (*S::trsv_NLU)(n, a, lda, bc, 1, scratch);
      (*S::trsv_NUN)(n, a, lda, bc, 1, scratch);
    } else {
      (*S::trsm_LNLU)(args, range_m, range_n, pack_a, pack_b, 0);
      (*S::trsm_LNUN)(args, range_m, range_n, pack_a, pack_b, 0);
    }
  } else {
    if (cols == 1) {
      (*S::trsv_TUN)(n, a, lda, bc, 1, scratch);
      (*S::trsv_TLU)(n, a, lda, bc, 1, scratch);
    } else {
      (*S::trsm_LTUN)(args, range_m, range_n, pack_a, pack_b, 0);
      (*S::trsm_LTLU)(args, range_m, range_n, pack_a, pack_b, 0);
    }
    (*S::laswp_minus)(cols, 1, n, R(0), bc, ldb, nullptr, 0, ipiv, -1,
                      nullptr);
  }
  return 0;
}

}  // namespace tesmira::lapack
