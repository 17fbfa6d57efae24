// The 128-bit complex Level-1 kernels whose orders follow where the vectors
// lie (kernel/shared/cl1_sse.h, bound by LINES_CPLX_LEVEL1_C_SSE and
// LINES_CPLX_LEVEL1_Z_SSE: the double dot, both axpy forms, the single scal
// and dot) bit for bit against scalar models of their orders, one row per
// table that binds them: NEHALEM and PRESCOTT; BARCELONA, the same orders
// with the AMD prefetch (its single axpy and scal its own, in the same
// orders); CORE2, the double dot and axpy and the single scal (its single
// dot and axpy are its own: core2_cdot_test.cpp). At every placement of the
// vectors that selects another grouping (16-byte offsets 0 and 8 for
// double complex, 0, 4, 8 and 12 for single complex), with unit, strided,
// zero and negative increments. The models are compiled without
// contraction, so every product is rounded before it is added, as the
// kernels do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/unfused_tile_model.h"
#include "unit/kernel_cplx_vectors.h"
#include "unit/kernel_l1_rows.h"

namespace {

using i64 = std::int64_t;
using unfused_tile_model::rng;
using unfused_tile_model::same_bits;
// The tables that hold these orders and run here: NEHALEM's, PRESCOTT's,
// whose complex Level 1 is the same code built again, and BARCELONA's;
// CORE2's double dot and axpy and single scal.
using row = std::pair<const char*, const tesmira::target_table&>;
std::vector<row> here(std::initializer_list<row> rows) {
  std::vector<row> v;
  for (const row& r : rows)
    if (l1rows::row_runs_here(r.first)) v.push_back(r);
  return v;
}
const std::vector<row> kTables = here(
    {{"NEHALEM", kolvane_NEHALEM}, {"PRESCOTT", kolvane_PRESCOTT}, {"BARCELONA", kolvane_BARCELONA}});
const std::vector<row> kWithCore2 = here({{"NEHALEM", kolvane_NEHALEM},
                                          {"PRESCOTT", kolvane_PRESCOTT},
                                          {"BARCELONA", kolvane_BARCELONA},
                                          {"CORE2", kolvane_CORE2}});

// n complex elements at increment inc, starting `off` bytes past a 64-byte
// boundary, in a buffer with room before and after; p() is where a kernel
// starts (the highest element for a negative increment).
template <class T> struct placed {
  std::vector<T> store;
  i64 n, inc, first;
  placed(i64 n_, i64 inc_, unsigned off, rng& r) : n(n_), inc(inc_) {
    const i64 span = 2 * (n > 0 ? (n - 1) * std::abs(inc) + 1 : 1);
    store.resize(span + 64 / sizeof(T) * 2 + 32);
    T* base = store.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 64) ++base;
    first = (base - store.data()) + i64(off / sizeof(T));
    for (T& v : store) v = r.value<T>();
  }
  T* p() { return store.data() + first + (inc < 0 ? 2 * (n - 1) * -inc : 0); }
};

// Double complex dot: even and odd sums merged, or one set of sums when
// both unit-stride vectors are 8 bytes off.
template <bool Conj>
tesmira::cpair<double> zdot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy,
                                  bool one_set) {
  double s[2][4] = {};
  for (i64 i = 0; i < n; ++i) {
    const double* px = x + 2 * i * incx;
    const double* py = y + 2 * i * incy;
    double* t = s[one_set ? 0 : i & 1];
    t[0] = t[0] + px[0] * py[0];
    t[1] = t[1] + px[1] * py[1];
    t[2] = t[2] + px[0] * py[1];
    t[3] = t[3] + px[1] * py[0];
  }
  double S[4];
  for (int k = 0; k < 4; ++k) S[k] = one_set ? s[0][k] : s[0][k] + s[1][k];
  return Conj ? tesmira::cpair<double>{S[0] + S[1], S[2] - S[3]}
              : tesmira::cpair<double>{S[0] - S[1], S[2] + S[3]};
}

