// The PRESCOTT set's own single searches (kernel/PRESCOTT/sl1.h: no other
// set binds them), bit for bit against scalar models: sixteen running
// lanes, the routing of each element by route, alignment and position, the
// reduction, and the index scan. The set's other single Level-1 kernels are
// shared templates, tested as PRESCOTT's rows in kernel_l1_reduce_test.cpp
// (the norm, the float dot in groups of four and its double form) and
// kernel_l1_update_test.cpp (the rotation and scal on x's own 16-byte
// boundaries).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/model_operands.h"
#include "support/table_runs.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::fbits;

const tesmira::target_table& pr = kolvane_PRESCOTT;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }
std::uintptr_t at(const float* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The searches. route() lists, for each element after x[0] in order, the
// lanes it reaches and whether it replaces them (the value search's peel)
// or is folded into them.
struct step {
  i64 elem;
  int lane0, count;  // lanes lane0 .. lane0 + count - 1
  bool replace;
};
enum class kind { value, index };

std::vector<step> route(kind k, i64 n, const float* x, i64 inc, bool& aligned) {
  std::vector<step> s;
  i64 i = 1, m = n - 1;
  auto put = [&](int lane0, int count, bool replace = false) { s.push_back({i++, lane0, count, replace}); --m; };
  aligned = false;
  if (inc != 1) {
    while (m >= 8)
      for (int j = 0; j < 8; ++j) put(4 * (j % 4), 1);
    const i64 r = m;
    if (r & 4)
      for (int j = 0; j < 4; ++j) put(4 * j, 1);
    if (r & 2) put(0, 1), put(4, 1);
    if (r & 1) put(8, 1);
    return s;
  }
  int block = 16;
  if (k == kind::value) {
    block = 32;
    if (m <= 3) {
      if (m & 2) put(12, 2), put(14, 2);
      if (m & 1) put(0, 1);
      return s;
    }
    if (at(x + i) % 8 == 4) put(4, 4, true);
    if (at(x + i) % 16 == 8) put(8, 2, true), put(10, 2, true);
  } else {
    aligned = at(x + 1) % 4 == 0 && m >= 9;
    if (aligned) {
      if (at(x + i) % 8 == 4) put(0, 1);
      if (at(x + i) % 16 == 8) put(4, 2), put(6, 2);
    }
  }
  while (m >= block)
    for (int j = 0; j < block; ++j) put(j % 16, 1);
  const i64 r = m;
  if (r & 16)
    for (int j = 0; j < 16; ++j) put(j, 1);
  if (r & 8)
    for (int j = 0; j < 8; ++j) put(j, 1);
  if (r & 4)
    for (int j = 0; j < 4; ++j) put(8 + j, 1);
  if (r & 2) put(12, 2), put(14, 2);
  if (r & 1) put(0, 1);
  return s;
}

template <bool Max, bool Abs> struct search_model {
  static float f(float v) { return Abs ? std::fabs(v) : v; }
  static float op(float a, float b) { return Max ? (a > b ? a : b) : (a < b ? a : b); }
  // An element read: a NaN is made the one value that never replaces a lane.
  static float in(float v) {
    const float inf = std::numeric_limits<float>::infinity();
    return std::isnan(v) ? (Max ? -inf : inf) : f(v);
  }

  static float lanes(kind k, i64 n, const float* x, i64 inc, bool& aligned, bool& first_only) {
    float L[16];
    for (float& l : L) l = f(x[0]);
    for (const step& s : route(k, n, x, inc, aligned))
      for (int l = s.lane0; l < s.lane0 + s.count; ++l)
        L[l] = s.replace ? in(x[s.elem * inc]) : op(L[l], in(x[s.elem * inc]));
    first_only = k == kind::index && inc != 1;
    if (first_only) return op(op(L[0], L[4]), op(L[8], L[12]));
    float c[4];
    for (int q = 0; q < 4; ++q) c[q] = op(op(L[q], L[4 + q]), op(L[8 + q], L[12 + q]));
    return op(op(c[3], c[1]), op(c[2], c[0]));
  }
  static float value(i64 n, const float* x, i64 inc) {
    if (n <= 0) return 0.0f;
    if (std::isnan(x[0])) return f(x[0]);
    bool a, fo;
    return lanes(kind::value, n, x, inc, a, fo);
  }
  static i64 index(i64 n, const float* x, i64 inc) {
    if (n <= 0 || inc <= 0) return 0;
    if (std::isnan(x[0])) return 1;
    bool aligned, fo;
    const float e = lanes(kind::index, n, x, inc, aligned, fo);
    auto el = [&](i64 i) { return f(x[i * inc]); };
    auto alone = [&](i64 i) { return el(i) == e; };
    i64 pos = 0;
    if (aligned) {
      if (at(x) % 8 == 4) {
        if (alone(0)) return 1;
        pos = 1;
      }
      if (at(x + pos) % 16 == 8)
        for (int k = 0; k < 2; ++k, ++pos)
          if (alone(pos)) return pos + 1;
    }
    for (; n - pos >= 8; pos += 8) {
      bool any = false;
      for (int k = 0; k < 8; ++k) any = any || el(pos + k) == e;
      if (!any) continue;
      for (int k = 0; k < 7; ++k)
        if (alone(pos + k)) return pos + k + 1;
      return pos + 8;
    }
    const i64 r = n - pos;
    for (i64 t = 0; t < ((r & 4) ? 4 : 0) + ((r & 2) ? 2 : 0); ++t, ++pos)
      if (alone(pos)) return pos + 1;
    return n;
  }
};

// 16-byte aligned storage: offset floats past a boundary.
struct placed {
  std::vector<float> store;
  float* base;
  explicit placed(i64 count) : store(count + 8, 0.0f) {
    base = reinterpret_cast<float*>((at(store.data()) + 15) & ~std::uintptr_t(15));
  }
};

template <bool Max, bool Abs>
void check_searches(tesmira::tf_reduce<float>* value, tesmira::tf_ireduce<float>* index,
                    const char* name) {
  using M = search_model<Max, Abs>;
  tesmira_test::lcg g{17};
  int fails = 0;
  for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 15, 16, 17, 18, 31, 32, 33, 35, 47, 48, 49, 64, 70, 101})
    for (i64 inc : {1, 2, 3, -1, 0})
      for (int off = 0; off < 4; ++off)
        for (int pattern = 0; pattern < 6; ++pattern) {
          const i64 span = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 1;
          placed p(span + 4);
          float* x0 = p.base + off;
          for (i64 i = 0; i < span; ++i) x0[i] = g.next<float>() * 8.0f;
          const i64 step_ = inc < 0 ? -inc : inc;
          auto el = [&](i64 i) -> float& { return x0[inc < 0 ? (n - 1 - i) * step_ : i * step_]; };
          // 0: plain; 1, 2: a NaN early or late; 3: signed zeros and ties;
          // 4: all NaN; 5: the extreme last.
          if (n > 0) {
            if (pattern == 1) el(std::min<i64>(1, n - 1)) = kNaN;
            if (pattern == 2) el(n - 1 - n / 3) = kNaN, el(n / 2) = kNaN;
            if (pattern == 3)
              for (i64 i = 0; i < n; ++i) el(i) = (i % 3 == 0) ? -0.0f : (i % 3 == 1 ? 0.0f : -1.0f);
            if (pattern == 4)
              for (i64 i = 0; i < n; ++i) el(i) = kNaN;
            if (pattern == 5) el(n - 1) = Max ? 100.0f : (Abs ? 0.0f : -100.0f);
          }
          const float* x = inc < 0 && n > 0 ? &el(0) : x0;
          const float got = value(n, x, inc), want = M::value(n, x, inc);
          if (!same(got, want) && fails++ < 10)
            ADD_FAILURE() << name << " value n " << n << " inc " << inc << " off " << off
                          << " pattern " << pattern << ": " << got << " want " << want;
          const i64 gi = index(n, x, inc), wi = M::index(n, x, inc);
          if (gi != wi && fails++ < 10)
            ADD_FAILURE() << name << " index n " << n << " inc " << inc << " off " << off
                          << " pattern " << pattern << ": " << gi << " want " << wi;
          if (pattern == 5 && n > 0 && inc > 0) EXPECT_EQ(gi, n) << name << " n " << n;
        }
  EXPECT_EQ(fails, 0) << name;
}

