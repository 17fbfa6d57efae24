// The fused tile of the double-precision RN TRSM kernel of the AVX2/FMA3
// targets (HASWELL and ZEN): X * op(A) = B with op(A) upper, columns
// forward. Full 4 x 8 tiles take the fused path, which forms the solved
// part's product, subtracts it from C and solves the tile in registers, so C
// is read and written once; every other tile subtracts through the
// dgemm_kernel slot and solves in scalar code (kernel/shared/trsm_kernel.h).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace dtrsm_rn_4x8_detail {

// d solved depths; a and b at depth 0 of the tile's A panel (W rows, one
// vector of the backend V; 4 for AVX2 double) and of the group's B panel (8
// columns); sol is the A panel at depth d, where the solution goes, diag
// the B panel at depth d (the 8 x 8 diagonal block with reciprocals on its
// diagonal). One fused multiply-add per product of the update, the
// subtraction from C rounded, each solved column x = t * reciprocal rounded
// and removed from the later columns by fused negated multiply-adds.
template <class V, class T = typename V::elem>
inline void trsm_RN_solve_v(std::int64_t d, const T* a, const T* b, T* c, std::int64_t ldc,
                            T* sol, const T* diag) {
  constexpr int W = V::width;  // rows of the tile
  // Every loop over the tile's columns is unrolled in full, so that the
  // eight sums and the eight columns being solved stay in registers (an
  // indexed array would live on the stack, and the depth loop would store
  // every sum at every step).
  typename V::reg p[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) p[j] = V::zero();
  for (std::int64_t kk = 0; kk < d; ++kk) {
    const auto av = V::loadu(a + kk * W);
    const T* bk = b + kk * 8;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) p[j] = V::fma(av, V::broadcast(bk + j), p[j]);
  }
  typename V::reg t[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) t[j] = V::sub(V::loadu(c + j * ldc), p[j]);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const T* row = diag + i * 8;
    const auto x = V::mul(t[i], V::broadcast(row + i));
    V::storeu(sol + i * W, x);
    V::storeu(c + i * ldc, x);
#pragma GCC unroll 8
    for (int l = i + 1; l < 8; ++l) t[l] = V::fnma(x, V::broadcast(row + l), t[l]);
  }
}
inline void dtrsm_RN_solve_opt(std::int64_t d, const double* a, const double* b,
                               double* c, std::int64_t ldc, double* sol,
                               const double* diag) {
  trsm_RN_solve_v<simd::avx2<double>>(d, a, b, c, ldc, sol, diag);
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
