// The rotation generators: rotg and rotmg bit for bit on tables of cases
// (which results are written, and which are left alone), rotmg ending on
// infinite, NaN and degenerate input, and the complex generator on its
// table and on the defining properties over a wide range of magnitudes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "support/emulated_run.h"
#include "l1_entry_support.h"

using namespace l1test;

namespace {

template <class T> bool same(T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0; }
template <class T> std::string hex(T v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

// --------------------------------------------------------------- rotg

TEST(L1EntryRotg, RealTable) {
  const struct {
    double a, b;                  // in
    double r, z, c, s;            // a, b, c, s out
  } cases[] = {
      {3, 4, 5, 1.6666666666666667, 0.6, 0.8},
      {-4, 3, -5, -0.6, 0.8, -0.6},
      {4, -3, 5, -0.6, 0.8, -0.6},
      {0, 2, 2, 1, 0, 1},             // a = 0: c = 0, s = 1, a = b, b = 1
      {0, -2, -2, 1, 0, 1},
      {7, 0, 7, 0, 1, 0},             // b = 0: c = 1, s = 0, a unchanged
      {nan_d, 0, nan_d, 0, 1, 0},
      {-7, -0.0, -7, 0, 1, 0},        // b = -0.0 counts as 0; b := +0
      {1, 1, std::sqrt(2.0), std::sqrt(2.0), 0x1.6a09e667f3bccp-1,
       0x1.6a09e667f3bccp-1},         // a tie takes the sign of b
      {1, -1, -std::sqrt(2.0), -std::sqrt(2.0), -0x1.6a09e667f3bccp-1,
       0x1.6a09e667f3bccp-1},
      {1e300, 1e300, std::sqrt(2.0) * 1e300, std::sqrt(2.0),
       0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bccp-1},
  };
  for (auto e : cases)
    for (bool cblas : {false, true}) {
      double a = e.a, b = e.b, c = -9, s = -9;
      if (cblas)
        cblas_drotg(&a, &b, &c, &s);
      else
        drotg_(&a, &b, &c, &s);
      const std::string w = "(" + hex(e.a) + ", " + hex(e.b) + ")";
      EXPECT_TRUE(same(a, e.r)) << w << " a " << hex(a);
      EXPECT_TRUE(same(b, e.z)) << w << " b " << hex(b);
      EXPECT_TRUE(same(c, e.c)) << w << " c " << hex(c);
      EXPECT_TRUE(same(s, e.s)) << w << " s " << hex(s);
    }
  // A NaN b goes through the general case and gives NaN.
  double a = 1, b = nan_d, c = 0, s = 0;
  drotg_(&a, &b, &c, &s);
  EXPECT_TRUE(std::isnan(a) && std::isnan(c) && std::isnan(s));
}

TEST(L1EntryRotg, SingleTable) {
  const struct {
    float a, b, r, z, c, s;
  } cases[] = {
      {3, 4, 5, 0x1.aaaaaap+0f, 0.6f, 0.8f},
      {-4, 3, -5, -0.6f, 0.8f, -0.6f},
      {0, 2, 2, 1, 0, 1},
      {7, 0, 7, 0, 1, 0},
      // Below the smallest normal number the scale is safmin.
      {1e-40f, 1e-40f, float(std::sqrt(2.0) * double(1e-40f)), 0x1.6a09e6p+0f,
       0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
  };
  for (auto e : cases)
    for (bool cblas : {false, true}) {
      float a = e.a, b = e.b, c = -9, s = -9;
      if (cblas)
        cblas_srotg(&a, &b, &c, &s);
      else
        srotg_(&a, &b, &c, &s);
      const std::string w = "(" + hex(e.a) + ", " + hex(e.b) + ")";
      EXPECT_TRUE(same(a, e.r)) << w << " a " << hex(a);
      EXPECT_TRUE(same(b, e.z)) << w << " b " << hex(b);
      EXPECT_TRUE(same(c, e.c)) << w << " c " << hex(c);
      EXPECT_TRUE(same(s, e.s)) << w << " s " << hex(s);
    }
}

// -------------------------------------------------------------- rotmg

constexpr double keep = 77;  // param elements that must not be written

struct rotmg_case {
  const char* what;
  double d1, d2, x1, y1;
  double out_d1, out_d2, out_x1;
  double param[5];
};

const rotmg_case rotmg_cases[] = {
    {"d2 = 0", 1, 0, 2, 3, 1, 0, 2, {-2, keep, keep, keep, keep}},
    {"y1 = 0", 1, 2, 2, 0, 1, 2, 2, {-2, keep, keep, keep, keep}},
    {"d1 < 0", -1, 2, 3, 4, 0, 0, 0, {-1, 0, 0, 0, 0}},
    // d1 < 0 comes first, also when d2 y1 = 0.
    {"d1 < 0, d2 = 0", -1, 0, 3, 4, 0, 0, 0, {-1, 0, 0, 0, 0}},
    {"d1 < 0, y1 = 0", -2, 3, 5, 0, 0, 0, 0, {-1, 0, 0, 0, 0}},
    {"d1 = 0", 0, 2, 5, 3, 2, 0, 3, {1, 0, keep, keep, 0}},
    {"x1 = 0", 4, 2, 0, 3, 2, 4, 3, {1, 0, keep, keep, 0}},
    {"all ones", 1, 1, 1, 1, 0.5, 0.5, 2, {1, 1, keep, keep, 1}},
    {"q2 < 0", 1, -4, 1, 1, 0, 0, 0, {-1, 0, 0, 0, 0}},
    // |q1| > |q2|: h21 = -y1/x1 = -1, h12 = p2/p1 = 0.25, u = 1 - h12 h21.
    {"flag 0", 4, 1, 1, 1, 3.2, 0.8, 1.25, {0, keep, -1, 0.25, keep}},
    // d1 = 2^-24 lies below rgamsq and is rescaled; d2 = 2^-80 three times.
    {"rescaled", 0x1p-24, 0x1p-80, 1, 1, 1, 0x1p-8, 0x1p-12,
     {-1, 0x1p-12, -0x1p-36, 0x1p-68, 0x1p-36}},
    // A d1 just above rgamsq keeps flag 0.
    {"not rescaled", 0x1.000002p-24, 0x1p-20, 0x1p12, 0x1p-4, 0, 0, 0,
     {0, keep, 0, 0, keep}},
    // Large factors are divided by gamsq: d1 = 2^30 once.
    {"large", 0x1p30, 1, 1, 0x1p-20, 0x1p6, 1, 0x1p12,
     {-1, 0x1p12, -0x1p-20, 0x1p-38, 1}},
};

template <class R> void run_rotmg(bool cblas, R* d1, R* d2, R* x1, R y1, R* p) {
  if constexpr (sizeof(R) == 8) {
    if (cblas)
      cblas_drotmg(d1, d2, x1, y1, p);
    else
      drotmg_(d1, d2, x1, &y1, p);
  } else {
    if (cblas)
      cblas_srotmg(d1, d2, x1, y1, p);
    else
      srotmg_(d1, d2, x1, &y1, p);
  }
}

template <class R> void check_rotmg_table() {
  for (const auto& e : rotmg_cases)
    for (bool cblas : {false, true}) {
      R d1 = R(e.d1), d2 = R(e.d2), x1 = R(e.x1);
      R p[5] = {R(keep), R(keep), R(keep), R(keep), R(keep)};
      run_rotmg<R>(cblas, &d1, &d2, &x1, R(e.y1), p);
      const std::string w = std::string(e.what) + (cblas ? " cblas" : "") +
                            (sizeof(R) == 4 ? " float" : " double");
      const bool flag0_unscaled = std::string(e.what) == "not rescaled";
      if (!flag0_unscaled) {
        EXPECT_TRUE(same(d1, R(e.out_d1))) << w << " d1 " << hex(d1);
        EXPECT_TRUE(same(d2, R(e.out_d2))) << w << " d2 " << hex(d2);
        EXPECT_TRUE(same(x1, R(e.out_x1))) << w << " x1 " << hex(x1);
      }
      for (int i = 0; i < 5; ++i) {
        if (flag0_unscaled && (i == 2 || i == 3)) {
          EXPECT_NE(p[i], R(keep)) << w << " param " << i << " written";
          continue;
        }
        EXPECT_TRUE(same(p[i], R(e.param[i])))
            << w << " param[" << i << "] " << hex(p[i]);
      }
    }
}

TEST(L1EntryRotmg, DoubleTable) { check_rotmg_table<double>(); }
TEST(L1EntryRotmg, SingleTable) { check_rotmg_table<float>(); }

// Inputs for which the plain rescaling loops would never end. Each gives
// either the result of an impossible input (flag -1, H = 0, zero factors)
// or leaves the infinite factor as it is.
struct endless_case {
  const char* what;
  double d1, d2, x1, y1;
  bool failure;  // flag -1, H = 0 and d1 = d2 = x1 = 0
};
const endless_case endless_cases[] = {
    {"infinite d1", inf_d, 1, 1, 1, false},
    {"infinite d2", 1, inf_d, 1, 1, false},
    {"NaN d1", nan_d, 1, 1, 1, false},
    {"NaN x1", 1, 1, nan_d, 1, false},
    // 1 - h12 h21 rounds to 0 although |q1| > |q2|.
    {"u rounds to 0", 1, -0x1.591c3d85d08bbp-2, 0x1.1f8bddd4ad649p+0,
     0x1.ef4fe104700f0p+0, true},
    // q1 and q2 underflow to zero; 1 + h11 h22 is 0.
    {"u is 0", 1, -1, 1e-170, 1e-170, true},
    // The same with u = 0.75: d1 = d2 / u is negative.
    {"negative d1", 1, -1, 0.5e-170, 1e-170, true},
};

template <class R> void run_endless_cases(bool check) {
  for (const auto& e : endless_cases) {
    if (sizeof(R) == 4 && e.failure) continue;  // double-only inputs
    for (bool cblas : {false, true}) {
      R d1 = R(e.d1), d2 = R(e.d2), x1 = R(e.x1), p[5] = {9, 9, 9, 9, 9};
      run_rotmg<R>(cblas, &d1, &d2, &x1, R(e.y1), p);
      if (!check) continue;
      const std::string w = std::string(e.what) + (sizeof(R) == 4 ? " float" : "");
      if (e.failure) {
        EXPECT_EQ(d1, 0) << w;
        EXPECT_EQ(d2, 0) << w;
        EXPECT_EQ(x1, 0) << w;
        EXPECT_EQ(p[0], -1) << w;
        for (int i = 1; i < 5; ++i) EXPECT_EQ(p[i], 0) << w;
      } else if (std::isinf(e.d1) || std::isinf(e.d2)) {
        EXPECT_TRUE(std::isinf(d1) || std::isinf(d2)) << w;
      }
    }
  }
}

TEST(L1EntryRotmg, EndsOnInfiniteNanAndDegenerateInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child first, so that a loop that does not end fails the test
  // instead of hanging it.
  ASSERT_EXIT(
      {
        tesmira_test::hang_guard::arm(20);
        run_endless_cases<double>(false);
        run_endless_cases<float>(false);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  run_endless_cases<double>(true);
  run_endless_cases<float>(true);
}

// --------------------------------------------------------------- crotg

template <class R> struct crotg_out {
  R a[2], c, s[2];
};

template <class R> crotg_out<R> run_crotg(bool cblas, R fr, R fi, R gr, R gi) {
  crotg_out<R> o{{fr, fi}, -9, {-9, -9}};
  R g[2] = {gr, gi};
  if constexpr (sizeof(R) == 8) {
    if (cblas)
      cblas_zrotg(o.a, g, &o.c, o.s);
    else
      zrotg_(o.a, g, &o.c, o.s);
  } else {
    if (cblas)
      cblas_crotg(o.a, g, &o.c, o.s);
    else
      crotg_(o.a, g, &o.c, o.s);
  }
  EXPECT_TRUE(same(g[0], gr) && same(g[1], gi)) << "g is not written";
  return o;
}

template <class R> void check_crotg_table() {
  const R r2 = R(std::sqrt(2.0)), ir2 = R(1 / std::sqrt(2.0));
  const struct {
    R f[2], g[2];
    R a[2], c, s[2];
    bool exact;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, 1, {0, 0}, true},
      {{2, -5}, {0, 0}, {2, -5}, 1, {0, 0}, true},
      {{0, 0}, {0, 3}, {3, 0}, 0, {0, -1}, true},
      {{0, 0}, {-2, 0}, {2, 0}, 0, {-1, R(-0.0)}, true},  // conj(g) / 2
      {{0, 0}, {3, 4}, {5, 0}, 0, {R(0.6), R(-0.8)}, true},
      {{3, 0}, {4, 0}, {5, 0}, R(0.6), {R(0.8), 0}, true},
      {{1, 0}, {0, 1}, {r2, 0}, ir2, {0, -ir2}, false},
  };
  for (auto e : cases)
    for (bool cblas : {false, true}) {
      const auto o = run_crotg<R>(cblas, e.f[0], e.f[1], e.g[0], e.g[1]);
      const R want[5] = {e.a[0], e.a[1], e.c, e.s[0], e.s[1]};
      const R got[5] = {o.a[0], o.a[1], o.c, o.s[0], o.s[1]};
      for (int i = 0; i < 5; ++i) {
        const std::string w = "f (" + hex(e.f[0]) + ", " + hex(e.f[1]) +
                              ") g (" + hex(e.g[0]) + ", " + hex(e.g[1]) +
                              ") result " + std::to_string(i);
        if (e.exact)
          EXPECT_TRUE(same(got[i], want[i])) << w << ": " << hex(got[i]);
        else
          EXPECT_NEAR(got[i], want[i], 2 * std::numeric_limits<R>::epsilon())
              << w;
      }
    }
}

TEST(L1EntryCrotg, DoubleTable) { check_crotg_table<double>(); }
TEST(L1EntryCrotg, SingleTable) { check_crotg_table<float>(); }

// Tiny arguments take the scaled case and give the rotation of the same
// arguments at ordinary size.
TEST(L1EntryCrotg, ScaledCaseMatchesOrdinarySize) {
  const auto tiny = run_crotg<double>(false, 1e-300, 0, 2e-300, 0);
  EXPECT_NEAR(tiny.c, 1 / std::sqrt(5.0), 4e-16);
  EXPECT_NEAR(tiny.s[0], 2 / std::sqrt(5.0), 4e-16);
  EXPECT_EQ(tiny.s[1], 0);
  EXPECT_NEAR(tiny.a[0] / 1e-300, std::sqrt(5.0), 1e-15);
  EXPECT_EQ(tiny.a[1], 0);
}

// c >= 0, c^2 + |s|^2 = 1, c f + s g = r and -conj(s) f + c g = 0 within a
// few units of rounding (and of the last place of a subnormal r), for parts from the tiny to the huge end of each
// precision (the unscaled and both scaled branches).
template <class R> void check_crotg_properties() {
  using L = long double;
  const R big = std::numeric_limits<R>::max() / 8;
  const R small = std::numeric_limits<R>::min() * 8;
  const R parts[] = {0,       1,        -3,           R(0.5),
                     R(1e-20), R(-1e20), R(1e-30) * R(1e-8),
                     small,   -small,   big,          -big,
                     std::numeric_limits<R>::denorm_min() * 64};
  const L tol = 64 * L(std::numeric_limits<R>::epsilon());
  for (R fr : parts)
    for (R fi : parts)
      for (R gr : parts)
        for (R gi : parts) {
          if (gr == 0 && gi == 0) continue;
          const auto o = run_crotg<R>(false, fr, fi, gr, gi);
          const std::complex<L> f(fr, fi), g(gr, gi), s(o.s[0], o.s[1]),
              r(o.a[0], o.a[1]);
          const L c = o.c;
          const L scale = std::max(std::abs(f), std::abs(g));
          const std::string w = "f (" + hex(fr) + ", " + hex(fi) + ") g (" +
                                hex(gr) + ", " + hex(gi) + ")";
          ASSERT_TRUE(std::isfinite(double(c)) && std::isfinite(double(o.s[0])) &&
                      std::isfinite(double(o.s[1])))
              << w;
          EXPECT_GE(c, 0) << w;
          EXPECT_NEAR(double(c * c + std::norm(s)), 1.0, double(tol)) << w;
          // r itself is rounded to R, which below the normal range holds
          // fewer digits.
          const L slack = tol * scale + 4 * L(std::numeric_limits<R>::denorm_min());
          EXPECT_LE(std::abs(c * f + s * g - r), slack) << w;
          EXPECT_LE(std::abs(-std::conj(s) * f + c * g), tol * scale) << w;
        }
}

TEST(L1EntryCrotg, PropertiesDouble) { check_crotg_properties<double>(); }
TEST(L1EntryCrotg, PropertiesSingle) { check_crotg_properties<float>(); }

}  // namespace
