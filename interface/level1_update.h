// Vector updates in place, for every precision: axpy and axpyc
// (y := alpha x + y, y := alpha conj(x) + y), axpby (y := alpha x + beta y),
// scal (x := alpha x, also with a real alpha on complex data), copy and swap.
// Complex scalars and vectors travel as pointers to (re, im) pairs of the
// precision's real type. Both calling conventions meet here after reading
// their arguments.
#pragma once
#include "interface/level1_common.h"

namespace tesmira {

// y := alpha x + y, or alpha conj(x) + y when Conj (complex only).
//  - n <= 0, or alpha zero (every part equal to 0.0: -0.0 counts, a NaN
//    does not): nothing is done.
//  - Both increments 0: n updates of y[0] by the same product are one
//    multiply and add, without a kernel call: real y0 := (n alpha) x0 + y0,
//    complex y0 := t n + y0 with t = alpha x0 (or alpha conj(x0)).
//  - Otherwise negative increments address the vector from its logical
//    first element, and the Level-1 driver runs the slot once or (above
//    10000 elements, neither increment 0, a thread count other than 1)
//    splits the vector among the threads.
template <class Pr, bool Conj = false>
void axpy_run(l1_int n, const typename Pr::real* alpha,
              const typename Pr::real* x, l1_int incx, typename Pr::real* y,
              l1_int incy) {
  using R = typename Pr::real;
  static_assert(Pr::is_complex || !Conj, "axpyc exists for complex data only");
  if (n <= 0) return;
  if (scalar_is_zero<Pr>(alpha)) return;
  if (incx == 0 && incy == 0) {
    const R count = static_cast<R>(n);
    if constexpr (Pr::is_complex) {
      const R xr = x[0], xi = x[1], ar = alpha[0], ai = alpha[1];
      R tr, ti;
      if constexpr (Conj) {
        tr = xr * ar + xi * ai;
        ti = ai * xr - ar * xi;
      } else {
        tr = xr * ar - xi * ai;
        ti = ai * xr + ar * xi;
      }
      y[0] = tr * count + y[0];
      y[1] = ti * count + y[1];
    } else {
      y[0] = (count * alpha[0]) * x[0] + y[0];
    }
    return;
  }
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);

  level1::axpy<Pr, Conj>(current_table(), n, alpha, x, incx, y, incy);
}

// y := alpha x + beta y: one slot call for n > 0, whatever the scalars and
// increments (the slot decides what zero scalars and increments mean).
template <class Pr>
void axpby_run(l1_int n, const typename Pr::real* alpha,
               const typename Pr::real* x, l1_int incx,
               const typename Pr::real* beta, typename Pr::real* y,
               l1_int incy) {
  if (n <= 0) return;
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);
  const target_table* t = current_table();
  if constexpr (Pr::is_complex)
    (t->*l1_slots<Pr>::axpby)(n, alpha[0], alpha[1], x, incx, beta[0], beta[1],
                              y, incy);
  else
    (t->*l1_slots<Pr>::axpby)(n, alpha[0], x, incx, beta[0], y, incy);
}

// x := alpha x. Nothing is done for incx <= 0 (a negative increment is not
// rebased), for alpha one (real 1.0; complex (1.0, 0.0)) or for n <= 0.
// What a zero alpha does is the slot's flag: the real routines pass 1, so
// zero multiplies every element (a NaN or an infinity becomes NaN); the
// complex ones pass 0, so zeros are stored whatever x holds.
template <class Pr>
void scal_run(l1_int n, const typename Pr::real* alpha, typename Pr::real* x,
              l1_int incx) {
  if (incx <= 0 || scalar_is_one<Pr>(alpha) || n <= 0) return;
  constexpr l1_int flag = Pr::is_complex ? 0 : 1;
  level1::scal<Pr>(current_table(), n, alpha, x, incx, flag);
}

// x := a x for complex x and a real a: the complex scal with (a, 0.0).
template <class Pr>
void scal_real_alpha_run(l1_int n, typename Pr::real alpha,
                         typename Pr::real* x, l1_int incx) {
  static_assert(Pr::is_complex, "a real factor on complex data");
  const typename Pr::real pair[2] = {alpha, 0};
  scal_run<Pr>(n, pair, x, incx);
}

// y := x. Increments are passed on as they are (0 included).
template <class Pr>
void copy_run(l1_int n, const typename Pr::real* x, l1_int incx,
              typename Pr::real* y, l1_int incy) {
  if (n <= 0) return;
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);
  (current_table()->*l1_slots<Pr>::copy)(n, x, incx, y, incy);
}

// Exchanges x and y.
template <class Pr>
void swap_run(l1_int n, typename Pr::real* x, l1_int incx,
              typename Pr::real* y, l1_int incy) {
  if (n <= 0) return;
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);
  const target_table* t = current_table();
  if constexpr (Pr::is_complex)
    (t->*l1_slots<Pr>::swap)(n, 0, 0, 0, 0, x, incx, y, incy, nullptr, 0,
                             nullptr);
  else
    (t->*l1_slots<Pr>::swap)(n, 0, 0, 0, x, incx, y, incy, nullptr, 0,
                             nullptr);
}

}  // namespace tesmira
