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
      c[i + j * ldc] = c[i + j * ldc] + alpha * s;
    }
  return 0;
}

// Complex panels of the double-complex widths (4 and 2); L is n, l
// (conjugate A), r (conjugate B) or b (both).
template <char L>
int model_zgemm(i64 m, i64 n, i64 k, double ar, double ai, const double* pa,
                const double* pb, double* c, i64 ldc) {
  const bool ca = (L == 'l' || L == 'b'), cb = (L == 'r' || L == 'b');
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      double sr = 0.0, si = 0.0;
      for (i64 kk = 0; kk < k; ++kk) {
        const double* a = pa + 2 * panel_place(m, k, 4, i, kk);
        const double* b = pb + 2 * panel_place(n, k, 2, j, kk);
        const double xr = a[0], xi = ca ? -a[1] : a[1];
        const double yr = b[0], yi = cb ? -b[1] : b[1];
        sr = sr + (xr * yr - xi * yi);
        si = si + (xr * yi + xi * yr);
      }
      double* cc = c + 2 * (i + j * ldc);
      cc[0] = cc[0] + (ar * sr - ai * si);
      cc[1] = cc[1] + (ar * si + ai * sr);
    }
  return 0;
}
template int model_zgemm<'n'>(i64, i64, i64, double, double, const double*,
                              const double*, double*, i64);
template int model_zgemm<'l'>(i64, i64, i64, double, double, const double*,
                              const double*, double*, i64);
template int model_zgemm<'r'>(i64, i64, i64, double, double, const double*,
                              const double*, double*, i64);
template int model_zgemm<'b'>(i64, i64, i64, double, double, const double*,
                              const double*, double*, i64);

namespace {
tesmira::target_table model_table;
}

table_guard::table_guard(bool real_gemm, const tesmira::target_table& base, int um, int un)
    : saved_(kolvane) {
  if (real_gemm) {
    kolvane = const_cast<tesmira::target_table*>(&base);
    return;
  }
  model_um = um;
  model_un = un;
  model_table = base;
  model_table.dgemm_kernel = &model_dgemm;
  model_table.zgemm_kernel_n = &model_zgemm<'n'>;
  model_table.zgemm_kernel_l = &model_zgemm<'l'>;
  model_table.zgemm_kernel_r = &model_zgemm<'r'>;
  model_table.zgemm_kernel_b = &model_zgemm<'b'>;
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
  return &dgemm_kernel_HASWELL != nullptr &&
         kolvane_HASWELL.dgemm_kernel == &dgemm_kernel_HASWELL;
}
