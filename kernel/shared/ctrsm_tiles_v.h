// Register solves of the full tiles of the complex TRSM kernels of the AVX2
// sets (HASWELL and ZEN), for the walk of kernel/shared/trsm_kernel.h: the
// tile is loaded once, solved in vector registers (complex values as lane
// pairs) and stored once, where tri_solve<cplx_elem<T>> works element by
// element through memory. Every element sees tri_solve's operations in the
// same order: x = r * c as cplx_elem's mul (each product rounded, then
// their difference and sum) and c - x * t as its sub_mul (the product so,
// then the subtraction); the GEMM updates still go through the slot.
//
// - Left side (LN, LT and the conjugating LR, LC; trsm_kernel.h's Batch of
//   one group): a full tile of MR rows and 2 columns, a row a register of
//   the two columns' values.
// - Right side (RN, RT, RR, RC; its RowBatch): a full tile's columns, MR
//   rows each in 2 MR / width registers; the updates tile by tile through
//   the slot, as the walk makes them.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
namespace ctrsm_tiles_detail {

using i64 = std::int64_t;

// p * q in every lane pair q of the register, or conj(p) * q: (pr qr - pi
// qi, pr qi + pi qr), each product rounded.
template <class V, bool Conj>
__attribute__((always_inline)) inline typename V::reg times(typename V::reg q,
                                                            const typename V::elem* p) {
  const typename V::elem pr = p[0], pi = Conj ? -p[1] : p[1];
  return V::addsub(V::mul(V::set1(pr), q), V::mul(V::set1(pi), V::swap_pairs(q)));
}

// Left side, V holding two complex values.
template <class V, int MR, bool Conj>
struct left_tile {
  using T = typename V::elem;
  using R = typename V::reg;
  using H = typename V::half;  // one complex value
  static_assert(V::width == 4, "two complex values a register");
  static constexpr int groups = 1;

  template <class U>
  static void run(i64, i64, i64, const U*, const U*, i64, U*, i64) {}

  // tri_solve<cplx_elem<T>, Conj>::left<Forward>(MR, 2, ta, tb, c, ldc).
  template <bool Forward>
  static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
    if (h != MR || w != 2) return false;
    R row[MR];
#pragma GCC unroll 8
    for (int i = 0; i < MR; ++i)
      row[i] = V::combine(H::loadu(c + 2 * i), H::loadu(c + 2 * (i + ldc)));
#pragma GCC unroll 8
    for (int s = 0; s < MR; ++s) {
      const int i = Forward ? s : MR - 1 - s;
      row[i] = times<V, Conj>(row[i], ta + 2 * (i * MR + i));
      V::storeu(tb + 4 * i, row[i]);
      H::storeu(c + 2 * i, V::lo(row[i]));
      H::storeu(c + 2 * (i + ldc), V::hi(row[i]));
#pragma GCC unroll 8
      for (int l = Forward ? i + 1 : 0; l < (Forward ? MR : i); ++l)
        row[l] = V::sub(row[l], times<V, Conj>(row[i], ta + 2 * (i * MR + l)));
    }
    return true;
  }
};

// Right side: the full MR x 2 tiles, a column in NV registers of V.
template <class V, int MR, bool Conj>
struct right_tiles {
  using T = typename V::elem;
  using R = typename V::reg;
  static constexpr int W = V::width, NV = 2 * MR / W;
  static_assert(2 * MR % W == 0, "tile columns of whole registers");
  static constexpr bool enabled = true;

  // C tile t -= A tile t * B through the slot, one tile a call.
  static void update(i64 tiles, i64 depth, const T* a, i64 stride, const T* b, T* c, i64 ldc) {
    for (i64 t = 0; t < tiles; ++t)
      tri_gemm_sub<cplx_elem<T>, false, Conj>::run(MR, 2, depth, a + t * stride, b,
                                                   c + 2 * t * MR, ldc);
  }

  // tri_solve<cplx_elem<T>, Conj>::right<Forward>(MR, 2, ta, tb, c, ldc).
  template <bool Forward>
  static void solve(T* ta, const T* tb, T* c, i64 ldc) {
    R col[2][NV];
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j)
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) col[j][v] = V::loadu(c + 2 * j * ldc + v * W);
#pragma GCC unroll 2
    for (int s = 0; s < 2; ++s) {
      const int i = Forward ? s : 1 - s;
#pragma GCC unroll 4
      for (int v = 0; v < NV; ++v) {
        col[i][v] = times<V, Conj>(col[i][v], tb + 2 * (i * 2 + i));
        V::storeu(ta + 2 * i * MR + v * W, col[i][v]);
        V::storeu(c + 2 * i * ldc + v * W, col[i][v]);
      }
      const int l = 1 - i;
      if (Forward ? l > i : l < i)
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
          col[l][v] = V::sub(col[l][v], times<V, Conj>(col[i][v], tb + 2 * (i * 2 + l)));
    }
  }
};

}  // namespace ctrsm_tiles_detail

// The AVX2 sets' complex tiles: single 8 x 2, double 4 x 2; the left rows
// two complex values a register (128-bit single, 256-bit double), the
// right columns in 256-bit registers.
template <bool Conj>
using ctrsm_left_c8x2 = ctrsm_tiles_detail::left_tile<simd::fma3_128<float>, 8, Conj>;
template <bool Conj>
using ctrsm_left_z4x2 = ctrsm_tiles_detail::left_tile<simd::avx2<double>, 4, Conj>;
template <bool Conj>
using ctrsm_right_c8x2 = ctrsm_tiles_detail::right_tiles<simd::avx2<float>, 8, Conj>;
template <bool Conj>
using ctrsm_right_z4x2 = ctrsm_tiles_detail::right_tiles<simd::avx2<double>, 4, Conj>;

}  // namespace TESMIRA_KNS
