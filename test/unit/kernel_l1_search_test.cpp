// The real value and index searches (largest or smallest, of the values
// or their magnitudes) against scalar models of their orders, one row per
// table that binds each and runs here:
// - double (search:: of kernel/shared/l1_search.h: eight partial extremes,
//   the alignment step, groups of 16 and the tail stretches; the block scan
//   of the index searches), and against a naive search on data without NaN;
// - single (sl1:: of kernel/shared/sl1.h: four accumulators of four lanes,
//   the routing of each element by alignment and position, the reduction,
//   the index scan), every tail length, each 4-byte offset from a 32-byte
//   boundary, increments 1, 2, 3, -1 and 0, with NaNs, signed zeros and
//   infinities mixed in.
// (PRESCOTT's single searches are its own: prescott_sl1_test.cpp.)
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "unit/kernel_l1_rows.h"
#include "unit/kernel_l1_single.h"
#include "unit/kernel_vectors.h"

using namespace dl;
using l1rows::L1Rows;
using l1rows::row_name;
using l1rows::rows_of;
using tesmira::target_table;

namespace {

// Reference for the double searches that reproduces partial placement and comparison order, not
// just the final extreme. Which partial an element joins can change only the sign of a zero
// result, so the tests hand the model the same pointer as the kernel and it reads the alignment
// from the address. value() and index() both reject degenerate calls and a leading NaN before
// extreme() runs, and extreme() relies on that.
template <bool Max, bool Abs> struct model {
  // A NaN never replaces a partial.
  static double f(double r, double w) {
    // Only w is tested. A NaN in r would be replaced by w, so the partials must be seeded from an
    // element that is not NaN.
    if (std::isnan(w)) return r;
    // A tie takes w, the newer operand. Of +0.0 and -0.0, which compare equal, the later one
    // therefore survives.
    return Max ? (r > w ? r : w) : (r < w ? r : w);
  }
  // Magnitudes are taken as elements are read, so f() needs no separate form for the absolute
  // searches.
  static double pv(double v) { return Abs ? std::fabs(v) : v; }

  // Folds the n elements into eight partials and then reduces them. It needs n >= 1, since element
  // 0 seeds every partial; with inc 0 every element is x[0].
  static double extreme(i64 n, const double* x, i64 inc, bool align_step) {
    auto el = [&](i64 i) { return pv(x[i * inc]); };
    double P[8];
    for (double& p : P) p = el(0);
    i64 i = 1;
    if (n > 1 && inc == 1 && align_step &&
        (reinterpret_cast<std::uintptr_t>(x + 1) & 15) != 0) {
      // One element goes into both P[6] and P[7], which leaves the next read on a 16-byte
      // boundary. With x on such a boundary, x + 1 is 8 bytes past it, so this step runs; with x 8
      // bytes past one it does not.
      P[6] = f(P[6], el(1));
      P[7] = f(P[7], el(1));
      i = 2;
    }
    // From here count selects the tail by its bits. For n = 24 without the alignment step, count
    // is 23: one group of 16, then stretches of 4, 2 and 1. The stretch of 8 leaves count as it
    // is, because only the lower bits are tested afterwards.
    i64 count = n - i;
    for (; count >= 16; count -= 16, i += 16)
      for (int j = 0; j < 16; ++j) P[j % 8] = f(P[j % 8], el(i + j));
    if (count >= 8) {
      for (int j = 0; j < 8; ++j) P[j] = f(P[j], el(i + j));
      i += 8;
    }
    if (count & 4) {
      for (int j = 0; j < 4; ++j) P[j] = f(P[j], el(i + j));
      i += 4;
    }
    if (count & 2) {
      P[4] = f(P[4], el(i));
      P[5] = f(P[5], el(i + 1));
      i += 2;
    }
    // The last odd element goes to the same pair of partials as the alignment step uses, not to
    // P[0].
    if (count & 1) {
      P[6] = f(P[6], el(i));
      P[7] = f(P[7], el(i));
    }
    // The nesting decides which zero wins a tie, as f() keeps its second operand: c0 beats c1, and
    // within c0 P[6] beats P[4], P[2] and P[0]. For max over {0.0, -0.0}, P[6] and P[7] hold -0.0
    // and the result is -0.0.
    const double c0 = f(f(P[0], P[2]), f(P[4], P[6]));
    const double c1 = f(f(P[1], P[3]), f(P[5], P[7]));
    return f(c1, c0);
  }

  static double value(i64 n, const double* x, i64 inc) {
    // A negative increment returns before x is touched, while a zero increment goes on and yields
    // x[0] or its magnitude.
    if (n <= 0 || inc < 0) return 0.0;
    if (std::isnan(x[0])) return pv(x[0]);
    return extreme(n, x, inc, true);
  }

  // Works in two passes: find the extreme e, then scan for the first element equal to it.
  // Positions count from 1, and 0 means there was nothing to search. Unlike value(), a zero
  // increment also gives 0.
  static i64 index(i64 n, const double* x, i64 inc) {
    if (n <= 0 || inc <= 0) return 0;
    if (std::isnan(x[0])) return 1;
    const auto addr = reinterpret_cast<std::uintptr_t>(x);
    const bool aligned_path = inc == 1 && n >= 9 && addr % 8 == 0;
    const double e = extreme(n, x, inc, aligned_path);
    auto el = [&](i64 i) { return pv(x[i * inc]); };
    // Equality treats both zeros as the same, so the sign of a zero extreme cannot move the
    // position. A NaN element never matches.
    auto test = [&](i64 i) { return el(i) == e; };
    i64 pos = 0;
    // Element 0 is tested alone so that the blocks of eight start on a 16-byte boundary.
    if (aligned_path && addr % 16 != 0) {
      if (test(0)) return 1;
      pos = 1;
    }
    for (; n - pos >= 8; pos += 8) {
      bool any = false;
      for (int k = 0; k < 8; ++k) any = any || el(pos + k) == e;
      if (!any) continue;
      // Once the block is known to hold e, seven misses leave only its eighth element, which is
      // returned untested.
      for (int k = 0; k < 7; ++k)
        if (test(pos + k)) return pos + k + 1;
      return pos + 8;
    }
    const i64 r = n - pos;
    if (r & 4)
      for (int k = 0; k < 4; ++k, ++pos)
        if (test(pos)) return pos + 1;
    if (r & 2)
      for (int k = 0; k < 2; ++k, ++pos)
        if (test(pos)) return pos + 1;
    // Reached when a single element is left over: e came from some element and the others missed,
    // so it is the last. For {1, NaN, 3}, r is 3, the pair test misses 1 and NaN, and the answer
    // is 3.
    return n;
  }
};

using vfn = double (*)(i64, const double*, i64);
using ifn = i64 (*)(i64, const double*, i64);

// Pairs each kernel with its model through member pointers, so one loop can run every search on
// whichever table the row supplies. max and abs repeat the model's template arguments for the
// naive search, which needs them at run time.
struct kernel_case {
  const char* name;
  vfn target_table::*value_kernel;
  vfn value_model;
  ifn target_table::*index_kernel;
  ifn index_model;
  bool max, abs;
};

const kernel_case kCases[] = {
    {"amax", &target_table::damax_k, model<true, true>::value, &target_table::idamax_k, model<true, true>::index, true, true},
    {"amin", &target_table::damin_k, model<false, true>::value, &target_table::idamin_k, model<false, true>::index, false, true},
    {"max", &target_table::dmax_k, model<true, false>::value, &target_table::idmax_k, model<true, false>::index, true, false},
    {"min", &target_table::dmin_k, model<false, false>::value, &target_table::idmin_k, model<false, false>::index, false, false},
};

// The tables that bind search:: (LINES_SEARCH(K, d, double, search)).
using DSearch = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, DSearch,
                         ::testing::ValuesIn(rows_of({"HASWELL", "ZEN", "CORE2", "PILEDRIVER",
                                                      "STEAMROLLER", "EXCAVATOR", "SKYLAKEX",
                                                      "COOPERLAKE", "SAPPHIRERAPIDS"})),
                         row_name);

