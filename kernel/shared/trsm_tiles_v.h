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
// - Left side (LN, LT): the double 4 x 8 tile from its update to its
//   solution, held as rows of vectors (4 x 4 blocks of C transposed in and
//   out, since C is stored by columns; trsm_kernel.h: Batch).
#pragma once
#include <cstdint>
#include <type_traits>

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

  // Three tiles' columns C0 .. C0 + 3 at once (12 independent sums), each
  // element summed as the slot's H x UN tile sums it: the first step's
  // product when the depth is 8 or more, else +0 and a fused multiply-add,
  // then a fused multiply-add a step, and C + (-1) * sum.
  template <int C0>
  static void three_tiles(i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    using reg = typename V::reg;
    reg acc[3][4];
    i64 kk = 0;
    if (depth >= 8) {
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        const reg bq = V::broadcast(b + C0 + q);
        for (int r = 0; r < 3; ++r) acc[r][q] = V::mul(V::loadu(a + r * stride), bq);
      }
      kk = 1;
    } else {
      for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 4; ++q) acc[r][q] = V::zero();
    }
#pragma GCC unroll 2
    for (; kk < depth; ++kk) {
      reg av[3];
      for (int r = 0; r < 3; ++r) av[r] = V::loadu(a + r * stride + kk * H);
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        const reg bq = V::broadcast(b + kk * UN + C0 + q);
        for (int r = 0; r < 3; ++r) acc[r][q] = V::fma(av[r], bq, acc[r][q]);
      }
    }
    const reg minus = V::set1(T(-1));
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 4; ++q) {
        T* cc = c + r * H + (C0 + q) * ldc;
        V::storeu(cc, V::add(V::loadu(cc), V::mul(acc[r][q], minus)));
      }
  }

  // C tile t -= A tile t * B for the `tiles` full tiles: the results of the
  // slot one tile a call, as the walk calls it; the 4 x 8 double tiles three
  // at a time in registers, the rest through the slot.
  static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    i64 t = 0;
    if constexpr (std::is_same_v<T, double> && H == 4 && UN == 8)
      for (; t + 3 <= tiles; t += 3) {
        three_tiles<0>(depth, a + t * stride, stride, b, c + t * H, ldc);
        three_tiles<4>(depth, a + t * stride, stride, b, c + t * H, ldc);
      }
    for (; t < tiles; ++t) slot_sub(H, UN, depth, a + t * stride, b, c + t * H, ldc);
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

// The double 4 x 8 left tiles (trsm_kernel.h: Batch, three groups a
// batch). Each full tile of a group goes from its update to its solution in
// one call (update_solve); the row tails are updated through the slot group
// by group and solved by the walk.
struct left_d4x8_groups {
  using V = simd::avx2<double>;
  using reg = V::reg;
  using i64 = std::int64_t;
  static constexpr int groups = 3;

  // C (h x n, n = 8 x the groups) -= A * B for the row tails, the groups'
  // panels `stride` apart.
  static void run(i64 h, i64 n, i64 depth, const double* a, const double* b, i64 stride,
                  double* c, i64 ldc) {
    for (i64 g = 0; g < n / 8; ++g)
      slot_sub(h, 8, depth, a, b + g * stride, c + g * 8 * ldc, ldc);
  }
  template <bool Forward>
  static bool solve(i64, i64, const double*, double*, double*, i64) {
    return false;
  }

