// The GEMM entry points of every precision: C := alpha op(A) op(B) + beta C.
// gemm_fortran and gemm_cblas read the two calling conventions into a
// gemm_family problem; the Level-3 skeleton checks it, returns on an empty
// C, takes the small-matrix path when the table permits it, and otherwise
// runs a blocked driver on one pool buffer.
#pragma once
#include <cstdint>

#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "interface/level3_tables.h"

namespace tesmira {

template <class Pr>
inline constexpr auto gemm_name_text = precision_name(Pr::upper, "GEMM ");
template <class Pr>
inline constexpr routine_name gemm_name{gemm_name_text<Pr>.text,
                                        sizeof(gemm_name_text<Pr>.text)};

template <class Pr> inline int gemm_trans_letter(char c) {
  return Pr::is_complex ? decode_trans(c) : decode_trans_real(c);
}
template <class Pr> inline int gemm_trans_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

// The GEMM argument checks (positions of the Fortran-style call): the
// lowest failing position, or all_good (0 Fortran-style, -1 CBLAS). Batched
// GEMM checks each group with the same rules.
inline int gemm_arg_info(int all_good, int transa, int transb, std::int64_t m,
                         std::int64_t n, std::int64_t k, std::int64_t lda,
                         std::int64_t ldb, std::int64_t ldc) {
  const std::int64_t rows_a = (transa & 1) ? k : m;
  const std::int64_t rows_b = (transb & 1) ? n : k;
  return first_bad(all_good, {{transa < 0, 1},
                              {transb < 0, 2},
                              {m < 0, 3},
                              {n < 0, 4},
                              {k < 0, 5},
                              {lda < rows_a, 8},
                              {ldb < rows_b, 10},
                              {ldc < m, 13}});
}

template <class Pr> struct gemm_family {
  using prec = Pr;
  using R = typename Pr::real;
  // The column-major problem after decoding.
  struct problem {
    int transa, transb;
    std::int64_t m, n, k;
    const R* alpha;
    const R* a;
    std::int64_t lda;
    const R* b;
    std::int64_t ldb;
    const R* beta;
    R* c;
    std::int64_t ldc;
  };
  static constexpr routine_name name = gemm_name<Pr>;

  static int check(int all_good, const problem& p) {
    return gemm_arg_info(all_good, p.transa, p.transb, p.m, p.n, p.k, p.lda,
                         p.ldb, p.ldc);
  }
  static bool empty(const problem& p) { return p.m == 0 || p.n == 0; }
  static int index(const problem& p) { return p.transa | (p.transb << 2); }

  // Small-matrix path: no buffer, no threads. Not with alpha 0: the small
  // kernels multiply whatever A and B hold (NaN or infinity included) before
  // scaling by alpha, and such a call only scales C by beta, which the
  // blocked drivers do without reading A or B.
  static bool shortcut(const target_table* t, const problem& p) {
    const R* alpha = p.alpha;
    const R* beta = p.beta;
    if (scalar_is_zero<Pr>(alpha)) return false;
    int permit;
    if constexpr (Pr::is_complex)
      permit = (t->*Pr::gemm_permit)(p.transa, p.transb, p.m, p.n, p.k,
                                     alpha[0], alpha[1], beta[0], beta[1]);
    else
      permit = (t->*Pr::gemm_permit)(p.transa, p.transb, p.m, p.n, p.k,
                                     alpha[0], beta[0]);
    if (!permit) return false;
    using small = gemm_small_kernels<Pr>;
    const int i = index(p);
    if (scalar_is_zero<Pr>(beta)) {
      if constexpr (Pr::is_complex)
        (t->*small::table_b0[i])(p.m, p.n, p.k, p.a, p.lda, alpha[0], alpha[1],
                                 p.b, p.ldb, p.c, p.ldc);
      else
        (t->*small::table_b0[i])(p.m, p.n, p.k, p.a, p.lda, alpha[0], p.b,
                                 p.ldb, p.c, p.ldc);
    } else {
      if constexpr (Pr::is_complex)
        (t->*small::table[i])(p.m, p.n, p.k, p.a, p.lda, alpha[0], alpha[1],
                              p.b, p.ldb, beta[0], beta[1], p.c, p.ldc);
      else
        (t->*small::table[i])(p.m, p.n, p.k, p.a, p.lda, alpha[0], p.b, p.ldb,
                              beta[0], p.c, p.ldc);
    }
    return true;
  }

  static void fill(driver_args& args, const problem& p) {
    args.a = const_cast<R*>(p.a);
    args.b = const_cast<R*>(p.b);
    args.c = p.c;
    args.alpha = const_cast<R*>(p.alpha);
    args.beta = const_cast<R*>(p.beta);
    args.m = p.m;
    args.n = p.n;
    args.k = p.k;
    args.lda = p.lda;
    args.ldb = p.ldb;
    args.ldc = p.ldc;
  }

  // m n k, spread so that every thread gets more than the threshold.
  static double estimate(const problem& p) {
    return static_cast<double>(p.m) * static_cast<double>(p.n) *
           static_cast<double>(p.k);
  }
  static constexpr double threshold = level3_threshold<Pr>;
  static constexpr thread_rule threads = thread_rule::scaled;
  static constexpr const driver_fn* drivers = gemm_drivers<Pr>::table;
  static constexpr int twin_offset = 16;
};

// F: the family (gemm_family<Pr> or a variant of it with its own name,
// drivers and small-matrix path).
template <class Pr, class F = gemm_family<Pr>>
void gemm_fortran(const char* transa, const char* transb, const int* m,
                  const int* n, const int* k, const typename Pr::real* alpha,
                  const typename Pr::real* a, const int* lda,
                  const typename Pr::real* b, const int* ldb,
                  const typename Pr::real* beta, typename Pr::real* c,
                  const int* ldc, const char* routine) {
  level3_entry<F>(
      0, routine,
      {gemm_trans_letter<Pr>(option_letter(transa)),
       gemm_trans_letter<Pr>(option_letter(transb)), *m, *n, *k, alpha, a,
       *lda, b, *ldb, beta, c, *ldc});
}

// Row-major storage is the transpose stored by columns: C^T = op(B)^T op(A)^T,
// so m and n, A and B with their leading dimensions, and the two
// transposition options trade places. Errors are reported at the positions
// of the mapped call.
template <class Pr, class F = gemm_family<Pr>>
void gemm_cblas(int layout, int trans_a, int trans_b, int m, int n, int k,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* b, int ldb,
                const typename Pr::real* beta, typename Pr::real* c, int ldc,
                const char* routine) {
  const int order = level3_layout(layout, F::name);
  if (order < 0) return;
  if (order == 0)
    level3_entry<F>(
        -1, routine,
        {gemm_trans_cblas<Pr>(trans_a), gemm_trans_cblas<Pr>(trans_b), m, n, k,
         alpha, a, lda, b, ldb, beta, c, ldc});
  else
    level3_entry<F>(
        -1, routine,
        {gemm_trans_cblas<Pr>(trans_b), gemm_trans_cblas<Pr>(trans_a), n, m, k,
         alpha, b, ldb, a, lda, beta, c, ldc});
}

}  // namespace tesmira
