// The CORE2 single kernels whose order of operations is their own, bit for
// bit against scalar models of that order (compiled without contraction:
// every product is rounded before it is added): axpy element by element at
// every placement of x and y; the rotation and the scaling of the shared
// 128-bit code it binds (the checks of unit/emulated/sse_single_checks.h).
// The slots that are PRESCOTT's and NEHALEM's code run NEHALEM's single
// tests on this table (nehalem_skernels_test.cpp); its GEMM, TRMM and TRSM kernels are rows of
// kernel_gemm_sse_test.cpp and kernel_tri_sse_test.cpp, its symmetric
// products of kernel_l2_sse_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/sse_single_checks.h"
#include "unit/emulated/symv_xcopy_model.h"

namespace {

using i64 = std::int64_t;
const tesmira::target_table& c2 = kolvane_CORE2;

// axpy: y := alpha * x + y element by element in increasing i, every
// product rounded, at every placement of x and y on 4-byte steps from a
// 16-byte boundary and every length of the short path, the leading
// elements and the tails; zero increments in their sequential meaning;
// nothing outside y written.
TEST(Core2Single, AxpyIsElementByElement) {
  int failures = 0;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 100})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -3}, {0, 1}, {1, 0}, {0, 0}})
      for (int ox = 0; ox < 4; ++ox)
        for (int oy = 0; oy < 4; ++oy) {
          if ((ix != 1 || iy != 1) && (ox > 1 || oy > 1)) continue;
          const i64 sx = n > 0 ? (n - 1) * (ix < 0 ? -ix : ix) + 1 : 1;
          const i64 sy = n > 0 ? (n - 1) * (iy < 0 ? -iy : iy) + 1 : 1;
          alignas(16) static float xs[2048], ys[2048], want[2048];
          for (i64 i = 0; i < 2048; ++i) {
            xs[i] = float(std::ldexp(double((i * 37) % 101) - 50.0, -int(i % 5)));
            ys[i] = want[i] = float((i * 53) % 97) / 7.0f - 6.0f;
          }
          float* x = xs + 8 + ox + (ix < 0 ? sx - 1 : 0);
          float* y = ys + 8 + oy + (iy < 0 ? sy - 1 : 0);
          float* w = want + 8 + oy + (iy < 0 ? sy - 1 : 0);
          const float alpha = 1.0f / 3.0f;
          for (i64 i = 0; i < n; ++i) w[i * iy] = alpha * x[i * ix] + w[i * iy];
          c2.saxpy_k(n, 0, 0, alpha, x, ix, y, iy, nullptr, 0, nullptr);
          bool ok = true;
          for (i64 i = 0; i < 2048; ++i) ok &= sse_single::same(ys[i], want[i]);
          if (!ok && ++failures <= 10)
            ADD_FAILURE() << "n " << n << " incs " << ix << "," << iy << " offsets " << ox << oy;
        }
  EXPECT_EQ(failures, 0);
}

TEST(Core2Single, RotationAndScalingAreElementwise) {
  sse_single::check_srot_elementwise(c2);
  sse_single::check_sscal_zero_or_multiply(c2);
}

}  // namespace