TEST(PrescottSingle, SearchesFollowTheirLaneRouting) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  check_searches<true, true>(pr.samax_k, pr.isamax_k, "amax");
  check_searches<false, true>(pr.samin_k, pr.isamin_k, "amin");
  check_searches<true, false>(pr.smax_k, pr.ismax_k, "max");
  check_searches<false, false>(pr.smin_k, pr.ismin_k, "min");
}

// Worked cases: which lane an element reaches decides which signed zero or
// NaN survives.
TEST(PrescottSingle, SearchesWorkedExamples) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_PRESCOTT, "PRESCOTT");
  placed p(64);
  float* x = p.base;  // on a 16-byte boundary
  auto set = [&](std::initializer_list<float> v) {
    i64 i = 0;
    for (float e : v) x[i++] = e;
  };
  set({0.0f, -0.0f});
  EXPECT_EQ(fbits(pr.smax_k(2, x, 1)), fbits(0.0f));
  set({-0.0f, 0.0f});
  EXPECT_EQ(fbits(pr.smin_k(2, x, 1)), fbits(-0.0f));
  set({kNaN, 2.0f});
  EXPECT_TRUE(std::isnan(pr.samax_k(2, x, 1)));
  EXPECT_EQ(pr.isamax_k(2, x, 1), 1);
  set({3.0f, kNaN, 5.0f});
  EXPECT_EQ(pr.samax_k(3, x, 1), 5.0f);
  EXPECT_EQ(pr.isamax_k(3, x, 1), 3);
  set({0.0f, 0.0f, kNaN, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f, 4.0f});
  EXPECT_EQ(pr.samax_k(5, x, 2), 4.0f);
  EXPECT_EQ(pr.isamax_k(5, x, 2), 5);
  set({3.0f, -5.0f, 5.0f});
  EXPECT_EQ(pr.isamax_k(3, x, 1), 2);
  EXPECT_EQ(pr.isamax_k(3, x, 0), 0);
  EXPECT_EQ(pr.isamax_k(0, x, 1), 0);
  EXPECT_EQ(fbits(pr.samax_k(0, x, 1)), 0u);
  for (i64 i = 0; i < 20; ++i) x[i] = kNaN;
  for (int off = 0; off < 4; ++off)
    for (i64 n = 1; n <= 16; ++n) EXPECT_EQ(pr.isamax_k(n, x + off, 1), 1) << n << " " << off;
}

}  // namespace
