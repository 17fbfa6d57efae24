/*
 * Points the global kolvane at a copy of a target table whose double and double-complex GEMM slots
 * are scalar models, and restores the saved pointer when the guard is destroyed. model_dgemm reads
 * its panel widths from shared variables the guard sets, so operands must be packed with those
 * same widths.
 */
#include "tri_kernel_support.h"

#include <cmath>

namespace dtri {

namespace {
int model_um = 4, model_un = 8;
}

int model_dgemm(i64 m, i64 n, i64 k, double alpha, const double* pa,
                const double* pb, double* c, i64 ldc) {
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      double s = 0.0;
      for (i64 kk = 0; kk < k; ++kk)
        s = std::fma(pa[panel_place(m, k, model_um, i, kk)],
                     pb[panel_place(n, k, model_un, j, kk)], s);
      // With k = 0 the sum is +0 but alpha * 0 is still added, so an infinite alpha gives NaN.
      c[i + j * ldc] = c[i + j * ldc] + alpha * s;
    }
  return 0;
}

namespace {
tesmira::target_table model_table;
}

table_guard::table_guard(bool real_gemm, const tesmira::target_table& base, int um, int un)
    : saved_(kolvane) {
  if (real_gemm) {
    // um and un are ignored on this path.
    kolvane = const_cast<tesmira::target_table*>(&base);
    return;
  }
  model_um = um;
  model_un = un;
  // Copy first: the assignments below replace single slots, and the others keep base's entries.
  model_table = base;
  model_table.dgemm_kernel = &model_dgemm;
  model_table.zgemm_kernel_n = &model_cgemm<double, 4, 2, 'n'>;
  model_table.zgemm_kernel_l = &model_cgemm<double, 4, 2, 'l'>;
  model_table.zgemm_kernel_r = &model_cgemm<double, 4, 2, 'r'>;
  model_table.zgemm_kernel_b = &model_cgemm<double, 4, 2, 'b'>;
  kolvane = &model_table;
}

table_guard::~table_guard() {
  kolvane = saved_;
  model_um = 4;
  model_un = 8;
}

}  // namespace dtri

extern "C" __attribute__((weak)) tesmira::tf_gemm_kernel<double> dgemm_kernel_HASWELL;

bool dtri::haswell_dgemm_built() {
  // A weak symbol without a definition has a null address; without this test a null slot would
  // compare equal to it.
  return &dgemm_kernel_HASWELL != nullptr &&
         kolvane_HASWELL.dgemm_kernel == &dgemm_kernel_HASWELL;
}
