// Level-1 kernels of every table whose results are plainly fixed by the
// operation: the float dot product in double (dsdot_k, and its export
// sdsdot_k_<target>) against the model of each table's order and on values
// whose float products lose bits, through the kernels and the entry points;
// and the index and value searches on data with NaN, in all four
// precisions, against the rule of the reference search (the first element
// is the extreme to beat, only a strictly greater (smaller) value replaces
// it, so a NaN first element stays and a later NaN never wins), at lengths
// and alignments that reach every vector path and tail; the FMA4 tables'
// complex axpy and dot against the models of their orders across the ends
// of their vector parts. A table's row runs where this build runs the table
// (support/table_runs.h, rows_run_here): in the emulation build's own tests
// only the tables the production build leaves to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "include/public/cblas.h"
#include "runtime/target_table.h"
#include "support/l1_models.h"
#include "support/table_runs.h"
#include "unit/kernel_cplx_vectors.h"

namespace {

using i64 = std::int64_t;
using dsdot_fn = double (*)(i64, const float*, i64, const float*, i64);

// X(table, instruction class (1: AVX-512, 2: FMA4, 0: the others), double
// lanes of its dsdot order (0: groups of four))
#define TT_L1_TABLES(X)                                                                    \
  X(PRESCOTT, 0, 0) X(CORE2, 0, 0) X(NEHALEM, 0, 2) X(BARCELONA, 0, 0) X(SANDYBRIDGE, 0, 4) \
  X(BULLDOZER, 2, 2) X(PILEDRIVER, 2, 2) X(STEAMROLLER, 2, 2) X(EXCAVATOR, 2, 2)           \
  X(HASWELL, 0, 4) X(ZEN, 0, 4) X(SKYLAKEX, 1, 4) X(COOPERLAKE, 1, 4)                       \
  X(SAPPHIRERAPIDS, 1, 4)

}  // namespace

#define TT_DECLARE_SDSDOT(T, isa, w) \
  extern "C" double sdsdot_k_##T(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
TT_L1_TABLES(TT_DECLARE_SDSDOT)

extern "C" {
int isamax_(const int*, const float*, const int*);
int idamax_(const int*, const double*, const int*);
int icamax_(const int*, const void*, const int*);
int izamax_(const int*, const void*, const int*);
}

namespace {

struct table_row {
  const char* name;
  tesmira::target_table* t;
  tesmira::target_id target;
  int isa;
  int dsdot_w;
  dsdot_fn sdsdot;
};

#define TT_ROW(T, isa, w) {#T, &kolvane_##T, tesmira::target_##T, isa, w, &sdsdot_k_##T},
const table_row kRows[] = {TT_L1_TABLES(TT_ROW)};

bool runs_here(const table_row& r) { return table_runs::rows_run_here(r.target); }

// kolvane points at the table while alive.
struct installed {
  tesmira::target_table* saved = kolvane;
  explicit installed(tesmira::target_table* t) { kolvane = t; }
  ~installed() { kolvane = saved; }
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct lcg32 {
  std::uint64_t s;
  explicit lcg32(std::uint64_t seed) : s(seed * 2862933555777941757ull + 3037000493ull) {}
  unsigned next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned(s >> 33);
  }
  int below(int k) { return int(next() % unsigned(k)); }
  // Values of many magnitudes and both signs, so that float sums round.
  float value() { return std::ldexp(float(int(next() % 2001) - 1000) / 997.0f, below(21) - 10); }
};

std::vector<i64> path_lengths() {
  std::vector<i64> n;
  for (i64 k = 0; k <= 41; ++k) n.push_back(k);
  for (i64 k : {47, 48, 49, 63, 64, 65, 100, 127, 128, 129, 257}) n.push_back(k);
  return n;
}

// ---- dsdot ------------------------------------------------------------------

TEST(L1Tables, DsdotFollowsItsDoubleOrderOnEveryTable) {
  int ran = 0;
  lcg32 r(3);
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    for (i64 n : path_lengths())
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}, {0, 1}}) {
        std::vector<float> x(std::max<i64>(1, n * ix + 1)), y(std::max<i64>(1, n * iy + 1));
        for (float& v : x) v = r.value();
        for (float& v : y) v = r.value();
        const double want = tesmira_test::dsdot_model(row.dsdot_w, n, x.data(), ix, y.data(), iy);
        const double got = row.t->dsdot_k(n, x.data(), ix, y.data(), iy);
        ASSERT_TRUE(same_bits(got, want)) << "n " << n << " inc " << ix << "," << iy << ": " << got
                                          << " model " << want;
        ASSERT_TRUE(same_bits(row.sdsdot(n, x.data(), ix, y.data(), iy), got)) << "sdsdot_k n " << n;
      }
  }
  SKIP_IF_NONE_RAN(ran);
}

