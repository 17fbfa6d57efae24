// Complex TRSM tiles that sum their solved part themselves, for the walk of
// kernel/shared/trsm_kernel.h: an element kind whose `update` replaces the
// GEMM slot's C := C - A*B. The right-hand sides come from the panel of the
// unknowns at the tile's own depths (C is only written), and the tile is
// solved with the kind's elimination.
//
// Update: per element four sums from +0 over the depths solved before the
// tile, in increasing depth, each product rounded before it is added:
// rr = sum a.re b.re, ir = sum a.im b.re, ri = sum a.re b.im, ii = sum
// a.im b.im, with a the inner panel's value (the triangle on the left, the
// unknowns on the right) and b the outer panel's. Then
//   plain:               S = (rr - ii, ir + ri)
//   left, conjugated:    S = (rr + ii, ri - ir)   (sum conj(a) b)
//   right, conjugated:   S = (rr + ii, ir - ri)   (sum a conj(b))
// and R = rhs - S part by part.
//
// Split tiles: in a tile of one column and at most SplitRows rows, the
// whole passes of Block depths (counted from the range's start) send their
// even positions to the first sums and their odd ones to second sums; the
// depths after the whole passes go to the first sums. The second sums are
// added to the first after the whole passes (JoinEarly) or after the rest;
// HoldLast keeps the last depth of the last whole pass out of the split
// and adds it after the join, before the rest.
//
// Elimination of a solved x from an open element y with the triangle's
// coupling t (conjugated: conj(t)):
//   product_first: y - x t, the product rounded first (cplx_elem's sub_mul)
//   t_re_first:    (y - t.re x) - t.im (i x)       two rounded subtractions
//   x_re_first:    (y - x.re t) - x.im (i t)       a part each
#pragma once
#include <cstdint>

#include "kernel/shared/elem_ops.h"
#include "kernel/shared/trmm_kernel.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace ctrsm_own {

using i64 = std::int64_t;

enum class elim { product_first, t_re_first, x_re_first };

template <int SplitRows, int Block, bool JoinEarly, bool HoldLast, elim Elim>
struct order {
  static constexpr int split_rows = SplitRows, block = Block;
  static constexpr bool join_early = JoinEarly || HoldLast, hold_last = HoldLast;
  static constexpr elim elimination = Elim;
};

// The element kind of the walk: cplx_elem<T> with the order's elimination
// and update, the sums on the 128-bit backend V. MH x MW is the largest
// tile.
template <class T, class O, int MH, int MW, class V>
struct elem : cplx_elem<T> {
  static constexpr bool own_sums = true;

  template <bool Conj> static void sub_mul(T* c, const T* x, const T* t) {
    if constexpr (O::elimination == elim::product_first) {
      cplx_elem<T>::template sub_mul<Conj>(c, x, t);
    } else {
      const T tr = t[0], ti = Conj ? -t[1] : t[1];
      const T xr = x[0], xi = x[1];
      if constexpr (O::elimination == elim::t_re_first) {
        c[0] = (c[0] - tr * xr) + ti * xi;
        c[1] = (c[1] - tr * xi) - ti * xr;
      } else {
        c[0] = (c[0] - xr * tr) + xi * ti;
        c[1] = (c[1] - xr * ti) - xi * tr;
      }
    }
  }

  // C(h x w) := rhs - S over depths [u0, u0 + len); a (h rows) and b (w
  // columns) at depth 0 of their panels; rhs element (r, j) at
  // rhs[2 (r w + j)] on the left (the outer panel's rows), rhs[2 (j h + r)]
  // on the right (the inner panel's).
  template <bool Left, bool Conj>
  static void update(i64 h, i64 w, i64 u0, i64 len, const T* a, const T* b, const T* rhs,
                     T* c, i64 ldc) {
    tile_any<Left, Conj, MH, MW>(h, w, u0, len, a, b, rhs, c, ldc);
  }

 private:
  template <bool Left, bool Conj, int H, int W>
  static void tile_any(i64 h, i64 w, i64 u0, i64 len, const T* a, const T* b, const T* rhs,
                       T* c, i64 ldc) {
    if constexpr (H >= 1 && W >= 1) {
      if (h != H) return tile_any<Left, Conj, H / 2, W>(h, w, u0, len, a, b, rhs, c, ldc);
      if (w != W) return tile_any<Left, Conj, H, W / 2>(h, w, u0, len, a, b, rhs, c, ldc);
      tile<Left, Conj, H, W>(u0, len, a, b, rhs, c, ldc);
    }
  }

