// The SYMM and HEMM entry points of every precision: C := alpha A B + beta C
// (side L) or alpha B A + beta C (side R), with A symmetric (Hermitian) and
// only one triangle stored. SYMM and HEMM differ only in their drivers and
// names; all of the difference between the two lies in the drivers. The
// readers fill a symm_family problem for the Level-3 skeleton.
#pragma once
#include <cstdint>

#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "interface/level3_tables.h"

namespace tesmira {

template <class Pr, bool Hermitian>
inline constexpr auto symm_name_text =
    precision_name(Pr::upper, Hermitian ? "HEMM " : "SYMM ");
template <class Pr, bool Hermitian>
inline constexpr routine_name symm_name{
    symm_name_text<Pr, Hermitian>.text,
    sizeof(symm_name_text<Pr, Hermitian>.text)};

template <class Pr, bool Hermitian> struct symm_family {
  using prec = Pr;
  using R = typename Pr::real;
  // The column-major problem after decoding. `a` and `lda` are the caller's
  // symmetric matrix, `b` and `ldb` the general one.
  struct problem {
    int side, uplo;
    std::int64_t m, n;
    const R* alpha;
    const R* a;
    std::int64_t lda;
    const R* b;
    std::int64_t ldb;
    const R* beta;
    R* c;
    std::int64_t ldc;
  };
  static constexpr routine_name name = symm_name<Pr, Hermitian>;

  static int check(int all_good, const problem& p) {
    const std::int64_t one_m = at_least_one(p.m), one_n = at_least_one(p.n);
    return first_bad(all_good, {{p.side < 0, 1},
                                {p.uplo < 0, 2},
                                {p.m < 0, 3},
                                {p.n < 0, 4},
                                {p.lda < (p.side == side_l ? one_m : one_n), 7},
                                {p.ldb < one_m, 9},
                                {p.ldc < one_m, 12}});
  }
  static bool empty(const problem& p) { return p.m == 0 || p.n == 0; }
  static int index(const problem& p) { return p.uplo | (p.side << 1); }

  // Side L: a = A, b = B; side R: a = B, b = A, each with its own leading
  // dimension.
  static void fill(driver_args& args, const problem& p) {
    if (p.side == side_l) {
      args.a = const_cast<R*>(p.a), args.lda = p.lda;
      args.b = const_cast<R*>(p.b), args.ldb = p.ldb;
    } else {
      args.a = const_cast<R*>(p.b), args.lda = p.ldb;
      args.b = const_cast<R*>(p.a), args.ldb = p.lda;
    }
    args.c = p.c;
    args.ldc = p.ldc;
    args.alpha = const_cast<R*>(p.alpha);
    args.beta = const_cast<R*>(p.beta);
    args.m = p.m;
    args.n = p.n;
  }

  // The same estimate for both sides: 2 m m n.
  static double estimate(const problem& p) {
    const double dm = static_cast<double>(p.m), dn = static_cast<double>(p.n);
    return (dm + dm) * dm * dn;
  }
  static constexpr double threshold = level3_threshold<Pr>;
  static constexpr thread_rule threads = thread_rule::all;
  static constexpr const driver_fn* drivers =
      symm_drivers<Pr, Hermitian>::table;
  static constexpr int twin_offset = 4;
};

template <class Pr, bool Hermitian>
void symm_fortran(const char* side, const char* uplo, const int* m,
                  const int* n, const typename Pr::real* alpha,
                  const typename Pr::real* a, const int* lda,
                  const typename Pr::real* b, const int* ldb,
                  const typename Pr::real* beta, typename Pr::real* c,
                  const int* ldc, const char* routine) {
  level3_entry<symm_family<Pr, Hermitian>>(
      0, routine,
      {decode_side(option_letter(side)), decode_uplo(option_letter(uplo)), *m,
       *n, alpha, a, *lda, b, *ldb, beta, c, *ldc});
}

// Row-major storage: C^T = alpha B^T A^T + beta C^T, whose symmetric
// factor stands on the other side and in the other triangle; m and n trade
// places. No scalar is conjugated, also for HEMM.
template <class Pr, bool Hermitian>
void symm_cblas(int layout, int side, int uplo, int m, int n,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* b, int ldb,
                const typename Pr::real* beta, typename Pr::real* c, int ldc,
                const char* routine) {
  const int order = level3_layout(layout, symm_name<Pr, Hermitian>);
  if (order < 0) return;
  const side_uplo_call x = map_side_uplo(order, decode_cblas_side(side),
                                         decode_cblas_uplo(uplo), m, n);
  level3_entry<symm_family<Pr, Hermitian>>(
      -1, routine,
      {x.side, x.uplo, x.m, x.n, alpha, a, lda, b, ldb, beta, c, ldc});
}

}  // namespace tesmira
