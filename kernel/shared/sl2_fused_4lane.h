// Single-precision Level-2 helpers in their own orders, written over a
// four-lane float backend V with fused multiply-adds (any 128-bit fused
// backend: the FMA4 sets bind them on FMA4). Each runs under a shared
// frame: the gemv helpers under the row-block frames of kernel/shared/sl2.h
// (blocks of 4096 rows there, or a caller's own block), the lane sum under
// the shared symmetric routines (kernel/shared/symv_4.h).
//
// gemv_n, eight columns (c[0..7] with values xv[0..7]) over nb rows (a
// multiple of 4) added into t: when nb mod 8 >= 4 the first four rows as
// E = fma over columns 0, 2, 4, 6 and O over 1, 3, 5, 7, both from +0.0,
// t = fma(alpha, E + O, t); every other group of four rows as one fused
// chain over columns 0..7 from +0.0, t = fma(alpha, chain, t). Four
// columns: every group of four rows as E over columns 0, 2, O over 1, 3,
// t = fma(alpha, O + E, t).
//
// gemv_t, four column sums over nb rows: lane l of column q's accumulator
// takes rows r = l (mod 4) in order by fused multiply-adds from +0.0; the
// sum is (l0 + l1) + (l2 + l3).
#pragma once
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace sl2_4lane {

using i64 = std::int64_t;

// The column groups of the gemv_n sweep (sl2::n_sweep).
template <class V> struct gemv_n_cols {
  static_assert(V::width == 4 && V::fused, "a four-lane fused backend");
  template <int W>
  static void cols(i64 nb, const float* const* c, const float* xv, float* t, float alpha) {
    typename V::reg xb[W];
    for (int k = 0; k < W; ++k) xb[k] = V::set1(xv[k]);
    const auto al = V::set1(alpha);
    const i64 i16 = (nb & 4) + (nb & 8);  // the first row of the 16-row steps
    for (i64 i = 0; i < nb; i += 4) {
      if (W == 4 || (i == 0 && (nb & 4))) {
        auto e = V::zero(), o = e;
        for (int k = 0; k < W; k += 2) {
          e = simd::madd<V>(V::loadu(c[k] + i), xb[k], e);
          o = simd::madd<V>(V::loadu(c[k + 1] + i), xb[k + 1], o);
        }
        const auto s = W == 4 ? V::add(o, e) : V::add(e, o);
        V::storeu(t + i, simd::madd<V>(al, s, V::loadu(t + i)));
      } else {
        if (i >= i16 && (i - i16) % 16 == 0)
          for (int k = 0; k < W; ++k) simd::prefetch(c[k] + i + 48);
        auto s = V::zero();
        for (int k = 0; k < W; ++k) s = simd::madd<V>(V::loadu(c[k] + i), xb[k], s);
        V::storeu(t + i, simd::madd<V>(al, s, V::loadu(t + i)));
      }
    }
  }
};

template <class V>
inline void gemv_t_4x4(i64 nb, const float* const* c, const float* x, float* out) {
  static_assert(V::width == 4 && V::fused, "a four-lane fused backend");
  typename V::reg s[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
  const i64 i16 = (nb & 4) + (nb & 8);  // the first row of the 16-row steps
  for (i64 i = 0; i < nb; i += 4) {
    if (i >= i16 && (i - i16) % 16 == 0)
      for (int k = 0; k < 4; ++k) simd::prefetch(c[k] + i + 96);
    const auto xv = V::loadu(x + i);
    for (int k = 0; k < 4; ++k) s[k] = simd::madd<V>(xv, V::loadu(c[k] + i), s[k]);
  }
  for (int k = 0; k < 4; ++k) out[k] = V::hsum_tree(s[k]);
}

// The lane sums of the symmetric helpers: (l0 + l1) + (l2 + l3).
struct tree_sum {
  template <class V> static typename V::elem sum(typename V::reg v) { return V::hsum_tree(v); }
};

}  // namespace sl2_4lane
}  // namespace TESMIRA_KNS
