// The complex triangular kernels and copies (kernel/shared/trmm_kernel.h,
// trsm_kernel.h, tri_copy.h and the sets' TRSM tile solves), in single and
// double complex, one row per table that binds them (tri_kernel_support.h,
// kCplxSets): HASWELL and ZEN (8 x 2 and 4 x 2 tiles, fused TRMM steps),
// SANDYBRIDGE (8 x 2 and 1 x 4), NEHALEM (2 x 4 and 1 x 4), PRESCOTT, CORE2
// and BARCELONA (4 x 2 and 2 x 2; BARCELONA's kernels in their own orders,
// and the TRSM kernels of NEHALEM, PRESCOTT and CORE2 that sum their solved
// part themselves: kOwnTrsm).
// Bit for bit against the TRMM model (support/trmm_tile_model.h) and the
// complex TRSM models (support/trsm_tile_model.h), which subtract through
// the tables' own or model GEMM slots, and the copies against their element
// rules (NaN compared as NaN where a value is computed), with infinities,
// NaNs and signed zeros in either part, and marker values where nothing may
// be written or read. Last, the TRSM templates at complex element types, in
// this file's own namespace: exact solves with the triangle conjugated
// through GEMM kernel l or r. HASWELL's and ZEN's TRSM kernels batch their
// updates on the set's engine and are held against the model subtracting
// through their own GEMM slots. The AVX-512 tables' complex TRSM kernels,
// whose left kernels batch their updates, are rows of
// emulated/kernel_tri_avx512_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tri_kernel_support.h"
#include "support/trmm_tile_model.h"
#include "support/trsm_tile_model.h"

#define TESMIRA_KNS tesmira_k_unit_test
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

using tesmira::target_table;
using dtri::i64;
using dtri::marker;
using dtri::panel_of;
using dtri::poison;
using dtri::same_arrays;
using dtri::same_bits;
using dtri::values;

