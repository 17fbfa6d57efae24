// The shared kernel engines against scalar models of their orders of
// operations: one of the complex GEMM engine, one of the 3M kernel and one
// of the TRMM tiles (real and complex, over the window of each row or
// column or of each tile), each element computed alone from its tile's
// shape; the real Level-1 templates and the real gemv of every backend; and
// the complex axpy, dot, scal, copy, swap, rotation and gemv against the
// models of the tables' kernels at the backend's width. (The real GEMM
// engine's rows are in kernel_gemm_tiles_test.cpp.) The rows of each table
// are (kernel, policy): the production slots of the tables and the
// engines' instances on every backend of the vector layer (SSE2, SSE3, AVX
// without FMA, AVX2/FMA3, the FMA4 and AVX-512 emulations, native AVX-512
// where the CPU has it), so that a new policy or backend is tested by one
// row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/cgemm_engine_model.h"
#include "support/engine_backends.h"
#include "support/l1_models.h"
#include "support/model_operands.h"
#include "support/packed_panel_model.h"
#include "support/trmm_tile_model.h"
#include "support/table_runs.h"
#include "support/trsm_tile_model.h"
#include "unit/cplx_l2_kernel_support.h"
#include "unit/simd/engine_table.h"
#include "unit/table_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::packed_offset;
using tesmira_test::panel_of;
using tesmira_test::fma1;
using tesmira_test::lcg;
using tesmira_test::madd;
using tesmira_test::operands;
using tesmira_test::same;
using tesmira_test::same_vec;
using tesmira_test::engine_sets;
using table_runs::rows_run_here;

// ---- The TRMM tiles -------------------------------------------------------

// The TRMM kernels' order: support/trmm_tile_model.h.
using tesmira_test::trmm_shape;

using tesmira_test::check_trmm_row;
using tesmira_test::trmm_row;
template <class T> using trmm_fn = tesmira_test::trmm_fn<T>;

template <class T> std::vector<trmm_row<T>> trmm_rows() {
  std::vector<trmm_row<T>> rows;
  constexpr bool dbl = sizeof(T) == 8;
  // The TRMM kernels of a real table.
  auto real_of = [](const target_table& t) -> std::array<trmm_fn<T>, 4> {
    if constexpr (sizeof(T) == 8)
      return {t.dtrmm_kernel_LN, t.dtrmm_kernel_LT, t.dtrmm_kernel_RN, t.dtrmm_kernel_RT};
    else
      return {t.strmm_kernel_LN, t.strmm_kernel_LT, t.strmm_kernel_RN, t.strmm_kernel_RT};
  };
  auto complex_table = [&](const std::string& name, const target_table& t, int mr, int nr,
                           bool fused) { tesmira_test::ctrmm_table_rows(rows, name, t, mr, nr, fused); };
  // The four real kernels of a table: LN LT RN RT.
  auto real_table = [&](const std::string& name, const std::array<trmm_fn<T>, 4>& k, bool tile,
                        int mr, int nr, bool fused) {
    const char* names[4] = {"LN", "LT", "RN", "RT"};
    for (int v = 0; v < 4; ++v)
      rows.push_back({name + " trmm " + names[v], k[v], nullptr,
                      trmm_shape{v < 2, v == 0 || v == 3, tile, mr, nr}, false, fused});
  };
  // Each table's rows where this build runs them.
  const bool haswell = rows_run_here(tesmira::target_HASWELL);
  const bool zen = rows_run_here(tesmira::target_ZEN);
  const bool sandybridge = rows_run_here(tesmira::target_SANDYBRIDGE);
  if constexpr (sizeof(T) == 4) {
    // Each element over its own row's or column's window.
    if (haswell) real_table("HASWELL s", real_of(kolvane_HASWELL), false, 8, 4, true);
    if (zen) real_table("ZEN s", real_of(kolvane_ZEN), false, 8, 4, true);
  }
  // The 8 x 4 (double) and 16 x 4 (single) GEMM engine's tiles over each
  // tile's window.
  if (sandybridge)
    real_table("SANDYBRIDGE", real_of(kolvane_SANDYBRIDGE), true, dbl ? 8 : 16, 4, false);
  const int mr = dbl ? 4 : 8;
  if (haswell) complex_table("HASWELL", kolvane_HASWELL, mr, 2, true);
  if (zen) complex_table("ZEN", kolvane_ZEN, mr, 2, true);
  if (sandybridge)
    complex_table("SANDYBRIDGE", kolvane_SANDYBRIDGE, dbl ? 1 : 8, dbl ? 4 : 2, false);
  // Left tiles of two row panels, each over its own window.
  if (rows_run_here(tesmira::target_SKYLAKEX))
    complex_table("SKYLAKEX", kolvane_SKYLAKEX, mr, 2, true);
  for (const auto& s : engine_sets<T>()) {
    const std::string n = s.name;
    rows.push_back({n + " trmm LN 4 x 4", s.trmm[0], nullptr, {true, true, false, 4, 4}, false,
                    s.fused});
    rows.push_back({n + " trmm RT 4 x 4", s.trmm[1], nullptr, {false, true, false, 4, 4}, false,
                    s.fused});
    for (int w = 0; w < 2; ++w) {
      const int nr = w == 0 ? 2 : 4;
      rows.push_back({n + " ctrmm LN 4 x " + std::to_string(nr), nullptr, s.ctrmm[w][0],
                      {true, true, true, 4, nr}, false, s.fused});
      rows.push_back({n + " ctrmm RC 4 x " + std::to_string(nr), nullptr, s.ctrmm[w][1],
                      {false, true, true, 4, nr}, true, s.fused});
    }
  }
  return rows;
}

