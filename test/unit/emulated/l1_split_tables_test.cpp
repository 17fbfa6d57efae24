// The Level-1 splits among threads, table by table: each table's split word
// says which routines split and from which length (the list below), and the
// Level-1 driver's results at lengths around those lengths, at 1, 2, 7 and
// 15 threads, are those of the model of the split: below or at the length,
// or with one thread, one call of the table's serial slot; above it
// near-equal consecutive parts (wider first), the slot on each, their
// results added in part order to a sum from +0.0 (real and imaginary parts
// apart); a rotation split equals the serial one element for element. A
// table's row runs where this build runs the table (support/table_runs.h,
// rows_run_here): in the emulation build's own tests only the tables the
// production build leaves to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/level1/level1.h"
#include "include/public/tesmira.h"
#include "runtime/counts.h"
#include "runtime/level1_splits.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"
#include "support/table_runs.h"

namespace {

using i64 = std::int64_t;
using tesmira::level1_split_lengths;

struct table_row {
  const char* name;
  tesmira::target_table* t;
  tesmira::target_id target;
  level1_split_lengths splits;
};

constexpr level1_split_lengths kAvx512 = {.asum_s = 100000, .asum_d = 100000, .asum_c = 10000,
                                          .asum_z = 10000, .dot_d = 10000, .dot_z = 10000,
                                          .rot_s = 100000, .rot_d = 100000};
const table_row kRows[] = {
    {"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT, {}},
    {"CORE2", &kolvane_CORE2, tesmira::target_CORE2, {}},
    {"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM, {.dot_d = 10000}},
    {"BARCELONA", &kolvane_BARCELONA, tesmira::target_BARCELONA, {}},
    {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE,
     {.dot_d = 10000, .dot_z = 10000}},
    {"BULLDOZER", &kolvane_BULLDOZER, tesmira::target_BULLDOZER, {.dot_z = 10000}},
    {"PILEDRIVER", &kolvane_PILEDRIVER, tesmira::target_PILEDRIVER,
     {.dot_d = 10000, .dot_z = 10000}},
    {"STEAMROLLER", &kolvane_STEAMROLLER, tesmira::target_STEAMROLLER,
     {.dot_d = 10000, .dot_z = 10000}},
    {"EXCAVATOR", &kolvane_EXCAVATOR, tesmira::target_EXCAVATOR, {.dot_d = 10000, .dot_z = 10000}},
    {"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL,
     {.asum_s = 100000, .asum_d = 100000, .dot_d = 10000, .dot_z = 10000, .rot_s = 100000,
      .rot_d = 100000}},
    {"ZEN", &kolvane_ZEN, tesmira::target_ZEN,
     {.dot_d = 10000, .dot_z = 10000, .rot_s = 100000, .rot_d = 100000}},
    {"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX, kAvx512},
    {"COOPERLAKE", &kolvane_COOPERLAKE, tesmira::target_COOPERLAKE, kAvx512},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, tesmira::target_SAPPHIRERAPIDS, kAvx512},
};

bool runs_here(const table_row& r) { return table_runs::rows_run_here(r.target); }

template <class T> bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values of many magnitudes and both signs, so that sums in another order
// round differently.
struct lcg {
  std::uint64_t s;
  explicit lcg(std::uint64_t seed) : s(seed * 2862933555777941757ull + 3037000493ull) {}
  double value() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const int m = int((s >> 33) % 2001) - 1000;
    return std::ldexp(m / 997.0, int((s >> 20) % 31) - 15);
  }
};
template <class T> std::vector<T> random_vector(i64 count, lcg& r) {
  std::vector<T> v(count);
  for (T& e : v) e = T(r.value());
  return v;
}

// The parts of a split of n into `parts`: near-equal, wider first.
std::vector<std::pair<i64, i64>> parts_of(i64 n, int parts) {
  std::vector<std::pair<i64, i64>> p;
  for (i64 first = 0, rest = n; parts > 0; --parts) {
    const i64 w = (rest + parts - 1) / parts;
    p.push_back({first, w});
    first += w;
    rest -= w;
  }
  return p;
}

// The threads a split uses at `threads` configured.
int split_threads(int threads) {
  return std::min({threads, usable_processors(), 16});
}

class L1SplitTables : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
    pelk_set_num_threads(GetParam());
  }
  void TearDown() override { pelk_set_num_threads(saved_); }
  // The configured count (the parameter, unless the processor count caps it).
  int threads() const { return blas_cpu_number; }
  int saved_ = 1;
};

