// The SYMM and HEMM entry points of every precision: C := alpha A B + beta C
// (side L) or alpha B A + beta C (side R), with A symmetric (Hermitian) and
// only one triangle stored. SYMM and HEMM differ only in their drivers and
// names; all of the difference between the two lies in the drivers.
#pragma once
#include <cstdint>

#include "interface/frame.h"
#include "interface/level3_tables.h"

namespace tesmira {

template <class Pr, bool Hermitian>
inline constexpr auto symm_name_text =
    precision_name(Pr::upper, Hermitian ? "HEMM " : "SYMM ");
template <class Pr, bool Hermitian>
inline constexpr routine_name symm_name{
    symm_name_text<Pr, Hermitian>.text,
    sizeof(symm_name_text<Pr, Hermitian>.text)};

// The column-major problem after decoding; `all_good` as in gemm_run. `a`
// and `lda` are the caller's symmetric matrix, `b` and `ldb` the general one.
template <class Pr, bool Hermitian>
void symm_run(int all_good, const char* routine, int side, int uplo,
              std::int64_t m, std::int64_t n, const typename Pr::real* alpha,
              const typename Pr::real* a, std::int64_t lda,
              const typename Pr::real* b, std::int64_t ldb,
              const typename Pr::real* beta, typename Pr::real* c,
              std::int64_t ldc) {
  using R = typename Pr::real;
  const std::int64_t one_m = m > 1 ? m : 1, one_n = n > 1 ? n : 1;

  arg_check check{all_good};
  check.fail_if(ldc < one_m, 12);
  check.fail_if(ldb < one_m, 9);
  check.fail_if(lda < (side == side_l ? one_m : one_n), 7);
  check.fail_if(n < 0, 4);
  check.fail_if(m < 0, 3);
  check.fail_if(uplo < 0, 2);
  check.fail_if(side < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(symm_name<Pr, Hermitian>, check.info);
    return;
  }
  if (m == 0 || n == 0) return;

  // Side L: a = A, b = B; side R: a = B, b = A, each with its own leading
  // dimension.
  driver_args args{};
  if (side == side_l) {
    args.a = const_cast<R*>(a), args.lda = lda;
    args.b = const_cast<R*>(b), args.ldb = ldb;
  } else {
    args.a = const_cast<R*>(b), args.lda = ldb;
    args.b = const_cast<R*>(a), args.ldb = lda;
  }
  args.c = c;
  args.ldc = ldc;
  args.alpha = const_cast<R*>(alpha);
  args.beta = const_cast<R*>(beta);
  args.m = m;
  args.n = n;
  args.shared_job = nullptr;

  const target_table* t = current_table();
  level3_workspace<Pr> work(t, routine);

  // The same estimate for both sides: 2 m m n.
  const double dm = static_cast<double>(m), dn = static_cast<double>(n);
  const double estimate = (dm + dm) * dm * dn;
  int index = uplo | (side << 1);
  args.num_threads = 1;
  if (estimate > level3_threshold<Pr>) {
    args.num_threads = configured_threads();
    if (args.num_threads != 1) index += 4;
  }
  symm_drivers<Pr, Hermitian>::table[index](&args, nullptr, nullptr,
                                            work.pack_a(), work.pack_b(), 0);
}

template <class Pr, bool Hermitian>
void symm_fortran(const char* side, const char* uplo, const int* m,
                  const int* n, const typename Pr::real* alpha,
                  const typename Pr::real* a, const int* lda,
                  const typename Pr::real* b, const int* ldb,
                  const typename Pr::real* beta, typename Pr::real* c,
                  const int* ldc, const char* routine) {
  symm_run<Pr, Hermitian>(0, routine, decode_side(option_letter(side)),
                          decode_uplo(option_letter(uplo)), *m, *n, alpha, a,
                          *lda, b, *ldb, beta, c, *ldc);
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
  const int order = layout_code(layout);
  if (order < 0) {
    report_bad_argument(symm_name<Pr, Hermitian>, 0);
    return;
  }
  int s = decode_cblas_side(side), u = decode_cblas_uplo(uplo);
  if (order == 0) {
    symm_run<Pr, Hermitian>(-1, routine, s, u, m, n, alpha, a, lda, b, ldb,
                            beta, c, ldc);
  } else {
    if (s >= 0) s ^= 1;
    if (u >= 0) u ^= 1;
    symm_run<Pr, Hermitian>(-1, routine, s, u, n, m, alpha, a, lda, b, ldb,
                            beta, c, ldc);
  }
}

}  // namespace tesmira