bool same_d(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
std::uint32_t fbits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(CplxSseL1, DoubleDotFollowsItsPlacementOrder) {
  SKIP_IF_NONE_RAN(kWithCore2.size());
  for (const auto& [name, nh] : kWithCore2) {
    SCOPED_TRACE(name);
    rng r(3);
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 2, 3, 5, 8, 13, 16, 31})
        for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {0, 1}, {-1, 1}, {1, -3}})
          for (unsigned ox : {0u, 8u})
            for (unsigned oy : {0u, 8u}) {
              placed<double> x(n, incx, ox, r), y(n, incy, oy, r);
              const bool one_set = incx == 1 && incy == 1 && ox == 8 && oy == 8;
              const auto want = conj ? zdot_model<true>(n, x.p(), incx, y.p(), incy, one_set)
                                     : zdot_model<false>(n, x.p(), incx, y.p(), incy, one_set);
              const auto got = (conj ? nh.zdotc_k : nh.zdotu_k)(n, x.p(), incx, y.p(), incy);
              EXPECT_TRUE(same_d(got.re, want.re) && same_d(got.im, want.im))
                  << (conj ? "zdotc" : "zdotu") << " n " << n << " inc " << incx << "," << incy
                  << " offsets " << ox << "," << oy;
            }
  }
}

// Single complex dot: two banks of (p, q) four-lane sums, pair j of the
// elements to bank j mod 2 (one bank for unit-stride vectors at different
// offsets modulo 8), the pair's first element in lanes 0-1 and the second
// in lanes 2-3, a last single element into lanes 0-1 of bank 0; with unit
// strides the first element alone as bank 0's start at x 8 past a 16-byte
// boundary or x 4 or 12 past one and y 8 or 12 past one (y at 12: b and d
// in lane 3). Banks added, then (l0 + l2) and (l1 + l3).
template <bool Conj>
tesmira::cpair<float> cdot_model(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return {0.0f, 0.0f};
  float P[2][4] = {}, Q[2][4] = {};
  auto X = [&](i64 i) { return x + 2 * i * incx; };
  auto Y = [&](i64 i) { return y + 2 * i * incy; };
  auto off = [](const float* v) { return unsigned(reinterpret_cast<std::uintptr_t>(v) % 16); };
  i64 k = 0;
  bool two = true;
  if (incx == 1 && incy == 1) {
    const unsigned ox = off(x), oy = off(y);
    const bool odd4 = ox == 4 || ox == 12;
    if (ox == 8 || (odd4 && (oy == 8 || oy == 12))) {
      const int hi = odd4 && oy == 12 ? 3 : 1;
      P[0][0] = x[0] * y[0], P[0][hi] = x[1] * y[1];
      Q[0][0] = x[0] * y[1], Q[0][hi] = x[1] * y[0];
      k = 1;
    }
    two = off(X(k)) % 8 == off(Y(k)) % 8;
  }
  auto add = [&](int b, int lane, i64 e) {
    P[b][lane] = P[b][lane] + X(e)[0] * Y(e)[0];
    P[b][lane + 1] = P[b][lane + 1] + X(e)[1] * Y(e)[1];
    Q[b][lane] = Q[b][lane] + X(e)[0] * Y(e)[1];
    Q[b][lane + 1] = Q[b][lane + 1] + X(e)[1] * Y(e)[0];
  };
  i64 j = 0;
  for (; k + 1 < n; k += 2, ++j) {
    add(two ? int(j % 2) : 0, 0, k);
    add(two ? int(j % 2) : 0, 2, k + 1);
  }
  if (k < n) add(0, 0, k);
  float p[4], q[4];
  for (int l = 0; l < 4; ++l) p[l] = P[0][l] + P[1][l], q[l] = Q[0][l] + Q[1][l];
  const float plo = p[0] + p[2], phi = p[1] + p[3], qlo = q[0] + q[2], qhi = q[1] + q[3];
  return Conj ? tesmira::cpair<float>{plo + phi, qlo - qhi} : tesmira::cpair<float>{plo - phi, qlo + qhi};
}

