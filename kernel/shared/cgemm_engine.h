// The complex GEMM micro-kernel: C(0..m-1, 0..n-1) += alpha * op(PA) * op(PB)
// over packed panels of interleaved (re, im) pairs (PA: panels of MR rows,
// then row tails of MR/2, ..., 1; PB: panels of 2 columns, then one of 1;
// both of depth k), for either precision over a vector backend V of 256
// bits with FMA3 (4 single or 2 double complex values a register).
//
// Letter (bit 0 conjugates A, bit 1 conjugates B): n 0, l 1, r 2, b 3.
//
// Columns go in groups of 6 (three 2-column panels read together) while 6
// remain, then one group of 4, of 2 (as 4 or 5, or 2 or 3 remain) and of 1.
// Rows go in tiles of MR while MR remain, then MR/2, ..., 1 by the bits of
// what is left. Every element keeps its own sums over the depth, each step
// in increasing kk, in one order whatever tile it falls in (vector lanes or,
// for a single row of floats, scalar code), so an element's bits never
// depend on its place in the call's row and column ranges, nor on how a
// caller or the threads split C: a pair (e, o) from +0, two fused
// operations a step with the packed a = (ar, ai) and b = (br, bi): n and
// b: e <- ar*br - e, o <- ai*br + o, then e <- ai*bi - e, o <- ar*bi + o
// (the even lane changes sign at each operation); l and r, the mirror:
// e <- ar*br + e, o <- ai*br - o, then e <- ai*bi + e, o <- ar*bi - o.
//
// Then n and b end with (e, o) = (-Re S, Im S), S = sum a*b; l and r
// with (Re T, -Im T), T = sum a*conj(b). The value added is alpha * U with
// U = (-e, o) for n, (-e, -o) for b, (e, -o) for r, (e, o) for l (exact
// sign changes), by two fused multiply-adds a part:
//   n, r: re = (Cr + ar*Ur) - ai*Ui, im = (Ci + ar*Ui) + ai*Ur
//   l, b: re = (Cr - ai*Ui) + ar*Ur, im = (Ci + ai*Ur) + ar*Ui
// m, n or k zero, or alpha equal to (0, 0) (either zero sign; a NaN part
// is not zero), return before anything is read.
#pragma once
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_CENGINE_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace cgemm_engine {

using i64 = std::int64_t;

// Scalar forms of the lane operations, one rounding each.
template <class T> TK_CENGINE_INLINE T fma1(T a, T b, T c) { return simd::fma_scalar(a, b, c); }

template <class V, int MR, int Letter>
struct engine {
  using T = typename V::elem;
  static constexpr bool mirror = Letter == 1 || Letter == 2;
  static constexpr bool alpha_i_first = Letter == 1 || Letter == 3;
  // U = (sr * e, si * o).
  static constexpr T sr = (Letter == 0 || Letter == 3) ? T(-1) : T(1);
  static constexpr T si = (Letter == 2 || Letter == 3) ? T(-1) : T(1);

  // The update multipliers, per lane pair: ar_v on (e, o), ai_v on (o, e).
  struct coef {
    T ar[2], ai[2];
  };

  // Column j of the group at depth kk: panel j / 2 (2k pairs apart), pair
  // j % 2, PS pairs a step (2, or 1 for the last single column).
  template <int PS>
  TK_CENGINE_INLINE static const T* bat(const T* b0, i64 k, int j, i64 kk) {
    return b0 + 2 * ((j / 2) * 2 * k + kk * PS + j % 2);
  }

  // The update of C(0..h-1) of one column from its (e, o) pairs in v.
  template <class B>
  TK_CENGINE_INLINE static void update(T* cc, typename B::reg v, typename B::reg far,
                                       typename B::reg fai) {
    const typename B::reg sw = B::swap_pairs(v);
    typename B::reg x = B::loadu(cc);
    if constexpr (alpha_i_first) {
      x = B::fma(fai, sw, x);
      x = B::fma(far, v, x);
    } else {
      x = B::fma(far, v, x);
      x = B::fma(fai, sw, x);
    }
    B::storeu(cc, x);
  }

  template <class B>
  TK_CENGINE_INLINE static typename B::reg pattern(const T (&p)[2]) {
    alignas(64) T lanes[B::width];
    for (int l = 0; l < B::width; ++l) lanes[l] = p[l & 1];
    return B::loadu(lanes);
  }

  // An H x W tile on backend B (H a multiple of its pairs per register).
  template <class B, int H, int W, int PS>
  TK_CENGINE_INLINE static void tile(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                     const coef& cf) {
    using R = typename B::reg;
    constexpr int CPR = B::width / 2;  // complex values a register
    constexpr int NA = H / CPR;
    const R far = pattern<B>(cf.ar), fai = pattern<B>(cf.ai);
    // C arrives while the depth loop runs.
    for (int j = 0; j < W; ++j) {
      simd::prefetch(c + 2 * j * ldc);
      simd::prefetch(c + 2 * (j * ldc + H) - 1);
    }
    R acc[W][NA];
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) acc[j][u] = B::zero();
#pragma GCC unroll 4
    for (i64 kk = 0; kk < k; ++kk) {
      const T* ak = a + kk * H * 2;
      simd::prefetch(reinterpret_cast<const char*>(ak) + 512);
      R av[NA];
      for (int u = 0; u < NA; ++u) av[u] = B::loadu(ak + u * CPR * 2);
      for (int j = 0; j < W; ++j) {
        const R br = B::broadcast(bat<PS>(b0, k, j, kk));
        for (int u = 0; u < NA; ++u)
          acc[j][u] = mirror ? B::fmsubadd(av[u], br, acc[j][u]) : B::fmaddsub(av[u], br, acc[j][u]);
      }
      for (int u = 0; u < NA; ++u) av[u] = B::swap_pairs(av[u]);
      for (int j = 0; j < W; ++j) {
        const R bi = B::broadcast(bat<PS>(b0, k, j, kk) + 1);
        for (int u = 0; u < NA; ++u)
          acc[j][u] = mirror ? B::fmsubadd(av[u], bi, acc[j][u]) : B::fmaddsub(av[u], bi, acc[j][u]);
      }
    }
    for (int j = 0; j < W; ++j)
      for (int u = 0; u < NA; ++u) update<B>(c + (u * CPR + j * ldc) * 2, acc[j][u], far, fai);
  }

  // a*b - c and a*b + c with one rounding, as the even and odd lanes of the
  // vector step. The sum goes through an empty asm first: the compiler may
  // otherwise rewrite -fma(x, y, z) as fma(-x, y, -z), which differs in the
  // sign of an exact zero.
  TK_CENGINE_INLINE static T fms1(T a, T b, T c) {
    asm("" : "+x"(c));
    return fma1(a, b, -c);
  }

  // A single row in scalar code, for widths below a register: the lane
  // operations of the vector tiles one element at a time.
  template <int W, int PS>
  TK_CENGINE_INLINE static void row1(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                     const coef& cf) {
    for (int j = 0; j < W; ++j) {
      T e = 0, o = 0;
      for (i64 kk = 0; kk < k; ++kk) {
        const T ar = a[2 * kk], ai = a[2 * kk + 1];
        const T* b = bat<PS>(b0, k, j, kk);
        if constexpr (mirror) {
          e = fma1(ar, b[0], e), o = fms1(ai, b[0], o);
          e = fma1(ai, b[1], e), o = fms1(ar, b[1], o);
        } else {
          e = fms1(ar, b[0], e), o = fma1(ai, b[0], o);
          e = fms1(ai, b[1], e), o = fma1(ar, b[1], o);
        }
      }
      T* cc = c + 2 * j * ldc;
      T re = cc[0], im = cc[1];
      if constexpr (alpha_i_first) {
        re = fma1(cf.ai[0], o, re);
        im = fma1(cf.ai[1], e, im);
        re = fma1(cf.ar[0], e, re);
        im = fma1(cf.ar[1], o, im);
      } else {
        re = fma1(cf.ar[0], e, re);
        im = fma1(cf.ar[1], o, im);
        re = fma1(cf.ai[0], o, re);
        im = fma1(cf.ai[1], e, im);
      }
      cc[0] = re;
      cc[1] = im;
    }
  }

  // Picks the backend for an H-row tile: the widest whose register holds no
  // more than H pairs.
  template <class B, int H, int W, int PS>
  TK_CENGINE_INLINE static void tile_any(i64 k, const T* a, const T* b0, T* c, i64 ldc,
                                         const coef& cf) {
    if constexpr (H % (B::width / 2) == 0)
      tile<B, H, W, PS>(k, a, b0, c, ldc, cf);
    else if constexpr (!std::is_void_v<typename B::half>)
      tile_any<typename B::half, H, W, PS>(k, a, b0, c, ldc, cf);
    else
      row1<W, PS>(k, a, b0, c, ldc, cf);
  }

  // The row tiles of one column group W wide.
  template <int W, int PS, int H = MR>
  __attribute__((noinline)) static void rows(i64 m, i64 k, const T* pa, const T* b0, T* c,
                                             i64 ldc, const coef& cf) {
    i64 i = 0;
    if constexpr (H == MR) {
      for (; i + H <= m; i += H)
        tile_any<V, H, W, PS>(k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf);
    } else if (m & H) {
      tile_any<V, H, W, PS>(k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf);
      i += H;
    }
    if constexpr (H > 1) rows<W, PS, H / 2>(m - i, k, pa + 2 * i * k, b0, c + 2 * i, ldc, cf);
  }

  static int kernel(i64 m, i64 n, i64 k, T alpha_r, T alpha_i, const T* pa, const T* pb,
                    T* c, i64 ldc) {
    if (m <= 0 || n <= 0 || k <= 0 || (alpha_r == T(0) && alpha_i == T(0))) return 0;
    // ar on (e, o): alpha_r * (sr, si); ai on (o, e): (-alpha_i * si, alpha_i * sr).
    const coef cf{{alpha_r * sr, alpha_r * si}, {-alpha_i * si, alpha_i * sr}};
    i64 j = 0;
    for (; j + 6 <= n; j += 6) rows<6, 2>(m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
    const i64 rest = n - j;
    if (rest >= 4) {
      rows<4, 2>(m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
      j += 4;
    } else if (rest >= 2) {
      rows<2, 2>(m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
      j += 2;
    }
    if (n - j == 1) rows<1, 1>(m, k, pa, pb + 2 * j * k, c + 2 * j * ldc, ldc, cf);
    return 0;
  }
};

// The slot form: Letter 0 n, 1 l, 2 r, 3 b.
template <class V, int MR, int Letter>
int cgemm_kernel(i64 m, i64 n, i64 k, typename V::elem alpha_r, typename V::elem alpha_i,
                 const typename V::elem* pa, const typename V::elem* pb, typename V::elem* c,
                 i64 ldc) {
  return engine<V, MR, Letter>::kernel(m, n, k, alpha_r, alpha_i, pa, pb, c, ldc);
}

}  // namespace cgemm_engine
}  // namespace TESMIRA_KNS

#undef TK_CENGINE_INLINE