TEST(KernelModels, TrmmTilesFollowTheirWindowsOnEveryRow) {
  const auto drows = trmm_rows<double>();
  const auto srows = trmm_rows<float>();
  SKIP_IF_NONE_RAN(drows.size() + srows.size());
  for (const auto& r : drows) check_trmm_row(r);
  for (const auto& r : srows) check_trmm_row(r);
}

// ---- The x2 panel TRSM kernels --------------------------------------------

// LT and RN of kernel/shared/trsm_x2_panel.h (right-hand sides from the panel
// of the unknowns, the solved part as one fused chain, every tile solved
// with fused updates) at 8 x 2 on every fused double backend, as the TRSM
// model's rows (support/trsm_tile_model.h): production builds them on
// 128-bit FMA4 only.
TEST(KernelModels, BulldozerOwnTrsmFollowsItsOrderOnEveryFusedBackend) {
  int rows = 0;
  for (const auto& s : engine_sets<double>()) {
    if (!s.trsm_own[0]) continue;
    ++rows;
    tesmira_test::check_trsm_row<double>({std::string(s.name) + " BULLDOZER trsm",
                                          {nullptr, s.trsm_own[0], s.trsm_own[1], nullptr},
                                          {8, 2, false, true, false, true, false}});
  }
  SKIP_IF_NONE_RAN(rows);
  EXPECT_GE(rows, 4);
}

// ---- gemv ------------------------------------------------------------------

// The real gemv of a backend of W lanes (kernel/shared/gemv_4.h), rows in
// blocks of 2048. N: each row alone (the lanes are rows, so W does not
// show): t = y (unit y) or +0; per group of four columns t = (x2 a2 + x0 a0)
// + (x3 a3 + x1 a1) times alpha added to t, the first product of each pair
// rounded, the rest multiply-adds; then with contiguous x a pair (x0 a0 +
// x1 a1, rounded products) times alpha added, and a last column as t + a
// (alpha x); strided x each column after the groups so; y = t or y + t.
// n = 0 leaves y alone.
template <class T>
void gemv_n_model(bool fused, i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x, i64 incx,
                  T* y, i64 incy) {
  if (n <= 0) return;
  for (i64 i = 0; i < m; ++i) {
    auto A = [&](i64 j) { return a[i + j * lda]; };
    auto X = [&](i64 j) { return x[j * incx]; };
    T t = incy == 1 ? y[i] : T(0);
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      const T p = madd(fused, X(j + 2), A(j + 2), X(j) * A(j));
      const T q = madd(fused, X(j + 3), A(j + 3), X(j + 1) * A(j + 1));
      t = madd(fused, p + q, alpha, t);
    }
    if (incx == 1 && n - j >= 2) {
      t = madd(fused, X(j) * A(j) + X(j + 1) * A(j + 1), alpha, t);
      j += 2;
    }
    for (; j < n; ++j) t = t + A(j) * (alpha * X(j));
    y[i * incy] = incy == 1 ? t : y[i * incy] + t;
  }
}

