// The CORE2 set's own single-complex axpy (y += alpha*x, or alpha*conj(x)),
// every product rounded before it is added. Three sums of an element's
// part, by where the vectors lie:
//  - unit increments, the element's y 0 or 8 bytes past a 16-byte
//    boundary: (a + y) + c;
//  - unit increments, the element's y 4 or 12 bytes past one: (a + c) + y;
//    so an element's order follows from its own address alone (the first
//    element, done alone when y lies 8 or 12 bytes past a boundary, and a
//    single last one included), whichever element a call starts at;
//  - other increments: (y + xr*S) + xi*D, one element at a time in order, so
//    that a zero incy adds every term to y_0 in turn and a zero incx adds
//    x_0's terms to every element.
// a = x*A, c = swap(x)*B with A = (ar, ar), B = (-ai, ai) (conjugated:
// A = (ar, -ar), B = (ai, ai)); S = (ar, ai), D = (-ai, ar) (conjugated:
// D = (ai, -ar)); every negation flips the sign bit alone. alpha is not
// tested: a zero alpha still turns an infinite or NaN part of x_k into NaN
// parts of y_k. Only the floats of x and y's elements are read, only y's
// written.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace core2 {

template <bool Conj, class V = simd::sse<float>>
int caxpy(std::int64_t n, std::int64_t, std::int64_t, float ar, float ai, float* x,
          std::int64_t incx, float* y, std::int64_t incy, float*, std::int64_t, float*) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return 0;
  // The parts of a and c for one element (scalar steps of the vectors'
  // roundings).
  const float a_im = Conj ? -ar : ar, c_re = Conj ? ai : -ai;
  if (incx != 1 || incy != 1) {
    const float d_re = Conj ? ai : -ai, d_im = Conj ? -ar : ar;
    for (i64 i = 0; i < n; ++i, x += 2 * incx, y += 2 * incy) {
      const float xr = x[0], xi = x[1];
      const float yr = (y[0] + xr * ar) + xi * d_re;
      const float yi = (y[1] + xr * ai) + xi * d_im;
      y[0] = yr, y[1] = yi;
    }
    return 0;
  }
  auto one_acy = [&](const float* px, float* py) {
    const float r = (px[0] * ar + px[1] * c_re) + py[0];
    const float m = (px[1] * a_im + px[0] * ai) + py[1];
    py[0] = r, py[1] = m;
  };
  auto one_ayc = [&](const float* px, float* py) {
    const float r = (px[0] * ar + py[0]) + px[1] * c_re;
    const float m = (px[1] * a_im + py[1]) + px[0] * ai;
    py[0] = r, py[1] = m;
  };
  const unsigned oy = unsigned(reinterpret_cast<std::uintptr_t>(y) & 15u);
  if (oy >= 8) {
    if (oy == 8)
      one_ayc(x, y);
    else
      one_acy(x, y);
    x += 2, y += 2;
    if (--n == 0) return 0;
  }
  alignas(16) const float av[4] = {ar, a_im, ar, a_im};
  alignas(16) const float bv[4] = {c_re, ai, c_re, ai};
  const R A = V::load(av), B = V::load(bv);
  const i64 pairs = n / 2;
  const bool y_aligned = oy == 0 || oy == 8;  // on the boundary after the first element
  if (y_aligned) {
    // Eight elements a step in four independent vectors, then pairs.
    i64 p = 0;
    for (; p + 4 <= pairs; p += 4) {
      R r[4];
      for (int u = 0; u < 4; ++u) {
        const R xv = V::loadu(x + 4 * (p + u));
        r[u] = V::add(V::add(V::mul(xv, A), V::loadu(y + 4 * (p + u))),
                      V::mul(V::swap_pairs(xv), B));
      }
      for (int u = 0; u < 4; ++u) V::storeu(y + 4 * (p + u), r[u]);
    }
    for (; p < pairs; ++p) {
      const R xv = V::loadu(x + 4 * p);
      V::storeu(y + 4 * p, V::add(V::add(V::mul(xv, A), V::loadu(y + 4 * p)),
                                  V::mul(V::swap_pairs(xv), B)));
    }
    if (n & 1) one_ayc(x + 4 * pairs, y + 4 * pairs);
    return 0;
  }
  i64 p = 0;
  for (; p + 4 <= pairs; p += 4) {
    R r[4];
    for (int u = 0; u < 4; ++u) {
      const R xv = V::loadu(x + 4 * (p + u));
      r[u] = V::add(V::add(V::mul(xv, A), V::mul(V::swap_pairs(xv), B)),
                    V::loadu(y + 4 * (p + u)));
    }
    for (int u = 0; u < 4; ++u) V::storeu(y + 4 * (p + u), r[u]);
  }
  for (; p < pairs; ++p) {
    const R xv = V::loadu(x + 4 * p);
    V::storeu(y + 4 * p,
              V::add(V::add(V::mul(xv, A), V::mul(V::swap_pairs(xv), B)), V::loadu(y + 4 * p)));
  }
  if (n & 1) one_acy(x + 4 * pairs, y + 4 * pairs);
  return 0;
}

}  // namespace core2
}  // namespace TESMIRA_KNS
