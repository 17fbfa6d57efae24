// The complex triangular kernels and copies and the complex matrix copy,
// transpose and add kernels of the HASWELL set and of ZEN's build of it, in
// single and double complex, through the slots of both tables (the TRMM and
// TRSM kernels also those of the SANDYBRIDGE set, 8 x 2 and 1 x 4 tiles, and
// of the NEHALEM set, 2 x 4 and 1 x 4 tiles, and the PRESCOTT set and
// CORE2's and BARCELONA's builds of it, 4 x 2 and 2 x 2 tiles, no fused steps; the TRSM
// kernels also those of the AVX-512 sets; the TRSM kernels that batch their updates, these
// and HASWELL's, against the model subtracting through those tables' own GEMM slots): bit for bit
// against scalar models of their orders (NaN compared as NaN where a value
// is computed), with infinities, NaNs and signed zeros in either part, and
// marker values where nothing may be written or read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tri_kernel_support.h"
#include "support/trsm_tile_model.h"

using tesmira::target_table;
using dtri::i64;
using dtri::panel_of;

namespace {

// ---------------------------------------------------------------- values

template <class T> T marker();
template <> float marker<float>() {
  std::uint32_t b = 0x7fc0beefu;
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}
template <> double marker<double>() { return dtri::kUnwritten; }
// A source place no call may read.
template <class T> T poison() { return T(-marker<T>()); }

template <class T> bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
// Computed values: NaN matches NaN, anything else (the marker too) its
// exact bits.
template <class T> bool same_value(T a, T b) {
  if (same_bits(b, marker<T>())) return same_bits(a, b);
  return (std::isnan(a) && std::isnan(b)) || same_bits(a, b);
}

// Dyadic fractions with now and then an infinity, a NaN or a signed zero.
template <class T> struct values {
  dtri::rng g;
  int special;  // one value in `special` is one of the special ones
  explicit values(std::uint64_t seed, int special_every = 11) : g(seed), special(special_every) {}
  T next() {
    const std::uint64_t r = g.next();
    if (special > 0 && r % std::uint64_t(special) == 0) {
      const T s[] = {T(INFINITY), T(-INFINITY), T(NAN), T(0), T(-0.0)};
      return s[(r >> 8) % 5];
    }
    return T(g.frac() * 4);
  }
  std::vector<T> vec(std::size_t n) {
    std::vector<T> v(n);
    for (auto& x : v) x = next();
    return v;
  }
};

template <class T> T fma_t(T a, T b, T c, bool fused = true) {
  return fused ? std::fma(a, b, c) : c + a * b;
}

template <class T>
::testing::AssertionResult same_arrays(const std::vector<T>& got, const std::vector<T>& want,
                                       bool computed) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(computed ? same_value(got[i], want[i]) : same_bits(got[i], want[i])))
      return ::testing::AssertionFailure()
             << "real " << i << " (element " << i / 2 << (i % 2 ? " im" : " re") << "): got "
             << got[i] << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------ the sets

struct set_case {
  const char* name;
  const target_table* table;
};
const set_case kSets[] = {{"HASWELL", &kolvane_HASWELL}, {"ZEN", &kolvane_ZEN}};

// The sets whose TRMM and TRSM kernels are checked: panel widths (inner MR,
// outer NR) of single and double complex, and whether the TRMM steps fuse.
// BARCELONA's kernels sum in their own order (own): model_trmm's second
// sums and single-complex entries, and the TRSM kernels' own sums
// (support/trsm_tile_model.h, ctrsm_own_order) in place of the GEMM slots.
// HASWELL's TRSM kernels (ZEN's build too) run their GEMM updates on the
// set's engine, several tiles a call (batched), with the slot's results:
// the model subtracts through the table's own GEMM slots for them.
struct kernel_set {
  const char* name;
  const target_table* table;
  int mr[2], nr[2];  // [0] single, [1] double complex
  bool fused;
  bool own = false;
  bool batched = false;
  template <class T> int MR() const { return mr[sizeof(T) == 8]; }
  template <class T> int NR() const { return nr[sizeof(T) == 8]; }
};
const kernel_set kKernelSets[] = {{"HASWELL", &kolvane_HASWELL, {8, 4}, {2, 2}, true, false, true},
                                  {"ZEN", &kolvane_ZEN, {8, 4}, {2, 2}, true, false, true},
                                  {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, {8, 1}, {2, 4}, false},
                                  {"NEHALEM", &kolvane_NEHALEM, {2, 1}, {4, 4}, false},
                                  {"PRESCOTT", &kolvane_PRESCOTT, {4, 2}, {2, 2}, false},
                                  {"CORE2", &kolvane_CORE2, {4, 2}, {2, 2}, false},
                                  {"BARCELONA", &kolvane_BARCELONA, {4, 2}, {2, 2}, false, true}};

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