enum class data { random, ties, with_nan, zeros_nan_inf };

// Draws from the caller's generator, so adding a case or a draw changes the data of all later
// cases in that test.
void fill(strided& v, data kind, rng& r) {
  const double ties[] = {-3.0, -2.0, -1.0, -0.0, 0.0, 1.0, 2.0, 3.0};
  const double specials[] = {0.0, -0.0, kNaN, kInf, -kInf, 1.0};
  const i64 n = v.n();
  for (i64 i = 0; i < n; ++i) {
    switch (kind) {
      case data::random: v[i] = r.value(); break;
      case data::ties: v[i] = ties[r.below(8)]; break;
      case data::with_nan: v[i] = r.value(); break;
      case data::zeros_nan_inf: v[i] = specials[r.below(6)]; break;
    }
  }
  // Writes one to three NaNs at positions that may coincide; the loop bound is drawn again on each
  // pass. The n > 0 guard keeps an empty vector from being indexed.
  if (kind == data::with_nan && n > 0)
    for (int k = 0; k < 1 + r.below(3); ++k) v[r.below(int(n))] = kNaN;
}

}  // namespace

// Every kernel, every path boundary, both alignments, increments 1, 2, 3, 0
// and negative, on data with ties, NaN, infinities and signed zeros.
TEST_P(DSearch, MatchModelOnEveryPath) {
  const target_table& t = table();
  std::vector<i64> sizes;
  for (i64 n = 0; n <= 41; ++n) sizes.push_back(n);
  for (i64 n : {47, 48, 49, 63, 64, 65, 100, 257}) sizes.push_back(n);
  rng r(11);
  for (const kernel_case& k : kCases)
    for (i64 n : sizes)
      for (i64 inc : {1, 2, 3, 0, -1})
        for (int offset : {0, 1, 3})
          for (data kind : {data::random, data::ties, data::with_nan, data::zeros_nan_inf})
            for (int rep = 0; rep < 3; ++rep) {
              strided v(n, inc, offset);
              fill(v, kind, r);
              SCOPED_TRACE(testing::Message() << k.name << " n " << n << " inc " << inc
                                              << " offset " << offset << " data " << int(kind));
              const double got = (t.*k.value_kernel)(n, v.ptr(), inc);
              const double want = k.value_model(n, v.ptr(), inc);
              ASSERT_TRUE(same(got, want)) << "value " << got << " model " << want;
              const i64 gi = (t.*k.index_kernel)(n, v.ptr(), inc);
              ASSERT_EQ(gi, k.index_model(n, v.ptr(), inc));
              // Holds the kernel to the range 1 to n independently of the model.
              if (n >= 1 && inc >= 1) {
                ASSERT_GE(gi, 1);
                ASSERT_LE(gi, n);
              }
            }
}

