// The CORE2 double kernels whose order of operations is their own, bit for
// bit against scalar models of that order (compiled without contraction:
// every product is rounded before it is added, as the kernels do on SSE2
// and SSE3): the element-by-element updates at every placement and
// increment, gemv_n and the symmetric products. Its GEMM, TRMM and TRSM
// kernels are rows of kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp;
// its sum of absolute values and dot product are
// rows of the PRESCOTT test (prescott_kernels_test.cpp); the slots that are
// other sets' code are compared with those sets in double_twins_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/symv_xcopy_model.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

const tesmira::target_table& c2 = kolvane_CORE2;

TEST(Core2, EveryDoubleAndSingleSlotHoldsAKernel) {
#define C2_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_CORE2, tesmira::slot_##name)) << #name;
  TT_SLOTS_d(C2_BOUND)
  TT_SLOTS_s(C2_BOUND)
#undef C2_BOUND
}

// ---- element-by-element updates ----------------------------------------------

// axpy, scal, the rotation and copy against the element-by-element model
// in increasing i (each step reading what the one before wrote, so a zero
// increment has its sequential meaning), every placement of x and y on and
// off a 16-byte boundary; nothing outside the elements is written.
TEST(Core2Double, UpdatesAreElementByElement) {
  rng r(41);
  int failures = 0;
  const double nan = kNaN;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 70})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-1, -1}, {3, -2}, {0, 1},
                          {1, 0}, {0, 0}})
      for (int ox : {0, 1})
        for (int oy : {0, 1}) {
          const double alpha = r.value(), c = r.value(), s = r.value();
          auto fill = [&](strided& a, strided& b, std::uint64_t seed) {
            rng g(seed);
            for (i64 i = 0; i < a.n(); ++i) a[i] = b[i] = g.value();
            if (a.n() > 5) a[3] = b[3] = (seed & 1) ? kInf : -0.0;
          };
          struct op {
            const char* name;
            bool zero_incx_ok;
            std::function<void(double*, double*)> kernel;
            std::function<void(double&, double&)> model;
          };
          auto scal = [&](double f, i64 flag) {
            return [&, f, flag](double* x, double*) {
              c2.dscal_k(n, 0, 0, f, x, ix, nullptr, 0, nullptr, flag, nullptr);
            };
          };
          const std::vector<op> ops = {
              {"axpy", true,
               [&](double* x, double* y) {
                 c2.daxpy_k(n, 0, 0, alpha, x, ix, y, iy, nullptr, 0, nullptr);
               },
               [&](double& x, double& y) { y = alpha * x + y; }},
              {"scal", false, scal(alpha, 0), [&](double& x, double&) { x = alpha * x; }},
              {"scal zero", false, scal(-0.0, 2), [](double& x, double&) { x = 0.0; }},
              {"scal zero multiplied", false, scal(0.0, 1),
               [](double& x, double&) { x = 0.0 * x; }},
              {"scal NaN", false, scal(nan, 0), [&](double& x, double&) { x = nan * x; }},
              {"rot", true, [&](double* x, double* y) { c2.drot_k(n, x, ix, y, iy, c, s); },
               [&](double& x, double& y) {
                 const double x0 = x, y0 = y;
                 x = c * x0 + s * y0;
                 y = c * y0 - s * x0;
               }},
              {"copy", true, [&](double* x, double* y) { c2.dcopy_k(n, x, ix, y, iy); },
               [&](double& x, double& y) { y = x; }},
          };
          for (const op& o : ops) {
            if (ix <= 0 && !o.zero_incx_ok) continue;  // scal's callers pass incx >= 1
            strided kx(n, ix, ox), ky(n, iy, oy), mx(n, ix, ox), my(n, iy, oy);
            fill(kx, mx, 7 + n);
            fill(ky, my, 8 + n);
            o.kernel(kx.ptr(), ky.ptr());
            for (i64 i = 0; i < n; ++i) o.model(mx[i], my[i]);
            const bool ok = same_vec(kx.values().data(), mx.values().data(), n) &&
                            same_vec(ky.values().data(), my.values().data(), n) &&
                            kx.canaries_intact() && ky.canaries_intact();
            if (!ok && ++failures <= 10)
              ADD_FAILURE() << o.name << " n " << n << " incs " << ix << "," << iy << " offsets "
                            << ox << oy;
          }
        }
  EXPECT_EQ(failures, 0);
}

// ---- Level 2 -------------------------------------------------------------------

// gemv_n: y_i + s_i, s_i = (((+0.0 + a(i,0) t_0) + a(i,1) t_1) + ...) in
// column order, t_j = alpha x_j; never accumulated in y itself, whatever
// the placement of A, y and lda; y's other places untouched.
TEST(Core2Double, GemvNSumsEachRowInColumnOrderApartFromY) {
  rng r(43);
  int failures = 0;
  for (i64 m : {0, 1, 2, 3, 5, 8, 9, 16, 17, 33})
    for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 9})
      for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-2, -1}})
        for (int oa : {0, 1})
          for (int oy : {0, 1}) {
            const i64 lda = m + 1 + oa;
            std::vector<double> a(lda * (n > 0 ? n : 1) + 2);
            for (double& v : a) v = r.value();
            double* pa = a.data() + oa;
            strided x(n, incx, 0), y(m, incy, oy), want(m, incy, oy);
            fill_random(x, r);
            for (i64 i = 0; i < m; ++i) y[i] = want[i] = r.value();
            const double alpha = r.value();
            if (m > 0 && n > 0)
              for (i64 i = 0; i < m; ++i) {
                double sum = 0.0;
                for (i64 j = 0; j < n; ++j) sum = sum + pa[i + j * lda] * (alpha * x[j]);
                want[i] = want[i] + sum;
              }
            std::vector<double> buffer(m + n + 64, kNaN);
            c2.dgemv_n(m, n, 0, alpha, pa, lda, x.ptr(), incx, y.ptr(), incy, buffer.data());
            if ((!same_vec(y.values().data(), want.values().data(), m) || !y.canaries_intact()) &&
                ++failures <= 10)
              ADD_FAILURE() << "m " << m << " n " << n << " incs " << incx << "," << incy
                            << " offsets " << oa << oy;
          }
  EXPECT_EQ(failures, 0);
}

TEST(Core2Double, SymmetricProductsFollowTheirOrder) {
  expect_dsymv_order(c2.dsymv_U, c2.dsymv_L, 45);
  expect_symv_shares(c2.dsymv_U, c2.dsymv_L);
}

}  // namespace