  // One group's full tile from the update to the solution, in registers:
  // the slot's 4 x 8 sums (the first step's product when the depth is 8 or
  // more, else +0 and a fused multiply-add; then a fused multiply-add a
  // step) held as rows of two vectors of columns (two B vectors and four A
  // values a step, 8 independent sums), C loaded and transposed into rows,
  // C + (-1) * sum, then tri_solve<real_elem<double>>::left's steps on
  // those rows (row i in solve order: x = r_i * c_i, to tb and C, removed
  // from each later row l by c_l := c_l - x * t_il), transposed back into
  // C. The tile's C is so read and written once, where the update and the
  // solve each read and wrote it.
  template <bool Forward>
  static void group_tile(i64 depth, const double* a, const double* b, const double* ta,
                         double* tb, double* c, i64 ldc) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) simd::prefetch(c + j * ldc);
    reg s00 = V::zero(), s01 = s00, s10 = s00, s11 = s00, s20 = s00, s21 = s00, s30 = s00,
        s31 = s00;
    if (depth > 0) {
      i64 kk = 0;
      if (depth >= 8) {
        const reg b0 = V::loadu(b), b1 = V::loadu(b + 4);
        reg x = V::broadcast(a);
        s00 = V::mul(x, b0), s01 = V::mul(x, b1);
        x = V::broadcast(a + 1);
        s10 = V::mul(x, b0), s11 = V::mul(x, b1);
        x = V::broadcast(a + 2);
        s20 = V::mul(x, b0), s21 = V::mul(x, b1);
        x = V::broadcast(a + 3);
        s30 = V::mul(x, b0), s31 = V::mul(x, b1);
        kk = 1;
      }
      auto step = [&](i64 t) __attribute__((always_inline)) {
        const reg b0 = V::loadu(b + t * 8), b1 = V::loadu(b + t * 8 + 4);
        reg x = V::broadcast(a + t * 4);
        s00 = V::fma(x, b0, s00), s01 = V::fma(x, b1, s01);
        x = V::broadcast(a + t * 4 + 1);
        s10 = V::fma(x, b0, s10), s11 = V::fma(x, b1, s11);
        x = V::broadcast(a + t * 4 + 2);
        s20 = V::fma(x, b0, s20), s21 = V::fma(x, b1, s21);
        x = V::broadcast(a + t * 4 + 3);
        s30 = V::fma(x, b0, s30), s31 = V::fma(x, b1, s31);
      };
      for (; kk + 4 <= depth; kk += 4) {
        simd::prefetch(a + kk * 4 + 80);
        simd::prefetch(a + kk * 4 + 88);
        step(kk), step(kk + 1), step(kk + 2), step(kk + 3);
      }
      for (; kk < depth; ++kk) step(kk);
    }
    // C's rows, less the sums where there was an update.
    const reg minus = V::set1(-1.0);
    const reg sum[4][2] = {{s00, s01}, {s10, s11}, {s20, s21}, {s30, s31}};
    reg row[4][2];
#pragma GCC unroll 2
    for (int v = 0; v < 2; ++v) {
      reg blk[4];
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) blk[t] = V::loadu(c + (v * 4 + t) * ldc);
      V::transpose(blk);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
        row[i][v] = depth > 0 ? V::add(blk[i], V::mul(sum[i][v], minus)) : blk[i];
    }
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      const int i = Forward ? s : 3 - s;
      const reg r = V::broadcast(ta + i * 4 + i);
#pragma GCC unroll 2
      for (int v = 0; v < 2; ++v) {
        row[i][v] = V::mul(r, row[i][v]);
        V::storeu(tb + i * 8 + v * 4, row[i][v]);
      }
#pragma GCC unroll 4
      for (int l = Forward ? i + 1 : 0; l < (Forward ? 4 : i); ++l) {
        const reg t = V::broadcast(ta + i * 4 + l);
#pragma GCC unroll 2
        for (int v = 0; v < 2; ++v) row[l][v] = V::sub(row[l][v], V::mul(row[i][v], t));
      }
    }
#pragma GCC unroll 2
    for (int v = 0; v < 2; ++v) {
      reg blk[4];
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) blk[t] = row[t][v];
      V::transpose(blk);
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) V::storeu(c + (v * 4 + t) * ldc, blk[t]);
    }
  }

  // Every group's full tile of a batch, one after another (trsm_kernel.h:
  // update_solve).
  template <bool Forward>
  static bool update_solve(i64 groups, i64 depth, const double* a, const double* b,
                           const double* ta, double* tb, i64 stride, double* c, i64 ldc) {
    for (i64 g = 0; g < groups; ++g)
      group_tile<Forward>(depth, a, b + g * stride, ta, tb + g * stride, c + g * 8 * ldc, ldc);
    return true;
  }
};

}  // namespace trsm_tiles_detail

// The AVX2 sets' double tiles, 4 x 8 (rows as two 4-lane vectors, columns
// one).
using trsm_left_d4x8 = trsm_tiles_detail::left_d4x8_groups;
using trsm_right_d4x8 = trsm_tiles_detail::right_rows<simd::avx2<double>, 8>;

}  // namespace TESMIRA_KNS
