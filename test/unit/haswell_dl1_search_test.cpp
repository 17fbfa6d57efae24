// Value and index searches of the HASWELL double block against a scalar
// model of their fold order (eight partial extremes, the alignment step,
// groups of 16 and the tail stretches; the block scan of the index
// searches), and against a naive search on data without NaN.
#include <cmath>
#include <cstdint>
#include <vector>

#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

// Reference for one kind of search: Max picks the larger or smaller value, Abs compares
// magnitudes. value and index both rest on extreme, whose fold order can show only in the sign of
// a zero, as other equal values are identical.
template <bool Max, bool Abs> struct model {
  // A NaN never replaces a partial.
  static double f(double r, double w) {
    if (std::isnan(w)) return r;
    // On a tie the new value w wins, so f(0.0, -0.0) is -0.0. A NaN in r would also be replaced,
    // which is why value and index deal with a NaN in x[0] before they call extreme.
    return Max ? (r > w ? r : w) : (r < w ? r : w);
  }
  static double pv(double v) { return Abs ? std::fabs(v) : v; }

  static double extreme(i64 n, const double* x, i64 inc, bool align_step) {
    auto el = [&](i64 i) { return pv(x[i * inc]); };
    double P[8];
    for (double& p : P) p = el(0);
    i64 i = 1;
    // When x + 1 is not on a 16-byte boundary, element 1 is folded alone into P[6] and P[7] and
    // the groups start at element 2. That is the case when x itself is on a 16-byte boundary.
    if (n > 1 && inc == 1 && align_step &&
        (reinterpret_cast<std::uintptr_t>(x + 1) & 15) != 0) {
      P[6] = f(P[6], el(1));
      P[7] = f(P[7], el(1));
      i = 2;
    }
    i64 count = n - i;
    for (; count >= 16; count -= 16, i += 16)
      for (int j = 0; j < 16; ++j) P[j % 8] = f(P[j % 8], el(i + j));
    // The rest is now below 16, and its bits 8, 4, 2 and 1 choose the tail steps; count is not
    // reduced there, only i moves on. With n = 31 and i = 2 at the start, 29 elements make one
    // group of 16 and then steps of 8, 4 and 1.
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
    if (count & 1) {
      P[6] = f(P[6], el(i));
      P[7] = f(P[7], el(i));
    }
    // Even and odd partials are joined separately, and c0 wins a final tie. For {0.0, -0.0} with
    // the alignment step, P[6] and P[7] become -0.0, so c0 and c1 are both -0.0, as is the result.
    const double c0 = f(f(P[0], P[2]), f(P[4], P[6]));
    const double c1 = f(f(P[1], P[3]), f(P[5], P[7]));
    return f(c1, c0);
  }

  static double value(i64 n, const double* x, i64 inc) {
    if (n <= 0 || inc < 0) return 0.0;
    if (std::isnan(x[0])) return pv(x[0]);
    return extreme(n, x, inc, true);
  }

  static i64 index(i64 n, const double* x, i64 inc) {
    // Unlike in value, an increment of 0 is refused here too. Positions count from 1, so 0 means
    // no element.
    if (n <= 0 || inc <= 0) return 0;
    if (std::isnan(x[0])) return 1;
    const auto addr = reinterpret_cast<std::uintptr_t>(x);
    // The index search uses the alignment step of extreme only for nine or more contiguous
    // elements on an 8-byte boundary; value allows it at shorter lengths too.
    const bool aligned_path = inc == 1 && n >= 9 && addr % 8 == 0;
    const double e = extreme(n, x, inc, aligned_path);
    auto el = [&](i64 i) { return pv(x[i * inc]); };
    auto test = [&](i64 i) { return el(i) == e; };
    i64 pos = 0;
    // x lies 8 bytes past a 16-byte boundary, so element 0 is tested alone and the blocks of eight
    // start at element 1.
    if (aligned_path && addr % 16 != 0) {
      if (test(0)) return 1;
      pos = 1;
    }
    for (; n - pos >= 8; pos += 8) {
      bool any = false;
      for (int k = 0; k < 8; ++k) any = any || el(pos + k) == e;
      if (!any) continue;
      for (int k = 0; k < 7; ++k)
        if (test(pos + k)) return pos + k + 1;
      return pos + 8;
    }
    // At most 7 elements are left. An odd last one is not tested: e is one of the elements, so if
    // nothing earlier matched, it must be at position n. For n = 11 scanned from 0, positions 9
    // and 10 are tested and then 11 is returned.
    const i64 r = n - pos;
    if (r & 4)
      for (int k = 0; k < 4; ++k, ++pos)
        if (test(pos)) return pos + 1;
    if (r & 2)
      for (int k = 0; k < 2; ++k, ++pos)
        if (test(pos)) return pos + 1;
    return n;
  }
};

