// The BARCELONA set's own code (its filled slots: table_slots_test.cpp): its
// double axpy, copy, scal and dot (kernel/BARCELONA/dl1.h) bit for bit
// against scalar models of their orders (compiled without contraction: every
// product is rounded before it is added, as the kernels do on SSE2 and
// SSE3), and the MMX state its packing copies leave behind. Its Level-1
// kernels of shared code are rows of kernel_l1_sse_double_test.cpp and
// kernel_l1_sse_single_test.cpp. Its GEMM and TRMM micro-kernels are rows of
// kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp, gemv_n and gemv_t of
// kernel_l2_sse_test.cpp and kernel_gemv_test.cpp; the slots that are other
// sets' code are compared with those sets in double_twins_test.cpp (double)
// and kernel_twins_sse_test.cpp (single and complex, and
// sdsdot_k_BARCELONA).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/table_runs.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& bc = kolvane_BARCELONA;

// Increments and placements of the Level-1 and gemv tests: both signs,
// zero, each vector on and 8 bytes off a 16-byte boundary.
struct l1_case {
  i64 incx, incy;
  int ox, oy;
};
const std::vector<l1_case> kL1Cases = {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 1}, {1, 1, 1, 1},
                                       {2, 1, 0, 1}, {1, -3, 1, 0}, {-1, 2, 0, 0},
                                       {0, 1, 0, 1}, {1, 0, 1, 0}, {3, -2, 1, 1}};
// A fresh vector of increment inc and placement off holding v's elements.
strided fresh(const std::vector<double>& v, i64 inc, int off) {
  strided s(i64(v.size()), inc, off);
  for (size_t i = 0; i < v.size(); ++i) s[i64(i)] = v[i];
  return s;
}
const std::vector<i64> kL1Sizes = {-1, 0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 40, 100, 1001};

// axpy, copy and scal are element by element (axpy with a zero increment
// in element order, the one y taking the n terms in turn); nothing is
// written outside the vectors' elements. An infinite x with alpha 0 gives
// NaN (alpha is not examined); scal with alpha 0 stores +0.0 without
// reading x unless the flag is 1.
TEST(BarcelonaDouble, UpdatesAreThoseOfThePlainLoop) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_BARCELONA, "BARCELONA");
  rng r(5);
  for (i64 n : kL1Sizes)
    for (const l1_case& c : kL1Cases)
      for (double alpha : {0.75 + 0x1p-30, 0.0, -0.0, kNaN}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " inc " << c.incx << "," << c.incy
                                          << " offsets " << c.ox << c.oy << " alpha " << alpha);
        const i64 len = n > 0 ? n : 0;
        strided x(len, c.incx, c.ox), y(len, c.incy, c.oy);
        fill_random(x, r);
        fill_random(y, r);
        if (n > 5) x[5] = kInf, y[n - 2] = kNaN;
        std::vector<double> xv = x.values(), yv = y.values();
        // axpy: y := x * alpha + y, one element after the other.
        {
          strided y2 = fresh(yv, c.incy, c.oy);
          std::vector<double> want(yv);
          // Reproduce the aliasing of a zero increment: every step reads
          // the single element the previous step stored.
          for (i64 i = 0; i < len; ++i) {
            const double xi = c.incx == 0 ? xv[0] : xv[i];
            double& yi = c.incy == 0 ? want[0] : want[i];
            yi = xi * alpha + yi;
          }
          if (c.incy == 0)
            for (i64 i = 1; i < len; ++i) want[i] = want[0];
          bc.daxpy_k(n, 0, 0, alpha, x.ptr(), c.incx, y2.ptr(), c.incy, nullptr, 0, nullptr);
          EXPECT_TRUE(same_vec(y2.values().data(), want.data(), len)) << "axpy";
          EXPECT_TRUE(y2.canaries_intact()) << "axpy";
        }
        // copy: the last element written wins where y has increment 0.
        {
          strided y2 = fresh(yv, c.incy, c.oy);
          std::vector<double> want(yv);
          for (i64 i = 0; i < len; ++i) (c.incy == 0 ? want[0] : want[i]) = c.incx == 0 ? xv[0] : xv[i];
          if (c.incy == 0)
            for (i64 i = 1; i < len; ++i) want[i] = want[0];
          bc.dcopy_k(n, x.ptr(), c.incx, y2.ptr(), c.incy);
          EXPECT_TRUE(same_vec(y2.values().data(), want.data(), len)) << "copy";
          EXPECT_TRUE(y2.canaries_intact()) << "copy";
        }
        // scal (increments below 1 are not passed to it).
        if (c.incx > 0)
          for (i64 flag : {0, 1}) {
            strided x2 = fresh(xv, c.incx, c.ox);
            std::vector<double> want(xv);
            const bool zero = alpha == 0.0 && flag != 1;
            for (double& v : want) v = zero ? 0.0 : v * alpha;
            bc.dscal_k(n, 0, 0, alpha, x2.ptr(), c.incx, nullptr, 0, nullptr, flag, nullptr);
            EXPECT_TRUE(same_vec(x2.values().data(), want.data(), len)) << "scal flag " << flag;
            EXPECT_TRUE(x2.canaries_intact()) << "scal";
          }
      }
}