// T: per block of the first m - m mod 4 rows and column, W lanes (row r of
// the block into lane r mod W, multiply-adds from +0), folded halves first,
// then y + s alpha (unit y, the product rounded) or y + s alpha as one
// multiply-add; the last m mod 4 rows with u_r = alpha x_r: one row y +
// a0 u0 as one multiply-add, else ((u1 a1) + u0 a0) + u2 a2 as multiply-adds,
// added to y.
template <class T>
void gemv_t_model(bool fused, int w, i64 m, i64 n, T alpha, const T* a, i64 lda, const T* x,
                  i64 incx, T* y, i64 incy) {
  const i64 m1 = m & ~i64(3), m3 = m & 3;
  for (i64 j = 0; j < n; ++j) {
    const T* col = a + j * lda;
    T& yj = y[j * incy];
    for (i64 b0 = 0; b0 < m1; b0 += 2048) {
      const i64 nb = std::min<i64>(2048, m1 - b0);
      std::vector<T> acc(w, T(0));
      for (i64 r = 0; r < nb; ++r)
        acc[r % w] = madd(fused, col[b0 + r], x[(b0 + r) * incx], acc[r % w]);
      for (int v = w / 2; v >= 1; v /= 2)
        for (int l = 0; l < v; ++l) acc[l] = acc[l] + acc[l + v];
      yj = incy == 1 ? yj + acc[0] * alpha : madd(fused, acc[0], alpha, yj);
    }
    if (m3 == 0) continue;
    const T* at = col + m1;
    const T* xt = x + m1 * incx;
    if (m3 == 1) {
      yj = madd(fused, at[0], alpha * xt[0], yj);
      continue;
    }
    T s = (alpha * xt[incx]) * at[1];
    s = madd(fused, alpha * xt[0], at[0], s);
    if (m3 == 3) s = madd(fused, alpha * xt[2 * incx], at[2], s);
    yj = s + yj;
  }
}

template <class T> void check_gemv(const simd_test::engine_set<T>& s) {
  if (!s.gemv[0]) return;
  SCOPED_TRACE(s.name);
  for (bool trans : {false, true})
    for (i64 m : {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 2053})
      for (i64 n : {0, 1, 2, 3, 4, 5, 7, 9})
        for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}}) {
          if (m > 13 && n > 5) continue;
          const i64 lda = m + 3, lx = trans ? m : n, ly = trans ? n : m;
          operands<T> in(lda * n + 1, lx * ix + 1, ly * iy + 1,
                         unsigned(m * 61 + n * 7 + ix * 3 + iy + trans));
          std::vector<T> want = in.c, got = in.c, buffer(4096 + 8);
          const T alpha = in.alpha;
          if (trans)
            gemv_t_model(s.backend_fused, s.width, m, n, alpha, in.a.data(), lda, in.b.data(), ix,
                         want.data(), iy);
          else
            gemv_n_model(s.backend_fused, m, n, alpha, in.a.data(), lda, in.b.data(), ix, want.data(),
                         iy);
          s.gemv[trans](m, n, 0, alpha, in.a.data(), lda, in.b.data(), ix, got.data(), iy,
                        buffer.data());
          ASSERT_TRUE(same_vec(got, want)) << (trans ? "T" : "N") << " m " << m << " n " << n
                                           << " incs " << ix << "," << iy;
        }
}

TEST(KernelModels, GemvFollowsItsOrderOnEveryBackend) {
  const auto dsets = engine_sets<double>();
  const auto fsets = engine_sets<float>();
  SKIP_IF_NONE_RAN(dsets.size() + fsets.size());
  for (const auto& s : dsets) check_gemv(s);
  for (const auto& s : fsets) check_gemv(s);
}

// ---- Complex Level 1 and gemv ---------------------------------------------