  // The sums of an H x W tile a register of the tile's H rows at a time:
  // P += a * (b.re, b.re, ...) holds (rr, ir) of each row, Q += a * (b.im,
  // b.im, ...) its (ri, ii), lane by lane as the scalar sums.
  template <bool Left, bool Conj, int H, int W>
  static void tile(i64 u0, i64 len, const T* a, const T* b, const T* rhs, T* c, i64 ldc) {
    using R = ctrmm_detail::rows_of<V, H>;
    using RV = typename R::V;
    using reg = typename R::reg;
    constexpr int NV = R::nv, NS = (W == 1 && H <= O::split_rows) ? 2 : 1;
    reg p[NS][W][NV], q[NS][W][NV];
    for (int t = 0; t < NS; ++t)
      for (int j = 0; j < W; ++j)
        for (int v = 0; v < NV; ++v) p[t][j][v] = q[t][j][v] = RV::zero();
    const T* ap = a + 2 * u0 * H;
    const T* bp = b + 2 * u0 * W;
    auto step = [&](int t) __attribute__((always_inline)) {
      reg av[NV];
      for (int v = 0; v < NV; ++v) av[v] = R::load(ap + v * RV::width);
      for (int j = 0; j < W; ++j) {
        const reg br = RV::broadcast(bp + 2 * j), bi = RV::broadcast(bp + 2 * j + 1);
        for (int v = 0; v < NV; ++v) {
          p[t][j][v] = RV::add(p[t][j][v], RV::mul(av[v], br));
          q[t][j][v] = RV::add(q[t][j][v], RV::mul(av[v], bi));
        }
      }
      ap += 2 * H, bp += 2 * W;
    };
    auto join = [&]() __attribute__((always_inline)) {
      if constexpr (NS == 2)
        for (int v = 0; v < NV; ++v) {
          p[0][0][v] = RV::add(p[0][0][v], p[NS - 1][0][v]);
          q[0][0][v] = RV::add(q[0][0][v], q[NS - 1][0][v]);
        }
    };
    i64 l = 0;
    if constexpr (NS == 2) {
      const i64 full = len / O::block * O::block;
      const i64 held = O::hold_last && full > 0 ? 1 : 0;
      for (; l + 1 < full - held; l += 2) step(0), step(NS - 1);
      if (l < full - held) step(0), ++l;
      if constexpr (O::join_early) join();
    }
    for (; l < len; ++l) step(0);
    if constexpr (!O::join_early) join();
    T sp[W][2 * H], sq[W][2 * H];
    for (int j = 0; j < W; ++j)
      for (int v = 0; v < NV; ++v) {
        R::store(sp[j] + v * RV::width, p[0][j][v]);
        R::store(sq[j] + v * RV::width, q[0][j][v]);
      }
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < H; ++r) {
        const T rr = sp[j][2 * r], ir = sp[j][2 * r + 1], ri = sq[j][2 * r],
                ii = sq[j][2 * r + 1];
        const T* y = rhs + 2 * (Left ? r * W + j : j * H + r);
        T* x = c + 2 * (r + j * ldc);
        if constexpr (!Conj) {
          x[0] = y[0] - (rr - ii);
          x[1] = y[1] - (ir + ri);
        } else if constexpr (Left) {
          x[0] = y[0] - (rr + ii);
          x[1] = y[1] - (ri - ir);
        } else {
          x[0] = y[0] - (rr + ii);
          x[1] = y[1] - (ir - ri);
        }
      }
  }
};

// The sets' orders.
// Every tile one set of sums (NEHALEM single complex, 2 x 4).
using plain_t_re = order<0, 1, false, false, elim::t_re_first>;
// One-row tiles of one column split over passes of 4, the last depth of the
// last pass after the join (NEHALEM double complex, 1 x 4).
using split1_4_held = order<1, 4, true, true, elim::t_re_first>;
// Tiles of one column and up to two rows split over passes of 8, joined
// after the rest (PRESCOTT and CORE2 single complex, 4 x 2).
using split2_8_x_re = order<2, 8, false, false, elim::x_re_first>;
// The 1 x 1 tile split over passes of 8, products formed before they are
// subtracted (PRESCOTT double complex, 2 x 2).
using split1_8_product = order<1, 8, false, false, elim::product_first>;
// The 1 x 1 tile split over passes of 4 (CORE2 double complex, 2 x 2).
using split1_4_t_re = order<1, 4, false, false, elim::t_re_first>;

// The sets' element kinds at their tiles, on backend V.
template <class V> using nehalem_c = elem<float, plain_t_re, 2, 4, V>;
template <class V> using nehalem_z = elem<double, split1_4_held, 1, 4, V>;
template <class V> using prescott_c = elem<float, split2_8_x_re, 4, 2, V>;
template <class V> using prescott_z = elem<double, split1_8_product, 2, 2, V>;
template <class V> using core2_c = elem<float, split2_8_x_re, 4, 2, V>;
template <class V> using core2_z = elem<double, split1_4_t_re, 2, 2, V>;

}  // namespace ctrsm_own
}  // namespace TESMIRA_KNS
