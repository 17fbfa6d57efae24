// What the threaded Level-3 jobs share: their thread limit, their records
// on the heap, the spin budget of their waits and the split of a row or
// column range into the parts of a job's threads.
#pragma once
#include <emmintrin.h>
#include <x86intrin.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/thread_server.h"

namespace tesmira::level3 {

using i64 = std::int64_t;

inline constexpr int job_max_threads = 16;

// The shared record of one job lives on the heap for the length of the job
// (new_job_record, runtime/thread_server.h).

// A waiting thread spins this many time-stamp ticks (with a pause between
// loads) before it yields or sleeps: the thread it waits for is normally
// running and about to store.
inline constexpr std::uint64_t spin_ticks = std::uint64_t(1) << 18;

// Splits `total` indices from `from` on into `parts` parts (1 .. 16) and
// writes the 17 bounds b[0] .. b[16]: part i is [b[i], b[i + 1]). Each part
// takes the rest divided by the parts still to make, rounded up, raised to
// `min_width`, and rounded up to a multiple of `multiple` when that many
// indices remain and the width exceeds it; the last part made takes what
// is left, and the bounds after it repeat its end (empty parts). All in
// 64-bit arithmetic, so any size splits exactly.
inline void split_parts(i64 from, i64 total, i64 parts, i64 min_width,
                        i64 multiple, i64* bounds) {
  bounds[0] = from;
  i64 i = 0, rest = total;
  while (rest > 0 && i < parts && i < job_max_threads) {
    const i64 d = parts - i;
    i64 width = d >= 2 ? (rest + d - 1) / d : rest;
    if (width < min_width) width = min_width;
    if (rest >= multiple && width > multiple)
      width = (width + multiple - 1) / multiple * multiple;
    if (width > rest) width = rest;
    bounds[i + 1] = bounds[i] + width;
    rest -= width;
    ++i;
  }
  for (; i < job_max_threads; ++i) bounds[i + 1] = bounds[i];
}

}  // namespace tesmira::level3