bool same_f(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CplxSseL1, SingleDotFollowsItsPlacementOrder) {
  SKIP_IF_NONE_RAN(kTables.size());
  for (const auto& [name, nh] : kTables) {
    SCOPED_TRACE(name);
    rng r(4);
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 2, 3, 4, 5, 9, 16, 17, 33, 40})
        for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {0, 1}, {-1, 1}, {1, -3}})
          for (unsigned ox : {0u, 4u, 8u, 12u})
            for (unsigned oy : {0u, 4u, 8u, 12u}) {
              placed<float> x(n, incx, ox, r), y(n, incy, oy, r);
              const auto want = conj ? cdot_model<true>(n, x.p(), incx, y.p(), incy)
                                     : cdot_model<false>(n, x.p(), incx, y.p(), incy);
              const auto got = (conj ? nh.cdotc_k : nh.cdotu_k)(n, x.p(), incx, y.p(), incy);
              EXPECT_TRUE(same_f(got.re, want.re) && same_f(got.im, want.im))
                  << (conj ? "cdotc" : "cdotu") << " n " << n << " inc " << incx << "," << incy
                  << " offsets " << ox << "," << oy;
            }
    // A vector with itself: the imaginary part of the conjugated dot is +0
    // unless the vector starts 12 bytes past a 16-byte boundary.
    for (unsigned o : {0u, 4u, 8u})
      for (i64 n : {1, 2, 7, 30}) {
        placed<float> x(n, 1, o, r);
        EXPECT_EQ(fbits_of(nh.cdotc_k(n, x.p(), 1, x.p(), 1).im), 0u) << n << " " << o;
      }
  }
}

// The axpy forms of both precisions: the strided (y + xr S) + xi D with
// S = (ar, ai), D = (0 - ai, ar) (conjugated (ai, 0 - ar)); the unit-stride
// products a = x A, c = swap(x) B with A = (ar, ar), B = (-ai, ai)
// (conjugated A = (ar, -ar), B = (ai, ai)).
template <bool Conj, class T> void strided_update(T* v, T xr, T xi, T ar, T ai) {
  const T dr = Conj ? ai : T(0) - ai, di = Conj ? T(0) - ar : ar;
  v[0] = (v[0] + xr * ar) + xi * dr;
  v[1] = (v[1] + xr * ai) + xi * di;
}
template <bool Conj, class T> void unit_products(T xr, T xi, T ar, T ai, T (&a)[2], T (&c)[2]) {
  a[0] = xr * ar, a[1] = xi * (Conj ? -ar : ar);
  c[0] = xi * (Conj ? ai : -ai), c[1] = xr * ai;
}

// Double complex axpy: y aligned (y + x R) + swap(x) I; y 8 bytes off
// y + (x R + swap(x) I); strided (y + xr S) + xi D, one element at a time.
template <bool Conj>
void zaxpy_model(i64 n, double ar, double ai, const double* x, i64 incx, double* y, i64 incy,
                 bool unit, bool y_off) {
  for (i64 i = 0; i < n; ++i) {
    const double xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
    double* v = y + 2 * i * incy;
    if (!unit) {
      strided_update<Conj>(v, xr, xi, ar, ai);
      continue;
    }
    double a[2], c[2];
    unit_products<Conj>(xr, xi, ar, ai, a, c);
    for (int k = 0; k < 2; ++k) v[k] = y_off ? v[k] + (a[k] + c[k]) : (v[k] + a[k]) + c[k];
  }
}

// None of these dots forms the real part once more: an infinite or NaN
// imaginary part leaves it as its sums give it (CORE2's single dot, its own,
// included).
TEST(CplxSseL1, DotsLeaveTheRealPartAsSummed) {
  SKIP_IF_NONE_RAN(kWithCore2.size());
  for (const auto& [name, nh] : kWithCore2) {
    dl::cmodel::check_dot_real_part<float>(name, nh.cdotu_k, nh.cdotc_k, false);
    dl::cmodel::check_dot_real_part<double>(name, nh.zdotu_k, nh.zdotc_k, false);
  }
}

