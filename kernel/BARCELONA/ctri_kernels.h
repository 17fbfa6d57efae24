// The BARCELONA complex TRMM and TRSM micro-kernels of both precisions, on
// 128-bit SSE registers without fused operations (every product rounded
// before it is summed) and with the AMD prefetches PREFETCH and PREFETCHW.
// Complex values are (re, im) pairs; a float register holds two of them (a
// row pair), a double register one.
//
// Expansion. Where a kernel reads the outer (B-side) panel through a copy on
// its stack, each value's real and imaginary parts fill whole registers
// there, at the value's absolute depth (64 bytes a depth for a column pair,
// 32 for one column), so that the depth loops load without shuffling. The
// copy holds 224 depths, the depth block of both complex precisions on this
// table; a deeper call reads the same entries from the panel itself (the
// same values in the same operations).
//
// TRMM, single complex: C := alpha * op(A) op(B) over one depth window a
// row tile (left) or column block (right), C only written. Column pairs,
// then the last column; rows in tiles of 4, then 2, then 1. The column
// block's B is expanded once: plain entries (re, re, re, re) and
// (-im, im, -im, im); LR and LC conjugate A through (re, -re, re, -re) and
// (im, im, im, im). A tile keeps, per row pair and column, P += A * real
// entry and Q += A * imaginary entry lane by lane over its window in
// increasing depth; the 2 x 1 and 1 x 1 tiles send the odd positions of each
// whole pass of 8 into second sums (the rest into the first), added to the
// first after the window. T = P - swap(Q) (LN LT RN RT) or P + swap(Q) (LR
// LC, and RR RC, which conjugate B through that sign alone); C = T * alpha_r
// + swap(T) * (-alpha_i, alpha_i), always multiplied.
//
// TRMM, double complex: the tiles 2 x 2, 1 x 2, 2 x 1, 1 x 1 read B in place
// by duplicating loads; P += a * re(b), Q += a * im(b), P's products
// subtracted when A is conjugated (LR LC), Q's when B is (RR RC); the 1 x 1
// tile sends steps 1 and 3 of each whole block of four into second sums,
// added to the first after the window. t = addsub(P, swap(Q)), or
// addsub(swap(Q), P) with A conjugated; C = addsub(t * alpha_r,
// swap(t) * alpha_i).
//
// TRSM, both precisions: the right-hand sides come from the panel of the
// unknowns (C is only written) and every solution goes to C and to that
// panel at its own depth. Each tile first sums, per element, P = a * re(x)
// and Q = a * im(x) over the depths solved before it in increasing depth (a
// the inner panel's value, x the expanded outer panel's: the solved unknowns
// on the left, the triangle on the right), one set of sums, but in the tiles
// of one column and at most 2 (single) or 1 (double) rows: there the odd
// positions of each whole pass of 8 (single) or block of 4 (double) go into
// second sums, joined after the whole passes in double complex and after the
// rest in single complex. S = (P.re - Q.im, P.im + Q.re), with the triangle
// conjugated (P.re + Q.im, Q.re - P.im) on the left and (P.re + Q.im, P.im -
// Q.re) on the right; R = rhs - S. The tile's own block is then substituted,
// x = R d with d the stored reciprocal (conjugated in R and C), and x taken
// off each unsolved element as R - x e in two rounded subtractions: single
// (R - re(x) (e.re, e.im)) - im(x) (-e.im, e.re), double (R - e.re x) -
// e.im (-x.im, x.re) (with the conjugate of e in R and C).
#pragma once
#include <immintrin.h>

#include <climits>
#include <cstdint>
#include <type_traits>

#include "kernel/shared/copy_area.h"
#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace barcelona {
namespace ctri {

using i64 = std::int64_t;
template <int N> using int_c = std::integral_constant<int, N>;

// Depths the stack expansion holds.
constexpr i64 kExpandDepth = 224;

#define TK_CTRI_INLINE __attribute__((always_inline)) inline

TK_CTRI_INLINE i64 clamp_depth(i64 v, i64 k) { return v < 0 ? 0 : (v > k ? k : v); }
template <class P> TK_CTRI_INLINE const char* bytes(const P* p) {
  return reinterpret_cast<const char*>(p);
}
TK_CTRI_INLINE void prefetch_nta(const void* p) { __builtin_prefetch(p, 0, 0); }

// The column blocks of n columns: pairs left to right, then the last column,
// as f(j0, int_c<width>).
template <class Fn> TK_CTRI_INLINE void column_blocks(i64 n, Fn&& f) {
  i64 j0 = 0;
  for (; j0 + 2 <= n; j0 += 2) f(j0, int_c<2>{});
  if (n & 1) f(j0, int_c<1>{});
}

// ------------------------------------------------------------ registers

struct fs {  // single complex: two values a register
  using V = simd::sse<float>;
  using reg = __m128;
  static constexpr int width = 4;
  // The float sign in lanes 0 and 2 (real parts) or 1 and 3 (imaginary).
  static TK_CTRI_INLINE reg sign_re() { return _mm_castsi128_ps(_mm_set_epi32(0, INT_MIN, 0, INT_MIN)); }
  static TK_CTRI_INLINE reg sign_im() { return _mm_castsi128_ps(_mm_set_epi32(INT_MIN, 0, INT_MIN, 0)); }
  // One value into lanes 0 and 1 (+0 above), and the stores of either value.
  static TK_CTRI_INLINE reg load1(const float* p) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
  }
  static TK_CTRI_INLINE void store_lo(float* p, reg v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
  static TK_CTRI_INLINE void store_hi(float* p, reg v) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), v); }
  template <int L> static TK_CTRI_INLINE reg splat(reg v) { return _mm_shuffle_ps(v, v, L * 0x55); }
};