// Lengths around a split length L (and, for a routine the table does not
// split, around both lengths any table splits from).
std::vector<i64> lengths_around(i64 L) {
  if (L == 0) return {10001, 100001};
  return {L, L + 1, 2 * L + 1};
}

}  // namespace

// The words are data, read in every build: the production build checks
// every table's, the emulation build those of the tables left to it.
TEST(L1SplitWords, EveryTableCarriesItsListedLengths) {
  int checked = 0;
  for (const table_row& row : kRows) {
#ifdef TESMIRA_TEST_EMULATED_TABLES
    if (!runs_here(row)) continue;
#endif
    ++checked;
    SCOPED_TRACE(row.name);
    const int w = row.t->spare_int_3;
    const level1_split_lengths& s = row.splits;
    EXPECT_EQ(w, tesmira::level1_split_word(s));
    const i64 want[] = {s.asum_s, s.asum_d, s.asum_c, s.asum_z, s.dot_d, s.dot_z, s.rot_s, s.rot_d};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(tesmira::level1_split_length(w, f), want[f]) << f;
  }
  SKIP_IF_NONE_RAN(checked);
}

// Sums of absolute values in all four precisions.
template <class Pr>
void check_asum(const table_row& row, i64 L, int threads, lcg& r) {
  using R = typename Pr::real;
  const auto slot = row.t->*tesmira::l1_slots<Pr>::asum;
  for (i64 n : lengths_around(L))
    for (i64 inc : {1, 2, -1}) {
      const auto x = random_vector<R>(Pr::comp * (n * std::abs(inc) + 1), r);
      const int by_size = L ? int(std::min<i64>(n / L, 16)) : 0;
      const int parts = (L && threads > 1 && n > L && inc > 0)
                            ? std::min(split_threads(threads), by_size)
                            : 1;
      R want = 0;
      if (parts > 1) {
        for (auto [first, w] : parts_of(n, parts))
          want = want + slot(w, x.data() + first * inc * Pr::comp, inc);
      } else {
        want = slot(n, x.data(), inc);
      }
      const R got = tesmira::level1::asum<Pr>(row.t, n, x.data(), inc);
      EXPECT_TRUE(same_bits(got, want)) << Pr::letter << "asum n " << n << " inc " << inc
                                        << ": " << got << " want " << want;
    }
}

TEST_P(L1SplitTables, AsumAddsThePartsInOrder) {
  lcg r(11);
  int ran = 0;
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    check_asum<tesmira::prec_s>(row, row.splits.asum_s, threads(), r);
    check_asum<tesmira::prec_d>(row, row.splits.asum_d, threads(), r);
    check_asum<tesmira::prec_c>(row, row.splits.asum_c, threads(), r);
    check_asum<tesmira::prec_z>(row, row.splits.asum_z, threads(), r);
  }
  SKIP_IF_NONE_RAN(ran);
}