// The order of the kernels: one depth range per tile, two fused sums per
// element and part, combined once, then alpha in rounded products.
// BARCELONA's (own): rounded products; in its single-complex tiles of one
// column and at most two rows, and in its double-complex 1 x 1 tiles, the
// odd positions of each whole pass of 8 (single) or block of 4 (double)
// into second sums, added to the first after the range; its single-complex
// kernels take B's parts as (re, re) and (-im, im), conjugating A through
// (re, -re) and (im, im), and combine x = P - swap(Q), or P + swap(Q) in
// the conjugating kernels (the same values, other zero signs).
template <class T>
void model_trmm(int v, int MR, int NR, bool fused, i64 m, i64 n, i64 k, T ar, T ai, const T* pa,
                const T* pb, T* c, i64 ldc, i64 off, bool own = false) {
  const bool left = v < 4, lower = v % 2 == 1, conj = (v % 4) >= 2;
  const bool conj_a = conj && left, conj_b = conj && !left;
  for (auto [j0, w] : pieces(n, NR))
    for (auto [i0, h] : pieces(m, MR)) {
      const i64 t = left ? off + i0 : j0 - off;
      const bool from_diagonal = left != lower;
      auto clamp = [&](i64 x) { return x < 0 ? 0 : x > k ? k : x; };
      const i64 lo = from_diagonal ? clamp(t) : 0;
      const i64 hi = from_diagonal ? k : clamp(t + (left ? h : w));
      const bool single = sizeof(T) == 4, entries = own && single;
      const bool split = own && w == 1 && h <= (single ? 2 : 1);
      const i64 block = single ? 8 : 4, full = split ? (hi - lo) / block * block : 0;
      for (i64 u = 0; u < w; ++u)
        for (i64 r = 0; r < h; ++r) {
          T P[2] = {0, 0}, Q[2] = {0, 0}, P2[2] = {0, 0}, Q2[2] = {0, 0};
          for (i64 p = lo; p < hi; ++p) {
            const T* a = pa + 2 * (i0 * k + p * h + r);
            const T* b = pb + 2 * (j0 * k + p * w + u);
            const bool second = p - lo < full && (p - lo) % 2 == 1;
            T* Ps = second ? P2 : P;
            T* Qs = second ? Q2 : Q;
            for (int q = 0; q < 2; ++q) {
              if (entries) {
                const T re = conj_a && q == 1 ? -b[0] : b[0];
                const T im = !conj_a && q == 0 ? -b[1] : b[1];
                Ps[q] = Ps[q] + a[q] * re;
                Qs[q] = Qs[q] + a[q] * im;
              } else {
                Ps[q] = fma_t(conj_a ? -a[q] : a[q], b[0], Ps[q], fused);
                Qs[q] = fma_t(conj_b ? -a[q] : a[q], b[1], Qs[q], fused);
              }
            }
          }
          if (split)
            for (int q = 0; q < 2; ++q) P[q] = P[q] + P2[q], Q[q] = Q[q] + Q2[q];
          T x[2];
          if (entries) {
            x[0] = conj ? P[0] + Q[1] : P[0] - Q[1];
            x[1] = conj ? P[1] + Q[0] : P[1] - Q[0];
          } else if (conj_a) {
            x[0] = Q[1] - P[0];
            x[1] = Q[0] + P[1];
          } else {
            x[0] = P[0] - Q[1];
            x[1] = P[1] + Q[0];
          }
          T* o = c + 2 * (i0 + r + (j0 + u) * ldc);
          o[0] = ar * x[0] - ai * x[1];
          o[1] = ar * x[1] + ai * x[0];
        }
    }
}

struct trmm_shape {
  i64 m, n, k, off;  // off: diag_offset (left variants) or -diag_offset (right)
};

