// The dot products, sums, norms and searches: results against the naive
// reference for every kind of increment in both calling conventions, the
// special cases (one-element norms, ties, exact mixed-precision sums), value
// searches that must not read before a vector with a negative increment,
// and the complex members (not exported yet) on reference slots.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interface/level1_dot.h"
#include "interface/level1_reduce.h"
#include "l1_entry_support.h"

using namespace l1test;

namespace {

const int inc_values[] = {1, 3, -1, -2, 0};
const int sizes[] = {1, 2, 9, 40};

std::string where(const char* name, int n, int inc) {
  return std::string(name) + " n " + std::to_string(n) + " inc " +
         std::to_string(inc);
}

TEST(L1EntryReduce, DotProductsMatchNaive) {
  for (int n : sizes)
    for (int ix : inc_values)
      for (int iy : {1, -3, 0}) {
        const auto x = naive::int_vector<double>(n, ix, 3 + n);
        const auto y = naive::int_vector<double>(n, iy, 4 + n);
        const double want = naive::dot<double>(n, x.data(), ix, y.data(), iy);
        EXPECT_EQ(ddot_(&n, x.data(), &ix, y.data(), &iy), want)
            << where("ddot_", n, ix) << "," << iy;
        EXPECT_EQ(cblas_ddot(n, x.data(), ix, y.data(), iy), want);

        const auto xs = naive::int_vector<float>(n, ix, 5 + n);
        const auto ys = naive::int_vector<float>(n, iy, 6 + n);
        double wd = 0;
        for (i64 i = 0; i < n; ++i)
          wd += double(xs[naive::vpos(i, n, ix)]) * ys[naive::vpos(i, n, iy)];
        EXPECT_EQ(dsdot_(&n, xs.data(), &ix, ys.data(), &iy), wd);
        EXPECT_EQ(cblas_dsdot(n, xs.data(), ix, ys.data(), iy), wd);
        const float sb = 0.5f;
        EXPECT_EQ(sdsdot_(&n, &sb, xs.data(), &ix, ys.data(), &iy),
                  float(0.5 + wd));
        EXPECT_EQ(cblas_sdsdot(n, sb, xs.data(), ix, ys.data(), iy),
                  float(0.5 + wd));
      }
}

TEST(L1EntryReduce, DotProductSpecialCases) {
  // The sum is formed in double and rounded once: 1 + 2^24 + 1 is exact.
  const float x[2] = {16777216.0f, 1}, y[2] = {1, 1}, sb = 1;
  const int two = 2, one = 1;
  EXPECT_EQ(sdsdot_(&two, &sb, x, &one, y, &one), 16777218.0f);
  EXPECT_EQ(cblas_sdsdot(2, 1, x, 1, y, 1), 16777218.0f);
  for (int n : {0, -1}) {
    EXPECT_EQ(sdsdot_(&n, &sb, x, &one, y, &one), 1.0f);
    EXPECT_EQ(cblas_sdsdot(n, -3, x, 1, y, 1), -3.0f);
    EXPECT_EQ(dsdot_(&n, x, &one, y, &one), 0.0);
    EXPECT_EQ(cblas_ddot(n, nullptr, 1, nullptr, 1), 0.0);
  }
}

// asum, sum, nrm2 and the value and index searches on every kind of
// increment. Sums and index searches give 0 for an increment of 0 or less;
// norms read a negative increment from the logical first element and give
// 0 for an increment of 0 (one element: |x0|); value searches answer an
// increment of 0 from x0 and give 0 for a negative one.
TEST(L1EntryReduce, ReductionsMatchNaive) {
  for (int n : sizes)
    for (int inc : inc_values) {
      // Ties of |x| in every vector: values in [-4, 4].
      const auto x = naive::int_vector<double>(n, inc, 17 + n);
      const double* p = x.data();
      const double x0 = p[0];
      const std::string w = where("", n, inc);

      const double asum = naive::asum<double>(n, p, inc);
      EXPECT_EQ(dasum_(&n, p, &inc), asum) << "dasum" << w;
      EXPECT_EQ(cblas_dasum(n, p, inc), asum) << w;
      const double sum = naive::sum<double>(n, p, inc);
      EXPECT_EQ(dsum_(&n, p, &inc), sum) << "dsum" << w;
      EXPECT_EQ(cblas_dsum(n, p, inc), sum) << w;

      const double nrm2 = n == 1 ? std::fabs(x0)
                          : inc == 0 ? 0.0
                                     : naive::nrm2<double>(n, p, inc);
      EXPECT_DOUBLE_EQ(dnrm2_(&n, p, &inc), nrm2) << "dnrm2" << w;
      EXPECT_DOUBLE_EQ(cblas_dnrm2(n, p, inc), nrm2) << w;

      const i64 ia = naive::iamax<double>(n, p, inc),
                ii = naive::iamin<double>(n, p, inc),
                ix = naive::imax<double>(n, p, inc),
                im = naive::imin<double>(n, p, inc);
      EXPECT_EQ(idamax_(&n, p, &inc), ia) << "idamax" << w;
      EXPECT_EQ(idamin_(&n, p, &inc), ii) << "idamin" << w;
      EXPECT_EQ(idmax_(&n, p, &inc), ix) << "idmax" << w;
      EXPECT_EQ(idmin_(&n, p, &inc), im) << "idmin" << w;
      auto zero_based = [](i64 r) { return std::size_t(r > 0 ? r - 1 : 0); };
      EXPECT_EQ(cblas_idamax(n, p, inc), zero_based(ia)) << w;
      EXPECT_EQ(cblas_idamin(n, p, inc), zero_based(ii)) << w;
      EXPECT_EQ(cblas_idmax(n, p, inc), zero_based(ix)) << w;
      EXPECT_EQ(cblas_idmin(n, p, inc), zero_based(im)) << w;

      auto value = [&](double from_slot, double at_zero_inc) {
        return inc > 0 ? from_slot : inc == 0 ? at_zero_inc : 0.0;
      };
      auto at = [&](i64 pos) { return pos > 0 ? p[(pos - 1) * inc] : 0.0; };
      const double amax = value(std::fabs(at(ia)), std::fabs(x0));
      const double amin = value(std::fabs(at(ii)), std::fabs(x0));
      const double vmax = value(at(ix), x0), vmin = value(at(im), x0);
      EXPECT_EQ(damax_(&n, p, &inc), amax) << "damax" << w;
      EXPECT_EQ(damin_(&n, p, &inc), amin) << "damin" << w;
      EXPECT_EQ(dmax_(&n, p, &inc), vmax) << "dmax" << w;
      EXPECT_EQ(dmin_(&n, p, &inc), vmin) << "dmin" << w;
      EXPECT_EQ(cblas_damax(n, p, inc), amax) << w;
      EXPECT_EQ(cblas_damin(n, p, inc), amin) << w;
    }
}

TEST(L1EntryReduce, SpecialCases) {
  spy_table spy;
  // One element: |x0| without a slot call, whatever the increment.
  const double m3 = -3;
  const int one = 1, zero = 0, minus = -1, three = 3;
  EXPECT_EQ(dnrm2_(&one, &m3, &zero), 3.0);
  EXPECT_EQ(cblas_dnrm2(1, &m3, -7), 3.0);
  EXPECT_EQ(spy.log(log_nrm2).calls.load(), 0);
  // A negative increment reads the same elements as the positive one.
  const double x[5] = {3, 99, -4, 99, 12};
  const int minus2 = -2, two = 2;
  EXPECT_EQ(dnrm2_(&three, x, &minus2), dnrm2_(&three, x, &two));
  EXPECT_EQ(dnrm2_(&three, x, &two), 13.0);
  // The first of equal candidates; the CBLAS index is 0-based.
  const double ties[3] = {1, -7, 7};
  EXPECT_EQ(idamax_(&three, ties, &one), 2);
  EXPECT_EQ(cblas_idamax(3, ties, 1), 1u);
  // Nothing searched gives 0 in both conventions.
  EXPECT_EQ(idamax_(&three, ties, &zero), 0);
  EXPECT_EQ(idamax_(&three, ties, &minus), 0);
  EXPECT_EQ(cblas_idamax(3, ties, 0), 0u);
  EXPECT_EQ(cblas_idamax(-1, ties, 1), 0u);
  // Value searches with an increment of 0: every element is x0.
  const double m5 = -5;
  EXPECT_EQ(damax_(&three, &m5, &zero), 5.0);
  EXPECT_EQ(dmax_(&three, &m5, &zero), -5.0);
  EXPECT_EQ(cblas_damin(3, &m5, 0), 5.0);
  EXPECT_EQ(spy.log(log_search).calls.load(), 0);
  // n <= 0 gives 0 without a slot call.
  spy.log(log_iamax).reset();
  for (int n : {0, -2}) {
    EXPECT_EQ(dasum_(&n, x, &one), 0.0);
    EXPECT_EQ(dnrm2_(&n, x, &one), 0.0);
    EXPECT_EQ(damax_(&n, x, &one), 0.0);
    EXPECT_EQ(idamax_(&n, x, &one), 0);
    EXPECT_EQ(cblas_idmin(n, x, 1), 0u);
  }
  EXPECT_EQ(spy.log(log_search).calls.load(), 0);
  EXPECT_EQ(spy.log(log_iamax).calls.load(), 0);
}

// A vector with a negative increment lies at the caller's pointer and
// above it; the page below is inaccessible, so any read before the vector
// ends the test. Value searches give 0 there, as the sums and index
// searches do.
TEST(L1EntryReduce, NegativeIncrementsReadNothingBeforeTheVector) {
  const long page = sysconf(_SC_PAGESIZE);
  char* base = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);
  double* x = reinterpret_cast<double*>(base + page);
  for (int i = 0; i < 64; ++i) x[i] = i - 20;
  // Whatever a target's search kernels do with a negative increment, the
  // value searches do not hand one to them.
  spy_table spy;
  for (int n : {1, 2, 17, 64})
    for (int inc : {-1, -3}) {
      if ((n - 1) * -inc >= 64) continue;
      const std::string w = where("", n, inc);
      EXPECT_EQ(damax_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(damin_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(dmax_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(dmin_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(cblas_damax(n, x, inc), 0.0) << w;
      EXPECT_EQ(cblas_damin(n, x, inc), 0.0) << w;
      EXPECT_EQ(dasum_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(dsum_(&n, x, &inc), 0.0) << w;
      EXPECT_EQ(idamax_(&n, x, &inc), 0) << w;
      EXPECT_EQ(cblas_idmin(n, x, inc), 0u) << w;
      // Norms and dot products read the vector from its logical first
      // element upwards.
      double want = 0;
      for (int i = 0; i < n; ++i) want += x[i * -inc] * x[i * -inc];
      EXPECT_DOUBLE_EQ(dnrm2_(&n, x, &inc), std::sqrt(want)) << w;
      EXPECT_EQ(ddot_(&n, x, &inc, x, &inc), want) << w;
    }
  EXPECT_EQ(spy.log(log_search).calls.load(), 0);
  munmap(base, 2 * page);
}

// ------------------------------------------------------ complex members

// Naive double-complex slots.
using zc = std::complex<double>;
const zc* as_z(const double* p) { return reinterpret_cast<const zc*>(p); }
double ref_zamax(i64 n, const double* x, i64 inc) {
  return naive::amax<zc>(n, as_z(x), inc);
}
i64 ref_izamax(i64 n, const double* x, i64 inc) {
  return naive::iamax<zc>(n, as_z(x), inc);
}
i64 ref_izamin(i64 n, const double* x, i64 inc) {
  return naive::iamin<zc>(n, as_z(x), inc);
}
int znrm2_calls = 0;
double ref_znrm2(i64 n, const double* x, i64 inc) {
  ++znrm2_calls;
  // From the element given, in the direction of the increment.
  double s = 0;
  for (i64 i = 0; i < n; ++i) s += std::norm(as_z(x)[i * inc]);
  return std::sqrt(s);
}
cpair<double> ref_zdotu(i64 n, const double* x, i64 ix, const double* y,
                        i64 iy) {
  // The entry point hands over the logical first elements.
  zc s = 0;
  for (i64 i = 0; i < n; ++i) s += as_z(x)[i * ix] * as_z(y)[i * iy];
  return {s.real(), s.imag()};
}
cpair<double> ref_zdotc(i64 n, const double* x, i64 ix, const double* y,
                        i64 iy) {
  zc s = 0;
  for (i64 i = 0; i < n; ++i) s += std::conj(as_z(x)[i * ix]) * as_z(y)[i * iy];
  return {s.real(), s.imag()};
}

class L1EntryComplexReduce : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = selected();
    t_.zamax_k = &ref_zamax;
    t_.izamax_k = &ref_izamax;
    t_.izamin_k = &ref_izamin;
    t_.znrm2_k = &ref_znrm2;
    t_.zdotu_k = &ref_zdotu;
    t_.zdotc_k = &ref_zdotc;
    znrm2_calls = 0;
  }
  target_table t_;
};

TEST_F(L1EntryComplexReduce, ValueSearchesNormsAndDots) {
  ref3::scoped_table use(&t_);
  using S = l1_slots<prec_z>;
  const double x[6] = {3, -4, 1, 1, -6, 0};
  // An increment of 0 gives |re| + |im| of x0; a negative one gives 0.
  EXPECT_EQ((value_search_run<prec_z, S::amax, true>(3, x, 0)), 7.0);
  EXPECT_EQ((value_search_run<prec_z, S::amax, true>(3, x, -1)), 0.0);
  EXPECT_EQ((value_search_run<prec_z, S::amax, true>(3, x, 1)), 7.0);
  // Complex norms call the slot also for one element, from the logical
  // first element for a negative increment.
  EXPECT_EQ(nrm2_run<prec_z>(1, x, 1), 5.0);
  EXPECT_EQ(znrm2_calls, 1);
  EXPECT_DOUBLE_EQ(nrm2_run<prec_z>(3, x, -1), std::sqrt(63.0));
  // dotc conjugates x, dotu does not; a negative increment pairs the
  // logical elements.
  const double i1[2] = {0, 1};
  const cpair<double> c = cdot_run<prec_z, true>(1, i1, 1, i1, 1);
  const cpair<double> u = cdot_run<prec_z, false>(1, i1, 1, i1, 1);
  EXPECT_EQ(c.re, 1);
  EXPECT_EQ(c.im, 0);
  EXPECT_EQ(u.re, -1);
  EXPECT_EQ(u.im, 0);
  const cpair<double> r = cdot_run<prec_z, false>(3, x, -1, x, 1);
  const zc want = zc(-6, 0) * zc(3, -4) + zc(1, 1) * zc(1, 1) +
                  zc(3, -4) * zc(-6, 0);
  EXPECT_EQ(r.re, want.real());
  EXPECT_EQ(r.im, want.imag());
  const cpair<double> e = cdot_run<prec_z, true>(0, x, 1, x, 1);
  EXPECT_EQ(e.re, 0);
  EXPECT_EQ(e.im, 0);
}

}  // namespace
