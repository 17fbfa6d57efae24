// Reference 3M kernels for tests: the twelve GEMM3M copies, the twenty-four
// SYMM3M/HEMM3M copies and the 3M kernel of a complex precision, over the
// packed layout of level3.h (full panels of the unroll width, then the
// tails) with the 3M widths read from the current table at each call. Like
// the rest of the reference set, only tests include this (see level3.h).
//
// They are also the scalar models of the order of operations the target
// kernels keep: outer copies y_r = (alpha_r re) - (alpha_i im), y_i =
// (alpha_i re) + (alpha_r im), b = y_r + y_i, each rounded; a Hermitian
// diagonal element taken as (re, +0.0) by the inner copies and as
// (re, -0.0) by the outer ones; the kernel's P one fused multiply-add a
// depth step from +0.0, then C.re = fma(w_r, P, C.re), C.im = fma(w_i, P,
// C.im).
#pragma once
#include <cmath>

#include "kernel/reference/level3.h"

namespace tesmira::ref3 {

template <class Pr> struct ref3m_kernels {
  using R = typename Pr::real;
  using P3 = tesmira::p3m<Pr>;

  static i64 unroll_m() { return kolvane->*P3::unroll_m; }
  static i64 unroll_n() { return kolvane->*P3::unroll_n; }

  // Kind 0: real + imaginary part, 1: real part, 2: imaginary part.
  static R split(int kind, R re, R im) {
    return kind == 0 ? re + im : (kind == 1 ? re : im);
  }

  template <class Get>
  static void pack(i64 depth, i64 width, i64 u, R* dst, Get get) {
    for (i64 j = 0; j < width; ++j)
      for (i64 kk = 0; kk < depth; ++kk)
        dst[packed_offset(j, kk, width, depth, u)] = get(j, kk);
  }

  // A side: n form reads (row j, depth kk) at a[kk + j lda], t form at
  // a[j + kk lda].
  template <int Kind, bool NForm>
  static int inner_copy(i64 depth, i64 width, const R* a, i64 lda, R* dst) {
    ref_record({ref_op::pack_a, width, 0, depth, dst, nullptr});
    pack(depth, width, unroll_m(), dst, [&](i64 j, i64 kk) {
      const R* x = a + (NForm ? kk + j * lda : j + kk * lda) * 2;
      return split(Kind, x[0], x[1]);
    });
    return 0;
  }

  // B side: (depth kk, column j), alpha times the element.
  static void scaled(const R* x, R ar, R ai, R& re, R& im) {
    re = ar * x[0] - ai * x[1];
    im = ai * x[0] + ar * x[1];
  }
  template <int Kind, bool NForm>
  static int outer_copy(i64 depth, i64 width, const R* b, i64 ldb, R ar, R ai,
                        R* dst) {
    ref_record({ref_op::pack_b, width, 0, depth, dst, nullptr});
    pack(depth, width, unroll_n(), dst, [&](i64 j, i64 kk) {
      R re, im;
      scaled(b + (NForm ? kk + j * ldb : j + kk * ldb) * 2, ar, ai, re, im);
      return split(Kind, re, im);
    });
    return 0;
  }

  // Element (p, q) of the full matrix from its stored triangle.
  template <bool Upper, bool Hermitian, bool Outer>
  static void full(const R* a, i64 lda, i64 p, i64 q, R& re, R& im) {
    const bool own = Upper ? p <= q : p >= q;
    const R* s = own ? a + (p + q * lda) * 2 : a + (q + p * lda) * 2;
    re = s[0];
    if (Hermitian && p == q) im = Outer ? R(-0.0) : R(0.0);
    else im = Hermitian && !own ? -s[1] : s[1];
  }
  // Inner: F(pos_w + j, pos_k + kk); outer: alpha F(pos_k + kk, pos_w + j).
  template <int Kind, bool Upper, bool Hermitian>
  static int symm_inner(i64 depth, i64 width, const R* a, i64 lda, i64 pos_w,
                        i64 pos_k, R* dst) {
    ref_record({ref_op::pack_a, width, 0, depth, dst, nullptr});
    pack(depth, width, unroll_m(), dst, [&](i64 j, i64 kk) {
      R re, im;
      full<Upper, Hermitian, false>(a, lda, pos_w + j, pos_k + kk, re, im);
      return split(Kind, re, im);
    });
    return 0;
  }
  template <int Kind, bool Upper, bool Hermitian>
  static int symm_outer(i64 depth, i64 width, const R* a, i64 lda, i64 pos_w,
                        i64 pos_k, R ar, R ai, R* dst) {
    ref_record({ref_op::pack_b, width, 0, depth, dst, nullptr});
    pack(depth, width, unroll_n(), dst, [&](i64 j, i64 kk) {
      R x[2], re, im;
      full<Upper, Hermitian, true>(a, lda, pos_k + kk, pos_w + j, x[0], x[1]);
      scaled(x, ar, ai, re, im);
      return split(Kind, re, im);
    });
    return 0;
  }

  static int kernel(i64 m, i64 n, i64 k, R wr, R wi, const R* pa, const R* pb,
                    R* c, i64 ldc) {
    ref_record({ref_op::kernel, m, n, k, pb, pa});
    if (k <= 0) return 0;
    const i64 um = unroll_m(), un = unroll_n();
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        R sum = 0;
        for (i64 kk = 0; kk < k; ++kk)
          sum = std::fma(pa[packed_offset(i, kk, m, k, um)],
                         pb[packed_offset(j, kk, n, k, un)], sum);
        R* x = c + (i + j * ldc) * 2;
        x[0] = std::fma(wr, sum, x[0]);
        x[1] = std::fma(wi, sum, x[1]);
      }
    return 0;
  }

  template <int K> static void install_kind(target_table& t) {
    t.*P3::itcopy[K] = &inner_copy<K, false>;
    t.*P3::incopy[K] = &inner_copy<K, true>;
    t.*P3::oncopy[K] = &outer_copy<K, true>;
    t.*P3::otcopy[K] = &outer_copy<K, false>;
    t.*P3::symm_iu[K] = &symm_inner<K, true, false>;
    t.*P3::symm_il[K] = &symm_inner<K, false, false>;
    t.*P3::hemm_iu[K] = &symm_inner<K, true, true>;
    t.*P3::hemm_il[K] = &symm_inner<K, false, true>;
    t.*P3::symm_ou[K] = &symm_outer<K, true, false>;
    t.*P3::symm_ol[K] = &symm_outer<K, false, false>;
    t.*P3::hemm_ou[K] = &symm_outer<K, true, true>;
    t.*P3::hemm_ol[K] = &symm_outer<K, false, true>;
  }
  static void install(target_table& t) {
    t.*P3::kernel = &kernel;
    install_kind<0>(t);
    install_kind<1>(t);
    install_kind<2>(t);
  }
};

// Installs the reference 3M kernels of Pr in `t` with the given 3M block
// sizes and unroll widths.
template <class Pr> inline void use_reference3m(target_table& t, ref_dims d) {
  using P3 = tesmira::p3m<Pr>;
  ref3m_kernels<Pr>::install(t);
  t.*P3::block_m = d.p;
  t.*P3::block_k = d.q;
  t.*P3::block_n = d.r;
  t.*P3::unroll_m = d.um;
  t.*P3::unroll_n = d.un;
}

}  // namespace tesmira::ref3
