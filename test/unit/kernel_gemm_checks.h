// The checks of the real GEMM micro-kernels and their TRMM tiles, one row
// per (table or backend, order): a row names the kernel, the model of its
// order (the engine model of support/gemm_engine_model.h for the engines'
// policies; the HASWELL set's single 8 x 4 order below), its panel widths,
// the B copy's depth cap, whether a zero alpha returns before anything is
// read, the table whose packing copies pack its operands (none for a
// backend's instance) and its grid of sizes. kernel_gemm_engine_test.cpp
// holds the rows of the AVX2 tables and the backends' instances,
// emulated/kernel_gemm_avx512_test.cpp those of the AVX-512 tables.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/gemm_engine_model.h"
#include "support/model_operands.h"
#include "support/packed_panel_model.h"

namespace gemm_checks {

using i64 = std::int64_t;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;
using tesmira_test::same;

template <class T> using kernel_fn = int (*)(i64, i64, i64, T, const T*, const T*, T*, i64);
template <class T> using model_fn = void (*)(i64, i64, i64, T, const T*, const T*, T*, i64);

template <class T> struct gemm_row {
  std::string name;
  kernel_fn<T> kernel;
  model_fn<T> model;
  int mr, nr;
  i64 expand_depth;         // the stack copy of B's depth cap (0: none)
  bool alpha_zero_returns;  // a zero alpha leaves C before anything is read
  const tesmira::target_table* table;  // packs the operands; null: random panels
  std::vector<i64> ms, ns, ks;
  std::vector<T> alphas;
};

template <class P, class T>
gemm_row<T> engine_row(std::string name, kernel_fn<T> kernel, const tesmira::target_table* table,
                       bool alpha_zero_returns, std::vector<i64> ms, std::vector<i64> ns,
                       std::vector<i64> ks, std::vector<T> alphas) {
  return {std::move(name), kernel, &tesmira_test::engine_model<P>::template run<T>, P::MR, P::NR,
          P::expand_depth, alpha_zero_returns, table, std::move(ms), std::move(ns),
          std::move(ks), std::move(alphas)};
}

// The widths 1 to `last` and some more.
inline std::vector<i64> upto(i64 last, std::initializer_list<i64> more) {
  std::vector<i64> v;
  for (i64 x = 1; x <= last; ++x) v.push_back(x);
  v.insert(v.end(), more);
  return v;
}

// ---- The HASWELL set's single 8 x 4 order ---------------------------------

// Whether element (i, j) of an m x n call keeps two sums: in a 12-column
// block with m >= 16, rows 0-7 of columns 0-5 and the last 8 rows of the
// zig-zag (8*floor(m/8) rows) in the half that is behind (columns 0-5 when
// the zig-zag has an even number of 8-row panels, else 6-11); in the
// 4-column block that follows the 12-column blocks, its 8-row panels.
inline bool sgemm_8x4_two_sums(i64 i, i64 j, i64 m, i64 n) {
  const i64 n12 = n / 12 * 12, z = m / 8 * 8;
  if (j < n12) {
    if (m < 16) return false;
    const bool left = j % 12 < 6;
    if (left && i < 8) return true;
    return i >= z - 8 && i < z && left == ((z / 8) % 2 == 0);
  }
  const i64 rest = n - n12;
  return rest >= 4 && rest < 8 && j < n12 + 4 && i < z;
}

// One fused multiply-add a step from +0.0 (two sums, odd steps of the whole
// 8-step groups in the second, where the element keeps two), s1 + s0, then
// C := fma(alpha, sum, C); an empty depth leaves C.
inline void sgemm_8x4_model(i64 m, i64 n, i64 k, float alpha, const float* pa, const float* pb,
                            float* c, i64 ldc) {
  if (m <= 0 || n <= 0 || k <= 0) return;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      auto A = [&](i64 kk) { return pa[packed_offset(i, kk, m, k, 8)]; };
      auto B = [&](i64 kk) { return pb[packed_offset(j, kk, n, k, 4)]; };
      float s;
      if (sgemm_8x4_two_sums(i, j, m, n)) {
        const i64 k8 = k / 8 * 8;
        float s0 = 0.0f, s1 = 0.0f;
        for (i64 kk = 0; kk < k; ++kk) {
          float& acc = (kk < k8 && kk % 2 == 1) ? s1 : s0;
          acc = std::fma(A(kk), B(kk), acc);
        }
        s = s1 + s0;
      } else {
        s = 0.0f;
        for (i64 kk = 0; kk < k; ++kk) s = std::fma(A(kk), B(kk), s);
      }
      c[i + j * ldc] = std::fma(alpha, s, c[i + j * ldc]);
    }
}

