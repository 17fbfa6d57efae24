// The double Level-1 and Level-2 kernels of the SKYLAKEX set's own orders
// (kernel_l1_double512_test.cpp, emulated/kernel_l2_double512_test.cpp) under
// the library's own callers: with the current table a copy of HASWELL's whose
// double Level-1 and Level-2 slots are SKYLAKEX's, the Fortran-style entry
// points (serial and split among threads) give the naive reference's results on
// integer-valued data (exact in any order of operations) and write nothing
// outside their outputs. Where this build runs both tables here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/target_table.h"
#include "unit/l1_entry_support.h"
#include "unit/kernel_l1_double512_support.h"

extern "C" {
void dgemv_(const char*, const int*, const int*, const double*, const double*, const int*,
            const double*, const int*, const double*, double*, const int*);
void dsymv_(const char*, const int*, const double*, const double*, const int*,
            const double*, const int*, const double*, double*, const int*);
void dger_(const int*, const int*, const double*, const double*, const int*, const double*,
           const int*, double*, const int*);
}

namespace {

using i64 = std::int64_t;
using naive::guarded_vector;

// While alive, `kolvane` is HASWELL's table with the SKYLAKEX double
// Level-1 and Level-2 slots.
class skylakex_level12 {
 public:
  skylakex_level12() : saved_(kolvane), table_(kolvane_HASWELL) {
    const tesmira::target_table& s = kolvane_SKYLAKEX;
#define SKX_SLOT(slot) table_.slot = s.slot;
    SKX_SLOT(dasum_k) SKX_SLOT(dsum_k) SKX_SLOT(ddot_k) SKX_SLOT(dsdot_k)
    SKX_SLOT(daxpy_k) SKX_SLOT(dscal_k) SKX_SLOT(daxpby_k) SKX_SLOT(drot_k)
    SKX_SLOT(dgemv_n) SKX_SLOT(dgemv_t) SKX_SLOT(dsymv_U) SKX_SLOT(dsymv_L)
    SKX_SLOT(dger_k) SKX_SLOT(dgeadd_k)
#undef SKX_SLOT
    kolvane = &table_;
  }
  ~skylakex_level12() { kolvane = saved_; }

 private:
  tesmira::target_table* saved_;
  tesmira::target_table table_;
};

class Double512Entry : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    SKIP_UNLESS_TABLE_RUNS(tesmira::target_SKYLAKEX, "SKYLAKEX");
    // The rest of the table is HASWELL's (in either build's tests).
    if (!table_runs::runs_here(tesmira::target_HASWELL))
      GTEST_SKIP() << "HASWELL's code, which the table takes its other slots from, does not run here";
  }
};

TEST_P(Double512Entry, Level2MatchesReference) {
  l1test::scoped_threads threads(GetParam());
  skylakex_level12 installed;
  std::uint64_t seed = 40;
  for (int n : {3, 17, 129, 700})
    for (int inc : {1, -2}) {
      const int m = n + 5, lda = m + 1;
      const double alpha = 2.0, beta = -1.0;
      auto a = naive::int_matrix<double>(m, n, lda, ++seed);
      SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc);
      for (char trans : {'N', 'T'}) {
        const int lx = trans == 'N' ? n : m, ly = trans == 'N' ? m : n;
        guarded_vector<double> x(lx, inc), y(ly, 3 - inc);
        x.fill_int(++seed);
        y.fill_int(++seed);
        auto want = y.storage();
        naive::gemv<double>(trans, m, n, alpha, a.data(), lda, x.data(), inc, beta,
                            want.data(), 3 - inc);
        const int iy = 3 - inc;
        dgemv_(&trans, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &iy);
        EXPECT_TRUE(y.matches(want)) << trans;
      }
      for (char uplo : {'U', 'L'}) {
        // The leading n x n block of A.
        guarded_vector<double> x(n, inc), y(n, 1);
        x.fill_int(++seed);
        y.fill_int(++seed);
        auto want = y.storage();
        naive::symv<double>(uplo, n, alpha, a.data(), lda, x.data(), inc, beta, want.data(), 1);
        const int one = 1;
        dsymv_(&uplo, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &one);
        EXPECT_TRUE(y.matches(want)) << uplo;
      }
      guarded_vector<double> x(m, inc), y(n, 1);
      x.fill_int(++seed);
      y.fill_int(++seed);
      auto got = a, want = a;
      naive::ger<double>(m, n, alpha, x.data(), inc, y.data(), 1, want.data(), lda);
      const int one = 1;
      dger_(&m, &n, &alpha, x.data(), &inc, y.data(), &one, got.data(), &lda);
      // Bit for bit, the marker rows below each column included.
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
    }
}

TEST_P(Double512Entry, Level1MatchesReference) {
  l1test::scoped_threads threads(GetParam());
  skylakex_level12 installed;
  std::uint64_t seed = 50;
  for (int n : {1, 37, 300, 250001})
    for (auto [ix, iy] : {std::pair{1, 1}, {-1, 2}, {3, -1}}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy);
      guarded_vector<double> x(n, ix), y(n, iy);
      x.fill_int(++seed);
      y.fill_int(++seed);
      EXPECT_EQ(dasum_(&n, x.data(), &ix), naive::asum<double>(n, x.data(), ix));
      EXPECT_EQ(dsum_(&n, x.data(), &ix), naive::sum<double>(n, x.data(), ix));
      EXPECT_EQ(ddot_(&n, x.data(), &ix, y.data(), &iy),
                naive::dot<double>(n, x.data(), ix, y.data(), iy));
      const double alpha = -3.0, c = 2.0, s = -1.0;
      auto wx = x.storage(), wy = y.storage();
      naive::axpy<double>(n, alpha, x.data(), ix, wy.data(), iy);
      daxpy_(&n, &alpha, x.data(), &ix, y.data(), &iy);
      EXPECT_TRUE(y.matches(wy)) << "axpy";
      naive::rot<double>(n, wx.data(), ix, wy.data(), iy, c, s);
      drot_(&n, x.data(), &ix, y.data(), &iy, &c, &s);
      EXPECT_TRUE(x.matches(wx) && y.matches(wy)) << "rot";
      naive::scal<double>(n, alpha, wx.data(), ix > 0 ? ix : -ix);
      const int ax = ix > 0 ? ix : -ix;
      dscal_(&n, &alpha, x.data(), &ax);
      EXPECT_TRUE(x.matches(wx)) << "scal";
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, Double512Entry, ::testing::Values(1, 4));

}  // namespace
