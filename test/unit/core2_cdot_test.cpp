// The CORE2 set's own single-complex kernels (kernel/CORE2/cdot.h and
// caxpy.h: no other set binds them, so this file stays the set's; its other
// complex Level-1 kernels are shared templates, tested as CORE2's rows in
// kernel_l1_cplx*_test.cpp) bit for bit against scalar models of their
// orders. The dot products (cdotu_k, cdotc_k): two pairs of
// four-lane sums fed group by group, alternating or not by where the vectors
// lie, a peeled first element, and the lanes folded at the end. axpy
// (caxpy_k, caxpyc_k): each part's three terms summed in the order where x
// and y lie select. Every place of x and y modulo 16 with unit increments,
// strided, zero and negative increments, counts across the passes and their
// remainders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"

namespace {

using i64 = std::int64_t;

// The model. Lanes of D: (xr_a yr_a, xi_a yi_a, xr_b yr_b, xi_b yi_b), of C:
// (xr_a yi_a, xi_a yr_a, xr_b yi_b, xi_b yr_b); index 0 of each is P, 1 Q.
tesmira::cpair<float> model(bool conj, i64 n, const float* x, i64 incx, const float* y,
                            i64 incy) {
  float d[2][4] = {}, c[2][4] = {};
  if (n <= 0) return {0.0f, 0.0f};
  auto xe = [&](i64 i) { return x + 2 * i * incx; };
  auto ye = [&](i64 i) { return y + 2 * i * incy; };
  auto lone = [&](i64 i, int hi) {
    const float *a = xe(i), *b = ye(i);
    d[0][0] += a[0] * b[0];
    d[0][hi] += a[1] * b[1];
    c[0][0] += a[0] * b[1];
    c[0][hi] += a[1] * b[0];
  };
  auto group = [&](int q, i64 i) {
    for (int e = 0; e < 2; ++e) {
      const float *a = xe(i + e), *b = ye(i + e);
      d[q][2 * e] += a[0] * b[0];
      d[q][2 * e + 1] += a[1] * b[1];
      c[q][2 * e] += a[0] * b[1];
      c[q][2 * e + 1] += a[1] * b[0];
    }
  };
  bool alternate = true;
  int peel = 0;  // the lane of a peeled element's imaginary products
  if (incx == 1 && incy == 1) {
    const unsigned ox = unsigned(reinterpret_cast<std::uintptr_t>(x) & 15u);
    const unsigned oy = unsigned(reinterpret_cast<std::uintptr_t>(y) & 15u);
    if (ox % 8 == 0) {  // x read aligned after a peel at 8; y aligned, halves or realigned
      peel = ox == 8 ? 1 : 0;
      alternate = oy % 8 == 0;
    } else if (oy % 8 == 0) {  // y aligned after a peel at 8, x realigned
      peel = oy == 8 ? 1 : 0;
      alternate = false;
    } else {  // both rotated
      peel = oy == 12 ? 3 : 0;
    }
  }
  i64 i = 0;
  if (peel != 0) lone(i++, peel);
  const i64 rest = n - i;
  std::vector<i64> chunks(std::size_t(rest / 16), 16);
  for (i64 b : {8, 4, 2})
    if (rest & b) chunks.push_back(b);
  for (i64 size : chunks)
    for (i64 g = 0; g < size / 2; ++g, i += 2) group(alternate ? int(g & 1) : 0, i);
  if (rest & 1) lone(i, 1);
  float dd[4], cc[4];
  for (int l = 0; l < 4; ++l) dd[l] = d[0][l] + d[1][l], cc[l] = c[0][l] + c[1][l];
  const float d1 = dd[0] + dd[2], d2 = dd[1] + dd[3], c1 = cc[0] + cc[2], c2 = cc[1] + cc[3];
  return conj ? tesmira::cpair<float>{d1 + d2, c1 - c2} : tesmira::cpair<float>{d1 - d2, c1 + c2};
}

// Values of spread magnitudes, so that another grouping rounds otherwise.
std::vector<float> values(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-12, 12);
  std::vector<float> v(n);
  for (float& f : v) f = std::ldexp(u(g), e(g));
  return v;
}

bool same(tesmira::cpair<float> a, tesmira::cpair<float> b) {
  return std::memcmp(&a.re, &b.re, sizeof(float)) == 0 &&
         std::memcmp(&a.im, &b.im, sizeof(float)) == 0;
}

struct letter {
  const char* name;
  tesmira::tf_cdot<float>* tesmira::target_table::*slot;
  bool conj;
  tesmira::cpair<float> f(i64 n, const float* x, i64 incx, const float* y, i64 incy) const {
    return (kolvane_CORE2.*slot)(n, x, incx, y, incy);
  }
};
const letter kLetters[] = {{"cdotu_k", &tesmira::target_table::cdotu_k, false},
                           {"cdotc_k", &tesmira::target_table::cdotc_k, true}};

