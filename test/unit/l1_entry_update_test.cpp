// The vector-update entry points (axpy, axpby, scal, copy, swap, rot, rotm)
// against the naive reference on integer data for every kind of increment,
// in both calling conventions; their quick returns and special cases; the
// thread splits of axpy and scal at their thresholds; and the complex
// members (not exported yet) on recording slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/level1_rot.h"
#include "interface/level1_update.h"
#include "l1_entry_support.h"

using namespace l1test;

namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

struct incs {
  int x, y;
};
// Unit, strided, negative, mixed and zero increments.
const incs inc_cases[] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}, {-3, -1},
                          {0, 1}, {2, 0}, {0, 0},  {0, -2}};
const int sizes[] = {1, 2, 7, 33};

// One two-vector routine, Fortran-style or CBLAS, with its naive model.
struct two_vector_case {
  const char* name;
  void (*call)(int n, double* x, int incx, double* y, int incy);
  void (*model)(i64 n, double* x, i64 incx, double* y, i64 incy);
};

const double alpha3 = 3, beta2 = -2, rc = 2, rs = -1;
const double rotm_full[5] = {-1, 2, -1, 3, 1};
const double rotm_zero[5] = {0, 9, -2, 3, 9};
const double rotm_one[5] = {1, 2, 9, 9, -3};

