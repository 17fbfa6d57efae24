// The GBMV entry points of every precision: y := alpha op(A) x + beta y for
// an m x n band matrix with kl sub- and ku super-diagonals. gbmv_fortran and
// gbmv_cblas read the two calling conventions and meet in gbmv_run, which
// checks, scales y by beta and runs the serial or the threaded band driver
// (driver/level2/gbmv.h) on one pool buffer. The drivers take ku before kl.
//
// Operation codes as in gemv: real 0 (A), 1 (A^T); complex n t r c o u s d.
//
// The work buffer always fits what a driver puts there: the threaded driver
// is used only when its partial vectors and copies of x fit the caller's
// buffer and the workers' areas, and the serial driver copies strided
// vectors only when both copies fit the buffer; otherwise its slots take the
// strided vectors as they are.
#pragma once
#include <cstdint>
#include <utility>

#include "driver/level2/gbmv.h"
#include "interface/gemv_entry.h"
#include "interface/level2_entry.h"

namespace tesmira {

template <class Pr> inline constexpr routine_name gbmv_name = l2_name<Pr, "GBMV ">;

// Products of more than this many elements (m n) with kl + ku above 14 may
// be threaded.
template <class Pr>
inline constexpr l2_int gbmv_thread_above = Pr::is_complex ? 124999 : 249999;

// The serial band drivers without copies, by code.
template <class Pr, class Seq> struct gbmv_strided;
template <class Pr, int... C>
struct gbmv_strided<Pr, std::integer_sequence<int, C...>> {
  using fn = int (*)(l2_int, l2_int, l2_int, l2_int, const typename Pr::real*,
                     const typename Pr::real*, l2_int, const typename Pr::real*,
                     l2_int, typename Pr::real*, l2_int, typename Pr::real*,
                     bool);
  static constexpr fn table[] = {&gbmv_serial<Pr, C>...};
};
template <class Pr>
using gbmv_strided_table =
    gbmv_strided<Pr, std::make_integer_sequence<int, Pr::is_complex ? 8 : 2>>;

template <class Pr>
void gbmv_run(int all_good, const char* routine, int code, l2_int m, l2_int n,
              l2_int kl, l2_int ku, const typename Pr::real* alpha,
              const typename Pr::real* a, l2_int lda,
              const typename Pr::real* x, l2_int incx,
              const typename Pr::real* beta, typename Pr::real* y,
              l2_int incy) {
  using R = typename Pr::real;
  arg_check check{all_good};
  check.fail_if(incy == 0, 13);
  check.fail_if(incx == 0, 10);
  check.fail_if(lda < kl + ku + 1, 8);
  check.fail_if(ku < 0, 5);
  check.fail_if(kl < 0, 4);
  check.fail_if(n < 0, 3);
  check.fail_if(m < 0, 2);
  check.fail_if(code < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(gbmv_name<Pr>, check.info);
    return;
  }
  if (m == 0 || n == 0) return;

  const bool row_form = (code & 1) != 0;
  const l2_int len_x = row_form ? m : n;
  const l2_int len_y = row_form ? n : m;
  const target_table* t = current_table();
  if (!scalar_is_one<Pr>(beta)) scale_vector<Pr>(t, len_y, beta, y, incy);
  if (scalar_is_zero<Pr>(alpha)) return;
  x = rebase(x, len_x, incx, Pr::comp);
  y = rebase(y, len_y, incy, Pr::comp);

  l2_pool_buffer work(routine);
  R* buffer = work.as<R>();
  const int threads =
      kl + ku > 14 ? level2_thread_count(m * n, gbmv_thread_above<Pr>) : 1;
  if (threads > 1) {
    l2_int bounds[17];
    const int parts = level2_even_split(n, threads, bounds);
    if (gbmv_thread_fits<Pr>(row_form, parts, m, n, incx, work.bytes,
                             level2_worker_bytes<Pr>(t))) {
      const auto driver = l2_drivers<Pr>::gbmv_thread[code];
      if constexpr (Pr::is_complex)
        driver(m, n, ku, kl, alpha, a, lda, x, incx, y, incy, buffer, threads);
      else
        driver(m, n, ku, kl, alpha[0], a, lda, x, incx, y, incy, buffer,
               threads);
      return;
    }
  }
  if (!gbmv_copies_fit<Pr>(len_x, incx, len_y, incy, work.bytes)) {
    gbmv_strided_table<Pr>::table[code](m, n, ku, kl, alpha, a, lda, x, incx,
                                        y, incy, buffer, false);
    return;
  }
  const auto driver = l2_drivers<Pr>::gbmv[code];
  if constexpr (Pr::is_complex)
    driver(m, n, ku, kl, alpha[0], alpha[1], a, lda, x, incx, y, incy, buffer);
  else
    driver(m, n, ku, kl, alpha[0], a, lda, x, incx, y, incy, buffer);
}

template <class Pr>
void gbmv_fortran(const char* trans, const int* m, const int* n, const int* kl,
                  const int* ku, const typename Pr::real* alpha,
                  const typename Pr::real* a, const int* lda,
                  const typename Pr::real* x, const int* incx,
                  const typename Pr::real* beta, typename Pr::real* y,
                  const int* incy, const char* routine) {
  gbmv_run<Pr>(fortran_all_good, routine,
               gemv_trans_letter<Pr>(option_letter(trans)), *m, *n, *kl, *ku,
               alpha, a, *lda, x, *incx, beta, y, *incy);
}

// Row-major: the band matrix stored by rows is its transpose stored by
// columns, an N x M band matrix with ku sub- and kl super-diagonals: the
// code flips, m and n swap and kl and ku swap; the checks report the
// positions of the mapped call.
template <class Pr>
void gbmv_cblas(int layout, int trans, int m, int n, int kl, int ku,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* x, int incx,
                const typename Pr::real* beta, typename Pr::real* y, int incy,
                const char* routine) {
  const int order = cblas_order(layout, gbmv_name<Pr>);
  if (order < 0) return;
  const int code = gemv_trans_cblas<Pr>(trans);
  if (order == 0)
    gbmv_run<Pr>(cblas_all_good, routine, code, m, n, kl, ku, alpha, a, lda, x,
                 incx, beta, y, incy);
  else
    gbmv_run<Pr>(cblas_all_good, routine, row_major_trans(code), n, m, ku, kl,
                 alpha, a, lda, x, incx, beta, y, incy);
}

}  // namespace tesmira
