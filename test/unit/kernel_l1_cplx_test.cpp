// The single-complex Level-1 templates (kernel/shared/cl1.h, zl1.h at
// float width; LINES_CPLX_LEVEL1_C and the lines made of its parts) bit for
// bit against scalar models of their order of operations, one row per
// table that binds each: the blocks of axpy and dot (fused, or on
// SANDYBRIDGE rounded products then the sums) and the vector part of scal
// (the model in unit/kernel_cplx_vectors.h) of the 256-bit lines (HASWELL,
// ZEN, SANDYBRIDGE); the lanes of the searches (the form whose index search
// never takes an unordered comparison as a hit), sums and norm (with the
// start steps that depend on the address), the cases of axpby, and copy,
// swap and the rotation, on every table of theirs that runs here. Every
// vector sits at each 4-byte offset from a 32-byte boundary that matters,
// with canaries around it, and is walked with positive, negative and zero
// increments. (The searches whose index search takes a NaN as a hit:
// kernel_l1_cplx_forms_test.cpp; the 128-bit axpy, dot and scal:
// kernel_l1_cplx_sse_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "unit/kernel_cplx_vectors.h"
#include "unit/kernel_l1_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using dl::elem_bits;
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || elem_bits(a) == elem_bits(b); }
using cvec = dl::cplx_vec<float>;
using twin = dl::cplx_twin<float>;
using dl::same_cplx;

// A table, whether its axpy and dot fuse, the elements of scal's vector
// steps, and whether its dots form the real part once more (re + im*0.0).
struct table_case {
  const char* name;
  const target_table* t;
  bool fused;
  i64 scal_block;
  bool real_once = false;
};
// The tables of the vector axpy, dot and scal (zl1::axpy, zl1::dot_serial,
// cl1::scal) that run here.
const std::vector<table_case> kTables =
    l1rows::here(std::vector<table_case>{{"HASWELL", &kolvane_HASWELL, true, 16, true},
                                         {"ZEN", &kolvane_ZEN, true, 16, false},
                                         {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, false, 16, true}});
// The cases of the targets named whose tables run here (l1rows::here; their
// axpy and dot not under test).
std::vector<table_case> cases_here(std::initializer_list<const char*> names) {
  std::vector<table_case> v;
  for (const auto& r : l1rows::here(names)) v.push_back({r.name, r.t, false, 0});
  return v;
}
// The tables of LINES_CPLX_LEVEL1_C_REST_HITS: sums, norm, copy, swap,
// rotation and axpby.
const std::vector<table_case> kRestTables =
    cases_here({"HASWELL", "ZEN", "SANDYBRIDGE", "NEHALEM", "CORE2", "PRESCOTT", "BARCELONA"});
// Those whose index searches take no unordered comparison as a hit.
const std::vector<table_case> kSearchTables = cases_here({"HASWELL", "ZEN", "SANDYBRIDGE", "NEHALEM"});

const i64 kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 63, 64, 65, 100};
const std::pair<i64, i64> kIncs[] = {{1, 1}, {2, 1}, {1, 3}, {-1, 1}, {1, -2}, {-2, -1},
                                     {0, 1}, {1, 0}};
// Offsets in floats: aligned, 4, 8 and 12 bytes off a 16-byte boundary.
const std::pair<int, int> kOffsets[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, 0}};

