// The double Level-1 templates that the SSE and unfused AVX sets bind, bit
// for bit against scalar models of their orders (support/l1_models.h;
// compiled without contraction, so every product is rounded before it is
// added where the kernels do so), one row per table that binds each:
// - the dot product without fused operations over two lanes
//   (reduce::dot_2lane: NEHALEM) or 256-bit vectors (reduce::dot_v:
//   SANDYBRIDGE);
// - the float dot in double lanes (reduce::dsdot_d: two lanes on NEHALEM,
//   four on SANDYBRIDGE);
// - the plain sum in groups of four (reduce::sum_groups4: PRESCOTT, CORE2,
//   NEHALEM, BARCELONA, SANDYBRIDGE);
// - axpy, scal, the rotation and copy element by element without fusion
//   (SANDYBRIDGE, NEHALEM, PRESCOTT, CORE2);
// - the 128-bit value and index searches whose negative increment walks to
//   lower addresses (search::value_search of LINES_D_SSE2_SEARCH: PRESCOTT,
//   NEHALEM, BARCELONA, SANDYBRIDGE), against HASWELL's searches at the
//   positive stride.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/l1_models.h"
#include "unit/kernel_l1_rows.h"
#include "unit/kernel_vectors.h"
#include "unit/table_rows.h"

using namespace dl;

namespace {

using l1rows::L1Rows;
using l1rows::row_name;
using l1rows::rows_of;

// A table and a parameter of its row's order (fused or the lanes), one
// row per named table. The FMA4 sets that bind the same templates
// (BULLDOZER, PILEDRIVER, STEAMROLLER) are not rows here.
struct param_row {
  const char* name;
  const tesmira::target_table* t;
  int param;
};
void PrintTo(const param_row& r, std::ostream* os) { *os << r.name; }
std::string param_row_name(const ::testing::TestParamInfo<param_row>& info) { return info.param.name; }
std::vector<param_row> param_rows(std::initializer_list<std::pair<const char*, int>> named) {
  std::vector<param_row> v;
  for (auto [n, p] : named)
    for (const auto& r : rows_of({n})) v.push_back({r.name, r.t, p});
  return v;
}

// The unfused dot products: 2 the two-lane order, 4 the 256-bit one.
class DDotUnfused : public l1rows::row_test<param_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, DDotUnfused,
                         ::testing::ValuesIn(param_rows({{"NEHALEM", 2}, {"SANDYBRIDGE", 4}})),
                         param_row_name);
class DSdotLanes : public l1rows::row_test<param_row> {};
INSTANTIATE_TEST_SUITE_P(Tables, DSdotLanes,
                         ::testing::ValuesIn(param_rows({{"NEHALEM", 2}, {"SANDYBRIDGE", 4}})),
                         param_row_name);
using DSumGroups4 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DSumGroups4,
                         ::testing::ValuesIn(rows_of({"PRESCOTT", "CORE2", "NEHALEM", "BARCELONA",
                                                      "SANDYBRIDGE"})),
                         row_name);
using DUpdatesUnfused = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DUpdatesUnfused,
                         ::testing::ValuesIn(rows_of({"SANDYBRIDGE", "NEHALEM", "PRESCOTT", "CORE2"})),
                         row_name);
using DSearchSse2 = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DSearchSse2,
                         ::testing::ValuesIn(rows_of({"PRESCOTT", "NEHALEM", "BARCELONA",
                                                      "SANDYBRIDGE"})),
                         row_name);

std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(n > 0 ? n : 0);
  for (double& x : v) x = r.value();
  return v;
}

// ddot without fused operations: over two lanes (NEHALEM) or on four
// 4-lane sums (SANDYBRIDGE; support/l1_models.h at W = 4).
TEST_P(DDotUnfused, FollowsItsOrder) {
  const tesmira::target_table& t = *GetParam().t;
  const bool two_lanes = GetParam().param == 2;
  rng r(3);
  for (i64 n : {0, 1, 3, 8, 15, 16, 17, 24, 33, 100, 257})
    for (i64 inc : {1, 2, -1}) {
      const i64 incy = inc == 1 ? 1 : 3;
      strided x(n, inc, 1), y(n, incy, 2);
      fill_random(x, r);
      fill_random(y, r);
      const double want =
          two_lanes ? tesmira_test::ddot_2lane_model(false, n, x.ptr(), inc, y.ptr(), incy)
                    : tesmira_test::dot_model(false, 4, n, x.ptr(), inc, y.ptr(), incy);
      EXPECT_TRUE(same(t.ddot_k(n, x.ptr(), inc, y.ptr(), incy), want))
          << "ddot n " << n << " inc " << inc;
    }
}