// x = y = 1 + 2^-12: each product 1 + 2^-11 + 2^-24 needs 25 bits (float
// keeps 24), and every sum of them up to n = 2^9 is exact in double, so the
// result is n times the product whatever the order: a product or a partial
// sum kept in float shows.
TEST(L1Tables, DsdotKeepsEveryProductBitOnEveryTable) {
  int ran = 0;
  const float a = 1.0f + std::ldexp(1.0f, -12);
  const double p = double(a) * double(a);
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    for (i64 n : path_lengths()) {
      const std::vector<float> x(std::max<i64>(1, 3 * n), a);
      EXPECT_EQ(row.t->dsdot_k(n, x.data(), 1, x.data(), 1), double(n) * p) << "n " << n;
      EXPECT_EQ(row.t->dsdot_k(n, x.data(), 3, x.data(), 2), double(n) * p) << "n " << n;
      EXPECT_EQ(row.sdsdot(n, x.data(), 1, x.data(), 1), double(n) * p) << "n " << n;
    }
    // The entry points: the double sum, and sb added in double and rounded
    // once (33.0161171, where a float block sum gives 33.0161133).
    installed on(row.t);
    const std::vector<float> x(40, a);
    EXPECT_EQ(cblas_dsdot(32, x.data(), 1, x.data(), 1), 32.015626907348633);
    EXPECT_EQ(cblas_dsdot(32, x.data(), -1, x.data(), 1), 32.015626907348633);
    EXPECT_EQ(cblas_sdsdot(33, 0.0f, x.data(), 1, x.data(), 1), float(33.0 * p));
    EXPECT_EQ(cblas_sdsdot(33, 0.0f, x.data(), 1, x.data(), 1), 33.0161171f);
    EXPECT_EQ(cblas_sdsdot(40, 0.25f, x.data(), 1, x.data(), 1), float(0.25 + 40.0 * p));
  }
  SKIP_IF_NONE_RAN(ran);
}

// ---- searches ---------------------------------------------------------------

// The searches of one precision on a table: index and value kernels of the
// magnitudes and, for real data, of the values.
template <class T, bool Complex> struct search_set {
  using ifn = i64 (*)(i64, const T*, i64);
  using vfn = T (*)(i64, const T*, i64);
  struct kernel {
    const char* name;
    ifn index;
    vfn value;
    bool max, abs;
  };
  static std::vector<kernel> of(const tesmira::target_table& t) {
    if constexpr (Complex) {
      if constexpr (sizeof(T) == 4)
        return {{"icamax", t.icamax_k, t.camax_k, true, true}, {"icamin", t.icamin_k, t.camin_k, false, true}};
      else
        return {{"izamax", t.izamax_k, t.zamax_k, true, true}, {"izamin", t.izamin_k, t.zamin_k, false, true}};
    } else if constexpr (sizeof(T) == 4) {
      return {{"isamax", t.isamax_k, t.samax_k, true, true}, {"isamin", t.isamin_k, t.samin_k, false, true},
              {"ismax", t.ismax_k, t.smax_k, true, false}, {"ismin", t.ismin_k, t.smin_k, false, false}};
    } else {
      return {{"idamax", t.idamax_k, t.damax_k, true, true}, {"idamin", t.idamin_k, t.damin_k, false, true},
              {"idmax", t.idmax_k, t.dmax_k, true, false}, {"idmin", t.idmin_k, t.dmin_k, false, false}};
    }
  }
};