struct ds {  // double complex: one value a register
  using V = simd::sse<double>;
  using reg = __m128d;
  static constexpr int width = 2;
  static TK_CTRI_INLINE reg sign_re() { return _mm_castsi128_pd(_mm_set_epi64x(0, LLONG_MIN)); }
  static TK_CTRI_INLINE reg sign_im() { return _mm_castsi128_pd(_mm_set_epi64x(LLONG_MIN, 0)); }
};

// ----------------------------------------------------------- the sums

// The precisions' rows: a tile's height MR, registers of its rows, the
// split tiles (one column, at most 2 rows single, 1 row double) and their
// block, the order of the two products of an elimination's second lane.
template <class T> struct prec;
template <> struct prec<float> : fs {
  static constexpr int MR = 4;
  static constexpr int split_block = 8;
  template <int H, int W> static constexpr bool split = W == 1 && H <= 2;
  static constexpr bool join_after_rest = true;
  template <int H> static constexpr int regs = H == 4 ? 2 : 1;
  template <int H> static TK_CTRI_INLINE reg load_rows(const float* p, int u) {
    return H == 1 ? load1(p) : V::load(p + 4 * u);
  }
  template <int H> static TK_CTRI_INLINE void store_rows(float* p, int u, reg v) {
    if constexpr (H == 1)
      store_lo(p, v);
    else
      V::storeu(p + 4 * u, v);
  }
  // R - x e (e conjugated with Conj): (R - re(x) (e.re, +-e.im)) - im(x) (-+e.im, e.re).
  template <bool Conj> static TK_CTRI_INLINE void elim(float* r, const float* x, const float* e) {
    if (Conj) {
      r[0] = (r[0] - x[0] * e[0]) - x[1] * e[1];
      r[1] = (r[1] - (-(x[0] * e[1]))) - x[1] * e[0];
    } else {
      r[0] = (r[0] - x[0] * e[0]) - (-(x[1] * e[1]));
      r[1] = (r[1] - x[0] * e[1]) - x[1] * e[0];
    }
  }
};
template <> struct prec<double> : ds {
  static constexpr int MR = 2;
  static constexpr int split_block = 4;
  template <int H, int W> static constexpr bool split = W == 1 && H == 1;
  static constexpr bool join_after_rest = false;
  template <int H> static constexpr int regs = H;
  template <int H> static TK_CTRI_INLINE reg load_rows(const double* p, int u) {
    return V::load(p + 2 * u);
  }
  template <int H> static TK_CTRI_INLINE void store_rows(double* p, int u, reg v) {
    V::storeu(p + 2 * u, v);
  }
  // R - x e: (R - e.re x) - e.im (-x.im, x.re), with e conjugated
  // (R - e.re x) - e.im (x.im, -x.re).
  template <bool Conj> static TK_CTRI_INLINE void elim(double* r, const double* x, const double* e) {
    if (Conj) {
      r[0] = (r[0] - e[0] * x[0]) - e[1] * x[1];
      r[1] = (r[1] - e[0] * x[1]) - e[1] * (-x[0]);
    } else {
      r[0] = (r[0] - e[0] * x[0]) - e[1] * (-x[1]);
      r[1] = (r[1] - e[0] * x[1]) - e[1] * x[0];
    }
  }
};

