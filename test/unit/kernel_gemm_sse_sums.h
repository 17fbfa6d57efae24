// The orders in which the SSE sets' micro-kernels on the 128-bit tile walk
// (kernel/shared/gemm_tiles_sse.h, each set with its own policy) and the
// NEHALEM set's micro-kernels sum an element of an h x w tile over its
// steps: Sum rules of support/unfused_tile_model.h, sum(h, w, len, prod),
// for the GEMM and the TRMM tests (kernel_gemm_sse_test.cpp,
// kernel_tri_sse_test.cpp). Every product rounded, then added, from +0.0.
// PRESCOTT's GEMM and TRMM kernels share their split sums; the GEMM kernels
// of CORE2, BARCELONA and NEHALEM sum every tile in step order (the model's
// in_order), so an element's bits do not depend on the tile that covers
// it, and their TRMM kernels keep the split sums below (NEHALEM's TRSM
// updates too, kernel_trsm_rows.h).
#pragma once
#include <cstdint>

namespace gemm_sse_sums {

using i64 = std::int64_t;

// The sums of the tile walk's policies: `parts` sums from +0.0, step l of
// the whole passes of `pass` steps into sum l mod parts, the single steps
// after them into s0; joined s0 + s1 (two), (s0 + s2) + (s1 + s3)
// (`interleaved`) or (s0 + s1) + (s2 + s3) (four), ((s0 + s2) + (s4 + s6)) +
// ((s1 + s3) + (s5 + s7)) (eight).
template <class T, class P> T chain_sums(int parts, i64 pass, bool interleaved, i64 len, P p) {
  const i64 passes = parts > 1 ? len / pass * pass : 0;
  T s[8] = {};
  for (i64 l = 0; l < len; ++l) {
    T& q = s[l < passes ? l % parts : 0];
    q = q + p(l);
  }
  if (parts == 8) return ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
  if (parts == 4) return interleaved ? (s[0] + s[2]) + (s[1] + s[3]) : (s[0] + s[1]) + (s[2] + s[3]);
  if (parts == 2) return s[0] + s[1];
  return s[0];
}

// PRESCOTT double (policy_4x4 with its own prefetches): chunks of 8 and then
// the single steps: 4 x 4, 2 x 4, 1 x 4 and 4 x 2 one sum in step order;
// 2 x 2 and 4 x 1 the even and odd steps of the chunks apart, the single
// steps into the even sum, even + odd; 1 x 2 and 2 x 1 four sums by step
// mod 4, the single steps into s0, (s0 + s1) + (s2 + s3); 1 x 1 the same
// four sums, (s0 + s2) + (s1 + s3).
struct prescott_sum {
  template <class P> double operator()(int h, int w, i64 len, P p) const {
    const int parts = h * w >= 8 || (h == 1 && w == 4) ? 1 : h * w == 4 ? 2 : 4;
    return chain_sums<double>(parts, 8, h * w == 1, len, p);
  }
};

// PRESCOTT single (policy_8x4 with its own prefetches): chunks of 8 (16 in
// the 2 x 1 tile) and then the single steps: 8 x 4, 4 x 4 and 8 x 2 one sum
// in step order; 2 x 1 eight sums by step mod 8, the single steps into P0,
// ((P0 + P2) + (P4 + P6)) + ((P1 + P3) + (P5 + P7)); 1 x 1 four sums by step
// mod 4, (P0 + P1) + (P2 + P3); every other shape the even and odd steps of
// the chunks apart, the single steps into the even sum, even + odd.
struct prescott_ssum {
  template <class P> float operator()(int h, int w, i64 len, P p) const {
    const int parts = h * w >= 16 ? 1 : w == 1 && h == 2 ? 8 : w == 1 && h == 1 ? 4 : 2;
    return chain_sums<float>(parts, parts == 8 ? 16 : 8, false, len, p);
  }
};

// The number of sums of an element of an h x w CORE2 double tile: one in
// the 4 x 4, 2 x 4, 1 x 4 and 4 x 2 tiles, two (even and odd steps) in
// 2 x 2, 1 x 2 and 4 x 1, four (steps mod 4) in 2 x 1 and 1 x 1 (the TRSM
// kernels' solved part takes the same chains).
inline int core2_chains(int h, int w) {
  if (w == 4 || (h == 4 && w == 2)) return 1;
  return h * w == 4 || (h == 1 && w == 2) ? 2 : 4;
}

// CORE2 double: the tile's sums over passes of 4 steps, the single steps
// into s0: two sums s0 + s1, four (s0 + s2) + (s1 + s3).
struct core2_sum {
  template <class P> double operator()(int h, int w, i64 len, P p) const {
    return chain_sums<double>(core2_chains(h, w), 4, true, len, p);
  }
};

// CORE2 single, passes of 4 steps: one sum in every 4-column tile and in
// 8 x 2; two (even and odd steps) in the other 2-column tiles and in 8 x 1;
// four (steps mod 4) in 4 x 1, 2 x 1 and 1 x 1, joined (s0 + s2) + (s1 + s3).
struct core2_ssum {
  template <class P> float operator()(int h, int w, i64 len, P p) const {
    const int parts = w == 4 ? 1 : w == 2 ? (h == 8 ? 1 : 2) : (h == 8 ? 2 : 4);
    return chain_sums<float>(parts, 4, true, len, p);
  }
};

// The NEHALEM split_late rule (U whole groups of four steps, then the
// leftover steps): sum E of the steps 4t, 4t + 2 and sum O of the steps
// 4t + 1, 4t + 3, without the last grouped step 4U - 1; O + E, then that
// step, then the leftover steps in order.
template <class T, class P> T split_late(i64 len, P p) {
  const i64 u = len / 4;
  T e = T(0), o = T(0);
  for (i64 t = 0; t < u; ++t) {
    e = (e + p(4 * t)) + p(4 * t + 2);
    o = o + p(4 * t + 1);
    if (t + 1 < u) o = o + p(4 * t + 3);
  }
  T s = o + e;
  if (u > 0) s = s + p(4 * u - 1);
  for (i64 l = 4 * u; l < len; ++l) s = s + p(l);
  return s;
}

// NEHALEM double (U whole groups of four steps, then the leftover steps):
// 2 x 8, 2 x 4 and 1 x 8 in step order; 2 x 2 and 2 x 1 split_late; 1 x 4
// and 1 x 2 the even steps and then the leftover ones apart from the odd
// steps, even + odd; 1 x 1 the four step classes, (s0 + s2) with the
// leftover steps, plus (s1 + s3).
struct nehalem_sum {
  template <class P> double operator()(int h, int w, i64 len, P p) const {
    const i64 u = len / 4;
    double s = 0.0;
    if ((h == 2 && w >= 4) || (h == 1 && w == 8)) {
      for (i64 l = 0; l < len; ++l) s = s + p(l);
    } else if (h == 2) {
      s = split_late<double>(len, p);
    } else if (w >= 2) {
      double e = 0.0, o = 0.0;
      for (i64 t = 0; t < u; ++t) {
        e = (e + p(4 * t)) + p(4 * t + 2);
        o = (o + p(4 * t + 1)) + p(4 * t + 3);
      }
      for (i64 l = 4 * u; l < len; ++l) e = e + p(l);
      s = e + o;
    } else {
      double q[4] = {0.0, 0.0, 0.0, 0.0};
      for (i64 l = 0; l < 4 * u; ++l) q[l % 4] = q[l % 4] + p(l);
      double q0 = q[0] + q[2];
      for (i64 l = 4 * u; l < len; ++l) q0 = q0 + p(l);
      s = q0 + (q[1] + q[3]);
    }
    return s;
  }
};

// NEHALEM single: 1 x 4 and 1 x 2 split_late; every other shape in step
// order.
struct nehalem_ssum {
  template <class P> float operator()(int h, int w, i64 len, P p) const {
    float s = 0.0f;
    if (h == 1 && (w == 4 || w == 2)) {
      s = split_late<float>(len, p);
    } else {
      for (i64 l = 0; l < len; ++l) s = s + p(l);
    }
    return s;
  }
};

// BARCELONA double (policy_4x4): chunks of 4 and then the single steps:
// 4 x 4, 2 x 4 and 4 x 2 one sum in step order; 1 x 4, 2 x 2 and 4 x 1 the
// even and odd steps of the chunks apart, the single steps into the even
// sum, even + odd; 1 x 2 and 2 x 1 four sums by step mod 4, the single
// steps into s0, (s0 + s1) + (s2 + s3); 1 x 1 the same four sums,
// (s0 + s2) + (s1 + s3).
struct barcelona_sum {
  template <class P> double operator()(int h, int w, i64 len, P p) const {
    const int parts = h * w >= 8 ? 1 : h * w == 4 ? 2 : 4;
    return chain_sums<double>(parts, 4, h * w == 1, len, p);
  }
};

// BARCELONA single (policy_8x4): chunks of 8 and then the single steps:
// 8 x 4, 4 x 4, 2 x 4, 1 x 4, 8 x 2 and 8 x 1 one sum in step order; 4 x 1
// and 1 x 1 four sums by step mod 4, the single steps into s0, (s0 + s1) +
// (s2 + s3); every other shape the even and odd steps of the chunks apart,
// the single steps into the even sum, even + odd.
struct barcelona_ssum {
  template <class P> float operator()(int h, int w, i64 len, P p) const {
    const int parts = w == 4 || h == 8 ? 1 : w == 1 && h != 2 ? 4 : 2;
    return chain_sums<float>(parts, 8, false, len, p);
  }
};

}  // namespace gemm_sse_sums
