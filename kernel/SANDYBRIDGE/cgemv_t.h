// The SANDYBRIDGE set's single-complex row forms of gemv, y (n) += alpha
// op(A)^T x (the letters t, c, u and d of kernel/shared/cgemv_4.h), on the
// 256-bit backend without fused operations, bit for bit in the order of the
// scalar row forms of kernel/shared/cgemv_scalar.h (Sub off): per row block
// (the first m - m mod 4 rows, NB at a time) and column, the column's sum
// from +0.0 over the block's rows in order, each product's parts formed
// from rounded products and then added to the sum; one alpha step into y a
// block (through a zero w where y is strided); the last m mod 4 rows' sums
// from their first product, one step more.
//
// Eight or four columns a pass share the loads of x. A register holds the
// sums of four columns, (re, im) of columns 0 and 1 in the lower 128-bit
// half, of columns 2 and 3 in the upper one. Two rows at a time, the 128-bit
// halves of columns 0 and 2 (and of 1 and 3) at those rows are put side by
// side, and one shuffle each gathers a row's four entries as they are (e)
// and with each entry's parts exchanged (h): (ar, ai) and (ai, ar) per
// column. Then, lane by lane, with xr and xi broadcast:
//   a*x        addsub(e*xr, h*xi) = (ar*xr - ai*xi, ai*xr + ar*xi)
//   conj(a)*x  e*(xr, -xr) + h*xi = (ar*xr + ai*xi, ai*(-xr) + ar*xi)
// which are the scalar parts ar xr -/+ ai xi and ar xi +/- ai xr to the
// bit: negating a factor negates the rounded product, and u + (-v) is
// u - v. Each lane adds its part to its sum by itself, rows in order. The
// columns past the last group of four, and the tail rows, go through the
// scalar code itself.
//
// Work buffer: a contiguous copy of the block's x when incx != 1 (min(m4,
// NB) complex values), as the scalar row forms; m < 4 touches none.
#pragma once
#include <cstdint>

#include "kernel/shared/cgemv_scalar.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace sandybridge {

using i64 = std::int64_t;

// The imaginary lanes, whose xr is negated in conj(a)*x.
alignas(32) inline constexpr float kNegIm[8] = {0.0f, -0.0f, 0.0f, -0.0f,
                                                0.0f, -0.0f, 0.0f, -0.0f};

// The sums over `rows` rows (a multiple of 2) of the K = 4 or 8 columns at
// c[0..K) (each at the block's first row) with the contiguous x, from +0.0:
// column k's real part to s[2k], its imaginary part to s[2k + 1].
template <class V, int K, bool ConjA>
inline void column_sums(i64 rows, const float* const* c, const float* x, float* s) {
  using R = typename V::reg;
  using H = typename V::half;
  constexpr int G = K / 4;
  const R neg = V::load(kNegIm);
  R acc[G];
  for (int g = 0; g < G; ++g) acc[g] = V::zero();
  for (i64 i = 0; i < rows; i += 2) {
    // The factors of rows i and i + 1.
    R fr[2], fi[2];
    for (int r = 0; r < 2; ++r) {
      const R br = V::broadcast(x + 2 * (i + r));
      fr[r] = ConjA ? V::xor_(br, neg) : br;
      fi[r] = V::broadcast(x + 2 * (i + r) + 1);
    }
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g) {
      const float* const* cg = c + 4 * g;
      // Rows i and i + 1 of columns 0 and 2, and of columns 1 and 3.
      const R u0 = V::combine(H::loadu(cg[0] + 2 * i), H::loadu(cg[2] + 2 * i));
      const R u1 = V::combine(H::loadu(cg[1] + 2 * i), H::loadu(cg[3] + 2 * i));
      for (int r = 0; r < 2; ++r) {
        // Row i + r: its entries (e) and their parts exchanged (h).
        const R e = r ? V::template shuffle<0xEE>(u0, u1) : V::template shuffle<0x44>(u0, u1);
        const R h = r ? V::template shuffle<0xBB>(u0, u1) : V::template shuffle<0x11>(u0, u1);
        const R p = ConjA ? V::add(V::mul(e, fr[r]), V::mul(h, fi[r]))
                          : V::addsub(V::mul(e, fr[r]), V::mul(h, fi[r]));
        acc[g] = V::add(acc[g], p);
      }
    }
  }
  for (int g = 0; g < G; ++g) V::storeu(s + 8 * g, acc[g]);
}

template <class V, i64 NB, bool ConjA, bool ConjS>
inline int cgemv_t(i64 m, i64 n, i64, float ar, float ai, const float* a, i64 lda,
                   const float* x, i64 incx, float* y, i64 incy, float* buffer) {
  static_assert(NB % 4 == 0, "blocks of whole row groups");
  if (m <= 0 || n <= 0) return 0;
  const i64 m4 = m & ~i64(3);
  cgemv_scalar::cgemv_blocks<NB>(m, [&](i64 r0, i64 rows) {
    const float* xv = cgemv_scalar::block_x(rows, x + 2 * r0 * incx, incx, buffer);
    auto group = [&]<int K>(i64 j) {
      const float* c[K];
      for (int k = 0; k < K; ++k) c[k] = a + 2 * (r0 + (j + k) * lda);
      float s[2 * K];
      column_sums<V, K, ConjA>(rows, c, xv, s);
      for (int k = 0; k < K; ++k)
        cgemv_scalar::put_sum<ConjS, false>(y + 2 * (j + k) * incy, incy, ar, ai, s[2 * k],
                                            s[2 * k + 1]);
    };
    i64 j = 0;
    for (; j + 8 <= n; j += 8) group.template operator()<8>(j);
    if (j + 4 <= n) group.template operator()<4>(j), j += 4;
    // The last n mod 4 columns over this block: one block of the scalar
    // code, x contiguous (its buffer unused).
    if (j < n)
      cgemv_scalar::cgemv_t<float, NB, ConjA, ConjS, false>(
          rows, n - j, 0, ar, ai, a + 2 * (r0 + j * lda), lda, xv, 1, y + 2 * j * incy, incy,
          nullptr);
  });
  // The tail rows: fewer than four, so the scalar code forms no block.
  if (m4 < m)
    cgemv_scalar::cgemv_t<float, NB, ConjA, ConjS, false>(m - m4, n, 0, ar, ai, a + 2 * m4, lda,
                                                          x + 2 * m4 * incx, incx, y, incy,
                                                          buffer);
  return 0;
}

}  // namespace sandybridge
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