// Every product exact in double, in W double lanes.
TEST_P(DSdotLanes, FollowsItsOrder) {
  const tesmira::target_table& t = *GetParam().t;
  rng r(3);
  for (i64 n : {0, 5, 31, 32, 33, 64, 100})
    for (i64 inc : {1, 2}) {
      std::vector<float> x(n * inc + 1), y(n * inc + 1);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(t.dsdot_k(n, x.data(), inc, y.data(), inc),
                       tesmira_test::dsdot_model(GetParam().param, n, x.data(), inc, y.data(), inc)))
          << "dsdot n " << n << " inc " << inc;
    }
}

TEST_P(DSumGroups4, FollowsItsOrder) {
  const tesmira::target_table& t = table();
  rng r(3);
  for (i64 n : {0, 1, 3, 4, 7, 15, 16, 17, 33, 100, 257})
    for (i64 inc : {1, 2, -1}) {
      strided x(n, inc, 1);
      fill_random(x, r);
      if (n > 9) x[9] = kInf;
      EXPECT_TRUE(same(t.dsum_k(n, x.ptr(), inc), tesmira_test::sum_groups4_model(n, x.ptr(), inc)))
          << "dsum n " << n << " inc " << inc;
    }
}

// axpy, scal and rot are element-wise without fusion: y := alpha*x + y,
// x := alpha*x (or +0.0 for a zero alpha without flag 1), and
// (x, y) := (c*x + s*y, c*y - s*x); a repeated element (increment 0) takes
// the updates in sequence.
strided filled(const std::vector<double>& v, i64 inc, int offset) {
  strided s(i64(v.size()), inc, offset);
  for (i64 i = 0; i < i64(v.size()); ++i) s[i] = v[i];
  return s;
}

TEST_P(DUpdatesUnfused, RoundEveryProduct) {
  const tesmira::target_table& sb = table();
  rng r(4);
  for (i64 n : {0, 1, 15, 16, 17, 40, 103})
    for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 0}, {-1, 2}}) {
      std::vector<double> xv = randoms(n, r), yv = randoms(n, r);
      if (incy == 0)
        for (double& v : yv) v = yv.empty() ? 0.0 : yv[0];
      if (n > 2) xv[1] = kInf;
      const double c = 0.8125, s = -0.59375;
      for (double a : {1.375, 0.0}) {  // alpha 0 too: the infinity gives NaN
        strided x = filled(xv, incx, 1), y = filled(yv, incy, 2);
        std::vector<double> want = yv;
        if (incy == 0 && n > 0) {
          double t = yv[0];
          for (i64 i = 0; i < n; ++i) t = a * xv[i] + t;
          for (double& v : want) v = t;
        } else {
          for (i64 i = 0; i < n; ++i) want[i] = a * xv[i] + want[i];
        }
        sb.daxpy_k(n, 0, 0, a, x.ptr(), incx, y.ptr(), incy, nullptr, 0, nullptr);
        EXPECT_TRUE(same_vec(y.values().data(), want.data(), n) && y.canaries_intact())
            << "daxpy n " << n << " incs " << incx << "," << incy << " alpha " << a;
      }
      if (incy != 0) {
        strided x = filled(xv, incx, 1), y = filled(yv, incy, 2);
        std::vector<double> wx = xv, wy = yv;
        for (i64 i = 0; i < n; ++i) {
          wx[i] = c * xv[i] + s * yv[i];
          wy[i] = c * yv[i] - s * xv[i];
        }
        sb.drot_k(n, x.ptr(), incx, y.ptr(), incy, c, s);
        EXPECT_TRUE(same_vec(x.values().data(), wx.data(), n) && x.canaries_intact())
            << "drot x n " << n << " incs " << incx << "," << incy;
        EXPECT_TRUE(same_vec(y.values().data(), wy.data(), n) && y.canaries_intact())
            << "drot y n " << n << " incs " << incx << "," << incy;
      }
      if (incx > 0)
        for (double a : {1.375, 0.0, -0.0, kNaN})
          for (i64 flag : {0, 1}) {
            strided x = filled(xv, incx, 1);
            std::vector<double> want = xv;
            for (double& t : want) t = a == 0.0 && flag != 1 ? 0.0 : a * t;
            sb.dscal_k(n, 0, 0, a, x.ptr(), incx, nullptr, 0, nullptr, flag, nullptr);
            EXPECT_TRUE(same_vec(x.values().data(), want.data(), n) && x.canaries_intact())
                << "dscal n " << n << " inc " << incx << " alpha " << a << " flag " << flag;
          }
    }
}

