// Model of the real TRSM kernels' order of operations, driven by the policy
// a set builds its four kernels with, and the sweep that holds a set's
// kernels to it bit for bit (C, both panels, and the solution as it stands
// in the panel of the unknowns).
//
// The walk: column groups of NR (then NR/2, ..., 1), rows in tiles of MR
// (then MR/2, ..., 1), backward where the triangle is solved from its end
// (LN: rows from the bottom; RT: columns from the right). For each tile:
//  - R, the tile of right-hand sides, from C (or, with own_forward, for LT
//    and RN from the panel of the unknowns);
//  - R less the solved part, over the depths solved before the tile: either
//    through the current table's gemm_kernel slot at alpha -1 (`gemm_slot`,
//    so the tests choose the GEMM under it), or as one chain of fused
//    multiply-adds from +0 in increasing depth, subtracted once;
//  - the substitution, column by column (left) or row by row (right), each
//    solution x = R * the stored reciprocal of its diagonal, written to C
//    and to the panel of the unknowns, and taken off the rest of the tile
//    as R - x t, rounded or fused by the policy's rule.
// HASWELL's RN full 4 x 8 tile (fused_rn_tile) instead sums the solved
// part by fused multiply-adds in registers, subtracts it once and solves
// with fused updates.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"

namespace tesmira_test {

using trsm_i64 = std::int64_t;

struct tile_span {
  trsm_i64 start, size;
};
// The tiles of an extent at width u: whole ones, then the tails widest
// first; reversed for a backward walk.
inline std::vector<tile_span> tile_spans(trsm_i64 extent, int u, bool backward) {
  std::vector<tile_span> v;
  trsm_i64 s = 0;
  for (; s + u <= extent; s += u) v.push_back({s, u});
  for (trsm_i64 h = u / 2; h >= 1; h /= 2)
    if (extent & h) v.push_back({s, h}), s += h;
  if (backward) std::reverse(v.begin(), v.end());
  return v;
}

enum class trsm_kind { LN, LT, RN, RT };
inline bool trsm_left(trsm_kind k) { return k == trsm_kind::LN || k == trsm_kind::LT; }
inline bool trsm_forward(trsm_kind k) { return k == trsm_kind::LT || k == trsm_kind::RN; }
inline const char* trsm_name(trsm_kind k) {
  const char* n[] = {"LN", "LT", "RN", "RT"};
  return n[int(k)];
}

struct trsm_policy {
  int mr, nr;
  // The solved part through the gemm_kernel slot, else as a fused chain.
  bool gemm_slot;
  // LT and RN take their right-hand sides from the panel of the unknowns
  // and solve every tile with fused updates.
  bool own_forward;
  // Updates in the substitution: fused in every tile, or in the full
  // MR x NR tiles only (else rounded product, rounded difference).
  bool fused_solve, fused_full_tiles;
  bool fused_rn_tile;
};

template <class T> T trsm_fma(T a, T b, T c) {
  if constexpr (sizeof(T) == 8)
    return std::fma(a, b, c);
  else
    return std::fmaf(a, b, c);
}

inline void trsm_gemm_slot(trsm_i64 h, trsm_i64 w, trsm_i64 depth, const double* a,
                           const double* b, double* c, trsm_i64 ldc) {
  kolvane->dgemm_kernel(h, w, depth, -1.0, a, b, c, ldc);
}
inline void trsm_gemm_slot(trsm_i64 h, trsm_i64 w, trsm_i64 depth, const float* a,
                           const float* b, float* c, trsm_i64 ldc) {
  kolvane->sgemm_kernel(h, w, depth, -1.0f, a, b, c, ldc);
}

template <class T>
void trsm_model(const trsm_policy& p, trsm_kind kd, trsm_i64 m, trsm_i64 n, trsm_i64 k, T* pa,
                T* pb, T* c, trsm_i64 ldc, trsm_i64 doff) {
  using i64 = trsm_i64;
  if (m <= 0 || n <= 0) return;
  const bool left = trsm_left(kd), fwd = trsm_forward(kd);
  const bool own = fwd && p.own_forward;
  i64 d = left ? 0 : (fwd ? -doff : n - doff);
  for (const auto& cg : tile_spans(n, p.nr, !left && !fwd)) {
    if (left) d = fwd ? doff : m + doff;
    for (const auto& rt : tile_spans(m, p.mr, left && !fwd)) {
      const i64 h = rt.size, w = cg.size;
      T* a = pa + rt.start * k;
      T* b = pb + cg.start * k;
      T* ct = c + rt.start + cg.start * ldc;
      auto C = [&](i64 i, i64 j) -> T& { return ct[i + j * ldc]; };
      if (p.fused_rn_tile && kd == trsm_kind::RN && h == p.mr && w == p.nr) {
        std::vector<T> t(std::size_t(h * w));
        auto R = [&](i64 i, i64 j) -> T& { return t[std::size_t(i * w + j)]; };
        for (i64 i = 0; i < h; ++i)
          for (i64 j = 0; j < w; ++j) {
            T s = T(0);
            for (i64 kk = 0; kk < d; ++kk) s = trsm_fma(a[kk * h + i], b[kk * w + j], s);
            R(i, j) = C(i, j) - s;
          }
        const T* tri = b + d * w;
        for (i64 i = 0; i < w; ++i)
          for (i64 j = 0; j < h; ++j) {
            const T x = R(j, i) * tri[i * w + i];
            a[(d + i) * h + j] = x;
            C(j, i) = x;
            for (i64 l = i + 1; l < w; ++l) R(j, l) = trsm_fma(-x, tri[i * w + l], R(j, l));
          }
        continue;
      }
      const bool fused =
          own || p.fused_solve || (p.fused_full_tiles && h == p.mr && w == p.nr);
      auto sub = [&](T cv, T x, T t) { return fused ? trsm_fma(-x, t, cv) : cv - x * t; };
      const i64 base = fwd ? d : d - (left ? h : w);  // first diagonal position
      const i64 lo = fwd ? 0 : d, hi = fwd ? d : k;   // the solved positions
      if (own)
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) C(i, j) = left ? b[(base + i) * w + j] : a[(base + j) * h + i];
      if (hi > lo) {
        if (p.gemm_slot) {
          trsm_gemm_slot(h, w, hi - lo, a + lo * h, b + lo * w, ct, ldc);
        } else {
          for (i64 j = 0; j < w; ++j)
            for (i64 i = 0; i < h; ++i) {
              T acc = T(0);
              for (i64 q = lo; q < hi; ++q) acc = trsm_fma(a[q * h + i], b[q * w + j], acc);
              C(i, j) = C(i, j) - acc;
            }
        }
      }
      // The substitution over the tile's e diagonal positions, each against
      // the o columns (left) or rows (right) of the other side.
      const i64 e = left ? h : w, o = left ? w : h;
      const T* tri = left ? a : b;
      T* unknowns = left ? b : a;
      auto X = [&](i64 i, i64 q) -> T& { return left ? C(i, q) : C(q, i); };
      for (i64 s = 0; s < e; ++s) {
        const i64 i = fwd ? s : e - 1 - s;
        for (i64 q = 0; q < o; ++q) {
          const T x = X(i, q) * tri[(base + i) * e + i];
          unknowns[(base + i) * o + q] = x;
          X(i, q) = x;
          for (i64 l = fwd ? i + 1 : 0; l < (fwd ? e : i); ++l)
            X(l, q) = sub(X(l, q), x, tri[(base + i) * e + l]);
        }
      }
      if (left) d += fwd ? h : -h;
    }
    if (!left) d += fwd ? cg.size : -cg.size;
  }
}