template <class F> void for_all(const std::vector<table_case>& rows, std::uint64_t seed, F f) {
  dl::rng r(seed);
  for (const auto& tc : rows)
    for (i64 n : kSizes)
      for (auto [ix, iy] : kIncs)
        for (auto [ox, oy] : kOffsets) {
          SCOPED_TRACE(testing::Message() << tc.name << " n " << n << " incs " << ix << ","
                                          << iy << " offsets " << ox << "," << oy);
          f(tc, n, ix, iy, ox, oy, r);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

float abs1(cvec& v, i64 i) { return std::fabs(v.re(i)) + std::fabs(v.im(i)); }
bool off_by(const void* p, unsigned mod, unsigned rest) {
  return (reinterpret_cast<std::uintptr_t>(p) & (mod - 1)) == rest;
}

}  // namespace

TEST(CplxL1, AxpyFusesTwiceInUnitBlocksOf32) {
  SKIP_IF_NONE_RAN(kTables.size());
  const std::pair<float, float> alphas[] = {{1.7320508f, -0.6180339f}, {0.0f, 0.0f}, {-0.5f, 2.25f}};
  for (bool conj : {false, true})
    for (auto [ar, ai] : alphas)
      for_all(kTables, 1, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
        const target_table& t = *tc.t;
        twin w(n, ix, iy, ox, oy, r);
        (conj ? t.caxpyc_k : t.caxpy_k)(n, 0, 0, ar, ai, w.gx.ptr(), ix, w.gy.ptr(), iy,
                                       nullptr, 0, nullptr);
        dl::cmodel::axpy(conj, ix == 1 && iy == 1, n, ar, ai, w.wx, w.wy, tc.fused);
        w.check();
      });
  // alpha is not tested: an infinity in x reaches y; the conjugate adds (1, -2).
  if (!l1rows::row_runs_here("HASWELL")) return;
  cvec x(2, 1), y(2, 1);
  x.re(0) = 1, x.im(0) = 2, x.re(1) = kInf;
  kolvane_HASWELL.caxpy_k(2, 0, 0, 0.0f, 0.0f, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
  EXPECT_TRUE(y.re(0) == 0 && y.im(0) == 0 && std::isnan(y.re(1)) && std::isnan(y.im(1)));
  y.re(0) = y.im(0) = 0;
  kolvane_HASWELL.caxpyc_k(1, 0, 0, 1.0f, 0.0f, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
  EXPECT_TRUE(y.re(0) == 1 && y.im(0) == -2);
}


TEST(CplxL1, DotsSumFourPartialsInTheirOrder) {
  SKIP_IF_NONE_RAN(kTables.size());
  for (bool conj : {false, true})
    for_all(kTables, 2, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
      twin w(n, ix, iy, ox, oy, r);
      const auto got = (conj ? tc.t->cdotc_k : tc.t->cdotu_k)(n, w.gx.ptr(), ix, w.gy.ptr(), iy);
      auto want = dl::cmodel::dot(conj, n, w.wx.ptr(), ix, w.wy.ptr(), iy, tc.fused);
      if (tc.real_once) want = dl::cmodel::real_once_more(want);
      ASSERT_TRUE(same(got.re, want.first) && same(got.im, want.second))
          << got.re << "," << got.im << " vs " << want.first << "," << want.second;
    });
  for (const auto& tc : kTables) {
    // (0, 1).(0, 1) and (1, 2) against (3, 4).
    cvec x(1, 1), y(1, 1);
    x.im(0) = y.im(0) = 1;
    EXPECT_TRUE(tc.t->cdotu_k(1, x.ptr(), 1, y.ptr(), 1).re == -1);
    EXPECT_TRUE(tc.t->cdotc_k(1, x.ptr(), 1, y.ptr(), 1).re == 1);
    x.re(0) = 1, x.im(0) = 2, y.re(0) = 3, y.im(0) = 4;
    const auto u = tc.t->cdotu_k(1, x.ptr(), 1, y.ptr(), 1);
    const auto c = tc.t->cdotc_k(1, x.ptr(), 1, y.ptr(), 1);
    EXPECT_TRUE(u.re == -5 && u.im == 10 && c.re == 11 && c.im == -2) << tc.name;
    // An infinite imaginary sum leaves a finite real part alone, or makes
    // it NaN where the real part is formed once more.
    x.re(0) = 1e20f, x.im(0) = 0, y.re(0) = 2, y.im(0) = 1e30f;
    const auto big = tc.t->cdotc_k(1, x.ptr(), 1, y.ptr(), 1);
    EXPECT_TRUE((tc.real_once ? std::isnan(big.re) : big.re == 2e20f) && big.im == kInf)
        << tc.name;
    dl::cmodel::check_dot_real_part<float>(tc.name, tc.t->cdotu_k, tc.t->cdotc_k, tc.real_once);
    const auto none = tc.t->cdotu_k(-1, nullptr, 1, nullptr, 1);
    EXPECT_TRUE(elem_bits(none.re) == 0 && elem_bits(none.im) == 0);
  }
}

TEST(CplxL1, ScalFollowsTheCasesOfAlphaAndPosition) {
  SKIP_IF_NONE_RAN(kTables.size());
  dl::rng r(4);
  const std::vector<i64> sizes(std::begin(kSizes), std::end(kSizes));
  for (const auto& tc : kTables)
    dl::cmodel::scal_sweep<float>(tc.name, tc.t->cscal_k, tc.scal_block, sizes, r);
  // Worked cases on HASWELL: (inf, 1) scaled by (0, 1) at the start and the
  // end of 20 contiguous elements and strided; by (2, 0) in the vector part.
  if (!l1rows::row_runs_here("HASWELL")) return;
  cvec x(20, 1), s(3, 2);
  x.re(0) = x.re(19) = s.re(1) = kInf;
  x.im(0) = x.im(19) = s.im(1) = 1;
  kolvane_HASWELL.cscal_k(20, 0, 0, 0.0f, 1.0f, x.ptr(), 1, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_TRUE(x.re(0) == -1 && x.im(0) == kInf && std::isnan(x.re(19)) && x.im(19) == kInf);
  kolvane_HASWELL.cscal_k(3, 0, 0, 0.0f, 1.0f, s.ptr(), 2, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_TRUE(std::isnan(s.re(1)) && s.im(1) == kInf);
  x.re(1) = kInf, x.im(1) = 1;
  kolvane_HASWELL.cscal_k(20, 0, 0, 2.0f, 0.0f, x.ptr(), 1, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_TRUE(x.re(1) == kInf && std::isnan(x.im(1)));
}

TEST(CplxL1, AxpbyOverwritesAndSkipsZeroFactors) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  const std::pair<float, float> factors[] = {{0, 0}, {-0.0f, 0}, {1.25f, -0.5f}, {0, 3}, {kNaN, 0}};
  for (auto [ar, ai] : factors)
    for (auto [br, bi] : factors)
      for_all(kRestTables, 5, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
        if (iy == 0 || ox != oy) return;
        SCOPED_TRACE(testing::Message() << "alpha " << ar << "," << ai << " beta " << br << "," << bi);
        twin w(n, ix, iy, ox, oy, r);
        if (n > 2) w.gy.re(2) = w.wy.re(2) = kNaN, w.gx.im(1) = w.wx.im(1) = kInf;
        tc.t->caxpby_k(n, ar, ai, w.gx.ptr(), ix, br, bi, w.gy.ptr(), iy);
        dl::cmodel::axpby(n, ar, ai, br, bi, w.wx, w.wy);
        w.check();
      });
}

TEST(CplxL1, CopySwapRotMoveWholeElements) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  for_all(kRestTables, 6, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
    twin w(n, ix, iy, ox, oy, r);
    tc.t->ccopy_k(n, w.gx.ptr(), ix, w.gy.ptr(), iy);
    dl::cmodel::copy(n, w.wx, w.wy);
    w.check();
  });
  for_all(kRestTables, 7, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
    twin w(n, ix, iy, ox, oy, r);
    tc.t->cswap_k(n, 0, 0, 0.0f, 0.0f, w.gx.ptr(), ix, w.gy.ptr(), iy, nullptr, 0, nullptr);
    dl::cmodel::swap(n, w.wx, w.wy);
    w.check();
  });
  for (auto [c, s] : {std::pair{0.8f, 0.6f}, std::pair{1.0f, 0.0f}, std::pair{-0.28f, 0.96f}})
    for_all(kRestTables, 8, [&](const table_case& tc, i64 n, i64 ix, i64 iy, int ox, int oy, dl::rng& r) {
      twin w(n, ix, iy, ox, oy, r);
      if (n > 3) w.gy.im(3) = w.wy.im(3) = kInf;
      tc.t->csrot_k(n, w.gx.ptr(), ix, w.gy.ptr(), iy, c, s);
      dl::cmodel::rot(n, c, s, w.wx, w.wy);
      w.check();
    });
  // A zero increment exchanges in order: x0 = d, y = (a, b, c).
  if (!l1rows::row_runs_here("HASWELL")) return;
  cvec x(1, 1), y(3, 1);
  x.re(0) = 1, y.re(0) = 2, y.re(1) = 3, y.re(2) = 4;
  kolvane_HASWELL.cswap_k(3, 0, 0, 0, 0, x.ptr(), 0, y.ptr(), 1, nullptr, 0, nullptr);
  EXPECT_TRUE(x.re(0) == 4 && y.re(0) == 1 && y.re(1) == 2 && y.re(2) == 3);
}

