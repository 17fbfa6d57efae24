// The fused tile of the double-precision RN TRSM kernel of the AVX2/FMA3
// targets (HASWELL and ZEN): X * op(A) = B with op(A) upper, columns
// forward. Full 4 x 8 tiles take the fused path, which forms the solved
// part's product, subtracts it from C and solves the tile in registers, so C
// is read and written once; every other tile subtracts through the
// dgemm_kernel slot and solves in scalar code (kernel/shared/trsm_kernel.h).
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace dtrsm_rn_4x8_detail {

// d solved depths; a and b at depth 0 of the tile's A panel (4 rows) and of
// the group's B panel (8 columns); sol is the A panel at depth d, where the
// solution goes, diag the B panel at depth d (the 8 x 8 diagonal block with
// reciprocals on its diagonal).
inline void dtrsm_RN_solve_opt(std::int64_t d, const double* a, const double* b,
                               double* c, std::int64_t ldc, double* sol,
                               const double* diag) {
  __m256d p[8];
  for (int j = 0; j < 8; ++j) p[j] = _mm256_setzero_pd();
  for (std::int64_t kk = 0; kk < d; ++kk) {
    const __m256d av = _mm256_loadu_pd(a + kk * 4);
    const double* bk = b + kk * 8;
    for (int j = 0; j < 8; ++j)
      p[j] = _mm256_fmadd_pd(av, _mm256_broadcast_sd(bk + j), p[j]);
  }
  __m256d t[8];
  for (int j = 0; j < 8; ++j) t[j] = _mm256_sub_pd(_mm256_loadu_pd(c + j * ldc), p[j]);
  for (int i = 0; i < 8; ++i) {
    const double* row = diag + i * 8;
    const __m256d x = _mm256_mul_pd(t[i], _mm256_broadcast_sd(row + i));
    _mm256_storeu_pd(sol + i * 4, x);
    _mm256_storeu_pd(c + i * ldc, x);
    for (int l = i + 1; l < 8; ++l)
      t[l] = _mm256_fnmadd_pd(x, _mm256_broadcast_sd(row + l), t[l]);
  }
}

struct rn_fused_tile {
  static constexpr bool enabled = true;
  static void tile(std::int64_t d, const double* a, const double* b, double* c,
                   std::int64_t ldc, double* sol, const double* diag) {
    dtrsm_RN_solve_opt(d, a, b, c, ldc, sol, diag);
  }
};

}  // namespace dtrsm_rn_4x8_detail

using dtrsm_rn_4x8_detail::rn_fused_tile;
using trsmk_rn_d = real_elem<double>;

}  // namespace TESMIRA_KNS
