// Small-matrix GEMM on unpacked operands over a 512-bit backend V of L
// lanes (AVX-512: 8 doubles or 16 floats a vector): C :=
// alpha*op(A)*op(B) + beta*C, or, in the b0 forms, C :=
// alpha*op(A)*op(B) with C never read. op(A)(i, p) is a[i + p*lda] (A not
// transposed) or a[p + i*lda]; op(B)(p, j) is b[p + j*ldb] or b[j + p*ldb].
//
// Each element's sum s is one of:
//   sequential: fma chain from +0.0 over p = 0 .. k-1 in order;
//   lane chains: L fma chains from +0.0, lane q taking the steps
//     p = q mod L, then the pairwise reduction (neighbours first: for 8
//     lanes ((l0+l1)+(l2+l3)) + ((l4+l5)+(l6+l7))) or the halving one
//     (lane q + lane q+L/2 down to one: for 8 lanes ((l0+l4)+(l2+l6)) +
//     ((l1+l5)+(l3+l7))).
// and its update one of: alpha-first, C := fma(beta, c, alpha*s); beta-first,
// C := fma(alpha, s, beta*c); b0, C := alpha*s. Neither alpha nor beta is
// tested.
//
// Which element takes which (the tiling is a matter of speed only):
//   nn, nt, tt: sequential, alpha-first; except in nn the last m mod L rows
//     when there are 1 to L/2 of them and k >= 2L (the dot-product tail);
//   tn, and the nn dot-product tail: lane chains; an element in a 4-row
//     block or a 4-column block (row blocks of 4 up to 4*(m/4), then 2 up to
//     2*(m/2), then 1; columns likewise) takes the pairwise reduction and
//     the alpha-first update, any other the halving reduction and the
//     beta-first update.
// The nn tail copies its rows of A into a heap block (row t at t*k), so its
// vectors run along k; when none can be had, those rows are computed as the
// other rows are.
//
// Permit: m*n*k (in double) at most 1e6, and for A transposed with B not
// transposed also m*n <= 1200 and k >= 32; for floats with both transposed
// also k >= 4.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_SMALL_INLINE __attribute__((always_inline)) inline

namespace TESMIRA_KNS {
namespace small_lanes {

using i64 = std::int64_t;

template <class T>
inline int permit(int transa, int transb, i64 m, i64 n, i64 k, T, T) {
  const double v = (double(m) * double(n)) * double(k);
  if (v > 1000000.0) return 0;
  if (transa == 0) return 1;
  if (transb != 0) return sizeof(T) == 8 || k > 3 ? 1 : 0;
  return m * n <= 1200 && k >= 32 ? 1 : 0;
}

template <class V, bool Beta>
struct kern {
  using T = typename V::elem;
  using R = typename V::reg;
  static constexpr int L = V::width;

  TK_SMALL_INLINE static T alpha_first(T s, T c, T alpha, T beta) {
    if constexpr (Beta)
      return simd::fma_scalar(beta, c, alpha * s);
    else
      return alpha * s;
  }
  TK_SMALL_INLINE static T beta_first(T s, T c, T alpha, T beta) {
    if constexpr (Beta)
      return simd::fma_scalar(alpha, s, beta * c);
    else
      return alpha * s;
  }