namespace {
// Lanes A0..A3, B0..B3 seeded with element 0; groups of four into A, a pair
// into A0 and B0, a last one into A0; reduced as the kernels do. A NaN
// never replaces a lane; a NaN element 0 is the result.
float value_model(bool mx, cvec& x, i64 n) {
  auto pick = [mx](float a, float b) { return ((mx ? a > b : a < b) || std::isnan(b)) ? a : b; };
  if (std::isnan(abs1(x, 0))) return abs1(x, 0);
  float A[4], B[4];
  std::fill(A, A + 4, abs1(x, 0));
  std::fill(B, B + 4, abs1(x, 0));
  i64 e = 1, r = n - 1;
  for (; r >= 4; r -= 4, e += 4)
    for (int j = 0; j < 4; ++j) A[j] = pick(A[j], abs1(x, e + j));
  if (r >= 2) A[0] = pick(A[0], abs1(x, e)), B[0] = pick(B[0], abs1(x, e + 1)), e += 2, r -= 2;
  if (r == 1) A[0] = pick(A[0], abs1(x, e));
  float C[4];
  for (int j = 0; j < 4; ++j) C[j] = pick(A[j], B[j]);
  return pick(pick(C[3], C[1]), pick(C[2], C[0]));
}
}  // namespace

TEST(CplxL1, SearchesKeepLanesAndTakeTheFirstIndex) {
  SKIP_IF_NONE_RAN(kSearchTables.size());
  dl::rng r(9);
  for (const auto& tc : kSearchTables)
    for (i64 n : kSizes)
      for (i64 inc : {1, 2, 3, -1, 0})
        for (int nan_at : {-1, 0, 3, 6}) {
          cvec x(n, inc, 1);
          x.fill(r);
          // Ties and a zero element; a NaN that a later element of its lane
          // may forget.
          if (n > 5 && inc != 0) x.re(5) = x.re(2), x.im(5) = x.im(2), x.re(3) = x.im(3) = 0.0f;
          if (nan_at >= 0 && nan_at < n) x.re(nan_at) = kNaN;
          for (bool mx : {true, false}) {
            SCOPED_TRACE(testing::Message() << tc.name << " max " << mx << " n " << n << " inc "
                                            << inc << " nan at " << nan_at);
            const float got = (mx ? tc.t->camax_k : tc.t->camin_k)(n, x.ptr(), inc);
            const i64 idx = (mx ? tc.t->icamax_k : tc.t->icamin_k)(n, x.ptr(), inc);
            if (n == 0) {
              EXPECT_TRUE(elem_bits(got) == 0 && idx == 0);
              continue;
            }
            const float m = value_model(mx, x, n);
            EXPECT_TRUE(same(got, m)) << got << " vs " << m;
            i64 want = std::isnan(m) ? 1 : n;
            for (i64 i = 0; i < n && !std::isnan(m); ++i)
              if (abs1(x, i) == m && (i < n / 4 * 4 || (n & 2 && i < n / 4 * 4 + 2))) {
                want = i + 1;
                break;
              }
            EXPECT_EQ(idx, inc > 0 ? want : 0);
          }
        }
  // Worked cases: ties go to the first; a NaN first element is the extreme,
  // a later one never is.
  for (const auto& tc : kSearchTables) {
    cvec v(3, 1);
    const float ties[][6] = {{3, 0, 5, 0, 0, 5}, {2, 0, 1, 0, 0, 1}};
    std::copy(ties[0], ties[0] + 6, v.ptr());
    EXPECT_EQ(tc.t->icamax_k(3, v.ptr(), 1), 2);
    std::copy(ties[1], ties[1] + 6, v.ptr());
    EXPECT_EQ(tc.t->icamin_k(3, v.ptr(), 1), 2);
    const float nan_first[] = {kNaN, 1, 1, 0}, nan_last[] = {1, 0, kNaN, 1};
    std::copy(nan_first, nan_first + 4, v.ptr());
    EXPECT_TRUE(std::isnan(tc.t->camax_k(2, v.ptr(), 1)));
    EXPECT_EQ(tc.t->icamax_k(2, v.ptr(), 1), 1);
    std::copy(nan_last, nan_last + 4, v.ptr());
    EXPECT_EQ(tc.t->camax_k(2, v.ptr(), 1), 1.0f);
    EXPECT_EQ(tc.t->icamax_k(2, v.ptr(), 1), 1);
  }
}

