// Complex Level-1 kernels on 128-bit vectors: their orders of operations
// (every product rounded before it is added) depend on where the vectors
// lie, so each kernel takes the grouping its addresses select.
//
// Double complex, on 128-bit vectors of one element each:
//  - zdotu/zdotc: per element the products (rr, ii) = x*y and (ri, ir) =
//    x*swap(y), added in element order into the sums of the element's
//    position (even E, odd O, from the first element), then S = E + O; with
//    unit increments and both vectors 8 bytes off a 16-byte boundary into
//    one set of sums S alone. Real part S_rr -/+ S_ii, imaginary S_ri +/-
//    S_ir (unconjugated/conjugated). Never split among threads.
//  - zaxpy/zaxpyc (y += alpha*x, or alpha*conj(x)): unit increments with y
//    16-byte aligned (y + x*R) + swap(x)*I with R = (ar, ar), I = (-ai, ai)
//    (conjugated: R = (ar, -ar), I = (ai, ai); the negations exact); with y
//    8 bytes off y + (x*R + swap(x)*I); other increments (y + xr*S) + xi*D
//    with S = (ar, ai), D = (0 - ai, ar) (conjugated: D = (ai, 0 - ar)),
//    one element at a time, so a zero incy adds every term to y_0 in order.
// Single complex (axpy on pairs of elements, the rest in scalar steps; the
// same roundings either way):
//  - caxpy/caxpyc: with unit increments a y 8 or 12 bytes past a 16-byte
//    boundary has its first element done alone as (a + c) + y; then with y
//    on the boundary every element (a + y) + c, but for a single last
//    element (an odd count) after an x 12 bytes past one, (a + c) + y, or 4
//    past, a + (c + y); with y 4 bytes past every element (a + c) + y.
//    a = x*A, c = swap(x)*B with A = (ar, ar), B = (-ai, ai) (conjugated:
//    A = (ar, -ar), B = (ai, ai); exact negations). Other increments as
//    double complex's strided form.
//  - cscal: a zero alpha (both parts equal to 0.0) stores +0.0 without
//    reading x; else (ar*xr + xi*(0 - ai), ar*xi + xr*ai).
//  - cdotu/cdotc: two banks A, B, each a matching sum p and a crossed sum q
//    of four lanes from +0.0. Elements go in pairs, (xr0, xi0, xr1, xi1)
//    times y gives (a0, b0, a1, b1) into p and times y with each element's
//    parts swapped (c0, d0, c1, d1) into q; a last single element into lanes
//    0 and 1 of A only. Pair j goes to bank j mod 2, or with unit increments
//    and x, y at different offsets modulo 8 bytes every pair to A. With unit
//    increments the first element is taken alone, as A's starting values in
//    lanes 0 and 1, when x lies 8 past a 16-byte boundary, or x 4 or 12 past
//    one and y 8 or 12 past one (with y 12 past, b and d start lane 3).
//    Then p = A.p + B.p, q likewise, lane by lane; real (p0 + p2) -/+
//    (p1 + p3), imaginary (q0 + q2) +/- (q1 + q3) (unconjugated/conjugated).
//    Never split among threads.
// The dots and axpys take a prefetch policy (kernel/shared/simd/
// amd_prefetch.h, none by default), asked for both vectors' lines five
// 128-byte blocks ahead once per block of their unit-increment loops (the
// single-complex ones in 16-element steps but the last).
#pragma once
#include <cstdint>

#include "runtime/slot_families.h"
#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace cl1_sse {

// The byte offset of p past the 16-byte boundary below it.
inline unsigned off16(const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p) & 15u); }

