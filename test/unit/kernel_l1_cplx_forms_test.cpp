// The forms of the complex searches and scal that the 128-bit sets bind
// (kernel/shared/zl1.h, cl1.h), one row per table that binds each. Index
// searches of both precisions whose hits take an unordered comparison
// (LINES_CPLX_LEVEL1_C_REST_HITS(..., true), LINES_CPLX_SEARCH_NORM_Z(K,
// true); PRESCOTT, CORE2, BARCELONA): the extreme |re| + |im| (single: the
// shared value search, the same code as NEHALEM's, kernel_l1_cplx_test.cpp;
// double: eight lanes, a strided pair into the upper lanes), then groups of
// four tested for ordered equality at once; a matching group examined
// element by element, and the last two of an n with the bit of 2, where an
// element equal to the extreme is the hit; n when nothing hits. A NaN never
// replaces a lane; a NaN element 0 is the extreme (position 1). zscal by
// the full complex product for every non-zero alpha, zeros without reading
// x for a zero one (zl1::scal_full: PRESCOTT, CORE2, and SANDYBRIDGE and
// NEHALEM, which binds SANDYBRIDGE's code, with the real part's -ai formed
// as 0 - ai; and BARCELONA's own in 128-byte blocks with the AMD prefetch).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/model_operands.h"
#include "unit/kernel_l1_rows.h"

namespace {

using i64 = std::int64_t;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The double-complex extreme: lanes 0-7 seeded with element 0, runs of
// eight into lanes 0-7, then four into 0-3, a pair into 0-1 (unit stride)
// or 4-5, a last one into lane 4 (unit stride) or 6; B = f(A0, A1), C =
// f(A2, A3), D = f(B, C) lane by lane (A_k lanes 2k, 2k + 1); f(D1, D0).
template <bool Max> double zvalue_model(i64 n, const double* x, i64 inc) {
  if (n <= 0 || inc <= 0) return 0.0;
  auto f = [](double r, double c) { return ((Max ? r > c : r < c) || std::isnan(c)) ? r : c; };
  auto v = [&](i64 i) { return std::fabs(x[2 * i * inc]) + std::fabs(x[2 * i * inc + 1]); };
  if (std::isnan(v(0))) return v(0);
  double l[8];
  for (double& e : l) e = v(0);
  i64 i = 1, r = n - 1;
  for (; r >= 8; r -= 8)
    for (int k = 0; k < 8; ++k, ++i) l[k] = f(l[k], v(i));
  if (r >= 4)
    for (int k = 0; k < 4; ++k, ++i, --r) l[k] = f(l[k], v(i));
  if (r >= 2)
    for (int k = 0; k < 2; ++k, ++i, --r) l[(inc == 1 ? 0 : 4) + k] = f(l[(inc == 1 ? 0 : 4) + k], v(i));
  if (r == 1) l[inc == 1 ? 4 : 6] = f(l[inc == 1 ? 4 : 6], v(i));
  double d[2];
  for (int k = 0; k < 2; ++k) d[k] = f(f(l[k], l[2 + k]), f(l[4 + k], l[6 + k]));
  return f(d[1], d[0]);
}

template <class T> i64 index_model(i64 n, const T* x, i64 inc, T e) {
  if (n <= 0 || inc <= 0) return 0;
  auto v = [&](i64 i) { return std::fabs(x[2 * i * inc]) + std::fabs(x[2 * i * inc + 1]); };
  if (std::isnan(e)) return 1;
  auto hit = [&](i64 i) { return v(i) == e; };
  i64 pos = 0;
  for (; n - pos >= 4; pos += 4) {
    bool any = false;
    for (int k = 0; k < 4; ++k) any = any || v(pos + k) == e;
    if (!any) continue;
    for (int k = 0; k < 4; ++k)
      if (hit(pos + k)) return pos + k + 1;
  }
  if (n & 2)
    for (int k = 0; k < 2; ++k, ++pos)
      if (hit(pos)) return pos + 1;
  return n;
}

// The tables whose complex index searches take an unordered comparison as
// a hit.
using CplxSearchHits = l1rows::L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, CplxSearchHits,
                         ::testing::ValuesIn(l1rows::rows_of({"PRESCOTT", "CORE2", "BARCELONA"})),
                         l1rows::row_name);