  // Sequential chains, rows as vectors: an (L*NV) x W tile at rows i0 (the
  // last vector cut to `rows` rows when Masked) and columns j0; A not
  // transposed, B as TB.
  template <int NV, int W, bool Masked, bool TB>
  TK_SMALL_INLINE static void col_tile(i64 k, const T* a, i64 lda, const T* b, i64 ldb,
                                       T alpha, T beta, T* c, i64 ldc, int rows) {
    R acc[NV][W];
    for (int v = 0; v < NV; ++v)
      for (int j = 0; j < W; ++j) acc[v][j] = V::zero();
    for (i64 p = 0; p < k; ++p) {
      R av[NV];
      for (int v = 0; v < NV; ++v)
        av[v] = Masked && v == NV - 1 ? V::load_first(a + p * lda + L * v, rows)
                                      : V::loadu(a + p * lda + L * v);
      for (int j = 0; j < W; ++j) {
        const R bj = V::set1(TB ? b[j + p * ldb] : b[p + j * ldb]);
        for (int v = 0; v < NV; ++v) acc[v][j] = V::fma(av[v], bj, acc[v][j]);
      }
    }
    const R va = V::set1(alpha);
    [[maybe_unused]] const R vb = V::set1(beta);
    for (int j = 0; j < W; ++j)
      for (int v = 0; v < NV; ++v) {
        T* cc = c + j * ldc + L * v;
        const bool cut = Masked && v == NV - 1;
        R t = V::mul(va, acc[v][j]);
        if constexpr (Beta) t = V::fma(vb, cut ? V::load_first(cc, rows) : V::loadu(cc), t);
        if (cut)
          V::store_first(cc, t, rows);
        else
          V::storeu(cc, t);
      }
  }

  // The columns of one row block, in tiles of the widths Ws in turn, each
  // up to its multiple of n (1: to n).
  template <int NV, bool Masked, bool TB, int W, int... Ws>
  TK_SMALL_INLINE static void col_sweep(i64 j, i64 n, i64 k, const T* a, i64 lda, const T* b,
                                        i64 ldb, T alpha, T beta, T* c, i64 ldc, int rows) {
    const i64 limit = W == 1 ? n : n / W * W;
    for (; j + W <= limit; j += W)
      col_tile<NV, W, Masked, TB>(k, a, lda, TB ? b + j : b + j * ldb, ldb, alpha, beta,
                                  c + j * ldc, ldc, rows);
    if constexpr (sizeof...(Ws) > 0)
      col_sweep<NV, Masked, TB, Ws...>(j, n, k, a, lda, b, ldb, alpha, beta, c, ldc, rows);
  }

  // Lane chains: an R x W block of dot products of rows of A (xa(i): k
  // contiguous values) and columns of B (xb(j)), at rows i0, columns j0.
  template <int RB, int WB, class XA, class XB>
  TK_SMALL_INLINE static void dot_tile(i64 k, XA xa, XB xb, T alpha, T beta, T* c, i64 ldc) {
    R acc[RB][WB];
    for (int i = 0; i < RB; ++i)
      for (int j = 0; j < WB; ++j) acc[i][j] = V::zero();
    const T* pa[RB];
    const T* pb[WB];
    for (int i = 0; i < RB; ++i) pa[i] = xa(i);
    for (int j = 0; j < WB; ++j) pb[j] = xb(j);
    auto step = [&](i64 p, int q) __attribute__((always_inline)) {
      R av[RB], bv[WB];
      for (int i = 0; i < RB; ++i) av[i] = q == L ? V::loadu(pa[i] + p) : V::load_first(pa[i] + p, q);
      for (int j = 0; j < WB; ++j) bv[j] = q == L ? V::loadu(pb[j] + p) : V::load_first(pb[j] + p, q);
      for (int i = 0; i < RB; ++i)
        for (int j = 0; j < WB; ++j) acc[i][j] = V::fma(av[i], bv[j], acc[i][j]);
    };
    i64 p = 0;
    for (; p + L <= k; p += L) step(p, L);
    if (p < k) step(p, int(k - p));
    constexpr bool pairwise = RB == 4 || WB == 4;
    for (int j = 0; j < WB; ++j)
      for (int i = 0; i < RB; ++i) {
        T* cc = c + i + j * ldc;
        if constexpr (pairwise)
          *cc = alpha_first(V::hsum_tree(acc[i][j]), Beta ? *cc : T(0), alpha, beta);
        else
          *cc = beta_first(V::hsum_fold(acc[i][j]), Beta ? *cc : T(0), alpha, beta);
      }
  }