TEST(Core2Cdot, UnitIncrementsAtEveryPlaceFollowTheModel) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  // x and y start 0, 4, 8 or 12 bytes past a 16-byte boundary.
  constexpr std::size_t room = 2 * 300 + 16;
  const auto xs = values(room, 1), ys = values(room, 2);
  alignas(16) static float xb[room], yb[room];
  std::memcpy(xb, xs.data(), sizeof xb);
  std::memcpy(yb, ys.data(), sizeof yb);
  for (const letter& l : kLetters)
    for (int ox = 0; ox < 4; ++ox)
      for (int oy = 0; oy < 4; ++oy)
        for (i64 n = 0; n <= 300; n += n < 40 ? 1 : 43) {
          const float *x = xb + ox, *y = yb + oy;
          ASSERT_TRUE(same(l.f(n, x, 1, y, 1), model(l.conj, n, x, 1, y, 1)))
              << l.name << " x +" << 4 * ox << " y +" << 4 * oy << " n " << n;
        }
}

TEST(Core2Cdot, OtherIncrementsFollowTheModel) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  const struct {
    i64 incx, incy;
  } incs[] = {{2, 1}, {1, 2}, {0, 1}, {1, 0}, {1, -1}, {-2, 3}, {3, 3}, {-1, -1}};
  const std::size_t room = 2 * 3 * 70 + 2;
  const auto xb = values(room, 3), yb = values(room, 4);
  for (const letter& l : kLetters)
    for (const auto& s : incs)
      for (i64 n : {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 70}) {
        // A negative increment starts at the element of highest address.
        const float* x = xb.data() + (s.incx < 0 ? 2 * (n - 1) * -s.incx : 0);
        const float* y = yb.data() + (s.incy < 0 ? 2 * (n - 1) * -s.incy : 0);
        ASSERT_TRUE(same(l.f(n, x, s.incx, y, s.incy), model(l.conj, n, x, s.incx, y, s.incy)))
            << l.name << " incs " << s.incx << "," << s.incy << " n " << n;
      }
}

TEST(Core2Cdot, NoElementsReadNothingAndGivePositiveZeros) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  for (const letter& l : kLetters)
    for (i64 n : {0, -1, -100}) {
      const auto r = l.f(n, nullptr, 1, nullptr, 1);
      EXPECT_TRUE(same(r, {0.0f, 0.0f})) << l.name << " n " << n;
    }
}

// One element: the product's parts each rounded once, at every place.
TEST(Core2Cdot, OneElementIsTheRoundedProduct) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  alignas(16) float xb[8], yb[8];
  for (int i = 0; i < 8; ++i) xb[i] = 1.0f + 0.1f * float(i), yb[i] = -0.7f + 0.3f * float(i);
  for (int ox = 0; ox < 4; ++ox)
    for (int oy = 0; oy < 4; ++oy) {
      const float *x = xb + ox, *y = yb + oy;
      const float rr = x[0] * y[0], ii = x[1] * y[1], ri = x[0] * y[1], ir = x[1] * y[0];
      EXPECT_TRUE(same(kolvane_CORE2.cdotu_k(1, x, 1, y, 1), {rr - ii, ri + ir}));
      EXPECT_TRUE(same(kolvane_CORE2.cdotc_k(1, x, 1, y, 1), {rr + ii, ri - ir}));
    }
}

// axpy's model, element k's parts from a = x*A, c = swap(x)*B (A = (ar, ar),
// B = (-ai, ai); conjugated A = (ar, -ar), B = (ai, ai)) and the strided
// terms xr*S, xi*D (S = (ar, ai), D = (-ai, ar); conjugated D = (ai, -ar)):
// unit increments with the element's y on an 8-byte boundary (a + y) + c,
// 4 bytes past one (a + c) + y, the first element of a call too; other
// increments (y + xr*S) + xi*D in element order.
void caxpy_model(bool conj, i64 n, float ar, float ai, const float* x, i64 incx, float* y,
                 i64 incy) {
  const float A[2] = {ar, conj ? -ar : ar}, B[2] = {conj ? ai : -ai, ai};
  const float S[2] = {ar, ai}, D[2] = {conj ? ai : -ai, conj ? -ar : ar};
  const bool acy = (reinterpret_cast<std::uintptr_t>(y) & 7u) == 4;
  for (i64 k = 0; k < n; ++k) {
    const float* xe = x + 2 * k * incx;
    float* ye = y + 2 * k * incy;
    float out[2];
    for (int p = 0; p < 2; ++p) {
      const float a = xe[p] * A[p], c = xe[1 - p] * B[p];
      if (incx != 1 || incy != 1)
        out[p] = (ye[p] + xe[0] * S[p]) + xe[1] * D[p];
      else
        out[p] = acy ? (a + c) + ye[p] : (a + ye[p]) + c;
    }
    ye[0] = out[0], ye[1] = out[1];
  }
}