// The sums of an H x W tile over depths [u0, u0 + len) of its panel a
// (depth 0) and the expanded outer panel: P += a * re, Q += a * im lane by
// lane, the split tiles' odd positions of each whole block into second
// sums, joined as the precision's row says; pass(ap, t) issues a whole
// block's prefetches.
template <class T, int H, int W, class Src, class Pass>
TK_CTRI_INLINE void tile_sums(i64 u0, i64 len, const T* a, const Src& src, Pass pass,
                              typename prec<T>::reg (&P)[W][prec<T>::template regs<H>],
                              typename prec<T>::reg (&Q)[W][prec<T>::template regs<H>]) {
  using F = prec<T>;
  using V = typename F::V;
  using reg = typename F::reg;
  constexpr int NA = F::template regs<H>;
  constexpr bool split = F::template split<H, W>;
  constexpr int NS = split ? 2 : 1;
  reg P2[W][NA], Q2[W][NA];
  for (int j = 0; j < W; ++j)
    for (int u = 0; u < NA; ++u) P[j][u] = Q[j][u] = P2[j][u] = Q2[j][u] = V::zero();
  const T* ap = a + 2 * H * u0;
  auto step = [&](i64 t, auto set) __attribute__((always_inline)) {
    constexpr bool second = decltype(set)::value == 1;
    reg av[NA];
    for (int u = 0; u < NA; ++u) av[u] = F::template load_rows<H>(ap + 2 * H * t, u);
    for (int j = 0; j < W; ++j) {
      const reg xr = src.re(u0 + t, j), xi = src.im(u0 + t, j);
      for (int u = 0; u < NA; ++u) {
        reg& p = second ? P2[j][u] : P[j][u];
        reg& q = second ? Q2[j][u] : Q[j][u];
        p = V::add(p, V::mul(av[u], xr));
        q = V::add(q, V::mul(av[u], xi));
      }
    }
  };
  auto join = [&]() __attribute__((always_inline)) {
    if constexpr (split)
      for (int j = 0; j < W; ++j)
        for (int u = 0; u < NA; ++u) {
          P[j][u] = V::add(P[j][u], P2[j][u]);
          Q[j][u] = V::add(Q[j][u], Q2[j][u]);
        }
  };
  constexpr int B = F::split_block;
  const i64 full = len & ~i64(B - 1);
  i64 t = 0;
  for (; t < full; t += B) {
    pass(ap + 2 * H * t, t);
    step(t, int_c<0>{});
    step(t + 1, int_c<NS - 1>{});
    step(t + 2, int_c<0>{});
    step(t + 3, int_c<NS - 1>{});
    if constexpr (B == 8) {
      step(t + 4, int_c<0>{});
      step(t + 5, int_c<NS - 1>{});
      step(t + 6, int_c<0>{});
      step(t + 7, int_c<NS - 1>{});
    }
  }
  if constexpr (!F::join_after_rest) join();
  for (; t < len; ++t) step(t, int_c<0>{});
  if constexpr (F::join_after_rest) join();
}

// ------------------------------------------------------ single-complex TRMM

// The expanded B of a column block W wide: entries on the stack, or computed
// from the panel (calls deeper than the copy holds).
template <int W> struct strmm_copy {
  const float* e;
  TK_CTRI_INLINE fs::reg re(i64 p, int j) const { return fs::V::load(e + (p * W + j) * 8); }
  TK_CTRI_INLINE fs::reg im(i64 p, int j) const { return fs::V::load(e + (p * W + j) * 8 + 4); }
};
template <int W, bool Rtype> struct strmm_panel {
  const float* b;
  TK_CTRI_INLINE fs::reg re(i64 p, int j) const {
    const fs::reg v = fs::V::broadcast(b + 2 * (p * W + j));
    return Rtype ? fs::V::xor_(v, fs::sign_im()) : v;
  }
  TK_CTRI_INLINE fs::reg im(i64 p, int j) const {
    const fs::reg v = fs::V::broadcast(b + 2 * (p * W + j) + 1);
    return Rtype ? v : fs::V::xor_(v, fs::sign_re());
  }
};

// Expands depths 0 .. k-1 of a column block's panel: pairs two depths a
// step, one column four, over the first 4 floor(k/4) depths (a read
// prefetch 576 bytes past the step's first load, write prefetches 576 and
// 640 past its first store), then the rest a depth at a time.
template <int W, bool Rtype>
void strmm_expand(i64 k, const float* b, float* e) {
  using V = fs::V;
  const fs::reg m = Rtype ? fs::sign_im() : fs::sign_re();
  auto entry = [&](fs::reg re, fs::reg im, float* o) __attribute__((always_inline)) {
    V::store(o, Rtype ? V::xor_(re, m) : re);
    V::store(o + 4, Rtype ? im : V::xor_(im, m));
  };
  auto value2 = [&](fs::reg v, float* o) __attribute__((always_inline)) {  // two values
    entry(fs::splat<0>(v), fs::splat<1>(v), o);
    entry(fs::splat<2>(v), fs::splat<3>(v), o + 8);
  };
  const i64 full = k & ~i64(3);
  i64 p = 0;
  if constexpr (W == 2) {
    for (; p < full; p += 2) {
      simd::prefetch_amd(bytes(b + 4 * p) + 576);
      simd::prefetchw_amd(bytes(e + 16 * p) + 576);
      simd::prefetchw_amd(bytes(e + 16 * p) + 640);
      value2(V::load(b + 4 * p), e + 16 * p);
      value2(V::load(b + 4 * p + 4), e + 16 * p + 16);
    }
    for (; p < k; ++p) value2(V::load(b + 4 * p), e + 16 * p);
  } else {
    for (; p < full; p += 4) {
      simd::prefetch_amd(bytes(b + 2 * p) + 576);
      simd::prefetchw_amd(bytes(e + 8 * p) + 576);
      simd::prefetchw_amd(bytes(e + 8 * p) + 640);
      value2(V::load(b + 2 * p), e + 8 * p);
      value2(V::load(b + 2 * p + 4), e + 8 * p + 16);
    }
    for (; p < k; ++p) {
      const fs::reg v = fs::load1(b + 2 * p);
      entry(fs::splat<0>(v), fs::splat<1>(v), e + 8 * p);
    }
  }
}