// The compared quantity of element i: the value, |x|, or |re| + |im|.
template <class T, bool Complex> T key(const T* x, i64 i, i64 inc, bool abs) {
  if (Complex) return std::fabs(x[2 * i * inc]) + std::fabs(x[2 * i * inc + 1]);
  return abs ? std::fabs(x[i * inc]) : x[i * inc];
}

// The reference rule: position 1 holds the extreme, and only a strictly
// greater (smaller) later one replaces it.
template <class T, bool Complex> i64 reference_index(i64 n, const T* x, i64 inc, bool max, bool abs) {
  T e = key<T, Complex>(x, 0, inc, abs);
  i64 at = 1;
  for (i64 i = 1; i < n; ++i) {
    const T v = key<T, Complex>(x, i, inc, abs);
    if (max ? v > e : v < e) e = v, at = i + 1;
  }
  return at;
}

enum class nan_kind { example, scattered, first, all, all_but_one, none };

// Fills the n elements (real or complex parts) of a strided vector.
template <class T, bool Complex>
void fill(std::vector<T>& buf, T* x, i64 n, i64 inc, nan_kind kind, lcg32& r) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const int parts = Complex ? 2 : 1;
  for (T& v : buf) v = T(-77.0);  // outside the elements: never a result
  auto at = [&](i64 i, int part) -> T& { return x[(i * inc) * parts + part]; };
  // Few distinct values, so that ties are common.
  for (i64 i = 0; i < n; ++i)
    for (int c = 0; c < parts; ++c) at(i, c) = T(r.below(9) - 4) / T(4);
  auto set_nan = [&](i64 i) { at(i, Complex ? r.below(2) : 0) = nan; };
  switch (kind) {
    case nan_kind::example: {  // {0.1, NaN, 7, 0.2, ...}
      const T head[4] = {T(0.1), nan, T(7), T(0.2)};
      for (i64 i = 0; i < n && i < 4; ++i) at(i, 0) = head[i];
      break;
    }
    case nan_kind::scattered:
      for (int k = 0; k < 1 + r.below(4); ++k) set_nan(r.below(int(n)));
      break;
    case nan_kind::first:
      set_nan(0);
      break;
    case nan_kind::all:
      for (i64 i = 0; i < n; ++i) set_nan(i);
      break;
    case nan_kind::all_but_one: {
      const i64 keep = r.below(int(n));
      for (i64 i = 0; i < n; ++i)
        if (i != keep) set_nan(i);
      break;
    }
    case nan_kind::none:
      break;
  }
}

template <class T, bool Complex> void searches_follow_the_reference(const table_row& row) {
  const std::vector<i64> lengths = path_lengths();
  lcg32 r(17);
  for (const auto& k : search_set<T, Complex>::of(*row.t))
    for (i64 n : lengths) {
      if (n == 0) continue;
      for (i64 inc : {1, 2, 3})
        for (int offset : {0, 1, 2, 3})  // element offsets: every alignment path
          for (nan_kind kind : {nan_kind::example, nan_kind::scattered, nan_kind::first, nan_kind::all,
                                nan_kind::all_but_one, nan_kind::none})
            for (int rep = 0; rep < (kind == nan_kind::scattered ? 3 : 1); ++rep) {
              const int parts = Complex ? 2 : 1;
              std::vector<T> buf(std::size_t((n * inc + offset + 4) * parts));
              T* x = buf.data() + offset * parts;
              fill<T, Complex>(buf, x, n, inc, kind, r);
              const i64 want = reference_index<T, Complex>(n, x, inc, k.max, k.abs);
              const i64 got = k.index(n, x, inc);
              ASSERT_EQ(got, want) << k.name << " n " << n << " inc " << inc << " offset " << offset
                                   << " data " << int(kind);
              // The value search gives the extreme's value (the NaN when
              // the first element is one).
              const T v = k.value(n, x, inc), e = key<T, Complex>(x, want - 1, inc, k.abs);
              ASSERT_TRUE(v == e || (std::isnan(v) && std::isnan(e)))
                  << k.name << " value " << v << " want " << e << " n " << n << " inc " << inc
                  << " offset " << offset << " data " << int(kind);
            }
    }
}