template <bool Conj, class V = simd::sse2<double>, class Ahead = simd::ahead_none>
::tesmira::cpair<double> zdot(std::int64_t n, const double* x, std::int64_t incx, const double* y,
                              std::int64_t incy) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return {0.0, 0.0};
  const bool unit = incx == 1 && incy == 1;
  const bool one_set = unit && off16(x) == 8 && off16(y) == 8;
  R e1 = V::zero(), e2 = V::zero(), o1 = V::zero(), o2 = V::zero();
  const double* px = x;
  const double* py = y;
  auto acc = [&](R& s1, R& s2) {
    const R xv = V::loadu(px), yv = V::loadu(py);
    s1 = V::add(s1, V::mul(xv, yv));
    s2 = V::add(s2, V::mul(xv, V::swap_pairs(yv)));
    px += 2 * incx;
    py += 2 * incy;
  };
  // Unit increments: blocks of 8 elements, each asking for both vectors'
  // lines five blocks ahead.
  i64 i = 0;
  if (one_set) {
    for (; i + 8 <= n; i += 8) {
      Ahead::read(px), Ahead::read(py);
      for (int q = 0; q < 8; ++q) acc(e1, e2);
    }
    for (; i < n; ++i) acc(e1, e2);
  } else {
    if (unit)
      for (; i + 8 <= n; i += 8) {
        Ahead::read(px), Ahead::read(py);
        for (int q = 0; q < 4; ++q) acc(e1, e2), acc(o1, o2);
      }
    for (; i + 2 <= n; i += 2) {
      acc(e1, e2);
      acc(o1, o2);
    }
    if (i < n) acc(e1, e2);
    e1 = V::add(e1, o1);
    e2 = V::add(e2, o2);
  }
  const auto s = V::spill(e1), t = V::spill(e2);
  if (Conj) return {s.t[0] + s.t[1], t.t[0] - t.t[1]};
  return {s.t[0] - s.t[1], t.t[0] + t.t[1]};
}

template <bool Conj, class V = simd::sse2<double>, class Ahead = simd::ahead_none>
int zaxpy(std::int64_t n, std::int64_t, std::int64_t, double ar, double ai, double* x,
          std::int64_t incx, double* y, std::int64_t incy, double*, std::int64_t, double*) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return 0;
  auto pair = [](double lo, double hi) {
    const double p[2] = {lo, hi};
    return V::broadcast_pair(p);
  };
  if (incx == 1 && incy == 1) {
    const R rp = Conj ? pair(ar, -ar) : pair(ar, ar);
    const R ip = Conj ? pair(ai, ai) : pair(-ai, ai);
    const bool off = off16(y) == 8;
    auto one = [&](i64 e) __attribute__((always_inline)) {
      const R xv = V::loadu(x + 2 * e), yv = V::loadu(y + 2 * e);
      const R a = V::mul(xv, rp), c = V::mul(V::swap_pairs(xv), ip);
      V::storeu(y + 2 * e, off ? V::add(yv, V::add(a, c)) : V::add(V::add(yv, a), c));
    };
    // Blocks of 8 elements, each asking for both vectors' lines five blocks
    // ahead; then the rest.
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
      Ahead::read(x + 2 * i), Ahead::write(y + 2 * i);
      for (int q = 0; q < 8; ++q) one(i + q);
    }
    for (; i < n; ++i) one(i);
    return 0;
  }
  const R s = pair(ar, ai);
  const R d = Conj ? pair(ai, 0.0 - ar) : pair(0.0 - ai, ar);
  for (i64 i = 0; i < n; ++i, x += 2 * incx, y += 2 * incy) {
    const R t = V::add(V::loadu(y), V::mul(V::set1(x[0]), s));
    V::storeu(y, V::add(t, V::mul(V::set1(x[1]), d)));
  }
  return 0;
}

// The roundings of a single-complex axpy part: a, c the products, y the
// part of y (ysd: the strided form).
enum class csum { ayc, acy, a_cy, ysd };

