// The double-complex Level-1 templates (kernel/shared/zl1.h;
// LINES_CPLX_LEVEL1_Z and the lines made of its parts) bit for bit against
// scalar models of their order of operations (fused blocks, lane and
// accumulator assignment, the zero and NaN rules of scal and axpby), with
// canaries around every vector, every increment sign and both 16-byte
// alignments, one row per table that binds each: axpy and dot on HASWELL,
// ZEN and SANDYBRIDGE (whose blocks round each product before the sum),
// the 256-bit scal on HASWELL and ZEN, and the searches (the form without a
// strided pair in the upper lanes), sums (BARCELONA's own in the same
// order), norm, axpby, copy, swap and rotation on every table of theirs
// that runs here. The split dot adds the parts' results in part order.
// (The searches of the other form and scal by the full product:
// kernel_l1_cplx_forms_test.cpp; the 128-bit axpy and dot:
// kernel_l1_cplx_sse_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/counts.h"
#include "runtime/l1_thread.h"
#include "runtime/thread_server.h"
#include "unit/kernel_cplx_vectors.h"
#include "unit/kernel_l1_rows.h"

using namespace dl;

namespace {

using zvec = cplx_vec<double>;
using twin = cplx_twin<double>;

const i64 kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 23, 31, 32, 33, 47, 64, 100};
const std::pair<i64, i64> kIncs[] = {{1, 1}, {2, 1}, {1, 2}, {-1, 1}, {1, -3}, {-2, -1},
                                     {0, 1}, {1, 0}};
const std::pair<int, int> kOffsets[] = {{0, 0}, {1, 0}, {0, 1}, {3, 2}};

// A table, whether its axpy and dot fuse, and the elements of scal's
// vector steps.
struct table_case {
  const char* name;
  const tesmira::target_table* t;
  bool fused;
  i64 scal_block;
};
// The tables of the vector axpy and dot (zl1::axpy, zl1::dot_serial) and
// scal (zl1::scal; SANDYBRIDGE's is the full product) that run here.
const std::vector<table_case> kTables =
    l1rows::here(std::vector<table_case>{{"HASWELL", &kolvane_HASWELL, true, 8},
                                         {"ZEN", &kolvane_ZEN, true, 8},
                                         {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, false, 4}});
// Those whose dot splits among threads.
const std::vector<l1rows::l1_row> kSplitTables = l1rows::here({"HASWELL", "ZEN"});
// The tables of zl1::axpby, copy, swap, rot and nrm2 that run here.
const std::vector<l1rows::l1_row> kRestTables =
    l1rows::here({"HASWELL", "ZEN", "SANDYBRIDGE", "NEHALEM", "CORE2", "PRESCOTT", "BARCELONA"});
// Those of zl1::sum (BARCELONA's own sums take the same order).
const std::vector<l1rows::l1_row>& kSumTables = kRestTables;
// Those of the searches without the strided pair in the upper lanes.
const std::vector<l1rows::l1_row> kSearchTables =
    l1rows::here({"HASWELL", "ZEN", "SANDYBRIDGE", "NEHALEM"});

template <class F> void for_all(std::uint64_t seed, F f) {
  rng r(seed);
  for (i64 n : kSizes)
    for (auto [ix, iy] : kIncs)
      for (auto [ox, oy] : kOffsets) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incs " << ix << "," << iy
                                        << " offsets " << ox << "," << oy);
        f(n, ix, iy, ox, oy, r);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

double abs1(zvec& v, i64 i) { return std::fabs(v.re(i)) + std::fabs(v.im(i)); }

}  // namespace