  template <int WB, int... Ws, class XA, class XB>
  TK_SMALL_INLINE static void dot_cols(i64 j, i64 n, i64 k, XA xa, XB xb, T alpha, T beta, T* c,
                                       i64 ldc, auto rb) {
    constexpr int RB = decltype(rb)::value;
    const i64 limit = WB == 1 ? n : n / WB * WB;
    for (; j + WB <= limit; j += WB)
      dot_tile<RB, WB>(k, xa, [&](int t) { return xb(j + t); }, alpha, beta, c + j * ldc, ldc);
    if constexpr (sizeof...(Ws) > 0) dot_cols<Ws...>(j, n, k, xa, xb, alpha, beta, c, ldc, rb);
  }

  // Rows [i, m) of C by lane chains, row blocks 4, 2, 1 (up to the
  // multiples of 4 and 2 of m), column blocks 4, 2, 1; row i of op(A) at
  // xa(i), column j of op(B) at xb(j), both contiguous along k.
  template <class XA, class XB>
  static void dot_rows(i64 i, i64 m, i64 n, i64 k, XA xa, XB xb, T alpha, T beta, T* c,
                       i64 ldc) {
    auto block = [&](auto rb) {
      constexpr int RB = decltype(rb)::value;
      const i64 limit = RB == 1 ? m : m / RB * RB;
      for (; i + RB <= limit; i += RB) {
        const i64 i0 = i;
        dot_cols<4, 2, 1>(0, n, k, [&](int t) { return xa(i0 + t); }, xb, alpha, beta, c + i0,
                          ldc, rb);
      }
    };
    block(std::integral_constant<int, 4>{});
    block(std::integral_constant<int, 2>{});
    block(std::integral_constant<int, 1>{});
  }

  // nn (TB false) and nt (TB true).
  template <bool TB>
  static int n_form(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb,
                    T beta, T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    i64 i = 0;
    for (; i + 4 * L <= m; i += 4 * L) {
      if constexpr (TB)
        col_sweep<4, false, TB, 6, 2, 1>(0, n, k, a + i, lda, b, ldb, alpha, beta, c + i, ldc, L);
      else
        col_sweep<4, false, TB, 4, 2, 1>(0, n, k, a + i, lda, b, ldb, alpha, beta, c + i, ldc, L);
    }
    auto rows = [&](auto nv, auto masked, int r) {
      constexpr int NV = decltype(nv)::value;
      constexpr bool M = decltype(masked)::value;
      if constexpr (TB)
        col_sweep<NV, M, TB, 8, 4, 2, 1>(0, n, k, a + i, lda, b, ldb, alpha, beta, c + i, ldc, r);
      else
        col_sweep<NV, M, TB, 6, 2, 1>(0, n, k, a + i, lda, b, ldb, alpha, beta, c + i, ldc, r);
    };
    using yes = std::true_type;
    using no = std::false_type;
    if (m - i >= 2 * L) {
      rows(std::integral_constant<int, 2>{}, no{}, L);
      i += 2 * L;
    }
    if (m - i >= L) {
      rows(std::integral_constant<int, 1>{}, no{}, L);
      i += L;
    }
    const int r = int(m - i);
    if (r == 0) return 0;
    if constexpr (!TB) {
      if (r <= L / 2 && k >= 2 * L) {
        // The dot-product tail over a copy of the tail rows.
        T* buf = static_cast<T*>(std::malloc(std::size_t(r) * std::size_t(k) * sizeof(T)));
        if (buf) {
          for (i64 p = 0; p < k; ++p)
            for (int t = 0; t < r; ++t) buf[t * k + p] = a[i + t + p * lda];
          const i64 i0 = i;
          dot_rows(i, m, n, k, [&](i64 row) -> const T* { return buf + (row - i0) * k; },
                   [&](i64 col) -> const T* { return b + col * ldb; }, alpha, beta, c, ldc);
          std::free(buf);
          return 0;
        }
      }
    }
    rows(std::integral_constant<int, 1>{}, yes{}, r);
    return 0;
  }