// Read prefetches of A a whole pass of 8 depths: distances past the pass's
// first byte, by tile.
template <int H, int W> TK_CTRI_INLINE void strmm_pass_prefetch(const float* ap) {
  constexpr int n = (H == 4 && W == 1) ? 4 : (H == 2 ? 2 : 1);
  for (int i = 0; i < n; ++i) simd::prefetch_amd(bytes(ap) + 1216 + 64 * i);
}

// One H x W tile over depths [lo, lo + len): a the tile's panel at depth 0,
// c its first element.
template <int H, int W, bool Plus, class Src>
TK_CTRI_INLINE void strmm_tile(i64 lo, i64 len, const float* a, const Src& src, float* c,
                               i64 ldc, fs::reg arv, fs::reg aiv) {
  using V = fs::V;
  using reg = fs::reg;
  constexpr int NA = prec<float>::regs<H>;
  reg P[W][NA], Q[W][NA];
  tile_sums<float, H, W>(lo, len, a, src, [](const float* ap, i64) { strmm_pass_prefetch<H, W>(ap); },
                         P, Q);
  for (int j = 0; j < W; ++j)
    for (int u = 0; u < NA; ++u) {
      const reg sq = V::swap_pairs(Q[j][u]);
      const reg tv = Plus ? V::add(P[j][u], sq) : V::sub(P[j][u], sq);
      const reg r = V::add(V::mul(tv, arv), V::mul(V::swap_pairs(tv), aiv));
      float* o = c + 2 * (2 * u + j * ldc);
      fs::store_lo(o, r);
      if constexpr (H > 1) fs::store_hi(o + 2, r);
    }
}

// LN (Left, upper), LT (Left, Lower), LR and LC (A conjugated), RN, RT, RR
// and RC (B conjugated).
template <bool Left, bool Lower, bool Conj>
struct strmm {
  static constexpr bool Rtype = Conj && Left;   // LR, LC: A conjugated by the entries
  static constexpr bool from_diag = Left != Lower;  // LN LR RT RC

  template <int H, int W, class Src>
  TK_CTRI_INLINE static void tile(i64 k, i64 t, const float* a, const Src& src, float* c,
                                  i64 ldc, fs::reg arv, fs::reg aiv) {
    const i64 lo = from_diag ? clamp_depth(t, k) : 0;
    const i64 hi = from_diag ? k : clamp_depth(t + (Left ? H : W), k);
    strmm_tile<H, W, Conj, Src>(lo, hi > lo ? hi - lo : 0, a, src, c, ldc, arv, aiv);
  }

  // The row tiles of one column block from column j0; b its panel.
  template <int W, class Src>
  static void block(i64 m, i64 k, i64 j0, i64 off, const float* pa, const float* b,
                    const Src& src, float* c, i64 ldc, fs::reg arv, fs::reg aiv) {
    const i64 tr = j0 - off;  // right side: the block's diagonal depth
    i64 i0 = 0;
    for (int q = 0; i0 + 4 <= m; i0 += 4, ++q) {
      float* ct = c + 2 * i0;
      if constexpr (W == 2) {
        simd::prefetch_amd(bytes(b + 4 * k) + 496 + 128 * q);
        simd::prefetch_amd(bytes(b + 4 * k) + 688 + 128 * q);
        simd::prefetchw_amd(bytes(ct) + 28);
        simd::prefetchw_amd(bytes(ct + 2 * ldc) + 28);
      } else {
        simd::prefetchw_amd(bytes(ct) + 28);
      }
      tile<4, W>(k, Left ? off + i0 : tr, pa + 2 * i0 * k, src, ct, ldc, arv, aiv);
    }
    if (m & 2) {
      tile<2, W>(k, Left ? off + i0 : tr, pa + 2 * i0 * k, src, c + 2 * i0, ldc, arv, aiv);
      i0 += 2;
    }
    if (m & 1) tile<1, W>(k, Left ? off + i0 : tr, pa + 2 * i0 * k, src, c + 2 * i0, ldc, arv, aiv);
  }

  template <int W>
  static void column_block(i64 m, i64 k, i64 j0, i64 off, const float* pa, const float* b,
                           float* c, i64 ldc, fs::reg arv, fs::reg aiv) {
    constexpr i64 stack_count = stack_copy_elements<float>(kExpandDepth * 16);
    alignas(64) float on_stack[stack_count];
    const copy_area<float> area(on_stack, stack_count, k <= kExpandDepth ? k * 16 : 0, 4096);
    float* const e = area.data();
    if (k <= kExpandDepth && e != nullptr) {
      strmm_expand<W, Rtype>(k, b, e);
      block<W>(m, k, j0, off, pa, b, strmm_copy<W>{e}, c, ldc, arv, aiv);
    } else {
      block<W>(m, k, j0, off, pa, b, strmm_panel<W, Rtype>{b}, c, ldc, arv, aiv);
    }
  }

