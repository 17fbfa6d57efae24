// HASWELL and ZEN single-precision TRMM kernels (LN, LT, RN, RT), bit for
// bit against the scalar model of their order (support/trmm_tile_model.h:
// each element over its own row's or column's depths, from +0.0, one fused
// multiply-add a step, then alpha * sum) on a table of shapes that reach
// every block of the column walk (12, 8, 4, 2, 1) and every row tile (8, 4,
// 2, 1), with the diagonal before, at and after the first depth, alpha 0, 1
// and another value, and special values: the places of the triangle's
// operand that no range reads hold zeros (as the copies store) or NaN, the
// other operand holds infinities, so a product taken outside an element's
// range shows as a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/model_operands.h"
#include "support/packed_panel_model.h"
#include "support/trmm_tile_model.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::packed_offset;
using tesmira_test::trmm_fn;
using tesmira_test::trmm_shape;
using tesmira_test::trmm_window;

struct kernel_case {
  const char* name;
  bool left, from_diag;
  trmm_fn<float> (*of)(const tesmira::target_table&);
};

struct shape_case {
  i64 m, n, extra, doff;  // k = the triangle's width + extra
};

// What the places outside every range hold, and whether the other operand
// carries infinities.
enum class fill { plain, zeros_inf, nan_inf };

void check(const kernel_case& kc, trmm_fn<float> kernel, const shape_case& sc, float alpha,
           fill f) {
  const trmm_shape sh{kc.left, kc.from_diag, false, 8, 4};
  const i64 m = sc.m, n = sc.n, width = kc.left ? m : n, k = width + sc.extra;
  const i64 d = kc.left ? sc.doff : -sc.doff;
  tesmira_test::operands<float> in(m * k, n * k, 0, unsigned(m * 97 + n * 13 + k));
  std::vector<float>& tri = kc.left ? in.a : in.b;
  std::vector<float>& other = kc.left ? in.b : in.a;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (f != fill::plain) {
    for (i64 e = 0; e < width; ++e)
      for (i64 l = 0; l < k; ++l) {
        i64 lo, hi;
        trmm_window(sh, kc.left ? e : 0, kc.left ? 0 : e, m, n, k, d, lo, hi);
        if (l < lo || l >= hi)
          tri[packed_offset(e, l, width, k, kc.left ? 8 : 4)] = f == fill::nan_inf ? nan : 0.0f;
      }
    for (std::size_t i = 0; i < other.size(); i += 7) other[i] = (i / 7) % 2 ? inf : -inf;
  }
  const i64 ldc = m + 3;
  std::vector<float> want(ldc * n, nan), got = want;
  tesmira_test::trmm_model(sh, true, m, n, k, alpha, in.a.data(), in.b.data(), want.data(), ldc,
                           d);
  kernel(m, n, k, alpha, in.a.data(), in.b.data(), got.data(), ldc, d);
  ASSERT_TRUE(tesmira_test::same_vec(got, want))
      << kc.name << " m " << m << " n " << n << " k " << k << " offset " << d << " alpha "
      << alpha << " fill " << int(f);
}

TEST(HaswellStrmmKernel, EveryKernelMatchesItsModelBitForBit) {
  const kernel_case kernels[] = {
      {"LN", true, true, [](const tesmira::target_table& t) { return t.strmm_kernel_LN; }},
      {"LT", true, false, [](const tesmira::target_table& t) { return t.strmm_kernel_LT; }},
      {"RN", false, false, [](const tesmira::target_table& t) { return t.strmm_kernel_RN; }},
      {"RT", false, true, [](const tesmira::target_table& t) { return t.strmm_kernel_RT; }},
  };
  const tesmira::target_table* tables[] = {&kolvane_HASWELL, &kolvane_ZEN};
  // Rows 8, 4, 2, 1 and every mix of them; columns through blocks of 12,
  // 8, 4, 2 and 1; depth exactly the triangle or beyond it; the diagonal
  // before the first depth (negative), at it, or after it.
  const shape_case shapes[] = {
      {1, 1, 0, 0},   {2, 3, 1, 0},   {3, 12, 0, 2},  {4, 5, 2, -3},  {7, 13, 0, 0},
      {8, 8, 0, 0},   {9, 14, 3, 1},  {15, 20, 0, -2}, {16, 24, 5, 0}, {21, 27, 0, 3},
      {24, 7, 1, -6}, {29, 36, 0, 0}, {37, 40, 4, 5}, {40, 33, 0, -1}, {13, 39, 2, 0},
      {11, 1, 0, 7},  {6, 2, 9, 0},   {33, 15, 0, 11}, {19, 4, 3, -9},
  };
  const float alphas[] = {1.0f, 0.0f, -0.6875f};
  const fill fills[] = {fill::plain, fill::zeros_inf, fill::nan_inf};
  for (const auto* t : tables)
    for (const auto& kc : kernels)
      for (const auto& sc : shapes)
        for (float alpha : alphas)
          for (fill f : fills) {
            SCOPED_TRACE(t == &kolvane_HASWELL ? "HASWELL" : "ZEN");
            check(kc, kc.of(*t), sc, alpha, f);
            if (HasFatalFailure()) return;
          }
}

}  // namespace
