// Scalar models of the Level-3 orders of the FMA4 sets' shared kernels in
// both real precisions (Rows-row inner panels, 2-column outer panels), and
// the sweeps that hold a table's slots to them bit for bit:
//   GEMM (kernel/shared/gemm_engine_x2.h): C := fma(s, alpha, C), s the
//   fused chain from +0.0 in increasing k, whatever tile covers the
//   element; with the 8 x 3 first-product policy
//   (kernel/shared/gemm_engine_8x3_first.h) s starts from the first product
//   instead where the element lies in a full Rows x 3 tile (a Rows-row panel
//   and a six-column group) of a call with k >= 8. Zero extents leave C
//   unread.
//   TRMM: the tile windows of support/trmm_tile_model.h (rows in tiles of
//   Rows, Rows/2, ..., 1; columns in pairs, then one), fused steps.
//   TRSM (kernel/shared/trsm_x2_panel.h): a row of the TRSM model of
//   support/trsm_tile_model.h.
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
#include "support/trmm_tile_model.h"
#include "support/trsm_tile_model.h"
#include "unit/kernel_vectors.h"

namespace fma4_l3 {

using i64 = std::int64_t;
using tesmira_test::packed_offset;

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

// Values of dl::rng (full significands, scaled by 2^e, e in [-3, 3]);
// with_zeros: one in eight a signed zero.
struct values {
  dl::rng r;
  explicit values(std::uint64_t seed) : r(seed) {}
  template <class T> T next() { return T(r.value()); }
  template <class T> std::vector<T> many(i64 n, bool with_zeros = false) {
    std::vector<T> v(std::max<i64>(n, 0));
    for (T& x : v) {
      x = next<T>();
      if (with_zeros && r.below(8) == 0) x = r.below(2) ? T(-0.0) : T(0.0);
    }
    return v;
  }
};

// The GEMM order on packed panels (see the head of the file).
template <class T>
void gemm_model(bool first_product, int rows, i64 m, i64 n, i64 k, T alpha, const T* pa,
                const T* pb, T* c, i64 ldc) {
  if (m == 0 || n == 0 || k == 0) return;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      const bool full = first_product && k >= 8 && i < m / rows * rows && j < n / 6 * 6;
      T s = full ? pa[packed_offset(i, 0, m, k, rows)] * pb[packed_offset(j, 0, n, k, 2)] : T(0);
      for (i64 l = full ? 1 : 0; l < k; ++l)
        s = std::fma(pa[packed_offset(i, l, m, k, rows)], pb[packed_offset(j, l, n, k, 2)], s);
      T& w = c[i + j * ldc];
      w = std::fma(s, alpha, w);
    }
}

// Every m, n, k of the lists (fewer deep cases past one panel): random
// values with signed zeros among them, then zero sums (A +0.0, B -0.0, C
// -0.0) whose sign shows where each sum starts; C with its gaps between the
// columns, which stay as they are. Then the edges: zero extents leave C
// unread; an infinity meets alpha = 0 as NaN in its row alone.
template <class T>
void check_gemm(tesmira::tf_gemm_kernel<T>* kernel, int rows, bool first_product,
                const std::vector<i64>& ms, const std::vector<i64>& ks) {
  ASSERT_NE(kernel, nullptr);
  values v(7);
  const i64 ns[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13};
  const T alphas[] = {T(0.7), T(-1), T(1), T(-0.625)};
  int cases = 0, failures = 0;
  for (i64 m : ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        // Fewer deep cases past one panel.
        if (k > 25 && m > rows && (m * n * k) % 3 != 0 && (m * n) % 4 != 1) continue;
        for (bool zeros : {false, true}) {
          const T alpha = zeros ? T(1) : alphas[cases++ % 4];
          std::vector<T> pa = v.many<T>(m * k, true), pb = v.many<T>(n * k, true);
          const i64 ldc = m + 3;  // odd rows apart, C one element off 16 bytes
          std::vector<T> c = v.many<T>(ldc * n + 1);
          if (zeros) {
            std::fill(pa.begin(), pa.end(), T(0.0));
            std::fill(pb.begin(), pb.end(), T(-0.0));
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) c[1 + i + j * ldc] = T(-0.0);
          }
          std::vector<T> want = c;
          gemm_model(first_product, rows, m, n, k, alpha, pa.data(), pb.data(), want.data() + 1,
                     ldc);
          kernel(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc);
          const auto same = same_all(c, want);
          if (!same && ++failures <= 10)
            ADD_FAILURE() << m << "x" << n << "x" << k << (zeros ? " zeros" : "") << ": "
                          << same.message();
        }
      }
  EXPECT_EQ(failures, 0);
  const T nan = nan_<T>();
  std::vector<T> a(16 * 4, T(1)), b(4 * 2, T(1)), c(16 * 2, nan);
  kernel(0, 2, 4, T(1), a.data(), b.data(), c.data(), 16);
  kernel(rows, 0, 4, T(1), a.data(), b.data(), c.data(), 16);
  kernel(rows, 2, 0, T(1), a.data(), b.data(), c.data(), 16);
  for (T x : c) EXPECT_TRUE(std::isnan(x));
  std::fill(c.begin(), c.end(), T(2));
  a[3] = std::numeric_limits<T>::infinity();
  kernel(8, 2, 4, T(0), a.data(), b.data(), c.data(), 8);
  for (int e = 0; e < 16; ++e) EXPECT_EQ(std::isnan(c[e]), e % 8 == 3) << e;
}

template <class T> struct tri_slots {
  tesmira::tf_tri_kernel<T>* ln;
  tesmira::tf_tri_kernel<T>* lt;
  tesmira::tf_tri_kernel<T>* rn;
  tesmira::tf_tri_kernel<T>* rt;
};

// The TRMM kernels over their tiles' windows (support/trmm_tile_model.h),
// the triangle's operand NaN outside the windows, C NaN outside the block;
// zero extents leave C unwritten.
template <class T> void check_trmm(const tri_slots<T>& f, int rows) {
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
        const tesmira_test::trmm_shape shape{v.left, v.left == v.upper, true, rows, 2};
        std::vector<T> pa(m * k, nan), pb(n * k, nan);
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            i64 lo, hi;
            tesmira_test::trmm_window(shape, i, j, m, n, k, d, lo, hi);
            for (i64 l = lo; l < hi; ++l) {
              pa[packed_offset(i, l, m, k, rows)] = r.next<T>();
              pb[packed_offset(j, l, n, k, 2)] = r.next<T>();
            }
          }
        const i64 ldc = m + 3;
        std::vector<T> c(ldc * n + 1, nan), want = c;
        const T alpha = T(-1.25);
        tesmira_test::trmm_model(shape, true, m, n, k, alpha, pa.data(), pb.data(),
                                 want.data() + 1, ldc, d);
        v.fn(m, n, k, alpha, pa.data(), pb.data(), c.data() + 1, ldc, d);
        EXPECT_TRUE(same_all(c, want)) << v.name << " " << m << "x" << n << " offset " << d;
      }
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
template <class T>
void check_trsm(const std::string& name, const tri_slots<T>& f, int rows, bool own_forward) {
  tesmira_test::check_trsm_row<T>({name,
                                   {f.ln, f.lt, f.rn, f.rt},
                                   {rows, 2, false, own_forward, false, true, false}});
}

}  // namespace fma4_l3