// One single-complex axpy element in the rounding order o.
template <bool Conj>
inline void caxpy_one(float ar, float ai, const float* px, float* py, csum o) {
  const float xr = px[0], xi = px[1];
  if (o == csum::ysd) {
    const float dr = Conj ? ai : 0.0f - ai, di = Conj ? 0.0f - ar : ar;
    const float yr = (py[0] + xr * ar) + xi * dr;
    const float yi = (py[1] + xr * ai) + xi * di;
    py[0] = yr, py[1] = yi;
    return;
  }
  // a = x*A, c = swap(x)*B.
  const float a0 = xr * ar, a1 = xi * (Conj ? -ar : ar);
  const float c0 = xi * (Conj ? ai : -ai), c1 = xr * ai;
  float* v = py;
  if (o == csum::ayc)
    v[0] = (a0 + v[0]) + c0, v[1] = (a1 + v[1]) + c1;
  else if (o == csum::acy)
    v[0] = (a0 + c0) + v[0], v[1] = (a1 + c1) + v[1];
  else
    v[0] = a0 + (c0 + v[0]), v[1] = a1 + (c1 + v[1]);
}

// Unit increments: pairs of elements on V (the same roundings lane by
// lane), the 16-element steps but the last asking for both vectors' lines
// five steps ahead; a single last element alone.
template <bool Conj, class V = simd::sse<float>, class Ahead = simd::ahead_none>
int caxpy(std::int64_t n, std::int64_t, std::int64_t, float ar, float ai, float* x,
          std::int64_t incx, float* y, std::int64_t incy, float*, std::int64_t, float*) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  static_assert(V::width == 4);
  if (n <= 0) return 0;
  if (incx != 1 || incy != 1) {
    for (i64 i = 0; i < n; ++i) caxpy_one<Conj>(ar, ai, x + 2 * i * incx, y + 2 * i * incy, csum::ysd);
    return 0;
  }
  if (off16(y) >= 8) {
    caxpy_one<Conj>(ar, ai, x, y, csum::acy);
    x += 2, y += 2;
    if (--n == 0) return 0;
  }
  // y on a 16-byte boundary: (a + y) + c; 4 bytes past one: (a + c) + y.
  const bool on = off16(y) == 0;
  const float A[2] = {ar, Conj ? -ar : ar}, B[2] = {Conj ? ai : -ai, ai};
  const R va = V::broadcast_pair(A), vb = V::broadcast_pair(B);
  auto pair = [&](i64 e) __attribute__((always_inline)) {
    const R xv = V::loadu(x + 2 * e), yv = V::loadu(y + 2 * e);
    const R a = V::mul(xv, va), c = V::mul(V::swap_pairs(xv), vb);
    V::storeu(y + 2 * e, on ? V::add(V::add(a, yv), c) : V::add(V::add(a, c), yv));
  };
  i64 i = 0;
  for (; i + 32 <= n; i += 16) {
    Ahead::read(x + 2 * i), Ahead::write(y + 2 * i);
    for (int q = 0; q < 16; q += 2) pair(i + q);
  }
  for (; i + 2 <= n; i += 2) pair(i);
  if (i < n) {
    // With y on the boundary, after an x 12 bytes past one (a + c) + y, 4
    // past a + (c + y).
    const unsigned xo = off16(x);
    const csum o = !on || xo == 12 ? csum::acy : xo == 4 ? csum::a_cy : csum::ayc;
    caxpy_one<Conj>(ar, ai, x + 2 * i, y + 2 * i, o);
  }
  return 0;
}

inline int cscal(std::int64_t n, std::int64_t, std::int64_t, float ar, float ai, float* x,
                 std::int64_t incx, float*, std::int64_t, float*, std::int64_t, float*) {
  using i64 = std::int64_t;
  if (n <= 0) return 0;
  if (ar == 0.0f && ai == 0.0f) {
    for (i64 i = 0; i < n; ++i) x[2 * i * incx] = x[2 * i * incx + 1] = 0.0f;
    return 0;
  }
  const float nai = 0.0f - ai;
  for (i64 i = 0; i < n; ++i) {
    float* p = x + 2 * i * incx;
    const float xr = p[0], xi = p[1];
    p[0] = ar * xr + xi * nai;
    p[1] = ar * xi + xr * ai;
  }
  return 0;
}