namespace {
// The sum's sixteen partials, with the address-dependent start steps.
float sum_model(bool ab, cvec& x, i64 n, i64 inc) {
  auto v = [ab](float d) { return ab ? std::fabs(d) : d; };
  float P[4][4] = {};
  auto add = [&](int k, int l, float f) { P[k][l] = P[k][l] + v(f); };
  if (n <= 0 || inc <= 0) return 0.0f;
  if (inc == 1) {
    const float* p = x.ptr();
    i64 f = 2 * n;
    if (f <= 3) {
      add(3, 0, p[0]), add(3, 1, p[1]);
    } else {
      if (off_by(p, 8, 4)) add(0, 0, *p++), --f;
      if (off_by(p, 16, 8)) add(1, 0, p[0]), add(1, 1, p[1]), p += 2, f -= 2;
      for (; f >= 32; f -= 32)
        for (int u = 0; u < 8; ++u)
          for (int l = 0; l < 4; ++l) add(u % 4, l, *p++);
      for (auto [len, first] : {std::pair{16, 0}, std::pair{8, 0}})
        if (f & len)
          for (int u = 0; u < len / 4; ++u)
            for (int l = 0; l < 4; ++l) add(first + u % 2, l, *p++);
      if (f & 4)
        for (int l = 0; l < 4; ++l) add(2, l, *p++);
      if (f & 2) add(3, 0, p[0]), add(3, 1, p[1]), p += 2;
      if (f & 1) add(2, 0, p[0]);
    }
  } else {
    for (i64 i = 0; i < n; ++i) {
      const bool grouped = i < n / 4 * 4;
      const int k = grouped ? int(i % 4) / 2 : 0, l = grouped ? 2 * int(i % 2) : 0;
      add(k, l, x.re(i)), add(k, l + 1, x.im(i));
    }
  }
  float T[4];
  for (int l = 0; l < 4; ++l) T[l] = (P[0][l] + P[1][l]) + (P[2][l] + P[3][l]);
  return (T[0] + T[1]) + (T[2] + T[3]);
}

// The norm's eight double partials over float pairs.
float nrm2_model(cvec& x, i64 n, i64 inc) {
  if (n <= 0 || inc == 0) return 0.0f;
  double Q[4][2] = {};
  std::vector<float> f;
  bool split = inc == 1 && off_by(x.ptr(), 8, 4);
  for (i64 i = 0; i < n; ++i) f.push_back(x.re(i)), f.push_back(x.im(i));
  const double first = split ? double(f.front()) : 0.0;
  const double last = split ? double(f.back()) : 0.0;
  if (split) Q[3][0] = first * first;
  const i64 pairs = split ? n - 1 : n;
  std::vector<int> dest;
  for (i64 k = 0; k < pairs / 8 * 8; ++k) dest.push_back(int(k % 4));
  if (pairs & 4) dest.insert(dest.end(), {0, 1, 2, 3});
  if (pairs & 2) dest.insert(dest.end(), {0, 1});
  if (pairs & 1) dest.push_back(inc == 1 ? 2 : 3);
  const float* p = f.data() + (split ? 1 : 0);
  for (int q : dest) {
    Q[q][0] = Q[q][0] + double(p[0]) * double(p[0]);
    Q[q][1] = Q[q][1] + double(p[1]) * double(p[1]);
    p += 2;
  }
  if (split) Q[3][0] = Q[3][0] + last * last;
  const double t0 = (Q[0][0] + Q[1][0]) + (Q[2][0] + Q[3][0]);
  const double t1 = (Q[0][1] + Q[1][1]) + (Q[2][1] + Q[3][1]);
  return float(std::sqrt(t0 + t1));
}
}  // namespace