const two_vector_case two_vector_cases[] = {
    {"daxpy_",
     [](int n, double* x, int ix, double* y, int iy) {
       daxpy_(&n, &alpha3, x, &ix, y, &iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::axpy<double>(n, alpha3, x, ix, y, iy);
     }},
    {"cblas_daxpy",
     [](int n, double* x, int ix, double* y, int iy) {
       cblas_daxpy(n, alpha3, x, ix, y, iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::axpy<double>(n, alpha3, x, ix, y, iy);
     }},
    {"daxpby_",
     [](int n, double* x, int ix, double* y, int iy) {
       daxpby_(&n, &alpha3, x, &ix, &beta2, y, &iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::axpby<double>(n, alpha3, x, ix, beta2, y, iy);
     }},
    {"cblas_daxpby",
     [](int n, double* x, int ix, double* y, int iy) {
       cblas_daxpby(n, alpha3, x, ix, beta2, y, iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::axpby<double>(n, alpha3, x, ix, beta2, y, iy);
     }},
    {"dcopy_",
     [](int n, double* x, int ix, double* y, int iy) {
       dcopy_(&n, x, &ix, y, &iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::copy<double>(n, x, ix, y, iy);
     }},
    {"cblas_dcopy",
     [](int n, double* x, int ix, double* y, int iy) {
       cblas_dcopy(n, x, ix, y, iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::copy<double>(n, x, ix, y, iy);
     }},
    {"dswap_",
     [](int n, double* x, int ix, double* y, int iy) {
       dswap_(&n, x, &ix, y, &iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::swap<double>(n, x, ix, y, iy);
     }},
    {"cblas_dswap",
     [](int n, double* x, int ix, double* y, int iy) {
       cblas_dswap(n, x, ix, y, iy);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::swap<double>(n, x, ix, y, iy);
     }},
    {"drot_",
     [](int n, double* x, int ix, double* y, int iy) {
       drot_(&n, x, &ix, y, &iy, &rc, &rs);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::rot<double>(n, x, ix, y, iy, rc, rs);
     }},
    {"cblas_drot",
     [](int n, double* x, int ix, double* y, int iy) {
       cblas_drot(n, x, ix, y, iy, rc, rs);
     },
     [](i64 n, double* x, i64 ix, double* y, i64 iy) {
       naive::rot<double>(n, x, ix, y, iy, rc, rs);
     }},
};

// H applied to every pair in logical order, from H's four elements.
void rotm_model(const double* p, i64 n, double* x, i64 ix, double* y, i64 iy) {
  double h11 = p[1], h21 = p[2], h12 = p[3], h22 = p[4];
  if (p[0] == 0) h11 = h22 = 1;
  if (p[0] > 0 || std::isnan(p[0])) h12 = 1, h21 = -1;
  for (i64 k = 0; k < n; ++k) {
    double& a = x[naive::vpos(k, n, ix)];
    double& b = y[naive::vpos(k, n, iy)];
    const double w = a, z = b;
    a = h11 * w + h12 * z;
    b = h21 * w + h22 * z;
  }
}

TEST(L1EntryUpdate, TwoVectorRoutinesMatchNaive) {
  for (const auto& r : two_vector_cases)
    for (int n : sizes)
      for (incs inc : inc_cases) {
        guarded_vector<double> x(n, inc.x, 11 + n), y(n, inc.y, 23 + n);
        auto want_x = x.storage(), want_y = y.storage();
        r.model(n, want_x.data(), inc.x, want_y.data(), inc.y);
        r.call(n, x.data(), inc.x, y.data(), inc.y);
        EXPECT_TRUE(x.matches(want_x))
            << r.name << " x, n " << n << " inc " << inc.x << "," << inc.y;
        EXPECT_TRUE(y.matches(want_y))
            << r.name << " y, n " << n << " inc " << inc.x << "," << inc.y;
      }
}

TEST(L1EntryUpdate, RotmMatchesNaiveForEveryFlag) {
  for (const double* p : {rotm_full, rotm_zero, rotm_one})
    for (int n : sizes)
      for (incs inc : inc_cases)
        for (bool cblas : {false, true}) {
          guarded_vector<double> x(n, inc.x, 5 + n), y(n, inc.y, 9 + n);
          auto want_x = x.storage(), want_y = y.storage();
          rotm_model(p, n, want_x.data(), inc.x, want_y.data(), inc.y);
          if (cblas)
            cblas_drotm(n, x.data(), inc.x, y.data(), inc.y, p);
          else
            drotm_(&n, x.data(), &inc.x, y.data(), &inc.y, p);
          EXPECT_TRUE(x.matches(want_x) && y.matches(want_y))
              << "flag " << p[0] << " n " << n << " inc " << inc.x << ","
              << inc.y << (cblas ? " cblas" : "");
        }
}

// The flag alone decides which elements of H are used; -2 and n <= 0 do
// nothing; a NaN flag acts as 1.
TEST(L1EntryUpdate, RotmFlagTable) {
  const struct {
    float flag;
    float want_x, want_y;
  } cases[] = {
      {-2, 1, 1},          // identity, whatever H holds
      {0, 4, 3},           // (1 h12; h21 1) with h21 = 2, h12 = 3
      {1, 3, 2},           // (h11 1; -1 h22) with h11 = 2, h22 = 3
      {std::numeric_limits<float>::quiet_NaN(), 3, 2},
      {-1, 5, 5},          // (h11 h12; h21 h22) = (2 3; 2 3)
  };
  for (auto c : cases) {
    const float p[5] = {c.flag, 2, 2, 3, 3};
    float x = 1, y = 1;
    const int n = 1, one = 1;
    srotm_(&n, &x, &one, &y, &one, p);
    EXPECT_EQ(x, c.want_x) << "flag " << c.flag;
    EXPECT_EQ(y, c.want_y) << "flag " << c.flag;
    float u = 1, v = 1;
    cblas_srotm(1, &u, 1, &v, 1, p);
    EXPECT_EQ(u, c.want_x);
    EXPECT_EQ(v, c.want_y);
  }
  double x[2] = {1, 2}, y[2] = {3, 4};
  const double p[5] = {-1, 1, 1, 1, 1};
  for (int n : {0, -1}) {
    const int one = 1;
    drotm_(&n, x, &one, y, &one, p);
  }
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(y[1], 4);
}

// Quick returns and special cases of the update routines, with the slot
// calls they make.
TEST(L1EntryUpdate, SpecialCases) {
  spy_table spy;
  const int one = 1, zero = 0, minus = -1;

  // Both increments 0: y0 := (n alpha) x0 + y0 without a kernel call.
  {
    double x = 1, y = 1;
    const int n = 3;
    const double a = 2;
    daxpy_(&n, &a, &x, &zero, &y, &zero);
    EXPECT_EQ(y, 7);
    cblas_daxpy(3, 2, &x, 0, &y, 0);
    EXPECT_EQ(y, 13);
    EXPECT_EQ(spy.log(log_axpy).calls.load(), 0);
  }
  // A zero alpha (also -0.0) returns without touching y; a NaN alpha is
  // applied.
  {
    double x[3] = {1, 2, 3}, y[3] = {nan_d, 5, 6};
    const int n = 3;
    for (double a : {0.0, -0.0}) {
      daxpy_(&n, &a, x, &one, y, &one);
      cblas_daxpy(3, a, x, 1, y, 1);
    }
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_EQ(y[1], 5);
    EXPECT_EQ(spy.log(log_axpy).calls.load(), 0);
    cblas_daxpy(3, nan_d, x, 1, y, 1);
    EXPECT_TRUE(std::isnan(y[1]) && std::isnan(y[2]));
    EXPECT_EQ(spy.log(log_axpy).calls.load(), 1);
  }
  // scal: incx <= 0, alpha 1 and n <= 0 do nothing; a zero alpha
  // multiplies (NaN and infinity become NaN).
  {
    double x[3] = {1, nan_d, inf_d};
    const int n = 3;
    const double two = 2, unit = 1, nought = 0;
    dscal_(&n, &two, x, &minus);
    dscal_(&n, &two, x, &zero);
    dscal_(&n, &unit, x, &one);
    cblas_dscal(0, 2, x, 1);
    cblas_dscal(-4, 2, x, 1);
    cblas_dscal(3, 1, x, 1);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(spy.log(log_scal).calls.load(), 0);
    dscal_(&n, &nought, x, &one);
    EXPECT_EQ(x[0], 0);
    EXPECT_TRUE(std::isnan(x[1]) && std::isnan(x[2]));
    EXPECT_EQ(spy.log(log_scal).calls.load(), 1);
  }
  // axpby calls its slot once for n > 0 whatever the scalars.
  {
    double x[2] = {1, 2}, y[2] = {3, 4};
    const int n = 2;
    const double a = 0, b = 1;
    daxpby_(&n, &a, x, &one, &b, y, &one);
    cblas_daxpby(2, 0, x, 1, 0, y, 1);
    EXPECT_EQ(spy.log(log_axpby).calls.load(), 2);
    EXPECT_EQ(y[0], 0);
  }
  // n = 0 and negative n touch nothing.
  {
    guarded_vector<double> x(4, 1, 3), y(4, 1, 4);
    const auto sx = x.storage(), sy = y.storage();
    const double a = 2, b = 3;
    for (int n : {0, -1, -100}) {
      daxpy_(&n, &a, x.data(), &one, y.data(), &one);
      daxpy_(&n, &a, x.data(), &zero, y.data(), &zero);
      daxpby_(&n, &a, x.data(), &one, &b, y.data(), &one);
      dscal_(&n, &a, x.data(), &one);
      dcopy_(&n, x.data(), &one, y.data(), &one);
      dswap_(&n, x.data(), &one, y.data(), &one);
      drot_(&n, x.data(), &one, y.data(), &one, &a, &b);
      cblas_daxpy(n, a, x.data(), 1, y.data(), 1);
      cblas_dcopy(n, x.data(), 1, y.data(), 1);
      cblas_dswap(n, x.data(), -1, y.data(), 1);
      cblas_drot(n, x.data(), 1, y.data(), 1, a, b);
    }
    EXPECT_TRUE(x.matches(sx));
    EXPECT_TRUE(y.matches(sy));
    EXPECT_EQ(spy.log(log_axpby).calls.load(), 2);
  }
}

// axpy splits above 10000 elements and scal above 2^20 when more than one
// thread is configured, into parts that together cover the vector once;
// a zero increment keeps axpy serial. Results equal the naive ones.
TEST(L1EntryUpdate, ThreadSplitsAtTheThresholds) {
  const struct {
    bool scal;
    int n, incx, incy, threads, calls;
  } cases[] = {
      {false, 10000, 1, 1, 2, 1},   {false, 10001, 1, 1, 2, 2},
      {false, 10001, 1, 1, 1, 1},   {false, 20000, 0, 1, 8, 1},
      {false, 20000, 1, 0, 8, 1},   {false, 10001, -1, 2, 3, 3},
      {true, 1048576, 1, 0, 4, 1},  {true, 1048577, 1, 0, 4, 4},
      {true, 1048577, 1, 0, 1, 1},  {true, 1048577, 2, 0, 3, 3},
  };
  for (auto c : cases) {
    scoped_threads threads(c.threads);
    spy_table spy;
    guarded_vector<double> x(c.n, c.incx, 7, -3, 3), y(c.n, c.incy, 8, -3, 3);
    auto want_x = x.storage(), want_y = y.storage();
    const double a = 3;
    if (c.scal) {
      naive::scal(c.n, a, want_x.data(), c.incx);
      dscal_(&c.n, &a, x.data(), &c.incx);
    } else {
      naive::axpy<double>(c.n, a, want_x.data(), c.incx, want_y.data(), c.incy);
      cblas_daxpy(c.n, a, x.data(), c.incx, y.data(), c.incy);
    }
    const call_log& log = spy.log(c.scal ? log_scal : log_axpy);
    const std::string what = std::string(c.scal ? "dscal n " : "daxpy n ") +
                             std::to_string(c.n) + " inc " +
                             std::to_string(c.incx) + "," +
                             std::to_string(c.incy) + " threads " +
                             std::to_string(c.threads);
    EXPECT_EQ(log.calls.load(), c.calls) << what;
    EXPECT_EQ(log.elements.load(), c.n) << what;
    EXPECT_TRUE(x.matches(want_x)) << what;
    EXPECT_TRUE(y.matches(want_y)) << what;
  }
}

// ------------------------------------------------------ complex members

// Recording slots for the double-complex members.
struct cl1_record {
  int calls = 0;
  i64 n = 0, incx = 0, incy = 0, flag = -1;
  double ar = 0, ai = 0;
  const double *x = nullptr, *y = nullptr;
} rec;

int record_cl1(i64 n, i64, i64, double ar, double ai, double* x, i64 incx,
               double* y, i64 incy, double*, i64 flag, double*) {
  rec = {rec.calls + 1, n, incx, incy, flag, ar, ai, x, y};
  return 0;
}

class L1EntryComplexUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = selected();
    t_.zaxpy_k = &record_cl1;
    t_.zaxpyc_k = &record_cl1;
    t_.zscal_k = &record_cl1;
    t_.zswap_k = &record_cl1;
    rec = {};
  }
  target_table t_;
};

// Both increments 0: one update of y0 by t n, t = alpha x0 or alpha conj(x0).
TEST_F(L1EntryComplexUpdate, AxpyZeroIncrementsUpdateOneElement) {
  ref3::scoped_table use(&t_);
  const struct {
    bool conj;
    int n;
    double alpha[2], x[2], y[2], want[2];
  } cases[] = {
      {true, 2, {1, 0}, {0, 1}, {0, 0}, {0, -2}},
      {false, 2, {1, 0}, {0, 1}, {0, 0}, {0, 2}},
      {false, 3, {1, 2}, {3, -1}, {1, 1}, {16, 16}},  // t = (5, 5)
      {true, 3, {1, 2}, {3, -1}, {1, 1}, {4, 22}},    // t = (1, 7)
  };
  for (auto c : cases) {
    double y[2] = {c.y[0], c.y[1]};
    if (c.conj)
      axpy_run<prec_z, true>(c.n, c.alpha, c.x, 0, y, 0);
    else
      axpy_run<prec_z>(c.n, c.alpha, c.x, 0, y, 0);
    EXPECT_EQ(y[0], c.want[0]) << (c.conj ? "axpyc" : "axpy");
    EXPECT_EQ(y[1], c.want[1]) << (c.conj ? "axpyc" : "axpy");
  }
  EXPECT_EQ(rec.calls, 0);
}

// A complex alpha is zero only when both parts are; the slot gets both
// parts and the vectors from their logical first elements.
TEST_F(L1EntryComplexUpdate, AxpyPassesAlphaAndRebasedVectors) {
  ref3::scoped_table use(&t_);
  double x[16] = {}, y[16] = {};
  const double zero[2] = {0, -0.0}, imag[2] = {0, 1};
  axpy_run<prec_z>(4, zero, x, 1, y, 1);
  EXPECT_EQ(rec.calls, 0);
  axpy_run<prec_z, true>(3, imag, x, -2, y, 1);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.ar, 0);
  EXPECT_EQ(rec.ai, 1);
  EXPECT_EQ(rec.x, x + 8);  // (3 - 1) * 2 elements of two doubles
  EXPECT_EQ(rec.incx, -2);
  EXPECT_EQ(rec.y, y);
}

// Complex scal stores zeros for a zero alpha (flag 0); the real-factor form
// passes (a, 0.0) and returns for a = 1.
TEST_F(L1EntryComplexUpdate, ScalFlagAndRealFactor) {
  ref3::scoped_table use(&t_);
  double x[2] = {nan_d, 1};
  const double zero[2] = {0, 0}, one[2] = {1, 0}, one_i[2] = {1, 1};
  scal_run<prec_z>(1, one, x, 1);
  scal_real_alpha_run<prec_z>(1, 1.0, x, 1);
  scal_run<prec_z>(1, zero, x, -1);
  EXPECT_EQ(rec.calls, 0);
  scal_run<prec_z>(1, zero, x, 1);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.flag, 0);
  scal_run<prec_z>(1, one_i, x, 1);
  EXPECT_EQ(rec.calls, 2);
  scal_real_alpha_run<prec_z>(5, 2.0, x, 3);
  EXPECT_EQ(rec.calls, 3);
  EXPECT_EQ(rec.ar, 2);
  EXPECT_EQ(rec.ai, 0);
  EXPECT_EQ(rec.flag, 0);
  EXPECT_EQ(rec.incx, 3);
  // The real members multiply a zero alpha through (flag 1).
  spy_table spy;
  double r[1] = {5};
  const double nought = 0;
  const int n = 1, inc = 1;
  dscal_(&n, &nought, r, &inc);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(spy.log(log_scal).calls.load(), 1);
}

}  // namespace