TEST(L1Tables, SearchesGiveTheReferenceIndexWithNaNOnEveryTable) {
  int ran = 0;
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    searches_follow_the_reference<float, false>(row);
    searches_follow_the_reference<double, false>(row);
    searches_follow_the_reference<float, true>(row);
    searches_follow_the_reference<double, true>(row);
  }
  SKIP_IF_NONE_RAN(ran);
}

// The worked cases through the Fortran-style entry points.
TEST(L1Tables, IamaxEntryPointsSkipNaNOnEveryTable) {
  int ran = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    installed on(row.t);
    const int one = 1;
    for (int n : {3, 4, 5, 8, 9, 16, 17, 33}) {
      std::vector<double> d(2 * n, 0.2);
      d[0] = 0.1, d[1] = nan, d[2] = 7;
      std::vector<float> s(d.begin(), d.end());
      EXPECT_EQ(idamax_(&n, d.data(), &one), 3) << "n " << n;
      EXPECT_EQ(isamax_(&n, s.data(), &one), 3) << "n " << n;
      // As complex data: (0.1, NaN), (7, 0.2), ...: the NaN pair is first.
      EXPECT_EQ(izamax_(&n, d.data(), &one), 1) << "n " << n;
      EXPECT_EQ(icamax_(&n, s.data(), &one), 1) << "n " << n;
      std::vector<double> dc(2 * n, 0.2);
      dc[0] = 0.1, dc[2] = nan, dc[4] = 7;
      std::vector<float> sc(dc.begin(), dc.end());
      EXPECT_EQ(izamax_(&n, dc.data(), &one), 3) << "n " << n;
      EXPECT_EQ(icamax_(&n, sc.data(), &one), 3) << "n " << n;
      std::vector<double> all(2 * n, nan);
      std::vector<float> alls(all.begin(), all.end());
      EXPECT_EQ(idamax_(&n, all.data(), &one), 1) << "n " << n;
      EXPECT_EQ(isamax_(&n, alls.data(), &one), 1) << "n " << n;
      EXPECT_EQ(izamax_(&n, all.data(), &one), 1) << "n " << n;
      EXPECT_EQ(icamax_(&n, alls.data(), &one), 1) << "n " << n;
    }
  }
  SKIP_IF_NONE_RAN(ran);
}

// ---- complex axpy and dot of the FMA4 tables -----------------------------------