// Without NaN the results are plainly the extreme and the first position
// holding it, whatever the alignment.
TEST_P(DSearch, WithoutNaNGiveTheExtremeAndItsFirstPosition) {
  const target_table& t = table();
  rng r(5);
  for (const kernel_case& k : kCases)
    for (i64 n : {1, 2, 9, 16, 17, 33, 200})
      for (i64 inc : {1, 2})
        for (int offset : {0, 1})
          for (int rep = 0; rep < 20; ++rep) {
            strided v(n, inc, offset);
            fill(v, rep % 2 ? data::ties : data::random, r);
            double e = k.abs ? std::fabs(v[0]) : v[0];
            i64 first = 1;
            for (i64 i = 1; i < n; ++i) {
              const double a = k.abs ? std::fabs(v[i]) : v[i];
              // The strict comparison keeps the earliest position on a tie. The ties data has only
              // eight values, so longer vectors are sure to repeat some.
              if (k.max ? a > e : a < e) e = a, first = i + 1;
            }
            SCOPED_TRACE(testing::Message() << k.name << " n " << n << " inc " << inc);
            // Plain equality accepts either zero here; the sign is left to the comparison with the
            // model.
            EXPECT_EQ((t.*k.value_kernel)(n, v.ptr(), inc), e);
            EXPECT_EQ((t.*k.index_kernel)(n, v.ptr(), inc), first);
          }
}