  static int kernel(i64 m, i64 n, i64 k, float alpha_r, float alpha_i, float* pa, float* pb,
                    float* c, i64 ldc, i64 off) {
    if (m <= 0 || n <= 0 || k <= 0) return 0;
    const fs::reg arv = fs::V::set1(alpha_r);
    const fs::reg aiv = fs::V::xor_(fs::V::set1(alpha_i), fs::sign_re());
    column_blocks(n, [&](i64 j0, auto w) {
      column_block<decltype(w)::value>(m, k, j0, off, pa, pb + 2 * j0 * k, c + 2 * j0 * ldc, ldc,
                                       arv, aiv);
    });
    return 0;
  }
};

template <bool Left, bool Lower, bool Conj>
int ctrmm_kernel(i64 m, i64 n, i64 k, float alpha_r, float alpha_i, float* pa, float* pb,
                 float* c, i64 ldc, i64 off) {
  return strmm<Left, Lower, Conj>::kernel(m, n, k, alpha_r, alpha_i, pa, pb, c, ldc, off);
}

// ------------------------------------------------------ double-complex TRMM

// One H x W tile over depths [lo, lo + len) of the panels a (H rows) and b
// (W columns) at depth 0; q the tile's index in its column pair, nb the next
// column pair's panel.
template <int H, int W, bool ConjA, bool ConjB>
TK_CTRI_INLINE void ztrmm_tile(i64 lo, i64 len, const double* a, const double* b, double* c,
                               i64 ldc, double alpha_r, double alpha_i, int q, const double* nb) {
  using V = ds::V;
  using reg = ds::reg;
  constexpr bool split = H == 1 && W == 1;
  constexpr int NS = split ? 2 : 1;
  if constexpr (H == 2 && W == 2) {
    simd::prefetchw_amd(bytes(c) + 24);
    simd::prefetchw_amd(bytes(c + 2 * ldc) + 56);
    simd::prefetch_amd(bytes(nb) + 128 * q);
  } else if constexpr (H == 2) {
    simd::prefetchw_amd(bytes(c) + 24);
  }
  reg P[NS][W][H], Q[NS][W][H];
  for (int s = 0; s < NS; ++s)
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < H; ++r) P[s][j][r] = Q[s][j][r] = V::zero();
  const double* ap = a + 2 * H * lo;
  const double* bp = b + 2 * W * lo;
  auto step = [&](i64 t, auto set) __attribute__((always_inline)) {
    constexpr int s = decltype(set)::value;
    reg av[H];
    for (int r = 0; r < H; ++r) av[r] = V::load(ap + 2 * (H * t + r));
    for (int j = 0; j < W; ++j) {
      const reg br = V::broadcast(bp + 2 * (W * t + j)), bi = V::broadcast(bp + 2 * (W * t + j) + 1);
      for (int r = 0; r < H; ++r) {
        P[s][j][r] = ConjA ? V::sub(P[s][j][r], V::mul(av[r], br)) : V::add(P[s][j][r], V::mul(av[r], br));
        Q[s][j][r] = ConjB ? V::sub(Q[s][j][r], V::mul(av[r], bi)) : V::add(Q[s][j][r], V::mul(av[r], bi));
      }
    }
  };
  const i64 full = len & ~i64(3);
  i64 t = 0;
  for (; t < full; t += 4) {
    step(t, int_c<0>{});
    step(t + 1, int_c<NS - 1>{});
    step(t + 2, int_c<0>{});
    step(t + 3, int_c<NS - 1>{});
  }
  for (; t < len; ++t) step(t, int_c<0>{});
  if constexpr (H == 2 && W == 2) simd::prefetch_amd(bytes(nb) + 128 * q + 64);
  const reg ar = V::set1(alpha_r), ai = V::set1(alpha_i);
  for (int j = 0; j < W; ++j)
    for (int r = 0; r < H; ++r) {
      reg p = P[0][j][r], qv = Q[0][j][r];
      if constexpr (split) {
        p = V::add(p, P[1][j][r]);
        qv = V::add(qv, Q[1][j][r]);
      }
      const reg x = ConjA ? V::addsub(V::swap_pairs(qv), p) : V::addsub(p, V::swap_pairs(qv));
      V::storeu(c + 2 * (r + j * ldc), V::addsub(V::mul(x, ar), V::mul(V::swap_pairs(x), ai)));
    }
}

template <bool Left, bool Lower, bool Conj>
struct ztrmm {
  static constexpr bool from_diag = Left != Lower;  // LN LR RT RC

