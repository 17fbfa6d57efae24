// Register solves of the full tiles of the complex TRSM kernels of the AVX2
// sets (HASWELL and ZEN), for the walk of kernel/shared/trsm_kernel.h: the
// tile is loaded once, solved in vector registers (complex values as lane
// pairs) and stored once, where tri_solve<cplx_elem<T>> works element by
// element through memory. Every element sees tri_solve's operations in the
// same order: x = r * c as cplx_elem's mul (each product rounded, then
// their difference and sum) and c - x * t as its sub_mul (the product so,
// then the subtraction).
//
// - Left side (LN, LT and the conjugating LR, LC; trsm_kernel.h's Batch):
//   a full tile of MR rows and 2 columns, a row a register of the two
//   columns' values. left_tile alone updates one group a slot call;
//   left_batch takes the updates of several groups a call of the set's GEMM
//   engine (ctrsm_update, kernel/shared/ctrsm_update.h: the slot's results).
// The right side's tiles (RN, RT, RR, RC) are ctrsm_rows' of
// kernel/shared/ctrsm_update.h: several row tiles a call of the engine, each
// full tile solved a column in 2 MR / width registers.
#pragma once
#include <cstdint>

#include "kernel/shared/ctrsm_update.h"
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

// Left side: the GEMM updates of Upd (a ctrsm_update: several column groups
// a call of the set's engine, the slot's results), the full tiles solved by
// Tile (left_tile) one group at a time, the tails by tri_solve.
template <class Upd, class Tile>
struct left_batch : Upd {
  template <bool Forward, class T>
  static bool solve(i64 h, i64 w, const T* ta, T* tb, T* c, i64 ldc) {
    return Tile::template solve<Forward>(h, w, ta, tb, c, ldc);
  }
};

}  // namespace ctrsm_tiles_detail

// The AVX2 sets' complex left tiles: single 8 x 2, double 4 x 2, the rows
// two complex values a register (128-bit single, 256-bit double).
template <bool Conj>
using ctrsm_left_c8x2 = ctrsm_tiles_detail::left_tile<simd::fma3_128<float>, 8, Conj>;
template <bool Conj>
using ctrsm_left_z4x2 = ctrsm_tiles_detail::left_tile<simd::avx2<double>, 4, Conj>;
// A left tile with the updates of Upd.
template <class Upd, class Tile>
using ctrsm_left_batch = ctrsm_tiles_detail::left_batch<Upd, Tile>;

}  // namespace TESMIRA_KNS