TEST_P(CplxSearchHits, IndexTakesTheFirstHitOfItsGroup) {
  const tesmira::target_table& pr = table();
  tesmira_test::lcg g{21};
  for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 17, 30})
    for (i64 inc : {1, 2, 0, -1})
      for (int pattern = 0; pattern < 5; ++pattern) {
        const i64 span = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 1;
        std::vector<float> x(2 * span);
        for (float& f : x) f = g.next<float>();
        const i64 step = inc < 0 ? -inc : inc;
        // 1, 2: a NaN before or after the extreme; 3: all NaN; 4: ties.
        if (n > 2 && pattern == 1) x[2 * step * (n / 2 - 1)] = kNaN;
        if (n > 2 && pattern == 2) x[2 * step * (n - 1) + 1] = kNaN;
        if (pattern == 3)
          for (float& f : x) f = kNaN;
        if (pattern == 4)
          for (i64 i = 0; i < n; i += 2) x[2 * step * i] = 0.5f, x[2 * step * i + 1] = -0.25f;
        std::vector<double> z(x.begin(), x.end());
        for (bool mx : {true, false}) {
          const float e = (mx ? pr.camax_k : pr.camin_k)(n, x.data(), inc);
          const i64 got = (mx ? pr.icamax_k : pr.icamin_k)(n, x.data(), inc);
          EXPECT_EQ(got, index_model<float>(n, x.data(), inc, e))
              << (mx ? "max" : "min") << " n " << n << " inc " << inc << " pattern " << pattern;
          const double ze = (mx ? pr.zamax_k : pr.zamin_k)(n, z.data(), inc);
          const double zwant = mx ? zvalue_model<true>(n, z.data(), inc) : zvalue_model<false>(n, z.data(), inc);
          EXPECT_TRUE(ze == zwant || (std::isnan(ze) && std::isnan(zwant)))
              << "z value " << mx << " n " << n << " inc " << inc << " pattern " << pattern;
          EXPECT_EQ((mx ? pr.izamax_k : pr.izamin_k)(n, z.data(), inc),
                    index_model<double>(n, z.data(), inc, zwant))
              << "z index " << mx << " n " << n << " inc " << inc << " pattern " << pattern;
        }
      }
}

TEST_P(CplxSearchHits, WorkedCases) {
  const tesmira::target_table& pr = table();
  auto vec = [](std::vector<float> measures) {
    std::vector<float> x;
    for (float m : measures) x.push_back(m), x.push_back(std::isnan(m) ? m : 0.0f);
    return x;
  };
  std::vector<float> x = vec({2, 3, 1, 3, 3, 0});
  EXPECT_EQ(pr.icamax_k(6, x.data(), 1), 2);
  EXPECT_EQ(pr.icamin_k(6, x.data(), 1), 6);
  x = vec({1, 2, kNaN, 3});
  EXPECT_EQ(pr.camax_k(4, x.data(), 1), 3.0f);
  EXPECT_EQ(pr.icamax_k(4, x.data(), 1), 4);
  x = vec({kNaN, 1, 5, 2});
  EXPECT_TRUE(std::isnan(pr.camax_k(4, x.data(), 1)));
  EXPECT_EQ(pr.icamax_k(4, x.data(), 1), 1);
  for (i64 n = 4; n <= 7; ++n) {
    x = vec(std::vector<float>(n, kNaN));
    EXPECT_EQ(pr.icamax_k(n, x.data(), 1), 1) << n;
  }
  x = vec({1, 1, 1, 1, 1});
  EXPECT_EQ(pr.icamax_k(5, x.data(), 1), 1);
  EXPECT_EQ(pr.icamin_k(5, x.data(), 1), 1);
  EXPECT_EQ(pr.icamax_k(5, x.data(), 0), 0);
}

TEST_P(CplxSearchHits, DoubleWorkedCases) {
  const tesmira::target_table& pr = table();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x = {3, 4, 0, 6};
  EXPECT_EQ(pr.zamax_k(2, x.data(), 1), 7.0);
  EXPECT_EQ(pr.izamax_k(2, x.data(), 1), 1);
  EXPECT_EQ(pr.zamin_k(2, x.data(), 1), 6.0);
  EXPECT_EQ(pr.izamin_k(2, x.data(), 1), 2);
  x = {2, 0, 0, 2, 1, 1};
  EXPECT_EQ(pr.izamax_k(3, x.data(), 1), 1);
  EXPECT_EQ(pr.izamin_k(3, x.data(), 1), 1);
  x = {1, 0, nan, 0, 5, 0, 2, 0};
  EXPECT_EQ(pr.zamax_k(4, x.data(), 1), 5.0);
  EXPECT_EQ(pr.izamax_k(4, x.data(), 1), 3);
  EXPECT_EQ(pr.izamin_k(4, x.data(), 1), 1);
  x = {1, 0, 2, 0, 3, 0, 4, 0, nan, 0, 1, 0, 9, 0};
  EXPECT_EQ(pr.zamax_k(7, x.data(), 1), 9.0);
  EXPECT_EQ(pr.izamax_k(7, x.data(), 1), 7);
  x = {1, 0, 2, 0, 3, 0, 4, 0, nan, 0, 9, 0};
  EXPECT_EQ(pr.zamax_k(6, x.data(), 1), 9.0);
  EXPECT_EQ(pr.izamax_k(6, x.data(), 1), 6);
  x.assign(16, nan);
  for (i64 n = 1; n <= 8; ++n) {
    EXPECT_TRUE(std::isnan(pr.zamax_k(n, x.data(), 1)));
    EXPECT_EQ(pr.izamax_k(n, x.data(), 1), 1) << n;
  }
}