// The complex axpy, conjugated dot, scal, copy, swap and rotation and the
// gemv forms n and c (row blocks of 64) of every backend against the models
// the tables' kernels are tested with (unit/kernel_cplx_vectors.h,
// unit/cplx_l2_kernel_support.h) at the backend's width W: axpy blocks of
// 4W elements, dot blocks of 2W on W-lane accumulators, scal's vector steps
// of 2W elements, W/2 complex lanes in gemv's row form.
template <class T> void check_complex_level12(const simd_test::engine_set<T>& s) {
  SCOPED_TRACE(s.name);
  const int w = s.width;
  dl::rng r(41);
  const T ar = T(1.7320508075688772), ai = T(-0.6180339887498949);
  for (i64 n : {i64(0), i64(1), i64(3), i64(2 * w - 1), i64(2 * w), i64(4 * w - 1), i64(4 * w),
                i64(4 * w + 1), i64(8 * w + 3), i64(100)})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}})
      for (auto [ox, oy] : {std::pair<int, int>{0, 0}, {1, 3}}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                        << " offsets " << ox << "," << oy);
        dl::cplx_twin<T> a(n, ix, iy, ox, oy, r);
        s.caxpy(n, 0, 0, ar, ai, a.gx.ptr(), ix, a.gy.ptr(), iy, nullptr, 0, nullptr);
        dl::cmodel::axpy(false, ix == 1 && iy == 1, n, ar, ai, a.wx, a.wy, s.fused, w);
        a.check();
        dl::cplx_twin<T> d(n, ix, iy, ox, oy, r);
        T got[2];
        s.cdot(n, d.gx.ptr(), ix, d.gy.ptr(), iy, got);
        const auto want = dl::cmodel::dot(true, n, d.wx.ptr(), ix, d.wy.ptr(), iy, s.fused, w);
        ASSERT_TRUE(same(got[0], want.first) && same(got[1], want.second))
            << "dot " << got[0] << "," << got[1] << " vs " << want.first << "," << want.second;
        // copy, swap and the rotation, element after element.
        const T c = T(0.8090169943749475), sn = T(-0.5877852522924731);
        dl::cplx_twin<T> u(n, ix, iy, ox, oy, r);
        s.ccopy(n, u.gx.ptr(), ix, u.gy.ptr(), iy);
        dl::cmodel::copy(n, u.wx, u.wy);
        u.check();
        s.cswap(n, 0, 0, T(0), T(0), u.gx.ptr(), ix, u.gy.ptr(), iy, nullptr, 0, nullptr);
        dl::cmodel::swap(n, u.wx, u.wy);
        u.check();
        dl::cplx_twin<T> q(n, ix, iy, ox, oy, r);
        s.crot(n, q.gx.ptr(), ix, q.gy.ptr(), iy, c, sn);
        dl::cmodel::rot(n, c, sn, q.wx, q.wy);
        q.check();
      }
  // scal: the vector steps take 2W elements.
  dl::cmodel::scal_sweep<T>(s.name, s.cscal, 2 * w,
                            {0, 1, 2 * w - 1, 2 * w, 2 * w + 1, 4 * w + 3, 8 * w + 1}, r);
  if (::testing::Test::HasFatalFailure()) return;
  const dl::gemv_form<T> forms[] = {{"n", nullptr, false, false, false},
                                    {"c", nullptr, true, true, false}};
  const std::pair<i64, i64> shapes[] = {{0, 3}, {3, 0},  {1, 1},   {3, 5},  {4, 1},
                                        {5, 2}, {8, 3},  {11, 6},  {12, 13}, {64, 5},
                                        {67, 7}, {131, 9}};
  for (int form = 0; form < 2 && s.cgemv[form]; ++form)
    for (auto [m, n] : shapes)
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -2}, {-1, 3}}) {
        SCOPED_TRACE(testing::Message() << "gemv " << forms[form].name << " m " << m << " n "
                                        << n << " incs " << ix << "," << iy);
        dl::gemv_case<T>(s.cgemv[form], forms[form], m, n, ix, iy, {ar, ai}, 64,
                         s.backend_fused, w / 2, r);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(KernelModels, ComplexLevel1AndGemvFollowTheirOrderOnEveryBackend) {
  const auto dsets = engine_sets<double>();
  const auto fsets = engine_sets<float>();
  SKIP_IF_NONE_RAN(dsets.size() + fsets.size());
  for (const auto& s : dsets) check_complex_level12(s);
  for (const auto& s : fsets) check_complex_level12(s);
}

// ---- Real Level 1 ----------------------------------------------------------

// The real Level-1 templates of a backend of W lanes (kernel/shared/
// l1_reduce.h, l1_update.h, and on two double lanes l1_dot_2lane.h, the
// NEHALEM and PILEDRIVER dot product) against models of their orders
// written in W (support/l1_models.h), fused where the backend is.
using tesmira_test::asum_model;
using tesmira_test::dot_model;
using tesmira_test::sum_model;

// A strided vector of n elements in storage that starts `offset` elements
// after a 64-byte boundary, with guard values around and between the
// elements; ptr() is element 0 (the far end for a negative increment).
template <class T> struct guarded {
  static constexpr i64 guard = 8;
  std::vector<T> store;
  i64 n, inc, span;
  int offset;
  T* first;
  guarded(i64 n_, i64 inc_, int offset_) : n(n_), inc(inc_), offset(offset_) {
    span = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store.assign(span + 2 * guard + 64 / sizeof(T) + offset, T(-0x1.5p+40));
    const auto base = reinterpret_cast<std::uintptr_t>(store.data() + guard);
    first = reinterpret_cast<T*>((base + 63) & ~std::uintptr_t(63)) + offset;
  }
  guarded(i64 n_, i64 inc_, int offset_, lcg& g) : guarded(n_, inc_, offset_) {
    for (i64 i = 0; i < n; ++i) (*this)[i] = g.next<T>();
  }
  guarded(const guarded& o) : guarded(o.n, o.inc, o.offset) {
    for (i64 i = 0; i < n; ++i) (*this)[i] = o.ptr()[i * inc];
  }
  T* ptr() const { return inc < 0 ? first + span - 1 : first; }
  T& operator[](i64 i) { return ptr()[i * inc]; }
  // The elements and the guards between and around them.
  std::vector<T> window() const { return std::vector<T>(first - guard, first + span + guard); }
};

template <class T> void check_real_level1(const simd_test::engine_set<T>& s) {
  SCOPED_TRACE(s.name);
  const int w = s.width;
  const bool fused = s.backend_fused;
  const i64 ns[] = {0, 1, 2, 3, w - 1, w, w + 1, 2 * w + 1, 4 * w - 1, 4 * w, 4 * w + 1,
                    8 * w + 3, 64 * w - 1, 64 * w, 68 * w + 3, 130 * w + 5};
  lcg g{unsigned(w * 7 + sizeof(T))};
  for (i64 n : ns)
    for (int offset : {0, 1, 3}) {
      // One vector: every increment; a non-positive one gives +0.
      for (i64 inc : {1, 2, -1}) {
        guarded<T> x(n, inc, offset, g);
        if (n > 2 && offset == 1) x[n / 2] = std::numeric_limits<T>::infinity();
        SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset " << offset);
        ASSERT_TRUE(same(s.asum(n, x.ptr(), inc), asum_model(w, n, x.ptr(), inc)));
        ASSERT_TRUE(same(s.sum(n, x.ptr(), inc), sum_model(w, n, x.ptr(), inc)));
      }
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -3}, {-2, 2}}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                        << " offset " << offset);
        guarded<T> x(n, ix, offset, g), y(n, iy, (offset + 1) % 4, g);
        ASSERT_TRUE(same(s.dot(n, x.ptr(), ix, y.ptr(), iy),
                         dot_model(fused, w, n, x.ptr(), ix, y.ptr(), iy)));
        if constexpr (sizeof(T) == 8)
          if (s.dot2)
            ASSERT_TRUE(same(s.dot2(n, x.ptr(), ix, y.ptr(), iy),
                             tesmira_test::ddot_2lane_model(fused, n, x.ptr(), ix, y.ptr(), iy)))
                << "dot_2lane";
        const T alpha = g.next<T>(), c = g.next<T>(), sn = g.next<T>();
        // Updates: the model on copies, the kernel in place; the guards
        // show a write outside the elements.
        auto run = [&](const char* what, auto kernel, auto model) {
          guarded<T> kx = x, ky = y, mx = x, my = y;
          kernel(kx, ky);
          for (i64 i = 0; i < n; ++i) model(mx[i], my[i]);
          ASSERT_TRUE(same_vec(kx.window(), mx.window())) << what << " x";
          ASSERT_TRUE(same_vec(ky.window(), my.window())) << what << " y";
        };
        run("axpy", [&](guarded<T>& a, guarded<T>& b) {
              s.axpy(n, 0, 0, alpha, a.ptr(), ix, b.ptr(), iy, nullptr, 0, nullptr);
            },
            [&](T& a, T& b) { b = ix == 1 && iy == 1 ? madd(fused, alpha, a, b) : alpha * a + b; });
        for (auto [f, flag] : {std::pair<T, i64>{alpha, 0}, {T(0), 0}, {T(0), 1}})
          run("scal", [&](guarded<T>& a, guarded<T>&) {
                s.scal(n, 0, 0, f, a.ptr(), ix, nullptr, 0, nullptr, flag, nullptr);
              },
              [&](T& a, T&) { a = f == T(0) && flag != 1 ? T(0) : f * a; });
        run("rot", [&](guarded<T>& a, guarded<T>& b) { s.rot(n, a.ptr(), ix, b.ptr(), iy, c, sn); },
            [&](T& a, T& b) {
              const T xa = a, yb = b;
              a = madd(fused, c, xa, sn * yb);
              b = madd(fused, c, yb, -(sn * xa));
            });
        run("copy", [&](guarded<T>& a, guarded<T>& b) { s.copy(n, a.ptr(), ix, b.ptr(), iy); },
            [&](T& a, T& b) { b = a; });
        run("swap", [&](guarded<T>& a, guarded<T>& b) {
              s.swap(n, 0, 0, T(0), a.ptr(), ix, b.ptr(), iy, nullptr, 0, nullptr);
            },
            [&](T& a, T& b) { std::swap(a, b); });
      }
    }
}

