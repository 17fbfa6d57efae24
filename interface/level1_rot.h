// Plane rotations applied to two strided vectors: rot (a Givens rotation by
// real c and s, on real vectors or on both parts of complex ones), through
// the Level-1 driver, and rotm (the modified rotation of a five-value parameter
// array), computed here.
#pragma once
#include "interface/level1_common.h"

namespace tesmira {

// Every pair (x_k, y_k) becomes (c x_k + s y_k, c y_k - s x_k).
template <class Pr>
void rot_run(l1_int n, typename Pr::real* x, l1_int incx, typename Pr::real* y,
             l1_int incy, typename Pr::real c, typename Pr::real s) {
  if (n <= 0) return;
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);
  level1::rot<Pr>(current_table(), n, x, incx, y, incy, c, s);
}

// The modified rotation: param = (flag, h11, h21, h12, h22). The flag
// chooses H:
//   -2                    identity, nothing is done
//   other negative        (h11 h12; h21 h22)
//   0                     (1 h12; h21 1)
//   positive or NaN       (h11 1; -1 h22)
// Pair k is the k-th logical element of x and of y (a negative increment
// starts from the highest address, as rebase does for the other Level-1
// routines); an increment of 0 meets the same element n times.
// Both values of a pair are read before either is written.
template <class R>
void rotm_run(l1_int n, R* x, l1_int incx, R* y, l1_int incy, const R* param) {
  const R flag = param[0];
  if (n <= 0 || flag == R(-2)) return;
  R* px = rebase(x, n, incx);
  R* py = rebase(y, n, incy);
  if (flag < 0) {
    const R h11 = param[1], h21 = param[2], h12 = param[3], h22 = param[4];
    for (l1_int k = 0; k < n; ++k, px += incx, py += incy) {
      const R w = *px, z = *py;
      *px = h11 * w + h12 * z;
      *py = h21 * w + h22 * z;
    }
  } else if (flag == 0) {
    const R h21 = param[2], h12 = param[3];
    for (l1_int k = 0; k < n; ++k, px += incx, py += incy) {
      const R w = *px, z = *py;
      *px = h12 * z + w;
      *py = h21 * w + z;
    }
  } else {
    const R h11 = param[1], h22 = param[4];
    for (l1_int k = 0; k < n; ++k, px += incx, py += incy) {
      const R w = *px, z = *py;
      *px = h11 * w + z;
      *py = h22 * z - w;
    }
  }
}

}  // namespace tesmira