  // tn: lane chains everywhere.
  static int tn(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb, T beta,
                T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    dot_rows(0, m, n, k, [&](i64 row) -> const T* { return a + row * lda; },
             [&](i64 col) -> const T* { return b + col * ldb; }, alpha, beta, c, ldc);
    return 0;
  }

  // tt: sequential chains, rows of C as vectors along n (a row of op(B) is
  // contiguous): RB rows x L*NV columns, the last vector cut to `cols`.
  template <int RB, int NV, bool Masked>
  TK_SMALL_INLINE static void row_tile(i64 k, const T* a, i64 lda, const T* b, i64 ldb, T alpha,
                                       T beta, T* c, i64 ldc, int cols) {
    R acc[RB][NV];
    for (int i = 0; i < RB; ++i)
      for (int v = 0; v < NV; ++v) acc[i][v] = V::zero();
    for (i64 p = 0; p < k; ++p) {
      R bv[NV];
      for (int v = 0; v < NV; ++v)
        bv[v] = Masked && v == NV - 1 ? V::load_first(b + p * ldb + L * v, cols)
                                      : V::loadu(b + p * ldb + L * v);
      for (int i = 0; i < RB; ++i) {
        const R ai = V::set1(a[p + i * lda]);
        for (int v = 0; v < NV; ++v) acc[i][v] = V::fma(ai, bv[v], acc[i][v]);
      }
    }
    for (int i = 0; i < RB; ++i)
      for (int v = 0; v < NV; ++v) {
        const auto s = V::spill(acc[i][v]);
        const int w = Masked && v == NV - 1 ? cols : L;
        for (int t = 0; t < w; ++t) {
          T* cc = c + i + (L * v + t) * ldc;
          *cc = alpha_first(s.t[t], Beta ? *cc : T(0), alpha, beta);
        }
      }
  }

  static int tt(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb, T beta,
                T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return 0;
    auto block = [&](auto rb, i64 i) {
      constexpr int RB = decltype(rb)::value;
      const T* ai = a + i * lda;
      T* ci = c + i;
      i64 j = 0;
      for (; j + 2 * L <= n; j += 2 * L)
        row_tile<RB, 2, false>(k, ai, lda, b + j, ldb, alpha, beta, ci + j * ldc, ldc, L);
      for (; j < n; j += L) {
        const int w = n - j < L ? int(n - j) : L;
        row_tile<RB, 1, true>(k, ai, lda, b + j, ldb, alpha, beta, ci + j * ldc, ldc, w);
      }
    };
    i64 i = 0;
    for (; i + 4 <= m; i += 4) block(std::integral_constant<int, 4>{}, i);
    if (m - i >= 2) {
      block(std::integral_constant<int, 2>{}, i);
      i += 2;
    }
    if (m - i >= 1) block(std::integral_constant<int, 1>{}, i);
    return 0;
  }
};

// Slot forms: with beta, and b0 (no beta argument), for op(A), op(B) as
// TA, TB.
template <class V, bool Beta, bool TA, bool TB, class T = typename V::elem>
int run(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb, T beta, T* c,
        i64 ldc) {
  using K = kern<V, Beta>;
  if constexpr (!TA)
    return K::template n_form<TB>(m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
  else if constexpr (!TB)
    return K::tn(m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
  else
    return K::tt(m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
}
template <class V, bool TA, bool TB, class T = typename V::elem>
int small_beta(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb, T beta,
               T* c, i64 ldc) {
  return run<V, true, TA, TB>(m, n, k, a, lda, alpha, b, ldb, beta, c, ldc);
}
template <class V, bool TA, bool TB, class T = typename V::elem>
int small_b0(i64 m, i64 n, i64 k, const T* a, i64 lda, T alpha, const T* b, i64 ldb, T* c,
             i64 ldc) {
  return run<V, false, TA, TB>(m, n, k, a, lda, alpha, b, ldb, T(0), c, ldc);
}

}  // namespace small_lanes
}  // namespace TESMIRA_KNS

#undef TK_SMALL_INLINE