using vfn = double (*)(i64, const double*, i64);
using ifn = i64 (*)(i64, const double*, i64);

struct kernel_case {
  const char* name;
  vfn value_kernel;
  vfn value_model;
  ifn index_kernel;
  ifn index_model;
  bool max, abs;
};

// The table is filled before main runs, so hw() must work without any test or fixture set up.
const kernel_case kCases[] = {
    {"amax", hw().damax_k, model<true, true>::value, hw().idamax_k, model<true, true>::index, true, true},
    {"amin", hw().damin_k, model<false, true>::value, hw().idamin_k, model<false, true>::index, false, true},
    {"max", hw().dmax_k, model<true, false>::value, hw().idmax_k, model<true, false>::index, true, false},
    {"min", hw().dmin_k, model<false, false>::value, hw().idmin_k, model<false, false>::index, false, false},
};

enum class data { random, ties, with_nan, zeros_nan_inf };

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
  // The bound is drawn anew on each pass, so one to three NaNs are written, and they may land on
  // the same element or on element 0.
  if (kind == data::with_nan && n > 0)
    for (int k = 0; k < 1 + r.below(3); ++k) v[r.below(int(n))] = kNaN;
}

}  // namespace

// Every kernel, every path boundary, both alignments, increments 1, 2, 3, 0
// and negative, on data with ties, NaN, infinities and signed zeros.
TEST(HaswellDSearch, MatchModelOnEveryPath) {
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
              const double got = k.value_kernel(n, v.ptr(), inc);
              const double want = k.value_model(n, v.ptr(), inc);
              ASSERT_TRUE(same(got, want)) << "value " << got << " model " << want;
              const i64 gi = k.index_kernel(n, v.ptr(), inc);
              ASSERT_EQ(gi, k.index_model(n, v.ptr(), inc));
              if (n >= 1 && inc >= 1) {
                ASSERT_GE(gi, 1);
                ASSERT_LE(gi, n);
              }
            }
}

// Without NaN the results are plainly the extreme and the first position
// holding it, whatever the alignment.
TEST(HaswellDSearch, WithoutNaNGiveTheExtremeAndItsFirstPosition) {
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
              if (k.max ? a > e : a < e) e = a, first = i + 1;
            }
            SCOPED_TRACE(testing::Message() << k.name << " n " << n << " inc " << inc);
            // EXPECT_EQ treats 0.0 and -0.0 as equal, which is needed because the simple loop
            // keeps the first zero and the kernel may return another.
            EXPECT_EQ(k.value_kernel(n, v.ptr(), inc), e);
            EXPECT_EQ(k.index_kernel(n, v.ptr(), inc), first);
          }
}

TEST(HaswellDSearch, WorkedExamples) {
  struct ex {
    std::vector<double> x;
    int offset;  // 0: x on a 16-byte boundary, 1: on 8 bytes only
    const char* kernel;
    double value;  // or the index, for i-kernels
  };
  const ex table[] = {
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
  for (const ex& e : table) {
    const i64 n = i64(e.x.size());
    strided v(n, 1, e.offset);
    for (i64 i = 0; i < n; ++i) v[i] = e.x[i];
    const std::string name = e.kernel;
    SCOPED_TRACE(name + " offset " + std::to_string(e.offset));
    const auto& t = hw();
    if (name[0] == 'i') {
      // A name that is not tested for falls through to idamin_k, or to dmin_k below, so a table
      // row for another kernel needs its own case here.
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
TEST(HaswellDSearch, DegenerateArguments) {
  const double x[3] = {-2.0, 4.0, 1.0};
  for (const kernel_case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(same(k.value_kernel(0, x, 1), 0.0));
    EXPECT_TRUE(same(k.value_kernel(-3, x, 1), 0.0));
    EXPECT_TRUE(same(k.value_kernel(5, nullptr, -1), 0.0));
    // Increment 0 reads x[0] each time, so the answer is -2.0 or its magnitude.
    EXPECT_EQ(k.value_kernel(4, x, 0), k.abs ? 2.0 : -2.0);
    EXPECT_EQ(k.index_kernel(0, x, 1), 0);
    EXPECT_EQ(k.index_kernel(3, nullptr, 0), 0);
    EXPECT_EQ(k.index_kernel(3, nullptr, -1), 0);
  }
}