TEST_P(DSearch, WorkedExamples) {
  const target_table& t = table();
  struct ex {
    std::vector<double> x;
    int offset;  // 0: x on a 16-byte boundary, 1: on 8 bytes only
    const char* kernel;
    double value;  // or the index, for i-kernels
  };
  const ex cases[] = {
      {{1, -3, 3, 2}, 0, "iamax", 2},
      {{1, -3, 3, 2}, 1, "iamax", 2},
      {{1, -3, 3, 2}, 0, "imax", 3},
      {{1, kNaN, 3}, 0, "iamax", 3},
      {{kNaN, 1, 3}, 0, "iamax", 1},
      {{kNaN, 1, 3}, 0, "amax", kNaN},
      {{-5, 2}, 0, "amax", 5.0},
      {{1, kNaN, 3}, 0, "amax", 3.0},
      {{1, 3, kNaN}, 0, "amax", 3.0},
      {{1, 3, kNaN}, 1, "amax", 3.0},
      {{0.0, -0.0}, 0, "max", -0.0},
      {{0.0, -0.0}, 1, "min", -0.0},
      {{-0.0, 0.0}, 1, "max", 0.0},
      {{-0.0, 0.0}, 0, "min", 0.0},
      {{-7.5}, 0, "amax", 7.5},
      {{-7.5}, 0, "iamin", 1},
  };
  // The leading 'i' selects the index kernels. Each chain ends in a default, idamin_k or dmin_k,
  // so an example with a new kernel name needs its own branch as well.
  for (const ex& e : cases) {
    const i64 n = i64(e.x.size());
    strided v(n, 1, e.offset);
    for (i64 i = 0; i < n; ++i) v[i] = e.x[i];
    const std::string name = e.kernel;
    SCOPED_TRACE(name + " offset " + std::to_string(e.offset));
    if (name[0] == 'i') {
      ifn f = name == "iamax" ? t.idamax_k : name == "imax" ? t.idmax_k : t.idamin_k;
      EXPECT_EQ(f(n, v.ptr(), 1), i64(e.value));
    } else {
      vfn f = name == "amax" ? t.damax_k : name == "max" ? t.dmax_k : t.dmin_k;
      const double got = f(n, v.ptr(), 1);
      EXPECT_TRUE(same(got, e.value)) << got;
    }
  }
}

// Empty, negative-increment and zero-increment calls; a value search with a
// negative increment must not read x at all.
TEST_P(DSearch, DegenerateArguments) {
  const target_table& t = table();
  const double x[3] = {-2.0, 4.0, 1.0};
  for (const kernel_case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(same((t.*k.value_kernel)(0, x, 1), 0.0));
    EXPECT_TRUE(same((t.*k.value_kernel)(-3, x, 1), 0.0));
    // The null pointer makes any read of x fault.
    EXPECT_TRUE(same((t.*k.value_kernel)(5, nullptr, -1), 0.0));
    // With increment 0 all four elements are x[0], which is -2.0, so 4.0 is never seen.
    EXPECT_EQ((t.*k.value_kernel)(4, x, 0), k.abs ? 2.0 : -2.0);
    EXPECT_EQ((t.*k.index_kernel)(0, x, 1), 0);
    EXPECT_EQ((t.*k.index_kernel)(3, nullptr, 0), 0);
    EXPECT_EQ((t.*k.index_kernel)(3, nullptr, -1), 0);
  }
}

// ---- single -----------------------------------------------------------------

