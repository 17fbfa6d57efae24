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
// - Left side (LN, LT): the double 4 x 8 tiles from their update to their
//   solution, 4 x 12 at a time where a batch has three groups, held as rows
//   of vectors (4 x 4 blocks of C transposed in and out, since C is stored
//   by columns; trsm_kernel.h: Batch).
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

  // Every full tile of the group, two at a time: each column's solve waits
  // on the one before it, and the two tiles' chains are independent, so
  // they fill each other's waits. Each element sees solve()'s operations.
  template <bool Forward>
  static void solve_tiles(i64 tiles, T* ta, i64 stride, const T* tb, T* c, i64 ldc) {
    i64 t = 0;
    for (; t + 2 <= tiles; t += 2) {
      T* const s[2] = {ta + t * stride, ta + (t + 1) * stride};
      solve_rows<Forward, 2>(s, tb, c + t * H, ldc);
    }
    if (t < tiles) solve<Forward>(ta + t * stride, tb, c + t * H, ldc);
  }

  // tri_solve<real_elem<T>>::right<Forward>(H, UN, ta, tb, c, ldc): column
  // i (in solve order) x = r_i * c_i, written to ta at depth i and to C,
  // and removed from each later column l by c_l := c_l - x * t_il.
  template <bool Forward>
  static void solve(T* ta, const T* tb, T* c, i64 ldc) {
    T* const s[1] = {ta};
    solve_rows<Forward, 1>(s, tb, c, ldc);
  }

  // That solve on N tiles H rows apart in C at once, tile n's solution to
  // ta[n].
  template <bool Forward, int N>
  static void solve_rows(T* const (&ta)[N], const T* tb, T* c, i64 ldc) {
    typename V::reg col[N][UN];
#pragma GCC unroll 16
    for (int j = 0; j < UN; ++j)
      for (int n = 0; n < N; ++n) col[n][j] = V::loadu(c + n * H + j * ldc);
#pragma GCC unroll 16
    for (int s = 0; s < UN; ++s) {
      const int i = Forward ? s : UN - 1 - s;
      const T* row = tb + i * UN;
      const auto r = V::broadcast(row + i);
      typename V::reg x[N];
      for (int n = 0; n < N; ++n) {
        x[n] = V::mul(r, col[n][i]);
        V::storeu(ta[n] + i * H, x[n]);
        V::storeu(c + n * H + i * ldc, x[n]);
      }
#pragma GCC unroll 16
      for (int l = Forward ? i + 1 : 0; l < (Forward ? UN : i); ++l) {
        const auto tl = V::broadcast(row + l);
        for (int n = 0; n < N; ++n) col[n][l] = V::sub(col[n][l], V::mul(x[n], tl));
      }
    }
  }
};

// The double 4 x 8 left tiles (trsm_kernel.h: Batch, three groups a
// batch). The full tiles of a batch's groups go from their update to their
// solution in registers (update_solve); the row tails are updated through
// the slot group by group and solved by the walk.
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

  // The tile's sums over `depth` steps into sum (4 rows of NV vectors):
  // out of line and apart from the solve, so that the depth loop keeps its
  // twelve sums and B's three vectors in registers (with the solve's rows
  // in the same function GCC spilled three sums in the loop).
  template <int NV>
  __attribute__((noinline)) static void block_sums(i64 depth, const double* a, const double* q0,
                                                   const double* q1, const double* q2,
                                                   reg (&sum)[4][NV]) {
    reg s00 = V::zero(), s01 = s00, s02 = s00, s10 = s00, s11 = s00, s12 = s00, s20 = s00,
        s21 = s00, s22 = s00, s30 = s00, s31 = s00, s32 = s00;
    // Step kk: the first step's product (First) or a fused multiply-add.
    auto at = [&]<bool First>(i64 kk) __attribute__((always_inline)) {
      const reg b0 = V::loadu(q0 + kk * 8), b1 = V::loadu(q1 + kk * 8),
                b2 = V::loadu(q2 + kk * 8);
      auto row = [&](int i, reg& r0, reg& r1, reg& r2) __attribute__((always_inline)) {
        const reg x = V::broadcast(a + kk * 4 + i);
        r0 = First ? V::mul(x, b0) : V::fma(x, b0, r0);
        r1 = First ? V::mul(x, b1) : V::fma(x, b1, r1);
        if constexpr (NV == 3) r2 = First ? V::mul(x, b2) : V::fma(x, b2, r2);
      };
      row(0, s00, s01, s02);
      row(1, s10, s11, s12);
      row(2, s20, s21, s22);
      row(3, s30, s31, s32);
    };
    i64 kk = 0;
    if (depth >= 8) {
      at.template operator()<true>(0);
      kk = 1;
    }
    for (; kk + 4 <= depth; kk += 4) {
      simd::prefetch(a + kk * 4 + 80);
      simd::prefetch(a + kk * 4 + 88);
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) at.template operator()<false>(kk + t);
    }
    for (; kk < depth; ++kk) at.template operator()<false>(kk);
    const reg all[4][3] = {{s00, s01, s02}, {s10, s11, s12}, {s20, s21, s22}, {s30, s31, s32}};
    for (int i = 0; i < 4; ++i)
      for (int v = 0; v < NV; ++v) sum[i][v] = all[i][v];
  }

  // A full tile of 4 rows and NV x 4 columns from the update to the
  // solution, in registers: the slot's sums (the first step's product when
  // the depth is 8 or more, else +0 and a fused multiply-add; then a fused
  // multiply-add a step) held as rows of NV vectors of columns (NV B
  // vectors and four A values a step, 4 x NV independent sums), C loaded and
  // transposed into rows, C + (-1) * sum, then tri_solve<real_elem<double>>::
  // left's steps on those rows (row i in solve order: x = r_i * c_i, to the
  // packed rows and C, removed from each later row l by c_l := c_l - x *
  // t_il), transposed back into C. The tile's C is so read and written once,
  // where the update and the solve each read and wrote it. Each column's
  // operations are those of its own group's 4 x 8 tile, so the columns may
  // be taken from several groups: vector v of B lies at bq[v] (8 values a
  // depth), of the packed rows at tq[v] (8 values a row); C's columns
  // follow one another from c.
  template <bool Forward, int NV>
  static void block_tile(i64 depth, const double* a, const double* const* bq, const double* ta,
                         double* const* tq, double* c, i64 ldc) {
    static_assert(NV == 2 || NV == 3);
#pragma GCC unroll 12
    for (int j = 0; j < 4 * NV; ++j) simd::prefetch(c + j * ldc);
    reg s[4][NV];
    if (depth > 0) block_sums<NV>(depth, a, bq[0], bq[1], bq[NV - 1], s);
    // C's rows, less the sums where there was an update.
    const reg minus = V::set1(-1.0);
    reg row[4][NV];
#pragma GCC unroll 3
    for (int v = 0; v < NV; ++v) {
      reg blk[4];
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) blk[t] = V::loadu(c + (v * 4 + t) * ldc);
      V::transpose(blk);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
        row[i][v] = depth > 0 ? V::add(blk[i], V::mul(s[i][v], minus)) : blk[i];
    }