// The FMA4 tables run the complex axpy and dot on 128-bit vectors over the
// first ma*floor(n/ma) (axpy) and md*floor(n/md) (dot) elements of
// unit-stride calls, the rest by element (the models of
// unit/kernel_cplx_vectors.h at 16 bytes a register): axpy with two fused
// steps a part, the rest with products rounded apart; dot on four vectors a
// step into four straight and four cross accumulators, the rest adding
// rounded products; the real part formed once more (re + im*0.0) where
// real_once says, which the overflowing cases of check_dot_real_part show.
template <class T, class Axpy, class Dot>
void axpy_dot_follow(const char* name, Axpy axpy, Axpy axpyc, Dot dotu, Dot dotc, i64 ma, i64 md,
                     bool real_once) {
  constexpr int w = 16 / int(sizeof(T));
  const T ar = T(0.7109375) + T(1) / T(3), ai = T(-1.25) - T(1) / T(7);
  for (i64 n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 65})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}})
      for (bool conj : {false, true}) {
        dl::cplx_vec<T> x(n, ix), y(n, iy), wx(n, ix), wy(n, iy);
        dl::rng r(unsigned(n * 7 + ix)), rw(unsigned(n * 7 + ix));
        x.fill(r), y.fill(r), wx.fill(rw), wy.fill(rw);
        (conj ? axpyc : axpy)(n, 0, 0, ar, ai, x.ptr(), ix, y.ptr(), iy, nullptr, 0, nullptr);
        dl::cmodel::axpy<T>(conj, ix == 1 && iy == 1, n, ar, ai, wx, wy, true, w, ma);
        const auto got = y.values(), want_y = wy.values();
        ASSERT_TRUE(std::memcmp(got.data(), want_y.data(), got.size() * sizeof(T)) == 0 &&
                    y.canaries_intact())
            << (conj ? "axpyc" : "axpy") << " n " << n << " incx " << ix << " incy " << iy;
        const auto d = (conj ? dotc : dotu)(n, x.ptr(), ix, wy.ptr(), iy);
        auto want = dl::cmodel::dot<T>(conj, n, x.ptr(), ix, wy.ptr(), iy, true, w, md);
        if (real_once) want = dl::cmodel::real_once_more(want);
        ASSERT_TRUE(std::memcmp(&d.re, &want.first, sizeof(T)) == 0 &&
                    std::memcmp(&d.im, &want.second, sizeof(T)) == 0)
            << (conj ? "dotc" : "dotu") << " n " << n << " incx " << ix << " incy " << iy;
      }
  dl::cmodel::check_dot_real_part<T>(name, dotu, dotc, real_once);
}

// The FMA4 tables whose double dots form the real part once more (every
// FMA4 table's single dots do; EXCAVATOR's own double dots and PILEDRIVER's
// leave it as summed).
bool z_dot_real_once(const tesmira::target_table* t) {
  return t == &kolvane_BULLDOZER || t == &kolvane_STEAMROLLER;
}

TEST(L1Tables, Fma4ComplexAxpyAndDotEndTheirVectorsAtTheirMultiples) {
  int ran = 0;
  for (const table_row& row : kRows) {
    if (row.isa != 2 || !runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    const tesmira::target_table& t = *row.t;
    axpy_dot_follow<float>(row.name, t.caxpy_k, t.caxpyc_k, t.cdotu_k, t.cdotc_k, 32, 16, true);
    axpy_dot_follow<double>(row.name, t.zaxpy_k, t.zaxpyc_k, t.zdotu_k, t.zdotc_k, 16, 8,
                            z_dot_real_once(row.t));
  }
  SKIP_IF_NONE_RAN(ran);
}

// ---- complex scal with infinite and NaN parts --------------------------------

// One case: alpha on an element, and what the element becomes among the
// first e*floor(n/e) at unit stride (the vectors' part, e = 16 unless
// given), after them, and at another stride.
struct scal_case {
  double ar, ai, re, im;
  double head[2], tail[2], strided[2];
};

template <class T, class Fn>
void scal_follows(const char* name, Fn scal, const scal_case& c, i64 e = 16) {
  SCOPED_TRACE(testing::Message() << name << " alpha (" << c.ar << ", " << c.ai << ") on (" << c.re
                                  << ", " << c.im << ")");
  auto same = [](T got, double want) {
    return std::isnan(want) ? std::isnan(got) : (got == T(want) && std::signbit(got) == std::signbit(want));
  };
  for (i64 n : {8, 15, 16, 17, 24, 31, 32, 40, 47})
    for (i64 inc : {1, 2}) {
      std::vector<T> x(std::size_t(2 * n * inc + 2), T(5));
      for (i64 i = 0; i < n; ++i) x[2 * i * inc] = T(c.re), x[2 * i * inc + 1] = T(c.im);
      scal(n, 0, 0, T(c.ar), T(c.ai), x.data(), inc, nullptr, 0, nullptr, 0, nullptr);
      for (i64 i = 0; i < n; ++i) {
        const double* want = inc != 1 ? c.strided : i < n / e * e ? c.head : c.tail;
        ASSERT_TRUE(same(x[2 * i * inc], want[0]) && same(x[2 * i * inc + 1], want[1]))
            << "n " << n << " inc " << inc << " element " << i << ": (" << x[2 * i * inc] << ", "
            << x[2 * i * inc + 1] << ") want (" << want[0] << ", " << want[1] << ")";
      }
      // Nothing past the vector is written.
      ASSERT_EQ(x.back(), T(5));
    }
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// SANDYBRIDGE, BULLDOZER and PILEDRIVER single complex: the vectors take
// the first 16*floor(n/16) elements without tests (the full product when
// ar is not zero, 0 -/+ swap(x)*ai when only ai is not zero), the rest and
// other strides the element rules.
const scal_case kCscalCases[] = {
    {2, 0, 1, kInf, {kNaN, kInf}, {2, kInf}, {2, kInf}},
    {0, 2, 1, 3, {-6, 2}, {-6, 2}, {-6, 2}},
    {0, 2, kInf, 1, {-2, kInf}, {kNaN, kInf}, {kNaN, kInf}},
    {0, 1, kInf, 1, {-1, kInf}, {kNaN, kInf}, {kNaN, kInf}},
    {0, 1, 1, kInf, {-kInf, 1}, {-kInf, kNaN}, {-kInf, kNaN}},
    {0, 0, kNaN, kInf, {0, 0}, {0, 0}, {0, 0}},
    {kNaN, 2, 1, 3, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}},
};

// SANDYBRIDGE double complex: the full product for every non-zero alpha,
// on every path.
const scal_case kZscalCases[] = {
    {2, 0, 1, kInf, {kNaN, kInf}, {kNaN, kInf}, {kNaN, kInf}},
    {0, 1, 1, 0, {0, 1}, {0, 1}, {0, 1}},
    {0, 1, kInf, 1, {kNaN, kInf}, {kNaN, kInf}, {kNaN, kInf}},
    {0, kNaN, 1, 3, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}},
    {kNaN, 0, 1, 3, {kNaN, kNaN}, {kNaN, kNaN}, {kNaN, kNaN}},
    {0, 0, kNaN, kInf, {0, 0}, {0, 0}, {0, 0}},
};