// dot: the set's own code in the order of the shared four two-lane sums
// (support/l1_models.h: y 8 bytes off 16 puts its first product alone in
// lane 0 of P0; other strides four scalar sums).
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  return tesmira_test::dot_pairs4_model(n, x, incx, y, incy);
}

TEST(BarcelonaDouble, DotFollowsItsOrder) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_BARCELONA, "BARCELONA");
  rng r(7);
  for (i64 n : kL1Sizes)
    for (const l1_case& c : kL1Cases) {
      const i64 len = n > 0 ? n : 0;
      strided x(len, c.incx, c.ox), y(len, c.incy, c.oy);
      fill_random(x, r);
      fill_random(y, r);
      if (n > 20) x[13] = kNaN;
      SCOPED_TRACE(::testing::Message() << "n " << n << " inc " << c.incx << "," << c.incy
                                        << " offsets " << c.ox << c.oy);
      EXPECT_TRUE(same(bc.ddot_k(n, x.ptr(), c.incx, y.ptr(), c.incy),
                       dot_model(n, x.ptr(), c.incx, y.ptr(), c.incy)));
    }
}

// The packing copies move their values through the MMX registers, which
// are the x87 registers: the norm, summed in the 80-bit format, right after
// a copy of each kind (every panel width and tail, both precisions) still
// finds an empty x87 stack.
TEST(Barcelona, CopiesLeaveTheX87UnitUsable) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_BARCELONA, "BARCELONA");
  const double v[2] = {3.0, 4.0};
  std::vector<double> a(7 * 9), b(7 * 9);
  std::vector<float> af(7 * 9), bf(7 * 9);
  for (size_t i = 0; i < a.size(); ++i) a[i] = double(i) - 20.5, af[i] = float(a[i]);
  for (auto [k, w] : {std::pair<i64, i64>{9, 7}, {1, 1}, {3, 2}, {8, 4}}) {
    for (auto copy : {bc.dgemm_oncopy, bc.dgemm_otcopy, bc.dgemm_incopy, bc.dgemm_itcopy}) {
      copy(k, w, a.data(), 9, b.data());
      EXPECT_EQ(bc.dnrm2_k(2, v, 1), 5.0) << "k " << k << " width " << w;
    }
    for (auto copy : {bc.sgemm_oncopy, bc.sgemm_otcopy}) {
      copy(k, w, af.data(), 9, bf.data());
      EXPECT_EQ(bc.dnrm2_k(2, v, 1), 5.0) << "k " << k << " width " << w;
    }
  }
}

}  // namespace