  template <int H, int W>
  TK_CTRI_INLINE static void tile(i64 k, i64 t, const double* a, const double* b, double* c,
                                  i64 ldc, double ar, double ai, int q, const double* nb) {
    const i64 lo = from_diag ? clamp_depth(t, k) : 0;
    const i64 hi = from_diag ? k : clamp_depth(t + (Left ? H : W), k);
    ztrmm_tile<H, W, Conj && Left, Conj && !Left>(lo, hi > lo ? hi - lo : 0, a, b, c, ldc, ar,
                                                 ai, q, nb);
  }

  template <int W>
  static void block(i64 m, i64 k, i64 j0, i64 off, const double* pa, const double* b, double* c,
                    i64 ldc, double ar, double ai) {
    const i64 tr = j0 - off;
    const double* nb = b + 4 * k;  // the next column pair's panel
    i64 i0 = 0;
    for (int q = 0; i0 + 2 <= m; i0 += 2, ++q)
      tile<2, W>(k, Left ? off + i0 : tr, pa + 2 * i0 * k, b, c + 2 * i0, ldc, ar, ai, q, nb);
    if (m & 1) tile<1, W>(k, Left ? off + i0 : tr, pa + 2 * i0 * k, b, c + 2 * i0, ldc, ar, ai, 0, nb);
  }

  static int kernel(i64 m, i64 n, i64 k, double ar, double ai, double* pa, double* pb,
                    double* c, i64 ldc, i64 off) {
    if (m <= 0 || n <= 0 || k <= 0) return 0;
    column_blocks(n, [&](i64 j0, auto w) {
      block<decltype(w)::value>(m, k, j0, off, pa, pb + 2 * j0 * k, c + 2 * j0 * ldc, ldc, ar, ai);
    });
    return 0;
  }
};

template <bool Left, bool Lower, bool Conj>
int ztrmm_kernel(i64 m, i64 n, i64 k, double alpha_r, double alpha_i, double* pa, double* pb,
                 double* c, i64 ldc, i64 off) {
  return ztrmm<Left, Lower, Conj>::kernel(m, n, k, alpha_r, alpha_i, pa, pb, c, ldc, off);
}

// ------------------------------------------------------------------ TRSM

// x = r d, or r conj(d): two rounded products and one rounded sum a part.
template <bool Conj, class T> TK_CTRI_INLINE void solve_mul(const T* r, const T* d, T* x) {
  if (Conj) {
    x[0] = r[0] * d[0] + r[1] * d[1];
    x[1] = r[1] * d[0] + (-r[0]) * d[1];
  } else {
    x[0] = r[0] * d[0] + (-r[1]) * d[1];
    x[1] = r[1] * d[0] + r[0] * d[1];
  }
}

// The outer panel of a column block W wide as the depth loops read it:
// expanded on the stack (put also records a solution there), or broadcast
// from the panel itself.
template <class T, int W> struct trsm_copy {
  using F = prec<T>;
  T* e;
  TK_CTRI_INLINE typename F::reg re(i64 p, int j) const { return F::V::load(e + (p * W + j) * 2 * F::width); }
  TK_CTRI_INLINE typename F::reg im(i64 p, int j) const {
    return F::V::load(e + (p * W + j) * 2 * F::width + F::width);
  }
  TK_CTRI_INLINE void put(i64 p, int j, const T* x) const {
    F::V::store(e + (p * W + j) * 2 * F::width, F::V::set1(x[0]));
    F::V::store(e + (p * W + j) * 2 * F::width + F::width, F::V::set1(x[1]));
  }
};
template <class T, int W> struct trsm_in_place {
  using F = prec<T>;
  const T* b;
  TK_CTRI_INLINE typename F::reg re(i64 p, int j) const { return F::V::broadcast(b + 2 * (p * W + j)); }
  TK_CTRI_INLINE typename F::reg im(i64 p, int j) const { return F::V::broadcast(b + 2 * (p * W + j) + 1); }
  TK_CTRI_INLINE void put(i64, int, const T*) const {}
};

// Expands depths [u0, u1) of a column block's panel b (W wide) into e.
// Single complex: pairs four depths a step from 16-byte loads, one column a
// depth at a time; double complex: duplicating loads, a column pair's
// steps of two depths over the first 4 floor(len / 4) each after a
// PREFETCHNTA 448 bytes ahead.
template <class T, int W> void trsm_expand(i64 u0, i64 u1, const T* b, T* e) {
  using F = prec<T>;
  using V = typename F::V;
  if constexpr (sizeof(T) == 4) {
    for (i64 p = u0; p < u1; ++p) {
      const fs::reg v = W == 2 ? V::load(b + 4 * p) : fs::load1(b + 2 * p);
      float* o = e + p * W * 8;
      V::store(o, fs::splat<0>(v));
      V::store(o + 4, fs::splat<1>(v));
      if constexpr (W == 2) {
        V::store(o + 8, fs::splat<2>(v));
        V::store(o + 12, fs::splat<3>(v));
      }
    }
  } else {
    auto one = [&](i64 p) __attribute__((always_inline)) {
      for (int j = 0; j < W; ++j) {
        V::store(e + (p * W + j) * 4, V::broadcast(b + 2 * (p * W + j)));
        V::store(e + (p * W + j) * 4 + 2, V::broadcast(b + 2 * (p * W + j) + 1));
      }
    };
    i64 p = u0;
    if constexpr (W == 2) {
      const i64 pend = u0 + ((u1 - u0) & ~i64(3));
      for (; p < pend; p += 2) {
        prefetch_nta(bytes(b + 4 * p) + 448);
        one(p);
        one(p + 1);
      }
    }
    for (; p < u1; ++p) one(p);
  }
}