// The double dot product and the double-complex dotu and dotc.
TEST_P(L1SplitTables, DotsAddThePartsInOrder) {
  using tesmira::prec_d;
  using tesmira::prec_z;
  lcg r(12);
  int ran = 0;
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, -1}, {0, 1}};
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    const tesmira::target_table* t = row.t;
    for (i64 n : lengths_around(row.splits.dot_d))
      for (auto [ix, iy] : incs) {
        const i64 L = row.splits.dot_d;
        const auto x = random_vector<double>(n * std::abs(ix) + 1, r);
        const auto y = random_vector<double>(n * std::abs(iy) + 1, r);
        const double* px = ix < 0 ? x.data() + (n - 1) * -ix : x.data();
        const double* py = iy < 0 ? y.data() + (n - 1) * -iy : y.data();
        const bool split = L && threads() > 1 && n > L && ix != 0 && iy != 0 &&
                           split_threads(threads()) > 1;
        double want = 0.0;
        if (split) {
          for (auto [first, w] : parts_of(n, split_threads(threads())))
            want = want + t->ddot_k(w, px + first * ix, ix, py + first * iy, iy);
        } else {
          want = t->ddot_k(n, px, ix, py, iy);
        }
        const double got = tesmira::level1::dot<prec_d>(t, n, px, ix, py, iy);
        EXPECT_TRUE(same_bits(got, want)) << "ddot n " << n << " incs " << ix << "," << iy;
      }
    for (i64 n : lengths_around(row.splits.dot_z))
      for (auto [ix, iy] : incs) {
        const i64 L = row.splits.dot_z;
        const auto x = random_vector<double>(2 * (n * std::abs(ix) + 1), r);
        const auto y = random_vector<double>(2 * (n * std::abs(iy) + 1), r);
        const double* px = ix < 0 ? x.data() + 2 * (n - 1) * -ix : x.data();
        const double* py = iy < 0 ? y.data() + 2 * (n - 1) * -iy : y.data();
        const bool split = L && threads() > 1 && n > L && ix != 0 && iy != 0 &&
                           split_threads(threads()) > 1;
        for (bool conj : {false, true}) {
          const auto slot = conj ? t->zdotc_k : t->zdotu_k;
          double re = 0.0, im = 0.0;
          if (split) {
            for (auto [first, w] : parts_of(n, split_threads(threads()))) {
              const auto p = slot(w, px + 2 * first * ix, ix, py + 2 * first * iy, iy);
              re = re + p.re;
              im = im + p.im;
            }
          } else {
            const auto p = slot(n, px, ix, py, iy);
            re = p.re, im = p.im;
          }
          const auto got = conj ? tesmira::level1::cdot<prec_z, true>(t, n, px, ix, py, iy)
                                : tesmira::level1::cdot<prec_z, false>(t, n, px, ix, py, iy);
          EXPECT_TRUE(same_bits(got.re, re) && same_bits(got.im, im))
              << (conj ? "zdotc" : "zdotu") << " n " << n << " incs " << ix << "," << iy;
        }
      }
  }
  SKIP_IF_NONE_RAN(ran);
}

// The real rotations: split or not, every element as the serial slot gives.
template <class Pr>
void check_rot(const table_row& row, i64 L, lcg& r) {
  using R = typename Pr::real;
  const auto slot = row.t->*tesmira::l1_slots<Pr>::rot;
  for (i64 n : lengths_around(L))
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {-1, 2}}) {
      auto x = random_vector<R>(n * std::abs(ix) + 1, r);
      auto y = random_vector<R>(n * std::abs(iy) + 1, r);
      auto x2 = x, y2 = y;
      auto first = [n](std::vector<R>& v, i64 inc) {
        return inc < 0 ? v.data() + (n - 1) * -inc : v.data();
      };
      slot(n, first(x2, ix), ix, first(y2, iy), iy, R(0.6), R(-0.8));
      tesmira::level1::rot<Pr>(row.t, n, first(x, ix), ix, first(y, iy), iy, R(0.6), R(-0.8));
      EXPECT_TRUE(std::memcmp(x.data(), x2.data(), x.size() * sizeof(R)) == 0 &&
                  std::memcmp(y.data(), y2.data(), y.size() * sizeof(R)) == 0)
          << Pr::letter << "rot n " << n << " incs " << ix << "," << iy;
    }
}

TEST_P(L1SplitTables, RotationsEqualTheSerialSlot) {
  lcg r(13);
  int ran = 0;
  for (const table_row& row : kRows) {
    if (!runs_here(row)) continue;
    ++ran;
    SCOPED_TRACE(row.name);
    check_rot<tesmira::prec_s>(row, row.splits.rot_s, r);
    check_rot<tesmira::prec_d>(row, row.splits.rot_d, r);
  }
  SKIP_IF_NONE_RAN(ran);
}

INSTANTIATE_TEST_SUITE_P(Threads, L1SplitTables, ::testing::Values(1, 2, 7, 15));
