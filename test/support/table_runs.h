// Whether a kernel table's code runs here, by the library's own rule: the
// processor offers what the table's instruction-set class asks for in this
// build (runtime/dynamic.h, kernels_execute; an emulation build's AVX-512,
// FMA4 and sse4a classes ask for less). The same definition decides which
// build registers each table's CTest runs (test/emulation.cmake), so a table
// the production build skips here runs in the emulation build's tests where
// that build makes it runnable (COOPERLAKE's own rotations on an AVX-512
// processor without BF16, BARCELONA on a processor without SSE4a).
// For the unit tests, which link the library's internals.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel/targets.h"
#include "runtime/cpu_probe.h"
#include "runtime/dynamic.h"
#include "runtime/target_table.h"

namespace table_runs {

// Whether this build's library runs the table on this processor.
inline bool runs_here(int target) {
  return tesmira::kernels_execute(tesmira::native_processor(), target);
}

// Whether the production build's library runs it here (its kernels native).
inline bool production_runs_here(int target) {
  return tesmira::kernels_execute_in(tesmira::native_processor(), target, false);
}

// Whether this build's tests of a table's rows run here: every table it runs,
// but in the emulation build's own tests (TESMIRA_TEST_EMULATED_TABLES) only
// those the production build leaves to it.
inline bool rows_run_here(int target) {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return runs_here(target) && !production_runs_here(target);
#else
  return runs_here(target);
#endif
}

// Whether this processor executes code compiled for an instruction-set class
// ("sse3", "avx2", "avx512", ...: cmake/TesmiraKernels.cmake) as this build
// compiles it: the rule of runs_here for code that belongs to no table (the
// vector layer's objects, a kernel set's templates built per class). An
// emulation build (TESMIRA_EMULATED_CLASSES) emulates the AVX-512, FMA4 and
// SSE4a classes, which then ask for less.
inline bool class_runs_here(const char* isa) {
#if defined(TESMIRA_EMULATED_CLASSES)
  const bool emulated = true;
#else
  const bool emulated = false;
#endif
  const unsigned needs = tesmira::targets::isa_class_needs(isa, emulated);
  return (needs & ~tesmira::processor_offers(tesmira::native_processor())) == 0;
}

// Whether this build's tests run code of several tables together here (a
// slot of one giving the bits of another's): every one runs, and in the
// emulation build's own tests at least one of them is left to it, so that
// such a test runs in one build at most. A target that is no table never
// runs.
template <class Targets> bool all_run_here(const Targets& targets) {
  bool all = true, any_row = false;
  for (const int t : targets) {
    all = all && t >= 0 && runs_here(t);
    any_row = any_row || (t >= 0 && rows_run_here(t));
  }
  return all && any_row;
}
inline bool twins_run_here(int a, int b) {
  const int both[] = {a, b};
  return all_run_here(both);
}

// The pairs of tables a test compares, each checked where it runs here
// (twins_run_here) and left out where it does not: the test runs a pair's
// checks under `if (pairs.runs(a, b))`, which counts the pair the first
// time it runs and notes the pairs that do not, and skips only where none
// ran (SKIP_IF_NO_PAIR_RAN(pairs)), saying why: which of the pairs' tables
// do not run here, or, where every one runs, that the pairs are the other
// build's to compare.
class twin_pairs {
 public:
  bool runs(int a, int b) {
    const bool here = twins_run_here(a, b);
    note(here ? ran_ : left_, a, b);
    return here;
  }
  // How many pairs ran.
  int ran() const { return int(ran_.size()); }

  // Why no pair ran, for the skip: the pairs, the tables of them that do
  // not run here, and whether any pair's two tables both run (in the
  // emulation build, a pair none of which is left to it).
  std::string why_none_ran() const {
    if (left_.empty()) return "this test asked about no pair of tables";
    std::string pairs, absent;
    std::vector<int> named;
    bool both_run = false;
    for (const auto& [a, b] : left_) {
      pairs += (pairs.empty() ? "" : ", ") + name(a) + "-" + name(b);
      both_run = both_run || (runs_here_at_all(a) && runs_here_at_all(b));
      for (const int t : {a, b}) {
        if (runs_here_at_all(t) || std::find(named.begin(), named.end(), t) != named.end())
          continue;
        named.push_back(t);
        absent += (absent.empty() ? "" : ", ") + name(t);
      }
    }
    std::string out = "no pair of this test's tables runs in this build here (" + pairs + "): ";
    if (!absent.empty()) out += absent + (named.size() == 1 ? " does" : " do") + " not run here";
    if (both_run)
      out += std::string(absent.empty() ? "" : "; ") +
             "where both tables of a pair run natively, the production build's tests compare them";
    return out;
  }

 private:
  static bool runs_here_at_all(int t) { return t >= 0 && runs_here(t); }
  static std::string name(int t) { return t >= 0 ? tesmira::target_name(t) : "(no table)"; }
  static void note(std::vector<std::pair<int, int>>& list, int a, int b) {
    for (const auto& p : list)
      if (p.first == a && p.second == b) return;
    list.emplace_back(a, b);
  }
  std::vector<std::pair<int, int>> ran_, left_;
};

}  // namespace table_runs

// Skips the running test where this build does not run a table's rows here
// (table_runs::rows_run_here); `name` names the table in the reason.
#define SKIP_UNLESS_TABLE_RUNS(target, name)        \
  if (!::table_runs::rows_run_here(target))          \
  GTEST_SKIP() << (name) << "'s code does not run in this build here"

// The same for code of an instruction-set class (table_runs::class_runs_here).
#define SKIP_UNLESS_CLASS_RUNS(isa)                 \
  if (!::table_runs::class_runs_here(isa))           \
  GTEST_SKIP() << "this processor does not execute " << (isa) << " code"

// The same for a test that compares two tables (table_runs::twins_run_here);
// a test of several pairs checks those that run (table_runs::twin_pairs).
#define SKIP_UNLESS_TWINS_RUN(a, b, names)          \
  if (!::table_runs::twins_run_here(a, b))           \
  GTEST_SKIP() << (names) << ": not both tables' code runs in this build here"

// For a test that loops over the tables or sets that run here: where none
// ran, it skips (it checked nothing) instead of passing.
#define SKIP_IF_NONE_RAN(count)                     \
  if ((count) == 0)                                  \
  GTEST_SKIP() << "none of this test's tables runs in this build here"

// The same for a test of pairs of tables (a table_runs::twin_pairs): it
// records how many pairs it compared (the test's "pairs_compared" property
// in gtest's XML or JSON output) and, where none ran, skips with the reason.
#define SKIP_IF_NO_PAIR_RAN(pairs)                                    \
  do {                                                                 \
    ::testing::Test::RecordProperty("pairs_compared", (pairs).ran());  \
    if ((pairs).ran() == 0) GTEST_SKIP() << (pairs).why_none_ran();    \
  } while (0)
