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
// With register_groups (the AVX2 single sets) the columns go in groups of
// 12 while 12 remain, then one of 8 or 4, then the 2- and 1-wide edges (RT
// from the right: the 1-wide edge on the last column and the 2-wide edge
// before it first, then the 12s from the right end of the whole panels,
// then the 8 or 4 on the leftmost columns); in a group of 12, 8 or 4 every
// element takes a chain acc = fma(-a, x, acc) from +0 over its solved steps
// in the solve's direction (LN and RT descending), v = C + acc (an empty
// chain too), and the fused substitution; the edges go through the GEMM
// slot with the rounded substitution.
// HASWELL's RN full 4 x 8 tile (fused_rn_tile) instead sums the solved
// part by fused multiply-adds in registers, subtracts it once and solves
// with fused updates. With chain_pass (the CORE2, PRESCOTT and BARCELONA
// sets) every kernel takes
// its right-hand sides from the panel of the unknowns and sums the solved
// part of an h x w tile in chains(h, w) sums of rounded products from +0:
// step t of the whole passes of chain_pass steps into sum t mod chains, the
// rest into sum 0, joined (S0 + S1) + (S2 + S3) (a 1 x 1 tile with
// apart_1x1: (S0 + S2) + (S1 + S3)) and subtracted once; the substitution
// rounded. With rule_d / rule_s (the NEHALEM sets) likewise, the solved part
// of an h x w tile being rule(h, w, p, len) of its products p[0 .. len) in
// step order.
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
  int chain_pass = 0;
  int (*chains)(int h, int w) = nullptr;
  bool apart_1x1 = false;
  bool register_groups = false;
  double (*rule_d)(int h, int w, const double* p, trsm_i64 len) = nullptr;
  float (*rule_s)(int h, int w, const float* p, trsm_i64 len) = nullptr;
};

// The policy's own sum rule of precision T, or null.
template <class T> auto trsm_rule(const trsm_policy& p) {
  if constexpr (sizeof(T) == 8)
    return p.rule_d;
  else
    return p.rule_s;
}

