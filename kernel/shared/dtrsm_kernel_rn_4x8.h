// The fused tile of the double-precision RN TRSM kernel of the AVX2/FMA3
// targets (HASWELL and ZEN): X * op(A) = B with op(A) upper, columns
// forward. Full 4 x 8 tiles take the fused path, which forms the solved
// part's product, subtracts it from C and solves the tile in registers;
// rn_rows runs the same operations a column group at a time, the updates of
// three row tiles together. Every other tile subtracts through the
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

// The fused tile's operations on a whole group of 8 columns, as the walk's
// RowBatch (kernel/shared/trsm_kernel.h): update() forms every full tile's
// product of the solved part and writes C - product to C (the rounded
// subtraction of the fused tile, stored exactly), three 4-row tiles on 4
// columns at a time (12 independent sums, where one tile's 8 leave the
// multiply-add pipes waiting on each sum's previous step); solve() solves
// one tile in registers as the fused tile does. Every element so sees the
// fused tile's operations in its order; the row tiles of a right solve do
// not depend on one another.
struct rn_rows {
  using V = simd::avx2<double>;
  using reg = V::reg;
  using i64 = std::int64_t;
  static constexpr bool enabled = true;

  // Sums of R tiles (their panels `stride` apart) on columns C0 .. C0 + 3
  // from +0, one fused multiply-add a depth, then C - sum.
  template <int R, int C0>
  static void tiles_sub(i64 depth, const double* a, i64 stride, const double* b, double* c,
                        i64 ldc) {
    reg acc[R][4];
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < 4; ++q) acc[r][q] = V::zero();
#pragma GCC unroll 2
    for (i64 kk = 0; kk < depth; ++kk) {
      reg av[R];
      for (int r = 0; r < R; ++r) av[r] = V::loadu(a + r * stride + kk * 4);
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        const reg bq = V::broadcast(b + kk * 8 + C0 + q);
        for (int r = 0; r < R; ++r) acc[r][q] = V::fma(av[r], bq, acc[r][q]);
      }
    }
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < 4; ++q) {
        double* cc = c + r * 4 + (C0 + q) * ldc;
        V::storeu(cc, V::sub(V::loadu(cc), acc[r][q]));
      }
  }

  static void update(i64 tiles, i64 depth, const double* a, i64 stride, const double* b,
                     double* c, i64 ldc) {
    i64 t = 0;
    for (; t + 3 <= tiles; t += 3) {
      tiles_sub<3, 0>(depth, a + t * stride, stride, b, c + t * 4, ldc);
      tiles_sub<3, 4>(depth, a + t * stride, stride, b, c + t * 4, ldc);
    }
    for (; t < tiles; ++t) {
      tiles_sub<1, 0>(depth, a + t * stride, stride, b, c + t * 4, ldc);
      tiles_sub<1, 4>(depth, a + t * stride, stride, b, c + t * 4, ldc);
    }
  }

  // Every full tile of the group, two at a time: each column's solve waits
  // on the one before it, and the two tiles' chains are independent, so
  // they fill each other's waits. Each element sees solve()'s operations.
  template <bool Forward>
  static void solve_tiles(i64 tiles, double* sol, i64 stride, const double* diag, double* c,
                          i64 ldc) {
    i64 t = 0;
    for (; t + 2 <= tiles; t += 2) {
      double* const s[2] = {sol + t * stride, sol + (t + 1) * stride};
      solve_rows<2>(s, diag, c + t * 4, ldc);
    }
    if (t < tiles) solve<Forward>(sol + t * stride, diag, c + t * 4, ldc);
  }

  // The fused tile's solve of the updated tile in C: column i's x = t_i *
  // reciprocal to sol and C, removed from each later column by a fused
  // negated multiply-add.
  template <bool Forward>
  static void solve(double* sol, const double* diag, double* c, i64 ldc) {
    static_assert(Forward, "the RN kernel solves forward");
    double* const s[1] = {sol};
    solve_rows<1>(s, diag, c, ldc);
  }

  // That solve on N tiles 4 rows apart in C at once, tile n's solution to
  // sol[n].
  template <int N>
  static void solve_rows(double* const (&sol)[N], const double* diag, double* c, i64 ldc) {
    reg t[N][8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j)
      for (int n = 0; n < N; ++n) t[n][j] = V::loadu(c + n * 4 + j * ldc);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      const double* row = diag + i * 8;
      const reg r = V::broadcast(row + i);
      reg x[N];
      for (int n = 0; n < N; ++n) {
        x[n] = V::mul(t[n][i], r);
        V::storeu(sol[n] + i * 4, x[n]);
        V::storeu(c + n * 4 + i * ldc, x[n]);
      }
#pragma GCC unroll 8
      for (int l = i + 1; l < 8; ++l) {
        const reg tl = V::broadcast(row + l);
        for (int n = 0; n < N; ++n) t[n][l] = V::fnma(x[n], tl, t[n][l]);
      }
    }
  }
};

}  // namespace dtrsm_rn_4x8_detail

using dtrsm_rn_4x8_detail::rn_fused_tile;
using dtrsm_rn_4x8_detail::rn_rows;
using trsmk_rn_d = real_elem<double>;

}  // namespace TESMIRA_KNS