TEST(ZCplxL1, AxpyFusesTwiceInUnitBlocksOf16) {
  SKIP_IF_NONE_RAN(kTables.size());
  const std::pair<double, double> alphas[] = {{1.7320508075688772, -0.6180339887}, {0.0, 0.0}, {-0.5, 2.25}};
  for (const auto& tc : kTables)
    for (bool conj : {false, true})
      for (auto [ar, ai] : alphas)
        for_all(1, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
          SCOPED_TRACE(tc.name);
          twin t(n, ix, iy, ox, oy, r);
          (conj ? tc.t->zaxpyc_k : tc.t->zaxpy_k)(n, 0, 0, ar, ai, t.gx.ptr(), ix, t.gy.ptr(),
                                                 iy, nullptr, 0, nullptr);
          cmodel::axpy(conj, ix == 1 && iy == 1, n, ar, ai, t.wx, t.wy, tc.fused);
          t.check();
        });
  // alpha is not tested: a NaN in x reaches y.
  for (const auto& tc : kTables) {
    SCOPED_TRACE(tc.name);
    zvec x(2, 1), y(2, 1);
    x.re(1) = kNaN;
    tc.t->zaxpy_k(2, 0, 0, 0.0, 0.0, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
    EXPECT_EQ(y.re(0), 0.0);
    EXPECT_TRUE(std::isnan(y.re(1)) && std::isnan(y.im(1)));
  }
}

namespace {
std::pair<double, double> dot_model(bool conj, i64 n, const double* x, i64 incx,
                                    const double* y, i64 incy, bool fused = true) {
  return cmodel::dot(conj, n, x, incx, y, incy, fused);
}
}  // namespace

TEST(ZCplxL1, DotsSumFourPartialsInTheirOrder) {
  SKIP_IF_NONE_RAN(kTables.size());
  for (const auto& tc : kTables)
    for (bool conj : {false, true})
      for_all(2, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
        twin t(n, ix, iy, ox, oy, r);
        const auto got =
            (conj ? tc.t->zdotc_k : tc.t->zdotu_k)(n, t.gx.ptr(), ix, t.gy.ptr(), iy);
        const auto want = dot_model(conj, n, t.wx.ptr(), ix, t.wy.ptr(), iy, tc.fused);
        ASSERT_TRUE(same(got.re, want.first) && same(got.im, want.second))
            << tc.name << ": " << got.re << "," << got.im << " vs " << want.first << ","
            << want.second;
      });
  // An infinite imaginary sum leaves the real part alone.
  for (const auto& tc : kTables) {
    SCOPED_TRACE(tc.name);
    zvec x(1, 1), y(1, 1);
    x.re(0) = 1e10;
    y.re(0) = 2.0;
    y.im(0) = 1e308;
    const auto r = tc.t->zdotc_k(1, x.ptr(), 1, y.ptr(), 1);
    EXPECT_EQ(r.re, 2e10);
    EXPECT_EQ(r.im, kInf);
    const auto z = tc.t->zdotc_k(-1, nullptr, 1, nullptr, 1);
    EXPECT_TRUE(bits(z.re) == 0 && bits(z.im) == 0);
    // None of these forms the real part once more.
    cmodel::check_dot_real_part<double>(tc.name, tc.t->zdotu_k, tc.t->zdotc_k, false);
  }
}

namespace {
using ZCplxDotThreaded = threads_fixture;
}  // namespace

TEST_F(ZCplxDotThreaded, PartsAddInOrder) {
  SKIP_IF_NONE_RAN(kSplitTables.size());
  rng r(3);
  for (const auto& row : kSplitTables)
  for (int threads : {1, 2, 4, 16})
    for (auto [n, ix, iy] : {std::tuple<i64, i64, i64>{10001, 1, 1}, {10000, 1, 1},
                             {23457, 2, 1}, {20000, 0, 1}, {30001, -1, 1}}) {
      pelk_set_num_threads(threads);
      zvec x(n, ix, 1), y(n, iy, 0);
      x.fill(r);
      y.fill(r);
      for (bool conj : {false, true}) {
        const auto got = conj ? tesmira::level1::cdot<tesmira::prec_z, true>(row.t, n, x.ptr(), ix, y.ptr(), iy)
                              : tesmira::level1::cdot<tesmira::prec_z, false>(row.t, n, x.ptr(), ix, y.ptr(), iy);
        std::pair<double, double> want;
        if (threads > 1 && n > 10000 && ix != 0 && iy != 0) {
          want = {0.0, 0.0};
          i64 start = 0, rest = n;
          for (int p = threads; p > 0; --p) {
            const i64 w = (rest + p - 1) / p;
            const auto part = dot_model(conj, w, x.at(start), ix, y.at(start), iy);
            want.first = want.first + part.first;
            want.second = want.second + part.second;
            start += w;
            rest -= w;
          }
        } else {
          want = dot_model(conj, n, x.ptr(), ix, y.ptr(), iy);
        }
        SCOPED_TRACE(testing::Message() << row.name << " threads " << threads << " n " << n << " incx " << ix);
        EXPECT_TRUE(same(got.re, want.first) && same(got.im, want.second));
      }
    }
}