// zscal: (re ar - im ai, im ar + re ai) for every non-zero alpha, on every
// path (unit stride on and off a 16-byte boundary, strided), the real part
// re ar + im (0 - ai) on SANDYBRIDGE and NEHALEM, which binds SANDYBRIDGE's
// (a zero ai: im (+0) added, so that (2, 0) takes (-0, 1) to (+0, 2) there,
// to (-0, 2) on the others); a zero alpha stores +0.0 over NaN and infinity.
TEST(CplxScalFull, DoubleFullProduct) {
  const auto rows = l1rows::here({"PRESCOTT", "CORE2", "SANDYBRIDGE", "NEHALEM", "BARCELONA"});
  SKIP_IF_NONE_RAN(rows.size());
  for (const auto& row : rows) {
    const tesmira::target_table* t = row.t;
    SCOPED_TRACE(row.name);
    const bool from_zero =
        std::strcmp(row.name, "SANDYBRIDGE") == 0 || std::strcmp(row.name, "NEHALEM") == 0;
    tesmira_test::lcg g{3};
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double alphas[][2] = {{2, 0}, {0, 1}, {-0.0, 0}, {0, 0}, {1.5, -0.75}, {0, nan}, {nan, 0}, {1, -0.0}};
    for (i64 n : {0, 1, 2, 3, 5, 8, 9, 17, 26})
      for (i64 inc : {1, 2})
        for (int off : {0, 1})
          for (const auto& al : alphas) {
            std::vector<double> store(2 * n * inc + 4);
            for (double& d : store) d = g.next<double>();
            double* x = store.data() + off;
            if (n > 2) x[2 * inc + 1] = inf, x[0] = -0.0;
            std::vector<double> want = store;
            double* w = want.data() + off;
            for (i64 i = 0; i < n; ++i) {
              double* p = w + 2 * i * inc;
              const double re = p[0], im = p[1];
              if (al[0] == 0 && al[1] == 0)
                p[0] = p[1] = 0.0;
              else
                p[0] = from_zero ? re * al[0] + im * (0.0 - al[1]) : al[0] * re - al[1] * im,
                p[1] = al[0] * im + al[1] * re;
            }
            t->zscal_k(n, 0, 0, al[0], al[1], x, inc, nullptr, 0, nullptr, 0, nullptr);
            bool ok = true;
            for (std::size_t k = 0; k < store.size(); ++k)
              ok = ok && (std::memcmp(&store[k], &want[k], 8) == 0 || (std::isnan(store[k]) && std::isnan(want[k])));
            EXPECT_TRUE(ok) << "zscal n " << n << " inc " << inc << " off " << off << " alpha " << al[0] << "," << al[1];
          }
    // The real part's signed zeros by form (re ar - im ai; SANDYBRIDGE's
    // re ar + im (0 - ai)): one element on the scalar path, nine (all the
    // same) through the vector steps too.
    struct fixed {
      double ar, ai, re, im, want_re, want_re_from_zero, want_im;
    };
    for (const fixed& f : {fixed{2, 0, 1, inf, nan, nan, inf}, fixed{2, 0, -0.0, 1, -0.0, 0.0, 2},
                           fixed{2, -0.0, -0.0, 1, 0.0, 0.0, 2}, fixed{-1, 0, 0.0, -1, 0.0, -0.0, 1}})
      for (i64 n : {1, 9}) {
        std::vector<double> x(2 * n);
        for (i64 i = 0; i < n; ++i) x[2 * i] = f.re, x[2 * i + 1] = f.im;
        t->zscal_k(n, 0, 0, f.ar, f.ai, x.data(), 1, nullptr, 0, nullptr, 0, nullptr);
        const double want_re = from_zero ? f.want_re_from_zero : f.want_re;
        for (i64 i = 0; i < n; ++i)
          EXPECT_TRUE((std::memcmp(&x[2 * i], &want_re, 8) == 0 || (std::isnan(x[2 * i]) && std::isnan(want_re))) &&
                      std::memcmp(&x[2 * i + 1], &f.want_im, 8) == 0)
              << "alpha " << f.ar << "," << f.ai << " on " << f.re << "," << f.im << " n " << n
              << " at " << i << ": " << x[2 * i] << "," << x[2 * i + 1];
      }
  }
}

}  // namespace
