// Dot products for every precision: x.y (real), the float dot product
// accumulated in double (dsdot, and sdsdot, which adds a float scalar), and
// the complex sums of x_i y_i (dotu) and conj(x_i) y_i (dotc). n <= 0 gives
// zero; otherwise negative increments address the vectors from their
// logical first elements and the driver runs the slot once or splits a
// long product among threads.
#pragma once
#include "interface/level1_common.h"

namespace tesmira {

template <class Pr>
typename Pr::real dot_run(l1_int n, const typename Pr::real* x, l1_int incx,
                          const typename Pr::real* y, l1_int incy) {
  static_assert(!Pr::is_complex, "complex data has dotu and dotc");
  if (n <= 0) return 0;
  x = rebase(x, n, incx);
  y = rebase(y, n, incy);
  return level1::dot<Pr>(current_table(), n, x, incx, y, incy);
}

// The sum of products of two float vectors, accumulated in double.
inline double dsdot_run(l1_int n, const float* x, l1_int incx, const float* y,
                        l1_int incy) {
  if (n <= 0) return 0.0;
  x = rebase(x, n, incx);
  y = rebase(y, n, incy);
  return (current_table()->dsdot_k)(n, x, incx, y, incy);
}

// sb + x.y: the sum is formed in double and rounded to float once, so
// products and partial sums that float cannot hold exactly still count.
// n <= 0 returns sb unchanged.
inline float sdsdot_run(l1_int n, float sb, const float* x, l1_int incx,
                        const float* y, l1_int incy) {
  if (n <= 0) return sb;
  return static_cast<float>(static_cast<double>(sb) +
                            dsdot_run(n, x, incx, y, incy));
}

template <class Pr, bool Conj>
cpair<typename Pr::real> cdot_run(l1_int n, const typename Pr::real* x,
                                  l1_int incx, const typename Pr::real* y,
                                  l1_int incy) {
  static_assert(Pr::is_complex, "real data has dot");
  if (n <= 0) return {0, 0};
  x = rebase(x, n, incx, 2);
  y = rebase(y, n, incy, 2);
  return level1::cdot<Pr, Conj>(current_table(), n, x, incx, y, incy);
}

}  // namespace tesmira