TEST(ZCplxL1, ScalFollowsTheCasesOfAlpha) {
  rng r(4);
  const std::vector<i64> sizes(std::begin(kSizes), std::end(kSizes));
  // (SANDYBRIDGE's scal, which NEHALEM binds too, forms the full product
  // for every non-zero alpha: kernel_l1_cplx_forms_test.cpp.)
  const auto full_product = [](const tesmira::target_table* t) {
    return t == &kolvane_SANDYBRIDGE || t == &kolvane_NEHALEM;
  };
  int swept = 0;
  for (const auto& tc : kTables) swept += !full_product(tc.t);
  SKIP_IF_NONE_RAN(swept);
  for (const auto& tc : kTables)
    if (!full_product(tc.t))
      cmodel::scal_sweep<double>(tc.name, tc.t->zscal_k, tc.scal_block, sizes, r);
  // Fixed cases: zero alpha clears NaN and infinity; (0, 2) and (2, 0).
  struct ex {
    double ar, ai, re, im, want_re, want_im;
  };
  for (ex e : {ex{0, 0, kNaN, kInf, 0, 0}, ex{0, 2, 3, 4, -8, 6}, ex{0, 2, kInf, 1, kNaN, kInf},
               ex{0, 2, 1, kNaN, kNaN, kNaN}, ex{2, 0, 1, kInf, 2, kInf}, ex{kNaN, 1, 0, 0, kNaN, kNaN}}) {
    for (const auto& tc : kTables) {
      if (full_product(tc.t)) continue;
      zvec x(1, 1);
      x.re(0) = e.re;
      x.im(0) = e.im;
      tc.t->zscal_k(1, 0, 0, e.ar, e.ai, x.ptr(), 1, nullptr, 0, nullptr, 0, nullptr);
      EXPECT_TRUE(same(x.re(0), e.want_re) && same(x.im(0), e.want_im))
          << tc.name << " " << e.ar << "," << e.ai << ": " << x.re(0) << "," << x.im(0);
      if (e.ar == 0 && e.ai == 0) EXPECT_EQ(bits(x.re(0)) | bits(x.im(0)), 0u);
    }
  }
}

TEST(ZCplxL1, AxpbyOverwritesAndSkipsZeroFactors) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  const std::pair<double, double> factors[] = {{0.0, 0.0}, {-0.0, 0.0}, {1.25, -0.5}, {0.0, 3.0}, {kNaN, 0.0}};
  for (const auto& row : kRestTables)
  for (auto [ar, ai] : factors)
    for (auto [br, bi] : factors)
      for_all(5, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
        if (iy == 0) return;
        SCOPED_TRACE(testing::Message() << row.name << " alpha " << ar << "," << ai << " beta " << br << "," << bi);
        twin t(n, ix, iy, ox, oy, r);
        if (n > 2) t.gy.re(2) = t.wy.re(2) = kNaN;
        row.t->zaxpby_k(n, ar, ai, t.gx.ptr(), ix, br, bi, t.gy.ptr(), iy);
        cmodel::axpby(n, ar, ai, br, bi, t.wx, t.wy);
        t.check();
      });
}