namespace {

using sl1t::fvec;
using sl1t::off;
using sl1t::kNaNf;

// Reference state for the single searches: four accumulators of four lanes. A caller seeds it with
// element 0, routes the rest through unit() or strided(), then reduces. The seed bypasses in(), so
// it must not be NaN.
struct search_model {
  bool max, absv;
  float lane[4][4];  // accumulator A..D, lane 0..3
  float v(float t) const { return absv ? std::fabs(t) : t; }
  // A tie or a NaN takes t, hence new elements must pass through in() first.
  float comb(float r, float t) const { return max ? (r > t ? r : t) : (r < t ? r : t); }
  // An element read: a NaN is made the one value that never replaces a lane.
  float in(float t) const {
    const float inf = std::numeric_limits<float>::infinity();
    return std::isnan(t) ? (max ? -inf : inf) : t;
  }
  void seed(float s) {
    for (auto& a : lane)
      for (float& l : a) l = s;
  }
  void quart(int a, const float* p) {
    for (int l = 0; l < 4; ++l) lane[a][l] = comb(lane[a][l], in(v(p[l])));
  }
  // Spreads two elements over four lanes, p[0] in lanes 0 and 1 and p[1] in lanes 2 and 3, so no
  // lane is left without a value.
  void dup(int a, const float* p) {
    const float e[4] = {p[0], p[0], p[1], p[1]};
    quart(a, e);
  }
  void one(int a, float t) { lane[a][0] = comb(lane[a][0], in(v(t))); }
  // Routes r contiguous elements, with block 32 for the value search and 16 for the index search.
  // With block 32 and r = 47, one block is followed by 8 elements to A and B, 4 to C, 2 doubled
  // into D and 1 to lane 0 of A.
  void unit(const float* p, i64 r, int block) {
    for (; r >= block; r -= block)
      for (int q = 0; q < block / 4; ++q, p += 4) quart(q % 4, p);
    if (block == 32 && (r & 16))
      for (int q = 0; q < 4; ++q, p += 4) quart(q, p);
    if (r & 8) quart(0, p), quart(1, p + 4), p += 8;
    if (r & 4) quart(2, p), p += 4;
    if (r & 2) dup(3, p), p += 2;
    if (r & 1) one(0, p[0]);
  }
  // Uses lane 0 of each accumulator only; the other lanes keep the seed.
  void strided(const float* p, i64 inc, i64 r) {
    for (; r >= 8; r -= 8)
      for (int k = 0; k < 8; ++k, p += inc) one(k % 4, p[0]);
    if (r & 4)
      for (int k = 0; k < 4; ++k, p += inc) one(k, p[0]);
    if (r & 2) one(0, p[0]), one(1, p[inc]), p += 2 * inc;
    if (r & 1) one(2, p[0]);
  }
  // Ties favour the later operand, so D beats A within a lane and lane 0 beats the others. For max
  // over {+0.0, -0.0}, A's lane 0 becomes -0.0 but the seed +0.0 in D wins, unlike the double
  // search.
  float reduce() const {
    float g[4];
    for (int l = 0; l < 4; ++l)
      g[l] = comb(comb(lane[0][l], lane[1][l]), comb(lane[2][l], lane[3][l]));
    return comb(comb(g[3], g[1]), comb(g[2], g[0]));
  }
};

// Unlike the double value search, this one follows negative increments, reading backwards from x.
float value_model(bool max, bool absv, i64 n, const float* x, i64 incx) {
  if (n <= 0) return 0.0f;
  search_model m{max, absv, {}};
  if (std::isnan(x[0])) return m.v(x[0]);
  m.seed(m.v(x[0]));
  i64 r = n - 1;
  if (incx == 1) {
    const float* p = x + 1;
    // Alignment consumes at most three elements, so r >= 4 leaves at least one for unit().
    if (r >= 4) {
      if (off(p, 8)) {
        // B is overwritten rather than combined, as is C below; the seed is still held in A and D,
        // so element 0 is not lost.
        for (float& l : m.lane[1]) l = m.in(m.v(p[0]));
        ++p, --r;
      }
      if (off(p, 16)) {
        const float e[4] = {m.in(m.v(p[0])), m.in(m.v(p[0])), m.in(m.v(p[1])), m.in(m.v(p[1]))};
        std::memcpy(m.lane[2], e, sizeof e);
        p += 2, r -= 2;
      }
    }
    m.unit(p, r, 32);
  } else {
    m.strided(x + incx, incx, r);
  }
  return m.reduce();
}

i64 index_model(bool max, bool absv, i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0;
  if (std::isnan(x[0])) return 1;
  search_model m{max, absv, {}};
  m.seed(m.v(x[0]));
  i64 r = n - 1;
  // Fixed before r is reduced, because the same choice also steers the position scan. It needs n
  // >= 10.
  const bool aligned = incx == 1 && r >= 9;
  float e;
  if (incx == 1) {
    const float* p = x + 1;
    if (aligned) {
      // Here the alignment elements are combined into A's lane 0 and into B, not stored over B and
      // C as in value_model().
      if (off(p, 8)) m.one(0, p[0]), ++p, --r;
      if (off(p, 16)) m.dup(1, p), p += 2, r -= 2;
    }
    m.unit(p, r, 16);
    e = m.reduce();
  } else {
    m.strided(x + incx, incx, r);
    // Strided elements only reached lane 0, so that lane alone is reduced.
    e = m.comb(m.comb(m.lane[0][0], m.lane[1][0]), m.comb(m.lane[2][0], m.lane[3][0]));
  }
  auto single = [&](i64 i) { return m.v(x[i * incx]) == e; };
  i64 pos = 0;
  if (aligned) {
    if (off(x, 8)) {
      if (single(0)) return 1;
      pos = 1;
    }
    // After the optional single element, two more bring the scan to a 16-byte boundary.
    if (off(x + pos, 16))
      for (int k = 0; k < 2; ++k, ++pos)
        if (single(pos)) return pos + 1;
  }
  for (; n - pos >= 8; pos += 8) {
    bool hit = false;
    for (int k = 0; k < 8; ++k) hit = hit || m.v(x[(pos + k) * incx]) == e;
    if (!hit) continue;
    for (int k = 0; k < 8; ++k)
      if (single(pos + k)) return pos + k + 1;
  }
  for (; pos < n; ++pos)
    if (single(pos)) return pos + 1;
  // The scan has already returned by now: e is the value of a real element, since the infinity
  // standing in for a NaN cannot beat the seed.
  return n;
}

using value_fn = float (*)(i64, const float*, i64);
using index_fn = i64 (*)(i64, const float*, i64);
struct search_case {
  const char* name;
  bool max, absv;
  value_fn target_table::*value;
  index_fn target_table::*index;
};
const search_case kSearches[] = {
    {"amax", true, true, &target_table::samax_k, &target_table::isamax_k},
    {"amin", false, true, &target_table::samin_k, &target_table::isamin_k},
    {"max", true, false, &target_table::smax_k, &target_table::ismax_k},
    {"min", false, false, &target_table::smin_k, &target_table::ismin_k},
};


// The tables that bind sl1:: (LINES_SEARCH(K, s, float, sl1)).
using SSearch = L1Rows;
INSTANTIATE_TEST_SUITE_P(Tables, SSearch,
                         ::testing::ValuesIn(rows_of({"HASWELL", "ZEN", "CORE2", "NEHALEM",
                                                      "BARCELONA", "SANDYBRIDGE", "BULLDOZER",
                                                      "PILEDRIVER", "STEAMROLLER", "EXCAVATOR",
                                                      "SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"})),
                         row_name);

}  // namespace