// The column groups of register_groups, in the order they are solved.
inline std::vector<tile_span> register_group_spans(trsm_i64 n, bool rt) {
  std::vector<tile_span> v;
  if (!rt) {
    trsm_i64 j = 0;
    for (; n - j >= 12; j += 12) v.push_back({j, 12});
    for (trsm_i64 w : {8, 4})
      if (n - j >= w) {
        v.push_back({j, w}), j += w;
        break;
      }
    for (trsm_i64 w : {2, 1})
      if (n - j >= w) v.push_back({j, w}), j += w;
  } else {
    const trsm_i64 whole = n / 4 * 4;
    if (n & 1) v.push_back({n - 1, 1});
    if (n & 2) v.push_back({whole, 2});
    trsm_i64 j = whole;
    for (; j >= 12; j -= 12) v.push_back({j - 12, 12});
    if (j > 0) v.push_back({0, j});
  }
  return v;
}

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
  const auto rule = trsm_rule<T>(p);
  const bool panel_rhs = own || p.chain_pass > 0 || rule;
  i64 d = left ? 0 : (fwd ? -doff : n - doff);
  const auto groups = p.register_groups ? register_group_spans(n, !left && !fwd)
                                        : tile_spans(n, p.nr, !left && !fwd);
  for (const auto& cg : groups) {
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
      if (p.register_groups && w >= 4) {
        // Inner panel value of row i (of the tile) and outer of column j
        // (of the group) at step q, wherever their panels lie.
        auto in = [&](i64 i, i64 q) -> T& { return pa[packed_offset(rt.start + i, q, m, k, p.mr)]; };
        auto out = [&](i64 j, i64 q) -> T& { return pb[packed_offset(cg.start + j, q, n, k, p.nr)]; };
        const i64 base = fwd ? d : d - (left ? h : w);
        const i64 lo = fwd ? 0 : d, hi = fwd ? d : k;
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) {
            T acc = T(0);
            for (i64 s = 0; s < hi - lo; ++s) {
              const i64 q = fwd ? lo + s : hi - 1 - s;
              acc = trsm_fma(-in(i, q), out(j, q), acc);
            }
            C(i, j) = C(i, j) + acc;
          }
        const i64 e = left ? h : w, o = left ? w : h;
        // Coefficient of unknown u for position l (u = l: the reciprocal),
        // and the panel place of unknown u at position q of the other side.
        auto coef = [&](i64 u, i64 l) -> T { return left ? in(l, base + u) : out(l, base + u); };
        auto sol = [&](i64 u, i64 q) -> T& { return left ? out(q, base + u) : in(q, base + u); };
        auto X = [&](i64 u, i64 q) -> T& { return left ? C(u, q) : C(q, u); };
        for (i64 s = 0; s < e; ++s) {
          const i64 u = fwd ? s : e - 1 - s;
          for (i64 q = 0; q < o; ++q) {
            const T x = X(u, q) * coef(u, u);
            sol(u, q) = x;
            X(u, q) = x;
            for (i64 l = fwd ? u + 1 : 0; l < (fwd ? e : u); ++l)
              X(l, q) = trsm_fma(-x, coef(u, l), X(l, q));
          }
        }
        if (left) d += fwd ? h : -h;
        continue;
      }
      const bool fused =
          own || p.fused_solve || (p.fused_full_tiles && h == p.mr && w == p.nr);
      auto sub = [&](T cv, T x, T t) { return fused ? trsm_fma(-x, t, cv) : cv - x * t; };
      const i64 base = fwd ? d : d - (left ? h : w);  // first diagonal position
      const i64 lo = fwd ? 0 : d, hi = fwd ? d : k;   // the solved positions
      if (panel_rhs)
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) C(i, j) = left ? b[(base + i) * w + j] : a[(base + j) * h + i];
      if (hi > lo) {
        if (p.gemm_slot) {
          trsm_gemm_slot(h, w, hi - lo, a + lo * h, b + lo * w, ct, ldc);
        } else if (rule) {
          std::vector<T> prod(std::size_t(hi - lo));
          for (i64 j = 0; j < w; ++j)
            for (i64 i = 0; i < h; ++i) {
              for (i64 q = lo; q < hi; ++q)
                prod[std::size_t(q - lo)] = a[q * h + i] * b[q * w + j];
              C(i, j) = C(i, j) - rule(int(h), int(w), prod.data(), hi - lo);
            }
        } else if (p.chain_pass > 0) {
          const int S = p.chains(int(h), int(w));
          const i64 len = hi - lo, split = S > 1 ? len / p.chain_pass * p.chain_pass : 0;
          for (i64 j = 0; j < w; ++j)
            for (i64 i = 0; i < h; ++i) {
              T q[4] = {T(0), T(0), T(0), T(0)};
              for (i64 t = 0; t < len; ++t) {
                T& part = q[t < split ? t % S : 0];
                part = part + a[(lo + t) * h + i] * b[(lo + t) * w + j];
              }
              const T acc = S == 1   ? q[0]
                            : S == 2 ? q[0] + q[1]
                            : p.apart_1x1 && h * w == 1 ? (q[0] + q[2]) + (q[1] + q[3])
                                                        : (q[0] + q[1]) + (q[2] + q[3]);
              C(i, j) = C(i, j) - acc;
            }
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
  // Mostly next(), one value in `every` an infinity, a NaN or a signed
  // zero.
  template <class T> T next_or_special(int every) {
    const T v = next<T>();
    if (s % std::uint64_t(every) != 0) return v;
    const T sp[] = {T(INFINITY), T(-INFINITY), T(NAN), T(0), T(-0.0)};
    return sp[(s >> 8) % 5];
  }
  template <class T> std::vector<T> many(trsm_i64 n) {
    std::vector<T> v(std::size_t(std::max<trsm_i64>(n, 0)));
    for (T& x : v) x = next<T>();
    return v;
  }
};

// The four kernels of a set (LN LT RN RT; a null one is not run) and the
// policy of their order.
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
// takes; six groups, a batch of the AVX-512 double kernels, alone, with a
// single column after it, and twice over with two groups and a single
// column left), the diagonal at the first depth and inside it; alpha 2,
// which the kernels ignore. The kernels run under the current table (the gemm_slot
// policies subtract through its GEMM slot).
template <class T> void check_trsm_row(const trsm_row<T>& r) {
  using i64 = trsm_i64;
  SCOPED_TRACE(r.name);
  const trsm_policy& p = r.policy;
  tile_values g(23);
  std::vector<i64> ms = {0, 1, 2, 3, 5, 7, p.mr - 1, p.mr, p.mr + 1, 2 * p.mr - 1, 2 * p.mr,
                         2 * p.mr + 1, 3 * p.mr + 3, 5 * p.mr + 1, 7 * p.mr};
  std::vector<i64> ns = {0,         1,          2,         3,          5,
                         6,         11,         p.nr - 1,  p.nr,       p.nr + 1,
                         2 * p.nr + 1, 3 * p.nr + 1, 6 * p.nr, 6 * p.nr + 1, 14 * p.nr + 1};
  // Every mix of the register groups: 12 + 8, 12 + 8 + 2 + 1, 12 + 4 + 2,
  // 24 + 4 + 1.
  if (p.register_groups) ns.insert(ns.end(), {7, 8, 12, 20, 23, 18, 29});
  for (auto* v : {&ms, &ns}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
    v->erase(std::remove_if(v->begin(), v->end(), [](i64 x) { return x < 0; }), v->end());
  }
  int failures = 0;
  for (trsm_kind kd : {trsm_kind::LN, trsm_kind::LT, trsm_kind::RN, trsm_kind::RT})
    for (i64 m : r.kernel[int(kd)] ? ms : std::vector<i64>{})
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

// ---- The complex TRSM kernels ---------------------------------------------

// The eight complex kernels, variant v in the order LN LT LR LC RN RT RR RC
// (R and C conjugate the triangle), over the same walk as the real ones,
// the solved part taken off through the current table's complex GEMM slot
// (`gemm`: the n slot, or l / r for the conjugating left / right kernels)
// at alpha (-1, 0); each solution x = q X (conjugated: conj(q) X) with q the
// stored reciprocal, into C and the panel of the unknowns, and X - x t
// (conjugated: x conj(t)) off the rest of the tile, products rounded.
// What a set's complex kernels do otherwise:
//  - fnma_left_tiles: the full MR x NR tiles of the plain left kernels (LN,
//    LT) take their solved part off themselves (the FMA4 sets): per element,
//    from +0 in increasing depth, P = (pr, pi) and Q = (qr, qi) by fused
//    negative multiply-adds, pr -= ar br, pi -= ai br, qr -= ar bi, qi -= ai
//    bi; then X += (0 - (qi - pr), 0 + (qr + pi)); no solved depth changes
//    nothing.
//  - fused_solve: every product of the substitution one rounded product and
//    one fused multiply-add a part, p q = (fma(pr, qr, -(pi qi)), fma(pr,
//    qi, pi qr)) with a conjugated factor's imaginary part negated first:
//    x = q X on the left, X q on the right, and X - x t the whole product
//    subtracted part by part (the AVX-512 sets).
struct ctrsm_order {
  bool fnma_left_tiles = false;
  bool fused_solve = false;
};
template <class T, class Gemm>
void ctrsm_model(int v, int MR, int NR, Gemm gemm, trsm_i64 m, trsm_i64 n, trsm_i64 k, T* pa,
                 T* pb, T* c, trsm_i64 ldc, trsm_i64 off, const ctrsm_order& order = {}) {
  using i64 = trsm_i64;
  const bool left = v < 4, conj = (v % 4) >= 2;
  const bool forward = (v % 2 == 1) == left;  // LT LC RN RR
  const auto rows = tile_spans(m, MR, left && !forward), cols = tile_spans(n, NR, !left && !forward);
  // p q, the products of p's real part fused.
  auto fused = [&](T pr, T pi, T qr, T qi, T* x) {
    x[0] = trsm_fma(pr, qr, -(pi * qi));
    x[1] = trsm_fma(pr, qi, pi * qr);
  };
  auto scale = [&](const T* q, const T* X, T* x) {
    const T qi = conj ? -q[1] : q[1];
    if (order.fused_solve && left) {
      fused(q[0], qi, X[0], X[1], x);
    } else if (order.fused_solve) {
      fused(X[0], X[1], q[0], qi, x);
    } else if (conj) {
      x[0] = q[0] * X[0] + q[1] * X[1];
      x[1] = q[0] * X[1] - q[1] * X[0];
    } else {
      x[0] = q[0] * X[0] - q[1] * X[1];
      x[1] = q[0] * X[1] + q[1] * X[0];
    }
  };
  auto update = [&](T* X, const T* x, const T* t) {
    if (order.fused_solve) {
      T p[2];
      fused(x[0], x[1], t[0], conj ? -t[1] : t[1], p);
      X[0] = X[0] - p[0];
      X[1] = X[1] - p[1];
    } else if (conj) {
      X[0] = X[0] - (x[0] * t[0] + x[1] * t[1]);
      X[1] = X[1] - ((-x[0]) * t[1] + x[1] * t[0]);
    } else {
      X[0] = X[0] - (x[0] * t[0] - x[1] * t[1]);
      X[1] = X[1] - (x[0] * t[1] + x[1] * t[0]);
    }
  };
  for (auto [j0, w] : cols)
    for (auto [i0, h] : rows) {
      T* A = pa + 2 * i0 * k;
      T* B = pb + 2 * j0 * k;
      T* X = c + 2 * (i0 + j0 * ldc);
      const i64 D = left ? off + i0 : j0 - off, e = left ? h : w;
      if (order.fnma_left_tiles && left && !conj && h == MR && w == NR) {
        const i64 lo = forward ? 0 : D + e, len = forward ? D : k - (D + e);
        for (i64 j = 0; j < w; ++j)
          for (i64 i = 0; i < h; ++i) {
            if (len <= 0) continue;
            T pr = 0, pi = 0, qr = 0, qi = 0;
            for (i64 s = lo; s < lo + len; ++s) {
              const T* ak = A + 2 * (s * h + i);
              const T* bk = B + 2 * (s * w + j);
              pr = trsm_fma(-ak[0], bk[0], pr), pi = trsm_fma(-ak[1], bk[0], pi);
              qr = trsm_fma(-ak[0], bk[1], qr), qi = trsm_fma(-ak[1], bk[1], qi);
            }
            T* x = X + 2 * (i + j * ldc);
            x[0] = x[0] + (T(0) - (qi - pr));
            x[1] = x[1] + (T(0) + (qr + pi));
          }
      } else {
        if (forward && D > 0) gemm(h, w, D, T(-1), T(0), A, B, X, ldc);
        if (!forward && k - (D + e) > 0)
          gemm(h, w, k - (D + e), T(-1), T(0), A + 2 * (D + e) * h, B + 2 * (D + e) * w, X, ldc);
      }
      T* tri = left ? A + 2 * D * h : B + 2 * D * w;  // the diagonal block
      T* rhs = left ? B + 2 * D * w : A + 2 * D * h;
      for (i64 s = 0; s < e; ++s) {
        const i64 i = forward ? s : e - 1 - s;
        const T* q = tri + 2 * (i * e + i);
        for (i64 o = 0; o < (left ? w : h); ++o) {
          T* Xi = left ? X + 2 * (i + o * ldc) : X + 2 * (o + i * ldc);
          T x[2];
          scale(q, Xi, x);
          T* r = left ? rhs + 2 * (i * w + o) : rhs + 2 * (i * h + o);
          r[0] = Xi[0] = x[0];
          r[1] = Xi[1] = x[1];
          for (i64 l = forward ? i + 1 : 0; l < (forward ? e : i); ++l)
            update(left ? X + 2 * (l + o * ldc) : X + 2 * (o + l * ldc), x, tri + 2 * (i * e + l));
        }
      }
    }
}

// The order of complex kernels that sum each tile's solved part themselves
// (BARCELONA's), over the same walk: the right-hand sides from the panel
// of the unknowns (C only written); per element P = sum a * re(x) and Q =
// sum a * im(x), rounded products, over the depths solved before the tile
// in increasing depth (a the inner panel's value, x the outer's: on the
// left the solved unknowns, on the right the triangle); in the tiles of one
// column and at most split_rows rows the odd positions of each whole block
// of `block` depths into second sums, joined to the first after the whole
// blocks (join_early) or after the rest; hold_last keeps the last depth of
// the last whole block out of the split, added after the join (which comes
// after the whole blocks) and before the rest; S = (P.re - Q.im, P.im +
// Q.re), with the triangle conjugated (P.re + Q.im, Q.re - P.im) on the
// left and (P.re + Q.im, P.im - Q.re) on the right; R = rhs - S; the
// tile's block substituted, x = R q (conj(q)) and R - x t in two rounded
// subtractions: re_first (R - re(x) (t.re, t.im)) - im(x) (-t.im, t.re),
// else (R - t.re x) - t.im (-x.im, x.re) (t conjugated in R and C); or with
// product_first R - (x t), the product rounded first.
struct ctrsm_own_order {
  int split_rows, block;
  bool join_early, re_first;
  bool hold_last = false, product_first = false;
};

template <class T>
void ctrsm_model_own(const ctrsm_own_order& o, int v, int MR, int NR, trsm_i64 m, trsm_i64 n,
                     trsm_i64 k, T* pa, T* pb, T* c, trsm_i64 ldc, trsm_i64 off) {
  using i64 = trsm_i64;
  const bool left = v < 4, conj = (v % 4) >= 2;
  const bool forward = (v % 2 == 1) == left;  // LT LC RN RR
  const auto rows = tile_spans(m, MR, left && !forward), cols = tile_spans(n, NR, !left && !forward);
  for (auto [j0, w] : cols)
    for (auto [i0, h] : rows) {
      T* A = pa + 2 * i0 * k;
      T* B = pb + 2 * j0 * k;
      T* X = c + 2 * (i0 + j0 * ldc);
      const i64 D = left ? off + i0 : j0 - off, e = left ? h : w;
      const i64 u0 = forward ? 0 : D + e, u1 = forward ? D : k;
      const i64 len = u1 > u0 ? u1 - u0 : 0;
      const bool split = w == 1 && h <= o.split_rows;
      const i64 full = split ? len / o.block * o.block : 0;
      const i64 held = split && o.hold_last && full > 0 ? 1 : 0;
      std::vector<T> R(static_cast<std::size_t>(2 * h * w));
      auto res = [&](i64 r, i64 cc) { return R.data() + 2 * (cc * h + r); };
      for (i64 cc = 0; cc < w; ++cc)
        for (i64 r = 0; r < h; ++r) {
          T P[2][2] = {{0, 0}, {0, 0}}, Q[2][2] = {{0, 0}, {0, 0}};
          auto add = [&](i64 s, int set) {
            const T* a = A + 2 * ((u0 + s) * h + r);
            const T* x = B + 2 * ((u0 + s) * w + cc);
            for (int q = 0; q < 2; ++q) {
              P[set][q] = P[set][q] + a[q] * x[0];
              Q[set][q] = Q[set][q] + a[q] * x[1];
            }
          };
          auto join = [&] {
            for (int q = 0; q < 2; ++q) P[0][q] = P[0][q] + P[1][q], Q[0][q] = Q[0][q] + Q[1][q];
          };
          for (i64 s = 0; s < full - held; ++s) add(s, int(s % 2));
          const bool early = o.join_early || o.hold_last;
          if (split && early) join();
          for (i64 s = full - held; s < len; ++s) add(s, 0);
          if (split && !early) join();
          T S[2];
          if (!conj) {
            S[0] = P[0][0] - Q[0][1], S[1] = P[0][1] + Q[0][0];
          } else if (left) {
            S[0] = P[0][0] + Q[0][1], S[1] = Q[0][0] - P[0][1];
          } else {
            S[0] = P[0][0] + Q[0][1], S[1] = P[0][1] - Q[0][0];
          }
          const T* rhs = left ? B + 2 * ((D + r) * w + cc) : A + 2 * ((D + cc) * h + r);
          res(r, cc)[0] = rhs[0] - S[0];
          res(r, cc)[1] = rhs[1] - S[1];
        }
      for (i64 s = 0; s < e; ++s) {
        const i64 i = forward ? s : e - 1 - s;
        for (i64 other = 0; other < (left ? w : h); ++other) {
          const i64 r = left ? i : other, cc = left ? other : i;
          const T* q = left ? A + 2 * ((D + i) * h + i) : B + 2 * ((D + i) * w + i);
          const T* t = res(r, cc);
          T x[2];
          if (conj) {
            x[0] = t[0] * q[0] + t[1] * q[1];
            x[1] = t[1] * q[0] - t[0] * q[1];
          } else {
            x[0] = t[0] * q[0] - t[1] * q[1];
            x[1] = t[1] * q[0] + t[0] * q[1];
          }
          T* xc = X + 2 * (r + cc * ldc);
          T* xp = left ? B + 2 * ((D + i) * w + cc) : A + 2 * ((D + i) * h + r);
          xc[0] = xp[0] = x[0];
          xc[1] = xp[1] = x[1];
          for (i64 l = forward ? i + 1 : 0; l < (forward ? e : i); ++l) {
            const T* u = left ? A + 2 * ((D + i) * h + l) : B + 2 * ((D + i) * w + l);
            T* y = left ? res(l, cc) : res(r, l);
            const T sr = conj ? -u[1] : u[1];  // the coupling's imaginary part as used
            if (o.product_first) {
              y[0] = y[0] - (x[0] * u[0] - x[1] * sr);
              y[1] = y[1] - (x[0] * sr + x[1] * u[0]);
            } else if (o.re_first) {
              y[0] = (y[0] - x[0] * u[0]) + x[1] * sr;
              y[1] = (y[1] - x[0] * sr) - x[1] * u[0];
            } else {
              y[0] = (y[0] - u[0] * x[0]) + sr * x[1];
              y[1] = (y[1] - u[0] * x[1]) - sr * x[0];
            }
          }
        }
      }
    }
}

struct ctrsm_shape {
  trsm_i64 m, n, k, off;  // off: diag_offset (left variants) or -diag_offset (right)
};

// The eight complex TRSM kernels of `table` (single complex for float,
// double complex for double) at inner and outer widths MR and NR against
// the model over `shapes`, with `kolvane` at `table` (the kernels and the
// model subtract through its GEMM slots, in `order`), or where own_left or
// own_right is given, that side's kernels against the model of their own
// sums;
// operands with infinities, NaNs and signed zeros now and then. NaN matches
// NaN.
template <class T>
void check_ctrsm_table(const char* name, tesmira::target_table& table, int MR, int NR,
                       const std::vector<ctrsm_shape>& shapes,
                       const ctrsm_own_order* own_left = nullptr,
                       const ctrsm_own_order* own_right = nullptr,
                       const ctrsm_order& order = {}) {
  using i64 = trsm_i64;
  using kfn = tesmira::tf_ctri_kernel<T>;
  using gfn = tesmira::tf_cgemm_kernel<T>;
  kfn* kernels[8];
  gfn* gemm[3];
  if constexpr (sizeof(T) == 8) {
    kfn* k[8] = {table.ztrsm_kernel_LN, table.ztrsm_kernel_LT, table.ztrsm_kernel_LR,
                 table.ztrsm_kernel_LC, table.ztrsm_kernel_RN, table.ztrsm_kernel_RT,
                 table.ztrsm_kernel_RR, table.ztrsm_kernel_RC};
    gfn* g[3] = {table.zgemm_kernel_n, table.zgemm_kernel_l, table.zgemm_kernel_r};
    std::copy(k, k + 8, kernels), std::copy(g, g + 3, gemm);
  } else {
    kfn* k[8] = {table.ctrsm_kernel_LN, table.ctrsm_kernel_LT, table.ctrsm_kernel_LR,
                 table.ctrsm_kernel_LC, table.ctrsm_kernel_RN, table.ctrsm_kernel_RT,
                 table.ctrsm_kernel_RR, table.ctrsm_kernel_RC};
    gfn* g[3] = {table.cgemm_kernel_n, table.cgemm_kernel_l, table.cgemm_kernel_r};
    std::copy(k, k + 8, kernels), std::copy(g, g + 3, gemm);
  }
  const char* variants[8] = {"LN", "LT", "LR", "LC", "RN", "RT", "RR", "RC"};
  tesmira::target_table* saved = kolvane;
  kolvane = &table;
  int seed = 100;
  for (int v = 0; v < 8; ++v)
    for (const auto& s : shapes) {
      const bool left = v < 4, conj = (v % 4) >= 2;
      const i64 off = left ? s.off : -s.off, ldc = s.m + 2;
      tile_values g(std::uint64_t(seed++));
      auto many = [&](i64 count) {
        std::vector<T> x(static_cast<std::size_t>(count));
        for (T& e : x) e = g.next_or_special<T>(23);
        return x;
      };
      auto pa = many(2 * s.m * s.k), pb = many(2 * s.n * s.k), c = many(2 * ldc * s.n);
      auto pa2 = pa, pb2 = pb, c2 = c;
      kernels[v](s.m, s.n, s.k, T(5), T(7), pa.data(), pb.data(), c.data(), ldc, off);
      const ctrsm_own_order* own = left ? own_left : own_right;
      if (own)
        ctrsm_model_own<T>(*own, v, MR, NR, s.m, s.n, s.k, pa2.data(), pb2.data(), c2.data(), ldc,
                           off);
      else
        ctrsm_model<T>(v, MR, NR, gemm[conj ? (left ? 1 : 2) : 0], s.m, s.n, s.k, pa2.data(),
                       pb2.data(), c2.data(), ldc, off, order);
      const std::string where = std::string(name) + " " + variants[v] + " m " +
                                std::to_string(s.m) + " n " + std::to_string(s.n) + " k " +
                                std::to_string(s.k) + " diag_offset " + std::to_string(off);
      for (auto [got, want, what] : {std::tuple{&c, &c2, "result"}, std::tuple{&pa, &pa2, "pack_a"},
                                     std::tuple{&pb, &pb2, "pack_b"}})
        for (std::size_t i = 0; i < want->size(); ++i)
          if (!trsm_same((*got)[i], (*want)[i])) {
            ADD_FAILURE() << where << ": " << what << " at " << i << ": " << (*got)[i] << " want "
                          << (*want)[i];
            kolvane = saved;
            return;
          }
    }
  kolvane = saved;
}

}  // namespace tesmira_test
