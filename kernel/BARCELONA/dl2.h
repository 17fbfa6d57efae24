// dgemv_n of the BARCELONA set, y += alpha * A * x on the 128-bit backend V
// with the AMD prefetches: alpha enters through x (ax_j = x_j * alpha,
// rounded), every row's sum is formed in the work area from +0.0 over the
// columns in order (w_i := w_i + A(i, j) * ax_j, the product rounded), the
// columns taken in groups of 4, then 2, then 1, and y_i := y_i + w_i once
// per block of rows. A row's result does not depend on the grouping or on
// the block, so the sums of a block of 512 rows lie on the stack (4 KiB,
// which keeps a call's own stack small), whatever work area the caller
// passes (the Level-2 drivers size theirs for their own kernels, not for
// this one).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace barcelona {

template <class V>
struct dgemv {
  using i64 = std::int64_t;
  using R = typename V::reg;
  static constexpr i64 block = 512;

  // Columns c[0..G-1] times ax[0..G-1] into w over rows [0, mb).
  template <int G>
  __attribute__((always_inline)) static void group(i64 mb, const double* const* c,
                                                   const double* ax, double* w) {
    R va[G];
    for (int g = 0; g < G; ++g) va[g] = V::set1(ax[g]);
    constexpr i64 ahead = G == 4 ? 36 : G == 2 ? 68 : 132;
    i64 i = 0;
    for (; i + 8 <= mb; i += 8) {
      for (int g = 0; g < G; ++g) simd::prefetch_amd(c[g] + i + ahead);
      simd::prefetchw_amd(w + i + ahead);
      for (int q = 0; q < 8; q += 2) {
        R s = V::loadu(w + i + q);
        for (int g = 0; g < G; ++g) s = V::add(s, V::mul(V::loadu(c[g] + i + q), va[g]));
        V::storeu(w + i + q, s);
      }
    }
    for (; i < mb; ++i) {
      double s = w[i];
      for (int g = 0; g < G; ++g) s = s + c[g][i] * ax[g];
      w[i] = s;
    }
  }

  static int gemv_n(i64 m, i64 n, i64, double alpha, const double* a, i64 lda, const double* x,
                    i64 incx, double* y, i64 incy, double*) {
    if (m <= 0 || n <= 0) return 0;
    alignas(16) double w[block];
    for (i64 r0 = 0; r0 < m; r0 += block) {
      const i64 mb = m - r0 < block ? m - r0 : block;
      for (i64 i = 0; i < mb; ++i) w[i] = 0.0;
      const double* ar = a + r0;
      i64 j = 0;
      auto cols = [&]<int G>() __attribute__((always_inline)) {
        const double* c[G];
        double ax[G];
        for (int g = 0; g < G; ++g) c[g] = ar + (j + g) * lda, ax[g] = x[(j + g) * incx] * alpha;
        group<G>(mb, c, ax, w);
        j += G;
      };
      while (j + 4 <= n) cols.template operator()<4>();
      if (j + 2 <= n) cols.template operator()<2>();
      if (j < n) cols.template operator()<1>();
      double* yr = y + r0 * incy;
      i64 i = 0;
      if (incy == 1) {
        for (; i + 8 <= mb; i += 8) {
          simd::prefetchw_amd(yr + i + 68), simd::prefetch_amd(w + i + 68);
          for (int q = 0; q < 8; q += 2) V::storeu(yr + i + q, V::add(V::loadu(yr + i + q), V::loadu(w + i + q)));
        }
      }
      for (; i < mb; ++i) yr[i * incy] = yr[i * incy] + w[i];
    }
    return 0;
  }
};

}  // namespace barcelona
}  // namespace TESMIRA_KNS