TEST(L1Tables, ComplexScalKeepsItsInfinityAndNaNRules) {
  int ran = 0;
  for (const table_row& row : kRows) {
    const std::string name = row.name;
    const bool c = name == "SANDYBRIDGE" || name == "BULLDOZER" || name == "PILEDRIVER";
    if (!c || !runs_here(row)) continue;
    ++ran;
    for (const scal_case& k : kCscalCases) scal_follows<float>(row.name, row.t->cscal_k, k);
    if (name != "SANDYBRIDGE") continue;
    for (const scal_case& k : kZscalCases) scal_follows<double>(row.name, row.t->zscal_k, k);
    // zdscal_ is the complex scal with (a, 0).
    installed on(row.t);
    std::vector<double> x = {1, kInf, 1, kInf};
    cblas_zdscal(2, 2.0, x.data(), 1);
    EXPECT_TRUE(std::isnan(x[0]) && x[1] == kInf && std::isnan(x[2]) && x[3] == kInf);
  }
  SKIP_IF_NONE_RAN(ran);
}

// The FMA4 tables' double-complex scal takes the vectors on the first
// 8*floor(n/8) elements: with a zero real part of alpha they give
// 0*xr - ai*xi, +0.0 for xi = 0, where the element rule gives -ai*xi = -0.0.
TEST(L1Tables, Fma4ZscalEndsItsVectorsAtMultiplesOfEight) {
  int ran = 0;
  const scal_case k = {0, 2, 1, 0, {0, 2}, {-0.0, 2}, {-0.0, 2}};
  for (const table_row& row : kRows) {
    if (row.isa != 2 || !runs_here(row)) continue;
    ++ran;
    scal_follows<double>(row.name, row.t->zscal_k, k, 8);
  }
  SKIP_IF_NONE_RAN(ran);
}

}  // namespace
