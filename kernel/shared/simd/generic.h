// Operations every backend shares, written once over the backend's own
// loads, stores and lane arithmetic: strided and partial loads and stores,
// reductions in their stated lane orders, permutes and the block transpose.
// A backend derives from generic<Backend, elem, width> and defines the
// primitives (zero, set1, loadu, storeu, add, min, max, ...) itself; it may
// replace any of these with a faster form of the same result.
#pragma once
#include <cstdint>
#include <type_traits>

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#define TK_SIMD __attribute__((always_inline)) static inline

namespace TESMIRA_KNS {
namespace simd {

using i64 = std::int64_t;

// Asks for the cache line of p ahead of its use (prefetcht0); results never
// depend on it.
__attribute__((always_inline)) inline void prefetch(const void* p) {
  __builtin_prefetch(p, 0, 3);
}

// a*b + c with one rounding, in the element's own precision.
inline double fma_scalar(double a, double b, double c) { return __builtin_fma(a, b, c); }
inline float fma_scalar(float a, float b, float c) { return __builtin_fmaf(a, b, c); }

template <class V, class T, int W>
struct generic {
  using elem = T;
  static constexpr int width = W;

  // Lanes through memory: t[l] is lane l.
  struct lanes {
    alignas(64) T t[W];
  };
  template <class R> TK_SIMD lanes spill(R v) {
    lanes s;
    V::storeu(s.t, v);
    return s;
  }

  template <class R> TK_SIMD T lane(R v, int l) { return spill(v).t[l]; }

  TK_SIMD auto loads(const T* p, i64 inc) {
    lanes s;
    for (int l = 0; l < W; ++l) s.t[l] = p[l * inc];
    return V::loadu(s.t);
  }
  template <class R> TK_SIMD void stores(T* p, i64 inc, R v) {
    const lanes s = spill(v);
    for (int l = 0; l < W; ++l) p[l * inc] = s.t[l];
  }
  // Lanes 0..n-1 from memory, the others +0.0; nothing past p[n-1] is read.
  TK_SIMD auto load_first(const T* p, int n) {
    lanes s;
    for (int l = 0; l < W; ++l) s.t[l] = l < n ? p[l] : T(0);
    return V::loadu(s.t);
  }
  // Lanes 0..n-1 to memory; nothing past p[n-1] is written.
  template <class R> TK_SIMD void store_first(T* p, R v, int n) {
    const lanes s = spill(v);
    for (int l = 0; l < W && l < n; ++l) p[l] = s.t[l];
  }

  // Lanes 2i and 2i+1 from p[0] and p[1] (two lanes or more).
  TK_SIMD auto broadcast_pair(const T* p) {
    lanes s;
    for (int l = 0; l < W; ++l) s.t[l] = p[l & 1];
    return V::loadu(s.t);
  }