TEST(ZCplxL1, CopySwapRotMoveWholeElements) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  for (const auto& tc : kRestTables) {
    SCOPED_TRACE(tc.name);
    for_all(6, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
      twin t(n, ix, iy, ox, oy, r);
      tc.t->zcopy_k(n, t.gx.ptr(), ix, t.gy.ptr(), iy);
      cmodel::copy(n, t.wx, t.wy);
      t.check();
    });
    for_all(7, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
      twin t(n, ix, iy, ox, oy, r);
      tc.t->zswap_k(n, 0, 0, 0.0, 0.0, t.gx.ptr(), ix, t.gy.ptr(), iy, nullptr, 0, nullptr);
      cmodel::swap(n, t.wx, t.wy);
      t.check();
    });
    for (auto [c, s] : {std::pair{0.8, 0.6}, std::pair{0.0, 1.0}, std::pair{-0.28, 0.96}})
      for_all(8, [&](i64 n, i64 ix, i64 iy, int ox, int oy, rng& r) {
        twin t(n, ix, iy, ox, oy, r);
        tc.t->zdrot_k(n, t.gx.ptr(), ix, t.gy.ptr(), iy, c, s);
        cmodel::rot(n, c, s, t.wx, t.wy);
        t.check();
      });
  }
}

namespace {
// Eight lanes seeded with element 0, keep-if-greater merges (a NaN never
// replaces a lane; a NaN element 0 is the result) and reduction.
double value_model(bool mx, zvec& x, i64 n, bool unit) {
  auto keep = [mx](double a, double b) { return ((mx ? a > b : a < b) || std::isnan(b)) ? a : b; };
  if (std::isnan(abs1(x, 0))) return abs1(x, 0);
  double l[8];
  std::fill(l, l + 8, abs1(x, 0));
  i64 e = 1, r = n - 1;
  for (; r >= 8; r -= 8, e += 8)
    for (int k = 0; k < 8; ++k) l[k] = keep(l[k], abs1(x, e + k));
  for (int g : {4, 2})
    if (r >= g) {
      for (int k = 0; k < g; ++k) l[k] = keep(l[k], abs1(x, e + k));
      r -= g;
      e += g;
    }
  if (r == 1) l[unit ? 4 : 6] = keep(l[unit ? 4 : 6], abs1(x, e));
  const double a0 = keep(keep(l[0], l[2]), keep(l[4], l[6]));
  const double a1 = keep(keep(l[1], l[3]), keep(l[5], l[7]));
  return keep(a1, a0);
}
}  // namespace

TEST(ZCplxL1, SearchesKeepLanesAndTakeTheFirstIndex) {
  SKIP_IF_NONE_RAN(kSearchTables.size());
  for (const auto& row : kSearchTables) {
    SCOPED_TRACE(row.name);
    const tesmira::target_table& T = *row.t;
    rng r(9);
    for (i64 n : kSizes)
      for (i64 inc : {1, 2, 3})
        for (int off : {0, 1}) {
          zvec x(n, inc, off);
          x.fill(r);
          // Ties and a zero element.
          if (n > 5) x.re(5) = x.re(2), x.im(5) = x.im(2), x.re(3) = x.im(3) = 0.0;
          for (bool mx : {true, false}) {
            const double got = (mx ? T.zamax_k : T.zamin_k)(n, x.ptr(), inc);
            const i64 idx = (mx ? T.izamax_k : T.izamin_k)(n, x.ptr(), inc);
            SCOPED_TRACE(testing::Message() << "max " << mx << " n " << n << " inc " << inc);
            if (n == 0) {
              EXPECT_EQ(got, 0.0);
              EXPECT_EQ(idx, 0);
              continue;
            }
            EXPECT_TRUE(same(got, value_model(mx, x, n, inc == 1)));
            i64 want = 1;
            for (i64 i = 1; i < n; ++i)
              if (mx ? abs1(x, i) > abs1(x, want - 1) : abs1(x, i) < abs1(x, want - 1)) want = i + 1;
            EXPECT_EQ(idx, want);
          }
        }
    zvec v(4, 1);
    const double vals[] = {1, 0, 0, -3, 3, 0, 2, 2};
    std::copy(vals, vals + 8, v.ptr());
    EXPECT_EQ(T.izamax_k(4, v.ptr(), 1), 4);
    const double tie[] = {3, 0, 0, 3, 1, 1};
    std::copy(tie, tie + 6, v.ptr());
    EXPECT_EQ(T.izamax_k(3, v.ptr(), 1), 1);
    EXPECT_EQ(T.zamax_k(4, v.ptr(), -1), 0.0);
    // A NaN first element is the extreme; a later one never is.
    zvec w(8, 1);
    for (i64 i = 0; i < 8; ++i) w.re(i) = w.im(i) = 1.0;
    w.re(0) = kNaN;
    w.im(0) = 0.0;
    EXPECT_EQ(T.izamax_k(8, w.ptr(), 1), 1);
    EXPECT_TRUE(std::isnan(T.zamax_k(8, w.ptr(), 1)));
    std::swap(w.re(0), w.re(3));
    std::swap(w.im(0), w.im(3));
    EXPECT_EQ(T.izamax_k(8, w.ptr(), 1), 1);
  }
}