template <bool Conj, class V = simd::sse<float>, class Ahead = simd::ahead_none>
::tesmira::cpair<float> cdot(std::int64_t n, const float* x, std::int64_t incx, const float* y,
                             std::int64_t incy) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  static_assert(V::width == 4);
  if (n <= 0) return {0.0f, 0.0f};
  alignas(16) float pa[4] = {0.0f, 0.0f, 0.0f, 0.0f}, qa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool two = true;
  const bool unit = incx == 1 && incy == 1;
  if (unit) {
    const unsigned ox = off16(x), oy = off16(y);
    if (ox % 8 == 0 ? ox == 8 : oy >= 8) {
      const int hi = ox % 8 != 0 && oy == 12 ? 3 : 1;
      pa[0] = x[0] * y[0], pa[hi] = x[1] * y[1];
      qa[0] = x[0] * y[1], qa[hi] = x[1] * y[0];
      x += 2, y += 2;
      --n;
    }
    two = off16(x) % 8 == off16(y) % 8;
  }
  R bank[2][2] = {{V::load(pa), V::load(qa)}, {V::zero(), V::zero()}};
  const i64 sx = 2 * incx, sy = 2 * incy;
  auto pair = [](const float* p, i64 s) {
    alignas(16) const float t[4] = {p[0], p[1], p[s], p[s + 1]};
    return V::load(t);
  };
  const i64 pairs = n / 2;
  // Unit increments: each 16-element block but the last asks for both
  // vectors' lines five blocks ahead (from the 16-byte boundary a vector 4
  // or 12 bytes past one would be read from, 12 or 4 bytes more).
  auto shift = [](const float* p) { return off16(p) == 4 ? 12 : off16(p) == 12 ? 4 : 0; };
  const int hx = unit ? shift(x) : 0, hy = unit ? shift(y) : 0;
  for (i64 j = 0; j < pairs; ++j, x += 2 * sx, y += 2 * sy) {
    if (unit && (j & 7) == 0 && j + 16 <= pairs)
      Ahead::read(reinterpret_cast<const char*>(x) + hx), Ahead::read(reinterpret_cast<const char*>(y) + hy);
    const R xv = unit ? V::loadu(x) : pair(x, sx);
    const R yv = unit ? V::loadu(y) : pair(y, sy);
    R* b = bank[two ? (j & 1) : 0];
    b[0] = V::add(b[0], V::mul(xv, yv));
    b[1] = V::add(b[1], V::mul(xv, V::swap_pairs(yv)));
  }
  auto p = V::spill(V::add(bank[0][0], bank[1][0]));
  auto q = V::spill(V::add(bank[0][1], bank[1][1]));
  if (n & 1) {
    // Into lanes 0 and 1 of A before the banks are joined.
    const auto a = V::spill(bank[0][0]), c = V::spill(bank[0][1]);
    const auto bp = V::spill(bank[1][0]), bq = V::spill(bank[1][1]);
    p.t[0] = (a.t[0] + x[0] * y[0]) + bp.t[0];
    p.t[1] = (a.t[1] + x[1] * y[1]) + bp.t[1];
    q.t[0] = (c.t[0] + x[0] * y[1]) + bq.t[0];
    q.t[1] = (c.t[1] + x[1] * y[0]) + bq.t[1];
  }
  const float plo = p.t[0] + p.t[2], phi = p.t[1] + p.t[3];
  const float qlo = q.t[0] + q.t[2], qhi = q.t[1] + q.t[3];
  if (Conj) return {plo + phi, qlo - qhi};
  return {plo - phi, qlo + qhi};
}

}  // namespace cl1_sse
}  // namespace TESMIRA_KNS
