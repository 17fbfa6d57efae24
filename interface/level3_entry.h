// The one skeleton of the Level-3 entry points (frame steps 3 to 9): check,
// return on an empty result, take the packing areas, choose the thread
// count, call the driver. The Fortran-style and CBLAS readers of a family
// decode their arguments (and map a row-major call onto the column-major
// problem) into the family's `problem` record and call level3_entry<F>.
//
// How a family plugs in: one description struct F, for example
//
//   template <class Pr> struct trsm_family {
//     using prec = Pr;
//     struct problem { int side, ...; std::int64_t m, n, ...; pointers };
//     static constexpr routine_name name = ...;   // what xerbla_ is told
//     // Optional: the name as the Fortran-style reader reports it, where
//     // its length differs from the CBLAS one.
//     static constexpr routine_name fortran_name = ...;
//     // The argument-check table, in argument order; the lowest bad
//     // position is reported.
//     static int check(int all_good, const problem& p) {
//       return first_bad(all_good, {{p.side < 0, 1}, ..., {p.ldb < .., 11}});
//     }
//     static bool empty(const problem& p);          // nothing to compute
//     static void fill(driver_args& args, const problem& p);
//     static int index(const problem& p);           // serial driver index
//     static constexpr const driver_fn* drivers = ...;  // the driver table
//     // The size estimate and the thread rule: `threads` runs on one
//     // thread while estimate(p) <= threshold; above it on the configured
//     // count (thread_rule::all) or on that count lowered so that every
//     // thread gets more than the threshold (thread_rule::scaled).
//     static double estimate(const problem& p);
//     static constexpr double threshold = ...;
//     static constexpr thread_rule threads = thread_rule::all;
//     // Then ONE of: the threaded twins at index + twin_offset ...
//     static constexpr int twin_offset = 4;
//     // ... or a partitioner that cuts the call and runs the serial driver
//     // on every part:
//     static partitioner_fn splitter(const problem& p);
//     static int split_mode(const problem& p);
//     // Optional: a path that runs before the packing areas are taken and
//     // returns true when it has done the call (GEMM's small matrices).
//     static bool shortcut(const target_table* t, const problem& p);
//   };
//
// GEMM (gemm_entry.h) and SYMM/HEMM (symm_entry.h) are written this way.
#pragma once
#include <cstddef>
#include <cstdint>

#include "include/tesmira_records.h"
#include "interface/frame.h"

namespace tesmira {

// One row of an argument-check table: the condition that makes the
// argument bad and the argument's position.
struct arg_rule {
  bool bad;
  int position;
};

// The lowest position whose rule fails (the rules given in argument order),
// or all_good: what checking from the last argument to the first, each
// failure overwriting the last, reports.
template <std::size_t N>
inline int first_bad(int all_good, const arg_rule (&rules)[N]) {
  for (const arg_rule& r : rules)
    if (r.bad) return r.position;
  return all_good;
}

inline std::int64_t at_least_one(std::int64_t v) { return v > 1 ? v : 1; }

enum class thread_rule { all, scaled };

using partitioner_fn = int (*)(int mode, driver_args* args,
                               index_range* range_m, index_range* range_n,
                               driver_fn work_fn, void* pack_a, void* pack_b,
                               std::int64_t num_threads);

// The CBLAS layout, or -1 after an invalid one has been reported as
// parameter 0.
inline int level3_layout(int layout, routine_name name) {
  const int order = layout_code(layout);
  if (order < 0) report_bad_argument(name, 0);
  return order;
}

// A row-major call is the column-major one on the transposes: the side of
// the triangular or symmetric factor and its stored triangle swap (invalid
// codes stay invalid), and m and n trade places.
struct side_uplo_call {
  int side, uplo;
  std::int64_t m, n;
};
inline side_uplo_call map_side_uplo(int order, int side, int uplo, int m,
                                    int n) {
  if (order == 0) return {side, uplo, m, n};
  return {side >= 0 ? side ^ 1 : side, uplo >= 0 ? uplo ^ 1 : uplo, n, m};
}

template <class F>
void level3_entry(int all_good, const char* routine,
                  const typename F::problem& p) {
  using Pr = typename F::prec;
  const int info = F::check(all_good, p);
  if (info != all_good) {
    routine_name name = F::name;
    if constexpr (requires { F::fortran_name; })
      if (all_good == 0) name = F::fortran_name;
    report_bad_argument(name, info);
    return;
  }
  if (F::empty(p)) return;

  const target_table* t = current_table();
  if constexpr (requires { F::shortcut(t, p); })
    if (F::shortcut(t, p)) return;

  level3_workspace<Pr> work(t, routine);
  driver_args args{};
  F::fill(args, p);
  args.shared_job = nullptr;

  const double estimate = F::estimate(p);
  const int cpus = configured_threads();
  int threads;
  if constexpr (F::threads == thread_rule::scaled)
    threads = level3_thread_count(estimate, F::threshold, cpus);
  else
    threads = estimate > F::threshold ? cpus : 1;
  args.num_threads = threads;

  const int index = F::index(p);
  if (threads == 1) {
    F::drivers[index](&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
  } else if constexpr (requires { F::twin_offset; }) {
    F::drivers[index + F::twin_offset](&args, nullptr, nullptr, work.pack_a(),
                                       work.pack_b(), 0);
  } else {
    F::splitter(p)(F::split_mode(p), &args, nullptr, nullptr,
                   F::drivers[index], work.pack_a(), work.pack_b(), threads);
  }
}

}  // namespace tesmira
