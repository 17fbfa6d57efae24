// Scalar models of the GEMM and TRMM micro-kernels without fused operations
// (the tile walks of the SSE sets, the unfused AVX TRMM tiles; the unfused
// AVX GEMM engines are rows of kernel_model_test.cpp), for both precisions
// (compiled without contraction: every product rounded before it is
// added). Inner panels MR wide, outer panels NR wide.
//   GEMM: C(i, j) := C + alpha * (((0 + p0) + p1) + ...), p_l = A(i, l) *
//   B(l, j); with Zero, k = 0 still updates C (alpha * +0.0), else leaves it.
//   TRMM: C := alpha * the sum over each tile's window, C not read. Rows from
//   i0 in a tile of h rows, columns from j0 in a panel of w columns, d the
//   diagonal offset: LN [d + i0, K), LT [0, d + i0 + h), RN [0, j0 + w - d),
//   RT [j0 - d, K), clamped to [0, K). Values outside every window are NaN.
// Another order of the sums is a Sum rule: sum(h, w, len, prod), the sum of
// prod(0), ..., prod(len - 1) of an element of an h x w tile.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/packed_panel_model.h"

namespace unfused_tile_model {

using i64 = std::int64_t;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;

// The sum in step order from +0.0.
struct in_order {
  template <class P> auto operator()(int, int, i64 len, P prod) const {
    decltype(prod(0)) s = 0;
    for (i64 l = 0; l < len; ++l) s = s + prod(l);
    return s;
  }
};

template <class T>
::testing::AssertionResult same_bits(const std::vector<T>& got, const std::vector<T>& want) {
  for (size_t i = 0; i < got.size(); ++i)
    if (!(std::isnan(got[i]) && std::isnan(want[i])) &&
        std::memcmp(&got[i], &want[i], sizeof(T)) != 0)
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

// Random values in (-1, 1) with full significands, scaled by 2^e, e in
// [-3, 3].
struct rng {
  std::uint64_t s;
  explicit rng(std::uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ULL + 5) {}
  template <class T> T value() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    const double f = double(std::int64_t(s >> 11) - (1LL << 52)) / double(1LL << 52);
    return T(std::ldexp(f, int(s % 7) - 3));
  }
  template <class T> std::vector<T> values(i64 n) {
    std::vector<T> v(n > 0 ? n : 0);
    for (T& x : v) x = value<T>();
    return v;
  }
};

// GEMM rows: every (m, n, k); a -0.0 in every product shows the sum starting
// at +0.0, an infinity in A reaches only its own row.
template <class T, class Fn, class Sum = in_order>
void gemm_rows(Fn kernel, int MR, int NR, std::vector<i64> ms, std::vector<i64> ns,
               std::vector<i64> ks, bool zero_depth_updates, i64 big_k = 0, Sum sum = {}) {
  rng r(1);
  for (i64 m : ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        if (big_k > 0 && k >= big_k && (m > MR + 1 || n > NR + 1)) continue;
        std::vector<T> pa = r.values<T>(m * k), pb = r.values<T>(n * k);
        const bool zeros = (m + n + k) % 4 == 0;
        if (zeros) {
          for (T& v : pa) v = T(-0.0);
          for (T& v : pb) v = std::fabs(v);
        } else if (k > 0 && m > 2) {
          pa[packed_offset(2, 0, m, k, MR)] = std::numeric_limits<T>::infinity();
        }
        const i64 ldc = m + 3;
        std::vector<T> c = r.values<T>(ldc * n + 1);
        if (zeros)
          for (T& v : c) v = T(-0.0);
        const T alpha = (m % 2) ? T(-0.625) : T(1.5);
        std::vector<T> want = c;
        if (k > 0 || zero_depth_updates)
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              const T s = sum(panel_of(i, m, MR).width, panel_of(j, n, NR).width, k, [&](i64 l) {
                return pa[packed_offset(i, l, m, k, MR)] * pb[packed_offset(j, l, n, k, NR)];
              });
              want[i + j * ldc] = want[i + j * ldc] + alpha * s;
            }
        kernel(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc);
        EXPECT_TRUE(same_bits(c, want)) << m << "x" << n << "x" << k;
      }
}

template <class T, class Fn> struct trmm_variant {
  const char* name;
  Fn* fn;
  bool left, upper;
};

template <class T, class Fn, class Sum = in_order>
void trmm_rows(const std::vector<trmm_variant<T, Fn>>& variants, int MR, int NR,
               std::vector<std::pair<i64, i64>> shapes, std::vector<i64> shifts, Sum sum = {}) {
  rng r(2);
  for (const auto& v : variants)
    for (auto [m, n] : shapes)
      for (i64 shift : shifts) {
        const i64 d = v.left ? shift : -shift;
        const i64 k = (v.left ? m : n) + shift;
        auto window = [&](i64 i, i64 j, i64& lo, i64& hi) {
          const auto rt = panel_of(i, m, MR), cp = panel_of(j, n, NR);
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
        const T nan = std::numeric_limits<T>::quiet_NaN();
        std::vector<T> pa(m * k, nan), pb(n * k, nan);
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            i64 lo, hi;
            window(i, j, lo, hi);
            for (i64 l = lo; l < hi; ++l) {
              pa[packed_offset(i, l, m, k, MR)] = r.value<T>();
              pb[packed_offset(j, l, n, k, NR)] = r.value<T>();
            }
          }
        const i64 ldc = m + 2;
        std::vector<T> c(ldc * n + 1, nan), want = c;
        const T alpha = T(-1.25);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            i64 lo, hi;
            window(i, j, lo, hi);
            const T s = sum(panel_of(i, m, MR).width, panel_of(j, n, NR).width, hi - lo,
                            [&](i64 l) {
                              return pa[packed_offset(i, lo + l, m, k, MR)] *
                                     pb[packed_offset(j, lo + l, n, k, NR)];
                            });
            want[i + j * ldc] = alpha * s;
          }
        v.fn(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc, d);
        EXPECT_TRUE(same_bits(c, want)) << v.name << " " << m << "x" << n << " offset " << d;
      }
}

}  // namespace unfused_tile_model