// axpy, scal, the rotation and copy against the element-by-element model
// in increasing i (each step reading what the one before wrote, so a zero
// increment has its sequential meaning), every placement of x and y on and
// off a 16-byte boundary; nothing outside the elements is written.
TEST_P(DUpdatesUnfused, AreElementByElementAtEveryPlacement) {
  const tesmira::target_table& c2 = table();
  rng r(41);
  int failures = 0;
  const double nan = kNaN;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 70})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {-1, -1}, {3, -2}, {0, 1},
                          {1, 0}, {0, 0}})
      for (int ox : {0, 1})
        for (int oy : {0, 1}) {
          const double alpha = r.value(), c = r.value(), s = r.value();
          auto fill = [&](strided& a, strided& b, std::uint64_t seed) {
            rng g(seed);
            for (i64 i = 0; i < a.n(); ++i) a[i] = b[i] = g.value();
            if (a.n() > 5) a[3] = b[3] = (seed & 1) ? kInf : -0.0;
          };
          struct op {
            const char* name;
            bool zero_incx_ok;
            std::function<void(double*, double*)> kernel;
            std::function<void(double&, double&)> model;
          };
          auto scal = [&](double f, i64 flag) {
            return [&, f, flag](double* x, double*) {
              c2.dscal_k(n, 0, 0, f, x, ix, nullptr, 0, nullptr, flag, nullptr);
            };
          };
          const std::vector<op> ops = {
              {"axpy", true,
               [&](double* x, double* y) {
                 c2.daxpy_k(n, 0, 0, alpha, x, ix, y, iy, nullptr, 0, nullptr);
               },
               [&](double& x, double& y) { y = alpha * x + y; }},
              {"scal", false, scal(alpha, 0), [&](double& x, double&) { x = alpha * x; }},
              {"scal zero", false, scal(-0.0, 2), [](double& x, double&) { x = 0.0; }},
              {"scal zero multiplied", false, scal(0.0, 1),
               [](double& x, double&) { x = 0.0 * x; }},
              {"scal NaN", false, scal(nan, 0), [&](double& x, double&) { x = nan * x; }},
              {"rot", true, [&](double* x, double* y) { c2.drot_k(n, x, ix, y, iy, c, s); },
               [&](double& x, double& y) {
                 const double x0 = x, y0 = y;
                 x = c * x0 + s * y0;
                 y = c * y0 - s * x0;
               }},
              {"copy", true, [&](double* x, double* y) { c2.dcopy_k(n, x, ix, y, iy); },
               [&](double& x, double& y) { y = x; }},
          };
          for (const op& o : ops) {
            if (ix <= 0 && !o.zero_incx_ok) continue;  // scal's callers pass incx >= 1
            strided kx(n, ix, ox), ky(n, iy, oy), mx(n, ix, ox), my(n, iy, oy);
            fill(kx, mx, 7 + n);
            fill(ky, my, 8 + n);
            o.kernel(kx.ptr(), ky.ptr());
            for (i64 i = 0; i < n; ++i) o.model(mx[i], my[i]);
            const bool ok = same_vec(kx.values().data(), mx.values().data(), n) &&
                            same_vec(ky.values().data(), my.values().data(), n) &&
                            kx.canaries_intact() && ky.canaries_intact();
            if (!ok && ++failures <= 10)
              ADD_FAILURE() << o.name << " n " << n << " incs " << ix << "," << iy << " offsets "
                            << ox << oy;
          }
        }
  EXPECT_EQ(failures, 0);
}


// The value searches are the shared 128-bit searches (HASWELL's) for every
// increment that those take; a negative increment walks to lower addresses,
// the elements reaching the partial extremes as on any strided path.
TEST_P(DSearchSse2, ValueSearchesWalkEveryIncrement) {
  SKIP_UNLESS_TWIN_RUNS(tesmira::target_HASWELL, "HASWELL");
  const tesmira::target_table& sb = table();
  const tesmira::target_table& hw = kolvane_HASWELL;
  const std::pair<tesmira::tf_reduce<double>*, tesmira::tf_reduce<double>*> pairs[] = {
      {sb.damax_k, hw.damax_k}, {sb.damin_k, hw.damin_k},
      {sb.dmax_k, hw.dmax_k}, {sb.dmin_k, hw.dmin_k}};
  rng r(7);
  for (auto [s, h] : pairs)
    for (i64 n : {0, 1, 2, 7, 16, 37, 300})
      for (i64 inc : {1, 2, 0, -1, -3}) {
        strided x(n, inc, 1);
        fill_random(x, r);
        if (n > 5) x[3] = kNaN, x[4] = -0.0;
        // The same elements in walk order at a positive stride.
        strided w(n, inc == 1 ? 1 : 2, 1);
        for (i64 i = 0; i < n; ++i) w[i] = x[i];
        const double want = inc == 0 ? h(n, x.ptr(), 0) : h(n, w.ptr(), inc == 1 ? 1 : 2);
        EXPECT_TRUE(same(s(n, x.ptr(), inc), want)) << "n " << n << " inc " << inc;
      }
  // Small cases on (3, -5, 5).
  const double v[] = {3.0, -5.0, 5.0};
  EXPECT_EQ(sb.damax_k(3, v, 1), 5.0);
  EXPECT_EQ(sb.idamax_k(3, v, 1), 2);
  EXPECT_EQ(sb.idmax_k(3, v, 1), 3);
  EXPECT_EQ(sb.dmin_k(3, v, 1), -5.0);
  EXPECT_EQ(sb.idamin_k(3, v, 1), 1);
  EXPECT_EQ(sb.idamax_k(3, v, -1), 0);
}

}  // namespace
