// The GER entry points of every precision: A := alpha x y^T + A (real and
// the complex u form) or alpha x y^H + A (the complex c form). ger_fortran
// and ger_cblas read the two calling conventions and meet in ger_run, which
// checks, takes the direct kernel call for small unit-stride real updates,
// and otherwise calls the ger slot of the form on a guarded work vector of
// m elements or, above the size threshold with more than one thread
// configured, the threaded driver of the form.
//
// Forms (driver/level2/level2.h): real 0; complex 0 u, 1 c, 2 v
// (conj(x) y^T, what the c form becomes in row-major storage).
#pragma once
#include <cstdint>

#include "driver/level2/level2.h"
#include "interface/level2_entry.h"

namespace tesmira {

inline constexpr int ger_u = 0, ger_c = 1, ger_v = 2;

// The stored names: "DGER  ", "CGERU  ", "ZGERU  ", "CGERC ", "ZGERC  ".
template <class Pr, int Form> constexpr routine_name ger_routine_name() {
  if constexpr (!Pr::is_complex)
    return l2_name<Pr, "GER  ">;
  else if constexpr (Form == ger_u)
    return l2_name<Pr, "GERU  ">;
  else if constexpr (Pr::letter == 'c')
    return l2_name<Pr, "GERC ">;
  else
    return l2_name<Pr, "GERC  ">;
}

// Updates of more than this many elements (m n) may be threaded.
template <class Pr>
inline constexpr l2_int ger_thread_above =
    !Pr::is_complex ? 8192 : Pr::letter == 'c' ? 2304 : 9216;

// `Form` picks the kernel and driver; `name` is the entry point's own.
template <class Pr, int Form>
void ger_run(int all_good, routine_name name, const char* routine, l2_int m,
             l2_int n, const typename Pr::real* alpha,
             const typename Pr::real* x, l2_int incx,
             const typename Pr::real* y, l2_int incy, typename Pr::real* a,
             l2_int lda) {
  using R = typename Pr::real;
  arg_check check{all_good};
  check.fail_if(lda < max1(m), 9);
  check.fail_if(incy == 0, 7);
  check.fail_if(incx == 0, 5);
  check.fail_if(n < 0, 2);
  check.fail_if(m < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(name, check.info);
    return;
  }
  if (m == 0 || n == 0 || scalar_is_zero<Pr>(alpha)) return;

  const target_table* t = current_table();
  const auto slot = t->*l2_kernels<Pr>::ger[Form];
  if constexpr (!Pr::is_complex) {
    if (incx == 1 && incy == 1 && m * n <= 8192) {
      slot(m, n, 0, alpha[0], x, 1, y, 1, a, lda, nullptr);
      return;
    }
  }
  y = rebase(y, n, incy, Pr::comp);
  x = rebase(x, m, incx, Pr::comp);

  l2_work<Pr> work(m * Pr::comp, Pr::is_complex ? "zger" : "ger", routine);
  R* buffer = work.data();
  const int threads = level2_thread_count(m * n, ger_thread_above<Pr>);
  // The slot copies a strided x whole into the buffer; when that copy
  // would not fit a pool buffer, the driver's blocked copy does the update.
  const bool copy_fits =
      incx == 1 || m * elem_bytes<Pr> <= l2_pool_buffer::bytes;
  if (threads > 1 || !copy_fits) {
    const auto driver = l2_drivers<Pr>::ger_thread[Form];
    if constexpr (Pr::is_complex)
      driver(m, n, alpha, x, incx, y, incy, a, lda, buffer, threads);
    else
      driver(m, n, alpha[0], x, incx, y, incy, a, lda, buffer, threads);
    return;
  }
  if constexpr (Pr::is_complex)
    slot(m, n, 0, alpha[0], alpha[1], x, incx, y, incy, a, lda, buffer);
  else
    slot(m, n, 0, alpha[0], x, incx, y, incy, a, lda, buffer);
}

template <class Pr, int Form>
void ger_fortran(const int* m, const int* n, const typename Pr::real* alpha,
                 const typename Pr::real* x, const int* incx,
                 const typename Pr::real* y, const int* incy,
                 typename Pr::real* a, const int* lda, const char* routine) {
  ger_run<Pr, Form>(fortran_all_good, ger_routine_name<Pr, Form>(), routine,
                    *m, *n, alpha, x, *incx, y, *incy, a, *lda);
}

// Row-major: A^T := alpha y x^T + A^T on the column-major storage, so m and
// n, x and y (with their increments) trade places; the c form becomes the
// v form (conj(x) y^T after the exchange). The checks report the positions
// of the mapped call.
template <class Pr, int Form>
void ger_cblas(int layout, int m, int n, const typename Pr::real* alpha,
               const typename Pr::real* x, int incx,
               const typename Pr::real* y, int incy, typename Pr::real* a,
               int lda, const char* routine) {
  constexpr routine_name name = ger_routine_name<Pr, Form>();
  const int order = cblas_order(layout, name);
  if (order < 0) return;
  if (order == 0)
    ger_run<Pr, Form>(cblas_all_good, name, routine, m, n, alpha, x, incx, y,
                      incy, a, lda);
  else
    ger_run<Pr, Form == ger_c ? ger_v : Form>(cblas_all_good, name, routine, n,
                                              m, alpha, y, incy, x, incx, a,
                                              lda);
}

}  // namespace tesmira
