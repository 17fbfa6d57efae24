// Register solves of the full tiles of the double TRSM kernels of the AVX2
// sets (HASWELL and ZEN), for the walk of kernel/shared/trsm_kernel.h with
// the element kind real_elem (each update a rounded product, then a rounded
// subtraction): the tile is loaded once, solved in vector registers and
// stored once, where tri_solve reads and writes C through memory at every
// step. Every element sees the operations tri_solve<real_elem<T>> gives it,
// in the same order; only where the values are held differs.
//
// - Right side (RN, RT): a tile of V::width rows and UN columns, each column
//   one vector; the updates of the solved part go through the GEMM kernel
//   slot, tile by tile, as the walk does (trsm_kernel.h: RowBatch).
// - Left side (LN, LT): a tile of UM rows and UN columns, held as rows of
//   vectors of B (UM and UN multiples of B::width), loaded and stored in
//   B::width x B::width blocks that are transposed, since C is stored by
//   columns (trsm_kernel.h: Batch, one group a call).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace trsm_tiles_detail {

// The GEMM slot of the precision with alpha -1.
inline void slot_sub(std::int64_t m, std::int64_t n, std::int64_t k, const double* a,
                     const double* b, double* c, std::int64_t ldc) {
  kolvane->dgemm_kernel(m, n, k, -1.0, a, b, c, ldc);
}
inline void slot_sub(std::int64_t m, std::int64_t n, std::int64_t k, const float* a,
                     const float* b, float* c, std::int64_t ldc) {
  kolvane->sgemm_kernel(m, n, k, -1.0f, a, b, c, ldc);
}

// Right side: the tiles of V::width rows and UN columns.
template <class V, int UN>
struct right_rows {
  using T = typename V::elem;
  using i64 = std::int64_t;
  static constexpr int H = V::width;
  static constexpr bool enabled = true;

  // C tile t -= A tile t * B for the `tiles` full tiles, through the slot
  // one tile a call, as the walk calls it.
  static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    for (i64 t = 0; t < tiles; ++t) slot_sub(H, UN, depth, a + t * stride, b, c + t * H, ldc);
  }

  // tri_solve<real_elem<T>>::right<Forward>(H, UN, ta, tb, c, ldc): column
  // i (in solve order) x = r_i * c_i, written to ta at depth i and to C,
  // and removed from each later column l by c_l := c_l - x * t_il.
  template <bool Forward>
  static void solve(T* ta, const T* tb, T* c, i64 ldc) {
    typename V::reg col[UN];
#pragma GCC unroll 16
    for (int j = 0; j < UN; ++j) col[j] = V::loadu(c + j * ldc);
#pragma GCC unroll 16
    for (int s = 0; s < UN; ++s) {
      const int i = Forward ? s : UN - 1 - s;
      const T* row = tb + i * UN;
      const auto x = V::mul(V::broadcast(row + i), col[i]);
      V::storeu(ta + i * H, x);
      V::storeu(c + i * ldc, x);
#pragma GCC unroll 16
      for (int l = Forward ? i + 1 : 0; l < (Forward ? UN : i); ++l)
        col[l] = V::sub(col[l], V::mul(x, V::broadcast(row + l)));
    }
  }
};

// Left side: the full UM x UN tiles, rows as vectors of B.
template <class B, int UM, int UN>
struct left_rows {
  using T = typename B::elem;
  using i64 = std::int64_t;
  using reg = typename B::reg;
  static constexpr int L = B::width, NV = UN / L;
  static_assert(UM % L == 0 && UN % L == 0, "tiles of whole blocks");
  static constexpr int groups = 1;

  // One group a call: the walk updates through the slot itself.
  static void run(i64, i64, i64, const T*, const T*, i64, T*, i64) {}

  // tri_solve<real_elem<T>>::left<Forward>(UM, UN, ta, tb, c, ldc): row i
  // (in solve order) x = r_i * c_i, written to tb at depth i and to C, and
  // removed from each later row l by c_l := c_l - x * t_il.
  template <bool Forward>
  static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
    if (h != UM || w != UN) return false;
    reg row[UM][NV];
#pragma GCC unroll 16
    for (int u = 0; u < UM / L; ++u)
#pragma GCC unroll 16
      for (int v = 0; v < NV; ++v) {
        reg blk[L];
#pragma GCC unroll 16
        for (int t = 0; t < L; ++t) blk[t] = B::loadu(c + u * L + (v * L + t) * ldc);
        B::transpose(blk);
#pragma GCC unroll 16
        for (int t = 0; t < L; ++t) row[u * L + t][v] = blk[t];
      }
#pragma GCC unroll 16
    for (int s = 0; s < UM; ++s) {
      const int i = Forward ? s : UM - 1 - s;
      const reg r = B::broadcast(ta + i * UM + i);
#pragma GCC unroll 16
      for (int v = 0; v < NV; ++v) {
        row[i][v] = B::mul(r, row[i][v]);
        B::storeu(tb + i * UN + v * L, row[i][v]);
      }
#pragma GCC unroll 16
      for (int l = Forward ? i + 1 : 0; l < (Forward ? UM : i); ++l) {
        const reg t = B::broadcast(ta + i * UM + l);
#pragma GCC unroll 16
        for (int v = 0; v < NV; ++v) row[l][v] = B::sub(row[l][v], B::mul(row[i][v], t));
      }
    }
#pragma GCC unroll 16
    for (int u = 0; u < UM / L; ++u)
#pragma GCC unroll 16
      for (int v = 0; v < NV; ++v) {
        reg blk[L];
#pragma GCC unroll 16
        for (int t = 0; t < L; ++t) blk[t] = row[u * L + t][v];
        B::transpose(blk);
#pragma GCC unroll 16
        for (int t = 0; t < L; ++t) B::storeu(c + u * L + (v * L + t) * ldc, blk[t]);
      }
    return true;
  }
};

}  // namespace trsm_tiles_detail

// The AVX2 sets' double tiles, 4 x 8 (rows as two 4-lane vectors, columns
// one).
using trsm_left_d4x8 = trsm_tiles_detail::left_rows<simd::avx2<double>, 4, 8>;
using trsm_right_d4x8 = trsm_tiles_detail::right_rows<simd::avx2<double>, 8>;

}  // namespace TESMIRA_KNS