TEST(CplxSseL1, DoubleAxpyFollowsItsPlacementOrder) {
  SKIP_IF_NONE_RAN(kWithCore2.size());
  for (const auto& [name, nh] : kWithCore2) {
    SCOPED_TRACE(name);
    rng r(4);
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 2, 5, 8, 13, 17})
        for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 0}, {0, 0}, {-1, 1}})
          for (unsigned ox : {0u, 8u})
            for (unsigned oy : {0u, 8u}) {
              placed<double> x(n, incx, ox, r), y(n, incy, oy, r);
              std::vector<double> want = y.store;
              const double ar = r.value<double>(), ai = r.value<double>();
              double* wy = want.data() + (y.p() - y.store.data());
              const bool unit = incx == 1 && incy == 1;
              if (conj)
                zaxpy_model<true>(n, ar, ai, x.p(), incx, wy, incy, unit, oy == 8);
              else
                zaxpy_model<false>(n, ar, ai, x.p(), incx, wy, incy, unit, oy == 8);
              (conj ? nh.zaxpyc_k : nh.zaxpy_k)(n, 0, 0, ar, ai, x.p(), incx, y.p(), incy, nullptr,
                                                 0, nullptr);
              EXPECT_TRUE(same_bits(y.store, want)) << (conj ? "zaxpyc" : "zaxpy") << " n " << n
                                                    << " inc " << incx << "," << incy << " offsets "
                                                    << ox << "," << oy;
            }
  }
}

// Single complex axpy: the first element alone as (a + c) + y where y is 8
// or 12 bytes past a 16-byte boundary; then with y on one (a + y) + c, but
// for a single last element after an x 12 past ((a + c) + y) or 4 past
// (a + (c + y)); with y 4 past (a + c) + y; strided (y + s) + d.
template <bool Conj>
void caxpy_model(i64 n, float ar, float ai, const float* x, i64 incx, float* y, i64 incy) {
  auto off = [](const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p) & 15); };
  enum { ayc, acy, a_cy } order = ayc;
  const bool unit = incx == 1 && incy == 1;
  const bool peel = unit && off(y) >= 8;
  const unsigned yo = unit ? off(y + (peel ? 2 : 0)) : 0, xo = unit ? off(x + (peel ? 2 : 0)) : 0;
  for (i64 i = 0; i < n; ++i) {
    const float xr = x[2 * i * incx], xi = x[2 * i * incx + 1];
    float* v = y + 2 * i * incy;
    if (!unit) {
      strided_update<Conj>(v, xr, xi, ar, ai);
      continue;
    }
    const i64 after = n - (peel ? 1 : 0);
    const bool last_single = (after & 1) && i == n - 1;
    if ((peel && i == 0) || yo == 4)
      order = acy;
    else if (last_single && xo == 12)
      order = acy;
    else if (last_single && xo == 4)
      order = a_cy;
    else
      order = ayc;
    float a[2], c[2];
    unit_products<Conj>(xr, xi, ar, ai, a, c);
    for (int k = 0; k < 2; ++k)
      v[k] = order == ayc ? (a[k] + v[k]) + c[k]
             : order == acy ? (a[k] + c[k]) + v[k]
                            : a[k] + (c[k] + v[k]);
  }
}