TEST(ZCplxL1, SumsAndNormFollowTheirAccumulators) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  rng r(10);
  for (i64 n : kSizes)
    for (i64 inc : {1, 2, 3, -1})
      for (int off : {0, 1}) {
        zvec x(n, inc, off);
        x.fill(r);
        SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " off " << off);
        for (bool ab : {true, false}) {
          auto v = [ab](double d) { return ab ? std::fabs(d) : d; };
          double a[4][2] = {};
          if (inc == 1) {
            const double* p = x.ptr();
            i64 m = 2 * n;
            if (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 8)) a[0][0] = v(*p++), --m;
            for (; m >= 16; m -= 16)
              for (int u = 0; u < 8; ++u) {
                a[u & 3][0] += v(p[0]);
                a[u & 3][1] += v(p[1]);
                p += 2;
              }
            for (auto [len, slots] : {std::pair{8, std::vector<int>{0, 1, 2, 3}},
                                      std::pair{4, std::vector<int>{0, 1}}, std::pair{2, std::vector<int>{3}}})
              if (m >= len) {
                for (int k : slots) a[k][0] += v(p[0]), a[k][1] += v(p[1]), p += 2;
                m -= len;
              }
            if (m) a[0][0] += v(p[0]);
          } else if (inc > 0) {
            for (i64 i = 0; i < n; ++i) {
              const int k = i < n / 4 * 4 ? int(i % 4) : 0;
              a[k][0] += v(x.re(i));
              a[k][1] += v(x.im(i));
            }
          }
          const double want = ((a[0][0] + a[1][0]) + (a[2][0] + a[3][0])) +
                              ((a[0][1] + a[1][1]) + (a[2][1] + a[3][1]));
          for (const auto& row : kSumTables)
            EXPECT_TRUE(same((ab ? row.t->zasum_k : row.t->zsum_k)(n, x.ptr(), inc), want))
                << row.name;
        }
        long double A = 0, B = 0, C = 0, D = 0;
        for (i64 i = 0; i < n; ++i) {
          const long double re = x.re(i), im = x.im(i);
          if (i < n / 4 * 4 && i % 2 == 1)
            C += re * re, D += im * im;
          else
            A += re * re, B += im * im;
        }
        for (const auto& row : kRestTables)
          EXPECT_TRUE(same(row.t->znrm2_k(n, x.ptr(), inc), double(sqrtl(D + ((C + A) + B)))))
              << row.name;
      }
  for (const auto& row : kRestTables) {
    SCOPED_TRACE(row.name);
    const tesmira::target_table& T = *row.t;
    zvec s(2, 1);
    const double vals[] = {1, -2, -3, 4};
    std::copy(vals, vals + 4, s.ptr());
    EXPECT_EQ(T.zasum_k(2, s.ptr(), 1), 10.0);
    EXPECT_EQ(T.zsum_k(2, s.ptr(), 1), 0.0);
    s.re(0) = 3, s.im(0) = 4;
    EXPECT_EQ(T.znrm2_k(1, s.ptr(), 1), 5.0);
    s.re(0) = s.im(0) = 1e300;
    EXPECT_NEAR(T.znrm2_k(1, s.ptr(), 1) / 1e300, std::sqrt(2.0), 1e-15);
    s.re(0) = s.re(1) = 1e-300, s.im(0) = s.im(1) = 0;
    EXPECT_NEAR(T.znrm2_k(2, s.ptr(), 1) / 1e-300, std::sqrt(2.0), 1e-15);
  }
}