TEST(KernelModels, RealLevel1FollowsItsOrderOnEveryBackend) {
  const auto dsets = engine_sets<double>();
  const auto fsets = engine_sets<float>();
  SKIP_IF_NONE_RAN(dsets.size() + fsets.size());
  for (const auto& s : dsets) check_real_level1(s);
  for (const auto& s : fsets) check_real_level1(s);
}

// ---- The complex GEMM engine ----------------------------------------------

// The complex engine's order: support/cgemm_engine_model.h.
using tesmira_test::complex_engine_model;

template <class T>
using cgemm_fn = int (*)(i64, i64, i64, T, T, const T*, const T*, T*, i64);

using tesmira_test::zero_calls;

template <class T> struct complex_row {
  std::string name;
  cgemm_fn<T> kernel[4];
  int mr, nr;
  bool fused;
  int expansion = 0;  // depth of the B expansion where beyond 128 steps
  zero_calls zero = zero_calls::skip;  // what a zero depth or alpha does
};

template <class T> void check_complex_row(const complex_row<T>& r) {
  SCOPED_TRACE(r.name);
  // 130: deeper than a B expansion holds (PRESCOTT's single complex, 128
  // steps), so those kernels read B in place; a deeper expansion (CORE2's
  // single complex, 256) also at its own depth and two beyond. A zero
  // depth, and each depth with alpha (0, 0) too, as the row's rule says.
  std::vector<i64> depths = {0, 1, 2, 7, 130};
  if (r.expansion != 0) depths.insert(depths.end(), {i64(r.expansion), i64(r.expansion) + 2});
  for (int letter = 0; letter < 4; ++letter)
    for (i64 m : {i64(1), i64(2), i64(3), i64(r.mr), i64(r.mr) + 1, 2 * i64(r.mr) + 3})
      for (i64 n : {i64(1), i64(2), i64(3), i64(5), i64(7), i64(11), i64(13), i64(23), i64(25)})
        for (i64 k : depths)
          for (bool zero_alpha : {false, true}) {
            const unsigned seed = unsigned(letter * 7 + m * 1009 + n * 31 + k);
            const i64 ldc = m + 1;
            operands<T> in(2 * m * k, 2 * n * k, 2 * ldc * n, seed);
            const T ar = zero_alpha ? T(0) : in.alpha, ai = zero_alpha ? T(0) : in.beta;
            std::vector<T> want = in.c, got = in.c;
            complex_engine_model(r.fused, letter, r.mr, r.nr, m, n, k, ar, ai, in.a.data(),
                                 in.b.data(), want.data(), ldc, r.zero);
            r.kernel[letter](m, n, k, ar, ai, in.a.data(), in.b.data(), got.data(), ldc);
            ASSERT_TRUE(same_vec(got, want)) << "letter " << letter << " m " << m << " n " << n
                                             << " k " << k << " alpha " << ar << "," << ai;
          }
}