// The solved part of an H x W tile: S per element over depths [u0, u0 +
// len) of the tile's panel a (depth 0) and the expanded outer panel, into
// s (column j, row r at s + 2 (j H + r)). Combination by kind: 0 plain, 1
// the left triangle conjugated, 2 the right one.
template <class T, int H, int W, int Kind, class Src>
TK_CTRI_INLINE void trsm_sums(i64 u0, i64 len, const T* a, const Src& src, T* s) {
  using F = prec<T>;
  using V = typename F::V;
  using reg = typename F::reg;
  constexpr int NA = F::template regs<H>;
  reg P[W][NA], Q[W][NA];
  // The read prefetches of A: single complex, four a pass in the 4 x 2
  // tile; double complex, one every two depths in the whole passes of 8 of
  // the 2 x 2 tile.
  const i64 whole8 = len & ~i64(7);
  auto pass = [whole8](const T* ap, i64 t) __attribute__((always_inline)) {
    if constexpr (sizeof(T) == 4 && H == 4 && W == 2) {
      simd::prefetch_amd(bytes(ap) + 208);
      simd::prefetch_amd(bytes(ap) + 240);
      simd::prefetch_amd(bytes(ap) + 336);
      simd::prefetch_amd(bytes(ap) + 368);
    } else if constexpr (sizeof(T) == 8 && H == 2 && W == 2) {
      if (t < whole8) {
        simd::prefetch_amd(bytes(ap) + 416);
        simd::prefetch_amd(bytes(ap) + 480);
      }
    }
  };
  tile_sums<T, H, W>(u0, len, a, src, pass, P, Q);
  for (int j = 0; j < W; ++j)
    for (int u = 0; u < NA; ++u) {
      const reg p = P[j][u], sq = V::swap_pairs(Q[j][u]);
      const reg v = Kind == 0   ? V::add(p, V::xor_(sq, F::sign_re()))
                    : Kind == 1 ? V::add(V::xor_(p, F::sign_im()), sq)
                                : V::add(p, V::xor_(sq, F::sign_im()));
      F::template store_rows<H>(s + 2 * (j * H), u, v);
    }
}

// The eight kernels: Left (LN LT LR LC) or right (RN RT RR RC), Forward
// (LT LC RN RR) or backward, Conj (the triangle conjugated).
template <class T, bool Left, bool Forward, bool Conj>
struct trsm {
  using F = prec<T>;
  static constexpr int MR = F::MR;
  static constexpr int Kind = !Conj ? 0 : (Left ? 1 : 2);

  // The write prefetch of a tile's output columns before its update.
  template <int H, int W> TK_CTRI_INLINE static void prefetch_out(T* ct, i64 ldc) {
    if constexpr (H == MR) {
      int at;
      if constexpr (sizeof(T) == 4)
        at = (Left && !Forward) ? 0 : (W == 2 ? 28 : 16);
      else
        at = (Left && !Forward) ? 0 : 32;
      for (int j = 0; j < W; ++j) simd::prefetchw_amd(bytes(ct + 2 * j * ldc) + at);
    }
  }