template <class T> void trmm_kernels_match_model(const std::vector<trmm_shape>& shapes) {
  const T alphas[][2] = {{1, 0}, {T(0.75), T(-1.5)}, {0, 0}, {0, 2}};
  int seed = 1;
  for (const auto& set : kKernelSets)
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
          model_trmm<T>(v, set.MR<T>(), set.NR<T>(), set.fused, s.m, s.n, s.k, al[0], al[1], pa.data(), pb.data(), want.data(),
                        ldc, off, set.own);
          ASSERT_TRUE(same_arrays(got, want, true))
              << set.name << " " << kVariant[v] << " m " << s.m << " n " << s.n << " k " << s.k
              << " diag_offset " << off << " alpha (" << al[0] << ", " << al[1] << ")";
        }
}

TEST(HaswellCtri, TrmmKernelsMatchTheirOrder) {
  // Every tile shape, ranges of fewer than 8, exactly 8 or 16 and longer
  // depths, diagonal blocks away from depth 0, and the deepest call; the
  // wider ones give HASWELL's left tiles of three column panels (split in
  // row halves) and the groups of one or two panels after them.
  trmm_kernels_match_model<float>({{15, 3, 15, 0}, {8, 2, 19, 3}, {1, 1, 9, 8}, {13, 4, 29, 16},
                                   {7, 5, 40, 33}, {16, 2, 512, 0}, {6, 3, 224, 218},
                                   {17, 13, 30, 5}, {16, 8, 40, 0}});
  trmm_kernels_match_model<double>({{7, 3, 7, 0}, {4, 2, 13, 8}, {1, 1, 6, 5}, {5, 4, 21, 16},
                                    {6, 5, 31, 24}, {8, 2, 256, 0}, {6, 3, 224, 218},
                                    {9, 13, 25, 4}, {8, 8, 20, 0}});
}

