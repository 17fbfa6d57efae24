// The order of the complex small-matrix kernels of the AVX-512 tables, in
// both complex precisions: C := alpha*s + beta*C with s = the sum of
// op(A)(i, l)*op(B)(l, j) in increasing l, each term (fma(xr, yr,
// -rnd(xi*yi)), fma(xr, yi, rnd(xi*yr))) on the conjugated values; the
// store from rnd(ci*bi) (rnd(cr*bi)) in three fused steps, or without beta
// fma(ar, sr, -rnd(ai*si)), fma(ar, si, rnd(ai*sr)). Letters 0 n, 1 t,
// 2 r, 3 c for op(A), op(B).
#pragma once
#include <cmath>
#include <cstdint>

namespace avx512_cplx {

// One rounding; the asm keeps the compiler from merging a product into it
// or rewriting a negation.
template <class T> T fma_once(T a, T b, T c) {
  asm("" : "+x"(c));
  if constexpr (sizeof(T) == 8)
    return std::fma(a, b, c);
  else
    return std::fmaf(a, b, c);
}
template <class T> T rounded(T v) {
  asm("" : "+x"(v));
  return v;
}

template <class T>
void small_model(int la, int lb, bool with_beta, std::int64_t m, std::int64_t n, std::int64_t k,
                 const T* a, std::int64_t lda, T ar, T ai, const T* b, std::int64_t ldb, T br,
                 T bi, T* c, std::int64_t ldc) {
  for (std::int64_t i = 0; i < m; ++i)
    for (std::int64_t j = 0; j < n; ++j) {
      T sr = 0, si = 0;
      for (std::int64_t l = 0; l < k; ++l) {
        const T* x = a + 2 * ((la & 1) ? l + i * lda : i + l * lda);
        const T* y = b + 2 * ((lb & 1) ? j + l * ldb : l + j * ldb);
        const T xr = x[0], xi = (la & 2) ? -x[1] : x[1];
        const T yr = y[0], yi = (lb & 2) ? -y[1] : y[1];
        sr = sr + fma_once(xr, yr, -rounded(xi * yi));
        si = si + fma_once(xr, yi, rounded(xi * yr));
      }
      T* cc = c + 2 * (i + j * ldc);
      if (with_beta) {
        const T r = fma_once(cc[0], br, -rounded(cc[1] * bi));
        const T s = fma_once(cc[1], br, rounded(cc[0] * bi));
        cc[0] = fma_once(-ai, si, fma_once(ar, sr, r));
        cc[1] = fma_once(ai, sr, fma_once(ar, si, s));
      } else {
        cc[0] = fma_once(ar, sr, -rounded(ai * si));
        cc[1] = fma_once(ar, si, rounded(ai * sr));
      }
    }
}

}  // namespace avx512_cplx
