// The 3M packing copies, for any panel width W (a power of two) and real
// type T: each complex source element becomes one real of a kind, 0 (b):
// real plus imaginary part, 1 (r): real part, 2 (i): imaginary part, in the
// packed-panel layout of gemm_copy.h (full panels of W, then the tails,
// k-major inside a panel).
//
//   gemm3m_icopy  inner (A side): the kind of the element as stored;
//   gemm3m_ocopy  outer (B side): the kind of y = alpha * x, with
//                 y_r = (alpha_r re) - (alpha_i im), y_i = (alpha_i re) +
//                 (alpha_r im), b = y_r + y_i, every product and sum rounded
//                 on its own (no fused multiply-add);
//   n form: element (position j, depth kk) at a[kk + j lda]; t form at
//   a[j + kk lda] (complex elements).
//
//   symm3m_icopy / symm3m_ocopy: a block of the full symmetric or
//   Hermitian matrix S from its stored triangle (upper or lower) of the
//   matrix at `a`: the inner copy packs S(pos_w + j, pos_k + kk), the outer
//   copy alpha * S(pos_k + kk, pos_w + j). A symmetric S takes the mirrored
//   element as it is; a Hermitian S conjugates it (negates its imaginary
//   part) and takes a diagonal element as (re, +0.0) in the inner copies,
//   the conjugate (re, -0.0) of that in the outer ones; the diagonal's
//   stored imaginary part is never read, nor is the other triangle.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace gemm3m {

using i64 = std::int64_t;

template <int Kind, class T> inline T split(T re, T im) {
  if constexpr (Kind == 0)
    return re + im;
  else if constexpr (Kind == 1)
    return re;
  else
    return im;
}
template <int Kind, class T> inline T split_scaled(T re, T im, T ar, T ai) {
  const T yr = ar * re - ai * im;
  const T yi = ai * re + ar * im;
  return split<Kind>(yr, yi);
}

// Visits the packed layout: get(j, kk, &re, &im) for every element, stored
// at its place.
template <int W, class T, class Get>
inline void pack_split(i64 depth, i64 width, T* dst, Get get) {
  if (depth <= 0 || width <= 0) return;
  i64 j0 = 0;
  for (; j0 + W <= width; j0 += W) {
    T* d = dst + j0 * depth;
    for (i64 kk = 0; kk < depth; ++kk)
      for (int c = 0; c < W; ++c) d[kk * W + c] = get(j0 + c, kk);
  }
  for (int w = W / 2; w >= 1; w /= 2) {
    if (!((width - j0) & w)) continue;
    T* d = dst + j0 * depth;
    for (i64 kk = 0; kk < depth; ++kk)
      for (int c = 0; c < w; ++c) d[kk * w + c] = get(j0 + c, kk);
    j0 += w;
  }
}

template <int W, class T, int Kind, bool NForm>
int gemm3m_icopy(i64 depth, i64 width, const T* a, i64 lda, T* dst) {
  pack_split<W>(depth, width, dst, [&](i64 j, i64 kk) {
    const T* x = a + (NForm ? kk + j * lda : j + kk * lda) * 2;
    return split<Kind>(x[0], x[1]);
  });
  return 0;
}

template <int W, class T, int Kind, bool NForm>
int gemm3m_ocopy(i64 depth, i64 width, const T* a, i64 lda, T ar, T ai, T* dst) {
  pack_split<W>(depth, width, dst, [&](i64 j, i64 kk) {
    const T* x = a + (NForm ? kk + j * lda : j + kk * lda) * 2;
    return split_scaled<Kind>(x[0], x[1], ar, ai);
  });
  return 0;
}

// Element (r, s) of S from the stored triangle, as (re, im).
template <bool Upper, bool Hermitian, bool Outer, class T>
inline void full_elem(const T* a, i64 lda, i64 r, i64 s, T& re, T& im) {
  const bool own = Upper ? r <= s : r >= s;
  const T* x = own ? a + (r + s * lda) * 2 : a + (s + r * lda) * 2;
  re = x[0];
  if constexpr (Hermitian) {
    if (r == s)
      im = Outer ? T(-0.0) : T(0.0);
    else
      im = own ? x[1] : -x[1];
  } else {
    im = x[1];
  }
}

template <int W, class T, int Kind, bool Upper, bool Hermitian>
int symm3m_icopy(i64 depth, i64 width, const T* a, i64 lda, i64 pos_w, i64 pos_k,
                 T* dst) {
  pack_split<W>(depth, width, dst, [&](i64 j, i64 kk) {
    T re, im;
    full_elem<Upper, Hermitian, false>(a, lda, pos_w + j, pos_k + kk, re, im);
    return split<Kind>(re, im);
  });
  return 0;
}

template <int W, class T, int Kind, bool Upper, bool Hermitian>
int symm3m_ocopy(i64 depth, i64 width, const T* a, i64 lda, i64 pos_w, i64 pos_k,
                 T ar, T ai, T* dst) {
  pack_split<W>(depth, width, dst, [&](i64 j, i64 kk) {
    T re, im;
    full_elem<Upper, Hermitian, true>(a, lda, pos_k + kk, pos_w + j, re, im);
    return split_scaled<Kind>(re, im, ar, ai);
  });
  return 0;
}

}  // namespace gemm3m
}  // namespace TESMIRA_KNS