TEST(HaswellCtri, TrmmKernelsEdgeValues) {
  for (const auto& set : kKernelSets) {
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

// A complex GEMM slot of the contract at panel widths (MR, NR): C += alpha *
// op(A) op(B), each element one sum of rounded products.
template <class T, int MR, int NR, char L>
int model_gemm(i64 m, i64 n, i64 k, T ar, T ai, const T* pa, const T* pb, T* c, i64 ldc) {
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      T sr = 0, si = 0;
      for (i64 p = 0; p < k; ++p) {
        const T* a = pa + 2 * dtri::panel_place(m, k, MR, i, p);
        const T* b = pb + 2 * dtri::panel_place(n, k, NR, j, p);
        const T xr = a[0], xi = L == 'l' ? -a[1] : a[1];
        const T yr = b[0], yi = L == 'r' ? -b[1] : b[1];
        sr = sr + (xr * yr - xi * yi);
        si = si + (xr * yi + xi * yr);
      }
      T* o = c + 2 * (i + j * ldc);
      o[0] = o[0] + (ar * sr - ai * si);
      o[1] = o[1] + (ar * si + ai * sr);
    }
  return 0;
}

// The model GEMM slots at a set's widths.
template <class T, int MR, int NR> void install_model_gemm(target_table& table) {
  table.*cx<T>::gemm('n') = &model_gemm<T, MR, NR, 'n'>;
  table.*cx<T>::gemm('l') = &model_gemm<T, MR, NR, 'l'>;
  table.*cx<T>::gemm('r') = &model_gemm<T, MR, NR, 'r'>;
}

template <class T> void trsm_kernels_match_model(const std::vector<trmm_shape>& shapes) {
  for (const auto& set : kKernelSets) {
    // The set's own kernels over a copy of its table whose GEMM slots are
    // the model (a batched set's: its own slots).
    target_table table = *set.table;
    const int MR = set.MR<T>(), NR = set.NR<T>();
    if (set.batched)
      ;
    else if (MR == 8 && NR == 2)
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
    // The kernels and the model (support/trsm_tile_model.h) subtract
    // through the copy's model GEMM slots.
    std::vector<tesmira_test::ctrsm_shape> cs;
    for (const auto& s : shapes) cs.push_back({s.m, s.n, s.k, s.off});
    // BARCELONA's sum themselves: the single-complex split tiles up to two
    // rows in passes of 8, the double-complex 1 x 1 tile in blocks of 4.
    const tesmira_test::ctrsm_own_order own = sizeof(T) == 4
                                                  ? tesmira_test::ctrsm_own_order{2, 8, false, true}
                                                  : tesmira_test::ctrsm_own_order{1, 4, true, false};
    tesmira_test::check_ctrsm_table<T>(set.name, table, MR, NR, cs, set.own ? &own : nullptr);
  }
}

TEST(HaswellCtri, TrsmKernelsMatchTheirOrder) {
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

// The AVX-512 sets' TRSM kernels: HASWELL's, but the left kernels update
// up to six column groups a call of the set's own GEMM engine and solve
// their full tiles together in registers, the right ones all full row tiles
// of a column group, four a call, which must give what the table's GEMM
// slot gives each tile: the model here subtracts through the table's own
// slots, one tile at a time, and solves each tile as tri_solve does (the
// right kernels solve full tiles in registers). Full batches of six,
// shorter ones of one to five, passes of four row tiles with one to three
// left over, column and row tails, solved steps before and after the
// diagonal block.
TEST(Avx512Ctri, BatchedTrsmKernelsGiveTheSlotsResults) {
  if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl")))
    GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  const std::vector<tesmira_test::ctrsm_shape> cs = {
      {19, 13, 27, 3}, {8, 30, 30, 0},  {25, 9, 40, 8},  {11, 13, 17, 2},
      {13, 17, 30, 9}, {77, 7, 90, 3}, {50, 9, 80, 25}, {56, 4, 60, 0},
      {24, 10, 33, 5}, {21, 3, 21, 0}};
  for (const auto& [name, t] : {std::pair{"SKYLAKEX", &kolvane_SKYLAKEX},
                                std::pair{"COOPERLAKE", &kolvane_COOPERLAKE}}) {
    target_table table = *t;
    tesmira_test::check_ctrsm_table<float>(name, table, 8, 2, cs);
    tesmira_test::check_ctrsm_table<double>(name, table, 4, 2, cs);
  }
}

TEST(HaswellCtri, TrsmUnitDiagonalMultipliesInfinity) {
  // (1, 0) times (1, inf): 0 * inf reaches the real part. The right-hand
  // side stands in C and in the panel of the unknowns (the sets read it
  // from one or the other).
  for (const auto& set : kKernelSets) {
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
  for (const auto& set : kSets)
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
template <class T> void trmm_copies_match_model(int M, const std::vector<copy_case>& cases) {
  each_copy(cases, [&](const set_case& set, int outer, int upper, int trans, int unit,
                      const copy_case& e) {
              const int W = outer ? 2 : M;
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

TEST(HaswellCtri, TrmmCopiesMatchTheElementRule) {
  // Panel widths and tails, short last blocks (diagonal ones too), windows
  // beside the diagonal and wholly on its zero side; pos_k - pos_w a
  // multiple of 8 (so of 2 as well).
  const std::vector<copy_case> cases = {{8, 8, 4, 4},   {5, 5, 0, 0},  {11, 15, 0, 0},
                                        {1, 3, 6, 6},   {17, 7, 0, 8}, {9, 16, 8, 0},
                                        {4, 3, 16, 0},  {0, 3, 0, 0},  {3, 0, 0, 0}};
  trmm_copies_match_model<float>(8, cases);
  trmm_copies_match_model<double>(4, cases);
}

// TRSM copies: element (k step kk, width index j) of the block at a; the
// diagonal at kk - j = diag_offset holds (1, 0) or the reciprocal, the
// stored side is copied, the other side is left alone.
template <class T> void trsm_copies_match_model(int M, const std::vector<copy_case>& cases) {
  each_copy(cases, [&](const set_case& set, int outer, int upper, int trans, int unit,
                      const copy_case& e) {
              const int W = outer ? 2 : M;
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

TEST(HaswellCtri, TrsmCopiesMatchTheElementRule) {
  // diag_offset 0, a multiple of 8 (the drivers' row blocks), and 3 (the
  // element rule holds for any offset); every panel and depth tail.
  const std::vector<copy_case> cases = {{8, 8, 0, 0},   {15, 15, 0, 0}, {6, 6, 0, 0},
                                        {7, 4, 0, 0},   {8, 4, 0, 4},   {20, 9, 0, 8},
                                        {11, 5, 0, 3},  {3, 1, 0, 2},   {0, 2, 0, 0}};
  trsm_copies_match_model<float>(8, cases);
  trsm_copies_match_model<double>(4, cases);
}

TEST(HaswellCtri, TrsmCopyReciprocals) {
  for (const auto& set : kSets) {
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


// ------------------------------------------- matrix copy, add, packing

using tesmira::tf_comatcopy;
using tesmira::tf_cimatcopy;

// The copy slots by [row][trans][conj].
#define TT_MAT_SLOTS(p)                                                            \
  static constexpr tf_comatcopy<real>* target_table::*out[2][2][2] = {            \
      {{&target_table::p##omatcopy_k_cn, &target_table::p##omatcopy_k_cnc},        \
       {&target_table::p##omatcopy_k_ct, &target_table::p##omatcopy_k_ctc}},       \
      {{&target_table::p##omatcopy_k_rn, &target_table::p##omatcopy_k_rnc},        \
       {&target_table::p##omatcopy_k_rt, &target_table::p##omatcopy_k_rtc}}};      \
  static constexpr tf_cimatcopy<real>* target_table::*in[2][2][2] = {             \
      {{&target_table::p##imatcopy_k_cn, &target_table::p##imatcopy_k_cnc},        \
       {&target_table::p##imatcopy_k_ct, &target_table::p##imatcopy_k_ctc}},       \
      {{&target_table::p##imatcopy_k_rn, &target_table::p##imatcopy_k_rnc},        \
       {&target_table::p##imatcopy_k_rt, &target_table::p##imatcopy_k_rtc}}};
template <class T> struct mats;
template <> struct mats<float> {
  using real = float;
  TT_MAT_SLOTS(c)
};
template <> struct mats<double> {
  using real = double;
  TT_MAT_SLOTS(z)
};
#undef TT_MAT_SLOTS

// alpha z or alpha conj(z), each product rounded on its own.
template <class T> void model_scale(const T* al, bool conj, const T* z, T* d) {
  const T re = z[0], im = z[1];
  if (conj) {
    d[0] = al[0] * re + al[1] * im;
    d[1] = al[1] * re - al[0] * im;
  } else {
    d[0] = al[0] * re - al[1] * im;
    d[1] = al[0] * im + al[1] * re;
  }
}

template <class T> void matrix_copies_match_model() {
  const T alphas[][2] = {{1, 0}, {0, 0}, {T(0.5), T(-2)}, {T(-1.25), 0}};
  const i64 shapes[][2] = {{1, 1}, {2, 3}, {5, 4}, {4, 4}};
  for (const auto& set : kSets)
    for (int row = 0; row < 2; ++row)
      for (int tr = 0; tr < 2; ++tr)
        for (int cj = 0; cj < 2; ++cj)
          for (const auto& al : alphas)
            for (const auto& sh : shapes) {
              const i64 rows = sh[0], cols = sh[1];
              // Lines of A (columns, or rows in row-major order) and of B.
              const i64 la = row ? rows : cols, na = row ? cols : rows;
              const i64 lb = tr ? na : la, nb = tr ? la : na;
              const i64 lda = na + 2, ldb = nb + 1;
              values<T> g(std::uint64_t(rows * 7 + cols + 50 * row + 100 * tr + 200 * cj), 5);
              const auto a = g.vec(std::size_t(2 * lda * la));
              std::vector<T> got(std::size_t(2 * ldb * lb), marker<T>()), want(got);
              for (i64 l = 0; l < la; ++l)
                for (i64 x = 0; x < na; ++x)
                  model_scale(al, cj != 0, a.data() + 2 * (x + l * lda),
                              want.data() + 2 * (tr ? l + x * ldb : x + l * ldb));
              (set.table->*mats<T>::out[row][tr][cj])(rows, cols, al[0], al[1], a.data(), lda,
                                                       got.data(), ldb);
              const std::string where = std::string(set.name) + (row ? " r" : " c") +
                                        (tr ? "t" : "n") + (cj ? "c " : " ") +
                                        std::to_string(rows) + "x" + std::to_string(cols) +
                                        " alpha (" + std::to_string(al[0]) + ", " +
                                        std::to_string(al[1]) + ")";
              ASSERT_TRUE(same_arrays(got, want, true)) << where << " out of place";
              // In place: the same values in A's own places (a transposition
              // only for a square matrix, anything else left as it is); the
              // column-major form without conjugation leaves A alone for
              // alpha (1, 0).
              auto ip = a;
              std::vector<T> ipwant = a;
              const bool skip = (tr && rows != cols) || (!row && !tr && !cj && al[0] == 1 && al[1] == 0);
              if (!skip)
                for (i64 l = 0; l < la; ++l)
                  for (i64 x = 0; x < na; ++x)
                    model_scale(al, cj != 0, a.data() + 2 * (x + l * lda),
                                ipwant.data() + 2 * (tr ? l + x * lda : x + l * lda));
              (set.table->*mats<T>::in[row][tr][cj])(rows, cols, al[0], al[1], ip.data(), lda);
              ASSERT_TRUE(same_arrays(ip, ipwant, true)) << where << " in place";
            }
}

TEST(HaswellCtri, MatrixCopiesMatchTheirFormulas) {
  matrix_copies_match_model<float>();
  matrix_copies_match_model<double>();
  // (1, inf) times (1, 0): only the column-major copy without conjugation
  // skips the product.
  double z[2] = {1, INFINITY};
  kolvane_HASWELL.zimatcopy_k_cn(1, 1, 1.0, 0.0, z, 1);
  EXPECT_TRUE(z[0] == 1 && z[1] == INFINITY);
  kolvane_HASWELL.zimatcopy_k_rn(1, 1, 1.0, 0.0, z, 1);
  EXPECT_TRUE(std::isnan(z[0]) && z[1] == INFINITY);
}

// The add kernel's slot calls: with alpha zero only scal (never reading
// A), else one axpby a column, each on a column of C with increment 1.
struct slot_call {
  char slot;
  i64 n;
  double ar, ai, br, bi;
  const void *x, *y;
  i64 incx, incy;
};
std::vector<slot_call> calls;
template <class T>
int record_scal(i64 n, i64, i64, T br, T bi, T* y, i64 incy, T*, i64, T*, i64 flag, T*) {
  calls.push_back({'s', n, 0, 0, double(br), double(bi), nullptr, y, flag, incy});
  return 0;
}
template <class T>
int record_axpby(i64 n, T ar, T ai, const T* x, i64 incx, T br, T bi, T* y, i64 incy) {
  calls.push_back({'a', n, double(ar), double(ai), double(br), double(bi), x, y, incx, incy});
  return 0;
}

template <class T, class S, class A, class G>
void geadd_calls(S target_table::*scal, A target_table::*axpby, G target_table::*geadd) {
  for (const auto& set : kSets) {
    target_table table = *set.table;
    table.*scal = &record_scal<T>;
    table.*axpby = &record_axpby<T>;
    target_table* saved = kolvane;
    kolvane = &table;
    const i64 m = 3, n = 4, lda = 5, ldc = 6;
    std::vector<T> a(std::size_t(2 * lda * n)), c(std::size_t(2 * ldc * n));
    for (double ar : {0.0, -0.0, 2.0}) {
      calls.clear();
      (table.*geadd)(m, n, T(ar), T(0), a.data(), lda, T(3), T(-1), c.data(), ldc);
      ASSERT_EQ(calls.size(), std::size_t(n)) << set.name;
      for (i64 j = 0; j < n; ++j) {
        const slot_call& k = calls[std::size_t(j)];
        EXPECT_EQ(k.slot, ar == 0 ? 's' : 'a') << set.name;
        EXPECT_TRUE(k.n == m && k.y == c.data() + 2 * j * ldc && k.incy == 1 && k.br == 3 &&
                    k.bi == -1);
        if (ar == 0)
          EXPECT_EQ(k.incx, 0) << "scal_flag";
        else
          EXPECT_TRUE(k.x == a.data() + 2 * j * lda && k.incx == 1 && k.ar == ar && k.ai == 0);
      }
    }
    calls.clear();
    (table.*geadd)(0, n, T(1), T(0), a.data(), lda, T(1), T(0), c.data(), ldc);
    (table.*geadd)(m, 0, T(1), T(0), a.data(), lda, T(1), T(0), c.data(), ldc);
    EXPECT_TRUE(calls.empty());
    kolvane = saved;
  }
}

TEST(HaswellCtri, MatrixAddCallsScalOrAxpbyPerColumn) {
  geadd_calls<float>(&target_table::cscal_k, &target_table::caxpby_k, &target_table::cgeadd_k);
  geadd_calls<double>(&target_table::zscal_k, &target_table::zaxpby_k, &target_table::zgeadd_k);
}

// The negating copy: lines of n elements packed across in panels of W
// (then the tails), every part's sign bit flipped; the row-interchange
// copy: rows k1..k2 after the interchanges, two columns at a time.
template <class T>
void packing_copies(tesmira::tf_gcopy<T>* neg, tesmira::tf_laswp<T>* laswp,
                    int W, i64 n, const char* name) {
  const i64 m = 3, lda = n + 2;
  values<T> g(std::uint64_t(W + n), 4);
  const auto a = g.vec(std::size_t(2 * lda * m));
  std::vector<T> got(std::size_t(2 * m * n + 6), marker<T>()), want(got);
  for (i64 e = 0; e < n; ++e) {
    i64 s, w;
    panel_of(n, W, e, &s, &w);
    for (i64 k = 0; k < m; ++k)
      for (int q = 0; q < 2; ++q)
        want[std::size_t(2 * (s * m + k * w + (e - s)) + q)] = -a[std::size_t(2 * (e + k * lda) + q)];
  }
  neg(m, n, a.data(), lda, got.data());
  EXPECT_TRUE(same_arrays(got, want, false)) << name << " neg_tcopy";

  // Five rows, five columns; pivots as a factorization makes them.
  const i64 rows = 5, cols = 5, ld = 6;
  std::vector<T> A(std::size_t(2 * ld * cols));
  for (std::size_t i = 0; i < A.size(); ++i) A[i] = g.next();
  for (auto [k1, k2, piv] : std::vector<std::tuple<i64, i64, std::vector<int>>>{
           {1, 4, {2, 3, 4, 4, 5}}, {1, 2, {5, 4, 3, 4, 5}}, {2, 5, {1, 5, 3, 5, 5}}, {3, 2, {3, 3, 3, 4, 5}}}) {
    auto B = A, ref = A;
    for (i64 r = k1; r <= k2; ++r)
      for (i64 c = 0; c < cols; ++c)
        for (int q = 0; q < 2; ++q)
          std::swap(ref[std::size_t(2 * (r - 1 + c * ld) + q)],
                    ref[std::size_t(2 * (piv[std::size_t(r - 1)] - 1 + c * ld) + q)]);
    const i64 len = k2 - k1 + 1;
    std::vector<T> buf(std::size_t(2 * rows * cols + 4), marker<T>()), bwant(buf);
    for (i64 c = 0; c < cols; ++c)
      for (i64 r = k1; r <= k2; ++r) {
        const i64 pair = c / 2 * 2, w = cols - pair >= 2 ? 2 : 1;
        for (int q = 0; q < 2; ++q)
          bwant[std::size_t(2 * (pair * len + (r - k1) * w + (c - pair)) + q)] =
              ref[std::size_t(2 * (r - 1 + c * ld) + q)];
      }
    laswp(cols, k1, k2, B.data(), ld, piv.data(), buf.data());
    EXPECT_TRUE(same_arrays(buf, bwant, false)) << name << " laswp_ncopy k1 " << k1 << " k2 " << k2;
    for (i64 c = 0; c < cols; ++c)
      for (i64 r = 1; r <= rows; ++r)
        if (r < k1 || r > k2)
          for (int q = 0; q < 2; ++q)
            EXPECT_TRUE(same_bits(B[std::size_t(2 * (r - 1 + c * ld) + q)],
                                  ref[std::size_t(2 * (r - 1 + c * ld) + q)]))
                << name << " row " << r << " outside the range";
  }
}

TEST(HaswellCtri, NegatingAndRowInterchangeCopies) {
  for (const auto& set : kSets) {
    packing_copies<float>(set.table->cneg_tcopy, set.table->claswp_ncopy, 8, 15, set.name);
    packing_copies<double>(set.table->zneg_tcopy, set.table->zlaswp_ncopy, 4, 7, set.name);
  }
}

}  // namespace
