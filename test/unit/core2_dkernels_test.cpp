// The CORE2 double kernels whose order of operations is their own, bit for
// bit against scalar models of that order (compiled without contraction:
// every product is rounded before it is added, as the kernels do on SSE2
// and SSE3): the element-by-element updates at every placement and
// increment. Its GEMM, TRMM and TRSM kernels are rows of
// kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp, its gemv and
// symmetric products of kernel_l2_sse_test.cpp and kernel_gemv_test.cpp;
// its sum of absolute values and dot product are rows of
// kernel_l1_sse_pairs4_test.cpp; its single axpy, rotation and scaling of
// kernel_l1_sse_single_test.cpp and kernel_l1_update_test.cpp; the slots that are other sets' code are
// compared with those sets in double_twins_test.cpp (double) and
// kernel_twins_sse_test.cpp (single and complex).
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

}  // namespace