// Values in (-1, 1) with full significands, scaled by 2^e, e in [-3, 3].
struct tile_values {
  std::uint64_t s;
  explicit tile_values(std::uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ULL + 3) {}
  double frac() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(std::int64_t(s >> 11) - (1LL << 52)) / double(1LL << 52);
  }
  template <class T> T next() { return T(std::ldexp(frac(), int(s % 7) - 3)); }
  template <class T> std::vector<T> many(trsm_i64 n) {
    std::vector<T> v(std::size_t(std::max<trsm_i64>(n, 0)));
    for (T& x : v) x = next<T>();
    return v;
  }
};

// The four kernels of a set (LN LT RN RT) and the policy of their order.
template <class T> struct trsm_row {
  std::string name;
  tesmira::tf_tri_kernel<T>* kernel[4];
  trsm_policy policy;
};

// One problem: the triangle's panel with its stored side and a diagonal of
// reciprocals near 1, the other side NaN (never read); the panel of the
// unknowns and C random and unrelated, so that where a kernel takes its
// right-hand sides shows.
template <class T> struct trsm_problem {
  trsm_i64 m, n, k, doff, ldc;
  std::vector<T> pa, pb, c;
  trsm_problem(const trsm_policy& p, trsm_kind kd, trsm_i64 m_, trsm_i64 n_, trsm_i64 k_,
               trsm_i64 doff_, tile_values& g)
      : m(m_), n(n_), k(k_), doff(doff_), ldc(m_ + 2) {
    const bool left = trsm_left(kd);
    const trsm_i64 tw = left ? m : n;
    std::vector<T> tri(std::size_t(tw * k), std::numeric_limits<T>::quiet_NaN());
    for (trsm_i64 j = 0; j < tw; ++j) {
      const trsm_i64 dj = left ? j + doff : j - doff;
      for (trsm_i64 kk = 0; kk < k; ++kk)
        if (kk == dj || ((kk < dj) == trsm_forward(kd)))
          tri[std::size_t(packed_offset(j, kk, tw, k, left ? p.mr : p.nr))] =
              kk == dj ? T(0.75 + 0.5 * std::fabs(g.frac())) : T(0.25 * g.frac());
    }
    std::vector<T> rhs = g.many<T>((left ? n : m) * k);
    pa = left ? tri : rhs;
    pb = left ? rhs : tri;
    c = g.many<T>(ldc * (n + 1));
  }
};