#pragma GCC unroll 4
    for (int st = 0; st < 4; ++st) {
      const int i = Forward ? st : 3 - st;
      const reg r = V::broadcast(ta + i * 4 + i);
#pragma GCC unroll 3
      for (int v = 0; v < NV; ++v) {
        row[i][v] = V::mul(r, row[i][v]);
        V::storeu(tq[v] + i * 8, row[i][v]);
      }
#pragma GCC unroll 4
      for (int l = Forward ? i + 1 : 0; l < (Forward ? 4 : i); ++l) {
        const reg t = V::broadcast(ta + i * 4 + l);
#pragma GCC unroll 3
        for (int v = 0; v < NV; ++v) row[l][v] = V::sub(row[l][v], V::mul(row[i][v], t));
      }
    }
#pragma GCC unroll 3
    for (int v = 0; v < NV; ++v) {
      reg blk[4];
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) blk[t] = row[t][v];
      V::transpose(blk);
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) V::storeu(c + (v * 4 + t) * ldc, blk[t]);
    }
  }

  // Every group's full tile of a batch (trsm_kernel.h: update_solve). A
  // batch of three groups goes as two tiles of 12 columns (the second
  // group split between them): twelve independent sums keep both fused
  // multiply-add pipes busy, where a group's eight sums waited on their
  // own latency. Fewer groups go one 8-column tile each.
  template <bool Forward>
  static bool update_solve(i64 groups, i64 depth, const double* a, const double* b,
                           const double* ta, double* tb, i64 stride, double* c, i64 ldc) {
    if (groups == 3) {
      for (int h = 0; h < 2; ++h) {
        const double* bq[3];
        double* tq[3];
        for (int v = 0; v < 3; ++v) {
          const int col = 12 * h + 4 * v;
          bq[v] = b + (col / 8) * stride + col % 8;
          tq[v] = tb + (col / 8) * stride + col % 8;
        }
        block_tile<Forward, 3>(depth, a, bq, ta, tq, c + 12 * h * ldc, ldc);
      }
      return true;
    }
    for (i64 g = 0; g < groups; ++g) {
      const double* bq[2] = {b + g * stride, b + g * stride + 4};
      double* tq[2] = {tb + g * stride, tb + g * stride + 4};
      block_tile<Forward, 2>(depth, a, bq, ta, tq, c + g * 8 * ldc, ldc);
    }
    return true;
  }
};

}  // namespace trsm_tiles_detail

// The AVX2 sets' double tiles, 4 x 8 (rows as two 4-lane vectors, columns
// one).
using trsm_left_d4x8 = trsm_tiles_detail::left_d4x8_groups;
using trsm_right_d4x8 = trsm_tiles_detail::right_rows<simd::avx2<double>, 8>;

}  // namespace TESMIRA_KNS