template <class T> std::vector<complex_row<T>> complex_rows() {
  std::vector<complex_row<T>> rows;
  // A table's row where this build runs it.
  auto table = [&](const char* name, const target_table& t, int mr, int nr = 2,
                   bool fused = true, int expansion = 0, zero_calls zero = zero_calls::skip) {
    if (!table_rows::table_runs_here(&t)) return;
    if constexpr (sizeof(T) == 8)
      rows.push_back({name, {t.zgemm_kernel_n, t.zgemm_kernel_l, t.zgemm_kernel_r, t.zgemm_kernel_b},
                      mr, nr, fused, expansion, zero});
    else
      rows.push_back({name, {t.cgemm_kernel_n, t.cgemm_kernel_l, t.cgemm_kernel_r, t.cgemm_kernel_b},
                      mr, nr, fused, expansion, zero});
  };
  const int mr = sizeof(T) == 8 ? 4 : 8;
  constexpr zero_calls update = zero_calls::update, skip_depth = zero_calls::skip_depth;
  // HASWELL's set returns at a zero depth or alpha, the AVX-512 set at a
  // zero depth; the others below compute every tile at either, but
  // SANDYBRIDGE's single kernels, which return at a zero depth.
  table("HASWELL", kolvane_HASWELL, mr);
  table("ZEN", kolvane_ZEN, mr);
  table("SKYLAKEX", kolvane_SKYLAKEX, mr, 2, true, 0, skip_depth);
  table("COOPERLAKE", kolvane_COOPERLAKE, mr, 2, true, 0, skip_depth);
  table("SAPPHIRERAPIDS", kolvane_SAPPHIRERAPIDS, mr, 2, true, 0, skip_depth);
  // Without fused operations: single 8 x 2, double 1 x 4.
  table("SANDYBRIDGE", kolvane_SANDYBRIDGE, sizeof(T) == 8 ? 1 : 8, sizeof(T) == 8 ? 4 : 2, false,
        0, sizeof(T) == 8 ? update : skip_depth);
  // NEHALEM on 128-bit vectors without fused operations: single 2 x 4,
  // double 1 x 4.
  table("NEHALEM", kolvane_NEHALEM, sizeof(T) == 8 ? 1 : 2, 4, false, 0, update);
  // PRESCOTT, likewise: single 4 x 2, double 2 x 2.
  table("PRESCOTT", kolvane_PRESCOTT, sizeof(T) == 8 ? 2 : 4, 2, false, 0, update);
  // CORE2: PRESCOTT's engine, single complex's B expanded for 256 steps.
  table("CORE2", kolvane_CORE2, sizeof(T) == 8 ? 2 : 4, 2, false, sizeof(T) == 8 ? 0 : 256, update);
  // BARCELONA: PRESCOTT's engine, single complex's B expanded for 224 steps.
  table("BARCELONA", kolvane_BARCELONA, sizeof(T) == 8 ? 2 : 4, 2, false, sizeof(T) == 8 ? 0 : 224,
        update);
  for (const auto& s : engine_sets<T>()) {
    rows.push_back({std::string(s.name) + " 4 x 2",
                    {s.cgemm[0][0], s.cgemm[0][1], s.cgemm[0][2], s.cgemm[0][3]}, 4, 2, s.fused});
    rows.push_back({std::string(s.name) + " 2 x 4",
                    {s.cgemm[1][0], s.cgemm[1][1], s.cgemm[1][2], s.cgemm[1][3]}, 2, 4, s.fused});
  }
  return rows;
}