  // One H x W tile at row i0 of the column block from column j0 (b its
  // panel, c its first element): the solved part over [u0, u1), the
  // residuals, the substitution and the write-backs.
  template <int H, int W, class Src>
  TK_CTRI_INLINE static void tile(i64 k, i64 i0, i64 D, i64 u0, i64 u1, T* pa, T* b,
                                  const Src& src, T* c, i64 ldc) {
    T* at = pa + 2 * i0 * k;
    T* ct = c + 2 * i0;
    prefetch_out<H, W>(ct, ldc);
    alignas(16) T s[W * H * 2];
    trsm_sums<T, H, W, Kind>(u0, u1 > u0 ? u1 - u0 : 0, at, src, s);
    // R = rhs - S, the right-hand side of row r in column j at the depth of
    // its diagonal (left: row r's; right: column j's).
    T R[W][H][2];
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < H; ++r) {
        const T* rhs = Left ? b + 2 * ((D + r) * W + j) : at + 2 * ((D + j) * H + r);
        R[j][r][0] = rhs[0] - s[2 * (j * H + r)];
        R[j][r][1] = rhs[1] - s[2 * (j * H + r) + 1];
      }
    constexpr int E = Left ? H : W;  // the tile's own block
    for (int step = 0; step < E; ++step) {
      const int i = Forward ? step : E - 1 - step;
      for (int o = 0; o < (Left ? W : H); ++o) {
        const int j = Left ? o : i, r = Left ? i : o;
        const T* d = Left ? at + 2 * ((D + i) * H + i) : b + 2 * ((D + i) * W + i);
        T x[2];
        solve_mul<Conj>(R[j][r], d, x);
        T* cx = ct + 2 * (r + j * ldc);
        cx[0] = x[0], cx[1] = x[1];
        T* px = Left ? b + 2 * ((D + i) * W + j) : at + 2 * ((D + i) * H + r);
        px[0] = x[0], px[1] = x[1];
        if constexpr (Left) src.put(D + i, j, x);
        for (int l = Forward ? i + 1 : 0; l < (Forward ? E : i); ++l) {
          const T* e = Left ? at + 2 * ((D + i) * H + l) : b + 2 * ((D + i) * W + l);
          F::template elim<Conj>(Left ? R[j][l] : R[l][r], x, e);
        }
      }
    }
  }

  // The row tiles of one column block, in the walk's order.
  template <int W, class Src>
  static void rows(i64 m, i64 k, i64 j0, i64 off, T* pa, T* b, const Src& src, T* c, i64 ldc) {
    const i64 Dr = j0 - off;  // right: the block's first diagonal depth
    // Right: every tile's range is the block's.
    const i64 ru0 = Forward ? 0 : Dr + W, ru1 = Forward ? Dr : k;
    auto one = [&](i64 i0, auto h) __attribute__((always_inline)) {
      constexpr int H = decltype(h)::value;
      if constexpr (Left) {
        const i64 D = off + i0;
        tile<H, W>(k, i0, D, Forward ? 0 : D + H, Forward ? D : k, pa, b, src, c, ldc);
      } else {
        tile<H, W>(k, i0, Dr, ru0, ru1, pa, b, src, c, ldc);
      }
    };
    const i64 mf = m & ~i64(MR - 1);
    if (Left && !Forward) {
      // From the bottom: the 1-row tile, the 2-row tile, the full tiles.
      if (m & 1) one(m - 1, int_c<1>{});
      if constexpr (MR == 4)
        if (m & 2) one(mf, int_c<2>{});
      for (i64 i0 = mf - MR; i0 >= 0; i0 -= MR) one(i0, int_c<MR>{});
    } else {
      for (i64 i0 = 0; i0 < mf; i0 += MR) one(i0, int_c<MR>{});
      if constexpr (MR == 4)
        if (m & 2) one(mf, int_c<2>{});
      if (m & 1) one(m - 1, int_c<1>{});
    }
  }

  // One column block from column j0: the depths solved before the call
  // (left) or the triangle's update range (right) expanded, then its rows.
  template <int W>
  static void block(i64 m, i64 k, i64 j0, i64 off, T* pa, T* pb, T* c, i64 ldc, T* e) {
    T* b = pb + 2 * j0 * k;
    T* cb = c + 2 * j0 * ldc;
    i64 u0, u1;
    if (Left) {
      u0 = Forward ? 0 : off + m;
      u1 = Forward ? off : k;
    } else {
      u0 = Forward ? 0 : j0 - off + W;
      u1 = Forward ? j0 - off : k;
    }
    if (e) {
      trsm_expand<T, W>(u0 < 0 ? 0 : u0, u1 > k ? k : u1, b, e);
      rows<W>(m, k, j0, off, pa, b, trsm_copy<T, W>{e}, cb, ldc);
    } else {
      rows<W>(m, k, j0, off, pa, b, trsm_in_place<T, W>{b}, cb, ldc);
    }
  }

  static int kernel(i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc, i64 off) {
    if (m <= 0 || n <= 0 || k <= 0) return 0;
    constexpr i64 stack_count = stack_copy_elements<T>(kExpandDepth * 64 / sizeof(T));
    alignas(64) T on_stack[stack_count];
    const copy_area<T> area(on_stack, stack_count,
                            k <= kExpandDepth ? k * i64(64 / sizeof(T)) : 0, 4096);
    T* const e = k <= kExpandDepth ? area.data() : nullptr;
    const i64 pairs = n / 2;
    if (Left || Forward) {
      column_blocks(n, [&](i64 j0, auto w) { block<decltype(w)::value>(m, k, j0, off, pa, pb, c, ldc, e); });
    } else {
      if (n & 1) block<1>(m, k, n - 1, off, pa, pb, c, ldc, e);
      for (i64 g = pairs - 1; g >= 0; --g) block<2>(m, k, 2 * g, off, pa, pb, c, ldc, e);
    }
    return 0;
  }
};

// The slot form (alpha is not read: the kernels always subtract).
template <class T, bool Left, bool Forward, bool Conj>
int ctrsm_kernel(i64 m, i64 n, i64 k, T, T, T* pa, T* pb, T* c, i64 ldc, i64 off) {
  return trsm<T, Left, Forward, Conj>::kernel(m, n, k, pa, pb, c, ldc, off);
}

#undef TK_CTRI_INLINE

}  // namespace ctri
}  // namespace barcelona
}  // namespace TESMIRA_KNS