  // Lane-wise maps of one or two registers through memory, for the
  // permutes that have no single instruction in a backend.
  template <class F, class R> TK_SIMD R permute(R v, F src) {
    const lanes s = spill(v);
    lanes d;
    for (int l = 0; l < W; ++l) d.t[l] = s.t[src(l)];
    return V::loadu(d.t);
  }
  template <class R> TK_SIMD R swap_pairs(R v) {
    return permute(v, [](int l) { return l ^ 1; });
  }
  template <class R> TK_SIMD R swap_halves(R v) {
    return permute(v, [](int l) { return l ^ (W / 2); });
  }
  template <class R> TK_SIMD R dup_even(R v) {
    return permute(v, [](int l) { return l & ~1; });
  }
  template <class R> TK_SIMD R dup_odd(R v) {
    return permute(v, [](int l) { return l | 1; });
  }
  template <int I, class R> TK_SIMD R dup_pair(R v) {
    return permute(v, [](int l) { return 2 * I + (l & 1); });
  }
  // Per 128-bit block of B = 16 / sizeof(T) lanes (all W lanes when fewer): unpacklo interleaves
  // the lower halves of the block of a and b, unpackhi the upper halves.
  template <class R> TK_SIMD R unpack(R a, R b, bool high) {
    constexpr int B = 16 / int(sizeof(T)) < W ? 16 / int(sizeof(T)) : W;
    const lanes x = spill(a), y = spill(b);
    lanes d;
    for (int l = 0; l < W; ++l) {
      const int base = l / B * B, in = l % B;
      const int from = base + in / 2 + (high ? B / 2 : 0);
      d.t[l] = (in & 1) ? y.t[from] : x.t[from];
    }
    return V::loadu(d.t);
  }
  template <class R> TK_SIMD R unpacklo(R a, R b) { return unpack(a, b, false); }
  template <class R> TK_SIMD R unpackhi(R a, R b) { return unpack(a, b, true); }
  // Floats, per 128-bit block of four lanes (shufps): lanes 0 and 1 from
  // a's lanes M & 3 and (M >> 2) & 3 of the block, lanes 2 and 3 from b's
  // lanes (M >> 4) & 3 and (M >> 6) & 3.
  template <unsigned M, class R> TK_SIMD R shuffle(R a, R b) {
    static_assert(sizeof(T) == 4 && W % 4 == 0, "blocks of four floats");
    const lanes x = spill(a), y = spill(b);
    lanes d;
    for (int l = 0; l < W; ++l) {
      const int in = l % 4, from = l / 4 * 4 + int((M >> (2 * in)) & 3u);
      d.t[l] = in < 2 ? x.t[from] : y.t[from];
    }
    return V::loadu(d.t);
  }
  template <unsigned M, class R> TK_SIMD R blend(R a, R b) {
    const lanes x = spill(a), y = spill(b);
    lanes d;
    for (int l = 0; l < W; ++l) d.t[l] = ((M >> l) & 1) ? y.t[l] : x.t[l];
    return V::loadu(d.t);
  }
  // a - b in even lanes, a + b in odd lanes.
  template <class R> TK_SIMD R addsub(R a, R b) {
    return V::add(a, V::template blend<alternate()>(V::neg(b), b));
  }
  // a + b in even lanes, a - b in odd lanes (a - (-b) is a + b exactly).
  template <class R> TK_SIMD R subadd(R a, R b) { return V::addsub(a, V::neg(b)); }
  // Per 128-bit block of B lanes: lane i < B/2 the sum of a's lanes 2i and
  // 2i+1 of the block, lane B/2 + i the same of b (haddpd/haddps).
  template <class R> TK_SIMD R hadd(R a, R b) {
    constexpr int B = 16 / int(sizeof(T)) < W ? 16 / int(sizeof(T)) : W;
    const lanes x = spill(a), y = spill(b);
    lanes d;
    for (int l = 0; l < W; ++l) {
      const int base = l / B * B, in = l % B;
      const lanes& src = in < B / 2 ? x : y;
      const int at = base + 2 * (in % (B / 2));
      d.t[l] = src.t[at] + src.t[at + 1];
    }
    return V::loadu(d.t);
  }
  static constexpr unsigned alternate() {
    unsigned m = 0;
    for (int l = 1; l < W; l += 2) m |= 1u << l;
    return m;
  }

  // Reductions in the stated lane orders (see simd.h).
  template <class R> TK_SIMD T hsum_fold(R v) {
    if constexpr (W == 1) {
      return V::first(v);
    } else {
      lanes s = spill(v);
      for (int w = W / 2; w >= 1; w /= 2)
        for (int l = 0; l < w; ++l) s.t[l] = s.t[l] + s.t[l + w];
      return s.t[0];
    }
  }
  // out[i] = hsum_fold(s[i]) for N registers.
  template <class R, int N> TK_SIMD void hsum_fold_n(const R (&s)[N], T* out) {
    for (int i = 0; i < N; ++i) out[i] = V::hsum_fold(s[i]);
  }
  template <class R> TK_SIMD T hsum_tree(R v) {
    lanes s = spill(v);
    for (int step = 1; step < W; step *= 2)
      for (int l = 0; l + step < W; l += 2 * step) s.t[l] = s.t[l] + s.t[l + step];
    return s.t[0];
  }
  template <bool Max, class R> TK_SIMD T hext_fold(R v) {
    lanes s = spill(v);
    for (int w = W / 2; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) {
        const T hi = s.t[l + w], lo = s.t[l];
        s.t[l] = Max ? (hi > lo ? hi : lo) : (hi < lo ? hi : lo);
      }
    return s.t[0];
  }
  template <class R> TK_SIMD T hmax_fold(R v) { return V::template hext_fold<true>(v); }
  template <class R> TK_SIMD T hmin_fold(R v) { return V::template hext_fold<false>(v); }

  // A W x W block, register i holding row i, becomes its transpose.
  template <class R> TK_SIMD void transpose(R (&r)[W]) {
    lanes s[W];
    for (int i = 0; i < W; ++i) s[i] = spill(r[i]);
    for (int i = 0; i < W; ++i) {
      lanes d;
      for (int j = 0; j < W; ++j) d.t[j] = s[j].t[i];
      r[i] = V::loadu(d.t);
    }
  }
};

}  // namespace simd
}  // namespace TESMIRA_KNS