namespace {

// ------------------------------------------------------------ the sets

// The rows: dtri::kCplxSets (tri_kernel_support.h), those this build runs
// here.
using dtri::cplx_sets_here;
using kernel_set = dtri::cplx_set;

// BARCELONA's TRMM order: second sums in its single-complex tiles of one
// column and at most two rows over passes of 8, with its entries, and in
// its double-complex 1 x 1 tiles over blocks of 4.
template <class T> const tesmira_test::ctrmm_own_order& own_trmm() {
  static const tesmira_test::ctrmm_own_order o =
      sizeof(T) == 4 ? tesmira_test::ctrmm_own_order{2, 8, true}
                     : tesmira_test::ctrmm_own_order{1, 4, false};
  return o;
}

using tesmira::tf_cgemm_kernel;
using tesmira::tf_ctri_kernel;

// Per precision: the inner panel width and the slots by variant, in the
// order LN LT LR LC RN RT RR RC.
template <class T> struct cx;
#define TT_TRI_VARIANTS(p)                                                          \
  static constexpr tf_ctri_kernel<real>* target_table::*trsm[8] = {               \
      &target_table::p##trsm_kernel_LN, &target_table::p##trsm_kernel_LT,          \
      &target_table::p##trsm_kernel_LR, &target_table::p##trsm_kernel_LC,          \
      &target_table::p##trsm_kernel_RN, &target_table::p##trsm_kernel_RT,          \
      &target_table::p##trsm_kernel_RR, &target_table::p##trsm_kernel_RC};         \
  static constexpr tf_ctri_kernel<real>* target_table::*trmm[8] = {               \
      &target_table::p##trmm_kernel_LN, &target_table::p##trmm_kernel_LT,          \
      &target_table::p##trmm_kernel_LR, &target_table::p##trmm_kernel_LC,          \
      &target_table::p##trmm_kernel_RN, &target_table::p##trmm_kernel_RT,          \
      &target_table::p##trmm_kernel_RR, &target_table::p##trmm_kernel_RC};         \
  static tf_cgemm_kernel<real>* target_table::*gemm(char l) {                      \
    return l == 'n' ? &target_table::p##gemm_kernel_n                             \
                    : l == 'l' ? &target_table::p##gemm_kernel_l : &target_table::p##gemm_kernel_r; \
  }
template <> struct cx<float> {
  using real = float;
  static constexpr int MR = 8;
  TT_TRI_VARIANTS(c)
};
template <> struct cx<double> {
  using real = double;
  static constexpr int MR = 4;
  TT_TRI_VARIANTS(z)
};
#undef TT_TRI_VARIANTS

const char* const kVariant[8] = {"LN", "LT", "LR", "LC", "RN", "RT", "RR", "RC"};

// Row tiles (MR, then the tails by the bits of m) or column panels (NR,
// then the tails) of an extent, as (start, size) in order.
std::vector<std::pair<i64, i64>> pieces(i64 extent, int u) {
  std::vector<std::pair<i64, i64>> p;
  for (i64 j = 0; j < extent;) {
    i64 s, w;
    panel_of(extent, u, j, &s, &w);
    p.push_back({s, w});
    j = s + w;
  }
  return p;
}

// ------------------------------------------------------- TRMM kernels

struct trmm_shape {
  i64 m, n, k, off;  // off: diag_offset (left variants) or -diag_offset (right)
};

template <class T> void trmm_kernels_match_model(const std::vector<trmm_shape>& shapes) {
  const T alphas[][2] = {{1, 0}, {T(0.75), T(-1.5)}, {0, 0}, {0, 2}};
  int seed = 1;
  for (const auto& set : cplx_sets_here())
    for (int v = 0; v < 8; ++v)
      for (const auto& s : shapes)
        for (const auto& al : alphas) {
          const bool left = v < 4;
          const i64 off = left ? s.off : -s.off, ldc = s.m + 3;
          values<T> g(std::uint64_t(seed++));
          const auto pa = g.vec(std::size_t(2 * s.m * s.k)), pb = g.vec(std::size_t(2 * s.n * s.k));
          std::vector<T> got(std::size_t(2 * ldc * s.n), T(NAN)), want(got);
          for (i64 j = 0; j < s.n; ++j)  // the rows below the block: markers
            for (i64 i = 2 * s.m; i < 2 * ldc; ++i) got[std::size_t(i + 2 * j * ldc)] = want[std::size_t(i + 2 * j * ldc)] = marker<T>();
          (set.table->*cx<T>::trmm[v])(s.m, s.n, s.k, al[0], al[1], const_cast<T*>(pa.data()),
                                       const_cast<T*>(pb.data()), got.data(), ldc, off);
          const bool lower = v % 2 == 1, conj = (v % 4) >= 2;
          tesmira_test::ctrmm_model<T>({left, left != lower, true, set.MR<T>(), set.NR<T>()}, conj,
                                       set.fused, s.m, s.n, s.k, al[0], al[1], pa.data(),
                                       pb.data(), want.data(), ldc, off,
                                       set.own ? &own_trmm<T>() : nullptr);
          ASSERT_TRUE(same_arrays(got, want, true))
              << set.name << " " << kVariant[v] << " m " << s.m << " n " << s.n << " k " << s.k
              << " diag_offset " << off << " alpha (" << al[0] << ", " << al[1] << ")";
        }
}

TEST(CtriKernel, TrmmKernelsMatchTheirOrder) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  // Every tile shape, ranges of fewer than 8, exactly 8 or 16 and longer
  // depths, diagonal blocks away from depth 0, and the deepest call; the
  // wider ones give HASWELL's left tiles of three column panels (split in
  // column halves, the second starting inside a panel) and the groups of
  // one or two panels after them.
  trmm_kernels_match_model<float>({{15, 3, 15, 0}, {8, 2, 19, 3}, {1, 1, 9, 8}, {13, 4, 29, 16},
                                   {7, 5, 40, 33}, {16, 2, 512, 0}, {6, 3, 224, 218},
                                   {17, 13, 30, 5}, {16, 8, 40, 0}});
  trmm_kernels_match_model<double>({{7, 3, 7, 0}, {4, 2, 13, 8}, {1, 1, 6, 5}, {5, 4, 21, 16},
                                    {6, 5, 31, 24}, {8, 2, 256, 0}, {6, 3, 224, 218},
                                    {9, 13, 25, 4}, {8, 8, 20, 0}});
}

TEST(CtriKernel, TrmmKernelsEdgeValues) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  for (const auto& set : cplx_sets_here()) {
    // m = n = k = 1: i times 1 and 1 times i through the plain and the
    // conjugating kernels.
    float i1[2] = {0, 1}, one[2] = {1, 0}, c[2];
    auto run = [&](int v, float* a, float* b) {
      (set.table->*cx<float>::trmm[v])(1, 1, 1, 1.0f, 0.0f, a, b, c, 1, 0);
      return std::pair<float, float>(c[0], c[1]);
    };
    EXPECT_EQ(run(0, i1, one), std::make_pair(0.0f, 1.0f)) << set.name;   // LN
    EXPECT_EQ(run(2, i1, one), std::make_pair(0.0f, -1.0f)) << set.name;  // LR
    EXPECT_EQ(run(4, one, i1), std::make_pair(0.0f, 1.0f)) << set.name;   // RN
    EXPECT_EQ(run(6, one, i1), std::make_pair(0.0f, -1.0f)) << set.name;  // RR
    double zi[2] = {0, 1}, zc[2] = {7, 7};
    (set.table->*cx<double>::trmm[3])(1, 1, 1, 1.0, 0.0, zi, zi, zc, 1, 0);  // LC: conj(i) i
    EXPECT_TRUE(zc[0] == 1.0 && zc[1] == 0.0) << set.name;
    // An empty call leaves C alone.
    zc[0] = 7;
    (set.table->*cx<double>::trmm[0])(1, 1, 0, 1.0, 0.0, zi, zi, zc, 1, 0);
    EXPECT_EQ(zc[0], 7.0);
  }
}

// ------------------------------------------------------- TRSM kernels

// The model GEMM slots at a set's widths.
template <class T, int MR, int NR> void install_model_gemm(target_table& table) {
  table.*cx<T>::gemm('n') = &dtri::model_cgemm<T, MR, NR, 'n'>;
  table.*cx<T>::gemm('l') = &dtri::model_cgemm<T, MR, NR, 'l'>;
  table.*cx<T>::gemm('r') = &dtri::model_cgemm<T, MR, NR, 'r'>;
}

// The sets whose TRSM kernels sum their solved part themselves
// (support/trsm_tile_model.h, ctrsm_own_order), per precision: the left
// kernels, and the right ones where `right` says so (the others subtract
// through the GEMM slots).
struct own_trsm_row {
  const char* set;
  tesmira_test::ctrsm_own_order order[2];  // single, double complex
  bool right[2];
};
const own_trsm_row kOwnTrsm[] = {
    // Split tiles up to two rows in passes of 8 (single), the 1 x 1 tile in
    // blocks of 4 joined before the rest (double).
    {"BARCELONA", {{2, 8, false, true}, {1, 4, true, false}}, {true, true}},
    // Single complex one set of sums; double complex the 1 x 1 tile in
    // passes of 4, the last step of the last pass after the join.
    {"NEHALEM", {{0, 1, false, false}, {1, 4, true, false, true}}, {true, false}},
    // Single complex as BARCELONA's; double complex the 1 x 1 tile in passes
    // of 8, products rounded before they are subtracted.
    {"PRESCOTT", {{2, 8, false, true}, {1, 8, false, false, false, true}}, {false, false}},
    // Single complex as PRESCOTT's; double complex the 1 x 1 tile in passes
    // of 4 joined after the rest.
    {"CORE2", {{2, 8, false, true}, {1, 4, false, false}}, {false, false}},
};
template <class T> const tesmira_test::ctrsm_own_order* own_trsm(const char* set, bool left) {
  const int p = sizeof(T) == 8;
  for (const auto& r : kOwnTrsm)
    if (std::string(r.set) == set && (left || r.right[p])) return &r.order[p];
  return nullptr;
}

template <class T> void trsm_kernels_match_model(const std::vector<trmm_shape>& shapes) {
  for (const auto& set : cplx_sets_here()) {
    // The set's own kernels over a copy of its table whose GEMM slots are
    // the model (a batched set's: its own slots).
    target_table table = *set.table;
    const int MR = set.MR<T>(), NR = set.NR<T>();
    if (!set.batched) {
      if (MR == 8 && NR == 2)
        install_model_gemm<T, 8, 2>(table);
      else if (MR == 4 && NR == 2)
        install_model_gemm<T, 4, 2>(table);
      else if (MR == 1 && NR == 4)
        install_model_gemm<T, 1, 4>(table);
      else if (MR == 2 && NR == 4)
        install_model_gemm<T, 2, 4>(table);
      else if (MR == 2 && NR == 2)
        install_model_gemm<T, 2, 2>(table);
      else
        FAIL() << set.name << ": no model GEMM at these widths";
    }
    // The kernels and the model (support/trsm_tile_model.h) subtract
    // through the copy's GEMM slots.
    std::vector<tesmira_test::ctrsm_shape> cs;
    for (const auto& s : shapes) cs.push_back({s.m, s.n, s.k, s.off});
    tesmira_test::check_ctrsm_table<T>(set.name, table, MR, NR, cs, own_trsm<T>(set.name, true),
                                       own_trsm<T>(set.name, false));
  }
}

TEST(CtriKernel, TrsmKernelsMatchTheirOrder) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  // Full tiles and every tail, diagonal blocks at depth 0 and further in
  // (with solved steps before and after them).
  // The wider shapes batch (HASWELL, ZEN): three column groups a call and
  // fewer in the last, passes of two full row tiles with one left over.
  trsm_kernels_match_model<float>({{13, 3, 13, 0}, {15, 4, 20, 5}, {1, 1, 1, 0}, {8, 2, 11, 3},
                                   {16, 5, 16, 0}, {7, 3, 40, 30}, {5, 3, 230, 200},
                                   {19, 13, 27, 3}, {41, 9, 50, 8}, {24, 10, 33, 5}});
  trsm_kernels_match_model<double>({{7, 3, 7, 0}, {7, 3, 12, 5}, {1, 1, 1, 0}, {4, 2, 9, 4},
                                    {9, 5, 14, 2}, {3, 5, 30, 20}, {5, 3, 230, 200},
                                    {19, 13, 27, 3}, {21, 9, 40, 8}, {12, 10, 20, 2}});
}

