// The TRSM and TRMM entry points of every precision: op(A) X = alpha B or
// X op(A) = alpha B (TRSM, X overwriting B), B := alpha op(A) B or
// alpha B op(A) (TRMM), A triangular. The two operations differ only in
// their driver table and their name. There is no threaded driver: above the
// split size the entry point cuts B by columns (side L) or rows (side R)
// with the partitioners, and every part runs the serial driver on its slice.
#pragma once
#include <cstdint>

#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "interface/level3_tables.h"
#include "runtime/partition.h"

namespace tesmira {

template <class Pr, int Family>
inline constexpr auto tri_name_text =
    precision_name(Pr::upper, Family == 0 ? "TRSM " : "TRMM ");
template <class Pr, int Family>
inline constexpr routine_name tri_name{tri_name_text<Pr, Family>.text,
                                       sizeof(tri_name_text<Pr, Family>.text)};

template <class Pr, int Family> struct tri_family {
  using prec = Pr;
  using R = typename Pr::real;
  // The column-major problem after decoding: B is m x n, A m x m (side L)
  // or n x n (side R); alpha travels to the drivers in the `beta` field.
  struct problem {
    int side, uplo, trans, diag;
    std::int64_t m, n;
    const R* alpha;
    const R* a;
    std::int64_t lda;
    R* b;
    std::int64_t ldb;
  };
  static constexpr routine_name name = tri_name<Pr, Family>;

  static int check(int all_good, const problem& p) {
    const std::int64_t rows_a = p.side == side_l ? p.m : p.n;
    return first_bad(all_good, {{p.side < 0, 1},
                                {p.uplo < 0, 2},
                                {p.trans < 0, 3},
                                {p.diag < 0, 4},
                                {p.m < 0, 5},
                                {p.n < 0, 6},
                                {p.lda < at_least_one(rows_a), 9},
                                {p.ldb < at_least_one(p.m), 11}});
  }
  static bool empty(const problem& p) { return p.m == 0 || p.n == 0; }
  static int index(const problem& p) {
    return p.diag | (p.uplo << 1) | (p.trans << 2) | (p.side << 4);
  }
  static void fill(driver_args& args, const problem& p) {
    args.a = const_cast<R*>(p.a);
    args.b = p.b;
    args.beta = const_cast<R*>(p.alpha);
    args.m = p.m;
    args.n = p.n;
    args.lda = p.lda;
    args.ldb = p.ldb;
  }

  // Split when m n reaches 1024 elements (real) or 512 (complex), on all
  // configured threads.
  static double estimate(const problem& p) {
    return static_cast<double>(p.m * p.n);
  }
  static constexpr double threshold = Pr::is_complex ? 511.0 : 1023.0;
  static constexpr thread_rule threads = thread_rule::all;
  static constexpr const driver_fn* drivers = tri_drivers<Pr, Family>::table;
  static partitioner_fn splitter(const problem& p) {
    return p.side == side_l ? &gemm_thread_n : &gemm_thread_m;
  }
  static int split_mode(const problem& p) {
    return Pr::mode | (p.trans << mode_trans_a_shift) |
           (p.side << mode_right_shift);
  }
};

template <class Pr> inline int tri_trans_letter(char c) {
  return Pr::is_complex ? decode_trans(c) : decode_trans_real(c);
}
template <class Pr> inline int tri_trans_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

template <class Pr, int Family>
void tri_fortran(const char* side, const char* uplo, const char* transa,
                 const char* diag, const int* m, const int* n,
                 const typename Pr::real* alpha, const typename Pr::real* a,
                 const int* lda, typename Pr::real* b, const int* ldb,
                 const char* routine) {
  level3_entry<tri_family<Pr, Family>>(
      0, routine,
      {decode_side(option_letter(side)), decode_uplo(option_letter(uplo)),
       tri_trans_letter<Pr>(option_letter(transa)),
       decode_diag(option_letter(diag)), *m, *n, alpha, a, *lda, b, *ldb});
}

// Row-major storage is the transpose stored by columns: B^T = alpha B^T
// op(A)^T (or op(A)^T B^T), so the side and the stored triangle swap and m
// and n trade places; A, B and their leading dimensions stay.
template <class Pr, int Family>
void tri_cblas(int layout, int side, int uplo, int transa, int diag, int m,
               int n, const typename Pr::real* alpha,
               const typename Pr::real* a, int lda, typename Pr::real* b,
               int ldb, const char* routine) {
  const int order = level3_layout(layout, tri_name<Pr, Family>);
  if (order < 0) return;
  const side_uplo_call x = map_side_uplo(order, decode_cblas_side(side),
                                         decode_cblas_uplo(uplo), m, n);
  level3_entry<tri_family<Pr, Family>>(
      -1, routine,
      {x.side, x.uplo, tri_trans_cblas<Pr>(transa), decode_cblas_diag(diag),
       x.m, x.n, alpha, a, lda, b, ldb});
}

}  // namespace tesmira