TEST_P(SSearch, SearchesMatchModel) {
  const target_table* t = &table();
  dl::rng r(5);
  for (const auto& c : kSearches)
    for (i64 inc : {1, 2, 3, -1, 0})
      for (int offset : {0, 1, 2, 3, 5})
        for (i64 n : sl1t::lengths())
          for (bool specials : {false, true}) {
            // With increment 0 all n elements share one float, so the last value filled in is the
            // one searched.
            fvec v(n, inc, offset);
            sl1t::fill(v, r, specials);
            SCOPED_TRACE(testing::Message() << c.name << " n " << n << " inc " << inc
                                            << " offset " << offset << " specials " << specials);
            ASSERT_TRUE(sl1t::same((t->*c.value)(n, v.ptr(), inc),
                             value_model(c.max, c.absv, n, v.ptr(), inc)));
            ASSERT_EQ((t->*c.index)(n, v.ptr(), inc),
                      index_model(c.max, c.absv, n, v.ptr(), inc));
          }
}

TEST_P(SSearch, SearchWorkedCases) {
  const target_table& t = table();
  alignas(16) float x[16];
  // Only the leading elements are replaced and the rest keep earlier contents, so each call must
  // stay within the list just put.
  auto put = [&](std::initializer_list<float> v) { std::copy(v.begin(), v.end(), x); };
  put({-3.0f, 2.0f});
  EXPECT_EQ(t.samax_k(2, x, 1), 3.0f);
  EXPECT_EQ(t.samin_k(2, x, 1), 2.0f);
  EXPECT_EQ(t.smax_k(2, x, 1), 2.0f);
  EXPECT_EQ(t.smin_k(2, x, 1), -3.0f);
  put({+0.0f, -0.0f});
  EXPECT_FALSE(std::signbit(t.smax_k(2, x, 1)));
  EXPECT_FALSE(std::signbit(t.smin_k(2, x, 1)));
  put({-0.0f, +0.0f});
  EXPECT_TRUE(std::signbit(t.smax_k(2, x, 1)));
  EXPECT_TRUE(std::signbit(t.smin_k(2, x, 1)));
  put({2.0f, kNaNf, 5.0f});
  EXPECT_EQ(t.smax_k(3, x, 1), 5.0f);
  EXPECT_EQ(t.ismax_k(3, x, 1), 3);
  put({kNaNf, 2.0f, 5.0f});
  EXPECT_TRUE(std::isnan(t.smax_k(3, x, 1)));
  EXPECT_EQ(t.ismax_k(3, x, 1), 1);
  put({1.0f, 2.0f, kNaNf});
  // The stride skips 2.0 and reads 1.0 and NaN, leaving 1.0 at position 1.
  EXPECT_EQ(t.smax_k(2, x, 2), 1.0f);
  EXPECT_EQ(t.ismax_k(2, x, 2), 1);
  put({2.0f, -2.0f, 2.0f, 1.0f, -1.0f, 1.0f});
  EXPECT_EQ(t.isamax_k(6, x, 1), 1);
  EXPECT_EQ(t.isamin_k(6, x, 1), 4);
  EXPECT_EQ(t.ismax_k(6, x, 1), 1);
  EXPECT_EQ(t.ismin_k(6, x, 1), 2);
  // Nine elements fall just short of the aligned path of the index model. The NaN at position 3
  // must neither win nor shift the count, so 5.0 is found at 4.
  put({1.0f, 1.0f, kNaNf, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(t.isamax_k(9, x, 1), 4);
  EXPECT_EQ(t.ismin_k(9, x, 1), 1);
  // All NaN: the first stays, on every alignment and stride.
  alignas(16) float nan[20];
  for (float& f : nan) f = kNaNf;
  EXPECT_EQ(t.isamax_k(16, nan, 1), 1);
  EXPECT_EQ(t.isamax_k(16, nan + 1, 1), 1);
  EXPECT_EQ(t.isamax_k(8, nan, 2), 1);
  EXPECT_EQ(t.isamax_k(10, nan, 2), 1);
  // The length is tested before element 0 is read, so a null x is allowed when n is 0.
  EXPECT_EQ(t.isamax_k(0, nullptr, 1), 0);
  EXPECT_EQ(t.samax_k(0, nullptr, 1), 0.0f);
}