// ---- Operands ---------------------------------------------------------------

template <class T> T sentinel() {
  if constexpr (sizeof(T) == 8) return tesmira_test::from_bits(0x5a5a5a5a5a5a5a5aull);
  else return tesmira_test::from_fbits(0x5a5a5a5au);
}

// Reproducible values with full significands, so any change of rounding shows.
struct lcg {
  std::uint64_t s;
  template <class T> T next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return T(double(std::int64_t(s >> 11) - (std::int64_t(1) << 52)) * 0x1p-52);
  }
};

enum class data { random, signed_zeros, inf_in_a, nan_in_a };

// The kernel on an m x n block of C inside an (m+3) x (n+2) array, all of it
// against the model (outside the block: untouched). Random data of a row
// with a table is packed by the table's copies (A not transposed, B not
// transposed), the packed layout checked first; else the panels are filled
// directly.
template <class T>
void check(const gemm_row<T>& r, i64 m, i64 n, i64 k, T alpha, data kind) {
  lcg g{std::uint64_t(m * 1000003 + n * 1009 + k)};
  std::vector<T> pa(m * k + 1, T(-7)), pb(k * n + 1, T(-7));
  if (kind == data::random && r.table) {
    const i64 lda = m + 1, ldb = k + 2;
    std::vector<T> a(lda * k + 1), b(ldb * n + 1);
    for (T& v : a) v = g.next<T>();
    for (T& v : b) v = g.next<T>();
    if constexpr (sizeof(T) == 8) {
      r.table->dgemm_itcopy(k, m, a.data(), lda, pa.data());
      r.table->dgemm_oncopy(k, n, b.data(), ldb, pb.data());
    } else {
      r.table->sgemm_itcopy(k, m, a.data(), lda, pa.data());
      r.table->sgemm_oncopy(k, n, b.data(), ldb, pb.data());
    }
    for (i64 l = 0; l < k; ++l) {
      for (i64 i = 0; i < m; ++i)
        ASSERT_TRUE(same(pa[packed_offset(i, l, m, k, r.mr)], a[i + l * lda]))
            << r.name << " packed A at " << i << ',' << l;
      for (i64 j = 0; j < n; ++j)
        ASSERT_TRUE(same(pb[packed_offset(j, l, n, k, r.nr)], b[l + j * ldb]))
            << r.name << " packed B at " << l << ',' << j;
    }
    ASSERT_EQ(pa[m * k], T(-7)) << r.name << " packed past A";
    ASSERT_EQ(pb[k * n], T(-7)) << r.name << " packed past B";
  } else {
    for (i64 x = 0; x < m * k; ++x) pa[x] = kind == data::signed_zeros ? T(-0.0) : g.next<T>();
    for (i64 x = 0; x < k * n; ++x) pb[x] = kind == data::signed_zeros ? T(0.0) : g.next<T>();
  }
  if (m * k > 0 && (kind == data::inf_in_a || kind == data::nan_in_a))
    pa[(m * k) / 2] = kind == data::inf_in_a ? std::numeric_limits<T>::infinity()
                                             : std::numeric_limits<T>::quiet_NaN();
  const i64 ldc = m + 3;
  std::vector<T> c(ldc * (n + 2));
  for (i64 j = 0; j < n + 2; ++j)
    for (i64 i = 0; i < ldc; ++i)
      c[i + j * ldc] = (i < m && j < n) ? (kind == data::signed_zeros ? T(-0.0) : g.next<T>())
                                        : sentinel<T>();
  std::vector<T> want = c;
  if (!(r.alpha_zero_returns && alpha == T(0)))
    r.model(m, n, k, alpha, pa.data(), pb.data(), want.data(), ldc);
  r.kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);
  for (i64 x = 0; x < i64(c.size()); ++x)
    ASSERT_TRUE(same(c[x], want[x]))
        << r.name << ": C(" << x % ldc << ',' << x / ldc << ") of m " << m << " n " << n << " k "
        << k << " alpha " << alpha << ": " << c[x] << " where " << want[x] << " was due";
}

