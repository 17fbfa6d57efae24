// dcopy_k: y := x with 16-byte moves.
#include <immintrin.h>

#include <cstdint>

#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
namespace {

int dcopy(std::int64_t n, const double* x, std::int64_t incx, double* y,
          std::int64_t incy) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    std::int64_t i = 0;
    // Bring x onto a 16-byte boundary with one leading element.
    if (reinterpret_cast<std::uintptr_t>(x) & 15) {
      y[0] = x[0];
      i = 1;
    }
    const bool y_aligned = ((reinterpret_cast<std::uintptr_t>(y + i) & 15) == 0);
    for (std::int64_t step = 16; step >= 2; step /= 2) {
      while (n - i >= step) {
        for (std::int64_t j = 0; j < step; j += 2) {
          __m128d v = _mm_load_pd(x + i + j);
          if (y_aligned) {
            _mm_store_pd(y + i + j, v);
          } else {
            _mm_storel_pd(y + i + j, v);
            _mm_storeh_pd(y + i + j + 1, v);
          }
        }
        i += step;
        if (step < 16) break;
      }
    }
    if (i < n) y[i] = x[i];
    return 0;
  }
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = x[(i + j) * incx];
    for (int j = 0; j < 8; ++j) y[(i + j) * incy] = v[j];
  }
  for (; i < n; ++i) y[i * incy] = x[i * incx];
  return 0;
}

}  // namespace
}  // namespace TESMIRA_KNS

TESMIRA_KERNEL(dcopy_k, copy, double, TESMIRA_KNS::dcopy)
