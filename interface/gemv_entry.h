// The GEMV entry points of every precision: y := alpha op(A) x + beta y.
// gemv_fortran and gemv_cblas read the two calling conventions and meet in
// gemv_run, which checks, scales y by beta, and calls the gemv slot of the
// operation code or, above the size threshold with more than one thread
// configured, the threaded driver of that code.
//
// Operation codes: real 0 (A) and 1 (A^T); complex 0..7 = n t r c o u s d
// (A, A^T, conj(A), A^H, and the same four on conj(x)).
#pragma once
#include <cstdint>

#include "driver/level2/level2.h"
#include "interface/level2_entry.h"

namespace tesmira {

template <class Pr> inline constexpr routine_name gemv_name = l2_name<Pr, "GEMV ">;

// Fortran-style letters. Real routines read R as N and C as T; the complex
// ones also take O, U, S and D (the products with conj(x)).
template <class Pr> inline int gemv_trans_letter(char c) {
  if constexpr (!Pr::is_complex) {
    return decode_trans_real(c);
  } else {
    switch (c) {
      case 'O': return 4;
      case 'U': return 5;
      case 'S': return 6;
      case 'D': return 7;
      default: return decode_trans(c);
    }
  }
}
template <class Pr> inline int gemv_trans_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

// Products with at least this many elements (m n) may be threaded.
template <class Pr>
inline constexpr l2_int gemv_thread_from = Pr::is_complex ? 4096 : 460800;

template <class Pr>
void gemv_run(int all_good, const char* routine, int code, l2_int m, l2_int n,
              const typename Pr::real* alpha, const typename Pr::real* a,
              l2_int lda, const typename Pr::real* x, l2_int incx,
              const typename Pr::real* beta, typename Pr::real* y,
              l2_int incy) {
  using R = typename Pr::real;
  arg_check check{all_good};
  check.fail_if(incy == 0, 11);
  check.fail_if(incx == 0, 8);
  check.fail_if(lda < max1(m), 6);
  check.fail_if(n < 0, 3);
  check.fail_if(m < 0, 2);
  check.fail_if(code < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(gemv_name<Pr>, check.info);
    return;
  }
  if (m == 0 || n == 0) return;

  const l2_int len_x = (code & 1) ? m : n;
  const l2_int len_y = (code & 1) ? n : m;
  const target_table* t = current_table();
  if (!scalar_is_one<Pr>(beta)) scale_vector<Pr>(t, len_y, beta, y, incy);
  if (scalar_is_zero<Pr>(alpha)) return;
  x = rebase(x, len_x, incx, Pr::comp);
  y = rebase(y, len_y, incy, Pr::comp);

  // (m + n) elements of scratch plus 128 bytes, in whole groups of 4 reals.
  const l2_int units =
      ((m + n) * Pr::comp + 128 / l2_int(sizeof(R)) + 3) & ~l2_int(3);
  l2_work<Pr> work(units, Pr::is_complex ? "zgemv" : "gemv", routine);
  R* buffer = work.data();
  if (Pr::is_complex && code != 0 && work.on_stack())
    for (l2_int i = 0; i < units; ++i) buffer[i] = 0;

  const int threads = level2_thread_count(m * n, gemv_thread_from<Pr> - 1);
  if (threads > 1) {
    const auto driver = l2_drivers<Pr>::gemv_thread[code];
    if constexpr (Pr::is_complex)
      driver(m, n, alpha, a, lda, x, incx, y, incy, buffer, threads);
    else
      driver(m, n, alpha[0], a, lda, x, incx, y, incy, buffer, threads);
    return;
  }
  const auto slot = t->*l2_kernels<Pr>::gemv[code];
  if constexpr (Pr::is_complex)
    slot(m, n, 0, alpha[0], alpha[1], a, lda, x, incx, y, incy, buffer);
  else
    slot(m, n, 0, alpha[0], a, lda, x, incx, y, incy, buffer);
}

template <class Pr>
void gemv_fortran(const char* trans, const int* m, const int* n,
                  const typename Pr::real* alpha, const typename Pr::real* a,
                  const int* lda, const typename Pr::real* x, const int* incx,
                  const typename Pr::real* beta, typename Pr::real* y,
                  const int* incy, const char* routine) {
  gemv_run<Pr>(fortran_all_good, routine,
               gemv_trans_letter<Pr>(option_letter(trans)), *m, *n, alpha, a,
               *lda, x, *incx, beta, y, *incy);
}

// Row-major: the M x N matrix is the column-major N x M matrix A^T, so the
// code flips (row_major_trans) and m and n trade places; the checks then
// report the positions of the mapped call.
template <class Pr>
void gemv_cblas(int layout, int trans, int m, int n,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* x, int incx,
                const typename Pr::real* beta, typename Pr::real* y, int incy,
                const char* routine) {
  const int order = cblas_order(layout, gemv_name<Pr>);
  if (order < 0) return;
  const int code = gemv_trans_cblas<Pr>(trans);
  if (order == 0)
    gemv_run<Pr>(cblas_all_good, routine, code, m, n, alpha, a, lda, x, incx,
                 beta, y, incy);
  else
    gemv_run<Pr>(cblas_all_good, routine, row_major_trans(code), n, m, alpha,
                 a, lda, x, incx, beta, y, incy);
}

}  // namespace tesmira