// Every row and column tail of the row's grid, with each of its alphas.
template <class T> void grid(const gemm_row<T>& r) {
  for (i64 k : r.ks)
    for (i64 m : r.ms)
      for (i64 n : r.ns)
        for (T alpha : r.alphas) {
          check(r, m, n, k, alpha, data::random);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// Special data and empty extents.
template <class T> void specials(const gemm_row<T>& r) {
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  struct special {
    i64 m, n, k;
    T alpha;
    data kind;
  } const cases[] = {
      // Products of -0.0 and +0.0 summed into C = -0.0: the result's sign
      // shows whether a tile's sum started from the first product or +0.0.
      {8, 47, 9, T(1), data::signed_zeros},
      {7, 25, 7, T(1), data::signed_zeros},
      {5, 13, 16, T(2), data::signed_zeros},
      {16, 12, 9, T(1), data::signed_zeros},
      {8, 4, 7, T(2), data::signed_zeros},
      // alpha 0: an infinity or NaN in A makes its row NaN, unless the
      // kernel returns at once for a zero alpha (of either sign).
      {6, 30, 10, T(0), data::inf_in_a},
      {20, 13, 3, T(0), data::nan_in_a},
      {24, 23, 10, T(0), data::nan_in_a},
      {24, 23, 10, T(-0.0), data::nan_in_a},
      // alpha 0 with finite panels leaves C's values; a NaN alpha poisons C.
      {9, 27, 12, T(0), data::random},
      {4, 24, 1, T(-1), data::random},
      {9, 7, 5, nan, data::random},
      // Empty extents touch nothing; an empty depth leaves C, signed zeros
      // included, whatever alpha is.
      {0, 5, 4, T(1), data::random},
      {5, 0, 4, T(1), data::random},
      {5, 5, 0, T(1), data::random},
      {20, 13, 0, inf, data::signed_zeros},
  };
  for (const special& s : cases) {
    check(r, s.m, s.n, s.k, s.alpha, s.kind);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A depth beyond the stack copy of B (no caller passes one; debug builds
// assert) is computed in place with the same order of operations.
template <class T> void deeper_than_copy(const gemm_row<T>& r) {
#ifdef NDEBUG
  if (!r.expand_depth) return;
  for (i64 k : {r.expand_depth + 1, r.expand_depth + 70})
    for (auto [m, n] : {std::array<i64, 2>{7, 49}, {4, 24}, {3, 23}}) {
      check(r, m, n, k, T(-1.5), data::random);
      if (::testing::Test::HasFatalFailure()) return;
    }
#else
  (void)r;
#endif
}

// Integer matrices packed by the table's copies: the kernel's result equals
// the naive product exactly, whatever its blocking, for each way the drivers
// pack op(A) and op(B); nothing is packed past the panels.
template <class T> void packed_integer_product(const gemm_row<T>& r) {
  if (!r.table) return;
  const tesmira::target_table& t = *r.table;
  for (auto [m, n, k] : {std::array<i64, 3>{13, 50, 31}, {4, 24, 256}, {31, 7, 9}, {31, 23, 64},
                         {40, 7, 9}}) {
    for (int ta = 0; ta < 2; ++ta)
      for (int tb = 0; tb < 2; ++tb) {
        lcg g{std::uint64_t(m + 7 * n + 31 * k + ta * 2 + tb)};
        auto small_int = [&] { return std::round(g.next<T>() * T(8)); };
        // op(A) is m x k: A stored m x k (not transposed) or k x m.
        const i64 lda = ta ? k + 2 : m + 1, ldb = tb ? n + 3 : k + 1;
        std::vector<T> a(lda * (ta ? m : k)), b(ldb * (tb ? k : n));
        for (T& v : a) v = small_int();
        for (T& v : b) v = small_int();
        auto opA = [&](i64 i, i64 l) { return ta ? a[l + i * lda] : a[i + l * lda]; };
        auto opB = [&](i64 l, i64 j) { return tb ? b[j + l * ldb] : b[l + j * ldb]; };
        std::vector<T> pa(m * k + 1, sentinel<T>()), pb(k * n + 1, sentinel<T>());
        if constexpr (sizeof(T) == 8) {
          (ta ? t.dgemm_incopy : t.dgemm_itcopy)(k, m, a.data(), lda, pa.data());
          (tb ? t.dgemm_otcopy : t.dgemm_oncopy)(k, n, b.data(), ldb, pb.data());
        } else {
          (ta ? t.sgemm_incopy : t.sgemm_itcopy)(k, m, a.data(), lda, pa.data());
          (tb ? t.sgemm_otcopy : t.sgemm_oncopy)(k, n, b.data(), ldb, pb.data());
        }
        ASSERT_TRUE(same(pa[m * k], sentinel<T>())) << r.name << " packed past A";
        ASSERT_TRUE(same(pb[k * n], sentinel<T>())) << r.name << " packed past B";
        std::vector<T> c(m * n), want(m * n);
        for (i64 x = 0; x < m * n; ++x) want[x] = c[x] = small_int();
        r.kernel(m, n, k, T(2), pa.data(), pb.data(), c.data(), m);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            T s = 0;
            for (i64 l = 0; l < k; ++l) s += opA(i, l) * opB(l, j);
            want[i + j * m] += T(2) * s;
          }
        ASSERT_EQ(c, want) << r.name << " m " << m << " n " << n << " k " << k << " ta " << ta
                           << " tb " << tb;
      }
  }
}

// ---- The 16 x 2 engine's TRMM tiles -----------------------------------------

// Each tile (L) or column pair (R) takes the steps of its triangular window,
// split sums over the window in the 12-column blocks (R: over the steps all
// pairs of the block share, the staircase steps one at a time, after the
// combination for RN and before it into sum 0 for RT), then C := alpha *
// sum, C not read. Packed places outside every window hold NaN, so a read
// outside the window shows.
enum class tk { LN, LT, RN, RT };
using trmm16x2_fn = int (*)(i64, i64, i64, double, double*, double*, double*, i64, i64);

// The 16 x 2 engine's row tiles: 16-row tiles, then one each of 8, 4, 2, 1
// by the bits of m mod 16 (the panels of the packed layout at width 16).
inline int tile_height(i64 i, i64 m) { return int(panel_of(i, m, 16).width); }

// Split sums of a tile h rows high in the 12-column blocks: 2 for 4 rows,
// 4 for 2 and 1 row, else none.
inline int splits_16x2(i64 i, i64 j, i64 m, i64 n) {
  const int h = tile_height(i, m);
  return j < n / 12 * 12 ? (h == 4 ? 2 : h <= 2 ? 4 : 1) : 1;
}

struct window16x2 {
  i64 lo, hi, pre, split;
  int S;
};

inline window16x2 window_of(tk kind, i64 i, i64 j, i64 m, i64 n, i64 K, i64 d) {
  const bool left = kind == tk::LN || kind == tk::LT, upper = kind == tk::LN || kind == tk::RN;
  const int S = splits_16x2(i, j, m, n);
  window16x2 w{0, 0, 0, 0, S};
  if (left) {
    const auto tile = panel_of(i, m, 16);
    w.lo = upper ? tile.start + d : 0;
    w.hi = upper ? K : tile.start + tile.width + d;
    w.split = (w.hi - w.lo) / S * S;
    return w;
  }
  const bool pair = j < n / 2 * 2;
  const i64 jj = pair ? j / 2 * 2 : j, width = pair ? 2 : 1;
  w.lo = upper ? 0 : jj - d;
  w.hi = upper ? jj + width - d : K;
  if (S > 1) {
    const i64 jb = j / 12 * 12;
    if (upper) {
      w.split = (jb + 2 - d) / S * S;
    } else {
      const i64 common = jb + 10 - d;
      w.pre = common - w.lo;
      w.split = (K - common) / S * S;
    }
  }
  return w;
}

inline double trmm16x2_value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0;
}

inline void check_trmm16x2(trmm16x2_fn kernel, const std::string& name, tk kind, i64 m, i64 n,
                           i64 K, i64 d, double alpha, std::uint64_t seed) {
  const double nan = __builtin_nan("");
  std::vector<double> pa(m * K + 1, -7.0), pb(K * n + 1, -7.0);
  // Steps that some window of a row (L: of the other operand) reads.
  auto reads = [&](i64 i, i64 j, i64 l) {
    const window16x2 w = window_of(kind, i, j, m, n, K, d);
    return l >= w.lo && l < w.hi;
  };
  for (i64 i = 0; i < m; ++i)
    for (i64 l = 0; l < K; ++l) {
      bool r = false;
      for (i64 j = 0; j < n && !r; ++j) r = reads(i, j, l);
      pa[packed_offset(i, l, m, K, 16)] = r ? trmm16x2_value(seed) : nan;
    }
  for (i64 j = 0; j < n; ++j)
    for (i64 l = 0; l < K; ++l) {
      bool r = false;
      for (i64 i = 0; i < m && !r; ++i) r = reads(i, j, l);
      pb[packed_offset(j, l, n, K, 2)] = r ? trmm16x2_value(seed) : nan;
    }
  const i64 ldc = m + 3;
  std::vector<double> c(ldc * (n + 1), nan);
  for (i64 x = 0; x < i64(c.size()); ++x)
    if (x % ldc >= m || x / ldc >= n) c[x] = trmm16x2_value(seed);
  const std::vector<double> c0 = c;
  kernel(m, n, K, alpha, pa.data(), pb.data(), c.data(), ldc, d);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = x % ldc, j = x / ldc;
    double want = c0[x];
    if (i < m && j < n) {
      const window16x2 w = window_of(kind, i, j, m, n, K, d);
      auto prod = [&](i64 l) {
        return std::pair{pa[packed_offset(i, l, m, K, 16)], pb[packed_offset(j, l, n, K, 2)]};
      };
      double p[4] = {0.0, 0.0, 0.0, 0.0};
      i64 l = w.lo;
      for (; l < w.lo + w.pre; ++l) p[0] = std::fma(prod(l).first, prod(l).second, p[0]);
      for (; l < w.lo + w.pre + w.split; ++l) {
        const int q = int((l - w.lo - w.pre) % w.S);
        p[q] = std::fma(prod(l).first, prod(l).second, p[q]);
      }
      double sum = w.S == 4 ? (p[0] + p[1]) + (p[2] + p[3]) : w.S == 2 ? p[0] + p[1] : p[0];
      for (; l < w.hi; ++l) sum = std::fma(prod(l).first, prod(l).second, sum);
      want = alpha * sum;
    }
    ASSERT_TRUE(same(c[x], want))
        << name << " kind " << int(kind) << " m " << m << " n " << n << " K " << K << " d " << d
        << " at " << i << ',' << j << ": " << c[x] << " where " << want << " was due";
  }
}

// Every row tile and column group; L with the diagonal at 0, 5 and 16 steps
// in and depths just past the triangle (47 rows: windows of more than 48
// steps), R with d 0, -5 and -16 (R: groups of one to six column pairs, the
// 16-row tiles in pairs and alone). The kernels in order LN, LT, RN, RT.
inline void trmm16x2_sweep(const std::array<trmm16x2_fn, 4>& kernels, const std::string& name) {
  std::uint64_t seed = 3;
  for (tk kind : {tk::LN, tk::LT, tk::RN, tk::RT}) {
    const bool left = kind == tk::LN || kind == tk::LT;
    for (i64 m : {1, 2, 3, 4, 5, 7, 8, 16, 20, 31, 47})
      for (i64 n : {1, 2, 3, 5, 6, 8, 11, 12, 13, 20, 22, 25})
        for (i64 d : {0, 5, 16})
          for (i64 extra : {0, 3}) {
            const i64 dd = left ? d : -d, K = left ? m + d + extra : n + d + extra;
            check_trmm16x2(kernels[int(kind)], name, kind, m, n, K, dd,
                           (m + n) % 2 ? 1.0 : -0.75, ++seed);
            if (::testing::Test::HasFatalFailure()) return;
          }
  }
}

// The grids of the engines' rows.
inline std::vector<i64> grid_m_4x8() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}; }
inline std::vector<i64> grid_n_4x8() { return upto(26, {47, 48, 49, 71}); }
inline std::vector<i64> grid_m_16x2() { return {1, 2, 3, 4, 5, 7, 8, 15, 16, 31, 33, 87}; }
inline std::vector<i64> grid_n_16x2() { return {1, 2, 3, 5, 6, 8, 10, 11, 12, 13, 22, 24, 25}; }
inline std::vector<i64> grid_k_16x2() { return {1, 2, 3, 4, 5, 7, 15, 16, 19, 20, 33, 100}; }

}  // namespace gemm_checks
