// Scalar models of the BULLDOZER Level-3 kernels of both real precisions
// (Rows-row inner panels, 2-column outer panels), and the sweeps that hold
// a table's slots to them bit for bit:
//   GEMM: C := fma(s, alpha, C), s the fused chain from +0.0 in increasing
//   k, whatever tile covers the element; zero extents leave C unread.
//   TRMM: C := alpha * s over the window of the element's tile (rows in
//   tiles of Rows, Rows/2, ..., 1; columns in pairs, then one): LN
//   [r + d, K), LT [0, r + h + d), RN [0, s + w - d), RT [s - d, K).
//   TRSM: a row of the TRSM model of support/trsm_tile_model.h.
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
#include "support/trsm_tile_model.h"

namespace bd3 {

using i64 = std::int64_t;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;

template <class T> T nan_() { return std::numeric_limits<T>::quiet_NaN(); }

template <class T>
::testing::AssertionResult same_all(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0 &&
        !(std::isnan(got[i]) && std::isnan(want[i])))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i]
                                           << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

// Values in (-1, 1) with full significands, scaled by 2^e, e in [-3, 3].
struct values {
  std::uint64_t s;
  explicit values(std::uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ULL + 3) {}
  template <class T> T next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    const double f = double(std::int64_t(s >> 11) - (1LL << 52)) / double(1LL << 52);
    return T(std::ldexp(f, int(s % 7) - 3));
  }
  template <class T> std::vector<T> many(i64 n) {
    std::vector<T> v(std::max<i64>(n, 0));
    for (T& x : v) x = next<T>();
    return v;
  }
};

template <class T>
void check_gemm(tesmira::tf_gemm_kernel<T>* kernel, int rows, const std::vector<i64>& ms,
                const std::vector<i64>& ks) {
  values v(7);
  const i64 ns[] = {1, 2, 3, 5, 6, 7, 8, 11, 12, 13};
  int cases = 0;
  for (i64 m : ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        if (k > 17 && m > rows && (m * n) % 3 != 0) continue;  // fewer deep cases
        const T alpha = T(cases++ % 2 ? -1.0 : 0.7);
        const std::vector<T> pa = v.many<T>(m * k), pb = v.many<T>(n * k);
        const i64 ldc = m + 3;
        std::vector<T> c = v.many<T>(ldc * n + 1), want = c;
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            T s = T(0);
            for (i64 l = 0; l < k; ++l)
              s = std::fma(pa[packed_offset(i, l, m, k, rows)], pb[packed_offset(j, l, n, k, 2)], s);
            T& w = want[1 + i + j * ldc];
            w = std::fma(s, alpha, w);
          }
        kernel(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc);
        EXPECT_TRUE(same_all(c, want)) << m << "x" << n << "x" << k;
      }
  std::vector<T> a(16 * 4, T(1)), b(4 * 2, T(1)), c(16 * 2, nan_<T>());
  kernel(0, 2, 4, T(1), a.data(), b.data(), c.data(), 16);
  kernel(rows, 0, 4, T(1), a.data(), b.data(), c.data(), 16);
  kernel(rows, 2, 0, T(1), a.data(), b.data(), c.data(), 16);
  for (T x : c) EXPECT_TRUE(std::isnan(x));
}

template <class T> struct tri_slots {
  tesmira::tf_tri_kernel<T>* ln;
  tesmira::tf_tri_kernel<T>* lt;
  tesmira::tf_tri_kernel<T>* rn;
  tesmira::tf_tri_kernel<T>* rt;
};

template <class T>
void check_trmm(const tri_slots<T>& f, int rows) {
  struct variant {
    const char* name;
    tesmira::tf_tri_kernel<T>* fn;
    bool left, upper;
  };
  const variant vs[] = {
      {"LN", f.ln, true, true}, {"LT", f.lt, true, false},
      {"RN", f.rn, false, true}, {"RT", f.rt, false, false}};
  values r(2);
  const T nan = nan_<T>();
  for (const auto& v : vs)
    for (auto [m, n] : {std::pair<i64, i64>{2 * rows - 1, 3}, {i64(rows), 2}, {1, 1}, {7, 5},
                        {2 * rows, 4}, {3, 8}})
      for (i64 shift : {0, 3, 8}) {
        const i64 d = v.left ? shift : -shift;
        const i64 k = (v.left ? m : n) + shift;
        auto window = [&](i64 i, i64 j, i64& lo, i64& hi) {
          const auto rt = panel_of(i, m, rows), cp = panel_of(j, n, 2);
          if (v.left) {
            lo = v.upper ? d + rt.start : 0;
            hi = v.upper ? k : d + rt.start + rt.width;
          } else {
            lo = v.upper ? 0 : cp.start - d;
            hi = v.upper ? cp.start + cp.width - d : k;
          }
          lo = std::max<i64>(lo, 0);
          hi = std::min<i64>(hi, k);
        };
        std::vector<T> pa(m * k, nan), pb(n * k, nan);
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            i64 lo, hi;
            window(i, j, lo, hi);
            for (i64 l = lo; l < hi; ++l) {
              pa[packed_offset(i, l, m, k, rows)] = r.next<T>();
              pb[packed_offset(j, l, n, k, 2)] = r.next<T>();
            }
          }
        const i64 ldc = m + 3;
        std::vector<T> c(ldc * n + 1, nan), want = c;
        const T alpha = T(-1.25);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            i64 lo, hi;
            window(i, j, lo, hi);
            T s = T(0);
            for (i64 l = lo; l < hi; ++l)
              s = std::fma(pa[packed_offset(i, l, m, k, rows)], pb[packed_offset(j, l, n, k, 2)], s);
            want[1 + i + j * ldc] = alpha * s;
          }
        v.fn(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc, d);
        EXPECT_TRUE(same_all(c, want)) << v.name << " " << m << "x" << n << " offset " << d;
      }
  // Zero extents leave C unwritten.
  std::vector<T> a(128, T(1)), b(16, T(1)), c(32, T(7));
  for (const auto& v : vs) {
    v.fn(0, 2, 8, T(1), a.data(), b.data(), c.data(), 16, 0);
    v.fn(rows, 0, 8, T(1), a.data(), b.data(), c.data(), 16, 0);
    v.fn(rows, 2, 0, T(1), a.data(), b.data(), c.data(), 16, 0);
  }
  for (T x : c) EXPECT_EQ(x, T(7));
}

// The TRSM kernels as a row of the TRSM model (support/trsm_tile_model.h):
// the solved part as one fused chain subtracted once (the set's GEMM kernel
// at alpha -1 gives the same bits), fused updates in the full Rows x 2
// blocks, and with own_forward LT and RN taking their right-hand sides from
// the panel of the unknowns, every block fused. The kernels run with
// `kolvane` at their own table.
template <class T> void check_trsm(const tri_slots<T>& f, int rows, bool own_forward) {
  tesmira_test::check_trsm_row<T>({"BULLDOZER",
                                   {f.ln, f.lt, f.rn, f.rt},
                                   {rows, 2, false, own_forward, false, true, false}});
}

}  // namespace bd3
