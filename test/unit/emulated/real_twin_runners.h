// Runners of the real twin tests: for each slot family, one slot of a
// table over a small table of shapes on fixed data (a NaN, an infinity and
// a signed zero among the values), its outputs as bytes, so that two
// tables' slots that are the same code compare byte for byte; with the
// families both kinds share from unit/cplx_twin_runners.h. The caller
// installs the table whose kernels the slots that call other slots reach.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/cplx_twin_runners.h"

namespace real_twins {

using i64 = std::int64_t;
using cplx_twins::append;
using cplx_twins::bytes;
using cplx_twins::randoms;
using cplx_twins::run;  // the runners of the families both kinds share

// One slot against its twin: the two tables' outputs.
struct twin {
  const char* slot;
  bytes a, b;
};
template <class Twins> void expect_same(const Twins& twins) {
  for (const twin& t : twins) {
    EXPECT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot;
  }
}

// The twins of a test that compares several pairs of tables: add() lists a
// slot of table a against its twin of table b, and runs the two (`run`
// gives the twin) where the pair runs here (table_runs::twin_pairs), so
// that each pair is compared wherever it runs; the test skips where none
// ran (SKIP_IF_NO_PAIR_RAN(twins.pairs)).
class pair_twins {
 public:
  template <class Run> void add(int a, int b, Run run) {
    ++listed_;
    if (pairs.runs(a, b)) ran_.push_back(run());
  }
  // The slots listed, run or not.
  int listed() const { return listed_; }
  void expect_same() const { real_twins::expect_same(ran_); }

  table_runs::twin_pairs pairs;

 private:
  int listed_ = 0;
  std::vector<twin> ran_;
};

template <class T> bytes run(tesmira::tf_l1<T>* f) {
  bytes out;
  for (i64 n : {1, 7, 40, 301})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {1, 0}, {0, 1}})
      for (const auto& [alpha, flag] : {std::pair<T, i64>{T(0.75), 0}, {T(0), 0}, {T(0), 1}})
        for (int off : {0, 1}) {
          auto x = randoms<T>(n * std::max<i64>(ix, 1) + 2, 30);
          auto y = randoms<T>(n * std::max<i64>(iy, 1) + 2, 31);
          f(n, 0, 0, alpha, x.data() + off, ix, y.data() + 1 - off, iy, nullptr, flag, nullptr);
          append(out, x.data(), i64(x.size()));
          append(out, y.data(), i64(y.size()));
        }
  return out;
}

template <class T> bytes run(tesmira::tf_axpby<T>* f) {
  bytes out;
  const T ab[][2] = {{T(0.5), T(-1.5)}, {0, T(1.5)}, {T(1), 0}, {0, 0}};
  for (const auto& s : ab)
    for (i64 inc : {1, 2}) {
      const auto x = randoms<T>(37 * inc, 32);
      auto y = randoms<T>(37 * inc, 33);
      f(37, s[0], x.data(), inc, s[1], y.data(), inc);
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_ger<T>* f) {
  bytes out;
  for (auto [m, n] : {std::pair<i64, i64>{13, 5}, {1, 1}, {40, 3}})
    for (i64 inc : {1, 2}) {
      const auto x = randoms<T>(m * inc, 34), y = randoms<T>(n * inc, 35);
      auto a = randoms<T>((m + 2) * n, 36);
      std::vector<T> buffer(m + 8);
      f(m, n, 0, T(-0.75), x.data(), inc, y.data(), inc, a.data(), m + 2, buffer.data());
      append(out, a.data(), i64(a.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_beta<T>* f) {
  bytes out;
  for (T beta : {T(0), T(-0.0), T(1.5), T(1)}) {
    auto c = randoms<T>(9 * 5, 37);
    f(7, 5, 0, beta, nullptr, 0, nullptr, 0, c.data(), 9);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_permit<T>* f) {
  bytes out;
  for (i64 s : {1, 8, 100}) {
    const int r = f(0, 0, s, s, s, T(1), T(0));
    append(out, &r, 1);
  }
  return out;
}

template <class T> bytes run(tesmira::tf_small<T>* f) {
  bytes out;
  const auto a = randoms<T>(11 * 11, 38), b = randoms<T>(11 * 11, 39);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 5, 4}, {7, 2, 9}, {1, 1, 0}}) {
    auto c = randoms<T>(11 * n, 40);
    f(m, n, k, a.data(), 11, T(0.75), b.data(), 11, T(-0.5), c.data(), 11);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_small_b0<T>* f) {
  bytes out;
  const auto a = randoms<T>(11 * 11, 41), b = randoms<T>(11 * 11, 42);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 5, 4}, {7, 2, 9}}) {
    std::vector<T> c(11 * n, T(7));
    f(m, n, k, a.data(), 11, T(0.75), b.data(), 11, c.data(), 11);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_omatcopy<T>* f) {
  bytes out;
  const auto a = randoms<T>(15 * 15, 43);
  for (T alpha : {T(0.7), T(0), T(1)})
    for (auto [r, c] : {std::pair<i64, i64>{13, 11}, {4, 4}, {0, 3}}) {
      std::vector<T> b(15 * 15, T(7));
      f(r, c, alpha, a.data(), 15, b.data(), 15);
      append(out, b.data(), i64(b.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_imatcopy<T>* f) {
  bytes out;
  for (T alpha : {T(-0.9), T(0), T(1)}) {
    auto a = randoms<T>(12 * 12, 44);
    f(12, 12, alpha, a.data(), 12);
    append(out, a.data(), i64(a.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_geadd<T>* f) {
  bytes out;
  for (const auto& [alpha, beta] : {std::pair<T, T>{T(0.5), T(-1.5)}, {0, T(2)}, {T(1), 0}}) {
    const auto a = randoms<T>(10 * 6, 45);
    auto c = randoms<T>(10 * 6, 46);
    f(9, 6, alpha, a.data(), 10, beta, c.data(), 10);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_dot<T>* f) {
  bytes out;
  for (i64 n : {1, 31, 32, 33, 100, 301})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 1}})
      for (int off : {0, 1}) {
        const auto x = randoms<T>(n * 3 + 2, 47), y = randoms<T>(n * 3 + 2, 48);
        const T* px = x.data() + off + (ix < 0 ? (n - 1) * -ix : 0);
        const T r = f(n, px, ix, y.data() + 1 - off, iy);
        append(out, &r, 1);
      }
  return out;
}

// gemv (its slots have the rank-1 update's type, hence the name).
template <class T> bytes run_gemv(tesmira::tf_gemv<T>* f) {
  bytes out;
  for (auto [m, n] : {std::pair<i64, i64>{3, 5}, {16, 8}, {37, 13}, {4100, 3}, {9, 1}})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 2}}) {
      const i64 lda = m + 3, len = std::max(m, n);
      const auto a = randoms<T>(lda * n, 49), x = randoms<T>(len * ix, 50);
      auto y = randoms<T>(len * iy, 51);
      std::vector<T> buffer(2 * 4096 + 64);
      f(m, n, 0, T(-0.625), a.data(), lda, x.data(), ix, y.data(), iy, buffer.data());
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

}  // namespace real_twins
