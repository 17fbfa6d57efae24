// Row tiles of a narrow GEMM column block run side by side, for 128-bit
// micro-kernels without fused multiply-add whose every element is one sum
// from +0.0 in step order. A tile of H rows by W columns holds W x L sums
// (L = H / V::width registers a column), and a narrow tile's few chains
// leave the processor waiting on the add latency every step. G tiles one
// below the other over the same steps (every GEMM tile takes the whole
// depth) have G times the chains: a step broadcasts each B value once for
// the G tiles and adds each tile's products to its own sums, so each
// element is still one sum from +0.0 in step order, and the bits are those
// of the tiles one after another.
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace side_tiles {

using i64 = std::int64_t;

// G tiles of H rows from the packed A block a (tile g's panel at
// a + g H k, its step kk H values at + H kk) against the W-wide B panel b
// over len steps: C(0..G H - 1, 0..W - 1) += alpha * sums (each product
// rounded). hint.a(p) is called every fourth step with each tile's A values
// of that step, hint.c(c) once before the steps with each tile's C (speed
// only: no result depends on them).
template <class V, int G, int H, int W, class Hint>
__attribute__((always_inline)) inline void tiles(i64 len, i64 k, typename V::elem alpha,
                                                 const typename V::elem* a,
                                                 const typename V::elem* b,
                                                 typename V::elem* c, i64 ldc, Hint hint) {
  using R = typename V::reg;
  constexpr int L = H / V::width;
  static_assert(L >= 1 && L * V::width == H);
  R s[G][W][L];
  for (int g = 0; g < G; ++g) {
    hint.c(c + g * H);
    for (int j = 0; j < W; ++j)
      for (int l = 0; l < L; ++l) s[g][j][l] = V::zero();
  }
  // One step a pass: unrolled, GCC hoists the operands of several steps
  // and spills the sums.
  for (i64 kk = 0; kk < len; ++kk) {
    if ((kk & 3) == 0)
      for (int g = 0; g < G; ++g) hint.a(a + g * H * k + H * kk);
    R av[G][L];
    for (int g = 0; g < G; ++g)
      for (int l = 0; l < L; ++l) av[g][l] = V::loadu(a + g * H * k + H * kk + l * V::width);
    for (int j = 0; j < W; ++j) {
      const R bj = V::broadcast(b + W * kk + j);
      for (int g = 0; g < G; ++g)
        for (int l = 0; l < L; ++l) s[g][j][l] = V::add(s[g][j][l], V::mul(av[g][l], bj));
    }
  }
  const R va = V::set1(alpha);
  for (int g = 0; g < G; ++g)
    for (int j = 0; j < W; ++j)
      for (int l = 0; l < L; ++l) {
        typename V::elem* cc = c + j * ldc + g * H + l * V::width;
        V::storeu(cc, V::add(V::loadu(cc), V::mul(s[g][j][l], va)));
      }
}

// The tiles of H rows from row i on (a: the packed A block, c: C at row 0),
// G at a time while G fit, then G / 2 at a time, ..., down to pairs; i
// moves past the rows done (the tiles and rows left are the caller's).
template <class V, int G, int H, int W, class Hint>
__attribute__((always_inline)) inline void groups(i64& i, i64 m, i64 len, i64 k,
                                                  typename V::elem alpha,
                                                  const typename V::elem* a,
                                                  const typename V::elem* b,
                                                  typename V::elem* c, i64 ldc, Hint hint) {
  for (; i + G * H <= m; i += G * H) tiles<V, G, H, W>(len, k, alpha, a + i * k, b, c + i, ldc, hint);
  if constexpr (G / 2 >= 2) groups<V, G / 2, H, W>(i, m, len, k, alpha, a, b, c, ldc, hint);
}

}  // namespace side_tiles
}  // namespace TESMIRA_KNS