TEST(KernelModels, ComplexEngineFollowsItsOrderOnEveryRow) {
  const auto drows = complex_rows<double>();
  const auto frows = complex_rows<float>();
  SKIP_IF_NONE_RAN(drows.size() + frows.size());
  for (const auto& r : drows) check_complex_row(r);
  for (const auto& r : frows) check_complex_row(r);
}

// ---- The 3M kernel --------------------------------------------------------

// The 3M kernel's order: support/cgemm_engine_model.h.
using tesmira_test::gemm3m_model;

template <class T> struct gemm3m_row {
  std::string name;
  cgemm_fn<T> kernel;
  int mr, nr;
  bool fused;
  bool zero_depth_update = true;  // HASWELL's set returns at a zero depth
  int target = -1;                // the table's (-1: a backend's instance)
};

TEST(KernelModels, Gemm3mFollowsItsOrderOnEveryRow) {
  std::size_t ran = 0;
  auto run = [&ran](auto tag) {
    using T = decltype(tag);
    std::vector<gemm3m_row<T>> rows;
    if constexpr (sizeof(T) == 8) {
      rows.push_back({"HASWELL zgemm3m_kernel", kolvane_HASWELL.zgemm3m_kernel, 4, 4,
                      true, false, tesmira::target_HASWELL});
      rows.push_back({"SANDYBRIDGE zgemm3m_kernel", kolvane_SANDYBRIDGE.zgemm3m_kernel, 2, 8,
                      false, true, tesmira::target_SANDYBRIDGE});
      rows.push_back({"NEHALEM zgemm3m_kernel", kolvane_NEHALEM.zgemm3m_kernel, 2, 8,
                      false, true, tesmira::target_NEHALEM});
      rows.push_back({"PRESCOTT zgemm3m_kernel", kolvane_PRESCOTT.zgemm3m_kernel, 4, 4,
                      false, true, tesmira::target_PRESCOTT});
      rows.push_back({"CORE2 zgemm3m_kernel", kolvane_CORE2.zgemm3m_kernel, 4, 4,
                      false, true, tesmira::target_CORE2});
      rows.push_back({"BARCELONA zgemm3m_kernel", kolvane_BARCELONA.zgemm3m_kernel, 4, 4,
                      false, true, tesmira::target_BARCELONA});
    } else {
      rows.push_back({"HASWELL cgemm3m_kernel", kolvane_HASWELL.cgemm3m_kernel, 8, 4,
                      true, false, tesmira::target_HASWELL});
      rows.push_back({"SANDYBRIDGE cgemm3m_kernel", kolvane_SANDYBRIDGE.cgemm3m_kernel, 4, 8,
                      false, true, tesmira::target_SANDYBRIDGE});
      rows.push_back({"NEHALEM cgemm3m_kernel", kolvane_NEHALEM.cgemm3m_kernel, 4, 8,
                      false, true, tesmira::target_NEHALEM});
      rows.push_back({"PRESCOTT cgemm3m_kernel", kolvane_PRESCOTT.cgemm3m_kernel, 8, 4,
                      false, true, tesmira::target_PRESCOTT});
      rows.push_back({"CORE2 cgemm3m_kernel", kolvane_CORE2.cgemm3m_kernel, 8, 4,
                      false, true, tesmira::target_CORE2});
      rows.push_back({"BARCELONA cgemm3m_kernel", kolvane_BARCELONA.cgemm3m_kernel, 8, 4,
                      false, true, tesmira::target_BARCELONA});
    }
    for (const auto& s : engine_sets<T>()) {
      rows.push_back({std::string(s.name) + " wide", s.gemm3m[0], s.width >= 2 ? s.width : 2, 4,
                      s.fused});
      rows.push_back({std::string(s.name) + " 2 x 2", s.gemm3m[1], 2, 2, s.fused});
    }
    // Each table's row where this build runs it.
    std::erase_if(rows, [](const gemm3m_row<T>& r) {
      return r.target >= 0 && !rows_run_here(r.target);
    });
    ran += rows.size();
    for (const auto& r : rows) {
      SCOPED_TRACE(r.name);
      for (i64 m : {i64(1), i64(3), i64(r.mr), i64(r.mr) + 1, 2 * i64(r.mr) + 1, 16 * i64(r.mr) + 3})
        for (i64 n : {i64(1), i64(3), i64(12), i64(13), i64(25)})
          for (i64 k : {i64(0), i64(1), i64(9)}) {
            const i64 ldc = m + 1;
            operands<T> in(m * k, n * k, 2 * ldc * n, unsigned(m * 101 + n * 7 + k));
            std::vector<T> want = in.c, got = in.c;
            gemm3m_model(r.fused, r.mr, r.nr, m, n, k, in.alpha, in.beta, in.a.data(),
                         in.b.data(), want.data(), ldc, r.zero_depth_update);
            r.kernel(m, n, k, in.alpha, in.beta, in.a.data(), in.b.data(), got.data(), ldc);
            ASSERT_TRUE(same_vec(got, want)) << "m " << m << " n " << n << " k " << k;
          }
    }
  };
  run(double());
  run(float());
  SKIP_IF_NONE_RAN(ran);
}

// The shared float dot product in double follows its order on every double
// backend it is built for (the lanes of its width), at every block edge.
TEST(KernelModels, SharedDsdotFollowsItsOrder) {
  int built = 0;
  lcg r{29};
  for (const auto& s : engine_sets<double>()) {
    if (!s.dsdot) continue;
    ++built;
    SCOPED_TRACE(s.name);
    for (i64 n = 0; n <= 40; ++n)
      for (i64 inc : {i64(1), i64(2)}) {
        std::vector<float> x(n * inc + 1), y(n * inc + 1);
        for (float& v : x) v = r.next<float>() * 4096.0f;
        for (float& v : y) v = r.next<float>();
        const double want = tesmira_test::dsdot_model(s.width, n, x.data(), inc, y.data(), inc);
        EXPECT_TRUE(same(s.dsdot(n, x.data(), inc, y.data(), inc), want)) << "n " << n << " inc " << inc;
      }
  }
  // The 128-bit backends, and from AVX on the 256-bit ones.
  SKIP_IF_NONE_RAN(built);
  EXPECT_GE(built, table_runs::class_runs_here("avx") ? 3 : 2);
}

}  // namespace