template <class T> bool trsm_same(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0 || (std::isnan(a) && std::isnan(b));
}

// A set's four kernels against the model over every tail of both tile
// widths (more row tiles and column groups than one pass of an update
// takes), the diagonal at the first depth and inside it; alpha 2, which the
// kernels ignore. The kernels run under the current table (the gemm_slot
// policies subtract through its GEMM slot).
template <class T> void check_trsm_row(const trsm_row<T>& r) {
  using i64 = trsm_i64;
  SCOPED_TRACE(r.name);
  const trsm_policy& p = r.policy;
  tile_values g(23);
  std::vector<i64> ms = {0, 1, 2, 3, 5, 7, p.mr - 1, p.mr, p.mr + 1, 2 * p.mr - 1, 2 * p.mr,
                         2 * p.mr + 1, 3 * p.mr + 3, 5 * p.mr + 1, 7 * p.mr};
  std::vector<i64> ns = {0, 1, 2, 3, 5, 6, 11, p.nr - 1, p.nr, p.nr + 1, 2 * p.nr + 1, 3 * p.nr + 1};
  for (auto* v : {&ms, &ns}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
    v->erase(std::remove_if(v->begin(), v->end(), [](i64 x) { return x < 0; }), v->end());
  }
  int failures = 0;
  for (trsm_kind kd : {trsm_kind::LN, trsm_kind::LT, trsm_kind::RN, trsm_kind::RT})
    for (i64 m : ms)
      for (i64 n : ns)
        for (auto [extra, shift] : {std::pair<i64, i64>{0, 0}, {4, 0}, {4, 4}, {5, 5}}) {
          // The diagonal block at the first depth or `shift` inside a depth
          // `extra` longer than the block (solved depths before or after it).
          const bool left = trsm_left(kd);
          const i64 k = (left ? m : n) + extra, doff = left ? shift : -shift;
          trsm_problem<T> got(p, kd, m, n, k, doff, g);
          trsm_problem<T> want = got;
          r.kernel[int(kd)](m, n, k, T(2), got.pa.data(), got.pb.data(), got.c.data(), got.ldc,
                            doff);
          trsm_model(p, kd, m, n, k, want.pa.data(), want.pb.data(), want.c.data(), want.ldc, doff);
          const std::string at = std::string(trsm_name(kd)) + " m " + std::to_string(m) + " n " +
                                 std::to_string(n) + " k " + std::to_string(k) + " offset " +
                                 std::to_string(doff);
          for (auto [g_, w_, what] : {std::tuple{&got.c, &want.c, "C"},
                                      std::tuple{&got.pa, &want.pa, "pack_a"},
                                      std::tuple{&got.pb, &want.pb, "pack_b"}})
            for (std::size_t i = 0; i < w_->size(); ++i)
              if (!trsm_same((*g_)[i], (*w_)[i]) && ++failures <= 10)
                ADD_FAILURE() << at << " " << what << " at " << i << ": " << (*g_)[i]
                              << " want " << (*w_)[i];
          // The panel of the unknowns holds the solution as C does.
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              const T x = got.c[std::size_t(i + j * got.ldc)];
              const T packed = left ? got.pb[std::size_t(packed_offset(j, i + doff, n, k, p.nr))]
                                    : got.pa[std::size_t(packed_offset(i, j - doff, m, k, p.mr))];
              if (!trsm_same(x, packed) && ++failures <= 10)
                ADD_FAILURE() << at << " packed solution (" << i << ", " << j << ")";
            }
        }
  EXPECT_EQ(failures, 0);
}

}  // namespace tesmira_test