TEST(CtriKernel, TrsmUnitDiagonalMultipliesInfinity) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  // (1, 0) times (1, inf): 0 * inf reaches the real part. The right-hand
  // side stands in C and in the panel of the unknowns (the sets read it
  // from one or the other).
  for (const auto& set : cplx_sets_here()) {
    double tri[2] = {1, 0}, rhs[2] = {1, INFINITY}, c[2] = {1, INFINITY};
    (set.table->*cx<double>::trsm[1])(1, 1, 1, -1, 0, tri, rhs, c, 1, 0);
    EXPECT_TRUE(std::isnan(c[0]) && c[1] == INFINITY) << set.name;
    EXPECT_TRUE(std::isnan(rhs[0]) && rhs[1] == INFINITY) << set.name;
  }
}

// --------------------------------------------------------- the copies

using tesmira::tf_pcopy;
using tesmira::tf_trsm_copy;

// The sixteen copies of a family by letters: [outer][upper][trans][unit].
#define TT_COPY_SLOTS(p, op, type)                                                   \
  static constexpr type<real>* target_table::*op[2][2][2][2] = {                    \
      {{{&target_table::p##op##_ilnncopy, &target_table::p##op##_ilnucopy},          \
        {&target_table::p##op##_iltncopy, &target_table::p##op##_iltucopy}},         \
       {{&target_table::p##op##_iunncopy, &target_table::p##op##_iunucopy},          \
        {&target_table::p##op##_iutncopy, &target_table::p##op##_iutucopy}}},        \
      {{{&target_table::p##op##_olnncopy, &target_table::p##op##_olnucopy},          \
        {&target_table::p##op##_oltncopy, &target_table::p##op##_oltucopy}},         \
       {{&target_table::p##op##_ounncopy, &target_table::p##op##_ounucopy},          \
        {&target_table::p##op##_outncopy, &target_table::p##op##_outucopy}}}};
template <class T> struct copies;
template <> struct copies<float> {
  using real = float;
  TT_COPY_SLOTS(c, trsm, tf_trsm_copy)
  TT_COPY_SLOTS(c, trmm, tf_pcopy)
};
template <> struct copies<double> {
  using real = double;
  TT_COPY_SLOTS(z, trsm, tf_trsm_copy)
  TT_COPY_SLOTS(z, trmm, tf_pcopy)
};
#undef TT_COPY_SLOTS

// 1 / (ar, ai) by the ratio of the smaller part to the larger one.
template <class T> void model_reciprocal(const T* s, T* d) {
  const T ar = s[0], ai = s[1];
  if (std::fabs(ar) >= std::fabs(ai)) {
    const T ratio = ai / ar, den = T(1) / ((ratio * ratio + T(1)) * ar);
    d[0] = den;
    d[1] = (-ratio) * den;
  } else {
    const T ratio = ar / ai, den = T(1) / ((ratio * ratio + T(1)) * ai);
    d[0] = ratio * den;
    d[1] = -den;
  }
}

// A column-major n x n matrix holding its stored triangle (diagonal
// included unless `unit`), poison elsewhere; signed zeros, infinities and
// NaNs among the stored values.
template <class T> std::vector<T> triangle(i64 n, bool upper, bool unit, std::uint64_t seed) {
  values<T> g(seed, 13);
  std::vector<T> a(std::size_t(2 * n * n));
  for (i64 c = 0; c < n; ++c)
    for (i64 r = 0; r < n; ++r) {
      T* e = a.data() + 2 * (r + c * n);
      const bool stored = r == c ? !unit : (r < c) == upper;
      if (r == c && !unit) {  // diagonals: mostly usable, now and then (0, 0)
        e[0] = (g.g.next() % 7 == 0) ? T(0) : T(1 + g.g.next() % 4);
        e[1] = T(g.g.frac());
      } else {
        e[0] = stored ? g.next() : poison<T>();
        e[1] = stored ? g.next() : poison<T>();
      }
    }
  return a;
}

struct copy_case {
  i64 k_extent, width, pos_k, pos_w;  // TRSM: diag_offset = pos_w - pos_k
};

// f(set, outer, upper, trans, unit, case) for every set, panel kind,
// triangle, source form, diagonal and case.
template <class F> void each_copy(const std::vector<copy_case>& cases, F f) {
  for (const auto& set : cplx_sets_here())
    for (int outer = 0; outer < 2; ++outer)
      for (int upper = 0; upper < 2; ++upper)
        for (int trans = 0; trans < 2; ++trans)
          for (int unit = 0; unit < 2; ++unit)
            for (const auto& e : cases) f(set, outer, upper, trans, unit, e);
}

// TRMM copies: element (k step l, panel index j) of the window in the
// whole-matrix numbering; the stored side is copied, the diagonal is (1, 0)
// or A's, (0, 0) on the other side inside the panel's diagonal block,
// nothing elsewhere.
template <class T> void trmm_copies_match_model(const std::vector<copy_case>& cases) {
  each_copy(cases, [&](const kernel_set& set, int outer, int upper, int trans, int unit,
                      const copy_case& e) {
              const int W = outer ? set.NR<T>() : set.MR<T>();
              const i64 n = std::max(e.pos_k + e.k_extent, e.pos_w + e.width);
              const auto a = triangle<T>(n, upper, unit, std::uint64_t(n * 31 + upper));
              const bool leading = upper != trans;  // un, lt: l < j stored
              std::vector<T> got(std::size_t(2 * e.k_extent * e.width), marker<T>()), want(got);
              for (i64 j = 0; j < e.width; ++j) {
                i64 s, p;
                panel_of(e.width, W, j, &s, &p);
                for (i64 kk = 0; kk < e.k_extent; ++kk) {
                  const i64 l = e.pos_k + kk, jj = e.pos_w + j, j0 = e.pos_w + s;
                  const T* src = a.data() + 2 * (trans ? jj + l * n : l + jj * n);
                  T* o = want.data() + 2 * (s * e.k_extent + kk * p + (j - s));
                  if (l == jj) {
                    o[0] = unit ? T(1) : src[0];
                    o[1] = unit ? T(0) : src[1];
                  } else if ((l < jj) == leading) {
                    o[0] = src[0], o[1] = src[1];
                  } else if (l >= j0 && l < j0 + p) {
                    o[0] = o[1] = T(0);
                  }
                }
              }
              (set.table->*copies<T>::trmm[outer][upper][trans][unit])(
                  e.k_extent, e.width, a.data(), n, e.pos_k, e.pos_w, got.data());
              ASSERT_TRUE(same_arrays(got, want, false))
                  << set.name << (outer ? " outer " : " inner ") << (upper ? 'u' : 'l')
                  << (trans ? 't' : 'n') << (unit ? 'u' : 'n') << " k " << e.k_extent << " width "
                  << e.width << " pos_k " << e.pos_k << " pos_w " << e.pos_w;
  });
}

TEST(CtriCopy, TrmmCopiesMatchTheElementRule) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  // Panel widths and tails, short last blocks (diagonal ones too), windows
  // beside the diagonal and wholly on its zero side; pos_k - pos_w a
  // multiple of 8 (so of 2 as well).
  const std::vector<copy_case> cases = {{8, 8, 4, 4},   {5, 5, 0, 0},  {11, 15, 0, 0},
                                        {1, 3, 6, 6},   {17, 7, 0, 8}, {9, 16, 8, 0},
                                        {4, 3, 16, 0},  {0, 3, 0, 0},  {3, 0, 0, 0}};
  trmm_copies_match_model<float>(cases);
  trmm_copies_match_model<double>(cases);
}

// TRSM copies: element (k step kk, width index j) of the block at a; the
// diagonal at kk - j = diag_offset holds (1, 0) or the reciprocal, the
// stored side is copied, the other side is left alone.
template <class T> void trsm_copies_match_model(const std::vector<copy_case>& cases) {
  each_copy(cases, [&](const kernel_set& set, int outer, int upper, int trans, int unit,
                      const copy_case& e) {
              const int W = outer ? set.NR<T>() : set.MR<T>();
              const i64 d = e.pos_w - e.pos_k, n = e.k_extent + 1;
              // The block starts at (0, 0) of an n x n triangle whose
              // diagonal lies d off the block's: stored side by the letters.
              std::vector<T> a(std::size_t(2 * n * n));
              values<T> g(std::uint64_t(7 * n + upper + 2 * trans), 13);
              const bool leading = upper != trans;
              for (i64 c = 0; c < n; ++c)
                for (i64 r = 0; r < n; ++r) {
                  // n form: (kk = r, j = c); t form: (kk = c, j = r).
                  const i64 kk = trans ? c : r, j = trans ? r : c, o = kk - j - d;
                  T* x = a.data() + 2 * (r + c * n);
                  const bool stored = o == 0 ? !unit : (o < 0) == leading;
                  x[0] = stored ? g.next() : poison<T>();
                  x[1] = stored ? (o == 0 && g.g.next() % 5 == 0 ? T(0) : g.next()) : poison<T>();
                }
              std::vector<T> got(std::size_t(2 * e.k_extent * e.width), marker<T>()), want(got);
              for (i64 j = 0; j < e.width; ++j) {
                i64 s, p;
                panel_of(e.width, W, j, &s, &p);
                for (i64 kk = 0; kk < e.k_extent; ++kk) {
                  const i64 o = kk - j - d;
                  const T* src = a.data() + 2 * (trans ? j + kk * n : kk + j * n);
                  T* out = want.data() + 2 * (s * e.k_extent + kk * p + (j - s));
                  if (o == 0) {
                    if (unit)
                      out[0] = 1, out[1] = 0;
                    else
                      model_reciprocal(src, out);
                  } else if ((o < 0) == leading) {
                    out[0] = src[0], out[1] = src[1];
                  }
                }
              }
              (set.table->*copies<T>::trsm[outer][upper][trans][unit])(e.k_extent, e.width, a.data(),
                                                                        n, d, got.data());
              ASSERT_TRUE(same_arrays(got, want, true))
                  << set.name << (outer ? " outer " : " inner ") << (upper ? 'u' : 'l')
                  << (trans ? 't' : 'n') << (unit ? 'u' : 'n') << " k " << e.k_extent << " width "
                  << e.width << " diag_offset " << d;
  });
}

TEST(CtriCopy, TrsmCopiesMatchTheElementRule) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  // diag_offset 0, a multiple of 8 (the drivers' row blocks), and 3 (the
  // element rule holds for any offset); every panel and depth tail.
  const std::vector<copy_case> cases = {{8, 8, 0, 0},   {15, 15, 0, 0}, {6, 6, 0, 0},
                                        {7, 4, 0, 0},   {8, 4, 0, 4},   {20, 9, 0, 8},
                                        {11, 5, 0, 3},  {3, 1, 0, 2},   {0, 2, 0, 0}};
  trsm_copies_match_model<float>(cases);
  trsm_copies_match_model<double>(cases);
}

TEST(CtriCopy, TrsmCopyReciprocals) {
  SKIP_IF_NONE_RAN(cplx_sets_here().size());
  for (const auto& set : cplx_sets_here()) {
    float a[2] = {3, 4}, r[2];
    set.table->ctrsm_iunncopy(1, 1, a, 1, 0, r);
    EXPECT_NEAR(r[0], 0.12f, 1e-7f);
    EXPECT_NEAR(r[1], -0.16f, 1e-7f);
    double z[2] = {2, 0}, q[2];
    set.table->ztrsm_olnncopy(1, 1, z, 1, 0, q);
    EXPECT_TRUE(same_bits(q[0], 0.5) && same_bits(q[1], -0.0));
    z[0] = 0;
    set.table->ztrsm_olnncopy(1, 1, z, 1, 0, q);
    EXPECT_TRUE(std::isnan(q[0]) && std::isnan(q[1]));
  }
}


}  // namespace

// ---- The TRSM templates at complex element types --------------------------

namespace ks = tesmira_k_unit_test;
using zelem = ks::cplx_elem<double>;
using cd = std::complex<double>;
using dtri::kPoison;
using dtri::kUnwritten;
using dtri::pack_panel;
using dtri::rng;

namespace {

// Solves with the complex kernels at the double-complex widths (4 rows, 2
// columns) on Gaussian integers with unit-modulus diagonals, so every value
// is exact: X op(A) or op(A) X, op(A) = T or conj(T), must give back X.
template <bool Conj>
void complex_solve(char which) {
  const bool left = which == 'L' || which == 'l';
  const bool forward = which == 'L' || which == 'R';  // LT / RN, else LN / RT
  const i64 N = 9, other = 5, lda = N;
  rng g(which + 13 * Conj);
  // Triangle T (upper for LN and RN, lower for LT and RT), packed by the copy
  // that pairs with the kernel; the other triangle is poison.
  const bool upper = (left && !forward) || (!left && forward);
  std::vector<cd> t(std::size_t(N * N), cd(kPoison, kPoison));
  const cd units[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r < N; ++r)
      if (r == c)
        t[std::size_t(r + c * lda)] = units[g.next() % 4];
      else if ((r < c) == upper)
        t[std::size_t(r + c * lda)] = cd(g.small_int(-2, 2), g.small_int(-2, 2));
  auto op = [&](i64 r, i64 c) {
    if (r != c && (r < c) != upper) return cd(0, 0);
    const cd v = t[std::size_t(r + c * lda)];
    return Conj ? std::conj(v) : v;
  };
  const i64 xm = left ? N : other, xn = left ? other : N;
  std::vector<cd> x(std::size_t(xm * xn)), c(x);
  for (auto& v : x) v = cd(g.small_int(-3, 3), g.small_int(-3, 3));
  for (i64 j = 0; j < xn; ++j)
    for (i64 i = 0; i < xm; ++i) {
      cd s = 0;
      for (i64 l = 0; l < N; ++l)
        s += left ? op(i, l) * x[std::size_t(l + j * xm)] : x[std::size_t(i + l * xm)] * op(l, j);
      c[std::size_t(i + j * xm)] = s;
    }
  const double* src = reinterpret_cast<const double*>(t.data());
  double* cp = reinterpret_cast<double*>(c.data());
  std::vector<double> tri(std::size_t(2 * N * N), kUnwritten);
  auto rhs = [&](i64 w, int u, bool rows_along_width) {
    return pack_panel(w, N, u, [&](i64 j, i64 kk, int q) {
      const cd v = rows_along_width ? c[std::size_t(j + kk * xm)] : c[std::size_t(kk + j * xm)];
      return q ? v.imag() : v.real();
    }, 2);
  };
  if (left) {
    // t copies: width along the rows of T.
    if (upper)
      ks::trsm_utcopy<4, zelem, false>(N, N, src, lda, 0, tri.data());
    else
      ks::trsm_ltcopy<4, zelem, false>(N, N, src, lda, 0, tri.data());
    auto pb = rhs(xn, 2, false);
    if (forward)
      ks::trsm_kernel_LT<zelem, 4, 2, Conj>(N, xn, N, tri.data(), pb.data(), cp, xm, 0);
    else
      ks::trsm_kernel_LN<zelem, 4, 2, Conj>(N, xn, N, tri.data(), pb.data(), cp, xm, 0);
  } else {
    // n copies: width along the columns of T.
    if (upper)
      ks::trsm_uncopy<2, zelem, false>(N, N, src, lda, 0, tri.data());
    else
      ks::trsm_lncopy<2, zelem, false>(N, N, src, lda, 0, tri.data());
    auto pa = rhs(xm, 4, true);
    if (forward)
      ks::trsm_kernel_RN<zelem, 4, 2, Conj>(xm, N, N, pa.data(), tri.data(), cp, xm, 0);
    else
      ks::trsm_kernel_RT<zelem, 4, 2, Conj>(xm, N, N, pa.data(), tri.data(), cp, xm, 0);
  }
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_EQ(c[i], x[i]) << which << (Conj ? " conjugated" : "") << " at " << i;
}

}  // namespace

TEST(CtriTemplates, ComplexSolvesPlainAndConjugated) {
  dtri::table_guard guard;
  for (char which : {'L', 'l', 'R', 'r'}) {
    complex_solve<false>(which);
    complex_solve<true>(which);
  }
}