TEST(CplxSseL1, SingleAxpyFollowsItsPlacementOrder) {
  SKIP_IF_NONE_RAN(kTables.size());
  for (const auto& [name, nh] : kTables) {
    SCOPED_TRACE(name);
    rng r(5);
    for (bool conj : {false, true})
      for (i64 n : {0, 1, 2, 3, 4, 7, 16, 17, 40, 47})
        for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 0}, {-1, 2}})
          for (unsigned ox : {0u, 4u, 8u, 12u})
            for (unsigned oy : {0u, 4u, 8u, 12u}) {
              placed<float> x(n, incx, ox, r), y(n, incy, oy, r);
              std::vector<float> want = y.store;
              const float ar = r.value<float>(), ai = r.value<float>();
              float* wy = want.data() + (y.p() - y.store.data());
              if (conj)
                caxpy_model<true>(n, ar, ai, x.p(), incx, wy, incy);
              else
                caxpy_model<false>(n, ar, ai, x.p(), incx, wy, incy);
              (conj ? nh.caxpyc_k : nh.caxpy_k)(n, 0, 0, ar, ai, x.p(), incx, y.p(), incy, nullptr,
                                                 0, nullptr);
              // Everything around y keeps its bits too.
              EXPECT_TRUE(same_bits(y.store, want)) << (conj ? "caxpyc" : "caxpy") << " n " << n
                                                    << " inc " << incx << "," << incy << " offsets "
                                                    << ox << "," << oy;
            }
  }
}

// The named cases: alpha i on (1, 2) gives (-2, 1), conjugated (2, 1); a
// zero alpha still multiplies, so an infinite x part makes NaN.
TEST(CplxSseL1, AxpyNamedCases) {
  SKIP_IF_NONE_RAN(kTables.size());
  for (const auto& [name, nh] : kTables) {
    SCOPED_TRACE(name);
    float x[2] = {1, 2}, y[2] = {0, 0};
    nh.caxpy_k(1, 0, 0, 0.0f, 1.0f, x, 1, y, 1, nullptr, 0, nullptr);
    EXPECT_EQ(y[0], -2.0f);
    EXPECT_EQ(y[1], 1.0f);
    y[0] = y[1] = 0;
    nh.caxpyc_k(1, 0, 0, 0.0f, 1.0f, x, 1, y, 1, nullptr, 0, nullptr);
    EXPECT_EQ(y[0], 2.0f);
    EXPECT_EQ(y[1], 1.0f);
    double zx[2] = {std::numeric_limits<double>::infinity(), 0}, zy[2] = {1, 1};
    nh.zaxpy_k(1, 0, 0, 0.0, 0.0, zx, 1, zy, 1, nullptr, 0, nullptr);
    EXPECT_TRUE(std::isnan(zy[0]) && std::isnan(zy[1]));
  }
}

// Single complex scal: a zero alpha (either zero sign) stores +0.0 without
// reading, a NaN part is not zero; else (ar xr + xi (0 - ai), ar xi + xr ai).
TEST(CplxSseL1, SingleScalFollowsItsOrder) {
  SKIP_IF_NONE_RAN(kWithCore2.size());
  for (const auto& [name, nh] : kWithCore2) {
    SCOPED_TRACE(name);
    rng r(6);
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    const float alphas[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {0.0f, nan},
                               {nan, 0.0f},  {2.0f, 0.0f},  {0.75f, -1.5f}, {0.0f, 1.0f}};
    for (const auto& al : alphas)
      for (i64 n : {0, 1, 2, 5, 16, 19, 35})
        for (i64 inc : {1, 2})
          for (unsigned ox : {0u, 4u, 8u, 12u}) {
            placed<float> x(n, inc, ox, r);
            if (n > 0) x.p()[0] = inf, x.p()[1] = 1.0f;
            std::vector<float> want = x.store;
            float* w = want.data() + x.first;
            const bool zero = al[0] == 0.0f && al[1] == 0.0f;
            for (i64 i = 0; i < n; ++i) {
              float* p = w + 2 * i * inc;
              const float xr = p[0], xi = p[1];
              p[0] = zero ? 0.0f : al[0] * xr + xi * (0.0f - al[1]);
              p[1] = zero ? 0.0f : al[0] * xi + xr * al[1];
            }
            nh.cscal_k(n, 0, 0, al[0], al[1], x.p(), inc, nullptr, 0, nullptr, 0, nullptr);
            EXPECT_TRUE(same_bits(x.store, want))
                << "alpha (" << al[0] << ", " << al[1] << ") n " << n << " inc " << inc << " offset "
                << ox;
          }
  }
}

}  // namespace