struct axpy_letter {
  const char* name;
  tesmira::tf_cl1<float>* tesmira::target_table::*slot;
  bool conj;
};
const axpy_letter kAxpyLetters[] = {{"caxpy_k", &tesmira::target_table::caxpy_k, false},
                                    {"caxpyc_k", &tesmira::target_table::caxpyc_k, true}};

bool same_floats(const float* a, const float* b, std::size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// Unit increments: x and y 0, 4, 8 or 12 bytes past a 16-byte boundary,
// every count to 40 and some across the passes; the floats around y keep
// their bits. Other increments, zero and negative ones included, in element
// order.
TEST(Core2Caxpy, EveryPlaceAndIncrementFollowsTheModel) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  constexpr std::size_t room = 2 * 3 * 140 + 32;
  const auto xs = values(room, 5), ys = values(room, 6);
  alignas(16) static float xb[room], yb[room], want[room];
  std::memcpy(xb, xs.data(), sizeof xb);
  const float alphas[][2] = {{0.75f, -1.3125f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-0.0f, 0.0f}};
  const struct {
    i64 incx, incy;
  } incs[] = {{1, 1}, {2, 1}, {1, 2}, {0, 1}, {1, 0}, {-1, 1}, {-2, -3}, {3, 3}};
  for (const axpy_letter& l : kAxpyLetters)
    for (const auto& al : alphas)
      for (const auto& s : incs)
        for (int ox = 0; ox < 4; ++ox)
          for (int oy = 0; oy < 4; ++oy)
            for (i64 n = 0; n <= 140; n += n < 40 ? 1 : 33) {
              if ((s.incx != 1 || s.incy != 1) && (ox + oy > 1 || n > 40)) continue;
              std::memcpy(yb, ys.data(), sizeof yb);
              std::memcpy(want, ys.data(), sizeof want);
              const i64 ax = s.incx < 0 ? -s.incx : s.incx, ay = s.incy < 0 ? -s.incy : s.incy;
              const i64 sx = s.incx < 0 && n > 0 ? 2 * (n - 1) * ax : 0;
              const i64 sy = s.incy < 0 && n > 0 ? 2 * (n - 1) * ay : 0;
              float* x = xb + 4 + ox + sx;
              caxpy_model(l.conj, n, al[0], al[1], x, s.incx, want + 4 + oy + sy, s.incy);
              EXPECT_EQ((kolvane_CORE2.*l.slot)(n, 0, 0, al[0], al[1], x, s.incx,
                                                yb + 4 + oy + sy, s.incy, nullptr, 0, nullptr),
                        0);
              ASSERT_TRUE(same_floats(yb, want, room))
                  << l.name << " alpha " << al[0] << "," << al[1] << " incs " << s.incx << ","
                  << s.incy << " x +" << 4 * ox << " y +" << 4 * oy << " n " << n;
            }
}

// A zero alpha still multiplies (an infinite part of x makes both parts of
// y NaN); no elements leave y as it was; conj with alpha (0, 1) adds
// (xi, xr).
TEST(Core2Caxpy, ZeroAlphaAndNoElements) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_CORE2, "CORE2");
  const float inf = std::numeric_limits<float>::infinity();
  alignas(16) float x[8] = {inf, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  for (const axpy_letter& l : kAxpyLetters) {
    alignas(16) float y[8] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    (kolvane_CORE2.*l.slot)(0, 0, 0, 1.0f, 1.0f, x, 1, y, 1, nullptr, 0, nullptr);
    (kolvane_CORE2.*l.slot)(-3, 0, 0, 1.0f, 1.0f, x, 1, y, 1, nullptr, 0, nullptr);
    EXPECT_EQ(y[0], 1.0f);
    (kolvane_CORE2.*l.slot)(4, 0, 0, 0.0f, 0.0f, x, 1, y, 1, nullptr, 0, nullptr);
    EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1])) << l.name;
    EXPECT_EQ(y[2], 3.0f) << l.name;
  }
  alignas(16) float y[4] = {};
  kolvane_CORE2.caxpyc_k(2, 0, 0, 0.0f, 1.0f, x + 2, 1, y, 1, nullptr, 0, nullptr);
  EXPECT_TRUE(y[0] == 3.0f && y[1] == 2.0f && y[2] == 5.0f && y[3] == 4.0f);
}

}  // namespace
