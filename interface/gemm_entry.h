// The GEMM entry points of every precision: C := alpha op(A) op(B) + beta C.
// gemm_fortran and gemm_cblas read the two calling conventions and meet in
// gemm_run, which checks, returns on an empty C, takes the small-matrix path
// when the table permits it, and otherwise runs a blocked driver on one pool
// buffer.
#pragma once
#include <cstdint>

#include "interface/frame.h"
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

// The column-major problem after decoding. `all_good` is the value of info
// that means no bad argument: 0 (Fortran-style) or -1 (CBLAS).
// The GEMM argument checks, from the last argument to the first (positions
// of the Fortran-style call): the lowest failing position, or all_good.
// Batched GEMM checks each group with the same rules.
inline int gemm_arg_info(int all_good, int transa, int transb, std::int64_t m,
                         std::int64_t n, std::int64_t k, std::int64_t lda,
                         std::int64_t ldb, std::int64_t ldc) {
  const std::int64_t rows_a = (transa & 1) ? k : m;
  const std::int64_t rows_b = (transb & 1) ? n : k;
  arg_check check{all_good};
  check.fail_if(ldc < m, 13);
  check.fail_if(ldb < rows_b, 10);
  check.fail_if(lda < rows_a, 8);
  check.fail_if(k < 0, 5);
  check.fail_if(n < 0, 4);
  check.fail_if(m < 0, 3);
  check.fail_if(transb < 0, 2);
  check.fail_if(transa < 0, 1);
  return check.info;
}

template <class Pr>
void gemm_run(int all_good, const char* routine, int transa, int transb,
              std::int64_t m, std::int64_t n, std::int64_t k,
              const typename Pr::real* alpha, const typename Pr::real* a,
              std::int64_t lda, const typename Pr::real* b, std::int64_t ldb,
              const typename Pr::real* beta, typename Pr::real* c,
              std::int64_t ldc) {
  using R = typename Pr::real;
  const int info =
      gemm_arg_info(all_good, transa, transb, m, n, k, lda, ldb, ldc);
  if (info != all_good) {
    report_bad_argument(gemm_name<Pr>, info);
    return;
  }
  if (m == 0 || n == 0) return;

  const target_table* t = current_table();
  const int index = transa | (transb << 2);

  // Small-matrix path: no buffer, no threads.
  int permit;
  if constexpr (Pr::is_complex)
    permit = (t->*Pr::gemm_permit)(transa, transb, m, n, k, alpha[0], alpha[1],
                                   beta[0], beta[1]);
  else
    permit = (t->*Pr::gemm_permit)(transa, transb, m, n, k, alpha[0], beta[0]);
  if (permit) {
    using small = gemm_small_kernels<Pr>;
    if (scalar_is_zero<Pr>(beta)) {
      if constexpr (Pr::is_complex)
        (t->*small::table_b0[index])(m, n, k, a, lda, alpha[0], alpha[1], b,
                                     ldb, c, ldc);
      else
        (t->*small::table_b0[index])(m, n, k, a, lda, alpha[0], b, ldb, c, ldc);
    } else {
      if constexpr (Pr::is_complex)
        (t->*small::table[index])(m, n, k, a, lda, alpha[0], alpha[1], b, ldb,
                                  beta[0], beta[1], c, ldc);
      else
        (t->*small::table[index])(m, n, k, a, lda, alpha[0], b, ldb, beta[0],
                                  c, ldc);
    }
    return;
  }

  // Blocked path.
  level3_workspace<Pr> work(t, routine);
  const double mnk = static_cast<double>(m) * static_cast<double>(n) *
                     static_cast<double>(k);
  const int nthreads =
      level3_thread_count(mnk, level3_threshold<Pr>, configured_threads());

  driver_args args{};
  args.a = const_cast<R*>(a);
  args.b = const_cast<R*>(b);
  args.c = c;
  args.alpha = const_cast<R*>(alpha);
  args.beta = const_cast<R*>(beta);
  args.m = m;
  args.n = n;
  args.k = k;
  args.lda = lda;
  args.ldb = ldb;
  args.ldc = ldc;
  args.shared_job = nullptr;
  args.num_threads = nthreads;
  gemm_drivers<Pr>::table[index + (nthreads != 1 ? 16 : 0)](
      &args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

template <class Pr>
void gemm_fortran(const char* transa, const char* transb, const int* m,
                  const int* n, const int* k, const typename Pr::real* alpha,
                  const typename Pr::real* a, const int* lda,
                  const typename Pr::real* b, const int* ldb,
                  const typename Pr::real* beta, typename Pr::real* c,
                  const int* ldc, const char* routine) {
  gemm_run<Pr>(0, routine, gemm_trans_letter<Pr>(option_letter(transa)),
               gemm_trans_letter<Pr>(option_letter(transb)), *m, *n, *k, alpha,
               a, *lda, b, *ldb, beta, c, *ldc);
}

// Row-major storage is the transpose stored by columns: C^T = op(B)^T op(A)^T,
// so m and n, A and B with their leading dimensions, and the two
// transposition options trade places. Errors are reported at the positions
// of the mapped call.
template <class Pr>
void gemm_cblas(int layout, int trans_a, int trans_b, int m, int n, int k,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* b, int ldb,
                const typename Pr::real* beta, typename Pr::real* c, int ldc,
                const char* routine) {
  const int order = layout_code(layout);
  if (order < 0) {
    report_bad_argument(gemm_name<Pr>, 0);
    return;
  }
  if (order == 0)
    gemm_run<Pr>(-1, routine, gemm_trans_cblas<Pr>(trans_a),
                 gemm_trans_cblas<Pr>(trans_b), m, n, k, alpha, a, lda, b, ldb,
                 beta, c, ldc);
  else
    gemm_run<Pr>(-1, routine, gemm_trans_cblas<Pr>(trans_b),
                 gemm_trans_cblas<Pr>(trans_a), n, m, k, alpha, b, ldb, a, lda,
                 beta, c, ldc);
}

}  // namespace tesmira