TEST(CplxL1, SumsAndNormFollowTheirPartials) {
  SKIP_IF_NONE_RAN(kRestTables.size());
  dl::rng r(10);
  for (const auto& tc : kRestTables)
    for (i64 n : kSizes)
      for (i64 inc : {1, 2, 3, -1, -2, 0})
        for (int off : {0, 1, 2, 3}) {
          if (inc != 1 && off > 1) continue;
          cvec x(n, inc, off);
          x.fill(r);
          SCOPED_TRACE(testing::Message() << tc.name << " n " << n << " inc " << inc << " off " << off);
          EXPECT_TRUE(same(tc.t->casum_k(n, x.ptr(), inc), sum_model(true, x, n, inc)));
          EXPECT_TRUE(same(tc.t->csum_k(n, x.ptr(), inc), sum_model(false, x, n, inc)));
          EXPECT_TRUE(same(tc.t->cnrm2_k(n, x.ptr(), inc), nrm2_model(x, n, inc)));
        }
  for (const auto& tc : kRestTables) {
    cvec s(1, 1);
    s.re(0) = 3, s.im(0) = -4;
    EXPECT_EQ(tc.t->casum_k(1, s.ptr(), 1), 7.0f);
    EXPECT_EQ(tc.t->csum_k(1, s.ptr(), 1), -1.0f);
    EXPECT_EQ(tc.t->cnrm2_k(1, s.ptr(), 1), 5.0f);
    // Squares beyond the float range.
    s.re(0) = 3e30f, s.im(0) = 4e30f;
    EXPECT_EQ(tc.t->cnrm2_k(1, s.ptr(), 1), 5e30f);
    s.re(0) = 3e-30f, s.im(0) = 4e-30f;
    EXPECT_EQ(tc.t->cnrm2_k(1, s.ptr(), 1), float(5e-30));
    s.re(0) = s.im(0) = -0.0f;
    EXPECT_EQ(elem_bits(tc.t->casum_k(1, s.ptr(), 1)), 0u);
  }
}
